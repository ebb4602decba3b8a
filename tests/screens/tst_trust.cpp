// Ordinary use never records a wrong or altered row: double clicks, Enter on a button, a key held
// down, name boxes, the turning point's IH, a new job after an old one, clicks while a screen
// appears.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <functional>

#include "jobsteps.h"
#include "screens/form1.h"
#include "screens/program.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;

namespace {

using Action = std::function<void(Program&)>;

const QString kHeader = QStringLiteral("|BS|IH|FS|GH");
const QString kBenchmark = QStringLiteral("BM|1.500|101.500||100.000");

QWidget* Screen(Program& p, ScreenId id) {
    QWidget* form = p.Loaded(id);
    Q_ASSERT_X(form, "Screen", "screen not loaded");
    return form;
}

QAbstractButton* Button(Program& p, ScreenId id, const char* name) {
    auto* button = Screen(p, id)->findChild<QAbstractButton*>(QString::fromUtf8(name));
    Q_ASSERT_X(button, "Button", name);
    return button;
}

// A key press on a button that has the focus, as a keyboard user gives it.
void Press(Program& p, ScreenId id, const char* name, Qt::Key key = Qt::Key_Space,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QAbstractButton* button = Button(p, id, name);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, key, modifiers);
    Flush();
}

// The key held down on a focused button: the press, the auto-repeats, the release.
void Hold(Program& p, ScreenId id, const char* name, Qt::Key key) {
    QAbstractButton* button = Button(p, id, name);
    button->setFocus(Qt::TabFocusReason);
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QTest::simulateEvent(button, true, key, Qt::NoModifier, text, false);
    for (int i = 0; i < 5; ++i) {
        QTest::simulateEvent(button, false, key, Qt::NoModifier, text, true);
        QTest::simulateEvent(button, true, key, Qt::NoModifier, text, true);
    }
    QTest::simulateEvent(button, false, key, Qt::NoModifier, text, false);
    Flush();
}

// Waits until buttons that are showing now take mouse clicks again.
void WaitOutDoubleClickInterval() {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
}

// One press and release through the window system at a point of the screen, reaching whatever
// window lies there now, as a real mouse does.
void ClickAt(const QPoint& global, ulong timestamp) {
    QWidget* top = QApplication::activeWindow();
    if (!top || !top->isVisible() || !top->frameGeometry().contains(global)) {
        QWidget* under = QApplication::widgetAt(global);
        top = under ? under->window() : nullptr;
    }
    QVERIFY2(top, "no window under the pointer");
    QWindow* window = top->windowHandle();
    const QPointF local = window->mapFromGlobal(global);
    const int ms = static_cast<int>(timestamp);
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, ms);
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, ms);
    Flush();
}

enum class Second { DoubleClick, SingleClick };

// Two clicks at the same place on a screen that has been up a while: the first on `name`, the
// second on whatever its click brought there. Qt takes them as a double click, or as two single
// clicks (as it does when the pointer moves a few pixels between them). `at` is a point in the
// button (its centre when null), `lands` the button the second click must meet there.
void ClickTwice(Program& p, ScreenId id, const char* name, Second second, QPoint at = {},
                ScreenId landsOn = ScreenId::Form1, const char* lands = nullptr) {
    static ulong timestamp = 1'000'000;
    WaitOutDoubleClickInterval();
    QAbstractButton* button = Button(p, id, name);
    const QPoint global = button->mapToGlobal(at.isNull() ? button->rect().center() : at);
    timestamp += 100'000;
    ClickAt(global, timestamp);
    if (lands) {
        // The test means something only if the second click really meets that button.
        QAbstractButton* beneath = Button(p, landsOn, lands);
        QVERIFY2(QRect(beneath->mapToGlobal(QPoint()), beneath->size()).contains(global), lands);
    }
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    timestamp += second == Second::DoubleClick ? 40 : static_cast<ulong>(interval) + 1;
    ClickAt(global, timestamp);
}

