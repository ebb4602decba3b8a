// Continuing a saved job and correcting a field book through the real screens: F5 in the viewer,
// F2 and a double-click on the field book, the correction dialog (scripted), the marked cell, the
// printout's 「訂正」 section read back from a PDF, and the corrected book brought back from its
// journal after the program was cut short.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/checks.h"
#include "core/correctiontext.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/bookactions.h"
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

// Worked through, the line gives IH 100 + 1.5 = 101.5 at the benchmark, then GH 99.25 and IH
// 100.35 at the first turning point, and station GHs 99.15 and 99.5. The first station lands in
// row 3, which the tests below rely on. The name 転点,1 holds a comma as it stands.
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
    // A press, then a release and the double-click event, then one more release. The view gets a
    // matched release for each press.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Shows the screen and waits until it is the active window, so key clicks such as F2 and F5 reach
// a window that is active. QVERIFY fails the check if the wait times out.
void Activate(QWidget* screen) {
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

// Enters readings first to last - 1 on the screen that is showing, recording each with the button
// that leads to the kind of the next one, as a user typing the line would.
void EnterReadings(Program& p, const Line& line, qsizetype first, qsizetype last) {
    // Runs over the half-open range [first, last), so a job can be entered in two parts, split at
    // any reading.
    for (qsizetype i = first; i < last; ++i) {
        const QStringList f = line[i].split(u'|');
        // A TP as the next reading picks the button that opens the turning-point screen.
        // Otherwise, including after the last reading, the station button is used.
        const bool nextIsTurning = i + 1 < line.size() && line[i + 1].startsWith(u"TP");
        // Flushes before each reading so the screen that the previous click opened is loaded
        // before it is looked up.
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
            // A job continued right after its benchmark opens on the station screen (the split of
            // 1 checks this). A TP reading there first has to switch screens.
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
    // Lets the last click's screen change finish before the caller looks at the screens.
    Flush();
}

// FINISH, then SAVE into path; returns what the save dialog proposed.
QString FinishAndSave(Session& s, const QString& path) {
    // FINISH comes first; the finish screen it opens holds the SAVE button.
    Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kFinishButton);
    Flush();
    Form* finish = s.program.Loaded(ScreenId::Finish);
    // The placeholder string makes a comparison against the proposed name fail with a readable
    // value.
    if (!finish)
        return u"<no finish screen>"_s;
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    // Empty when no file dialog was asked for; otherwise the name of the latest file request.
    return s.dialogs.requests.isEmpty() ? QString() : s.dialogs.requests.back().initialName;
}

QAction* ActionOf(Form* screen, const char* name) {
    // Actions are looked up by object name among the children of the screen's Grid1. The result is
    // null when there is no such grid or no such action.
    auto* grid = screen->findChild<Grid*>(u"Grid1"_s);
    return grid ? grid->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Opens the file in the viewer and presses F5 there.
void OpenAndContinue(Session& s, const QString& path) {
    QVERIFY(OpenJobFile(s.program, path, nullptr));
    Form* viewer = s.program.Loaded(ScreenId::Viewer);
    QVERIFY(viewer);
    Activate(viewer);
    // F5 is the viewer's continue key; booksThatCannotBeContinued checks that shortcut.
    QTest::keyClick(viewer, Qt::Key_F5);
    Flush();
}

FieldBook& ViewerWith(Session& s, const QStringList& rows) {
    // The header row comes first. Each row string is split at '|' into cells, so
    // "0|||1.200|99.150" gives name 0, empty BS and IH, FS 1.200 and GH 99.150.
    CellTable cells(kFieldBookColumns);
    for (const QString& row : QStringList{u"|BS|IH|FS|GH"_s} + rows)
        for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
    // Gives the viewer a job name and a level-database source, as though the book had been read
    // from that file.
    s.program.ViewerJobName = u"/tmp/現場C.ldb"_s;
    s.program.ViewerSource = {u"/tmp/現場C.ldb"_s, Program::Source::Kind::LevelDatabase, 0};
    s.program.ViewerBook().TakeRows(std::move(cells));
    s.program.Show(ScreenId::Viewer);
    return s.program.ViewerBook();
}

QString PdfText(const QString& path) {
    QProcess p;
    // -layout keeps a printed row's cells on one line, which the regular expressions such as "行
    // 3\s+0\s+FS" depend on.
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    // Returns an empty string if pdftotext does not finish within 30 seconds, so the contains
    // checks fail.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class CorrectScreenTest : public QObject {
    Q_OBJECT
  private slots:
    // init runs before each test function.
    void init() { AllowImmediateClicks(); }
    void continuedJobSavesTheSameBytes_data();
    void continuedJobSavesTheSameBytes();
    void booksThatCannotBeContinued_data();
    void booksThatCannotBeContinued();
    void rowsThatDisagreeAreContinuedOnlyWhenAsked();
    void correctWithF2AndDoubleClick();
    void printoutListsTheCorrections();
    void journalBringsBackCorrections();
    void endAfterSaveAndACorrection_data();
    void endAfterSaveAndACorrection();
    void dialogRefusals_data();
    void dialogRefusals();
    void realDialogKeepsWhatWasTyped();
    void disagreeingRowPutRight();
    void correctionsOfARowTakenBack();
    void proposalAfterContinuing_data();
    void proposalAfterContinuing();
};

void CorrectScreenTest::continuedJobSavesTheSameBytes_data() {
    // split is the number of readings of kLine in the half job. The rest are entered after
    // continuing it.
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
        // The whole line entered in one job gives the bytes the continued job must reproduce.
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
    // The book holds one row more than the readings entered, e.g. a split of 4 gives 5 rows.
    QCOMPARE(s.program.Book().RowCount(), qsizetype(split + 1));
    EnterReadings(s.program, kLine, split, kLine.size());
    // SAVE proposes the file the job came from.
    QCOMPARE(FinishAndSave(s, continued), half);
    QVERIFY(s.dialogs.messages.isEmpty());
    const QByteArray expected = ReadAll(whole);
    // The size floor keeps two empty saves from comparing equal.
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
    // The action answers to F5, the key OpenAndContinue presses.
    QCOMPARE(go->shortcut(), QKeySequence(Qt::Key_F5));
    go->trigger();
    Flush();
    // A refusal comes as exactly one message. The viewer stays in place and the running book gets
    // no rows.
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(reason), qPrintable(s.dialogs.messages[0]));
    QVERIFY(s.program.Loaded(ScreenId::Viewer));
    QVERIFY(!s.program.Loaded(ScreenId::FieldBook));
    QCOMPARE(s.program.Book().RowCount(), qsizetype(0));
}

void CorrectScreenTest::rowsThatDisagreeAreContinuedOnlyWhenAsked() {
    // With the benchmark's IH 101.5, station 4's FS 1.200 gives GH 100.300 where the row holds
    // 99.350. Station 5 agrees: 101.5 − 1.000 = 100.500.
    const QStringList rows{u"BM|1.500|101.500||100.000"_s, u"4|||1.200|99.350"_s,
                           u"5|||1.000|100.500"_s};
    // Each answer runs in a fresh session: the refusal keeps the viewer, the yes opens the field
    // book.
    for (bool yes : {false, true}) {
        Session s;
        ViewerWith(s, rows);
        // The answer is queued before the trigger because the question is asked during it.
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
        // Retyping the recorded value comes back as Unchanged and records nothing. 1.15 gives
        // 101.5 − 1.15 = 100.350, and with it all checks hold.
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
    // The answer is queued before F2 because the dialog is asked for while the key is handled.
    s.dialogs.AnswerTexts({u"1.25"_s});
    QTest::keyClick(book, Qt::Key_F2);
    QCOMPARE(s.dialogs.textsRequests.size(), 1);
    const auto& asked = s.dialogs.textsRequests[0];
    QVERIFY2(
        asked.text.contains(u"行 3") && asked.text.contains(u"FS") && asked.text.contains(u"1.200"),
        qPrintable(asked.text));
    QCOMPARE(asked.initial, QStringList{u"1.200"_s});
    // 1.25 is shown as 1.250, and the GH after it follows: 100.35 − 1.25 = 99.100.
    QCOMPARE(grid.CellText(3, FsColumn), u"1.250"_s);
    QCOMPARE(grid.CellText(3, GhColumn), u"99.100"_s);
    // Only the typed cell is marked as corrected. The GH worked out from it is not.
    QVERIFY(fs.data(FieldBookModel::CorrectedRole).toBool());
    QVERIFY(!grid.model()->index(3, GhColumn).data(FieldBookModel::CorrectedRole).toBool());
    // The cell's tooltip carries the correction history as "before → after".
    const QString history = fs.data(Qt::ToolTipRole).toString();
    QVERIFY2(history.contains(u"1.200 → 1.250"), qPrintable(history));

    // A double-click on the turning point's BS; a refused text leaves the book as it was.
    const QModelIndex bs = grid.model()->index(2, BsColumn);
    // Flushing and scrolling first make visualRect describe a visible cell. The y coordinate is
    // printed if the point falls on another cell.
    Flush();
    grid.scrollTo(bs);
    const QPoint at = grid.visualRect(bs).center();
    QVERIFY2(grid.indexAt(at) == bs, qPrintable(QString::number(at.y())));
    s.dialogs.AnswerTexts({u"1,2"_s});
    DoubleClick(grid.viewport(), at);
    // The refused "1,2" counts as a request and a refusal, gives no message and leaves BS at
    // 1.100.
    QCOMPARE(s.dialogs.textsRequests.size(), 2);
    QCOMPARE(s.dialogs.textsRefusals.size(), 1);
    QVERIFY(s.dialogs.textsRefusals[0].contains(u"「1,2」"));
    QVERIFY(s.dialogs.messages.isEmpty());
    QCOMPARE(grid.CellText(2, BsColumn), u"1.100"_s);

    // Then a good one: the rows after it and the entry screen's echo follow.
    Form* station = s.program.Loaded(ScreenId::Station);
    QVERIFY(station);
    // The FS is typed on the station screen but not recorded, so its echo is 100.45 − 1 = 99.45
    // once the BS changes.
    Enter(station, StationScreen::kFsBox, u"1"_s);
    // Full-width digits and point are taken as 1.2.
    s.dialogs.AnswerTexts({u"１．２"_s});
    DoubleClick(grid.viewport(), at);
    // 99.25 + 1.2 = 100.450 for the turning point's IH, and 100.450 − 0.850 = 99.600 for row 4's
    // GH.
    QCOMPARE(grid.CellText(2, IhColumn), u"100.450"_s);
    QCOMPARE(grid.CellText(4, GhColumn), u"99.600"_s);
    QCOMPARE(Caption(station, StationScreen::kGhEcho), u"99.45"_s);

    // IH cannot be typed into: said, no dialog.
    grid.setCurrentIndex(grid.model()->index(2, IhColumn));
    QTest::keyClick(book, Qt::Key_F2);
    // The request count stays at 3: IH is refused with a message before any dialog opens.
    QCOMPARE(s.dialogs.textsRequests.size(), 3);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY(s.dialogs.messages[0].contains(u"IH"));
    QVERIFY(CheckFieldBook(s.program.Book()).AllHold());
    // Two arrows for the two corrections, FS and BS. The refused "1,2" left no entry.
    QCOMPARE(CheckReportText(CheckFieldBook(s.program.Book()), u"x"_s).count(u" → "), 2);
}

void CorrectScreenTest::printoutListsTheCorrections() {
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; ./test.sh installs it");
    Session s;
    StartJob(s.program, u"印刷"_s);
    EnterReadings(s.program, kLine.first(4), 0, 4);
    FieldBook& book = s.program.Book();
    // A correction and a station removal: the two entries the printout counts.
    QVERIFY(book.Correct(3, FsColumn, u"1.25"_s).Done());
    QVERIFY(book.RemoveStation(4).Done());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"book.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kPrintButton);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(u"訂正（2 件）"), qPrintable(text));
    // The row number, the station name 0, the column and the before and after values sit on one
    // printed line.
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
        // Recovery is turned on over the same folder before the job starts, in both sessions.
        s.program.EnableRecovery(folder.path());
        StartJob(s.program, u"停電"_s);
        EnterReadings(s.program, kLine.first(5), 0, 5);
        QVERIFY(s.program.Book().Correct(2, BsColumn, u"1.2"_s).Done());
        QVERIFY(s.program.Book().InsertStation(3, u"7"_s, u"0.5"_s).Done());
        // Rows and corrections are kept to compare with what the second session brings back.
        rows = BookRows(s.program);
        corrections = s.program.Book().Corrections();
        // The program stops here without ending the job, as a kill leaves it.
    }
    Session s;
    s.program.EnableRecovery(folder.path());
    // The yes answers the offer of the left job made by OfferLeftJobs.
    s.dialogs.AnswerQuestion(true);
    s.program.Recovery()->OfferLeftJobs(nullptr);
    Flush();
    QCOMPARE(BookRows(s.program), rows);
    QCOMPARE(s.program.Book().Corrections().size(), corrections.size());
    // The first correction is the BS of row 2, whose recorded value was 1.100.
    QCOMPARE(s.program.Book().Corrections()[0].before, u"1.100"_s);
    QVERIFY(s.program.Book().IsCorrected(2, BsColumn));
    // 99.25 + 1.2 = 100.45 at the first turning point, 100.45 − 1.75 = 98.7 at 転点２, and 98.7 + 1.3
    // = 100.0.
    QCOMPARE(s.program.Book().CurrentIH().ToDouble(), 100.0);
}

void CorrectScreenTest::endAfterSaveAndACorrection_data() {
    using A = DialogInterface::Answer;
    QTest::addColumn<QString>("start");        // "typed" at the screens, or "continued" from a file
    QTest::addColumn<bool>("save");            // SAVE before the change
    QTest::addColumn<QStringList>("changes");  // FS of row 3 corrected to, in order
    QTest::addColumn<int>("answer");           // to the save question; -1: none is asked
    QTest::addColumn<QString>("inFile");       // row 3's FS in the file in the end
    QTest::addColumn<QList<int>>("screens");   // loaded after END
    const QList<int> asked{6, 7};              // the END question over the field book
    const QList<int> ended{10};                // the main screen alone
    const QList<int> stays{5, 7};              // the finish screen and the field book
    QTest::newRow("never saved: the END question")
        << u"typed"_s << false << QStringList{u"1.25"_s} << -1 << QString() << asked;
    QTest::newRow("saved, nothing since: the END question")
        << u"typed"_s << true << QStringList{} << -1 << u"1.200"_s << asked;
    // Correcting to 1.25 and back to 1.2 leaves the book equal to the file, so END asks only its
    // own question.
    QTest::newRow("corrected and back: the file holds the book")
        << u"typed"_s << true << QStringList{u"1.25"_s, u"1.2"_s} << -1 << u"1.200"_s << asked;
    QTest::newRow("corrected after SAVE, YES saves and ends")
        << u"typed"_s << true << QStringList{u"1.25"_s} << int(A::Yes) << u"1.250"_s << ended;
    QTest::newRow("corrected after SAVE, NO ends without")
        << u"typed"_s << true << QStringList{u"1.25"_s} << int(A::No) << u"1.200"_s << ended;
    // Cancel neither saves nor ends, so the finish screen and the field book stay.
    QTest::newRow("corrected after SAVE, Cancel goes back")
        << u"typed"_s << true << QStringList{u"1.25"_s} << int(A::Cancel) << u"1.200"_s << stays;
    QTest::newRow("continued from a file and corrected, YES saves into it")
        << u"continued"_s << false << QStringList{u"1.25"_s} << int(A::Yes) << u"1.250"_s << ended;
    QTest::newRow("continued from a file, nothing changed: the END question")
        << u"continued"_s << false << QStringList{} << -1 << u"1.200"_s << asked;
}

void CorrectScreenTest::endAfterSaveAndACorrection() {
    QFETCH(QString, start);
    QFETCH(bool, save);
    QFETCH(QStringList, changes);
    QFETCH(int, answer);
    QFETCH(QString, inFile);
    QFETCH(QList<int>, screens);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"現場E.ldb"_s);
    Session s;
    if (start == u"continued") {
        {
            // The first session saves the half job and is gone before the second opens its file.
            Session first;
            StartJob(first.program, u"現場E"_s);
            EnterReadings(first.program, kLine.first(4), 0, 4);
            FinishAndSave(first, path);
        }
        OpenAndContinue(s, path);
        // The continued job reaches the finish screen by FINISH without SAVE, so the file holds
        // what the first session saved.
        Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kFinishButton);
        Flush();
    } else {
        StartJob(s.program, u"現場E"_s);
        EnterReadings(s.program, kLine.first(4), 0, 4);
        if (save)
            FinishAndSave(s, path);
        else
            Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kFinishButton);
        Flush();
    }
    Form* finish = s.program.Loaded(ScreenId::Finish);
    QVERIFY(finish);
    // Each change must be accepted; they are made while the finish screen is showing.
    for (const QString& fs : changes) QVERIFY(s.program.Book().Correct(3, FsColumn, fs).Done());

    // Counts taken before END, so only the questions and save requests END causes are compared.
    const qsizetype questionsBefore = s.dialogs.questions.size();
    const qsizetype savesBefore = s.dialogs.requests.size();
    if (answer >= 0) {
        // A Yes answer leads on to the save dialog, which needs its own file answer.
        s.dialogs.AnswerYesNoCancel(DialogInterface::Answer(answer));
        if (answer == int(DialogInterface::Answer::Yes))
            s.dialogs.AnswerFile(path);
    }
    Click(finish, FinishScreen::kEndButton);
    Flush();
    QCOMPARE(s.dialogs.questions.size(), questionsBefore + (answer >= 0 ? 1 : 0));
    if (answer >= 0)
        QVERIFY2(s.dialogs.questions.back().contains(u"保存してから終了しますか"),
                 qPrintable(s.dialogs.questions.back()));
    if (answer == int(DialogInterface::Answer::Yes)) {
        // SAVE as the button makes it: a continued job proposes its file.
        QCOMPARE(s.dialogs.requests.size(), savesBefore + 1);
        // A typed job proposes its job name 現場E; a continued one proposes the full path it came
        // from.
        QCOMPARE(s.dialogs.requests.back().initialName, start == u"continued" ? path : u"現場E"_s);
    }
    // AllAnswersUsed shows each queued answer was asked for, so no expected question was skipped.
    QVERIFY(s.dialogs.AllAnswersUsed());
    QCOMPARE(LoadedScreens(s.program), screens);
    // The file exists only in rows that saved; the never-saved row has an empty inFile.
    QCOMPARE(QFileInfo::exists(path), !inFile.isEmpty());
    if (!inFile.isEmpty()) {
        // A fresh session reads the file back through the viewer, apart from the session that
        // wrote it.
        Session check;
        QVERIFY(OpenJobFile(check.program, path, nullptr));
        QCOMPARE(check.program.ViewerBook().Text(3, FsColumn), inFile);
    }
}

