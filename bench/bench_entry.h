// Recording a row into a long and a short field book, taken in turns (bench_entry.cpp).
#pragma once

#include "turns.h"

namespace kovanta::bench {

// Per pass, not per row.
struct RecordFigures {
    Turns batch;   // 100 rows a pass, 30,000 vs 10 rows
    Turns row;     // one row a pass with its repaint, 30,000 vs 100 rows
    Turns rowFew;  // the same, 30,000 vs 10 rows (for reference)
};

// Takes them in turns, pairs pairs each; those --benchmark_filter does not select are not taken.
RecordFigures MeasureRecord(int pairs);

}  // namespace kovanta::bench
