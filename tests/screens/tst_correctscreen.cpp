// Continuing a saved job and correcting a field book through the real screens: F5 in the viewer,
// F2 and a double-click on the field book, the correction dialog (scripted), the marked cell, the
// printout's 「訂正」 section read back from a PDF, and the corrected book brought back from its
// journal after the program was cut short.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/checks.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/openjob.h"
#include "screens/program.h"
#include "screens/recovery.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// One reading as the user enters it: "BM name GH BS", "TP name FS BS", "ST FS".
using Line = QStringList;

const Line kLine = {u"BM|水準点Ａ|100|1.5"_s,
                    u"TP|転点,1|2.25|1.1"_s,
                    u"ST|1.2"_s,
                    u"ST|0.85"_s,
                    u"TP|転点２|1.75|1.3"_s,
                    u"ST|2"_s,
                    u"ST|0.4"_s};

// A double-click as the view receives it: a press, then the double-click event in place of the
// second press (the tests run with no double-click interval, so the platform would make two
// presses two clicks).
void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

void Activate(QWidget* screen) {
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

// Enters readings first to last - 1 on the screen that is showing, recording each with the button
// that leads to the kind of the next one, as a user typing the line would.
void EnterReadings(Program& p, const Line& line, qsizetype first, qsizetype last) {
    for (qsizetype i = first; i < last; ++i) {
        const QStringList f = line[i].split(u'|');
        const bool nextIsTurning = i + 1 < line.size() && line[i + 1].startsWith(u"TP");
        Flush();
        if (f[0] == u"BM") {
            Form* bm = p.Loaded(ScreenId::Benchmark);
            QVERIFY(bm);
            Enter(bm, BenchmarkScreen::kNameBox, f[1]);
            Enter(bm, BenchmarkScreen::kGhBox, f[2]);
            Enter(bm, BenchmarkScreen::kBsBox, f[3]);
            Click(bm, nextIsTurning ? BenchmarkScreen::kNextTurningButton
                                    : BenchmarkScreen::kNextStationButton);
        } else if (f[0] == u"TP") {
            Form* tp = p.Loaded(ScreenId::TurningPoint);
            if (!tp) {
                // From the station screen without recording: TP.
                Form* st = p.Loaded(ScreenId::Station);
                QVERIFY(st);
                Click(st, StationScreen::kToTurningButton);
                Flush();
                tp = p.Loaded(ScreenId::TurningPoint);
            }
            QVERIFY(tp);
            Enter(tp, TurningPointScreen::kNameBox, f[1]);
            Enter(tp, TurningPointScreen::kFsBox, f[2]);
            Enter(tp, TurningPointScreen::kBsBox, f[3]);
            Click(tp, nextIsTurning ? TurningPointScreen::kNextTurningButton
                                    : TurningPointScreen::kNextStationButton);
        } else {
            Form* st = p.Loaded(ScreenId::Station);
            QVERIFY(st);
            Enter(st, StationScreen::kFsBox, f[1]);
            Click(st, nextIsTurning ? StationScreen::kNextTurningButton
                                    : StationScreen::kNextStationButton);
        }
    }
    Flush();
}

// FINISH, then SAVE into path; returns what the save dialog proposed.
QString FinishAndSave(Session& s, const QString& path) {
    Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kFinishButton);
    Flush();
    Form* finish = s.program.Loaded(ScreenId::Finish);
    if (!finish)
        return u"<no finish screen>"_s;
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    return s.dialogs.requests.isEmpty() ? QString() : s.dialogs.requests.back().initialName;
}

QAction* ActionOf(Form* screen, const char* name) {
    auto* grid = screen->findChild<Grid*>(u"Grid1"_s);
    return grid ? grid->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Opens the file in the viewer and presses F5 there.
void OpenAndContinue(Session& s, const QString& path) {
    QVERIFY(OpenJobFile(s.program, path, nullptr));
    Form* viewer = s.program.Loaded(ScreenId::Viewer);
    QVERIFY(viewer);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F5);
    Flush();
}

