// Every figure exact through the real screens: a book continued from a file keeps the file's
// decimals (typed readings, the echoes, the cells recorded, the checks with no margin, and the
// file saved, opened, continued and saved again byte for byte), and a reading or a height that
// exact arithmetic cannot hold is refused on every way into a book, never recorded as another
// value.
#include <QAction>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "core/checks.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/openjob.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

QAction* ActionOf(Form* screen, const char* name) {
    auto* grid = screen->findChild<Grid*>(u"Grid1"_s);
    return grid ? grid->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// The rows ("name|BS|IH|FS|GH") in the viewer, as a file opened there, and F5 pressed.
void ContinueRows(Session& s, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& row : QStringList{u"|BS|IH|FS|GH"_s} + rows)
        for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
    s.program.ViewerJobName = u"/tmp/現場D.ldb"_s;
    s.program.ViewerBook().TakeRows(std::move(cells));
    s.program.Show(ScreenId::Viewer);
    QAction* go = ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction");
    QVERIFY(go);
    go->trigger();
    Flush();
}

// FINISH, then SAVE into path.
void FinishAndSave(Session& s, const QString& path) {
    Click(s.program.Loaded(ScreenId::FieldBook), FieldBookScreen::kFinishButton);
    Flush();
    Form* finish = s.program.Loaded(ScreenId::Finish);
    QVERIFY(finish);
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    Flush();
}

// A reading typed on the entry screen showing ("S fs" a station, "T fs bs" a turning point) and
// recorded with NEXT→; returns the echoes the screen showed for it, GH then IH.
QStringList EnterAndRecord(Program& p, const QString& step) {
    const QStringList f = step.split(u' ');
    QStringList echoes;
    if (f[0] == u"S") {
        Form* st = p.Loaded(ScreenId::Station);
        if (!st)
            return {u"<no station screen>"_s};
        Enter(st, StationScreen::kFsBox, f[1]);
        echoes << Caption(st, StationScreen::kGhEcho);
        Click(st, StationScreen::kNextStationButton);
    } else {
        Form* tp = p.Loaded(ScreenId::TurningPoint);
        if (!tp) {
            Click(p.Loaded(ScreenId::Station), StationScreen::kToTurningButton);
            Flush();
            tp = p.Loaded(ScreenId::TurningPoint);
        }
        if (!tp)
            return {u"<no turning point screen>"_s};
        Enter(tp, TurningPointScreen::kNameBox, u"TP"_s);
        Enter(tp, TurningPointScreen::kFsBox, f[1]);
        Enter(tp, TurningPointScreen::kBsBox, f[2]);
        echoes << Caption(tp, TurningPointScreen::kGhEcho)
               << Caption(tp, TurningPointScreen::kIhEcho);
        Click(tp, TurningPointScreen::kNextStationButton);
    }
    Flush();
    return echoes;
}

}  // namespace

class ExactBooksTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { AllowImmediateClicks(); }
    void continuedBooksKeepTheirDecimals_data();
    void continuedBooksKeepTheirDecimals();
    void figuresBeyondExactArithmeticAreRefused_data();
    void figuresBeyondExactArithmeticAreRefused();
};