// The running job's benchmark screen as the table starts from: "BM", GH 100, BS 1.5.
void FillBenchmark(Program& p) {
    QWidget* bench = Screen(p, ScreenId::Form3);
    Enter(bench, "Combo1", QStringLiteral("BM"));
    Enter(bench, "Text1", QStringLiteral("100"));
    Enter(bench, "Text2", QStringLiteral("1.5"));
}

void ToStations(Program& p) {
    Press(p, ScreenId::Form3, "SSCommand1");
}
void ToTurningPoint(Program& p) {
    Press(p, ScreenId::Form3, "SSCommand3");
}

void TypeStation(Program& p, const char* fs) {
    Enter(Screen(p, ScreenId::Form4), "Text1", QString::fromUtf8(fs));
}

void TypeTurningPoint(Program& p, const char* fs, const char* bs) {
    QWidget* tp = Screen(p, ScreenId::Form2);
    Enter(tp, "Text2", QString::fromUtf8(fs));
    if (bs)
        Enter(tp, "Text1", QString::fromUtf8(bs));
}

// START on the main screen by keyboard, so that no click waits for the screen to settle.
void StartByKeyboard(Program& p, const QString& name) {
    QWidget* main = Screen(p, ScreenId::Form10);
    ChooseNewJobPage(main);
    Enter(main, "Text1", name);
    Press(p, ScreenId::Form10, "SSCommand2");
}

}  // namespace

Q_DECLARE_METATYPE(Action)

class TrustTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void ordinaryActions_data();
    void ordinaryActions();
    void nameBoxes_data();
    void nameBoxes();
    void clickDuringSplashHandOver();

  private:
    int platformInterval_ = 0;
};

void TrustTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    platformInterval_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The clicks "at once" below come a few milliseconds apart, but a slow (sanitizer) build
    // needs some room; a platform that offers very little gets a little more.
    platformInterval_ = qMax(platformInterval_, 250);
}

