// A whole levelling job through the real screens: typed key by key, buttons clicked, the field
// book and the echoes checked at every step.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "core/checks.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/exitquestion.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "testsupport.h"
#include "ui/controls.h"
#include "ui/formsengine.h"

using namespace kovanta;
using namespace kovanta::test;

namespace {

const QString kHeader = QStringLiteral("|BS|IH|FS|GH");

// The one screen among the job's entry screens and the main screen that is loaded, 0 if none or
// several are.
int OnlyEntryScreen(const Program& p) {
    int found = 0;
    for (ScreenId id :
         {ScreenId::TurningPoint, ScreenId::Benchmark, ScreenId::Station, ScreenId::Main}) {
        if (!p.IsLoaded(id))
            continue;
        if (found)
            return 0;
        found = static_cast<int>(id);
    }
    return found;
}

// The keyboard focus moves on with Tab, from the control that holds it.
void PressTab() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

// Types into whatever holds the keyboard focus.
void TypeIntoFocus(const QString& text) {
    Type(QApplication::focusWidget(), text);
}

// The name of the control that holds the keyboard focus (a combo box for its edit field, the
// tab control for its strip).
QString FocusedName() {
    QWidget* w = QApplication::focusWidget();
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

}  // namespace

class JobTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void oneJobStepByStep();
    void oneJobByKeyboardAlone();
    void firstBoxTakesWhatIsTyped_data();
    void firstBoxTakesWhatIsTyped();
    void benchmarkRecordedAtOnce_data();
    void benchmarkRecordedAtOnce();
    void recordedAsTheEchoesStand_data();
    void recordedAsTheEchoesStand();
    void subMillimetreReadingsAddUp();
    void benchmarkNameRecordedExactly_data();
    void benchmarkNameRecordedExactly();
    void turningPointBsBoxWaitsForTheFs();
    void turningPointIhFollowsAnFsChangedAfterBs();
    void fsButtonRecordsNothing();
    void backAbandonsTheJob();
};

