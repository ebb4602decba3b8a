// One table of a levelling network's checks and adjustment, as the 水準網平均 window shows it:
// the 往復差, the loops and routes between fixed points, the adjusted heights or the residuals.
// Each is the report's own table (networkreport.h), read-only; a check that fails and a suspect
// line are marked red, the suspects listed first.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "core/celltable.h"

namespace kovanta {

struct NetworkResult;

class NetworkResultModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum class Table { ReturnRuns, Loops, Heights, Residuals };
    // True for a row that fails its check, or a suspect line.
    static constexpr int FailedRole = Qt::UserRole + 1;

    explicit NetworkResultModel(Table table, QObject* parent = nullptr);

    // The table of kind of result, as SetResult shows it: made beforehand where that takes a
    // while (on a worker, for a large network).
    static CellTable TableOf(Table table, const NetworkResult& result);

    // The result shown (shared, never changed) with its table made beforehand; null shows an
    // empty table.
    void SetResult(std::shared_ptr<const NetworkResult> result, CellTable cells);
    void SetResult(std::shared_ptr<const NetworkResult> result);
    Table Kind() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // The table's column shown at section.
    int Source(int section) const { return order_[static_cast<size_t>(section)]; }

    Table table_;
    std::shared_ptr<const NetworkResult> result_;
    CellTable cells_;
    std::vector<int> order_;
    std::vector<char> failed_;
};

}  // namespace kovanta