void CorrectScreenTest::dialogRefusals_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");  // part of what the dialog says beside the box
    QTest::newRow("nothing") << int(FsColumn) << QString() << u"値を入力してください"_s;
    QTest::newRow("an exponent") << int(FsColumn) << u"1e3"_s << u"「1e3」は数値ではありません"_s;
    QTest::newRow("thirty digits")
        << int(FsColumn) << u"123456789012345678901234567890"_s << u"桁数が多すぎます"_s;
    QTest::newRow("no digit before the point")
        << int(FsColumn) << u".5"_s << u"「.5」は数値ではありません"_s;
    QTest::newRow("a plus sign") << int(FsColumn) << u"+0.3"_s << u"「+0.3」は数値ではありません"_s;
    QTest::newRow("the value recorded")
        << int(FsColumn) << u"1.200"_s << u"記録された値と同じです"_s;
    QTest::newRow("a blank name") << int(NameColumn) << u" "_s << u"名前を入力してください"_s;
    QTest::newRow("a name the file cannot hold") << int(NameColumn) << u"杭😀"_s << u"U+1F600"_s;
}

void CorrectScreenTest::dialogRefusals() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    Session s;
    StartJob(s.program, u"訂正テスト"_s);
    EnterReadings(s.program, kLine.first(4), 0, 4);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    // Station 0 on row 3: FS 1.200.
    grid.setCurrentIndex(grid.model()->index(3, column));
    Activate(book);
    // Refused, the dialog stays open for the next try, which is taken.
    const QString good = column == NameColumn ? u"a2"_s : u"1.25"_s;
    // Both answers are queued. The first is refused while the dialog stays open, and the second is
    // taken from it.
    s.dialogs.AnswerTexts({typed});
    s.dialogs.AnswerTexts({good});
    QTest::keyClick(book, Qt::Key_F2);
    QCOMPARE(s.dialogs.textsRequests.size(), 1);
    QCOMPARE(s.dialogs.textsRefusals.size(), 1);
    QVERIFY2(s.dialogs.textsRefusals[0].contains(said), qPrintable(s.dialogs.textsRefusals[0]));
    QVERIFY(s.dialogs.messages.isEmpty());
    QCOMPARE(grid.CellText(3, column), column == NameColumn ? good : u"1.250"_s);
    // One correction: the refused try recorded nothing.
    QCOMPARE(s.program.Book().Corrections().size(), size_t(1));
}