void ExactBooksTest::continuedBooksKeepTheirDecimals_data() {
    // The file's rows; the readings typed after F5; the echoes each showed; the rows recorded.
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("echoes");
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<int>("decimals");

    // A book typed in millimetres goes on in millimetres, a reading to 0.1 mm kept to 1 mm; its
    // echoes show what was typed, every decimal, as the entry screens always have.
    QTest::newRow("3 decimals") << QStringList{u"BM|1.500|101.500||100.000"_s}
                                << QStringList{u"S 1.2345"_s, u"T 0.5 1.0004"_s}
                                << QStringList{u"100.2655"_s, u"101"_s, u"102.0004"_s}
                                << QStringList{u"0|||1.235|100.265"_s,
                                               u"TP|1.000|102.000|0.500|101.000"_s}
                                << 3;
    // 0.1 mm: FS 1.2 lies at 105.2602, not 105.260; BS 1.23456 is kept as 1.2346.
    QTest::newRow("4 decimals") << QStringList{u"A|1.2000|106.4602||105.2602"_s}
                                << QStringList{u"S 1.2"_s, u"T 0.5 1.23456"_s}
                                << QStringList{u"105.2602"_s, u"105.9602"_s, u"107.1948"_s}
                                << QStringList{u"0|||1.200|105.2602"_s,
                                               u"TP|1.2346|107.1948|0.500|105.9602"_s}
                                << 4;
    // A line from a digital level in 0.01 mm: a station read on the set-up's own height.
    QTest::newRow("5 decimals") << QStringList{u"G|1.44000|1.44042||0.00042"_s}
                                << QStringList{u"S 1.44"_s, u"T 1.440004 0.5"_s}
                                << QStringList{u"0.00042"_s, u"0.00042"_s, u"0.50042"_s}
                                << QStringList{u"0|||1.440|0.00042"_s,
                                               u"TP|0.500|0.50042|1.440|0.00042"_s}
                                << 5;
    // Means of two readings keep one decimal more.
    QTest::newRow("6 decimals") << QStringList{u"A|1.084805|101.084805||100.000000"_s}
                                << QStringList{u"S 1.084805"_s, u"T 0.0000005 2"_s}
                                << QStringList{u"100"_s, u"101.084804"_s, u"103.084804"_s}
                                << QStringList{u"0|||1.084805|100.000"_s,
                                               u"TP|2.000|103.084804|0.000001|101.084804"_s}
                                << 6;
}

void ExactBooksTest::continuedBooksKeepTheirDecimals() {
    QFETCH(QStringList, file);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, echoes);
    QFETCH(QStringList, recorded);
    QFETCH(int, decimals);
    QTemporaryDir dir;
    const QString saved = dir.filePath(u"saved.ldb"_s);
    const QString again = dir.filePath(u"again.ldb"_s);
    {
        Session s;
        ContinueRows(s, file);
        QVERIFY(s.program.Loaded(ScreenId::Station));
        QCOMPARE(s.program.Book().Resolution(), decimals);
        QStringList shown;
        for (const QString& step : steps) shown << EnterAndRecord(s.program, step);
        QCOMPARE(shown, echoes);
        QCOMPARE(BookRows(s.program).mid(2), recorded);
        QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
        // Every figure follows from the figures beside it to the last digit.
        const CheckResult r = CheckFieldBook(s.program.Book());
        QVERIFY2(r.AllHold(), qPrintable(CheckReportText(r, u"continued"_s)));
        QCOMPARE(r.arithmeticTolerance.Sign(), 0);
        QCOMPARE(r.fullHiTolerance.Sign(), 0);
        FinishAndSave(s, saved);
        QVERIFY(QFile::exists(saved));
    }
    // Opened and continued again, the book is the same to the byte.
    Session s;
    QVERIFY(OpenJobFile(s.program, saved, nullptr));
    QAction* go = ActionOf(s.program.Loaded(ScreenId::Viewer), "ContinueJobAction");
    QVERIFY(go);
    go->trigger();
    Flush();
    QCOMPARE(s.program.Book().Resolution(), decimals);
    FinishAndSave(s, again);
    QCOMPARE(ReadAll(again), ReadAll(saved));
}