void JobTest::oneJobStepByStep() {
    Session s;
    Program& p = s.program;
    Form* main = p.Show(ScreenId::Main);

    // START with a job name: the field book with its header, the benchmark screen beside it.
    ChooseNewJobPage(main);
    QCOMPARE(main->findChild<TabControl*>("SSTab1")->CurrentPage(), 0);
    Enter(main, MainScreen::kJobNameBox, QStringLiteral("survey1"));
    Click(main, MainScreen::kStartButton);
    Flush();
    QVERIFY(!p.IsLoaded(ScreenId::Main));
    QCOMPARE(p.JobName, QStringLiteral("survey1"));
    Form* book = p.Loaded(ScreenId::FieldBook);
    QVERIFY(book && book->isVisible());
    QCOMPARE(BookRows(p), QStringList{kHeader});
    QCOMPARE(p.Book().RowCount(), 1);
    QCOMPARE(Caption(book, FieldBookScreen::kJobLabel), QStringLiteral("survey1"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    QVERIFY(bench && bench->isVisible());
    QCOMPARE(Caption(bench, BenchmarkScreen::kJobLabel), QStringLiteral("survey1"));
    QCOMPARE(Caption(bench, BenchmarkScreen::kIhEcho), QStringLiteral("0"));

    // Benchmark: the IH echo follows every keystroke in either box.
    Enter(bench, BenchmarkScreen::kNameBox, QStringLiteral("KBM"));
    QCOMPARE(
        EchoTrail(bench, BenchmarkScreen::kGhBox, BenchmarkScreen::kIhEcho, QStringLiteral("100")),
        (QStringList{"0", "1", "10", "100"}));
    QCOMPARE(
        EchoTrail(bench, BenchmarkScreen::kBsBox, BenchmarkScreen::kIhEcho, QStringLiteral("1.5")),
        (QStringList{"100", "101", "101", "101.5"}));
    Click(bench, BenchmarkScreen::kNextTurningButton);  // NEXT TP→
    Flush();
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 101.5);
    QCOMPARE(BookRows(p), (QStringList{kHeader, "KBM|1.500|101.500||100.000"}));
    QCOMPARE(p.Book().RowCount(), 2);
    QCOMPARE(OnlyEntryScreen(p), 2);

    // Turning point: the echoes open at the current IH (FS and BS "0"); the FS gives the GH
    // and opens the BS box, the IH follows the GH and then the BS.
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    QVERIFY(tp->isVisible());
    QCOMPARE(Caption(tp, TurningPointScreen::kJobLabel), QStringLiteral("survey1"));
    QCOMPARE(Caption(tp, TurningPointScreen::kGhEcho), QStringLiteral("101.5"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("101.5"));
    QVERIFY(!tp->Control<QLineEdit>("Text1")->isEnabled());
    Enter(tp, TurningPointScreen::kNameBox, QStringLiteral("TP1"));
    QCOMPARE(EchoTrail(tp, TurningPointScreen::kFsBox, TurningPointScreen::kGhEcho,
                       QStringLiteral("2.25")),
             (QStringList{"101.5", "99.5", "99.5", "99.3", "99.25"}));
    QVERIFY(tp->Control<QLineEdit>("Text1")->isEnabled());
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("99.25"));
    QCOMPARE(EchoTrail(tp, TurningPointScreen::kBsBox, TurningPointScreen::kIhEcho,
                       QStringLiteral("1.1")),
             (QStringList{"99.25", "100.25", "100.25", "100.35"}));
    Click(tp, TurningPointScreen::kNextStationButton);  // NEXT→
    Flush();
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 100.35);
    QCOMPARE(BookRows(p), (QStringList{kHeader, "KBM|1.500|101.500||100.000",
                                       "TP1|1.100|100.350|2.250|99.250"}));
    QCOMPARE(OnlyEntryScreen(p), 4);

    // Station: proposed number 0, the GH echo from the current IH (FS "0" at first).
    Form* station = p.Loaded(ScreenId::Station);
    QVERIFY(station->isVisible());
    QCOMPARE(Caption(station, StationScreen::kJobLabel), QStringLiteral("survey1"));
    QCOMPARE(Caption(station, StationScreen::kNoBox), QStringLiteral("0"));
    QCOMPARE(Caption(station, StationScreen::kGhEcho), QStringLiteral("100.35"));
    QCOMPARE(
        EchoTrail(station, StationScreen::kFsBox, StationScreen::kGhEcho, QStringLiteral("1.2")),
        (QStringList{"100.35", "99.35", "99.35", "99.15"}));
    Click(station, StationScreen::kNextStationButton);  // NEXT→
    Flush();
    const QStringList recorded{kHeader, "KBM|1.500|101.500||100.000",
                               "TP1|1.100|100.350|2.250|99.250", "0|||1.200|99.150"};
    QCOMPARE(BookRows(p), recorded);
    QCOMPARE(p.Book().RowCount(), 4);
    QCOMPARE(p.Book().NextStationNo(), 1);
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 100.35);
    QCOMPARE(OnlyEntryScreen(p), 4);
    station = p.Loaded(ScreenId::Station);
    QCOMPARE(Caption(station, StationScreen::kNoBox), QStringLiteral("1"));
    QCOMPARE(Caption(station, StationScreen::kFsBox), QStringLiteral("0"));
    QCOMPARE(Caption(station, StationScreen::kGhEcho), QStringLiteral("100.35"));

    // FINISH: the buttons go, the entry screen goes, the finish screen comes.
    Click(book, FieldBookScreen::kFinishButton);
    Flush();
    QVERIFY(!book->Control<QWidget>("Frame1")->isVisible());
    QVERIFY(!book->Control<QWidget>("SSCommand1")->isVisible());
    QVERIFY(!book->Control<QWidget>("SSCommand2")->isVisible());
    QCOMPARE(OnlyEntryScreen(p), 0);
    QVERIFY(!p.IsLoaded(ScreenId::Station));
    Form* finish = p.Loaded(ScreenId::Finish);
    QVERIFY(finish && finish->isVisible());
    QCOMPARE(BookRows(p), recorded);

    // END, then YES: the job is gone and the main screen is back as at its first showing.
    Click(finish, FinishScreen::kEndButton);
    Flush();
    QVERIFY(!p.IsLoaded(ScreenId::Finish));
    Form* confirm = p.Loaded(ScreenId::ExitQuestion);
    QVERIFY(confirm && confirm->isVisible());
    Click(confirm, ExitQuestion::kYesButton);
    Flush();
    QVERIFY(!p.IsLoaded(ScreenId::ExitQuestion));
    QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    main = p.Loaded(ScreenId::Main);
    QVERIFY(main && main->isVisible());
    QCOMPARE(Caption(main, MainScreen::kJobNameBox), QString());
    QCOMPARE(main->findChild<TabControl*>("SSTab1")->CurrentPage(), 1);
    QCOMPARE(p.Book().NextStationNo(), 0);
    QVERIFY(!p.HasEnded());
}

