// The arithmetic of a levelling line by the height-of-instrument method, the echoes the entry
// screens show while the user types, and the rows they record into the field book.
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kovanta {

class Grid;

// Echo texts (what the entry screens put into their echo labels): the exact sum or difference in
// GeneralNumberText's form. A result that overflows saturates at kSaturatedMagnitude.
QString BenchmarkIHEcho(const QString& ghText, const QString& bsText);
QString TurningPointGHEcho(double currentIH, const QString& fsText);
QString TurningPointIHEcho(const QString& ghEchoCaption, const QString& bsText);
QString StationGHEcho(double currentIH, const QString& fsText);

// The cells of one field book row; a cell the row kind leaves empty is not given.
using RowCells = std::array<std::optional<QString>, 5>;

RowCells BenchmarkRow(const QString& name, const QString& bsText, const QString& ihCaption,
                      const QString& ghText);
RowCells TurningPointRow(const QString& name, const QString& bsText, const QString& ihCaption,
                         const QString& fsText, const QString& ghCaption);
RowCells StationRow(const QString& noText, const QString& fsText, const QString& ghCaption);

// Appends one row at the bottom of the field book grid, writes the given cells into it and
// advances nextRow. The grid holds exactly nextRow rows before the call. The view scrolls to the
// new row when control returns to the event loop (once for any number of rows appended before).
void AppendFieldBookRow(Grid& grid, qsizetype& nextRow, const RowCells& cells);

// The station number proposed after a station recorded with this No. text (decided policy). The
// station row is already recorded by then, so a No. text that
// is no whole number in range never refuses anything: the number recorded in the cell,
// ParseLeadingNumber(noText), is rounded half to even, clamped into -32768..32766 and increased
// by 1. "5" gives 6, "2.5" gives 3, "" and "abc" give 1, "32767" and "99999" give 32767 (the top
// cannot be passed), "-40000" gives -32767. The result is always in range.
qint16 NextStationNumberAfter(const QString& noText);

}  // namespace kovanta
