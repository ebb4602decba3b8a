#include "turns.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace kovanta::bench {

namespace {

bool realTime = false;

// Seconds per operation of one sample of count operations; negative when one failed. Adds the
// minor page faults of the sample to faults.
double Sample(const Operation& operation, int count, long& faults) {
    const long before = MinorFaults();
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const double t = operation();
        if (t < 0)
            return -1;
        total += t;
    }
    faults += MinorFaults() - before;
    return total / count;
}

// How many operations make a sample: from the fastest of three warm-up operations after a first
// one (which pays for cold caches and first allocations), as a burst of load during one of them
// would make the samples short. Negative when an operation failed.
int SampleCount(const Operation& operation, double sampleSeconds) {
    if (operation() < 0)
        return -1;
    double once = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double t = operation();
        if (t < 0)
            return -1;
        once = std::min(once, t);
    }
    return std::clamp(static_cast<int>(std::ceil(sampleSeconds / std::max(once, 1e-9))), 1,
                      1'000'000);
}

}  // namespace

double Now() {
    timespec t{};
    clock_gettime(realTime ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const char* ClockName() {
    return realTime ? "real time" : "CPU time";
}

bool Selected(const std::string& name) {
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all")
        return true;
    const bool negative = filter[0] == '-';
    if (negative)
        filter.erase(0, 1);
    return std::regex_search(name, std::regex(filter)) != negative;
}

Turns InTurns(const std::string& name, int pairs, const Operation& figure,
              const Operation& baseline, double sampleSeconds) {
    Turns turns;
    if (pairs <= 0 || !Selected(name))
        return turns;
    const int figureCount = SampleCount(figure, sampleSeconds);
    const int baselineCount = SampleCount(baseline, sampleSeconds);
    if (figureCount < 0 || baselineCount < 0)
        return turns;
    std::vector<double> figures, baselines, ratios;
    long figureFaults = 0;
    long baselineFaults = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        // The order turns too (ABBA), so that what one side leaves behind in the caches and the
        // allocator favours neither.
        double a, b;
        if (pair % 2 == 0) {
            a = Sample(figure, figureCount, figureFaults);
            b = a < 0 ? -1 : Sample(baseline, baselineCount, baselineFaults);
        } else {
            b = Sample(baseline, baselineCount, baselineFaults);
            a = b < 0 ? -1 : Sample(figure, figureCount, figureFaults);
        }
        if (a < 0 || b <= 0)
            return turns;
        figures.push_back(a);
        baselines.push_back(b);
        ratios.push_back(a / b);
    }
    turns.pairs = pairs;
    turns.figure = Median(figures);
    turns.baseline = Median(baselines);
    turns.ratio = Median(ratios);
    turns.figureFaults = double(figureFaults) / (double(pairs) * figureCount);
    turns.baselineFaults = double(baselineFaults) / (double(pairs) * baselineCount);
    // The middle half of the pairs' ratios says how steady the figure is.
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-48s %d pairs of %d and %d operations, ratios %.2f-%.2f (middle half)\n",
                name.c_str(), pairs, figureCount, baselineCount, ratios[ratios.size() / 4],
                ratios[(ratios.size() * 3) / 4]);
    return turns;
}

int TurnsArguments(int& argc, char** argv, int fallback) {
    int pairs = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--real-time") == 0)
            realTime = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return pairs;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kovanta::bench