void TrustTest::ordinaryActions_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("rows");  // below the header
    QTest::addColumn<ScreenId>("next");     // the entry screen the job goes on with
    QTest::addColumn<QString>("echo");      // its GH echo for an FS of 1

    const QString station = QStringLiteral("0|||1.200|100.300");
    const QString tp = QStringLiteral("TP1|0.500|101.700|0.300|101.200");
    auto turningPoint = [](Program& p) {
        ToTurningPoint(p);
        TypeTurningPoint(p, "0.3", "0.5");
        Enter(Screen(p, ScreenId::Form2), "Combo1", QStringLiteral("TP1"));
    };

    // Mouse double clicks: the second click lands on the screen the first one brought up.
    QTest::newRow("benchmark, double click NEXT→") << Action([](Program& p) {
        ClickTwice(p, ScreenId::Form3, "SSCommand1", Second::DoubleClick, {49, 19}, ScreenId::Form4,
                   "SSCommand1");
    }) << QStringList{kBenchmark} << ScreenId::Form4
                                                   << "100.5";
    QTest::newRow("benchmark, double click NEXT TP→") << Action([](Program& p) {
        ClickTwice(p, ScreenId::Form3, "SSCommand3", Second::DoubleClick, {52, 21}, ScreenId::Form2,
                   "SSCommand2");
    }) << QStringList{kBenchmark} << ScreenId::Form2 << "100.5";
    QTest::newRow("station FS 1.2, double click TP→") << Action([](Program& p) {
        ToStations(p);
        TypeStation(p, "1.2");
        ClickTwice(p, ScreenId::Form4, "SSCommand2", Second::DoubleClick, {}, ScreenId::Form2,
                   "SSCommand2");
    }) << QStringList{kBenchmark, station} << ScreenId::Form2
                                                      << "100.5";
    QTest::newRow("station FS 1.2, double click NEXT→") << Action([](Program& p) {
        ToStations(p);
        TypeStation(p, "1.2");
        ClickTwice(p, ScreenId::Form4, "SSCommand1", Second::DoubleClick, {}, ScreenId::Form4,
                   "SSCommand1");
    }) << QStringList{kBenchmark, station} << ScreenId::Form4
                                                        << "100.5";
    QTest::newRow("station FS 1.2, TP→ clicked twice at once, not as a double click")
        << Action([](Program& p) {
               ToStations(p);
               TypeStation(p, "1.2");
               ClickTwice(p, ScreenId::Form4, "SSCommand2", Second::SingleClick, {},
                          ScreenId::Form2, "SSCommand2");
           })
        << QStringList{kBenchmark, station} << ScreenId::Form2 << "100.5";
    QTest::newRow("turning point, double click \" TP→\"") << Action([turningPoint](Program& p) {
        turningPoint(p);
        ClickTwice(p, ScreenId::Form2, "SSCommand2", Second::DoubleClick, {}, ScreenId::Form2,
                   "SSCommand2");
    }) << QStringList{kBenchmark, tp} << ScreenId::Form2 << "100.7";
    QTest::newRow("turning point, double click NEXT→") << Action([turningPoint](Program& p) {
        turningPoint(p);
        ClickTwice(p, ScreenId::Form2, "SSCommand1", Second::DoubleClick, {}, ScreenId::Form4,
                   "SSCommand1");
    }) << QStringList{kBenchmark, tp} << ScreenId::Form4
                                                       << "100.7";
    QTest::newRow("two stations, double click UNDO") << Action([](Program& p) {
        ToStations(p);
        TypeStation(p, "1.2");
        Press(p, ScreenId::Form4, "SSCommand1");
        TypeStation(p, "1.4");
        Press(p, ScreenId::Form4, "SSCommand1");
        ClickTwice(p, ScreenId::Form7, "SSCommand2", Second::DoubleClick);
    }) << QStringList{kBenchmark, station} << ScreenId::Form4
                                                     << "100.5";
    QTest::newRow("two stations, deliberate clicks on NEXT→ after the interval")
        << Action([](Program& p) {
               ToStations(p);
               TypeStation(p, "1.2");
               WaitOutDoubleClickInterval();
               QTest::mouseClick(Button(p, ScreenId::Form4, "SSCommand1"), Qt::LeftButton);
               Flush();
               TypeStation(p, "1.4");
               WaitOutDoubleClickInterval();
               QTest::mouseClick(Button(p, ScreenId::Form4, "SSCommand1"), Qt::LeftButton);
               Flush();
           })
        << QStringList{kBenchmark, station, "1|||1.400|100.100"} << ScreenId::Form4 << "100.5";

    // The keyboard: Return and Enter press a button as Space does; a held key presses it once.
    QTest::newRow("station FS 1.2, Return on TP→") << Action([](Program& p) {
        ToStations(p);
        TypeStation(p, "1.2");
        Press(p, ScreenId::Form4, "SSCommand2", Qt::Key_Return);
    }) << QStringList{kBenchmark, station} << ScreenId::Form2
                                                   << "100.5";
    QTest::newRow("turning point, keypad Enter on NEXT→") << Action([turningPoint](Program& p) {
        turningPoint(p);
        Press(p, ScreenId::Form2, "SSCommand1", Qt::Key_Enter, Qt::KeypadModifier);
    }) << QStringList{kBenchmark, tp} << ScreenId::Form4 << "100.7";
    QTest::newRow("benchmark, Return on NEXT TP→")
        << Action([](Program& p) { Press(p, ScreenId::Form3, "SSCommand3", Qt::Key_Return); })
        << QStringList{kBenchmark} << ScreenId::Form2 << "100.5";
    QTest::newRow("station FS 1.2, Return held down on NEXT→") << Action([](Program& p) {
        ToStations(p);
        TypeStation(p, "1.2");
        Hold(p, ScreenId::Form4, "SSCommand1", Qt::Key_Return);
    }) << QStringList{kBenchmark, station} << ScreenId::Form4 << "100.5";
    QTest::newRow("turning point, Space held down on \" TP→\"")
        << Action([turningPoint](Program& p) {
               turningPoint(p);
               Hold(p, ScreenId::Form2, "SSCommand2", Qt::Key_Space);
           })
        << QStringList{kBenchmark, tp} << ScreenId::Form2 << "100.7";

    // What is recorded follows from the boxes as they stand, typed or not.
    QTest::newRow("turning point recorded untouched") << Action([](Program& p) {
        ToTurningPoint(p);
        Press(p, ScreenId::Form2, "SSCommand2");
    }) << QStringList{kBenchmark, "|0.000|101.500|0.000|101.500"}
                                                      << ScreenId::Form2 << "100.5";
    QTest::newRow("station recorded untouched") << Action([](Program& p) {
        ToStations(p);
        Press(p, ScreenId::Form4, "SSCommand1");
    }) << QStringList{kBenchmark, "0|||0.000|101.500"}
                                                << ScreenId::Form4 << "100.5";
    QTest::newRow("turning point FS 0.3, BS 0.5, then FS 0.4") << Action([](Program& p) {
        ToTurningPoint(p);
        TypeTurningPoint(p, "0.3", "0.5");
        TypeTurningPoint(p, "0.4", nullptr);
        Press(p, ScreenId::Form2, "SSCommand2");
    }) << QStringList{kBenchmark, "|0.500|101.600|0.400|101.100"}
                                                               << ScreenId::Form2 << "100.6";
    QTest::newRow("turning point FS 0.3, BS never typed") << Action([](Program& p) {
        ToTurningPoint(p);
        TypeTurningPoint(p, "0.3", nullptr);
        Press(p, ScreenId::Form2, "SSCommand1");
    }) << QStringList{kBenchmark, "|0.000|101.200|0.300|101.200"}
                                                          << ScreenId::Form4 << "100.2";

    // A station undone is read again under its own number.
    auto threeStations = [](Program& p) {
        ToStations(p);
        for (const char* fs : {"1.2", "1.4", "1.6"}) {
            TypeStation(p, fs);
            Press(p, ScreenId::Form4, "SSCommand1");
        }
    };
    QTest::newRow("three stations, UNDO, the last one read again")
        << Action([threeStations](Program& p) {
               threeStations(p);
               Press(p, ScreenId::Form7, "SSCommand2");
               TypeStation(p, "1.7");
               Press(p, ScreenId::Form4, "SSCommand1");
           })
        << QStringList{kBenchmark, station, "1|||1.400|100.100", "2|||1.700|99.800"}
        << ScreenId::Form4 << "100.5";
    QTest::newRow("three stations, UNDO pressed twice, the last two read again")
        << Action([threeStations](Program& p) {
               threeStations(p);
               Press(p, ScreenId::Form7, "SSCommand2");
               Press(p, ScreenId::Form7, "SSCommand2");
               TypeStation(p, "1.5");
               Press(p, ScreenId::Form4, "SSCommand1");
           })
        << QStringList{kBenchmark, station, "1|||1.500|100.000"} << ScreenId::Form4 << "100.5";

    // A new job owes nothing to the one before it.
    QTest::newRow("new job after one at IH 101.5, FINISH at once, BACK→") << Action([](Program& p) {
        ToStations(p);
        Press(p, ScreenId::Form7, "SSCommand1");  // FINISH
        Press(p, ScreenId::Form5, "SSCommand3");  // END
        Press(p, ScreenId::Form6, "SSCommand1");  // YES
        StartByKeyboard(p, QStringLiteral("next"));
        Press(p, ScreenId::Form7, "SSCommand1");  // FINISH
        Press(p, ScreenId::Form5, "SSCommand4");  // BACK→
        QCOMPARE(Caption(Screen(p, ScreenId::Form4), "Text2"), QStringLiteral("0"));
    }) << QStringList{} << ScreenId::Form4 << "-1";
}