void ExactBooksTest::figuresBeyondExactArithmeticAreRefused_data() {
    // Where the figure is typed: the benchmark screen ("benchmark gh bs"), the turning point
    // screen ("turning point fs bs") and the station screen ("station fs") after a benchmark at
    // 100 + 1.5, a correction of the station FS ("correct fs"), or a book continued from rows
    // ("continue"). The message must name what was refused; nothing is recorded.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    const QString nines(400, u'9');
    const QString nineNames = u"999999999999…（400 文字）…999999999999"_s;
    const QString wide(38, u'9');  // as wide as exact arithmetic goes
    QTest::newRow("benchmark: GH and BS of 1e308")
        << u"benchmark"_s << QStringList{u"1e308"_s, u"1e308"_s}
        << u"GH「1e308」は桁数が多すぎて記録できません。"_s;
    QTest::newRow("benchmark: the IH of two wide readings")
        << u"benchmark"_s << QStringList{wide, wide} << u"IH（GH + BS）が桁数が多すぎて"_s;
    QTest::newRow("turning point: an FS of 400 nines")
        << u"turning point"_s << QStringList{nines, u"1"_s}
        << u"FS「"_s + nineNames + u"」は桁数が多すぎて記録できません。"_s;
    QTest::newRow("turning point: a BS of 1e308")
        << u"turning point"_s << QStringList{u"1"_s, u"1e308"_s}
        << u"BS「1e308」は桁数が多すぎて記録できません。"_s;
    QTest::newRow("station: an FS of 400 nines")
        << u"station"_s << QStringList{nines}
        << u"FS「"_s + nineNames + u"」は桁数が多すぎて記録できません。"_s;
    QTest::newRow("station: an FS of -1e308")
        << u"station"_s << QStringList{u"-1e308"_s} << u"FS「-1e308」は桁数が多すぎて"_s;
    QTest::newRow("correction: an FS of 1e308")
        << u"correct"_s << QStringList{u"1e308"_s} << u"「1e308」は"_s;
    // A typed correction holds what the screens and a spreadsheet hold: 15 digits.
    QTest::newRow("correction: a value of 38 digits")
        << u"correct"_s << QStringList{u"-1"_s + QString(37, u'0')} << u"桁数が多すぎます"_s;
    QTest::newRow("continued: a reading of 40 digits")
        << u"continue"_s
        << QStringList{u"BM|1.500|101.500||100.000"_s, u"3|||"_s + QString(40, u'1') + u"|1"_s}
        << u"行 2（3）の FS は桁数が多すぎて計算できません"_s;
}

void ExactBooksTest::figuresBeyondExactArithmeticAreRefused() {
    QFETCH(QString, where);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    Session s;
    Program& p = s.program;
    if (where == u"continue") {
        ContinueRows(s, typed);
        QVERIFY(p.Loaded(ScreenId::Viewer));
        QVERIFY(!p.Loaded(ScreenId::FieldBook));
    } else {
        StartJob(p, u"桁"_s);
        QStringList before;
        QPointer<Form> screen;
        const char* next = nullptr;
        if (where == u"benchmark") {
            screen = p.Loaded(ScreenId::Benchmark);
            QVERIFY(screen);
            Enter(screen, BenchmarkScreen::kGhBox, typed[0]);
            Enter(screen, BenchmarkScreen::kBsBox, typed[1]);
            next = BenchmarkScreen::kNextStationButton;
        } else {
            RecordBenchmark(p, u"100"_s, u"1.5"_s,
                            where == u"turning point" ? Then::TurningPoint : Then::Station);
            Flush();
            if (where == u"turning point") {
                screen = p.Loaded(ScreenId::TurningPoint);
                QVERIFY(screen);
                Enter(screen, TurningPointScreen::kFsBox, typed[0]);
                Enter(screen, TurningPointScreen::kBsBox, typed[1]);
                next = TurningPointScreen::kNextStationButton;
            } else if (where == u"station") {
                screen = p.Loaded(ScreenId::Station);
                QVERIFY(screen);
                Enter(screen, StationScreen::kFsBox, typed[0]);
                next = StationScreen::kNextStationButton;
            } else {
                RecordStation(p, u"1.2"_s, Then::Station);
                Flush();
                before = BookRows(p);
                const CorrectionOutcome outcome = p.Book().Correct(2, FsColumn, typed[0]);
                QCOMPARE(outcome.status, CorrectionOutcome::Status::Refused);
                s.dialogs.messages << outcome.message;
            }
        }
        if (screen) {
            before = BookRows(p);
            Click(screen, next);
            Flush();
            // The screen stays, with what was typed, for the user to put right.
            QVERIFY(screen && screen->isVisible());
        }
        QCOMPARE(BookRows(p), before);
    }
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(message), qPrintable(s.dialogs.messages[0]));
}

QTEST_MAIN(ExactBooksTest)
#include "tst_exactbooks.moc"
