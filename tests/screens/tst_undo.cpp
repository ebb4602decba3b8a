// UNDO on the field book, FINISH and the way back to entry, and the exit confirmation.
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;

namespace {

const QString kHeader = QStringLiteral("|BS|IH|FS|GH");

// Which of the given screens are loaded.
QList<int> LoadedOf(const Program& p, std::initializer_list<ScreenId> ids) {
    QList<int> loaded;
    for (ScreenId id : ids) {
        if (p.IsLoaded(id))
            loaded << static_cast<int>(id);
    }
    return loaded;
}

// The screens one of which stands beside the field book, or takes its place when it closes.
QList<int> ScreensBesideTheBook(const Program& p) {
    return LoadedOf(p, {ScreenId::Splash, ScreenId::TurningPoint, ScreenId::Benchmark,
                        ScreenId::Station, ScreenId::Finish, ScreenId::Main});
}

void UndoNow(Program& p) {
    Click(p.Loaded(ScreenId::FieldBook), "SSCommand2");
    Flush();
}

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void undoLastRow_data();
    void undoLastRow();
    void severalUndosInARow();
    void undoneStationKeepsItsNumberUntilRecorded();
    void finishThenBack_data();
    void finishThenBack();
    void finishBeforeTheBenchmark();
    void confirmation();
};

void UndoTest::undoLastRow_data() {
    // The field book is built row by row as the entry screens write it; the rows need not add
    // up, since UNDO reads no cell but the ones it consults. Before UNDO, CurrentIH is 55.5 and
    // NextStationNo 6, so that every value UNDO leaves alone can be told from one it sets.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("shown");  // the screen UNDO shows
    QTest::addColumn<double>("ihAfter");
    QTest::addColumn<int>("rowsLeft");  // -1: the field book is closed
    QTest::addColumn<int>("nextRowAfter");
    QTest::addColumn<int>("stationNoAfter");
    QTest::addColumn<QString>("proposed");  // the station screen's No. box; "" if not shown
    // The echoes of the screen shown, worked out from the IH left by UNDO and the boxes' "0".
    QTest::addColumn<QString>("echo");

    const QString bench = QStringLiteral("KBM|1.500|101.500||100.000");
    // clang-format off
    // The undone station is read again under its own number.
    QTest::newRow("station row") << QStringList{bench, "5|||1.200|100.300"} << 4 << 55.5 << 2 << 2
                                 << 5 << "5" << "55.5";
    QTest::newRow("turning point at index 2")
        << QStringList{bench, "TP1|1.100|100.350|2.250|99.250"} << 4 << 101.5 << 2 << 2 << 6 << "6"
        << "101.5";
    // The job is given up: its book stays untouched until the next START begins a new one.
    QTest::newRow("benchmark row") << QStringList{bench} << 10 << 55.5 << -1 << 2 << 0 << "" << "";
    QTest::newRow("header only") << QStringList{} << 1 << 55.5 << -1 << 1 << 6 << "" << "";
    QTest::newRow("turning point after a station")
        << QStringList{bench, "1|||1.250|98.750", "TP1|1.100|99.850|2.000|98.750"} << 4 << 100.0
        << 3 << 3 << 6 << "6" << "100";
    QTest::newRow("turning point after a turning point")
        << QStringList{bench, "TP1|1.100|100.350|2.250|99.250", "TP2|0.900|99.250|2.000|98.350"}
        << 2 << 100.35 << 3 << 3 << 6 << "" << "100.35";
    // A field book begun with FINISH and BACK→ has no benchmark row: row 1 is a station.
    QTest::newRow("turning point at index 2 after a station")
        << QStringList{"0|||1.200|48.800", "TP1|1.100|48.900|1.000|47.800"} << 4 << 0.0 << 2 << 2
        << 6 << "6" << "0";
    // clang-format on
}

void UndoTest::undoLastRow() {
    QFETCH(QStringList, rows);
    QFETCH(int, shown);
    QFETCH(double, ihAfter);
    QFETCH(int, rowsLeft);
    QFETCH(int, nextRowAfter);
    QFETCH(int, stationNoAfter);
    QFETCH(QString, proposed);
    QFETCH(QString, echo);
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("undo"));
    for (const QString& row : rows) AppendRow(p, row);
    QCOMPARE(p.Book().RowCount(), rows.size() + 1);
    p.Book().SetCurrentIH(Decimal::FromScaled(555, 1));
    p.Book().SetNextStationNo(6);
    const QStringList before = QStringList{kHeader} + rows;
    QCOMPARE(BookRows(p), before);

    UndoNow(p);
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{shown});
    QVERIFY(p.Loaded(static_cast<ScreenId>(shown))->isVisible());
    QCOMPARE(p.Book().CurrentIH().ToDouble(), ihAfter);
    QCOMPARE(p.Book().RowCount(), nextRowAfter);
    QCOMPARE(p.Book().NextStationNo(), stationNoAfter);
    if (rowsLeft < 0) {
        QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    } else {
        QVERIFY(p.IsLoaded(ScreenId::FieldBook));
        QCOMPARE(BookRows(p), before.mid(0, rowsLeft));  // the rows left are untouched
    }
    if (!proposed.isEmpty()) {
        Form* station = p.Loaded(ScreenId::Station);
        QCOMPARE(Caption(station, StationScreen::kNoBox), proposed);
        QCOMPARE(Caption(station, StationScreen::kFsBox), QStringLiteral("0"));
        QCOMPARE(Caption(station, StationScreen::kGhEcho), echo);
    }
    if (shown == 2) {
        Form* tp = p.Loaded(ScreenId::TurningPoint);
        QCOMPARE(Caption(tp, TurningPointScreen::kFsBox), QStringLiteral("0"));
        QCOMPARE(Caption(tp, TurningPointScreen::kGhEcho), echo);
        QCOMPARE(Caption(tp, TurningPointScreen::kIhEcho), echo);
        QVERIFY(!tp->Control<QLineEdit>("Text1")->isEnabled());
    }
}

