/*
 * Lists RowProblem values owned elsewhere, through a pointer SetProblems swaps inside a model
 * reset. Each value gives its line from ProblemLine and, through RowRole and ColumnRole, the cell
 * it points at.
 */
#include "models/problemmodel.h"

#include <climits>

namespace kovanta {

void ProblemModel::SetProblems(const std::vector<RowProblem>* problems) {
    beginResetModel();
    problems_ = problems;
    endResetModel();
}

int ProblemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !problems_)
        return 0;
    return static_cast<int>(std::min<size_t>(problems_->size(), INT_MAX));
}

QVariant ProblemModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !problems_)
        return {};
    const RowProblem& p = (*problems_)[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return ProblemLine(p);
        case RowRole:
            // The row is a qsizetype, so it goes in through fromValue.
            return QVariant::fromValue(p.row);
        case ColumnRole:
            return p.column;
        default:
            return {};
    }
}

}  // namespace kovanta
