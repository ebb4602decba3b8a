// Export of a field book of 200,000 rows: CSV through the real export (temporary file, rename,
// read-back) against encoding the same text and writing the bytes with one write; the .xlsx
// export's time and its peak memory, for 32,767 and 200,000 rows (libxlsxwriter's constant-memory
// mode should keep the memory the same for both). Prints each figure beside its baseline from the
// same run, with its budget; exits non-zero when a budget is missed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/celltable.h"
#include "formats/export.h"

namespace {

using namespace kovanta;

// A levelling line: a benchmark, then stations with every fourth row a turning point; turning
// points carry Japanese names, one name in 50 a comma that needs quotes.
const CellTable& Book(qsizetype rows) {
    // Each size's table is built on first use and kept for the whole run, so every benchmark
    // asking for 200,000 rows shares one table. Lookup comes before building because a std::map
    // entry, once made, never moves, so references handed out earlier stay valid.
    static std::map<qsizetype, CellTable> books;
    auto it = books.find(rows);
    if (it != books.end())
        return it->second;
    // Row 0 is the header, so a table of rows rows holds rows − 1 data rows, numbered from 1 by r
    // below.
    CellTable table(5);
    for (const char16_t* header : {u"", u"BS", u"IH", u"FS", u"GH"})
        table.AppendCell(QStringView(header));
    double gh = 100;
    for (qsizetype r = 1; r < rows; ++r) {
        // Row 1 is the benchmark and is treated like a turning point, so it carries BS and IH.
        const bool turning = r == 1 || r % 4 == 0;
        // BS runs from 1.000 to 1.750 in steps of 0.125, and FS from 0.500 to 1.125 in steps of
        // 0.0625. For example, r = 4 gives BS 1.500 and FS 0.750.
        const double bs = 1 + (r % 7) * 0.125;
        const double fs = 0.5 + (r % 11) * 0.0625;
        // A row with r % 50 == 3 is always odd, so it is never a turning point, and every fiftieth
        // row gets a comma name. For example, r = 3 is named "杭,3".
        QString name = r == 1        ? QStringLiteral("BM")
                       : turning     ? QStringLiteral("仮点ＴＰ%1").arg(r)
                       : r % 50 == 3 ? QStringLiteral("杭,%1").arg(r)
                                     : QString::number(r);
        table.AppendCell(name);
        table.AppendCell(turning ? QString::number(bs, 'f', 3) : QString());
        table.AppendCell(turning ? QString::number(gh + bs, 'f', 3) : QString());
        // The benchmark row has no FS, so its cell stays empty.
        table.AppendCell(r == 1 ? QString() : QString::number(fs, 'f', 3));
        table.AppendCell(QString::number(gh, 'f', 3));
        // GH moves only after a turning point has been written. Stations repeat the last GH. From
        // r = 4 on, GH rises by 1.500 − 0.750 = 0.750.
        if (turning)
            gh += bs - fs;
    }
    return books.emplace(rows, std::move(table)).first->second;
}

QString WorkPath(const QString& name) {
    // The static directory lasts until the program exits. Every name passed here lands in it, so
    // the same name overwrites the file from the previous pass.
    static QTemporaryDir dir;
    return dir.filePath(name);
}

// Parses a line such as "VmHWM:   5120 kB". It drops the field name, takes the first number and
// converts kB to bytes: 5120 × 1024 = 5,242,880. It returns -1 when the file cannot be read or the
// field is missing.
qint64 StatusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')[0]
                       .toLongLong() *
                   1024;
    }
    return -1;
}

// The memory an export takes, measured in a process of its own (this program run with
// --peak-of): the book is made, freed memory is handed back to the system, the high-water mark is
// reset (Linux: 5 to /proc/self/clear_refs), the export runs, and the rise of the high-water mark
// above the resident set before it is the figure.
double PeakGrowthMb(const char* kind, qsizetype rows) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-of"), QString::fromLatin1(kind), QString::number(rows)});
    // Waits up to 600,000 ms. A timeout, a non-zero exit or output that is not a number gives -1,
    // which Mb prints as "-".
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double mb = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? mb : -1;
}

