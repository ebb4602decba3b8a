#include "platform/grid.h"

#include <QHeaderView>

#include "shell/screendef.h"

namespace kovanta {

GridModel::GridModel(int columns, QObject* parent) : QAbstractTableModel(parent), cells_(columns) {
    cells_.AppendRow();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // A view cannot show more rows than an int counts; the table itself is not limited.
    const qsizetype rows = Rows();
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return Cell(index.row(), index.column());
        case Qt::BackgroundRole:
            // Row 0 and column 0 are drawn as fixed heading cells.
            if (index.row() == 0 || index.column() == 0)
                return QColor(0xC0, 0xC0, 0xC0);
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable by the user
}

QString GridModel::Cell(qsizetype row, int col) const {
    return cells_.Text(row, col);
}

void GridModel::SetCell(qsizetype row, int col, QStringView text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= Columns())
        return;
    cells_.SetCell(row, col, text);
    if (row < INT_MAX) {
        const QModelIndex i = index(static_cast<int>(row), col);
        Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
    }
}

void GridModel::AppendRow(QStringView firstCell) {
    const qsizetype row = Rows();
    const bool visible = row < INT_MAX;
    if (visible)
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
    cells_.AppendRow(firstCell);
    if (visible)
        endInsertRows();
}

void GridModel::AppendRows(CellTable&& rows) {
    const qsizetype added = rows.Rows();
    if (added == 0)
        return;
    const qsizetype first = Rows();
    const qsizetype last = std::min<qsizetype>(first + added - 1, INT_MAX - 1);
    const bool visible = first < INT_MAX;
    if (visible)
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(last));
    if (cells_.IsEmpty() && rows.Columns() == Columns()) {
        // An empty table takes over the caller's: copying would keep a second table the size of
        // a whole opened file alive until the caller lets go of its own.
        cells_ = std::move(rows);
        cells_.Truncate(added);
    } else {
        for (qsizetype row = 0; row < added; ++row) {
            for (int col = 0; col < Columns(); ++col) cells_.AppendCell(rows.Cell(row, col));
        }
        rows.Clear();
    }
    if (visible)
        endInsertRows();
}

void GridModel::RemoveRow(qsizetype row) {
    if (row < 0 || row >= Rows())
        return;
    const bool visible = row < INT_MAX;
    if (visible)
        beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    cells_.RemoveRow(row);
    if (visible)
        endRemoveRows();
}

Grid::Grid(QWidget* parent, int columns)
    : QTableView(parent), model_(new GridModel(columns, this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed row heights: the view never measures rows, so appending stays cheap however long
    // the table grows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(TwipsToPixels(960));
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the screen's buttons; the arrow keys move within it.
    setTabKeyNavigation(false);
}

void Grid::SetRow(qsizetype row) {
    if (row >= 0 && row < Rows())
        row_ = row;
}

void Grid::SetCol(int col) {
    if (col >= 0 && col < Cols())
        col_ = col;
}

QString Grid::Text() const {
    return model_->Cell(row_, col_);
}

void Grid::SetText(const QString& text) {
    model_->SetCell(row_, col_, text);
}

void Grid::AddItem(const QString& itemText) {
    model_->AppendRow(itemText);
}

bool Grid::RemoveItem(qsizetype row) {
    if (row < 0 || row >= Rows())
        return false;
    model_->RemoveRow(row);
    if (row_ >= Rows())
        row_ = std::max<qsizetype>(0, Rows() - 1);
    return true;
}

void Grid::SetColWidth(int col, int twips) {
    if (col < 0 || col >= Cols())
        return;
    setColumnWidth(col, TwipsToPixels(twips));
}

int Grid::ColWidth(int col) const {
    return columnWidth(col) * TwipsPerPixel;
}

}  // namespace kovanta
