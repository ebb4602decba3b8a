// Field books for the benchmarks: a made-up levelling line of any length, the same every run.
#pragma once

#include <QString>
#include <vector>

#include "core/celltable.h"

namespace kovanta {

class FieldBook;

namespace bench {

// rows rows, five cells each, row-major, starting with the header row. Row 1 is a benchmark,
// then stations with every fourth row a turning point; benchmark and turning points carry
// Japanese names (kanji, kana and full-width digits), stations are numbered.
std::vector<QString> MakeBook(qsizetype rows);

// Writes a book as a level database file (through the program's own encoder). Aborts on failure:
// a benchmark without its input file is meaningless.
void WriteBookFile(const QString& path, const std::vector<QString>& cells);

// The book's rows from fromRow on as a table, the way an opened file hands them to a grid.
CellTable TableOf(const std::vector<QString>& cells, qsizetype fromRow = 0);

// Replaces a field book's rows by the book's, as opening its file does.
void FillBook(FieldBook& book, const std::vector<QString>& cells);
// Appends the book's rows from fromRow on, one reading at a time as entry records them (each of
// the kind its place in the line gives it).
void AppendRows(FieldBook& book, const std::vector<QString>& cells, qsizetype fromRow);

// Runs the event loop until it has nothing left to do (at most 20 passes) and returns the passes
// that did something. One processEvents() is not enough to see a change on screen: a grid lays
// itself out from a zero timer, and the repaint that asks for comes on the pass after.
int DrainEvents();

// A folder of the run's own, removed at exit.
QString WorkPath(const QString& fileName);
// The book of that many rows, made once per run.
const std::vector<QString>& Book(qsizetype rows);
// Its level database file in the work folder, written once per run.
QString BookFile(qsizetype rows);

}  // namespace bench
}  // namespace kovanta
