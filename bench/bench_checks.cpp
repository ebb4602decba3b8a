// The checks and the profile on long books. The checks of a 200,000-row book against reading the
// same cells (every character of every cell the checks look at); adjusting it against checking
// it; comparing it with its 200,000-row return run against checking both; the profile of 200,000
// rows against the profile of 1,000, each drawn on a 1600 x 900 picture with the per-column
// reduction done anew every time. Each figure is taken in turns with its baseline (turns.h;
// --pairs=N, 31 by default; --real-time; --benchmark_filter selects them by "figure vs baseline");
// the loading of the profile's data runs under Google Benchmark, for reference. Prints each figure
// beside its baseline; exits non-zero on a missed budget. Run with QT_QPA_PLATFORM=offscreen (set
// here when unset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/adjustment.h"
#include "core/checks.h"
#include "core/comparison.h"
#include "core/fieldbook.h"
#include "screens/profilewindow.h"
#include "turns.h"
#include "ui/grid.h"

namespace {

using namespace kovanta;
using kovanta::bench::ClockName;
using kovanta::bench::InTurns;
using kovanta::bench::Operation;
using kovanta::bench::Selected;
using kovanta::bench::Timed;
using kovanta::bench::Turns;
using kovanta::bench::TurnsArguments;

// A sound line of rows rows after the header: every fourth row a turning point, the others
// stations, all in whole millimetres.
std::unique_ptr<FieldBook> MakeBook(qsizetype rows) {
    CellTable cells(kFieldBookColumns);
    for (const char* c : {"", "BS", "IH", "FS", "GH"}) cells.AppendCell(QString::fromLatin1(c));
    auto mm = [](qint64 v) { return QString::number(double(v) / 1000.0, 'f', 3); };
    qint64 gh = 52300;
    qint64 bs = 1520;
    qint64 ih = gh + bs;
    for (const QString& c : {QStringLiteral("BM1"), mm(bs), mm(ih), QString(), mm(gh)})
        cells.AppendCell(c);
    for (qsizetype row = 2; row <= rows; ++row) {
        const qint64 fs = 900 + (row * 389) % 2000;
        if (row % 4 == 0) {
            gh = ih - fs;
            bs = 800 + (row * 571) % 2200;
            ih = gh + bs;
            for (const QString& c :
                 {QStringLiteral("TP%1").arg(row / 4), mm(bs), mm(ih), mm(fs), mm(gh)})
                cells.AppendCell(c);
        } else {
            for (const QString& c :
                 {QString::number(row), QString(), QString(), mm(fs), mm(ih - fs)})
                cells.AppendCell(c);
        }
    }
    auto book = std::make_unique<FieldBook>();
    book->TakeRows(std::move(cells));
    return book;
}

const FieldBook& Book(qsizetype rows) {
    static std::map<qsizetype, std::unique_ptr<FieldBook>> books;
    auto& book = books[rows];
    if (!book)
        book = MakeBook(rows);
    return *book;
}

// The same line run back: its benchmark, turning points and last point in reverse order, on the
// same heights but the last, which ends 2 mm off; three stations from every set-up.
std::unique_ptr<FieldBook> MakeReturnBook(const FieldBook& forward) {
    struct Point {
        QString name;
        qint64 gh;  // mm
    };
    std::vector<Point> points;
    const qsizetype last = forward.RowCount() - 1;
    for (qsizetype row = 1; row <= last; ++row) {
        if (row == 1 || row == last || forward.Kind(row) != RowKind::Station)
            points.push_back({forward.Text(row, NameColumn),
                              forward.Text(row, GhColumn).remove(u'.').toLongLong()});
    }
    std::reverse(points.begin(), points.end());
    points.back().gh += 2;
    CellTable cells(kFieldBookColumns);
    for (const char* c : {"", "BS", "IH", "FS", "GH"}) cells.AppendCell(QString::fromLatin1(c));
    auto mm = [](qint64 v) { return QString::number(double(v) / 1000.0, 'f', 3); };
    qint64 ih = 0;
    qint64 station = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const qint64 bs = 900 + qint64(i * 467) % 1900;
        if (i == 0) {
            for (const QString& c : {p.name, mm(bs), mm(p.gh + bs), QString(), mm(p.gh)})
                cells.AppendCell(c);
        } else {
            for (int k = 0; k < 3; ++k) {
                const qint64 fs = 700 + (station * 389) % 2100;
                for (const QString& c :
                     {QString::number(station++), QString(), QString(), mm(fs), mm(ih - fs)})
                    cells.AppendCell(c);
            }
            const bool end = i + 1 == points.size();
            for (const QString& c : {p.name, end ? QString() : mm(bs),
                                     end ? QString() : mm(p.gh + bs), mm(ih - p.gh), mm(p.gh)})
                cells.AppendCell(c);
        }
        ih = p.gh + bs;
    }
    auto book = std::make_unique<FieldBook>();
    book->TakeRows(std::move(cells));
    return book;
}

