// Data entry: recording a row into a short and a long field book, and one keystroke's echo.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "core/levelling.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/program.h"
#include "ui/grid.h"

namespace kovanta::bench {

namespace {

// Recording into the running job's field book (Program::Book().Record, what the entry screens do)
// while the field book screen shows it (shown, beside nothing else): range(0) rows, range(1) rows
// at a time, each batch followed by running the event loop until it is idle: that runs the
// deferred scroll to the new row, the grid's layout and the repaint. One row a pass is what a
// click on NEXT→ does. The rows are taken back between batches with UNDO's removal (untimed, and
// the event loop drained again), so every batch meets a book of the same length.
void Record(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const qsizetype batch = state.range(1);
    Program program;
    program.JobName = QStringLiteral("県道改良工事");
    FieldBook& book = program.Book();
    auto* screen = static_cast<FieldBookScreen*>(program.Show(ScreenId::FieldBook));
    Grid& grid = screen->Grid1();
    AppendRows(book, Book(rows), 1);
    grid.scrollToBottom();
    DrainEvents();
    if (book.RowCount() != rows)
        state.SkipWithError("the field book was not filled");

    const FieldBookRow station =
        StationRow(QStringLiteral("17"), QStringLiteral("1.234"), QStringLiteral("99.876"));
    const FieldBookRow turningPoint = TurningPointRow(
        QStringLiteral("移器点１２"), QStringLiteral("1.402"), QStringLiteral("101.278"),
        QStringLiteral("1.234"), QStringLiteral("99.876"));
    const Decimal turningPointIh = Decimal::FromScaled(101278, 3);
    for (auto _ : state) {
        for (qsizetype i = 0; i < batch; ++i) {
            if (i % 4 == 3)
                book.Record(turningPoint, turningPointIh, book.NextStationNo());
            else
                book.Record(station, book.CurrentIH(), 18);
        }
        DrainEvents();

        state.PauseTiming();
        // Every row taken back is past row 2, where UNDO always removes it.
        for (qsizetype i = 0; i < batch; ++i) book.Undo();
        DrainEvents();
        if (book.RowCount() != rows || grid.model()->rowCount() != rows)
            state.SkipWithError("the field book did not keep its length");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// The benchmark screen with its GH typed; the BS box changes between two readings, so that the
// echo caption changes every time.
struct EchoSetup {
    EchoSetup() {
        program.JobName = QStringLiteral("県道改良工事");
        screen = static_cast<BenchmarkScreen*>(program.Show(ScreenId::Benchmark));
        gh = screen->Control<QLineEdit>("Text1");
        bs = screen->Control<QLineEdit>("Text2");
        gh->setText(QStringLiteral("123.456"));
        bs->setText(QStringLiteral("1.525"));
        DrainEvents();
    }
    Program program;
    BenchmarkScreen* screen = nullptr;
    QLineEdit* gh = nullptr;
    QLineEdit* bs = nullptr;
};

const QString kReadings[2] = {QStringLiteral("1.525"), QStringLiteral("1.5255")};

// The IH echo handler alone: parse both boxes, add, format, set the caption. The BS box is
// changed with its signal blocked, so the handler runs once per iteration.
void EchoHandler(benchmark::State& state) {
    EchoSetup setup;
    QSignalBlocker quiet(setup.bs);
    int i = 0;
    for (auto _ : state) {
        setup.bs->setText(kReadings[i ^= 1]);
        setup.screen->EchoIH();
    }
    if (setup.screen->Control<QLabel>("Label6")->text() !=
        BenchmarkIHEcho(setup.program.Book(), setup.gh->text(), setup.bs->text()))
        state.SkipWithError("the echo does not show the sum");
}

// A whole keystroke in the BS box (a digit typed, then taken back with Backspace), its echo
// handler and the repaint, as the user sees it.
void EchoKeystroke(benchmark::State& state) {
    EchoSetup setup;
    setup.bs->setFocus();
    setup.bs->end(false);
    int i = 0;
    for (auto _ : state) {
        if ((i ^= 1) != 0)
            QTest::keyClick(setup.bs, '5');
        else
            QTest::keyClick(setup.bs, Qt::Key_Backspace);
        DrainEvents();
    }
    if (setup.screen->Control<QLabel>("Label6")->text() !=
        BenchmarkIHEcho(setup.program.Book(), setup.gh->text(), setup.bs->text()))
        state.SkipWithError("the echo does not show the sum");
}

// The same steps on a bare label: the least an echo can cost.
void EchoBareLabel(benchmark::State& state) {
    QLabel label;
    label.show();
    const QString gh = QStringLiteral("123.456");
    FieldBook book;
    DrainEvents();
    int i = 0;
    for (auto _ : state) label.setText(BenchmarkIHEcho(book, gh, kReadings[i ^= 1]));
}

}  // namespace

BENCHMARK(Record)
    ->Name("record")
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({30000, 1})
    ->Args({10, 100})
    ->Args({30000, 100})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(EchoHandler)->Name("echo_handler")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EchoKeystroke)->Name("echo_keystroke")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EchoBareLabel)->Name("echo_bare_label")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace kovanta::bench
