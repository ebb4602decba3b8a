// Importing a digital level's GSI file against opening a level database file of as many rows:
// two files of 100,000 set-ups, one with everything a level records (rich) and one with the
// readings only (lean), each read and turned into a field book beside OpenLevelDatabase on the
// file of its book (100,001 rows: the header and one a point). Prints the medians and their
// ratios with the budget; exits 1 when one is missed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/gsiimport.h"
#include "core/ldbfile.h"

using namespace kovanta;

namespace {

constexpr int kSetups = 100000;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QByteArray Word(const char* header, qint64 value) {
    QByteArray data = QByteArray::number(value < 0 ? -value : value).rightJustified(16, '0');
    return QByteArray(header) + (value < 0 ? '-' : '+') + data + ' ';
}

QByteArray PointWord(int block, const QByteArray& name) {
    return "*11" + QByteArray::number(block % 10000).rightJustified(4, '0') + '+' +
           name.rightJustified(16, '0') + ' ';
}

QByteArray Word8(const char* header, qint64 value) {
    return QByteArray(header) + '+' + QByteArray::number(value).rightJustified(8, '0') + ' ';
}

QByteArray PointWord8(int block, const QByteArray& name) {
    return "11" + QByteArray::number(block % 10000).rightJustified(4, '0') + '+' +
           name.rightJustified(8, '0') + ' ';
}

// A GSI file and, from its import, the level database file of the same book.
struct Files {
    QString gsi;
    QString ldb;
    qsizetype rows = 0;
};

Files Save(const QString& name, const QByteArray& bytes) {
    Files f;
    f.gsi = Folder().filePath(name + QStringLiteral(".gsi"));
    f.ldb = Folder().filePath(name + QStringLiteral(".ldb"));
    QFile out(f.gsi);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        std::abort();
    out.close();
    const GsiImport import = ImportGsiLine(ReadGsiFile(f.gsi), 1, std::nullopt);
    if (!import.ok)
        std::abort();
    f.rows = import.rows.Rows();
    const CellTable& rows = import.rows;
    if (!SaveLevelDatabase(f.ldb, rows.Rows(), [&rows](qsizetype r, int c) {
             return rows.Cell(r, c);
         }).Ok())
        std::abort();
    return f;
}

// Every set-up read twice, BFFB in GSI-16 at 0.01 mm, each reading with its distance and each
// set-up closed by a block of the instrument's distance balance and foresight height, as a
// digital level records a line with everything switched on: 15 words in 5 blocks a set-up.
const Files& RichFiles() {
    static const Files files = [] {
        QByteArray bytes;
        bytes.reserve(kSetups * 6 * 80);
        int block = 1;
        const auto line = [&bytes, &block](const QByteArray& words) {
            bytes += words;
            bytes += "\r\n";
            ++block;
        };
        line("*41" + QByteArray::number(block).rightJustified(4, '0') + "+000000000000BFFB ");
        line(PointWord(block, "BM1") + Word("83..58", 1000000));
        qint64 height = 1000000;
        for (int k = 0; k < kSetups; ++k) {
            const QByteArray back = k == 0 ? QByteArray("BM1") : "T" + QByteArray::number(k);
            const QByteArray fore = "T" + QByteArray::number(k + 1);
            const qint64 b = 140000 + (k * 37) % 20000;
            const qint64 f = 140000 + (k * 53) % 20000;
            line(PointWord(block, back) + Word("32...8", 2500000) + Word("331.08", b));
            line(PointWord(block, fore) + Word("32...8", 2500000) + Word("332.08", f));
            line(PointWord(block, fore) + Word("32...8", 2500000) + Word("336.08", f + 1));
            line(PointWord(block, back) + Word("32...8", 2500000) + Word("335.08", b + 1));
            height += b - f;
            line(PointWord(block, fore) + Word("573..8", 0) + Word("83..58", height));
        }
        return Save(QStringLiteral("rich"), bytes);
    }();
    return files;
}

// Every set-up read once, BF in GSI-8 at 1 mm, the point and its reading only, as a level set to
// record nothing else writes: 4 words in 2 blocks a set-up.
const Files& LeanFiles() {
    static const Files files = [] {
        QByteArray bytes;
        bytes.reserve(kSetups * 2 * 40);
        int block = 1;
        const auto line = [&bytes, &block](const QByteArray& words) {
            bytes += words;
            bytes += "\r\n";
            ++block;
        };
        line("41" + QByteArray::number(block).rightJustified(4, '0') + "+000000BF ");
        line(PointWord8(block, "BM1") + Word8("83..10", 100000));
        for (int k = 0; k < kSetups; ++k) {
            const QByteArray back = k == 0 ? QByteArray("BM1") : "T" + QByteArray::number(k);
            const QByteArray fore = "T" + QByteArray::number(k + 1);
            line(PointWord8(block, back) + Word8("331.00", 1400 + (k * 37) % 200));
            line(PointWord8(block, fore) + Word8("332.00", 1400 + (k * 53) % 200));
        }
        return Save(QStringLiteral("lean"), bytes);
    }();
    return files;
}

const Files& FilesOf(int kind) {
    return kind == 0 ? RichFiles() : LeanFiles();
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
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();
    std::printf("\n%-46s %12s %12s %9s %-10s %s\n", "Figure (median of repetitions)", "value",
                "baseline", "ratio", "budget", "verdict");
    bool ok = true;
    for (const char* kind : {"rich", "lean"}) {
        const double gsi = c.Median(std::string("import_gsi/") + kind);
        const double ldb = c.Median(std::string("open_ldb/") + kind);
        const bool met = gsi >= 0 && ldb > 0 && gsi / ldb <= 2.0;
        ok = ok && met;
        std::printf("%-46s %9.2f ms %9.2f ms %8.2fx %-10s %s\n",
                    (std::string("Import 100000 GSI set-ups (") + kind + ") vs open").c_str(),
                    gsi * 1e3, ldb * 1e3, ldb > 0 ? gsi / ldb : 0.0, "<= 2x",
                    met ? "ok" : "MISSED");
    }
    return ok ? 0 : 1;
}
