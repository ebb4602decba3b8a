// Importing a digital level's GSI file beside opening a level database file of as many rows, in
// one long loop: two files of 100,000 set-ups, one with everything a level records (rich) and
// one with the readings only (lean), each read and turned into a field book, and its two halves
// (reading the file into lines and set-ups, working out the book), beside OpenLevelDatabase on
// the file of its book (100,001 rows: the header and one a point). For reference: the budgeted
// figure is procbench's (one import a process). Exits 1 when a figure could not be taken.
//
// The allocator is told to keep what is freed (no block of its own mapping, nothing given back),
// so that every turn of the loop works in pages the one before has faulted in: the figures are
// the work alone, without the cost of fresh pages, which on a virtual machine can be most of a
// one-off import or opening (procbench's figures carry it, as a user's first OPEN does).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/gsiimport.h"
#include "formats/ldbfile.h"
#include "gsifiles.h"

using namespace kovanta;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A GSI file and the level database file of the same book.
struct Files {
    QString gsi;
    QString ldb;
    qsizetype rows = 0;
};

Files Make(bench::GsiKind kind) {
    Files f;
    const QString name = QString::fromLatin1(bench::GsiKindName(kind));
    f.gsi = Folder().filePath(name + QStringLiteral(".gsi"));
    f.ldb = Folder().filePath(name + QStringLiteral(".ldb"));
    f.rows = bench::WriteGsiFiles(kind, f.gsi, f.ldb);
    return f;
}

const Files& FilesOf(int kind) {
    static const Files rich = Make(bench::GsiKind::Rich);
    static const Files lean = Make(bench::GsiKind::Lean);
    return kind == 0 ? rich : lean;
}

void BM_import_gsi(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const GsiImport import = ImportGsiLine(ReadGsiFile(f.gsi), 1, std::nullopt);
        if (import.rows.Rows() != f.rows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(import.rows.Rows());
    }
}
BENCHMARK(BM_import_gsi)->Name("import_gsi/rich")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_import_gsi)->Name("import_gsi/lean")->Arg(1)->Unit(benchmark::kMillisecond);

// The two halves of the import, shown to say where its time goes: reading the file into lines
// and set-ups, and working out the field book of a line already read.
void BM_read_gsi(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const GsiFile file = ReadGsiFile(f.gsi);
        benchmark::DoNotOptimize(file.lines.size());
    }
}
BENCHMARK(BM_read_gsi)->Name("import_gsi/rich/read")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_gsi)->Name("import_gsi/lean/read")->Arg(1)->Unit(benchmark::kMillisecond);

void BM_gsi_rows(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    const GsiFile file = ReadGsiFile(f.gsi);
    for (auto _ : state) {
        const GsiImport import = ImportGsiLine(file, 1, std::nullopt);
        benchmark::DoNotOptimize(import.rows.Rows());
    }
}
BENCHMARK(BM_gsi_rows)->Name("import_gsi/rich/rows")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gsi_rows)->Name("import_gsi/lean/rows")->Arg(1)->Unit(benchmark::kMillisecond);

void BM_open_ldb(benchmark::State& state) {
    const Files& f = FilesOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const LdbOpenResult book = OpenLevelDatabase(f.ldb);
        if (book.Records() != f.rows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(book.Records());
    }
}
BENCHMARK(BM_open_ldb)->Name("open_ldb/rich")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_ldb)->Name("open_ldb/lean")->Arg(1)->Unit(benchmark::kMillisecond);

// Median seconds per iteration by benchmark name.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.function_name;
            (median ? medians_ : times_)[name].push_back(run.real_accumulated_time /
                                                         static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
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

  private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();
    // The budgeted figure is taken by procbench, one import in a process of its own, as every
    // opening of a file is: in this loop each import works in the warm pages of the one before,
    // and so does each opening of the level database file. These say where the time goes, for
    // reference.
    std::printf("\n%-46s %12s %12s %9s %-10s %s\n", "Figure (median of repetitions)", "value",
                "baseline", "ratio", "budget", "verdict");
    bool ok = true;
    for (const char* kind : {"rich", "lean"}) {
        const double gsi = c.Median(std::string("import_gsi/") + kind);
        const double ldb = c.Median(std::string("open_ldb/") + kind);
        ok = ok && gsi >= 0 && ldb > 0;
        std::printf("%-46s %9.2f ms %9.2f ms %8.2fx %-10s %s\n",
                    (std::string("Import 100000 GSI set-ups (") + kind + "), warm pages").c_str(),
                    gsi * 1e3, ldb * 1e3, ldb > 0 ? gsi / ldb : 0.0, "", "(for reference)");
    }
    return ok ? 0 : 1;
}
