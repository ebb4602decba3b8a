// A job of 200,000 rows the whole way through the program: entered into the field book of a real
// job, saved with SAVE, opened with OPEN into the viewer and printed to PDF with PRINT, in
// bounded memory. Slow by nature (labelled "slow"), but part of every test run.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/levelling.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/mainscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kRows = 200000;  // header and benchmark included
// Generous: the book is held by the field book, the viewer and the file bytes at once at most.
constexpr qint64 kPeakMemoryBound = 1536LL * 1024 * 1024;

// Peak resident memory of this process so far (VmHWM), in bytes; -1 when unknown.
qint64 PeakResidentBytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

// Station row k (from 0): its number wraps within the 16-bit range the screens propose, its
// readings vary so that the cells are not all alike.
QString StationNumber(qsizetype k) {
    return QString::number(k % 32000);
}
QString Foresight(qsizetype k) {
    return u"%1.%2"_s.arg(1 + k % 3).arg(k % 1000, 3, 10, QLatin1Char('0'));
}

QString PdfPageText(const QString& pdf, int page) {
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s,
                                QString::number(page), pdf, u"-"_s});
    if (!tool.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
    QProcess tool;
    tool.start(u"pdfinfo"_s, {pdf});
    if (!tool.waitForFinished(60000))
        return -1;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

}  // namespace

class LargeJobTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void wholeWayThroughInBoundedMemory();
};

void LargeJobTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void LargeJobTest::wholeWayThroughInBoundedMemory() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;

    // The job starts on the screens: START, the benchmark typed, NEXT→.
    StartJob(p, u"長い路線"_s);
    Flush();
    Form* bench = p.Loaded(ScreenId::Benchmark);
    QVERIFY(bench);
    Enter(bench, BenchmarkScreen::kNameBox, u"BM1"_s);
    Enter(bench, BenchmarkScreen::kGhBox, u"100"_s);
    Enter(bench, BenchmarkScreen::kBsBox, u"1.5"_s);
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
    QCOMPARE(p.Book().RowCount(), 2);

    // The stations, as the station screen records them.
    auto* book = p.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    for (qsizetype k = 0; p.Book().RowCount() < kRows; ++k) {
        const QString fs = Foresight(k);
        p.Book().Append(StationRow(StationNumber(k), fs, StationGHEcho(p.Book(), fs)));
    }
    Flush();
    QCOMPARE(grid.Rows(), kRows);
    QCOMPARE(grid.CellText(kRows - 1, 0), StationNumber(kRows - 3));

    // FINISH, SAVE.
    Click(book, FieldBookScreen::kFinishButton);
    Flush();
    Form* finish = p.Loaded(ScreenId::Finish);
    QVERIFY(finish);
    const QString path = dir.filePath(u"long.ldb"_s);
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    Flush();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    QVERIFY(QFileInfo(path).size() > kRows * 5 * 2);

    // Every cell as the field book holds it, to compare with what the viewer shows.
    std::vector<QString> cells;
    cells.reserve(static_cast<size_t>(kRows * 5));
    for (qsizetype row = 0; row < kRows; ++row)
        for (int col = 0; col < 5; ++col) cells.push_back(grid.CellText(row, col));

    // END, YES, OPEN.
    Click(finish, FinishScreen::kEndButton);
    Flush();
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand1");
    Flush();
    QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    Form* main = p.Loaded(ScreenId::Main);
    QVERIFY(main);
    s.dialogs.AnswerFile(path);
    Click(main, MainScreen::kOpenButton);
    Flush();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    auto* viewer = p.Loaded<ViewerScreen>();
    QVERIFY(viewer);
    QCOMPARE(p.ViewerBook().RowCount(), kRows);
    const Grid& shown = viewer->Grid1();
    QCOMPARE(shown.Rows(), kRows);
    for (qsizetype row = 0; row < kRows; ++row) {
        for (int col = 0; col < 5; ++col) {
            if (shown.CellText(row, col) != cells[static_cast<size_t>(row * 5 + col)])
                QFAIL(qPrintable(u"row %1 column %2 differs after opening"_s.arg(row).arg(col)));
        }
    }
    cells = {};

    // PRINT on the viewer, to a PDF file.
    const QString pdf = dir.filePath(u"long.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(viewer, ViewerScreen::kPrintButton);
    Flush();
    QVERIFY(s.dialogs.AllAnswersUsed());
    QVERIFY(QFileInfo(pdf).size() > 0);

    const qint64 peak = PeakResidentBytes();
    qInfo("peak resident memory %lld MiB", peak / (1024 * 1024));
    QVERIFY2(peak > 0 && peak < kPeakMemoryBound,
             qPrintable(u"peak resident memory %1 MiB"_s.arg(peak / (1024 * 1024))));

    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
        QSKIP("pdftotext/pdfinfo (poppler-utils) are not installed; ./test.sh installs them");
    // The first page starts with the job, the last ends with the last station and the date.
    const int pages = PdfPages(pdf);
    QVERIFY2(pages > 1000, qPrintable(QString::number(pages)));
    QVERIFY(PdfPageText(pdf, 1).contains(u"BM1"_s));
    const QString last = PdfPageText(pdf, pages);
    const QRegularExpression lastRow(u"^\\s*%1\\s"_s.arg(StationNumber(kRows - 3)),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(last.contains(lastRow), qPrintable(last.right(300)));
    QVERIFY2(last.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s)),
             qPrintable(last.right(300)));
}

QTEST_MAIN(LargeJobTest)
#include "tst_largejob.moc"
