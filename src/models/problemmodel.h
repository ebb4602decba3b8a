// The rows of a field book that do not agree with their own inputs, as the 検算 window lists
// them: one line each (row, name and what is wrong), with the row and column it points at.
#pragma once

#include <QAbstractListModel>
#include <vector>

#include "core/checks.h"

namespace kovanta {

class ProblemModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        RowRole = Qt::UserRole,  // the book's row, as the grid counts (qsizetype)
        ColumnRole,              // the column of the cell at fault
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows the problems straight from a check result, which outlives the model's use of it
    // (none: an empty list). A book where every row is wrong lists all of them without an item
    // each.
    void SetProblems(const std::vector<RowProblem>* problems);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    const std::vector<RowProblem>* problems_ = nullptr;
};

}  // namespace kovanta