void CorrectScreenTest::realDialogKeepsWhatWasTyped() {
    // The real dialog: a refused value leaves it open, the text as typed and the reason beside it.
    Program p;  // the real Qt dialogs
    AllowImmediateClicks();
    StartJob(p, u"実物"_s);
    EnterReadings(p, kLine.first(4), 0, 4);
    auto* book = p.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    grid.setCurrentIndex(grid.model()->index(3, FsColumn));
    QString shownRefusal;
    QString keptText;
    bool stayedOpen = false;
    int step = 0;
    QTimer driver;
    driver.setInterval(20);
    // The timer fires inside the dialog's own event loop, since CorrectSelectedCell does not
    // return while the dialog is open. It polls every 20 ms for the active modal widget.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) {
            if (modal)
                modal->close();
            return;
        }
        // Anything else (a message after a value taken wrongly) is closed, so the test ends.
        if (dialog->objectName() != u"TextsDialog") {
            dialog->reject();
            return;
        }
        auto* box = dialog->findChild<QLineEdit*>(u"TextsDialogBox0"_s);
        auto* refusal = dialog->findChild<QLabel*>(u"TextsDialogRefusal"_s);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // Once step is past 1, any further TextsDialog is rejected, so a dialog opened again
        // cannot hold the test.
        if (!box || !refusal || !buttons || step > 1) {
            dialog->reject();
            return;
        }
        // Both tries run in one tick. The refused OK leaves the dialog open, so its visibility,
        // refusal label and box are read at once, before 1.3 is accepted.
        if (step++ == 0) {
            box->setText(u"1e3"_s);
            buttons->button(QDialogButtonBox::Ok)->click();
            stayedOpen = dialog->isVisible();
            shownRefusal = refusal->isVisible() ? refusal->text() : QString();
            keptText = box->text();
            box->setText(u"1.3"_s);
            buttons->button(QDialogButtonBox::Ok)->click();
        }
    });
    driver.start();
    // This blocks until the dialog is closed by the driver.
    CorrectSelectedCell(*book, grid, p);
    driver.stop();
    QVERIFY(stayedOpen);
    QVERIFY2(shownRefusal.contains(u"「1e3」"), qPrintable(shownRefusal));
    QCOMPARE(keptText, u"1e3"_s);
    // The accepted 1.3 is shown as 1.300.
    QCOMPARE(grid.CellText(3, FsColumn), u"1.300"_s);
}