FieldBook& ViewerWith(Session& s, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& row : QStringList{u"|BS|IH|FS|GH"_s} + rows)
        for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
    s.program.ViewerJobName = u"/tmp/現場C.ldb"_s;
    s.program.ViewerBook().TakeRows(std::move(cells));
    s.program.Show(ScreenId::Viewer);
    return s.program.ViewerBook();
}

QString PdfText(const QString& path) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class CorrectScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { AllowImmediateClicks(); }
    void continuedJobSavesTheSameBytes_data();
    void continuedJobSavesTheSameBytes();
    void booksThatCannotBeContinued_data();
    void booksThatCannotBeContinued();
    void rowsThatDisagreeAreContinuedOnlyWhenAsked();
    void correctWithF2AndDoubleClick();
    void printoutListsTheCorrections();
    void journalBringsBackCorrections();
};

void CorrectScreenTest::continuedJobSavesTheSameBytes_data() {
    QTest::addColumn<int>("split");
    QTest::newRow("after stations") << 4;
    QTest::newRow("after a turning point") << 5;
    QTest::newRow("after the benchmark") << 1;
}

void CorrectScreenTest::continuedJobSavesTheSameBytes() {
    QFETCH(int, split);
    QTemporaryDir dir;
    const QString whole = dir.filePath(u"whole.ldb"_s);
    const QString half = dir.filePath(u"現場B.ldb"_s);
    const QString continued = dir.filePath(u"continued.ldb"_s);
    {
        Session s;
        StartJob(s.program, u"現場B"_s);
        EnterReadings(s.program, kLine, 0, kLine.size());
        FinishAndSave(s, whole);
    }
    {
        Session s;
        StartJob(s.program, u"現場B"_s);
        EnterReadings(s.program, kLine.first(split), 0, split);
        FinishAndSave(s, half);
    }
    Session s;
    OpenAndContinue(s, half);
    // The running job now: named after the file, the viewer and the main screen gone, stations
    // next.
    QCOMPARE(s.program.JobName, u"現場B"_s);
    QVERIFY(!s.program.Loaded(ScreenId::Viewer));
    QVERIFY(!s.program.Loaded(ScreenId::Main));
    QVERIFY(s.program.Loaded(ScreenId::FieldBook));
    QVERIFY(s.program.Loaded(ScreenId::Station));
    QCOMPARE(s.program.Book().RowCount(), qsizetype(split + 1));
    EnterReadings(s.program, kLine, split, kLine.size());
    // SAVE proposes the file the job came from.
    QCOMPARE(FinishAndSave(s, continued), half);
    QVERIFY(s.dialogs.messages.isEmpty());
    const QByteArray expected = ReadAll(whole);
    QVERIFY(expected.size() > 100);
    QCOMPARE(ReadAll(continued), expected);
}

void CorrectScreenTest::booksThatCannotBeContinued_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no benchmark row") << QStringList{u"0|||1.200|99.150"_s} << u"水準点"_s;
    QTest::newRow("only the header") << QStringList{} << u"水準点"_s;
    QTest::newRow("a reading that is no number")
        << QStringList{u"BM|1.500|101.500||100.000"_s, u"3|||1,2|99.150"_s}
        << u"行 2（3）の FS が数値ではありません: 「1,2」"_s;
    QTest::newRow("a height that is no number")
        << QStringList{u"BM|1.500|101.500||abc"_s} << u"GH が数値ではありません: 「abc」"_s;
}

