// The adjusted table of the 検算 window (成果表): name, observed GH, correction (mm) and adjusted
// GH of every row of a line adjusted on its known height. The figures are worked out for the
// rows in view only, so a long book shows as fast as a short one.
#pragma once

#include <QAbstractTableModel>

#include "core/adjustment.h"
#include "core/fieldbook.h"

namespace kovanta {

class AdjustedModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { PointColumn, ObservedGhColumn, CorrectionColumn, AdjustedGhColumn };
    static constexpr int kColumns = 4;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the adjustment of book, both outliving the model's use of them; an adjustment that
    // was refused, or none, gives an empty table.
    void SetAdjustment(const Adjustment* adjustment, const FieldBook* book);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const Adjustment* adjustment_ = nullptr;
    const FieldBook* book_ = nullptr;
};

}  // namespace kovanta