void JobTest::oneJobByKeyboardAlone() {
    // Tab moves on, Space presses the focused button, the arrow keys turn the tab pages.
    Session s;
    Program& p = s.program;
    Form* main = p.Show(ScreenId::Main);
    QVERIFY(QTest::qWaitForWindowActive(main));
    QCOMPARE(FocusedName(), QStringLiteral("SSTab1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(main->findChild<TabControl*>("SSTab1")->CurrentPage(), 0);
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("Text1"));
    TypeIntoFocus(QStringLiteral("keys"));
    PressTab();  // END comes before START
    QCOMPARE(FocusedName(), QStringLiteral("SSCommand1"));
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("SSCommand2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Flush();
    QCOMPARE(p.JobName, QStringLiteral("keys"));

    // Benchmark: name, BS, GH, then NEXT TP→.
    Form* bench = p.Loaded(ScreenId::Benchmark);
    QVERIFY(bench);
    QVERIFY(QTest::qWaitForWindowActive(bench));
    QCOMPARE(FocusedName(), QStringLiteral("Combo1"));
    TypeIntoFocus(QStringLiteral("BM"));
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("Text2"));
    TypeIntoFocus(QStringLiteral("1.5"));  // the box's "0" is selected on the way in
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("Text1"));
    TypeIntoFocus(QStringLiteral("100"));
    QCOMPARE(Caption(bench, BenchmarkScreen::kBsBox), QStringLiteral("1.5"));
    QCOMPARE(Caption(bench, BenchmarkScreen::kGhBox), QStringLiteral("100"));
    QCOMPARE(Caption(bench, BenchmarkScreen::kIhEcho), QStringLiteral("101.5"));
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("SSCommand3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Flush();
    QCOMPARE(BookRows(p), (QStringList{kHeader, "BM|1.500|101.500||100.000"}));

    // Turning point: FS first, then the BS box that it opened, then past FS and TP→ to NEXT→.
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    QVERIFY(tp);
    QVERIFY(QTest::qWaitForWindowActive(tp));
    QCOMPARE(FocusedName(), QStringLiteral("Text2"));
    TypeIntoFocus(QStringLiteral("2.25"));  // the box's own text: firstBoxTakesWhatIsTyped
    QCOMPARE(Caption(tp, TurningPointScreen::kGhEcho), QStringLiteral("99.25"));
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("Text1"));
    TypeIntoFocus(QStringLiteral("1.1"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("100.35"));
    PressTab();
    PressTab();
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("SSCommand1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Flush();

    // Station: past the proposed number to the FS, then past TP→ to NEXT→.
    Form* station = p.Loaded(ScreenId::Station);
    QVERIFY(station);
    QVERIFY(QTest::qWaitForWindowActive(station));
    QCOMPARE(FocusedName(), QStringLiteral("Text2"));
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("Text1"));
    TypeIntoFocus(QStringLiteral("1.2"));
    QCOMPARE(Caption(station, StationScreen::kFsBox), QStringLiteral("1.2"));
    QCOMPARE(Caption(station, StationScreen::kGhEcho), QStringLiteral("99.15"));
    PressTab();
    PressTab();
    QCOMPARE(FocusedName(), QStringLiteral("SSCommand1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Flush();
    QCOMPARE(BookRows(p), (QStringList{kHeader, "BM|1.500|101.500||100.000",
                                       "|1.100|100.350|2.250|99.250", "0|||1.200|99.150"}));
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("1"));
}

void JobTest::firstBoxTakesWhatIsTyped_data() {
    // The box that holds the focus when an entry screen opens shows "0" or the proposed number;
    // a reading typed there at once must replace it, as it does in a box reached with Tab.
    QTest::addColumn<QString>("benchButton");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("turning point FS") << "SSCommand3" << "Text2" << "0";
    QTest::newRow("station No.")      << "SSCommand1" << "Text2" << "3";
    // clang-format on
}

void JobTest::firstBoxTakesWhatIsTyped() {
    QFETCH(QString, benchButton);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("first box"));
    p.Book().SetNextStationNo(3);  // as after station 2
    Click(p.Loaded(ScreenId::Benchmark), qPrintable(benchButton));
    Flush();
    Form* entry =
        p.Loaded(p.IsLoaded(ScreenId::TurningPoint) ? ScreenId::TurningPoint : ScreenId::Station);
    QVERIFY(QTest::qWaitForWindowActive(entry));
    QCOMPARE(FocusedName(), box);
    QCOMPARE(Caption(entry, qPrintable(box)), shown);
    TypeIntoFocus(QStringLiteral("5"));
    // Typing replaces the proposal: 50 or 35 would be a wrong reading recorded without a sign.
    QCOMPARE(Caption(entry, qPrintable(box)), QStringLiteral("5"));
}

void JobTest::benchmarkRecordedAtOnce_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("next");
    QTest::newRow("NEXT→ to the stations") << "SSCommand1" << 4;
    QTest::newRow("NEXT TP→ to the turning points") << "SSCommand3" << 2;
}