void UndoTest::severalUndosInARow() {
    // A job entered on the screens: benchmark, two turning points, two stations.
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("many"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kNameBox, QStringLiteral("KBM"));
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kNextTurningButton);
    Flush();
    Form* tp = p.Loaded(ScreenId::TurningPoint);
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("2.25"));
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("1.1"));
    Click(tp, TurningPointScreen::kNextTurningButton);  // " TP→"
    Flush();
    tp = p.Loaded(ScreenId::TurningPoint);
    Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("1"));
    Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("2"));
    Click(tp, TurningPointScreen::kNextStationButton);  // NEXT→
    Flush();
    for (const char* fs : {"1.2", "0.5"}) {
        Form* station = p.Loaded(ScreenId::Station);
        Enter(station, StationScreen::kFsBox, QString::fromLatin1(fs));
        Click(station, StationScreen::kNextStationButton);
        Flush();
    }
    const QStringList book{kHeader,
                           "KBM|1.500|101.500||100.000",
                           "|1.100|100.350|2.250|99.250",
                           "|2.000|101.350|1.000|99.350",
                           "0|||1.200|100.150",
                           "1|||0.500|100.850"};
    QCOMPARE(BookRows(p), book);
    QCOMPARE(p.Book().NextStationNo(), 2);
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 101.35);

    // Each UNDO takes the bottom row: station, station, turning point, turning point. A station
    // undone is proposed again under its own number; the turning points leave the proposal alone.
    struct Step {
        int shown;
        double ih;
        const char* proposed;
    };
    const Step steps[] = {
        {4, 101.35, "1"}, {4, 101.35, "0"}, {2, 100.35, nullptr}, {4, 101.5, "0"}};
    for (int i = 0; i < 4; ++i) {
        UndoNow(p);
        QCOMPARE(BookRows(p), book.mid(0, book.size() - 1 - i));
        QCOMPARE(p.Book().RowCount(), book.size() - 1 - i);
        QCOMPARE(ScreensBesideTheBook(p), QList<int>{steps[i].shown});
        QCOMPARE(p.Book().CurrentIH().ToDouble(), steps[i].ih);
        if (steps[i].proposed) {
            QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"),
                     QString::fromLatin1(steps[i].proposed));
        }
    }
    // Then the benchmark row: the job is abandoned.
    UndoNow(p);
    QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{10});
}

void UndoTest::undoneStationKeepsItsNumberUntilRecorded() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("station 5"));
    Click(p.Loaded(ScreenId::Benchmark), "SSCommand1");
    Flush();
    Form* station = p.Loaded(ScreenId::Station);
    Enter(station, StationScreen::kNoBox, QStringLiteral("5"));
    Enter(station, StationScreen::kFsBox, QStringLiteral("1"));
    Click(station, StationScreen::kNextStationButton);
    Flush();
    QCOMPARE(p.Book().NextStationNo(), 6);
    QCOMPARE(BookRows(p).value(2), QStringLiteral("5|||1.000|-1.000"));

    UndoNow(p);
    QCOMPARE(BookRows(p).size(), 2);
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("5"));
    QCOMPARE(p.Book().NextStationNo(), 5);

    // Leaving without recording and coming back: station 5 is still the one to read.
    Click(p.Loaded(ScreenId::Station), "SSCommand4");  // "TP"
    Flush();
    Click(p.Loaded(ScreenId::TurningPoint), "SSCommand3");  // "FS"
    Flush();
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("5"));
    QCOMPARE(BookRows(p).size(), 2);

    // Read again and recorded as it is proposed: the same row, and the numbers go on after it.
    station = p.Loaded(ScreenId::Station);
    Enter(station, StationScreen::kFsBox, QStringLiteral("1"));
    Click(station, StationScreen::kNextStationButton);
    Flush();
    QCOMPARE(BookRows(p).value(2), QStringLiteral("5|||1.000|-1.000"));
    QCOMPARE(BookRows(p).size(), 3);
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("6"));
}

void UndoTest::finishThenBack_data() {
    QTest::addColumn<int>("before");  // the entry screen open at FINISH
    QTest::newRow("from the turning points") << 2;
    QTest::newRow("from the stations") << 4;
    QTest::newRow("from the benchmark") << 3;
}