void CorrectScreenTest::disagreeingRowPutRight() {
    // Row 4, a turning point, holds IH 106.470 where its GH and BS give 104.993 + 1.467 = 106.460,
    // and the rows after it were worked out from the right value.
    Session s;
    ViewerWith(s, {u"BM|1.500|106.000||104.500"_s, u"1|||0.750|105.250"_s, u"2|||1.010|104.990"_s,
                   u"TP1|1.467|106.470|1.007|104.993"_s, u"3|||0.860|105.600"_s});
    s.dialogs.AnswerQuestion(true);
    // The queued yes lets the disagreeing book be continued.
    ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction")->trigger();
    Flush();
    // The question names the first row found wrong, row 4, by its name TP1.
    QVERIFY2(s.dialogs.questions.value(0).contains(u"行 4（TP1）"),
             qPrintable(s.dialogs.questions.value(0)));
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    Activate(book);

    // Retyping the BS as it stands says so, and where the way to put the row right is.
    grid.setCurrentIndex(grid.model()->index(4, BsColumn));
    s.dialogs.AnswerTexts({u"1.467"_s});
    // Retyping BS as recorded is refused, points to 高さを計算し直す and records no correction.
    QTest::keyClick(book, Qt::Key_F2);
    QCOMPARE(s.dialogs.textsRefusals.size(), 1);
    QVERIFY2(s.dialogs.textsRefusals[0].contains(u"記録された値と同じです") &&
                 s.dialogs.textsRefusals[0].contains(u"高さを計算し直す"),
             qPrintable(s.dialogs.textsRefusals[0]));
    QVERIFY(s.program.Book().Corrections().empty());

    // A row that agrees has nothing to work out again.
    QAction* recompute = ActionOf(book, "RecomputeAction");
    QVERIFY(recompute);
    grid.setCurrentIndex(grid.model()->index(2, FsColumn));
    // Row 2 agrees (106.0 − 1.010 = 104.990), so recomputing only says so in a message.
    recompute->trigger();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"合っています"), qPrintable(s.dialogs.messages[0]));

    // 高さを計算し直す on row 4, after a question naming what is wrong.
    grid.setCurrentIndex(grid.model()->index(4, IhColumn));
    s.dialogs.AnswerQuestion(true);
    // The question names both the recorded IH 106.470 and the worked-out 106.460.
    recompute->trigger();
    QVERIFY2(s.dialogs.questions.back().contains(u"106.470") &&
                 s.dialogs.questions.back().contains(u"106.460"),
             qPrintable(s.dialogs.questions.back()));
    // IH becomes 104.993 + 1.467 = 106.460 and is marked corrected. Row 5 keeps 106.460 − 0.860 =
    // 105.600, since it already rested on that value.
    QCOMPARE(grid.CellText(4, IhColumn), u"106.460"_s);
    QCOMPARE(grid.CellText(5, GhColumn), u"105.600"_s);
    QVERIFY(grid.model()->index(4, IhColumn).data(FieldBookModel::CorrectedRole).toBool());
    QCOMPARE(s.program.Book().CurrentIH().ToDouble(), 106.46);
    const CheckResult checks = CheckFieldBook(s.program.Book());
    QVERIFY(checks.AllHold());

    // The replaced figure is in the record: the list, the 検算 report and the printout.
    QCOMPARE(s.program.Book().Corrections().size(), size_t(1));
    // The single correction is the recomputed IH, shown as 106.470 → 106.460.
    const QString line = CorrectionLine(s.program.Book().Corrections()[0]);
    QVERIFY2(line.contains(u"行 4") && line.contains(u"IH（計算し直し）") &&
                 line.contains(u"106.470 → 106.460"),
             qPrintable(line));
    QVERIFY(CheckReportText(checks, u"x"_s).contains(line));
    // The skip comes after the checks that need no PDF, so those still run without pdftotext.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; ./test.sh installs it");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"book.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(book, FieldBookScreen::kPrintButton);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(
                 QRegularExpression(u"行 4\\s+TP1\\s+IH（計算し直し）\\s+106\\.470 → 106\\.460"_s)),
             qPrintable(text));
}