void JobTest::benchmarkRecordedAtOnce() {
    // Nothing typed: the design-time "0" echo is what is recorded, not a sum of the boxes.
    QFETCH(QString, button);
    QFETCH(int, next);
    Session s;
    s.program.Book().SetCurrentIH(Decimal::FromInteger(42));  // left by an earlier job
    StartJob(s.program, QStringLiteral("quick"));
    Click(s.program.Loaded(ScreenId::Benchmark), qPrintable(button));
    Flush();
    QCOMPARE(BookRows(s.program), (QStringList{kHeader, "|0.000|0.000||0.000"}));
    QCOMPARE(s.program.Book().CurrentIH().ToDouble(), 0.0);
    QCOMPARE(s.program.Book().RowCount(), 2);
    QCOMPARE(OnlyEntryScreen(s.program), next);
}

void JobTest::recordedAsTheEchoesStand_data() {
    // The echoes are worked out as the screen opens, from the current IH and the boxes' "0", so
    // a row recorded without typing still follows from the IH; what they hold at the click is
    // what is recorded. The benchmark is GH 100, BS 1.5 (IH 101.5).
    QTest::addColumn<QString>("benchButton");  // how the benchmark screen is left
    QTest::addColumn<QString>("fs");           // typed into the FS box; null: not touched
    QTest::addColumn<QString>("recordButton");
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("ihAfter");
    // clang-format off
    QTest::newRow("station, FS left at 0")
        << "SSCommand1" << QString() << "SSCommand1" << "0|||0.000|101.500" << 101.5;
    QTest::newRow("station, FS typed")
        << "SSCommand1" << "1.2" << "SSCommand2" << "0|||1.200|100.300" << 101.5;
    QTest::newRow("turning point, nothing typed")
        << "SSCommand3" << QString() << "SSCommand1" << "|0.000|101.500|0.000|101.500" << 101.5;
    QTest::newRow("turning point, FS typed, BS never")
        << "SSCommand3" << "2.25" << "SSCommand2" << "|0.000|99.250|2.250|99.250" << 99.25;
    // clang-format on
}