// Runs in the child process. The return value is the exit code, and 1 on any failure makes the
// parent report -1.
int MeasurePeak(const QString& kind, qsizetype rows) {
    const CellTable& book = Book(rows);
    // Freed heap is returned to the system, so the starting resident set counts only live memory.
    malloc_trim(0);
    // Writing "5" resets the high-water mark to the current resident set. This has to come after
    // the book is built, or the peak would include building the book.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 1;
    clear.close();
    // Read right after the reset, so the peak minus this value is the rise caused by the export
    // alone.
    const qint64 start = StatusBytes("VmRSS:");
    const QString path = WorkPath(QStringLiteral("peak"));
    bool ok = false;
    if (kind == QLatin1String("csv")) {
        ok = ExportCsv(path, book, CsvEncoding::Utf8WithBom).Ok();
    } else {
        XlsxDocument document;
        document.jobName = QStringLiteral("現場");
        ok = ExportXlsx(path, book, document).Ok();
    }
    const qint64 peak = StatusBytes("VmHWM:");
    if (!ok || start < 0 || peak < 0)
        return 1;
    // Decimal megabytes on stdout, the only output PeakGrowthMb parses.
    std::printf("%.2f\n", (peak - start) / 1e6);
    return 0;
}

void ExportCsvFull(benchmark::State& state) {
    const CellTable& book = Book(state.range(0));
    const QString path = WorkPath(QStringLiteral("book.csv"));
    // The second argument selects code page 932. The child process for peak memory starts before
    // the timing loop, only for the UTF-8 run, so it is never timed.
    const auto encoding = state.range(1) ? CsvEncoding::Cp932 : CsvEncoding::Utf8WithBom;
    if (!state.range(1))
        state.counters["peak_mb"] = PeakGrowthMb("csv", state.range(0));
    for (auto _ : state) {
        if (!ExportCsv(path, book, encoding).Ok())
            state.SkipWithError("the export failed");
    }
}

// The floor, as for saving: the same cells encoded one by one into one buffer (UTF-8, separators
// and line ends, nothing checked, no quotes) and written with one write.
void ExportCsvFloor(benchmark::State& state) {
    const CellTable& book = Book(state.range(0));
    const QString path = WorkPath(QStringLiteral("floor.csv"));
    for (auto _ : state) {
        // The buffer is allocated inside the loop, so its cost is timed along with the encoding.
        QByteArray bytes(book.Rows() * book.Columns() * 10 + 64, Qt::Uninitialized);
        char* out = bytes.data();
        QStringEncoder encoder(QStringEncoder::Utf8);
        for (qsizetype row = 0; row < book.Rows(); ++row) {
            for (int col = 0; col < book.Columns(); ++col) {
                if (col > 0)
                    *out++ = ',';
                // appendToBuffer writes the cell's UTF-8 at out and returns the position just past
                // it.
                out = encoder.appendToBuffer(out, book.Cell(row, col));
            }
            *out++ = '\r';
            *out++ = '\n';
        }
        // Cuts the buffer down to the bytes actually written, so the file gets no uninitialised
        // tail.
        bytes.truncate(out - bytes.constData());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            state.SkipWithError("the write failed");
    }
}

// For reference, a floor with even less to do: the finished CSV text, encoded to UTF-8 in one
// call and written with one write.
void ExportCsvTextFloor(benchmark::State& state) {
    const CellTable& book = Book(state.range(0));
    // EncodeCsv's bytes begin with the 3-byte UTF-8 BOM. sliced(3) drops it, and the loop prepends
    // it again. Quoting and layout happen here, outside the timing, so each pass times only the
    // encoding and the write.
    const QString text =
        QString::fromUtf8(EncodeCsv(book, CsvEncoding::Utf8WithBom).bytes.sliced(3));
    const QString path = WorkPath(QStringLiteral("floor.csv"));
    for (auto _ : state) {
        const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            state.SkipWithError("the write failed");
    }
}

void ExportXlsxFull(benchmark::State& state) {
    const CellTable& book = Book(state.range(0));
    const QString path = WorkPath(QStringLiteral("book.xlsx"));
    XlsxDocument document;
    document.jobName = QStringLiteral("現場");
    // Measured once before the loop, so the child process is not part of the timed exports.
    state.counters["peak_mb"] = PeakGrowthMb("xlsx", state.range(0));
    for (auto _ : state) {
        if (!ExportXlsx(path, book, document).Ok())
            state.SkipWithError("the export failed");
    }
    // Size of the file from the last export, in decimal megabytes.
    state.counters["file_mb"] = QFile(path).size() / 1e6;
}

