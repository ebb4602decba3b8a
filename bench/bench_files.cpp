// Opening a level database file into the viewer and saving a field book, each against the least
// work that gives the same result: reading, decoding and splitting the bytes; encoding and writing
// them with one write.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "benchbooks.h"
#include "screens/form8.h"
#include "core/cp932.h"
#include "core/ldbfile.h"
#include "core/ldbformat.h"
#include "ui/grid.h"
#include "ui/progresswindow.h"
#include "screens/program.h"

namespace kovanta::bench {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One view a line into the decoded text, line ends dropped: splitting with no copy of any line.
std::vector<QStringView> SplitLines(const QString& text) {
    std::vector<QStringView> lines;
    lines.reserve(static_cast<size_t>(std::count(text.cbegin(), text.cend(), QChar(u'\n'))));
    const QChar* p = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (p[i] != u'\n')
            continue;
        const qsizetype end = i > start && p[i - 1] == u'\r' ? i - 1 : i;
        lines.emplace_back(p + start, end - start);
        start = i + 1;
    }
    if (start < size)
        lines.emplace_back(p + start, size - start);
    return lines;
}

// The whole buffer through glibc iconv in one call.
QString DecodeWithIconv(const QByteArray& bytes) {
    static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString text(bytes.size(), Qt::Uninitialized);
    auto* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    auto* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = static_cast<size_t>(bytes.size()) * 2;
    iconv(cd, &in, &inLeft, &out, &outLeft);
    text.resize(static_cast<qsizetype>(reinterpret_cast<QChar*>(out) - text.constData()));
    return text;
}

void CheckLines(benchmark::State& state, const std::vector<QStringView>& lines,
                qsizetype rows) {
    if (static_cast<qsizetype>(lines.size()) != rows * kLdbColumns ||
        lines[kLdbColumns + 0] != Book(rows)[kLdbColumns + 0])
        state.SkipWithError("the floor did not read the book back");
}