void JobTest::recordedAsTheEchoesStand() {
    QFETCH(QString, benchButton);
    QFETCH(QString, fs);
    QFETCH(QString, recordButton);
    QFETCH(QString, row);
    QFETCH(double, ihAfter);
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("echoes"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, qPrintable(benchButton));
    Flush();
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 101.5);

    const bool station = p.IsLoaded(ScreenId::Station);
    Form* entry = p.Loaded(station ? ScreenId::Station : ScreenId::TurningPoint);
    QVERIFY(entry);
    const char* fsBox = station ? "Text1" : "Text2";
    const QStringList echoes = station ? QStringList{"Label6"} : QStringList{"Label8", "Label7"};
    for (const QString& echo : echoes) QCOMPARE(Caption(entry, qPrintable(echo)), "101.5");
    if (!fs.isNull())
        Enter(entry, fsBox, fs);
    Click(entry, qPrintable(recordButton));
    Flush();
    QCOMPARE(BookRows(p).value(2), row);
    QCOMPARE(p.Book().RowCount(), 3);
    QCOMPARE(p.Book().CurrentIH().ToDouble(), ihAfter);
}

// Readings typed to 0.1 mm are recorded as their cells show them, and IH and GH follow from those
// cells exactly: the book passes its own 検算, and UNDO goes back to the IH the book showed.
void JobTest::subMillimetreReadingsAddUp() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("0.1 mm"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100.0005"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kNextTurningButton);
    Flush();
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    QVERIFY(tp);
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("1.2345"));
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("0.5555"));
    Click(tp, TurningPointScreen::kNextStationButton);
    Flush();
    Form* station = p.Loaded(ScreenId::Station);
    QVERIFY(station);
    Enter(station, StationScreen::kFsBox, QStringLiteral("0.0004"));
    Click(station, StationScreen::kNextStationButton);
    Flush();
    const QStringList rows = BookRows(p);
    QCOMPARE(rows.size(), 4);
    QVERIFY2(rows[1].endsWith(QStringLiteral("|1.500|101.501||100.001")), qPrintable(rows[1]));
    QVERIFY2(rows[2].endsWith(QStringLiteral("|0.556|100.822|1.235|100.266")), qPrintable(rows[2]));
    QCOMPARE(rows[3], QStringLiteral("0|||0.000|100.822"));
    const CheckResult r = CheckFieldBook(p.Book());
    QVERIFY2(r.AllHold(), qPrintable(CheckReportText(r, QStringLiteral("0.1 mm"))));
    QCOMPARE(r.arithmeticTolerance.Sign(), 0);

    Click(p.Loaded(ScreenId::FieldBook), "SSCommand2");  // UNDO: the station
    Flush();
    Click(p.Loaded(ScreenId::FieldBook), "SSCommand2");  // UNDO: the turning point
    Flush();
    QCOMPARE(p.Book().CurrentIH().ToText(), QStringLiteral("101.501"));
}

void JobTest::benchmarkNameRecordedExactly_data() {
    QTest::addColumn<int>("pick");  // item picked from the list; -1: typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");
    // clang-format off
    QTest::newRow("仮 picked")   << 2  << QString() << "仮";
    QTest::newRow("KBM picked")  << 0  << QString() << "KBM";
    QTest::newRow("仮 typed")    << -1 << "仮"      << "仮";
    QTest::newRow("BM1 typed")   << -1 << "BM1"     << "BM1";
    QTest::newRow("spaces kept") << -1 << " BM 2 "  << " BM 2 ";
    // clang-format on
}

void JobTest::benchmarkNameRecordedExactly() {
    QFETCH(int, pick);
    QFETCH(QString, typed);
    QFETCH(QString, recorded);
    Session s;
    StartJob(s.program, QStringLiteral("names"));
    Form* bench = s.program.Loaded(ScreenId::Benchmark);
    auto* combo = bench->Control<QComboBox>("Combo1");
    QCOMPARE(combo->currentText(), QString());
    if (pick >= 0) {
        // Opened with Alt+Down on its first item, walked with the arrow keys, taken with Enter.
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        for (int i = 0; i < pick; ++i) QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    } else {
        Enter(bench, BenchmarkScreen::kNameBox, typed);
    }
    QCOMPARE(combo->currentText(), recorded);
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
    QCOMPARE(BookRows(s.program).value(1), recorded + "|0.000|0.000||0.000");
}