const FieldBook& ReturnBook(qsizetype rows) {
    static std::map<qsizetype, std::unique_ptr<FieldBook>> books;
    auto& book = books[rows];
    if (!book)
        book = MakeReturnBook(Book(rows));
    return *book;
}

// The operations taken in turns. Each returns the seconds it took, or -1 when its result is
// wrong (said on stderr).
double Failed(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return -1;
}

Operation Check(qsizetype rows) {
    return [rows] {
        const FieldBook& book = Book(rows);
        bool holds = false;
        const double t = Timed([&] {
            const CheckResult r = CheckFieldBook(book);
            holds = r.AllHold();
            benchmark::DoNotOptimize(r.sumGh);
        })();
        return holds ? t : Failed("the book does not check");
    };
}

// Checking the forward run and its return run, the baseline of comparing them.
Operation CheckBoth(qsizetype rows) {
    return [rows] {
        const FieldBook& forward = Book(rows);
        const FieldBook& back = ReturnBook(rows);
        bool holds = false;
        const double t = Timed([&] {
            const CheckResult f = CheckFieldBook(forward);
            const CheckResult b = CheckFieldBook(back);
            holds = f.AllHold() && b.AllHold();
            benchmark::DoNotOptimize(f.sumGh);
            benchmark::DoNotOptimize(b.sumGh);
        })();
        return holds ? t : Failed("the forward or the return book does not check");
    };
}

// What the 検算 window and `check --adjust` do once the known height is given: the checks with
// the closure, then every row's correction and adjusted height.
Operation Adjust(qsizetype rows) {
    return [rows] {
        const FieldBook& book = Book(rows);
        Decimal last;
        Decimal::Parse(book.Cell(book.RowCount() - 1, GhColumn), &last);
        Decimal offset;
        Decimal::Parse(u"0.012", &offset);
        const ClosureInput closure{(last - offset).ToText(), QStringLiteral("40"),
                                   QStringLiteral("20")};
        bool adjusted = false;
        const double t = Timed([&] {
            const CheckResult r = CheckFieldBook(book, closure);
            const Adjustment a = AdjustFieldBook(book, r, closure.knownGh);
            adjusted = a.status == Adjustment::Status::Adjusted;
            benchmark::DoNotOptimize(a.corrections.back());
        })();
        return adjusted ? t : Failed("the book is not adjusted");
    };
}

Operation Compare(qsizetype rows) {
    return [rows] {
        const FieldBook& forward = Book(rows);
        const FieldBook& back = ReturnBook(rows);
        bool compared = false;
        const double t = Timed([&] {
            const Comparison c =
                CompareRuns(forward, back, {QStringLiteral("40"), QStringLiteral("5")});
            compared = c.error.isEmpty() && c.discrepancyMm.Sign() != 0;
            benchmark::DoNotOptimize(c.points.size());
        })();
        return compared ? t : Failed("the runs are not compared");
    };
}

// The floor: every character of the cells the checks read, by the same kinds.
Operation ReadCells(qsizetype rows) {
    return [rows] {
        const FieldBook& book = Book(rows);
        return Timed([&book] {
            unsigned sum = 0;
            for (qsizetype row = 1; row < book.RowCount(); ++row) {
                const bool station = book.Kind(row) == RowKind::Station;
                for (int col = BsColumn; col <= GhColumn; ++col) {
                    if (station && (col == BsColumn || col == IhColumn))
                        continue;
                    for (QChar c : book.Cell(row, col)) sum += c.unicode();
                }
            }
            benchmark::DoNotOptimize(sum);
        })();
    };
}

// The profile of a book drawn on a 1600 x 900 picture.
class Drawing {
  public:
    explicit Drawing(qsizetype rows) {
        const FieldBook& book = Book(rows);
        profile_.Load(book, CheckFieldBook(book));
    }
    Operation Draw() {
        return Timed([this] {
            // Two sizes in turn, so the per-column reduction is never reused.
            QImage& image = images_[i_++ % 2];
            QPainter painter(&image);
            profile_.Draw(painter, image.size(), QStringLiteral("縦断図"));
        });
    }