// The viewer's grid through the same steps as OPEN on the main screen: the file read with the
// progress window, a fresh viewer filled in one go. range(1) says whether the event loop then
// runs until the viewer has painted its rows inside the timing: the repaint costs the same for any
// file (about what a 100-row file costs in all), so the figure with the budget leaves it out and
// the one with it is for reference. Building the viewer window itself is left out: it too costs
// the same for any file.
void Open(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const bool painted = state.range(1) != 0;
    const QString path = BookFile(rows);
    Program program;
    program.JobName = path;
    QWidget* mainScreen = program.Show(ScreenId::Form10);
    for (auto _ : state) {
        state.PauseTiming();
        program.Unload(ScreenId::Form8);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* viewer = static_cast<Form8*>(program.Show(ScreenId::Form8));
        DrainEvents();
        state.ResumeTiming();

        LdbOpenResult result;
        {
            ProgressWindow progress(mainScreen, QStringLiteral("読み込んでいます…"));
            result = OpenLevelDatabase(path, [&progress](qsizetype done, qsizetype total) {
                return progress.Update(done, total);
            });
        }
        program.ViewerNextRow = result.Records();
        GridModel* model = viewer->Grid1().Model();
        model->RemoveRow(0);
        model->AppendRows(std::move(result.cells));
        if (!painted)
            state.PauseTiming();
        DrainEvents();
        if (!painted)
            state.ResumeTiming();

        if (program.ViewerNextRow != rows || result.status != LdbOpenStatus::Opened)
            state.SkipWithError("the file did not open whole");
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// OpenLevelDatabase alone: the file read, decoded and split into the cell table, no window.
void OpenRead(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const QString path = BookFile(rows);
    for (auto _ : state) {
        const LdbOpenResult result = OpenLevelDatabase(path);
        if (result.Records() != rows)
            state.SkipWithError("the file did not open whole");
    }
}

// Reading, decoding with the program's decoder and splitting into lines, nothing else.
void OpenFloor(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const QString path = BookFile(rows);
    for (auto _ : state) {
        const QByteArray bytes = ReadAll(path);
        const QString text = DecodeCp932(bytes).text;
        const std::vector<QStringView> lines = SplitLines(text);
        benchmark::DoNotOptimize(lines.data());
        state.PauseTiming();
        CheckLines(state, lines, rows);
        state.ResumeTiming();
    }
}

// The same with the whole buffer decoded by one iconv call.
void OpenFloorIconv(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const QString path = BookFile(rows);
    for (auto _ : state) {
        const QByteArray bytes = ReadAll(path);
        const QString text = DecodeWithIconv(bytes);
        const std::vector<QStringView> lines = SplitLines(text);
        benchmark::DoNotOptimize(lines.data());
        state.PauseTiming();
        CheckLines(state, lines, rows);
        state.ResumeTiming();
    }
}

// Saving: the book is in a field book grid, as on the finish screen; the file is replaced each
// time, as when a job is saved again.
struct SaveSetup {
    explicit SaveSetup(qsizetype n) : rows(n) { FillGrid(grid, Book(rows)); }
    QStringView Cell(qsizetype row, int col) const { return grid.CellView(row, col); }
    qsizetype rows;
    Grid grid;
};

// The same bytes, encoded cell by cell and written with one write. Returns them for the check.
QByteArray WriteFloor(const SaveSetup& book, const QString& path) {
    Cp932Encoder encoder;
    QByteArray out;
    out.reserve(book.rows * kLdbColumns * 8);
    for (qsizetype row = 0; row < book.rows; ++row) {
        for (int col = 0; col < kLdbColumns; ++col) {
            encoder.Append(book.Cell(row, col), out);
            out.append("\r\n", 2);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        return {};
    return out;
}

void Save(benchmark::State& state) {
    const SaveSetup book(state.range(0));
    const QString path = WorkPath(QStringLiteral("save-%1.ldb").arg(book.rows));
    if (!SaveLevelDatabase(path, book.grid, book.rows).Ok() ||
        ReadAll(path) != WriteFloor(book, WorkPath(QStringLiteral("check.ldb"))))
        state.SkipWithError("the save and the floor do not write the same bytes");
    for (auto _ : state) {
        const LdbSaveResult result = SaveLevelDatabase(path, book.grid, book.rows);
        if (!result.Ok())
            state.SkipWithError("the save failed");
    }
}

// The save's own steps without its two read-back checks: the book encoded with every cell
// checked, then written through a temporary file that replaces the old one.
void SaveWithoutReadBack(benchmark::State& state) {
    const SaveSetup book(state.range(0));
    const QString path = WorkPath(QStringLiteral("save-nocheck-%1.ldb").arg(book.rows));
    for (auto _ : state) {
        const LdbEncoded encoded = EncodeLevelDatabase(
            book.rows,
            [&book](qsizetype row, int col) { return book.Cell(row, col); });
        QSaveFile file(path);
        if (!encoded.ok || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file.write(encoded.bytes) != encoded.bytes.size() || !file.commit())
            state.SkipWithError("the write failed");
    }
}

void SaveFloor(benchmark::State& state) {
    const SaveSetup book(state.range(0));
    const QString path = WorkPath(QStringLiteral("floor-%1.ldb").arg(book.rows));
    for (auto _ : state) {
        if (WriteFloor(book, path).isEmpty())
            state.SkipWithError("the write failed");
    }
}

}  // namespace

BENCHMARK(Open)
    ->Name("open")
    ->ArgNames({"rows", "painted"})
    ->Args({100, 1})
    ->Args({32767, 0})
    ->Args({32767, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenRead)
    ->Name("open_read")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenFloor)
    ->Name("open_floor")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenFloorIconv)
    ->Name("open_floor_iconv")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Save)->Name("save")->Arg(32767)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveWithoutReadBack)
    ->Name("save_no_readback")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SaveFloor)
    ->Name("save_floor")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace kovanta::bench
