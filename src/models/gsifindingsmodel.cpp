/*
 * Holds a list of GsiDisagreement records and shows them as a six-column table, one record per
 * row. Cell is where a record's field becomes text, used both by data for display and by
 * TabSeparated for copying, so a change there shows in both. SetFindings replaces the whole list
 * inside a model reset.
 */
#include "models/gsifindingsmodel.h"

#include <QStringList>
#include <climits>

namespace kovanta {

void GsiFindingsModel::SetFindings(std::vector<GsiDisagreement> findings) {
    beginResetModel();
    findings_ = std::move(findings);
    endResetModel();
}

int GsiFindingsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // The count is capped at INT_MAX because a view counts rows in an int.
    return static_cast<int>(std::min<size_t>(findings_.size(), INT_MAX));
}

int GsiFindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString GsiFindingsModel::Cell(const GsiDisagreement& d, int column) const {
    switch (column) {
        case LineColumn:
            return QString::number(d.line);
        case PointColumn:
            return d.point;
        case WhatColumn:
            return GsiFigureName(d.what);
        case BookColumn:
            return d.book;
        case InstrumentColumn:
            return d.instrument;
        default:
            return d.difference;
    }
}

QVariant GsiFindingsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex has already bounded the row by rowCount, so this index stays within findings_.
    const GsiDisagreement& d = findings_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return Cell(d, index.column());
        case Qt::TextAlignmentRole:
            // Figures line up on their points; the names read from the left.
            return index.column() == PointColumn || index.column() == WhatColumn
                       ? int(Qt::AlignLeft | Qt::AlignVCenter)
                       : int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant GsiFindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[kColumns] = {"行", "点", "項目", "帳簿", "器械", "差"};
    return QString::fromUtf8(titles[section]);
}

QString GsiFindingsModel::TabSeparated(const QList<int>& rows) const {
    QStringList lines;
    QStringList cells;
    // The title line comes from headerData, so the copied titles match the view's.
    for (int c = 0; c < kColumns; ++c) cells << headerData(c, Qt::Horizontal).toString();
    lines << cells.join(u'\t');
    const auto add = [&](const GsiDisagreement& d) {
        cells.clear();
        for (int c = 0; c < kColumns; ++c) cells << Cell(d, c);
        lines << cells.join(u'\t');
    };
    if (rows.isEmpty()) {
        for (const GsiDisagreement& d : findings_) add(d);
    } else {
        // Rows outside the list are skipped, and a row given twice is copied twice in the order
        // given: rows {3, -1, 3} yield the titles, then row 3 twice.
        for (int row : rows)
            if (row >= 0 && row < rowCount())
                add(findings_[static_cast<size_t>(row)]);
    }
    // Every line, the last one included, ends with a line feed.
    return lines.join(u'\n') + u'\n';
}

}  // namespace kovanta