void TrustTest::ordinaryActions() {
    QFETCH(Action, action);
    QFETCH(QStringList, rows);
    QFETCH(ScreenId, next);
    QFETCH(QString, echo);

    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("trust"));
    Flush();
    FillBenchmark(p);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(platformInterval_);

    action(p);
    if (QTest::currentTestFailed())
        return;
    Flush();

    rows.prepend(kHeader);
    QCOMPARE(BookRows(p), rows);
    const bool stations = next == ScreenId::Form4;
    QVERIFY(p.IsLoaded(next));
    QVERIFY(!p.IsLoaded(stations ? ScreenId::Form2 : ScreenId::Form4));
    QVERIFY(!p.IsLoaded(ScreenId::Form3));
    QWidget* screen = p.Loaded(next);
    Enter(screen, stations ? "Text1" : "Text2", QStringLiteral("1"));
    QCOMPARE(Caption(screen, stations ? "Label6" : "Label8"), echo);
}

void TrustTest::nameBoxes_data() {
    QTest::addColumn<ScreenId>("screen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pick");  // the list item then chosen with the mouse, -1 for none
    QTest::addColumn<int>("key");   // the key then pressed in the box, 0 for none
    QTest::addColumn<QString>("recorded");

    QTest::newRow("benchmark: B, Tab") << ScreenId::Form3 << "B" << -1 << int(Qt::Key_Tab) << "B";
    QTest::newRow("benchmark: kbm, Return")
        << ScreenId::Form3 << "kbm" << -1 << int(Qt::Key_Return) << "kbm";
    QTest::newRow("benchmark: Bm, keypad Enter")
        << ScreenId::Form3 << "Bm" << -1 << int(Qt::Key_Enter) << "Bm";
    QTest::newRow("benchmark: KBM, Return")
        << ScreenId::Form3 << "KBM" << -1 << int(Qt::Key_Return) << "KBM";
    QTest::newRow("benchmark: B typed, 仮 picked")
        << ScreenId::Form3 << "B" << 2 << int(Qt::Key_Tab) << "仮";
    QTest::newRow("turning point: T, Tab")
        << ScreenId::Form2 << "T" << -1 << int(Qt::Key_Tab) << "T";
    QTest::newRow("turning point: tp3, Return")
        << ScreenId::Form2 << "tp3" << -1 << int(Qt::Key_Return) << "tp3";
    QTest::newRow("turning point: TP1, Return")
        << ScreenId::Form2 << "TP1" << -1 << int(Qt::Key_Return) << "TP1";
    QTest::newRow("turning point: TP3 picked") << ScreenId::Form2 << "" << 3 << 0 << "TP3";
    QTest::newRow("turning point: TP21, nothing pressed")
        << ScreenId::Form2 << "TP21" << -1 << 0 << "TP21";
}

