#include "core/fieldbook.h"

#include <algorithm>

#include "core/conversions.h"

namespace kovanta {

FieldBook::FieldBook(QObject* parent) : QObject(parent) {}

RowKind FieldBook::Kind(qsizetype row) const {
    if (row < 0 || row >= RowCount())
        return RowKind::Header;
    return kinds_[static_cast<size_t>(row)];
}

FieldBookRow FieldBook::Row(qsizetype row) const {
    FieldBookRow r;
    r.kind = Kind(row);
    for (int col = 0; col < kFieldBookColumns; ++col)
        r.cells[static_cast<size_t>(col)] = Text(row, col);
    return r;
}

void FieldBook::SetCurrentIH(double ih) {
    if (currentIH_ == ih)
        return;
    currentIH_ = ih;
    Notify(FieldBookChange::StateChanged);
    Q_EMIT StateChanged();
}

void FieldBook::SetNextStationNo(qint16 number) {
    if (nextStationNo_ == number)
        return;
    nextStationNo_ = number;
    Notify(FieldBookChange::StateChanged);
    Q_EMIT StateChanged();
}

void FieldBook::Clear() {
    cells_.Clear();
    kinds_.clear();
    currentIH_ = 0;
    nextStationNo_ = 0;
    Notify(FieldBookChange::Cleared);
    Q_EMIT Reset();
    Q_EMIT StateChanged();
}

void FieldBook::AppendHeader() {
    FieldBookRow header;
    header.kind = RowKind::Header;
    header.cells = {QString(), QStringLiteral("BS"), QStringLiteral("IH"), QStringLiteral("FS"),
                    QStringLiteral("GH")};
    Append(header);
}

void FieldBook::Append(const FieldBookRow& row) {
    for (const QString& cell : row.cells) cells_.AppendCell(cell);
    kinds_.push_back(row.kind);
    const qsizetype last = RowCount() - 1;
    Notify(FieldBookChange::RowAppended);
    Q_EMIT RowsAppended(last, last);
}

void FieldBook::Record(const FieldBookRow& row, double currentIH, qint16 nextStationNo) {
    const bool stateChanged = currentIH != currentIH_ || nextStationNo != nextStationNo_;
    currentIH_ = currentIH;
    nextStationNo_ = nextStationNo;
    Append(row);
    if (stateChanged)
        Q_EMIT StateChanged();
}

void FieldBook::RemoveLastRow(double currentIH, qint16 nextStationNo) {
    const qsizetype last = RowCount() - 1;
    if (last < 0)
        return;
    // The row and the state it leaves are one change, so that no observer ever sees one without
    // the other.
    cells_.RemoveRow(last);
    kinds_.pop_back();
    const bool stateChanged = currentIH != currentIH_ || nextStationNo != nextStationNo_;
    currentIH_ = currentIH;
    nextStationNo_ = nextStationNo;
    Notify(FieldBookChange::LastRowRemoved);
    if (stateChanged)
        Q_EMIT StateChanged();
    Q_EMIT LastRowRemoved(last);
}

UndoOutcome FieldBook::Undo() {
    const qsizetype last = RowCount() - 1;
    const qsizetype before = last - 1;
    if (last >= 1 && Kind(last) == RowKind::Station) {
        // The station is read again under its own number, however many are undone; the number
        // after it, or 0 after a second UNDO, would record it under another.
        const double number = RoundHalfToEven(ParseLeadingNumber(Text(last, NameColumn)));
        RemoveLastRow(currentIH_, static_cast<qint16>(std::clamp(number, -32768.0, 32767.0)));
        return UndoOutcome::StationRemoved;
    }
    if (last == 2) {
        // The set-up of row 1 (normally the benchmark), as its IH cell reads back.
        RemoveLastRow(ParseLeadingNumber(Text(1, IhColumn)), nextStationNo_);
        return UndoOutcome::TurningPointToStations;
    }
    if (last == 1)
        return UndoOutcome::AbandonJob;
    if (last <= 0)
        return UndoOutcome::NothingRecorded;
    if (Kind(before) == RowKind::Station) {
        // The set-up the station was read from: IH = GH + FS.
        RemoveLastRow(SaturateNumber(ParseLeadingNumber(Text(before, FsColumn)) +
                                     ParseLeadingNumber(Text(before, GhColumn))),
                      nextStationNo_);
        return UndoOutcome::TurningPointToStations;
    }
    RemoveLastRow(ParseLeadingNumber(Text(before, IhColumn)), nextStationNo_);
    return UndoOutcome::TurningPointToTurning;
}

RowKind FieldBook::InferKind(qsizetype row, QStringView bs) {
    if (row == 0)
        return RowKind::Header;
    if (row == 1)
        return RowKind::Benchmark;
    return bs.isEmpty() ? RowKind::Station : RowKind::TurningPoint;
}

void FieldBook::TakeRows(CellTable&& rows) {
    std::vector<RowKind> kinds;
    kinds.reserve(static_cast<size_t>(rows.Rows()));
    for (qsizetype row = 0; row < rows.Rows(); ++row)
        kinds.push_back(InferKind(row, rows.Cell(row, BsColumn)));
    if (rows.Columns() == kFieldBookColumns) {
        cells_ = std::move(rows);
    } else {
        CellTable copy(kFieldBookColumns);
        for (qsizetype row = 0; row < rows.Rows(); ++row)
            for (int col = 0; col < kFieldBookColumns; ++col) copy.AppendCell(rows.Cell(row, col));
        cells_ = std::move(copy);
    }
    kinds_ = std::move(kinds);
    Notify(FieldBookChange::Replaced);
    Q_EMIT Reset();
}

}  // namespace kovanta
