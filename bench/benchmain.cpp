// Runs the in-process benchmarks (Google Benchmark flags apply) on the offscreen platform unless
// another is set, then the figures taken in turns with their baselines (turns.h; --pairs=N, 31 by
// default; --real-time; --benchmark_filter selects them too), then prints each figure beside its
// baseline from the same run: the ratio and whether it keeps its budget. Google Benchmark's figures
// are medians over the repetitions; a figure taken in turns is judged by the median of its pairs'
// ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "inturns.h"
#include "turns.h"

namespace {

using namespace kovanta::bench;

// Keeps every repetition's time per iteration in seconds (or only their median, when that is all
// that is reported), by benchmark name ("save/32767").
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            // With --benchmark_report_aggregates_only only the statistics arrive; the median's
            // accumulated time is then the median of the repetitions'.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            const double perIteration =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            (median ? medians_ : times_)[name].push_back(perIteration);
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median seconds per iteration; negative when the benchmark did not run.
    double Median(const std::string& name) const {
        std::vector<double> t;
        if (const auto it = times_.find(name); it != times_.end())
            t = it->second;
        else if (const auto m = medians_.find(name); m != medians_.end())
            t = m->second;
        if (t.empty())
            return -1;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    double Counter(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end())
            return 0;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? 0 : c->second;
    }

  private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> medians_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 0)
        return "-";
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

int missed = 0;
int absent = 0;

enum Verdict { kMissed, kOk, kReference, kNotRun };

// One line of the summary. faults: minor page faults per operation, of the figure and of its
// baseline ("" when not counted).
void Line(const std::string& figure, const std::string& value, const std::string& baseline,
          const std::string& ratio, const std::string& budget, Verdict verdict,
          const std::string& faults = "") {
    const char* const kVerdicts[] = {"MISSED", "ok", "(for reference)", "NOT RUN"};
    std::printf("%-44s %12s %12s %9s %-10s %-15s %s\n", figure.c_str(), value.c_str(),
                baseline.c_str(), ratio.c_str(), budget.c_str(), kVerdicts[verdict],
                faults.c_str());
    if (verdict == kMissed)
        ++missed;
    if (verdict == kNotRun)
        ++absent;
}

// "value / baseline" faults per operation of two benchmarks.
std::string Faults(const Collector& c, const std::string& name, const std::string& baseline = "") {
    char text[48];
    if (baseline.empty())
        std::snprintf(text, sizeof text, "%.0f", c.Counter(name, "faults"));
    else
        std::snprintf(text, sizeof text, "%.0f / %.0f", c.Counter(name, "faults"),
                      c.Counter(baseline, "faults"));
    return text;
}

// A figure taken in turns: the medians of the figure and of its baseline, per row when a pass
// records rows rows, and the median of the pairs' ratios, which is what the budget judges
// (turns.h says why). limit < 0: for reference.
void RatioInTurns(const std::string& figure, const Turns& turns, double limit, double rows,
                  bool faults = false) {
    if (!turns.Taken()) {
        Line(figure, "-", "-", "-", "", kNotRun);
        return;
    }
    char ratio[32];
    char budget[32] = "";
    std::snprintf(ratio, sizeof ratio, "%.2fx", turns.ratio);
    if (limit >= 0)
        std::snprintf(budget, sizeof budget, "<= %.2gx", limit);
    char faultText[48] = "";
    if (faults)
        std::snprintf(faultText, sizeof faultText, "%.0f / %.0f", turns.figureFaults,
                      turns.baselineFaults);
    Line(figure, Duration(turns.figure / rows), Duration(turns.baseline / rows), ratio, budget,
         limit < 0              ? kReference
         : turns.ratio <= limit ? kOk
                                : kMissed,
         faultText);
}

void Summary(const Collector& c, const std::vector<SaveFigures>& save, const RecordFigures& record,
             const Turns& journal) {
    std::printf("\n%-44s %12s %12s %9s %-10s %-15s %s\n", "Figure (median)", "value", "baseline",
                "ratio", "budget", "verdict", "faults/op");
    for (const SaveFigures& f : save) {
        const std::string r = std::to_string(f.rows);
        RatioInTurns("Save " + r + " rows, without read-back", f.noReadBack, 2.0, 1, true);
        RatioInTurns("Save " + r + " rows, full (read-back incl.)", f.full, 3.0, 1, true);
    }
    // Per row. The batch of 100 shows what the book's length costs FieldBook::Record. One row a
    // pass is a click: there the repaint of the visible rows dominates, so it is compared between
    // books that both fill the view (100 and 30000 rows); a 10-row book paints fewer rows, which
    // says nothing about growth, and is shown for reference only. All three are taken in turns.
    RatioInTurns("Record a row, 100 per pass, 30000 vs 10 rows", record.batch, 1.2, 100);
    RatioInTurns("Record a row + repaint, 30000 vs 100 rows", record.row, 1.2, 1);
    RatioInTurns("  the same, 30000 vs 10 rows (view not full)", record.rowFew, -1, 1);
    {
        const double handler = c.Median("echo_handler");
        const double bare = c.Median("echo_bare_label");
        char ratio[32] = "-";
        if (handler >= 0 && bare > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", handler / bare);
        Line("Echo: Form3 IH handler (baseline bare label)", Duration(handler), Duration(bare),
             ratio, "< 50 us",
             handler < 0       ? kNotRun
             : handler < 50e-6 ? kOk
                               : kMissed);
        const double key = c.Median("echo_keystroke");
        Line("Echo: keystroke + handler + repaint", Duration(key), "-", "-", "",
             key < 0 ? kNotRun : kReference);
    }
    RatioInTurns("Record a row with the journal (write + fsync)", journal, 1.5, 1);
    {
        const double print = c.Median("print/32767");
        const double floor = c.Median("print_floor/32767");
        const double pages = c.Counter("print/32767", "pages");
        const double floorPages = c.Counter("print_floor/32767", "pages");
        char value[32] = "-";
        char base[32] = "-";
        char ratio[32] = "-";
        if (print > 0)
            std::snprintf(value, sizeof value, "%.0f p/s", pages / print);
        if (floor > 0)
            std::snprintf(base, sizeof base, "%.0f p/s", floorPages / floor);
        if (print > 0 && floor > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", print / floor);
        Line("Print 32767 rows to PDF (" + std::to_string(static_cast<int>(pages)) + " pages, " +
                 Duration(print) + ")",
             value, base, ratio, "", print < 0 ? kNotRun : kReference,
             Faults(c, "print/32767", "print_floor/32767"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on every raise(); the screens raise themselves when shown.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // Pairs of the figures taken in turns (turns.h).
    const int pairs = TurnsArguments(argc, argv, 31);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf(
        "\nIn turns (figure vs baseline, %d pairs, medians; %s, the saves and the journal "
        "by the wall clock):\n",
        pairs, ClockName());
    const std::vector<SaveFigures> save = MeasureSave(pairs);
    const RecordFigures record = MeasureRecord(pairs);
    const Turns journal = MeasureJournal(pairs);
    Summary(collector, save, record, journal);
    benchmark::Shutdown();
    if (absent > 0)
        std::printf("%d figure(s) not run (filtered out or failed)\n", absent);
    // A figure that did not run cannot be said to keep its budget.
    return missed > 0 || absent > 0 ? 1 : 0;
}
