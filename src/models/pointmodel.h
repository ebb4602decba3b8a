// The points both runs of a line name, as the 往復差 window lists them: name, forward GH, return
// GH (shifted onto the forward run) and their difference in mm.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "core/comparison.h"

namespace kovanta {

class PointModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { PointColumn, ForwardGhColumn, ReturnGhColumn, DifferenceColumn };
    static constexpr int kColumns = 4;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the points straight from a comparison, which outlives the model's use of them (none:
    // an empty table).
    void SetPoints(const std::vector<ComparedPoint>* points);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const std::vector<ComparedPoint>* points_ = nullptr;
};

}  // namespace kovanta