void TrustTest::nameBoxes() {
    QFETCH(ScreenId, screen);
    QFETCH(QString, typed);
    QFETCH(int, pick);
    QFETCH(int, key);
    QFETCH(QString, recorded);

    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("names"));
    Flush();
    if (screen == ScreenId::Form2)
        ToTurningPoint(p);
    auto* combo = Screen(p, screen)->findChild<QComboBox*>(QStringLiteral("Combo1"));
    QVERIFY(combo);
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    Type(combo->lineEdit(), typed);
    if (pick >= 0) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(combo->model()->index(pick, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!list->isVisible());
    }
    if (key == Qt::Key_Enter)
        QTest::keyClick(combo->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    else if (key)
        QTest::keyClick(combo->lineEdit(), static_cast<Qt::Key>(key));
    QCOMPARE(combo->currentText(), recorded);

    Press(p, screen, screen == ScreenId::Form3 ? "SSCommand1" : "SSCommand2");
    const QStringList rows = BookRows(p);
    QCOMPARE(rows.last().section(QLatin1Char('|'), 0, 0), recorded);
}

void TrustTest::clickDuringSplashHandOver() {
    // The splash lies over the main screen's END: a click meant to hurry the splash along must
    // not end the program as the main screen takes its place.
    Session s;
    Program& p = s.program;
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(platformInterval_);
    p.Start();
    auto* splash = static_cast<Form1*>(p.Loaded(ScreenId::Form1));
    QVERIFY(splash);
    splash->HandOver();
    Flush();
    QAbstractButton* end = Button(p, ScreenId::Form10, "SSCommand4");
    QVERIFY(end->isVisible());
    QTest::mouseClick(end, Qt::LeftButton);
    QVERIFY(!p.HasEnded());

    WaitOutDoubleClickInterval();
    QTest::mouseClick(end, Qt::LeftButton);
    QVERIFY(p.HasEnded());
}

QTEST_MAIN(TrustTest)
#include "tst_trust.moc"
