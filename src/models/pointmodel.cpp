/*
 * Shows a vector of ComparedPoint owned elsewhere, read through a pointer that SetPoints swaps
 * inside a model reset, so views drop old indexes; a null pointer gives no rows. Each point is one
 * read-only row of name, forward GH, return GH and difference.
 */
#include "models/pointmodel.h"

#include <climits>

namespace kovanta {

void PointModel::SetPoints(const std::vector<ComparedPoint>* points) {
    beginResetModel();
    points_ = points;
    endResetModel();
}

int PointModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !points_)
        return 0;
    // The count is capped at INT_MAX, since a view counts rows in int.
    return static_cast<int>(std::min<size_t>(points_->size(), INT_MAX));
}

int PointModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant PointModel::data(const QModelIndex& index, int role) const {
    // checkIndex turns away an index out of range or from another model before the vector is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !points_)
        return {};
    const ComparedPoint& p = (*points_)[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == PointColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                             : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == PointColumn)
        return p.name;
    // A point whose height is no number says so once, in its first figure's cell.
    if (!p.ok)
        return index.column() == ForwardGhColumn ? QStringLiteral("GHが数値ではありません")
                                                 : QString();
    // DifferenceColumn falls to default, shown with ToText(0).
    switch (index.column()) {
        case ForwardGhColumn:
            return p.forwardGh.ToText();
        case ReturnGhColumn:
            return p.returnGh.ToText();
        default:
            return p.differenceMm.ToText(0);
    }
}

QVariant PointModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the Column enum, one for each of kColumns.
    static const char* const titles[kColumns] = {"点名", "往路GH", "復路GH", "差 (mm)"};
    return QString::fromUtf8(titles[section]);
}

}  // namespace kovanta
