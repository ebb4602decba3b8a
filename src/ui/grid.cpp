#include "ui/grid.h"

#include <QHeaderView>
#include <climits>

#include "ui/screendef.h"

namespace kovanta {

namespace {

// A view cannot address more rows than an int counts; the book itself is not limited.
int ViewRows(qsizetype rows) {
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

}  // namespace

FieldBookModel::FieldBookModel(QObject* parent) : QAbstractTableModel(parent) {}

void FieldBookModel::SetBook(const FieldBook* book) {
    beginResetModel();
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = book;
    if (book) {
        connect(book, &FieldBook::RowsAppended, this, &FieldBookModel::Appended);
        connect(book, &FieldBook::LastRowRemoved, this, &FieldBookModel::Removed);
        connect(book, &FieldBook::Reset, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(book, &QObject::destroyed, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    endResetModel();
}

int FieldBookModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return book_ ? ViewRows(book_->RowCount()) : 1;
}

int FieldBookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFieldBookColumns;
}

QVariant FieldBookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return book_ ? book_->Text(index.row(), index.column()) : QString();
        case Qt::BackgroundRole:
            // Row 0 and column 0 are drawn as fixed heading cells.
            if (index.row() == 0 || index.column() == 0)
                return QColor(0xC0, 0xC0, 0xC0);
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags FieldBookModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable by the user
}

void FieldBookModel::Appended(qsizetype first, qsizetype last) {
    if (first >= INT_MAX)
        return;
    beginInsertRows({}, static_cast<int>(first), ViewRows(last + 1) - 1);
    endInsertRows();
}

void FieldBookModel::Removed(qsizetype row) {
    if (row >= INT_MAX)
        return;
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    endRemoveRows();
}

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new FieldBookModel(this)) {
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
    connect(model_, &QAbstractItemModel::rowsInserted, this, &Grid::ScrollToNewestRowSoon);
}

void Grid::SetBook(const FieldBook* book) {
    model_->SetBook(book);
}

QString Grid::CellText(qsizetype row, int col) const {
    if (row < 0 || row >= Rows())
        return {};
    return model_->index(static_cast<int>(row), col).data().toString();
}

void Grid::SetColumnWidthTwips(int col, int twips) {
    setColumnWidth(col, TwipsToPixels(twips));
}

int Grid::ColumnWidthTwips(int col) const {
    return columnWidth(col) * TwipsPerPixel;
}

// Scrolling makes the view place every row again (a pass over the whole table), so it is done
// once when control returns to the event loop, however many rows were appended meanwhile: an
// append then costs the same on a field book of any length.
void Grid::ScrollToNewestRowSoon() {
    if (scrollPending_)
        return;
    scrollPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending_ = false;
            scrollToBottom();
        },
        Qt::QueuedConnection);
}

}  // namespace kovanta
