// The levelling arithmetic: the echoes, the three row kinds recorded into a field book, the next
// station number, and random jobs recorded the way the entry screens record them, every one of
// which must pass every check of the book exactly.
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

#include "core/checks.h"
#include "core/conversions.h"
#include "core/levelling.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

const QString kSatText = QStringLiteral("1.79769313486231E+308");

// The field book as its screen sets it up: the header in row 0.
struct Book {
    FieldBook book;

    Book() { book.AppendHeader(); }
    void Append(const FieldBookRow& row) { book.Append(row); }
    qsizetype Rows() const { return book.RowCount(); }

    // A row's cells as recorded.
    QStringList Row(qsizetype row) const {
        QStringList cells;
        for (int col = 0; col < 5; ++col) cells << book.Text(row, col);
        return cells;
    }
};

Decimal Dec(QStringView text) {
    Decimal d;
    Decimal::Parse(text, &d);
    return d;
}

// An empty book of three decimals (one typed at the screens) whose entry goes on from ih.
struct SetUp {
    FieldBook book;
    explicit SetUp(const Decimal& ih) { book.SetCurrentIH(ih); }
    explicit SetUp(QStringView ih) : SetUp(Dec(ih)) {}
};

// A recorded row's cells, "<none>" where the kind leaves a cell empty.
QStringList Cells(const FieldBookRow& row) {
    QStringList list;
    for (const QString& cell : row.cells) list << (cell.isNull() ? QStringLiteral("<none>") : cell);
    return list;
}

}  // namespace

class TestLevelling : public QObject {
    Q_OBJECT
  private slots:
    void benchmarkIHEcho_data();
    void benchmarkIHEcho();
    void turningPointGHEcho_data();
    void turningPointGHEcho();
    void turningPointIHEcho_data();
    void turningPointIHEcho();
    void stationGHEcho();
    void echoesNeverShowInfOrNan();

    void benchmarkRowCells();
    void turningPointRowCells();
    void stationRowCells_data();
    void stationRowCells();

    void oneJob();
    void benchmarkRecordedWithoutTyping();
    void turningPointWithoutBacksight();
    void roundedOnEachCellOnItsOwn();
    void hugeGroundHeight();
    void appendWritesOnlyTheGivenCells();

    void nextStationNumber_data();
    void nextStationNumber();
    void proposalAfterTheLastNumberedStation_data();
    void proposalAfterTheLastNumberedStation();

    void recordsTheTextbookBooking();
    void recordsWhatTheCellsShow_data();
    void recordsWhatTheCellsShow();
    void undoRestoresTheSetUpExactly();
    void everyRecordedBookPassesEveryCheck();
};

