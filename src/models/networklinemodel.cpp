/*
 * Keeps the network's lines as entries, each a NetworkLine with its source, the typed length text
 * where the source records none, and a problem text when the source gives no line now. Append adds
 * entries, Renew replaces a line in place but keeps what the surveyor set, and setData takes the
 * excluded tick and the typed length; each of these emits Edited. Lines() gathers every line in
 * row order, with the reasons some cannot be used, and checks typed lengths through LengthProblem.
 * marked_ runs beside entries_ with one flag per row; SetMarked sets it to colour suspect rows
 * red.
 */
#include "models/networklinemodel.h"

#include <QColor>

namespace kovanta {

namespace {

// kBad is for a typed length that gives no usable length and for a marked row; kUnusable greys a
// whole row whose source gives no line.
const QColor kBad(0xC0, 0, 0);
const QColor kUnusable(0x80, 0x80, 0x80);

// Names a line in messages by its row counted from 1 and its source, so row 0 reads 路線 1 followed
// by the source in brackets.
QString Name(int row, const NetworkLineEntry& e) {
    return QStringLiteral("路線 %1（%2）").arg(row + 1).arg(e.line.source);
}

}  // namespace

NetworkLineModel::NetworkLineModel(QObject* parent) : QAbstractTableModel(parent) {}

void NetworkLineModel::Append(std::vector<NetworkLineEntry> entries) {
    // An empty list returns at once, since the insert range would otherwise end before it starts.
    if (entries.empty())
        return;
    const int first = rowCount();
    // With 3 rows present and 2 appended, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    for (NetworkLineEntry& e : entries) {
        // A typed line that arrives with a length but no text gets that length as its text,
        // formatted as data() shows an untyped length, so the cell and lengthKm agree.
        if (e.lengthTyped && e.lengthText.isEmpty() && e.line.lengthKm)
            e.lengthText = e.line.lengthKm->ToText(0);
        entries_.push_back(std::move(e));
    }
    // marked_ grows with zeros to keep one flag per entry, because data() reads it by row.
    marked_.resize(entries_.size(), 0);
    endInsertRows();
    Q_EMIT Edited();
}

void NetworkLineModel::Renew(int row, const std::optional<NetworkLine>& line,
                             const QString& problem) {
    // A row out of range is ignored.
    if (row < 0 || row >= rowCount())
        return;
    NetworkLineEntry& e = entries_[static_cast<size_t>(row)];
    if (line) {
        // The old line is copied because the next line overwrites it. Its source, the excluded
        // tick and a typed S go back on top of the book's new values, so a renewal never undoes
        // what the surveyor set.
        const NetworkLine kept = e.line;
        e.line = *line;
        e.line.source = kept.source;
        e.line.excluded = kept.excluded;
        if (e.lengthTyped)
            e.line.lengthKm = kept.lengthKm;
    }
    // With no line given, only the problem changes and the old line stays; an empty problem makes
    // the row usable again.
    e.problem = problem;
    // The whole row is announced, since the route, difference, set-ups and colours all depend on
    // problem.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT Edited();
}

void NetworkLineModel::SetMarked(const std::vector<int>& rows) {
    // The flags are built anew, so a row not listed is unmarked. Out-of-range rows are dropped and
    // duplicates mark once: rows {2, 2, 9} in a 5-row table mark only row 2.
    std::vector<char> marked(entries_.size(), 0);
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            marked[static_cast<size_t>(row)] = 1;
    // Equal flags return without a signal, so nothing is repainted.
    if (marked == marked_)
        return;
    marked_ = std::move(marked);
    // Marking changes colour alone, so only ForegroundRole is announced, over the whole table.
    if (!entries_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                           {Qt::ForegroundRole});
}

QString NetworkLineModel::LengthProblem(int row) const {
    const NetworkLineEntry& e = entries_[static_cast<size_t>(row)];
    // Only a typed length is checked, and empty text gives no message here. The row is not
    // range-checked; callers pass rows in range.
    if (!e.lengthTyped || e.lengthText.trimmed().isEmpty())
        return {};
    Decimal length;
    if (Decimal::Parse(e.lengthText, &length) != Decimal::ParseStatus::Ok)
        return QStringLiteral("%1 の距離「%2」は数値ではありません")
            .arg(Name(row, e), e.lengthText);
    // Text that parses but is zero or less, such as "0" or "-1.5", gets the second message.
    if (length.Sign() <= 0)
        return QStringLiteral("%1 の距離は 0 より大きくしてください: %2 km")
            .arg(Name(row, e), e.lengthText);
    return {};
}

QStringList NetworkLineModel::Lines(std::vector<NetworkLine>* lines) const {
    QStringList problems;
    // The output is cleared first, then every entry gives a line, even one with a problem, so line
    // i is row i. The caller judges by the problems returned.
    lines->clear();
    lines->reserve(entries_.size());
    for (int row = 0; row < rowCount(); ++row) {
        const NetworkLineEntry& e = entries_[static_cast<size_t>(row)];
        // A row with a problem gives only that reason; its length is checked only when there is
        // none, so each row gives at most one message.
        if (!e.problem.isEmpty())
            problems << QStringLiteral("%1: %2").arg(Name(row, e), e.problem);
        else if (const QString bad = LengthProblem(row); !bad.isEmpty())
            problems << bad;
        lines->push_back(e.line);
    }
    return problems;
}

int NetworkLineModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int NetworkLineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetworkLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const NetworkLineEntry& e = entries_[static_cast<size_t>(row)];
    const NetworkLine& l = e.line;
    // A row whose source gives no line shows its problem in the route column, leaves the
    // difference and set-ups blank and is grey throughout.
    const bool usable = e.problem.isEmpty();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
                case SourceColumn:
                    return l.source;
                case RouteColumn:
                    return usable ? QStringLiteral("%1 → %2").arg(l.start, l.end) : e.problem;
                case DifferenceColumn:
                    return usable ? l.heightDifference.ToText() : QString();
                case LengthColumn:
                    // A typed length shows its text as typed, even when it is not a number, so it
                    // can be seen and corrected; otherwise it shows the source's length or a
                    // blank.
                    if (e.lengthTyped)
                        return e.lengthText;
                    return l.lengthKm ? l.lengthKm->ToText(0) : QString();
                case SetUpsColumn:
                    return usable && l.setUps ? QString::number(*l.setUps) : QString();
                default:
                    return {};
            }
        case Qt::CheckStateRole:
            // The box is drawn on every row, but flags() makes it checkable only on a usable one.
            if (index.column() == ExcludedColumn)
                return l.excluded ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == SourceColumn || index.column() == RouteColumn)
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            if (index.column() == ExcludedColumn)
                return int(Qt::AlignCenter);
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Grey wins over red, so an unusable row is grey even when marked. A bad typed length
            // reddens only its own cell; a marked row reddens every cell.
            if (!usable)
                return kUnusable;
            if ((index.column() == LengthColumn && !LengthProblem(row).isEmpty()) ||
                marked_[static_cast<size_t>(row)])
                return kBad;
            return {};
        case Qt::ToolTipRole:
            // Tooltips go by precedence: the row's problem, then the length's problem, then the
            // hint that no length is recorded. That hint shows for any typed length without a
            // problem, even a valid one.
            if (!usable)
                return e.problem;
            if (index.column() == LengthColumn) {
                if (const QString bad = LengthProblem(row); !bad.isEmpty())
                    return bad;
                if (e.lengthTyped)
                    return QStringLiteral(
                        "この路線には距離の記録がありません。路線長 (km) を"
                        "入力してください");
            }
            // The source cell's tooltip gives the file it was read from; a book on a screen has
            // none.
            if (index.column() == SourceColumn && !e.file.isEmpty())
                return e.file;
            if (index.column() == RouteColumn)
                return QStringLiteral("%1 → %2").arg(l.start, l.end);
            return {};
        default:
            return {};
    }
}

QVariant NetworkLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows are numbered from 1 by position, so after a removal the numbers follow the rows; other
    // roles and orientations fall to the base class.
    if (orientation == Qt::Vertical && section >= 0 && section < rowCount()) {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the Column enum, SourceColumn to ExcludedColumn, six for ColumnCount.
    static const char16_t* const titles[] = {u"出典",     u"始点 → 終点", u"高低差(m)",
                                             u"距離(km)", u"器械点数",    u"除外"};
    return QString::fromUtf16(titles[section]);
}

Qt::ItemFlags NetworkLineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only a typed length is editable and only a usable row's excluded box is checkable; every
    // other cell is read-only.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const NetworkLineEntry& e = entries_[static_cast<size_t>(index.row())];
    if (index.column() == LengthColumn && e.lengthTyped)
        f |= Qt::ItemIsEditable;
    if (index.column() == ExcludedColumn && e.problem.isEmpty())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool NetworkLineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Testing flags first refuses edits to any other cell.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    NetworkLineEntry& e = entries_[static_cast<size_t>(index.row())];
    if (index.column() == ExcludedColumn && role == Qt::CheckStateRole) {
        const bool excluded = value.value<Qt::CheckState>() == Qt::Checked;
        // An unchanged value returns true without signals, so the network is not made again.
        if (excluded == e.line.excluded)
            return true;
        e.line.excluded = excluded;
    } else if (index.column() == LengthColumn && role == Qt::EditRole) {
        // The trimmed text is kept as typed. " 2.5 " stores "2.5" and 2.5 km, while "abc" or "0"
        // stores the text with no length, which LengthProblem then reports.
        const QString text = value.toString().trimmed();
        if (text == e.lengthText)
            return true;
        e.lengthText = text;
        Decimal length;
        // The length is cleared before parsing, so text that fails leaves no stale length behind.
        e.line.lengthKm.reset();
        if (Decimal::Parse(text, &length) == Decimal::ParseStatus::Ok && length.Sign() > 0)
            e.line.lengthKm = length;
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index);
    Q_EMIT Edited();
    return true;
}

bool NetworkLineModel::removeRows(int row, int count, const QModelIndex& parent) {
    // A range running past the end is refused as a whole, not cut short.
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    entries_.erase(entries_.begin() + row, entries_.begin() + row + count);
    // marked_ loses the same rows, so the remaining flags stay with their rows until the next
    // SetMarked.
    marked_.erase(marked_.begin() + row, marked_.begin() + row + count);
    endRemoveRows();
    // The lines after them are numbered anew.
    if (row < rowCount())
        Q_EMIT headerDataChanged(Qt::Vertical, row, rowCount() - 1);
    Q_EMIT Edited();
    return true;
}

}  // namespace kovanta