void CorrectScreenTest::correctionsOfARowTakenBack() {
    Session s;
    StartJob(s.program, u"取消"_s);
    EnterReadings(s.program, kLine.first(4), 0, 4);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    Grid& grid = book->Grid1();
    // Row 4 is station 1, with FS 0.85 corrected to 0.9.
    QVERIFY(s.program.Book().Correct(4, FsColumn, u"0.9"_s).Done());
    // UNDO takes back station 1 (row 4); the next reading recorded is row 4 again.
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    Form* station = s.program.Loaded(ScreenId::Station);
    QVERIFY(station);
    // The FS typed after UNDO is recorded into row 4 again.
    Enter(station, StationScreen::kFsBox, u"0.7"_s);
    Click(station, StationScreen::kNextStationButton);
    Flush();
    QCOMPARE(grid.CellText(4, FsColumn), u"0.700"_s);
    // The new reading is not marked as corrected, though its row was corrected before.
    QVERIFY(!grid.model()->index(4, FsColumn).data(FieldBookModel::CorrectedRole).toBool());
    // The earlier correction stays in the list, marked as taken back, with its 0.850 → 0.900.
    const QString line = CorrectionLine(s.program.Book().Corrections().at(0));
    QVERIFY2(
        line.contains(u"行 4") && line.contains(u"取り消し") && line.contains(u"0.850 → 0.900"),
        qPrintable(line));
}

