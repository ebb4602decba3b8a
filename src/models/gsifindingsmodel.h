// The points where a digital level's own figures and the book worked out from its readings
// disagree, as a table: line of the file, point, what, book, instrument, difference.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "formats/gsiimport.h"

namespace kovanta {

class GsiFindingsModel : public QAbstractTableModel {
  public:
    enum Column { LineColumn, PointColumn, WhatColumn, BookColumn, InstrumentColumn, DiffColumn };
    static constexpr int kColumns = 6;

    using QAbstractTableModel::QAbstractTableModel;

    void SetFindings(std::vector<GsiDisagreement> findings);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The rows given (all when none are), a line each with the cells apart by tabs and the
    // column titles first: what a spreadsheet takes when it is pasted.
    QString TabSeparated(const QList<int>& rows = {}) const;

  private:
    QString Cell(const GsiDisagreement& d, int column) const;

    std::vector<GsiDisagreement> findings_;
};

}  // namespace kovanta
