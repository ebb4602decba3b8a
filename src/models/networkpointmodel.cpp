/*
 * Keeps fixed points as rows of typed name and height text, trimmed as they come in through Append
 * or setData. Problem judges one row: a blank row is being filled in and says nothing, while a
 * half-filled row or a height that does not parse says why. data colours and tooltips a row from
 * that verdict, and Points turns the good rows into NetworkFixedPoint values with the reasons for
 * the rest. Every change that can alter a fixed point emits Edited; inserting blank rows does not.
 */
#include "models/networkpointmodel.h"

#include <QColor>

namespace kovanta {

NetworkPointModel::NetworkPointModel(QObject* parent) : QAbstractTableModel(parent) {}

void NetworkPointModel::Append(const QString& name, const QString& height) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.push_back({name.trimmed(), height.trimmed()});
    endInsertRows();
    Q_EMIT Edited();
}

QString NetworkPointModel::Problem(int row) const {
    // The row is not range-checked; callers pass rows in range.
    const Row& r = rows_[static_cast<size_t>(row)];
    if (r.name.isEmpty() && r.height.isEmpty())
        return {};
    // The checks run in order, so a row gets one reason. An empty name with height "12.3" gives
    // the row-number message; name "BM1" with height "x" gives the not-a-number message.
    if (r.name.isEmpty())
        return QStringLiteral("固定点 %1 行目: 点名を入力してください").arg(row + 1);
    if (r.height.isEmpty())
        return QStringLiteral("固定点「%1」の標高を入力してください").arg(r.name);
    Decimal height;
    if (Decimal::Parse(r.height, &height) != Decimal::ParseStatus::Ok)
        return QStringLiteral("固定点「%1」の標高「%2」は数値ではありません").arg(r.name, r.height);
    return {};
}

QStringList NetworkPointModel::Points(std::vector<NetworkFixedPoint>* points) const {
    QStringList problems;
    points->clear();
    for (int row = 0; row < rowCount(); ++row) {
        const Row& r = rows_[static_cast<size_t>(row)];
        // A row with a problem gives only its reason, and no point.
        if (const QString bad = Problem(row); !bad.isEmpty()) {
            problems << bad;
            continue;
        }
        // A row with no problem and no name is blank and is passed over silently.
        if (r.name.isEmpty())
            continue;
        NetworkFixedPoint point{r.name, {}};
        // The parse result goes unchecked because Problem has already accepted this height.
        Decimal::Parse(r.height, &point.height);
        points->push_back(point);
    }
    return problems;
}

int NetworkPointModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NetworkPointModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetworkPointModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Any column other than NameColumn shows the height.
            return index.column() == NameColumn ? r.name : r.height;
        case Qt::TextAlignmentRole:
            return index.column() == NameColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                : int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Problem is worked out again on each call, and a bad row is red in both cells.
            if (!Problem(index.row()).isEmpty())
                return QColor(0xC0, 0, 0);
            return {};
        case Qt::ToolTipRole: {
            const QString bad = Problem(index.row());
            return bad.isEmpty() ? QVariant() : QVariant(bad);
        }
        default:
            return {};
    }
}

QVariant NetworkPointModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == NameColumn ? QStringLiteral("点名") : QStringLiteral("標高(m)");
}

Qt::ItemFlags NetworkPointModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool NetworkPointModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Any valid column edits: NameColumn edits the name and every other column the height.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    Row& r = rows_[static_cast<size_t>(index.row())];
    QString& cell = index.column() == NameColumn ? r.name : r.height;
    const QString text = value.toString().trimmed();
    // Unchanged text returns true without Edited, so nothing is computed again.
    if (text == cell)
        return true;
    cell = text;
    // A row's verdict colours both its cells.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    Q_EMIT Edited();
    return true;
}

bool NetworkPointModel::insertRows(int row, int count, const QModelIndex& parent) {
    // row may equal rowCount(), which appends blank rows.
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1)
        return false;
    beginInsertRows({}, row, row + count - 1);
    rows_.insert(rows_.begin() + row, static_cast<size_t>(count), Row{});
    endInsertRows();
    // An empty row changes no fixed point: nothing to compute again.
    return true;
}

bool NetworkPointModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    // Edited is emitted even when the removed rows were blank.
    Q_EMIT Edited();
    return true;
}

}  // namespace kovanta