  private:
    Profile profile_;
    QImage images_[2] = {QImage(1600, 900, QImage::Format_RGB32),
                         QImage(1601, 900, QImage::Format_RGB32)};
    int i_ = 0;
};

void LoadProfile(benchmark::State& state) {
    const FieldBook& book = Book(state.range(0));
    const CheckResult result = CheckFieldBook(book);
    for (auto _ : state) {
        Profile profile;
        profile.Load(book, result);
        benchmark::DoNotOptimize(profile.Points());
    }
}
BENCHMARK(LoadProfile)
    ->Name("profile_load")
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Correcting the benchmark's BS: every later row's heights worked out again (every GH and IH of
// the book changes) and the grid showing the book repainted. Two values in turn, so each pass is
// a real change; the book is a copy of its own.
class Correcting {
  public:
    explicit Correcting(qsizetype rows) : book_(MakeBook(rows)) {
        grid_.resize(480, 360);
        grid_.SetBook(book_.get());
        grid_.show();
        QApplication::processEvents();
    }
    ~Correcting() {
        if (!CheckFieldBook(*book_).AllHold())
            std::fprintf(stderr, "the corrected book does not check\n");
    }
    Operation Correct() {
        return [this] {
            bool done = false;
            const double t = Timed([this, &done] {
                done = book_->Correct(1, BsColumn, values_[i_++ % 2]).Done();
                grid_.viewport()->repaint();
            })();
            return done ? t : Failed("the correction was not made");
        };
    }

  private:
    std::unique_ptr<FieldBook> book_;
    Grid grid_;
    const QString values_[2] = {QStringLiteral("1.521"), QStringLiteral("1.520")};
    int i_ = 0;
};

class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.iterations == 0 ||
                (run.run_type != Run::RT_Iteration && !median))
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            times_[name].push_back(run.real_accumulated_time / double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty())
            return -1;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }

  private:
    std::map<std::string, std::vector<double>> times_;
};

int missed = 0;

// A figure taken in turns with its baseline, judged by the median of the pairs' ratios (turns.h
// says why); the times are the medians of each side.
void Ratio(const char* figure, const Turns& turns, double limit) {
    if (!turns.Taken()) {
        std::printf("%-44s not run\n", figure);
        ++missed;
        return;
    }
    const bool ok = turns.ratio <= limit;
    std::printf("%-44s %9.2f ms %9.2f ms %6.2fx  <= %.1fx  %s\n", figure, turns.figure * 1e3,
                turns.baseline * 1e3, turns.ratio, limit, ok ? "ok" : "MISSED");
    missed += ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pairs of the figures taken in turns (turns.h).
    const int pairs = TurnsArguments(argc, argv, 31);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\nIn turns (figure vs baseline, %d pairs, %s, medians):\n", pairs, ClockName());
    const qsizetype rows = 200000;
    const Turns check =
        InTurns("check/200000 vs read_cells/200000", pairs, Check(rows), ReadCells(rows));
    const Turns adjust = InTurns("adjust/200000 vs check/200000", pairs, Adjust(rows), Check(rows));
    const Turns compare =
        InTurns("compare/200000 vs check_both/200000", pairs, Compare(rows), CheckBoth(rows));
    Turns correct;
    if (const char* name = "correct/200000 vs check/200000"; Selected(name)) {
        Correcting correction(rows);
        correct = InTurns(name, pairs, correction.Correct(), Check(rows));
    }
    Turns profile;
    if (const char* name = "profile/200000 vs profile/1000"; Selected(name)) {
        Drawing large(rows), small(1000);
        profile = InTurns(name, pairs, large.Draw(), small.Draw());
    }

    std::printf("\n%-44s %12s %12s %7s  %s\n", "Figure (median; ratio: of the pairs')", "value",
                "baseline", "ratio", "budget");
    Ratio("Check 200000 rows vs reading their cells", check, 2.0);
    Ratio("Adjust 200000 rows vs checking them", adjust, 1.5);
    Ratio("Compare two 200000-row runs vs checking both", compare, 2.0);
    Ratio("Correct BM's BS of 200000 rows vs checking", correct, 2.0);
    Ratio("Profile of 200000 rows vs 1000 rows", profile, 1.5);
    const double load = collector.Median("profile_load/200000");
    std::printf("%-44s %9.2f ms (for reference: the GH read once per change of the book)\n",
                "Profile data of 200000 rows", load * 1e3);
    benchmark::Shutdown();
    return missed > 0 ? 1 : 0;
}
