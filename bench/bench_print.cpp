// Printing a field book to a PDF file through the line printer, against drawing the same texts
// at the same places with a bare QPainter.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "formats/ldbformat.h"
#include "turns.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"

namespace kovanta::bench {

namespace {

const QDate kDate(2024, 5, 1);

// The printer as the PRINT button leaves it for "Print to File (PDF)".
void SetUpPdf(QPrinter& printer, const QString& name) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(WorkPath(name));
}

void Print(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    FieldBook book;
    FillBook(book, Book(rows));
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, QStringLiteral("print.pdf"));
    int pages = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        LinePrinter lines(&printer);
        const PrintResult result = PrintFieldBook(lines, book, QStringLiteral("県道改良工事"),
                                                  kDate, [&pages](const PrintProgress& p) {
                                                      pages = p.pagesDone;
                                                      return true;
                                                  });
        if (result != PrintResult::Printed)
            state.SkipWithError("the printout failed");
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["pages"] = pages;
}

// The same texts at the same places with a bare QPainter: the job name, each row's cells at
// columns 6, 15, 30, 45 and 60 (a cell that runs past the next column pushes the rest of the row
// to a new line, as on the printout), the date; a new page when the next line would not fit.
void PrintFloor(benchmark::State& state) {
    const qsizetype rows = state.range(0);
    const std::vector<QString>& cells = Book(rows);
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, QStringLiteral("print-floor.pdf"));
    const QFont font = LinePrinter::PrintFont();
    const QString jobName = QStringLiteral("県道改良工事");
    const QString date = kDate.toString(u"yyyy/MM/dd");
    const int kTabs[] = {15, 30, 45, 60};
    int pages = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        QPainter painter(&printer);
        painter.setFont(font);
        const QFontMetricsF metrics(font, &printer);
        const double lineHeight = metrics.lineSpacing();
        const double columnWidth = metrics.averageCharWidth();
        const double ascent = metrics.ascent();
        const double pageHeight = printer.height();
        double y = 1;
        int column = 1;
        pages = 1;
        const auto newLine = [&] {
            y += lineHeight;
            column = 1;
            if (y + lineHeight > pageHeight) {
                printer.newPage();
                ++pages;
                y = 0;
            }
        };
        const auto print = [&](int at, const QString& text) {
            if (!text.isEmpty())
                painter.drawText(QPointF((at - 1) * columnWidth, y + ascent), text);
            column = at + TextColumns(text);
        };
        print(6, QStringLiteral("FILE NAME:") + jobName);
        newLine();
        newLine();
        for (qsizetype row = 0; row < rows; ++row) {
            const QString* c = &cells[static_cast<size_t>(row * kLdbColumns)];
            print(6, c[0]);
            for (int col = 1; col < kLdbColumns; ++col) {
                if (column > kTabs[col - 1])
                    newLine();
                print(kTabs[col - 1], c[col]);
            }
            newLine();
        }
        newLine();
        print(6, date);
        painter.end();
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["pages"] = pages;
}

}  // namespace

BENCHMARK(Print)->Name("print")->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrintFloor)
    ->Name("print_floor")
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace kovanta::bench