void TestLevelling::benchmarkIHEcho_data() {
    // Echoed in a book of three decimals: the sum of the readings as typed, every decimal.
    QTest::addColumn<QString>("gh");
    QTest::addColumn<QString>("bs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("GH 10 BS 1.5") << "10" << "1.5" << "11.5";
    QTest::newRow("GH 100 BS 1.5") << "100" << "1.5" << "101.5";
    QTest::newRow("no noise") << "0.1" << "0.2" << "0.3";
    QTest::newRow("design-time") << "0" << "0" << "0";
    QTest::newRow("empty boxes") << "" << "" << "0";
    QTest::newRow("typed while incomplete") << "10" << "" << "10";
    QTest::newRow("units and grouping") << "1.5m" << "1,500" << "2.5";
    QTest::newRow("negative BS") << "10" << "-0.5" << "9.5";
    QTest::newRow("not rounded to three decimals") << "10.0004" << "1.0004" << "11.0008";
    QTest::newRow("halves as typed") << "10.0005" << "-1.0005" << "9";
    QTest::newRow("exponent form") << "1E+15" << "0" << "1E+15";
    QTest::newRow("15 digits") << "1e15" << "1.5" << "1E+15";
    QTest::newRow("small exponent form") << "0.00001" << "0" << "1E-05";
    QTest::newRow("negative, below a millimetre") << "0.0001" << "-0.0004" << "-0.0003";
    QTest::newRow("overflow saturates") << "1e400" << "1" << kSatText;
    QTest::newRow("sum overflows") << "1.7e308" << "1.7e308" << kSatText;
    QTest::newRow("negative sum overflows") << "-1.7e308" << "-1.7e308" << "-" + kSatText;
    QTest::newRow("saturations cancel") << "1e400" << "-1e400" << "0";
    // clang-format on
}

void TestLevelling::benchmarkIHEcho() {
    QFETCH(QString, gh);
    QFETCH(QString, bs);
    QFETCH(QString, echo);
    QCOMPARE(BenchmarkIHEcho(FieldBook(), gh, bs), echo);
}

void TestLevelling::turningPointGHEcho_data() {
    QTest::addColumn<QString>("currentIH");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("FS 2.25") << "11.5" << "2.25" << "9.25";
    QTest::newRow("walk-through") << "101.5" << "2.25" << "99.25";
    QTest::newRow("noise removed") << "10.35" << "1.2" << "9.15";
    QTest::newRow("negative FS raises") << "11.5" << "-0.5" << "12";
    QTest::newRow("empty FS") << "11.5" << "" << "11.5";
    QTest::newRow("all zero") << "0" << "0" << "0";
    QTest::newRow("FS as typed") << "11.5" << "2.2505" << "9.2495";
    QTest::newRow("difference beyond a double") << "11.5" << "-1e400" << kSatText;
    QTest::newRow("negative difference beyond a double") << "-11.5" << "1e400" << "-" + kSatText;
    // clang-format on
}

void TestLevelling::turningPointGHEcho() {
    QFETCH(QString, currentIH);
    QFETCH(QString, fs);
    QFETCH(QString, echo);
    QCOMPARE(TurningPointGHEcho(SetUp(currentIH).book, fs), echo);
}

void TestLevelling::turningPointIHEcho_data() {
    QTest::addColumn<QString>("currentIH");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("bs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("BS 1.1") << "11.5" << "2.25" << "1.1" << "10.35";
    QTest::newRow("walk-through") << "101.5" << "2.25" << "1.1" << "100.35";
    QTest::newRow("design-time GH") << "0" << "0" << "1.1" << "1.1";
    QTest::newRow("exponent form GH") << "1E+15" << "0" << "0" << "1E+15";
    QTest::newRow("readings as typed") << "11.5" << "2.2505" << "1.1004" << "10.3499";
    QTest::newRow("saturated GH") << "1" << "-1e400" << "1e400" << kSatText;
    // clang-format on
}

void TestLevelling::turningPointIHEcho() {
    QFETCH(QString, currentIH);
    QFETCH(QString, fs);
    QFETCH(QString, bs);
    QFETCH(QString, echo);
    QCOMPARE(TurningPointIHEcho(SetUp(currentIH).book, fs, bs), echo);
}

void TestLevelling::stationGHEcho() {
    QCOMPARE(StationGHEcho(SetUp(u"10.35").book, u"1.2"_s), u"9.15"_s);
    QCOMPARE(StationGHEcho(SetUp(u"100.35").book, u"1.2"_s), u"99.15"_s);
    QCOMPARE(StationGHEcho(SetUp(u"10.35").book, QString()), u"10.35"_s);
    QCOMPARE(StationGHEcho(SetUp(u"-1").book, u"1e400"_s), "-" + kSatText);
    // An instrument height no exact arithmetic holds (an IH cell of 40 digits) is no number.
    QCOMPARE(StationGHEcho(SetUp(Decimal::Overflow()).book, u"1"_s), u"0"_s);
}

void TestLevelling::echoesNeverShowInfOrNan() {
    const QStringList texts = {
        "1e400",  "-1e400",      "1.7976931348623157e308", "-1e308", "0", "nan", "inf", "1e-400",
        kSatText, "-" + kSatText};
    const Decimal ihs[] = {Decimal(), Dec(QString(35, u'9')), -Dec(QString(35, u'9')),
                           Decimal::Overflow()};
    auto check = [](const QString& echo) {
        QVERIFY2(!echo.contains(QLatin1String("inf"), Qt::CaseInsensitive) &&
                     !echo.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                 qPrintable(echo));
        QVERIFY2(std::isfinite(ParseLeadingNumber(echo)), qPrintable(echo));
    };
    for (const Decimal& ih : ihs) {
        const SetUp setUp(ih);
        for (const QString& a : texts) {
            check(TurningPointGHEcho(setUp.book, a));
            check(StationGHEcho(setUp.book, a));
            for (const QString& b : texts) {
                check(BenchmarkIHEcho(setUp.book, a, b));
                check(TurningPointIHEcho(setUp.book, a, b));
            }
        }
    }
}

void TestLevelling::benchmarkRowCells() {
    const FieldBookRow cells = BenchmarkRow(QStringLiteral("  BM 1 "), QStringLiteral("1.5"),
                                            QStringLiteral("11.5"), QStringLiteral("10"));
    QCOMPARE(Cells(cells), QStringList({"  BM 1 ", "1.500", "11.500", "<none>", "10.000"}));
}

void TestLevelling::turningPointRowCells() {
    const FieldBookRow cells =
        TurningPointRow(QStringLiteral("TP1"), QStringLiteral("1.1"), QStringLiteral("10.35"),
                        QStringLiteral("2.25"), QStringLiteral("9.25"));
    QCOMPARE(Cells(cells), QStringList({"TP1", "1.100", "10.350", "2.250", "9.250"}));
}

void TestLevelling::stationRowCells_data() {
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("gh");
    QTest::addColumn<QStringList>("cells");
    // clang-format off
    QTest::newRow("No. 5") << "5" << "1.2" << "9.15"
                           << QStringList({"5", "<none>", "<none>", "1.200", "9.150"});
    QTest::newRow("No. 2.5") << "2.5" << "1" << "1"
                             << QStringList({"2.5", "<none>", "<none>", "1.000", "1.000"});
    QTest::newRow("No. 007") << "007" << "0" << "0"
                             << QStringList({"7", "<none>", "<none>", "0.000", "0.000"});
    QTest::newRow("empty No.") << "" << "0" << "0"
                               << QStringList({"0", "<none>", "<none>", "0.000", "0.000"});
    QTest::newRow("No. not a number") << "abc" << "0" << "0"
                                      << QStringList({"0", "<none>", "<none>", "0.000", "0.000"});
    QTest::newRow("No. overflow") << "1e400" << "0" << "0"
                                  << QStringList({kSatText, "<none>", "<none>", "0.000", "0.000"});
    QTest::newRow("No. with exponent") << "1e15" << "0" << "0"
                                       << QStringList({"1E+15", "<none>", "<none>", "0.000",
                                                       "0.000"});
    // clang-format on
}

void TestLevelling::stationRowCells() {
    QFETCH(QString, no);
    QFETCH(QString, fs);
    QFETCH(QString, gh);
    QFETCH(QStringList, cells);
    QCOMPARE(Cells(StationRow(no, fs, gh)), cells);
}

// The worked example: benchmark, turning point, station, each echoed, carried on and recorded.
void TestLevelling::oneJob() {
    Book book;

    const QString ih = BenchmarkIHEcho(book.book, QStringLiteral("10"), QStringLiteral("1.5"));
    QCOMPARE(ih, QStringLiteral("11.5"));
    QCOMPARE(ParseLeadingNumber(ih), 11.5);
    const SetUp afterBenchmark(ih);
    book.Append(
        BenchmarkRow(QStringLiteral("BM"), QStringLiteral("1.5"), ih, QStringLiteral("10")));
    QCOMPARE(book.Rows(), qsizetype(2));
    QCOMPARE(book.Rows(), qsizetype(2));
    QCOMPARE(book.Row(1), QStringList({"BM", "1.500", "11.500", "", "10.000"}));

    const QString tpGH = TurningPointGHEcho(afterBenchmark.book, QStringLiteral("2.25"));
    QCOMPARE(tpGH, QStringLiteral("9.25"));
    const QString tpIH =
        TurningPointIHEcho(afterBenchmark.book, QStringLiteral("2.25"), QStringLiteral("1.1"));
    QCOMPARE(tpIH, QStringLiteral("10.35"));
    QCOMPARE(ParseLeadingNumber(tpIH), 10.35);
    const SetUp afterTurningPoint(tpIH);
    book.Append(TurningPointRow(QStringLiteral("TP1"), QStringLiteral("1.1"), tpIH,
                                QStringLiteral("2.25"), tpGH));
    QCOMPARE(book.Rows(), qsizetype(3));
    QCOMPARE(book.Row(2), QStringList({"TP1", "1.100", "10.350", "2.250", "9.250"}));

    const QString stGH = StationGHEcho(afterTurningPoint.book, QStringLiteral("1.2"));
    QCOMPARE(stGH, QStringLiteral("9.15"));
    book.Append(StationRow(QStringLiteral("5"), QStringLiteral("1.2"), stGH));
    QCOMPARE(NextStationNumberAfter(QStringLiteral("5")), qint16(6));
    QCOMPARE(book.Row(3), QStringList({"5", "", "", "1.200", "9.150"}));

    book.Append(StationRow(QStringLiteral("2.5"), QStringLiteral("1"),
                           StationGHEcho(afterTurningPoint.book, QStringLiteral("1"))));
    QCOMPARE(book.Row(4), QStringList({"2.5", "", "", "1.000", "9.350"}));
    QCOMPARE(NextStationNumberAfter(QStringLiteral("2.5")), qint16(3));

    QCOMPARE(book.Rows(), qsizetype(5));
    QCOMPARE(book.Row(0), QStringList({"", "BS", "IH", "FS", "GH"}));
}

void TestLevelling::benchmarkRecordedWithoutTyping() {
    Book book;
    const QString designEcho = QStringLiteral("0");
    book.Append(BenchmarkRow(QString(), QStringLiteral("0"), designEcho, QStringLiteral("0")));
    QCOMPARE(book.Row(1), QStringList({"", "0.000", "0.000", "", "0.000"}));
    QCOMPARE(ParseLeadingNumber(designEcho), 0.0);
}

void TestLevelling::turningPointWithoutBacksight() {
    Book book;
    const QString gh = TurningPointGHEcho(SetUp(u"11.5").book, QStringLiteral("2.25"));
    const QString ihNeverComputed = QStringLiteral("0");
    book.Append(TurningPointRow(QStringLiteral("TP"), QStringLiteral("0"), ihNeverComputed,
                                QStringLiteral("2.25"), gh));
    QCOMPARE(book.Row(1), QStringList({"TP", "0.000", "0.000", "2.250", "9.250"}));
}

void TestLevelling::roundedOnEachCellOnItsOwn() {
    Book book;
    const QString ih = QStringLiteral("11.0008");  // an echo of the readings as typed
    book.Append(BenchmarkRow(QStringLiteral("BM"), QStringLiteral("1.0004"), ih,
                             QStringLiteral("10.0004")));
    QCOMPARE(book.Row(1), QStringList({"BM", "1.000", "11.001", "", "10.000"}));
}

void TestLevelling::hugeGroundHeight() {
    const QString ih = BenchmarkIHEcho(FieldBook(), QStringLiteral("1E+15"), QStringLiteral("0"));
    QCOMPARE(ih, QStringLiteral("1E+15"));
    QCOMPARE(ParseLeadingNumber(ih), 1e15);
    const QString ih2 =
        BenchmarkIHEcho(FieldBook(), QStringLiteral("1.5E+15"), QStringLiteral("2"));
    QCOMPARE(ih2, QStringLiteral("1.5E+15"));
    QCOMPARE(ParseLeadingNumber(ih2), 1.5e15);

    Book book;
    book.Append(
        BenchmarkRow(QStringLiteral("BM"), QStringLiteral("0"), ih, QStringLiteral("1E+15")));
    QCOMPARE(book.Row(1),
             QStringList({"BM", "0.000", "1000000000000000.000", "", "1000000000000000.000"}));
    QCOMPARE(TurningPointGHEcho(SetUp(ih).book, QStringLiteral("1")),
             QStringLiteral("999999999999999"));
}

void TestLevelling::appendWritesOnlyTheGivenCells() {
    Book book;
    book.Append(TurningPointRow(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("3"), QStringLiteral("4")));
    book.Append(StationRow(QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("2")));
    QCOMPARE(book.Row(1), QStringList({"A", "1.000", "2.000", "3.000", "4.000"}));
    QCOMPARE(book.Row(2), QStringList({"7", "", "", "1.000", "2.000"}));
    QCOMPARE(book.book.Kind(0), RowKind::Header);
    QCOMPARE(book.book.Kind(1), RowKind::TurningPoint);
    QCOMPARE(book.book.Kind(2), RowKind::Station);
    // A cell the kind leaves empty reads back as the empty text, never a placeholder.
    QVERIFY(book.book.Text(2, IhColumn).isEmpty());
    QVERIFY(book.book.Text(5, 0).isEmpty());
}

void TestLevelling::nextStationNumber_data() {
    QTest::addColumn<QString>("no");
    QTest::addColumn<int>("next");
    // clang-format off
    QTest::newRow("5") << "5" << 6;
    QTest::newRow("2.5 to even") << "2.5" << 3;
    QTest::newRow("3.5 to even") << "3.5" << 5;
    QTest::newRow("-2.5 to even") << "-2.5" << -1;
    QTest::newRow("-0.5 to even") << "-0.5" << 1;
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("007") << "007" << 8;
    QTest::newRow("surrounding spaces") << " 5 " << 6;
    QTest::newRow("trailing text") << "12abc" << 13;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("not a number") << "abc" << 1;
    QTest::newRow("32765") << "32765" << 32766;
    QTest::newRow("32766") << "32766" << 32767;
    QTest::newRow("32767 stays at the top") << "32767" << 32767;
    QTest::newRow("32767.5") << "32767.5" << 32767;
    QTest::newRow("99999") << "99999" << 32767;
    QTest::newRow("-32768") << "-32768" << -32767;
    QTest::newRow("-32768.5") << "-32768.5" << -32767;
    QTest::newRow("-40000") << "-40000" << -32767;
    QTest::newRow("1e400") << "1e400" << 32767;
    QTest::newRow("-1e400") << "-1e400" << -32767;
    QTest::newRow("1e-400") << "1e-400" << 1;
    // clang-format on
}

void TestLevelling::nextStationNumber() {
    QFETCH(QString, no);
    QFETCH(int, next);
    QCOMPARE(int(NextStationNumberAfter(no)), next);
}

void TestLevelling::proposalAfterTheLastNumberedStation_data() {
    QTest::addColumn<QStringList>("names");  // rows after the benchmark; "TP:" a turning point
    QTest::addColumn<int>("next");
    QTest::newRow("numbers") << QStringList{"3", "4"} << 5;
    QTest::newRow("full-width digits are digits") << QStringList{"3", u"１２"_s} << 13;
    QTest::newRow("a named station after numbered ones") << QStringList{"3", "BM2"} << 4;
    QTest::newRow("names alone") << QStringList{"a", "BM2"} << 0;
    QTest::newRow("a turning point's number is none") << QStringList{"3", "TP:7", "BM2"} << 4;
    QTest::newRow("no station") << QStringList{"TP:1"} << 0;
    QTest::newRow("a number with text after it is a name") << QStringList{"5", "6a"} << 6;
}

void TestLevelling::proposalAfterTheLastNumberedStation() {
    QFETCH(QStringList, names);
    QFETCH(int, next);
    FieldBook book;
    book.AppendHeader();
    book.Append({RowKind::Benchmark, {"BM", "1.000", "101.000", "", "100.000"}});
    for (const QString& name : names) {
        if (name.startsWith(u"TP:"))
            book.Append(
                {RowKind::TurningPoint, {name.mid(3), "1.000", "101.000", "1.000", "100.000"}});
        else
            book.Append({RowKind::Station, {name, "", "", "1.000", "100.000"}});
    }
    QCOMPARE(int(NextStationNumberIn(book)), next);
}

// The height-of-collimation booking of the lecture notes "Level Books & Arithmetic Checks"
// (Department of Surveying and Land Studies, PNG University of Technology): BM1 at 40.000,
// turning points CP1 and CP2, intermediate sights C to F (D, the underside of a bridge, read with
// the staff upside down: a negative reading) and BM2 closing at 42.883. The notes' own check:
// ΣBS 16.624 − ΣFS 13.741 = 2.883 = 42.883 − 40.000.
void TestLevelling::recordsTheTextbookBooking() {
    Book book;
    auto& b = book.book;
    b.Record(RecordedBenchmark(u"BM1"_s, b, u"40"_s, u"6.482"_s).row, 0);
    QCOMPARE(b.CurrentIH().ToText(), u"46.482"_s);
    b.Record(RecordedTurningPoint(u"CP1"_s, b, u"2.159"_s, u"5.844"_s).row, 0);
    for (const char* fs : {"3.141", "-2.956", "5.600"})
        b.Record(
            RecordedStation(QString::number(b.NextStationNo()), b, QString::fromLatin1(fs)).row,
            qint16(b.NextStationNo() + 1));
    b.Record(RecordedTurningPoint(u"CP2"_s, b, u"7.318"_s, u"4.298"_s).row, b.NextStationNo());
    b.Record(RecordedStation(u"3"_s, b, u"3.015"_s).row, 4);
    b.Record(RecordedStation(u"4"_s, b, u"4.264"_s).row, 5);
    QCOMPARE(book.Rows(), qsizetype(9));
    const QStringList expected[] = {
        {"BM1", "6.482", "46.482", "", "40.000"}, {"CP1", "5.844", "50.167", "2.159", "44.323"},
        {"0", "", "", "3.141", "47.026"},         {"1", "", "", "-2.956", "53.123"},
        {"2", "", "", "5.600", "44.567"},         {"CP2", "4.298", "47.147", "7.318", "42.849"},
        {"3", "", "", "3.015", "44.132"},         {"4", "", "", "4.264", "42.883"}};
    for (int i = 0; i < 8; ++i) QCOMPARE(book.Row(i + 1), expected[i]);

    const CheckResult r = CheckFieldBook(b);
    QVERIFY(r.AllHold());
    QCOMPARE(r.sumBs.ToText(), u"16.624"_s);
    QCOMPARE(r.sumFs.ToText(), u"13.741"_s);
    QCOMPARE(r.ghDifference.ToText(), u"2.883"_s);
}

void TestLevelling::recordsWhatTheCellsShow_data() {
    // Steps: "B gh bs" a benchmark, "T fs bs" a turning point, "S fs" a station; "C gh bs" goes
    // on from a file's benchmark row (IH = GH + BS, each cell as given). The rows as recorded,
    // "name|BS|IH|FS|GH" ("C" for the file's row), or "refused: " and why for a step refused.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("ih");  // the instrument height entry goes on from

    // Typed in millimetres: as the echoes have always recorded it.
    QTest::newRow("millimetres") << QStringList{u"B 100 1.5"_s, u"T 2.25 1.1"_s, u"S 1.2"_s}
                                 << QStringList{u"BM|1.500|101.500||100.000"_s,
                                                u"TP|1.100|100.350|2.250|99.250"_s,
                                                u"0|||1.200|99.150"_s}
                                 << u"100.350"_s;
    // A reading typed to 0.1 mm counts as its cell: GH 100.001, so IH 101.501, and the station
    // read 0.0004 (cell 0.000) lies at 101.501, not at 101.5005 − 0.0004 rounded to 101.500.
    QTest::newRow("GH typed to 0.1 mm")
        << QStringList{u"B 100.0005 1.5"_s, u"S 0.0004"_s}
        << QStringList{u"BM|1.500|101.501||100.001"_s, u"0|||0.000|101.501"_s} << u"101.501"_s;
    // 100.00049 + 1.50002 would round to 101.501, but the cells read 100.000 and 1.500.
    QTest::newRow("both typed to 0.01 mm")
        << QStringList{u"B 100.00049 1.50002"_s} << QStringList{u"BM|1.500|101.500||100.000"_s}
        << u"101.500"_s;
    QTest::newRow("turning point typed to 0.1 mm")
        << QStringList{u"B 10.0004 1.0004"_s, u"T 2.2505 1.1004"_s, u"S 0.0005"_s}
        << QStringList{u"BM|1.000|11.000||10.000"_s, u"TP|1.100|9.849|2.251|8.749"_s,
                       u"0|||0.001|9.848"_s}
        << u"9.849"_s;
    QTest::newRow("negative readings and heights")
        << QStringList{u"B -3.2 -0.45"_s, u"T -1.005 0.8"_s, u"S -0.0005"_s}
        << QStringList{u"BM|-0.450|-3.650||-3.200"_s, u"TP|0.800|-1.845|-1.005|-2.645"_s,
                       u"0|||-0.001|-1.844"_s}
        << u"-1.845"_s;
    // Typed as the screens read it: a unit, grouping commas, an exponent.
    QTest::newRow("typed forms") << QStringList{u"B 1.5m 1,500"_s, u"S 2.5e-1"_s}
                                 << QStringList{u"BM|1.000|2.500||1.500"_s, u"0|||0.250|2.250"_s}
                                 << u"2.500"_s;
    // Heights beyond 15 digits: exact, where the echoes show only 15 digits.
    QTest::newRow("16 digits") << QStringList{u"B 12345678901234.625 1.111"_s, u"S 0.001"_s}
                               << QStringList{u"BM|1.111|12345678901235.736||12345678901234.625"_s,
                                              u"0|||0.001|12345678901235.735"_s}
                               << u"12345678901235.736"_s;

    // A book continued from a file keeps the file's decimals: a reading to them, every height to
    // the last digit (a line from a digital level in 0.01 mm, a book of 0.1 mm readings, one of
    // 6-decimal means), where three decimals would record 0.000 and 105.260.
    QTest::newRow("0.01 mm: a station on the set-up's own height")
        << QStringList{u"C 0.00042 1.44000"_s, u"S 1.44"_s, u"S 1.440004"_s}
        << QStringList{u"C"_s, u"0|||1.440|0.00042"_s, u"1|||1.440|0.00042"_s} << u"1.44042"_s;
    QTest::newRow("0.1 mm: station and turning point")
        << QStringList{u"C 105.2602 1.2000"_s, u"S 1.2"_s, u"T 0.5 1.23456"_s, u"S 0.00004"_s}
        << QStringList{u"C"_s, u"0|||1.200|105.2602"_s, u"TP|1.2346|107.1948|0.500|105.9602"_s,
                       u"1|||0.000|107.1948"_s}
        << u"107.1948"_s;
    QTest::newRow("6-decimal means")
        << QStringList{u"C 100.000000 1.084805"_s, u"S 1.084805"_s, u"T 0.0000005 2"_s}
        << QStringList{u"C"_s, u"0|||1.084805|100.000"_s,
                       u"TP|2.000|103.084804|0.000001|101.084804"_s}
        << u"103.084804"_s;

    // Beyond exact arithmetic nothing is recorded, and the message names what was typed.
    const QString nines(400, u'9');
    const QString wide(38, u'9');  // as wide as exact arithmetic goes
    QTest::newRow("GH and BS of 1e308")
        << QStringList{u"B 1e308 1e308"_s}
        << QStringList{u"refused: GH「1e308」は桁数が多すぎて記録できません。"_s} << u"0.000"_s;
    QTest::newRow("an FS of 400 nines")
        << QStringList{u"B 100 1.5"_s, u"S "_s + nines, u"T 1 "_s + nines}
        << QStringList{u"BM|1.500|101.500||100.000"_s,
                       u"refused: FS「999999999999…（400 "
                       u"文字）…999999999999」は桁数が多すぎて記録で"
                       u"きません。"_s,
                       u"refused: BS「999999999999…（400 "
                       u"文字）…999999999999」は桁数が多すぎて記録で"
                       u"きません。"_s}
        << u"101.500"_s;
    QTest::newRow("an IH beyond exact arithmetic")
        << QStringList{u"B "_s + wide + u" "_s + wide, u"B 1 "_s + wide, u"T -"_s + wide + u" 0"_s}
        << QStringList{
               u"refused: IH（GH + BS）が桁数が多すぎて計算できないため、記録できません。"_s,
               u"BM|"_s + wide + u".000|1"_s + QString(38, u'0') + u".000||1.000"_s,
               u"refused: GH（IH − FS）が桁数が多すぎて計算できないため、記録できません。"_s}
        << u"1"_s + QString(38, u'0') + u".000"_s;
}

void TestLevelling::recordsWhatTheCellsShow() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    QFETCH(QString, ih);
    Book book;
    auto& b = book.book;
    QStringList got;
    for (const QString& step : steps) {
        const QStringList f = step.split(u' ');
        if (f[0] == u"C") {
            CellTable cells(kFieldBookColumns);
            for (const QString& cell : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s, u"C"_s, f[2],
                                        (Dec(f[1]) + Dec(f[2])).ToText(0), QString(), f[1]})
                cells.AppendCell(cell);
            b.TakeRows(std::move(cells));
            b.GoOnFromLastSetUp(0);
            got << u"C"_s;
            continue;
        }
        // What the echoes show for the row, and the cells they stand for.
        RecordedRow recorded;
        QStringList echoes;
        QList<int> echoed;
        if (f[0] == u"B") {
            recorded = RecordedBenchmark(u"BM"_s, b, f[1], f[2]);
            echoes << BenchmarkIHEcho(b, f[1], f[2]);
            echoed << IhColumn;
        } else if (f[0] == u"T") {
            recorded = RecordedTurningPoint(u"TP"_s, b, f[1], f[2]);
            echoes << TurningPointGHEcho(b, f[1]) << TurningPointIHEcho(b, f[1], f[2]);
            echoed << GhColumn << IhColumn;
        } else {
            recorded = RecordedStation(QString::number(b.NextStationNo()), b, f[1]);
            echoes << StationGHEcho(b, f[1]);
            echoed << GhColumn;
        }
        if (recorded.Refused()) {
            got << u"refused: "_s + recorded.refusal;
            continue;
        }
        // A book of finer decimals echoes what it records; one of three echoes what was typed
        // (the echo tests above).
        for (qsizetype i = 0; b.Resolution() > 3 && i < echoed.size(); ++i)
            QCOMPARE(echoes[i], GeneralNumberText(ParseLeadingNumber(
                                    recorded.row.cells[static_cast<size_t>(echoed[i])])));
        if (f[0] == u"S")
            b.Record(recorded.row, qint16(b.NextStationNo() + 1));
        else
            b.Record(recorded.row, b.NextStationNo());
        got << book.Row(b.RowCount() - 1).join(u'|');
    }
    QCOMPARE(got, rows);
    QCOMPARE(b.CurrentIH().ToText(), ih);
    // Every figure follows from those beside it to the last digit: no rounding margin.
    const CheckResult r = CheckFieldBook(b);
    QVERIFY2(r.AllHold() && r.arithmeticTolerance.Sign() == 0 && r.fullHiTolerance.Sign() == 0,
             qPrintable(CheckReportText(r, u"recorded"_s)));
}