void CorrectScreenTest::booksThatCannotBeContinued() {
    QFETCH(QStringList, rows);
    QFETCH(QString, reason);
    Session s;
    ViewerWith(s, rows);
    QAction* go = ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction");
    QVERIFY(go);
    QCOMPARE(go->shortcut(), QKeySequence(Qt::Key_F5));
    go->trigger();
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(reason), qPrintable(s.dialogs.messages[0]));
    QVERIFY(s.program.Loaded(ScreenId::Viewer));
    QVERIFY(!s.program.Loaded(ScreenId::FieldBook));
    QCOMPARE(s.program.Book().RowCount(), qsizetype(0));
}

void CorrectScreenTest::rowsThatDisagreeAreContinuedOnlyWhenAsked() {
    const QStringList rows{u"BM|1.500|101.500||100.000"_s, u"4|||1.200|99.350"_s,
                           u"5|||1.000|100.500"_s};
    for (bool yes : {false, true}) {
        Session s;
        ViewerWith(s, rows);
        s.dialogs.AnswerQuestion(yes);
        ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction")->trigger();
        Flush();
        QCOMPARE(s.dialogs.questions.size(), 1);
        // The first row the checks find wrong, by its number and name.
        QVERIFY2(s.dialogs.questions[0].contains(u"行 2（4）"_s) &&
                     s.dialogs.questions[0].contains(u"100.300"_s),
                 qPrintable(s.dialogs.questions[0]));
        QCOMPARE(bool(s.program.Loaded(ScreenId::Viewer)), !yes);
        QCOMPARE(bool(s.program.Loaded(ScreenId::FieldBook)), yes);
        if (!yes)
            continue;
        // Put right with a correction; entry goes on from the benchmark, proposing station 6.
        QCOMPARE(s.program.Book().CurrentIH().ToDouble(), 101.5);
        QCOMPARE(s.program.Book().NextStationNo(), qint16(6));
        QVERIFY(s.program.Book().Correct(2, FsColumn, u"1.2"_s).status ==
                CorrectionOutcome::Status::Unchanged);
        QVERIFY(s.program.Book().Correct(2, FsColumn, u"1.15"_s).Done());
        QCOMPARE(s.program.Book().Text(2, GhColumn), u"100.350"_s);
        QVERIFY(CheckFieldBook(s.program.Book()).AllHold());
    }
}

void CorrectScreenTest::correctWithF2AndDoubleClick() {
    Session s;
    StartJob(s.program, u"訂正テスト"_s);
    EnterReadings(s.program, kLine.first(4), 0, 4);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    const QModelIndex fs = grid.model()->index(3, FsColumn);  // station 0, FS 1.200

    // F2 on the selected cell: the dialog shows the row, the column and the value recorded.
    grid.setCurrentIndex(fs);
    Activate(book);
    s.dialogs.AnswerTexts({u"1.25"_s});
    QTest::keyClick(book, Qt::Key_F2);
    QCOMPARE(s.dialogs.textsRequests.size(), 1);
    const auto& asked = s.dialogs.textsRequests[0];
    QVERIFY2(
        asked.text.contains(u"行 3") && asked.text.contains(u"FS") && asked.text.contains(u"1.200"),
        qPrintable(asked.text));
    QCOMPARE(asked.initial, QStringList{u"1.200"_s});
    QCOMPARE(grid.CellText(3, FsColumn), u"1.250"_s);
    QCOMPARE(grid.CellText(3, GhColumn), u"99.100"_s);
    QVERIFY(fs.data(FieldBookModel::CorrectedRole).toBool());
    QVERIFY(!grid.model()->index(3, GhColumn).data(FieldBookModel::CorrectedRole).toBool());
    const QString history = fs.data(Qt::ToolTipRole).toString();
    QVERIFY2(history.contains(u"1.200 → 1.250"), qPrintable(history));

    // A double-click on the turning point's BS; a refused text leaves the book as it was.
    const QModelIndex bs = grid.model()->index(2, BsColumn);
    Flush();
    grid.scrollTo(bs);
    const QPoint at = grid.visualRect(bs).center();
    QVERIFY2(grid.indexAt(at) == bs, qPrintable(QString::number(at.y())));
    s.dialogs.AnswerTexts({u"1,2"_s});
    DoubleClick(grid.viewport(), at);
    QCOMPARE(s.dialogs.textsRequests.size(), 2);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY(s.dialogs.messages[0].contains(u"「1,2」"));
    QCOMPARE(grid.CellText(2, BsColumn), u"1.100"_s);

    // Then a good one: the rows after it and the entry screen's echo follow.
    Form* station = s.program.Loaded(ScreenId::Station);
    QVERIFY(station);
    Enter(station, StationScreen::kFsBox, u"1"_s);
    s.dialogs.AnswerTexts({u"１．２"_s});
    DoubleClick(grid.viewport(), at);
    QCOMPARE(grid.CellText(2, IhColumn), u"100.450"_s);
    QCOMPARE(grid.CellText(4, GhColumn), u"99.600"_s);
    QCOMPARE(Caption(station, StationScreen::kGhEcho), u"99.45"_s);

    // IH cannot be typed into: said, no dialog.
    grid.setCurrentIndex(grid.model()->index(2, IhColumn));
    QTest::keyClick(book, Qt::Key_F2);
    QCOMPARE(s.dialogs.textsRequests.size(), 3);
    QCOMPARE(s.dialogs.messages.size(), 2);
    QVERIFY(s.dialogs.messages[1].contains(u"IH"));
    QVERIFY(CheckFieldBook(s.program.Book()).AllHold());
    QCOMPARE(CheckReportText(CheckFieldBook(s.program.Book()), u"x"_s).count(u" → "), 2);
}

