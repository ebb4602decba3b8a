/*
 * Shows an adjusted levelling line as a four-column table, reading names and observed heights from
 * the field book and asking the adjustment for a row's correction and adjusted height only when
 * that cell is drawn. SetAdjustment swaps both pointers inside a model reset, and every other
 * method only reads them.
 */
#include "models/adjustedmodel.h"

#include <climits>

namespace kovanta {

void AdjustedModel::SetAdjustment(const Adjustment* adjustment, const FieldBook* book) {
    beginResetModel();
    // Only an adjustment whose status is Adjusted, given together with a book, is kept; anything
    // else leaves adjustment_ null, and rowCount and data then return nothing.
    adjustment_ = adjustment && book && adjustment->status == Adjustment::Status::Adjusted
                      ? adjustment
                      : nullptr;
    book_ = book;
    endResetModel();
}

int AdjustedModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !adjustment_)
        return 0;
    return static_cast<int>(std::min<qsizetype>(adjustment_->Rows(), INT_MAX));
}

int AdjustedModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant AdjustedModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !adjustment_)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == PointColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                             : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Model row 0 is book row 1 because the book's row 0 holds the column titles: model row 4
    // reads book row 5.
    const qsizetype row = index.row() + 1;
    switch (index.column()) {
        case PointColumn:
            return book_->Text(row, NameColumn);
        case ObservedGhColumn:
            return book_->Text(row, GhColumn);
        case CorrectionColumn:
            return adjustment_->CorrectionMmText(row);
        default:
            return adjustment_->AdjustedGhText(*book_, row);
    }
}

QVariant AdjustedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[kColumns] = {"点名", "観測GH", "補正量 (mm)", "調整GH"};
    return QString::fromUtf8(titles[section]);
}

}  // namespace kovanta