void JobTest::turningPointBsBoxWaitsForTheFs() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("bs"));
    Click(p.Loaded(ScreenId::Benchmark), "SSCommand3");
    Flush();
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    auto* bs = tp->Control<QLineEdit>("Text1");
    QVERIFY(!bs->isEnabled());
    QTest::mouseClick(bs, Qt::LeftButton);
    QTest::keyClicks(bs, "7");
    QCOMPARE(bs->text(), QStringLiteral("0"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("0"));

    // Any change of the FS opens it, even one that only empties the box, and it stays open.
    Enter(tp, TurningPointScreen::kFsBox, QString());
    QVERIFY(bs->isEnabled());
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("0"));
    QVERIFY(bs->isEnabled());
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("7"));
    QCOMPARE(bs->text(), QStringLiteral("7"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho),
             QStringLiteral("7"));  // GH 0 (IH 0 - FS 0) + BS 7
}

void JobTest::turningPointIhFollowsAnFsChangedAfterBs() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("late fs"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("10"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kNextTurningButton);
    Flush();
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("2.25"));
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("1.1"));
    QCOMPARE(Caption(tp, TurningPointScreen::kGhEcho), QStringLiteral("9.25"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("10.35"));
    // A corrected FS moves the IH with the GH: the row must keep IH = GH + BS.
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("2.5"));
    QCOMPARE(Caption(tp, TurningPointScreen::kGhEcho), QStringLiteral("9"));
    QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), QStringLiteral("10.1"));
    Click(tp, TurningPointScreen::kNextTurningButton);  // " TP→"
    Flush();
    QCOMPARE(BookRows(p).value(2), QStringLiteral("|1.100|10.100|2.500|9.000"));
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 10.1);

    // " TP→" shows the screen anew: its boxes as at the first showing, its echoes at the new IH.
    Form* again = p.Loaded(ScreenId::TurningPoint);
    QVERIFY(again && again != tp);
    QCOMPARE(Caption(again, "Combo1"), QString());
    QCOMPARE(Caption(again, "Text2"), QStringLiteral("0"));
    QCOMPARE(Caption(again, "Text1"), QStringLiteral("0"));
    QCOMPARE(Caption(again, "Label8"), QStringLiteral("10.1"));
    QCOMPARE(Caption(again, "Label7"), QStringLiteral("10.1"));
    QVERIFY(!again->Control<QLineEdit>("Text1")->isEnabled());
}

void JobTest::fsButtonRecordsNothing() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("skip"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kNextTurningButton);
    Flush();
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    Enter(tp, TurningPointScreen::kNameBox, QStringLiteral("TP1"));
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("2.25"));
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("1.1"));
    Click(tp, TurningPointScreen::kToStationsButton);  // "FS"
    Flush();
    QCOMPARE(BookRows(p), (QStringList{kHeader, "|1.500|101.500||100.000"}));
    QCOMPARE(p.Book().RowCount(), 2);
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 101.5);
    QCOMPARE(OnlyEntryScreen(p), 4);
    Form* station = p.Loaded(ScreenId::Station);
    Enter(station, StationScreen::kFsBox, QStringLiteral("1"));
    QCOMPARE(Caption(station, StationScreen::kGhEcho), QStringLiteral("100.5"));
}

void JobTest::backAbandonsTheJob() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("first"));
    QPointer<Form> book = p.Loaded(ScreenId::FieldBook);
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kNameBox, QStringLiteral("BM"));
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kBackButton);  // "← BACK"
    Flush();
    QVERIFY(!book);
    QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(OnlyEntryScreen(p), 10);
    QVERIFY(p.Loaded(ScreenId::Main)->isVisible());

    // A new job starts from an empty field book.
    StartJob(p, QStringLiteral("second"));
    Flush();
    QCOMPARE(BookRows(p), QStringList{kHeader});
    QCOMPARE(p.Book().RowCount(), 1);
    QCOMPARE(p.JobName, QStringLiteral("second"));
    QCOMPARE(OnlyEntryScreen(p), 3);
    Click(p.Loaded(ScreenId::Benchmark), "SSCommand1");
    Flush();
    QCOMPARE(BookRows(p), (QStringList{kHeader, "|0.000|0.000||0.000"}));
}

QTEST_MAIN(JobTest)
#include "tst_job.moc"
