/*
 * Presents a FieldBook to Qt views as a read-only table and forwards the book's change signals as
 * the matching model notifications. SetBook rewires the connections inside a model reset. Each
 * begin signal from the book opens an insert, remove or reset that its paired end signal closes,
 * so they must arrive in that order. Rows from INT_MAX on are dropped by both halves of a pair
 * alike, which keeps begins and ends balanced. Book row 0 doubles as the horizontal header, and
 * corrected cells get a colour, a role and a tooltip history.
 */
#include "models/fieldbookmodel.h"

#include <climits>

#include "core/conversions.h"

namespace kovanta {

namespace {

// A view cannot address more rows than an int counts; the book itself is not limited.
int ViewRows(qsizetype rows) {
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

// Each earlier value of a corrected cell with the time it was changed, oldest first.
QString CorrectionHistory(const FieldBook& book, qsizetype row, int column) {
    const auto list = book.CorrectionsOf(row, column);
    // A cell that was never corrected gets an empty text, so it shows no tooltip.
    if (list.empty())
        return {};
    QString text = QStringLiteral("訂正済み（元の値と訂正の時刻）");
    // One line per correction follows the heading, with an empty before or after value written as
    // （空欄） so that a blanked cell still shows.
    for (const Correction* c : list)
        text += QStringLiteral("\n%1 → %2  %3")
                    .arg(c->before.isEmpty() ? QStringLiteral("（空欄）") : c->before,
                         c->after.isEmpty() ? QStringLiteral("（空欄）") : c->after,
                         c->when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    return text;
}

}  // namespace

FieldBookModel::FieldBookModel(QObject* parent) : QAbstractTableModel(parent) {}

void FieldBookModel::SetBook(const FieldBook* book) {
    beginResetModel();
    // Drops every connection from the old book to this model before the new one is taken, so a
    // replaced book's later signals no longer reach it.
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = book;
    if (book) {
        connect(book, &FieldBook::AboutToAppendRows, this, &FieldBookModel::AboutToAppend);
        connect(book, &FieldBook::RowsAppended, this, &FieldBookModel::Appended);
        connect(book, &FieldBook::AboutToRemoveLastRow, this, &FieldBookModel::AboutToRemove);
        connect(book, &FieldBook::LastRowRemoved, this, &FieldBookModel::Removed);
        connect(book, &FieldBook::AboutToRemoveRow, this, &FieldBookModel::AboutToRemove);
        connect(book, &FieldBook::RowRemoved, this, &FieldBookModel::Removed);
        connect(book, &FieldBook::AboutToInsertRow, this, &FieldBookModel::AboutToInsert);
        connect(book, &FieldBook::RowInserted, this, &FieldBookModel::Inserted);
        connect(book, &FieldBook::CellsChanged, this, &FieldBookModel::CellsChanged);
        connect(book, &FieldBook::AboutToReset, this, &FieldBookModel::beginResetModel);
        connect(book, &FieldBook::Reset, this, &FieldBookModel::endResetModel);
        // The book said it was going (AboutToReset from its destructor); it is gone now.
        connect(book, &QObject::destroyed, this, &FieldBookModel::endResetModel);
    }
    endResetModel();
}

int FieldBookModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // With no book the model still reports one row, whose cells read as empty strings.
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
            // Model rows and columns map straight onto the book's, so row 0 shows the titles in
            // the table as well as in the header.
            return book_ ? book_->Text(index.row(), index.column()) : QString();
        case Qt::BackgroundRole:
            // A corrected cell's colour wins over the heading colour, even in row 0 or column 0.
            if (book_ && book_->IsCorrected(index.row(), index.column()))
                return kCorrectedColour;
            // Row 0 and column 0 are drawn as fixed heading cells.
            if (index.row() == 0 || index.column() == 0)
                return kHeadingColour;
            return {};
        case CorrectedRole:
            return book_ && book_->IsCorrected(index.row(), index.column());
        case Qt::ToolTipRole:
            return book_ ? CorrectionHistory(*book_, index.row(), index.column()) : QString();
        case Qt::TextAlignmentRole:
            // Readings line up at the point; names and titles read from the left.
            if (book_ && index.row() > 0 && index.column() > 0 &&
                IsNumberText(book_->Text(index.row(), index.column())))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant FieldBookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            // An empty book has no row 0, so the header then shows nothing.
            return book_ && book_->RowCount() > 0 ? book_->Text(0, section) : QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            return kHeadingColour;
        default:
            return {};
    }
}

Qt::ItemFlags FieldBookModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable by the user
}

// Rows past what an int counts are not shown, and not announced either.
void FieldBookModel::AboutToAppend(qsizetype first, qsizetype last) {
    // When first is at or past INT_MAX the whole run lies beyond the view, and Appended skips
    // endInsertRows for the same first, keeping the pair balanced. A run from INT_MAX - 2 to
    // INT_MAX + 3 is announced as rows INT_MAX - 2 to INT_MAX - 1.
    if (first >= INT_MAX)
        return;
    beginInsertRows({}, static_cast<int>(first), ViewRows(last + 1) - 1);
}

void FieldBookModel::Appended(qsizetype first) {
    if (first >= INT_MAX)
        return;
    endInsertRows();
    // The first rows appended to an empty book include row 0, so the header titles change with
    // them.
    if (first == 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, kFieldBookColumns - 1);
}

void FieldBookModel::AboutToInsert(qsizetype row) {
    if (row >= INT_MAX)
        return;
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
}

void FieldBookModel::Inserted(qsizetype row) {
    if (row >= INT_MAX)
        return;
    endInsertRows();
}

// One signal for a whole run of recomputed rows, however long: a view repaints what it shows.
void FieldBookModel::CellsChanged(qsizetype first, qsizetype last) {
    if (first >= INT_MAX || last < first)
        return;
    Q_EMIT dataChanged(index(static_cast<int>(first), 0),
                       index(ViewRows(last + 1) - 1, kFieldBookColumns - 1));
}

void FieldBookModel::AboutToRemove(qsizetype row) {
    if (row >= INT_MAX)
        return;
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
}

void FieldBookModel::Removed(qsizetype row) {
    if (row >= INT_MAX)
        return;
    endRemoveRows();
}

}  // namespace kovanta