void CorrectScreenTest::proposalAfterContinuing_data() {
    QTest::addColumn<QStringList>("stations");  // after the benchmark
    QTest::addColumn<QString>("proposed");
    // The proposal follows the last station read as a number. With 4 and then ２ it is 3. After a
    // named station it follows the numbered 4, and with none it is 0.
    QTest::newRow("numbers") << QStringList{u"4"_s, u"5"_s} << u"6"_s;
    QTest::newRow("full-width digits") << QStringList{u"4"_s, u"２"_s} << u"3"_s;
    QTest::newRow("a named station last") << QStringList{u"4"_s, u"BM2"_s} << u"5"_s;
    QTest::newRow("no numbered station") << QStringList{u"BM2"_s} << u"0"_s;
}

void CorrectScreenTest::proposalAfterContinuing() {
    QFETCH(QStringList, stations);
    QFETCH(QString, proposed);
    QStringList rows{u"BM|1.500|101.500||100.000"_s};
    // Each station's FS 1.000 gives 101.5 − 1.0 = 100.500, as recorded, so continuing asks no
    // question.
    for (const QString& name : stations) rows << name + u"|||1.000|100.500"_s;
    Session s;
    ViewerWith(s, rows);
    ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction")->trigger();
    Flush();
    Form* station = s.program.Loaded(ScreenId::Station);
    QVERIFY(station);
    auto* no = station->findChild<QLineEdit*>(QString::fromLatin1(StationScreen::kNoBox));
    QVERIFY(no);
    QCOMPARE(no->text(), proposed);
    // A station put in at the end moves the proposal on the screen too.
    auto* book = s.program.Loaded<FieldBookScreen>();
    Grid& grid = book->Grid1();
    // The last row is selected so the new station goes in at the end.
    grid.setCurrentIndex(grid.model()->index(int(s.program.Book().RowCount() - 1), FsColumn));
    // Two answers, the name ９ and FS 1.1. The full-width nine counts as 9, so both the screen and
    // the book propose 10.
    s.dialogs.AnswerTexts({u"９"_s, u"1.1"_s});
    ActionOf(book, "InsertStationAction")->trigger();
    QCOMPARE(no->text(), u"10"_s);
    QCOMPARE(s.program.Book().NextStationNo(), qint16(10));
}

// QTEST_MAIN supplies main for this test class.
QTEST_MAIN(CorrectScreenTest)
#include "tst_correctscreen.moc"
