// The figures of kovanta_bench taken in turns with their baselines: saving a book
// (bench_files.cpp), recording a row into a long and a short field book (bench_entry.cpp), and
// recording with the journal (bench_journal.cpp).
#pragma once

#include <QtGlobal>
#include <vector>

#include "turns.h"

namespace kovanta::bench {

// Saving a book of rows rows without and with the read-back checks, against encoding the same
// bytes and writing them with one write; by the wall clock whatever clock the others use (the
// save syncs its file).
struct SaveFigures {
    qsizetype rows = 0;
    Turns noReadBack;
    Turns full;
};
std::vector<SaveFigures> MeasureSave(int pairs);

// Per pass, not per row.
struct RecordFigures {
    Turns batch;   // 100 rows a pass, 30,000 vs 10 rows
    Turns row;     // one row a pass with its repaint, 30,000 vs 100 rows
    Turns rowFew;  // the same, 30,000 vs 10 rows (for reference)
};

// Takes them in turns, pairs pairs each; those --benchmark_filter does not select are not taken.
RecordFigures MeasureRecord(int pairs);

// Recording a row with the journal against one write and one fsync of the same bytes, per row,
// timed by the wall clock whatever clock the others use (the figure is the wait for the disk).
Turns MeasureJournal(int pairs);

}  // namespace kovanta::bench
