// Saving a field book, against the least work that gives the same file: encoding the bytes and
// writing them with one write. (Opening is measured in processes of its own: bench_open.cpp.)
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "formats/cp932.h"
#include "formats/ldbfile.h"
#include "formats/ldbformat.h"

namespace kovanta::bench {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Minor page faults per iteration since faults, as the counter "faults".
void CountFaults(benchmark::State& state, long faults) {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                  benchmark::Counter::kAvgIterations);
}

// Saving: the book is a field book, as on the finish screen; the file is replaced each time, as
// when a job is saved again.
struct SaveSetup {
    explicit SaveSetup(qsizetype n) : rows(n) { FillBook(book, Book(rows)); }
    QStringView Cell(qsizetype row, int col) const { return book.Cell(row, col); }
    qsizetype rows;
    FieldBook book;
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
    if (!SaveLevelDatabase(path, book.book).Ok() ||
        ReadAll(path) != WriteFloor(book, WorkPath(QStringLiteral("check.ldb"))))
        state.SkipWithError("the save and the floor do not write the same bytes");
    const long faults = MinorFaults();
    for (auto _ : state) {
        const LdbSaveResult result = SaveLevelDatabase(path, book.book);
        if (!result.Ok())
            state.SkipWithError("the save failed");
    }
    CountFaults(state, faults);
}

// The save's own steps without its two read-back checks: the book encoded with every cell
// checked, then written through a temporary file that replaces the old one.
void SaveWithoutReadBack(benchmark::State& state) {
    const SaveSetup book(state.range(0));
    const QString path = WorkPath(QStringLiteral("save-nocheck-%1.ldb").arg(book.rows));
    const long faults = MinorFaults();
    for (auto _ : state) {
        const LdbEncoded encoded = EncodeLevelDatabase(
            book.rows, [&book](qsizetype row, int col) { return book.Cell(row, col); });
        QSaveFile file(path);
        if (!encoded.ok || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file.write(encoded.bytes) != encoded.bytes.size() || !file.commit())
            state.SkipWithError("the write failed");
    }
    CountFaults(state, faults);
}

void SaveFloor(benchmark::State& state) {
    const SaveSetup book(state.range(0));
    const QString path = WorkPath(QStringLiteral("floor-%1.ldb").arg(book.rows));
    const long faults = MinorFaults();
    for (auto _ : state) {
        if (WriteFloor(book, path).isEmpty())
            state.SkipWithError("the write failed");
    }
    CountFaults(state, faults);
}

}  // namespace

BENCHMARK(Save)
    ->Name("save")
    ->Arg(32767)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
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