// UNDO goes back to exactly the instrument height the book showed before the undone row: an IH
// of 0.1 mm typed readings is never worked out again from rounded cells.
void TestLevelling::undoRestoresTheSetUpExactly() {
    Book book;
    auto& b = book.book;
    b.Record(RecordedBenchmark(u"BM"_s, b, u"100.0004"_s, u"1.5003"_s).row, 0);
    const QString benchmarkIh = b.Text(1, IhColumn);
    QCOMPARE(benchmarkIh, u"101.500"_s);
    b.Record(RecordedTurningPoint(u"TP1"_s, b, u"1.2345"_s, u"0.5555"_s).row, 0);
    QCOMPARE(book.Row(2), (QStringList{"TP1", "0.556", "100.821", "1.235", "100.265"}));
    QCOMPARE(b.Undo(), UndoOutcome::TurningPointToStations);
    QCOMPARE(b.CurrentIH().ToText(), benchmarkIh);

    b.Record(RecordedStation(u"0"_s, b, u"0.0004"_s).row, 1);
    b.Record(RecordedTurningPoint(u"TP1"_s, b, u"0.3336"_s, u"1.0004"_s).row, 1);
    const QString tp1Ih = b.Text(3, IhColumn);
    b.Record(RecordedTurningPoint(u"TP2"_s, b, u"0.1116"_s, u"0.2226"_s).row, 1);
    // After a turning point: the turning point's IH cell.
    QCOMPARE(b.Undo(), UndoOutcome::TurningPointToTurning);
    QCOMPARE(b.CurrentIH().ToText(), tp1Ih);
    // After a station: its GH + FS, which is the benchmark's IH to the last digit.
    QCOMPARE(b.Undo(), UndoOutcome::TurningPointToStations);
    QCOMPARE(b.CurrentIH().ToText(), benchmarkIh);
}