void CorrectScreenTest::printoutListsTheCorrections() {
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; ./test.sh installs it");
    Session s;
    StartJob(s.program, u"印刷"_s);
    EnterReadings(s.program, kLine.first(4), 0, 4);
    FieldBook& book = s.program.Book();
    QVERIFY(book.Correct(3, FsColumn, u"1.25"_s).Done());
    QVERIFY(book.RemoveStation(4).Done());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"book.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kPrintButton);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(u"訂正（2 件）"), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(u"行 3\\s+0\\s+FS\\s+1\\.200 → 1\\.250"_s)),
             qPrintable(text));
    QVERIFY2(text.contains(u"中間点を削除"), qPrintable(text));
    // After the date, as the last lines of the printout.
    QVERIFY(text.indexOf(u"訂正（2 件）") >
            text.indexOf(QDate::currentDate().toString(u"yyyy/MM/dd")));
}

void CorrectScreenTest::journalBringsBackCorrections() {
    QTemporaryDir folder;
    QStringList rows;
    std::vector<Correction> corrections;
    {
        Session s;
        s.program.EnableRecovery(folder.path());
        StartJob(s.program, u"停電"_s);
        EnterReadings(s.program, kLine.first(5), 0, 5);
        QVERIFY(s.program.Book().Correct(2, BsColumn, u"1.2"_s).Done());
        QVERIFY(s.program.Book().InsertStation(3, u"7"_s, u"0.5"_s).Done());
        rows = BookRows(s.program);
        corrections = s.program.Book().Corrections();
        // The program stops here without ending the job, as a kill leaves it.
    }
    Session s;
    s.program.EnableRecovery(folder.path());
    s.dialogs.AnswerQuestion(true);
    s.program.Recovery()->OfferLeftJobs(nullptr);
    Flush();
    QCOMPARE(BookRows(s.program), rows);
    QCOMPARE(s.program.Book().Corrections().size(), corrections.size());
    QCOMPARE(s.program.Book().Corrections()[0].before, u"1.100"_s);
    QVERIFY(s.program.Book().IsCorrected(2, BsColumn));
    QCOMPARE(s.program.Book().CurrentIH().ToDouble(), 100.0);
}

QTEST_MAIN(CorrectScreenTest)
#include "tst_correctscreen.moc"