void UndoTest::finishThenBack() {
    QFETCH(int, before);
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("back"));
    if (before != 3) {
        Form* bench = p.Loaded(ScreenId::Benchmark);
        Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
        Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
        Click(bench, before == 2 ? "SSCommand3" : "SSCommand1");
        Flush();
    }
    p.Book().SetNextStationNo(4);
    const QStringList book = BookRows(p);
    const Decimal ih = p.Book().CurrentIH();
    const qsizetype nextRow = p.Book().RowCount();
    Form* field = p.Loaded(ScreenId::FieldBook);
    const char* buttons[] = {"Frame1", "SSCommand1", "SSCommand2", "SSCommand3"};

    Click(field, "SSCommand1");  // FINISH
    Flush();
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{5});
    for (const char* b : buttons) QVERIFY2(!field->Control<QWidget>(b)->isVisible(), b);
    QVERIFY(field->isVisible());

    Click(p.Loaded(ScreenId::Finish), "SSCommand4");  // BACK→
    Flush();
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{4});
    for (const char* b : buttons) QVERIFY2(field->Control<QWidget>(b)->isVisible(), b);
    QCOMPARE(BookRows(p), book);
    QCOMPARE(p.Book().CurrentIH(), ih);
    QCOMPARE(p.Book().RowCount(), nextRow);
    QCOMPARE(p.Book().NextStationNo(), 4);
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("4"));
}

void UndoTest::finishBeforeTheBenchmark() {
    Session s;
    Program& p = s.program;
    // An earlier job ended at IH 50 (GH 48.5, BS 1.5); the new job does not go on from it.
    StartJob(p, QStringLiteral("earlier"));
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("48.5"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
    Click(p.Loaded(ScreenId::FieldBook), "SSCommand1");  // FINISH
    Flush();
    Click(p.Loaded(ScreenId::Finish), "SSCommand3");  // END
    Flush();
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand1");  // YES
    Flush();
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 50.0);

    StartJob(p, QStringLiteral("no benchmark"));
    Click(p.Loaded(ScreenId::FieldBook), "SSCommand1");  // FINISH
    Flush();
    Click(p.Loaded(ScreenId::Finish), "SSCommand4");  // BACK→
    Flush();
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{4});
    for (const char* fs : {"1.2", "2"}) {
        Form* station = p.Loaded(ScreenId::Station);
        Enter(station, StationScreen::kFsBox, QString::fromLatin1(fs));
        Click(station, StationScreen::kNextStationButton);
        Flush();
    }
    QCOMPARE(BookRows(p), (QStringList{kHeader, "0|||1.200|-1.200", "1|||2.000|-2.000"}));

    // UNDO takes them back one by one, each station proposed again under its own number; with
    // only the header left it shows the splash.
    UndoNow(p);
    QCOMPARE(BookRows(p), (QStringList{kHeader, "0|||1.200|-1.200"}));
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("1"));
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Label6"), QStringLiteral("0"));
    UndoNow(p);
    QCOMPARE(BookRows(p), QStringList{kHeader});
    QCOMPARE(p.Book().RowCount(), 1);
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{4});
    QCOMPARE(Caption(p.Loaded(ScreenId::Station), "Text2"), QStringLiteral("0"));
    UndoNow(p);
    QVERIFY(!p.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{1});
    QCOMPARE(p.Book().CurrentIH().ToDouble(), 0.0);
}

void UndoTest::confirmation() {
    Session s;
    Program& p = s.program;
    StartJob(p, QStringLiteral("ask"));
    Click(p.Loaded(ScreenId::Benchmark), "SSCommand1");
    Flush();
    const QStringList book = BookRows(p);
    Form* field = p.Loaded(ScreenId::FieldBook);
    Click(field, "SSCommand1");  // FINISH
    Flush();

    // END on the finish screen asks; NO comes back to a new finish screen, the job intact.
    QPointer<Form> finish = p.Loaded(ScreenId::Finish);
    Click(finish, FinishScreen::kEndButton);
    Flush();
    QVERIFY(!finish);
    QCOMPARE(LoadedOf(p, {ScreenId::Finish, ScreenId::ExitQuestion, ScreenId::FieldBook}),
             (QList<int>{6, 7}));
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand2");  // NO
    Flush();
    QCOMPARE(LoadedOf(p, {ScreenId::Finish, ScreenId::ExitQuestion, ScreenId::FieldBook}),
             (QList<int>{5, 7}));
    QVERIFY(p.Loaded(ScreenId::Finish)->isVisible());
    QCOMPARE(BookRows(p), book);
    QVERIFY(!field->Control<QWidget>("Frame1")->isVisible());

    // YES: the job, never saved, is gone without another question.
    Click(p.Loaded(ScreenId::Finish), "SSCommand3");
    Flush();
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand1");  // YES
    Flush();
    QCOMPARE(LoadedOf(p, {ScreenId::Finish, ScreenId::ExitQuestion, ScreenId::FieldBook}),
             QList<int>{});
    QCOMPARE(ScreensBesideTheBook(p), QList<int>{10});
    QVERIFY(s.dialogs.messages.isEmpty());
    QVERIFY(!p.HasEnded());
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
