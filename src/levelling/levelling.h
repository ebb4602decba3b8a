// The arithmetic of a levelling line by the height-of-instrument method, the echoes the entry
// screens show while the user types, and the rows they record into the field book.
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kovanta {

class Grid;

// Echo texts (what the entry screens put into their echo labels).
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
// advances nextRow. The grid holds exactly nextRow rows before the call.
void AppendFieldBookRow(Grid& grid, qsizetype& nextRow, const RowCells& cells);

// The station number proposed after a station recorded with this No. text.
qint16 NextStationNumberAfter(const QString& noText);

}  // namespace kovanta
