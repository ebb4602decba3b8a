// Figures taken in turns. A budgeted figure and its baseline are measured alternately in one
// process (figure, baseline, baseline, figure, …), so that a burst of load from another program on
// the machine slows both halves of a pair alike. The ratio judged is the median of the pairs'
// ratios, not the ratio of the two medians: the two halves of a pair run within a few tens of
// milliseconds of each other, so load that changes more slowly than that cancels in the pair's
// ratio, and the median drops the pairs where a burst hit one half only. The two medians are taken
// over different moments and keep the load of each (they are printed, as the times of the figure
// and of its baseline). Google Benchmark runs each benchmark's repetitions one after the other,
// minutes apart on a loaded machine, which is what made figures near their budget flip.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kovanta::bench {

// One operation of one side of a pair; returns the seconds it counts, or a negative number when
// it failed (after saying why on stderr). An operation may do untimed work around what it times,
// such as taking back the rows it recorded.
using Operation = std::function<double()>;

// The clock of the figures taken in turns, in seconds: the CPU time of the process (all its
// threads), or real time after --real-time. On a shared machine the real time of a sample also
// counts the moments another program held the core, which differ from one sample to the next;
// the CPU time does not, and the middle half of a pair's ratios narrowed from 0.96-1.22 to
// 1.07-1.16 for the record with its repaint (load average 6 on 2 cores). Nothing measured in turns
// waits for a device, so on a quiet machine the two clocks agree.
double Now();
// "CPU time" or "real time".
const char* ClockName();

// An operation that times all of work().
template <class Work>
Operation Timed(Work work) {
    return [work]() mutable {
        const double start = Now();
        work();
        return Now() - start;
    };
}

// The same by the wall clock whatever the clock of the turns, for work that waits for a device.
template <class Work>
Operation WallTimed(Work work) {
    return [work]() mutable {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

struct Turns {
    int pairs = 0;         // 0 when the figure was not taken (filtered out or failed)
    double figure = -1;    // median seconds per operation of the figure
    double baseline = -1;  // the same of its baseline
    double ratio = -1;     // median of the pairs' ratios figure / baseline
    // Minor page faults per operation over all the pairs, of the figure and of its baseline.
    double figureFaults = 0;
    double baselineFaults = 0;
    bool Taken() const { return pairs > 0; }
};

// Takes figure and baseline in turns, pairs times. Each side's sample runs its operation as many
// times as make about sampleSeconds (counted once, after two warm-up operations, and kept for
// every pair), so that a sample outlasts the scheduler's time slices yet a pair stays short.
// Not taken when --benchmark_filter does not match name (say "check/200000 vs read_cells/200000").
Turns InTurns(const std::string& name, int pairs, const Operation& figure,
              const Operation& baseline, double sampleSeconds = 0.025);

// Whether --benchmark_filter (as Google Benchmark reads it: a regular expression, "-" before it
// for the names it must not match) selects name.
bool Selected(const std::string& name);

// Takes "--pairs=N" (returned; fallback when it is absent) and "--real-time" (the clock) out of
// the arguments.
int TurnsArguments(int& argc, char** argv, int fallback);

double Median(std::vector<double> values);

// Minor page faults of this process so far (getrusage): taken before and after a run of
// operations, the difference per operation says how much of a figure is the kernel handing out
// fresh pages.
long MinorFaults();

}  // namespace kovanta::bench
