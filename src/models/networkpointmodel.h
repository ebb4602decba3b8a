// The fixed points of a levelling network as the 水準網平均 window lists them: a name and a
// height, both typed, a row for each. A row being filled in (no name and no height yet) is no
// fixed point; a name without a usable height, or a height without a name, is shown in red and
// said by Points().
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "core/network.h"

namespace kovanta {

class NetworkPointModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NameColumn, HeightColumn, ColumnCount };

    explicit NetworkPointModel(QObject* parent = nullptr);

    // Adds a point as typed; an empty name and height give a row to fill in.
    void Append(const QString& name, const QString& height);
    // The fixed points the rows give; the reasons when a row gives none.
    QStringList Points(std::vector<NetworkFixedPoint>* points) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  Q_SIGNALS:
    // A point added, removed, renamed or given another height.
    void Edited();

  private:
    struct Row {
        QString name;
        QString height;
    };
    // Why row gives no fixed point; empty when it does, or is being filled in.
    QString Problem(int row) const;

    std::vector<Row> rows_;
};

}  // namespace kovanta