namespace {

// A reading as a surveyor might type it: 0 to 7 decimals, now and then negative (a staff held
// upside down under a bridge), now and then in a form only the typed reading takes.
QString RandomReading(QRandomGenerator& random) {
    const int decimals = random.bounded(8);
    const qint64 whole = random.bounded(4) == 0 ? random.bounded(1000) : random.bounded(5);
    QString text = QString::number(whole);
    if (decimals > 0) {
        text += u'.';
        for (int i = 0; i < decimals; ++i) text += QChar(u'0' + random.bounded(10));
    }
    if (random.bounded(6) == 0)
        text.prepend(u'-');
    switch (random.bounded(20)) {
        case 0:
            return text + u"m"_s;
        case 1:
            return u" "_s + text;
        case 2:
            return QString();  // a box left empty reads 0
        default:
            return text;
    }
}

}  // namespace

// Random jobs recorded as the entry screens record them, with UNDO among the readings, typed
// from the start or continued from a file of 4 to 6 decimals: after every step the book passes
// every check with no rounding margin at all, keeps its resolution, entry goes on from exactly
// the IH cell of the set-up, and UNDO goes back to exactly the IH the book showed.
void TestLevelling::everyRecordedBookPassesEveryCheck() {
    QRandomGenerator random(20);
    for (int job = 0; job < 400; ++job) {
        FieldBook b;
        const int decimals = 3 + job % 4;
        if (decimals == 3) {
            b.AppendHeader();
            b.Record(
                RecordedBenchmark(u"BM"_s, b, RandomReading(random), RandomReading(random)).row, 0);
        } else {
            const Decimal gh = Decimal::FromScaled(random.bounded(100000000), decimals);
            const Decimal bs = Decimal::FromScaled(random.bounded(4000000), decimals);
            CellTable cells(kFieldBookColumns);
            for (const QString& cell :
                 {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s, u"BM"_s, bs.ToText(decimals),
                  (gh + bs).ToText(decimals), QString(), gh.ToText(decimals)})
                cells.AppendCell(cell);
            b.TakeRows(std::move(cells));
            b.GoOnFromLastSetUp(0);
        }
        // The IH entry went on from before each set-up row still in the book.
        std::vector<QString> setUps{b.Text(1, IhColumn)};
        const int steps = random.bounded(1, 40);
        for (int step = 0; step < steps; ++step) {
            const QString what = u"job %1 step %2"_s.arg(job).arg(step);
            const int choice = random.bounded(10);
            const RowKind last = b.Kind(b.RowCount() - 1);
            if (choice < 5) {
                b.Record(
                    RecordedStation(QString::number(b.NextStationNo()), b, RandomReading(random))
                        .row,
                    qint16(b.NextStationNo() + 1));
            } else if (choice < 8) {
                b.Record(
                    RecordedTurningPoint(u"TP"_s, b, RandomReading(random), RandomReading(random))
                        .row,
                    b.NextStationNo());
                setUps.push_back(b.Text(b.RowCount() - 1, IhColumn));
            } else if (b.RowCount() > 2) {
                b.Undo();
                if (last == RowKind::TurningPoint)
                    setUps.pop_back();
            }
            QVERIFY2(b.CurrentIH() == Dec(setUps.back()), qPrintable(what));
            QCOMPARE(b.Resolution(), decimals);
            const CheckResult r = CheckFieldBook(b);
            QVERIFY2(r.AllHold() && r.arithmetic == CheckVerdict::Holds &&
                         r.rows == CheckVerdict::Holds && r.fullHi == CheckVerdict::Holds,
                     qPrintable(what + u"\n"_s + CheckReportText(r, what)));
            QVERIFY2(r.arithmeticTolerance.Sign() == 0 && r.fullHiTolerance.Sign() == 0,
                     qPrintable(what));
        }
    }
}

QTEST_GUILESS_MAIN(TestLevelling)
#include "tst_levelling.moc"
