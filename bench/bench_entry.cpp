// Data entry: recording a row into a short and a long field book (taken in turns), and one
// keystroke's echo.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "core/levelling.h"
#include "inturns.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/program.h"
#include "ui/grid.h"

namespace kovanta::bench {

namespace {

// Recording into the running job's field book (Program::Book().Record, what the entry screens do)
// while the field book screen shows it (shown; the screens of the other books, if any, sit idle
// beside it): a book of rows rows, and batches of rows recorded at a time, each batch followed by
// running the event loop until it is idle: that runs the deferred scroll to the new row, the
// grid's layout and the repaint. One row a pass is what a click on NEXT→ does. The rows are taken
// back after each batch with UNDO's removal (untimed, and the event loop drained again), so every
// batch meets a book of the same length.
class RecordSetup {
  public:
    explicit RecordSetup(qsizetype rows) : rows_(rows) {
        program_.JobName = QStringLiteral("県道改良工事");
        auto* screen = static_cast<FieldBookScreen*>(program_.Show(ScreenId::FieldBook));
        grid_ = &screen->Grid1();
        AppendRows(program_.Book(), Book(rows), 1);
        grid_->scrollToBottom();
        DrainEvents();
    }
    bool Filled() const { return program_.Book().RowCount() == rows_; }

    // Records batch rows and drains the event loop; returns the seconds that took, or -1 when the
    // book did not come back to its length afterwards.
    double Pass(qsizetype batch) {
        FieldBook& book = program_.Book();
        const double start = Now();
        for (qsizetype i = 0; i < batch; ++i) {
            if (i % 4 == 3)
                book.Record(turningPoint_, turningPointIh_, book.NextStationNo());
            else
                book.Record(station_, book.CurrentIH(), 18);
        }
        DrainEvents();
        const double seconds = Now() - start;
        // Every row taken back is past row 2, where UNDO always removes it.
        for (qsizetype i = 0; i < batch; ++i) book.Undo();
        DrainEvents();
        if (book.RowCount() != rows_ || grid_->model()->rowCount() != rows_) {
            std::fprintf(stderr, "record: the field book did not keep its length\n");
            return -1;
        }
        return seconds;
    }

  private:
    qsizetype rows_;
    Program program_;
    Grid* grid_ = nullptr;
    const FieldBookRow station_ =
        StationRow(QStringLiteral("17"), QStringLiteral("1.234"), QStringLiteral("99.876"));
    const FieldBookRow turningPoint_ = TurningPointRow(
        QStringLiteral("移器点１２"), QStringLiteral("1.402"), QStringLiteral("101.278"),
        QStringLiteral("1.234"), QStringLiteral("99.876"));
    const Decimal turningPointIh_ = Decimal::FromScaled(101278, 3);
};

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

RecordFigures MeasureRecord(int pairs) {
    RecordFigures figures;
    const char* const kBatch = "record/30000/100 vs record/10/100";
    const char* const kRow = "record/30000/1 vs record/100/1";
    const char* const kRowFew = "record/30000/1 vs record/10/1";
    if (!Selected(kBatch) && !Selected(kRow) && !Selected(kRowFew))
        return figures;
    // The three books live side by side, each on its own field book screen; only the one
    // recorded into has anything to lay out or paint.
    RecordSetup few(10), hundred(100), full(30000);
    if (!few.Filled() || !hundred.Filled() || !full.Filled()) {
        std::fprintf(stderr, "record: the field books were not filled\n");
        return figures;
    }
    const auto pass = [](RecordSetup& setup, qsizetype batch) -> Operation {
        return [&setup, batch] { return setup.Pass(batch); };
    };
    figures.batch = InTurns(kBatch, pairs, pass(full, 100), pass(few, 100));
    figures.row = InTurns(kRow, pairs, pass(full, 1), pass(hundred, 1));
    figures.rowFew = InTurns(kRowFew, pairs, pass(full, 1), pass(few, 1));
    return figures;
}

BENCHMARK(EchoHandler)->Name("echo_handler")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EchoKeystroke)->Name("echo_keystroke")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(EchoBareLabel)->Name("echo_bare_label")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace kovanta::bench