// ArgNames makes run names such as "export_csv/rows:200000/cp932:0", the exact strings main looks
// up.
BENCHMARK(ExportCsvFull)
    ->Name("export_csv")
    ->ArgNames({"rows", "cp932"})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExportCsvFloor)
    ->Name("export_csv_floor")
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExportCsvTextFloor)
    ->Name("export_csv_text_floor")
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Fixed at three exports per size, since each .xlsx export of 200,000 rows is long.
BENCHMARK(ExportXlsxFull)
    ->Name("export_xlsx")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Keeps each benchmark's per-iteration times (or their median) and counters.
class Collector : public benchmark::ConsoleReporter {
  public:
    // Skips failed and empty runs, and keeps plain iterations and the median aggregate. With
    // repetitions, each repetition adds one per-iteration time under its name, and the median row
    // joins the same list.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            // real_accumulated_time is the wall time of all iterations together. Dividing by the
            // count gives seconds per iteration.
            times_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            // A later run with the same name overwrites that name's counters.
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty())
            return -1;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        // With an even count the two middle values are averaged: {1, 2, 3, 4} gives 2.5. A name
        // with no times gives -1.
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    double Counter(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end())
            return -1;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? -1 : static_cast<double>(c->second);
    }

  private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// A negative value, meaning missing, prints as "-".
std::string Ms(double seconds) {
    char text[32] = "-";
    if (seconds >= 0)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

std::string Mb(double mb) {
    char text[32] = "-";
    if (mb >= 0)
        std::snprintf(text, sizeof text, "%.1f MB", mb);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // The parent reruns this same binary with exactly three arguments. The check comes before
    // benchmark::Initialize, so the child runs no benchmarks.
    if (argc == 4 && std::strcmp(argv[1], "--peak-of") == 0) {
        QCoreApplication app(argc, argv);
        return MeasurePeak(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();

    int missed = 0;
    std::printf("\n%-46s %12s %12s %9s %-10s %s\n", "Figure (median of repetitions)", "value",
                "baseline", "ratio", "budget", "verdict");
    const double csv = c.Median("export_csv/rows:200000/cp932:0");
    const double floor = c.Median("export_csv_floor/200000");
    // The one budget: the CSV export may take at most twice the floor. A missing figure also
    // counts as missed. For example, 120 ms against 50 ms is 2.4x, which is MISSED.
    const bool csvOk = csv >= 0 && floor > 0 && csv / floor <= 2.0;
    missed += csvOk ? 0 : 1;
    std::printf("%-46s %12s %12s %8.2fx %-10s %s\n", "Export 200000 rows to CSV (read-back incl.)",
                Ms(csv).c_str(), Ms(floor).c_str(), floor > 0 ? csv / floor : 0.0, "<= 2x",
                csvOk ? "ok" : "MISSED");
    // Code page 932 is printed against the same floor but never changes the verdict.
    const double cp932 = c.Median("export_csv/rows:200000/cp932:1");
    std::printf("%-46s %12s %12s %8.2fx %-10s %s\n", "  the same in code page 932",
                Ms(cp932).c_str(), Ms(floor).c_str(), floor > 0 ? cp932 / floor : 0.0, "",
                "(for reference)");
    const double textFloor = c.Median("export_csv_text_floor/200000");
    std::printf("%-46s %12s %12s %8.2fx %-10s %s\n", "  against the whole text encoded at once",
                Ms(csv).c_str(), Ms(textFloor).c_str(), textFloor > 0 ? csv / textFloor : 0.0, "",
                "(for reference)");
    std::printf("%-46s %12s %12s %9s %-10s %s\n", "  peak memory of the CSV export",
                Mb(c.Counter("export_csv/rows:200000/cp932:0", "peak_mb")).c_str(), "-", "-", "",
                "(for reference)");
    // The .xlsx time, peak memory and file size are only reported, so they never affect the exit
    // code.
    for (const char* rows : {"32767", "200000"}) {
        const std::string name = std::string("export_xlsx/") + rows;
        std::printf("%-46s %12s %12s %9s %-10s %s\n",
                    (std::string("Export ") + rows + " rows to .xlsx").c_str(),
                    Ms(c.Median(name)).c_str(), "-", "-", "", "(reported)");
        std::printf("%-46s %12s %12s %9s %-10s %s\n", "  peak memory of the export",
                    Mb(c.Counter(name, "peak_mb")).c_str(), "-", "-", "", "(reported)");
        std::printf("%-46s %12s %12s %9s %-10s %s\n", "  size of the file",
                    Mb(c.Counter(name, "file_mb")).c_str(), "-", "-", "", "(for reference)");
    }
    // Non-zero only when the CSV budget above was missed.
    return missed > 0 ? 1 : 0;
}
