// The levelling arithmetic: the echoes, the three row kinds recorded into a real field book grid
// into a field book shown in a grid, the next station number, and the grid behaviour recording
// relies on.
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <limits>

#include "core/conversions.h"
#include "core/levelling.h"
#include "ui/grid.h"

using namespace kovanta;

namespace {

// The text an echo or a station number shows once a value has overflowed. The data rows below
// expect it for GH 1e400 with BS 1 and for an infinite IH, and expect it with a leading minus when
// the overflow is negative.
const QString kSatText = QStringLiteral("1.79769313486231E+308");

// The field book as its screen sets it up: the header in row 0, shown in a grid.
struct Book {
    // Declared before the grid, so the grid is destroyed first and never outlives this book. The
    // tests that delete a grid or a book early build them by hand for that reason.
    FieldBook book;
    Grid grid;

    // The header goes in before the grid is given the book, so the grid starts with row 0 already
    // there. Only columns 1 to 4 get 1200 twips. Column 0 keeps whatever the grid gives it, which
    // gridWidthsAgainChangeNothingElse reads back as it is.
    Book() {
        book.AppendHeader();
        grid.SetBook(&book);
        for (int col = 1; col <= 4; ++col) grid.SetColumnWidthTwips(col, 1200);
    }
    void Append(const FieldBookRow& row) { book.Append(row); }
    // Counts the header too, so a book with one recorded row reports 2.
    qsizetype Rows() const { return book.RowCount(); }

    // A row as the grid shows it.
    QStringList Row(qsizetype row) const {
        // Read through the model rather than FieldBook::Text, so the cells come out as displayed:
        // "1.5" recorded as BS reads back "1.500", and a cell the kind leaves out reads back "".
        QStringList cells;
        for (int col = 0; col < 5; ++col)
            cells << grid.model()->index(int(row), col).data().toString();
        return cells;
    }
};

// A recorded row's cells, "<none>" where the kind leaves a cell empty.
QStringList Cells(const FieldBookRow& row) {
    QStringList list;
    // A null cell and an empty one differ here: StationRow leaves BS and IH null, and BenchmarkRow
    // leaves FS null. The grid shows both kinds as "".
    for (const QString& cell : row.cells) list << (cell.isNull() ? QStringLiteral("<none>") : cell);
    return list;
}

}  // namespace

// The slots run in groups: the four echoes, the cells each row kind builds, recording into a grid,
// the next station number, and the grid's own behaviour when rows are appended.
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
    void appendScrollsToTheNewRow();
    void gridDeletedBeforeItScrolls();

    void nextStationNumber_data();
    void nextStationNumber();

    void gridAppendThenRemoveLeavesTheHeader();
    void gridCellNeverWrittenIsEmpty();
    void gridWidthsAgainChangeNothingElse();
    void fortyThousandRows();
};

void TestLevelling::benchmarkIHEcho_data() {
    QTest::addColumn<QString>("gh");
    QTest::addColumn<QString>("bs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("GH 10 BS 1.5") << "10" << "1.5" << "11.5";
    QTest::newRow("GH 100 BS 1.5") << "100" << "1.5" << "101.5";
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet the echo reads "0.3": the echo does not show the
    // noise of the sum.
    QTest::newRow("no noise") << "0.1" << "0.2" << "0.3";
    QTest::newRow("design-time") << "0" << "0" << "0";
    // Empty boxes read as 0, and so does the empty BS in the next row, so a half-typed set-up
    // still echoes a number.
    QTest::newRow("empty boxes") << "" << "" << "0";
    QTest::newRow("typed while incomplete") << "10" << "" << "10";
    // Only the leading number of each box counts: "1.5m" reads 1.5 and "1,500" reads 1, so the
    // echo is 1.5 + 1 = 2.5.
    QTest::newRow("units and grouping") << "1.5m" << "1,500" << "2.5";
    QTest::newRow("negative BS") << "10" << "-0.5" << "9.5";
    // The echo keeps all four decimals (11.0008). Rounding to three decimals happens only in the
    // recorded cells; see roundedOnEachCellOnItsOwn.
    QTest::newRow("not rounded to three decimals") << "10.0004" << "1.0004" << "11.0008";
    QTest::newRow("exponent form") << "1E+15" << "0" << "1E+15";
    // 1e15 + 1.5 is 1000000000000001.5, yet the echo is "1E+15": past 15 digits the 1.5 no longer
    // shows and the echo switches to exponent form.
    QTest::newRow("15 digits") << "1e15" << "1.5" << "1E+15";
    QTest::newRow("small exponent form") << "0.00001" << "0" << "1E-05";
    // 1e400 is beyond a double and reads as the saturated value. Adding 1 keeps it saturated, and
    // the echo shows kSatText instead of "inf".
    QTest::newRow("overflow saturates") << "1e400" << "1" << kSatText;
    QTest::newRow("sum overflows") << "1.7e308" << "1.7e308" << kSatText;
    QTest::newRow("negative sum overflows") << "-1.7e308" << "-1.7e308" << "-" + kSatText;
    // Each box saturates on its own, with opposite signs, so the two cancel to exactly 0.
    QTest::newRow("saturations cancel") << "1e400" << "-1e400" << "0";
    // clang-format on
}

void TestLevelling::benchmarkIHEcho() {
    QFETCH(QString, gh);
    QFETCH(QString, bs);
    QFETCH(QString, echo);
    QCOMPARE(BenchmarkIHEcho(gh, bs), echo);
}

// The echo is currentIH minus FS. currentIH is given as a number because it is the IH carried over
// from the previous set-up.
void TestLevelling::turningPointGHEcho_data() {
    QTest::addColumn<double>("currentIH");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("FS 2.25") << 11.5 << "2.25" << "9.25";
    QTest::newRow("walk-through") << 101.5 << "2.25" << "99.25";
    // 10.35 − 1.2 comes out a hair below 9.15 in binary; the echo still reads "9.15".
    QTest::newRow("noise removed") << 10.35 << "1.2" << "9.15";
    QTest::newRow("negative FS raises") << 11.5 << "-0.5" << "12";
    // An empty FS counts as 0, so the echo is the IH itself.
    QTest::newRow("empty FS") << 11.5 << "" << "11.5";
    QTest::newRow("all zero") << 0.0 << "0" << "0";
    // Saturated IH minus −1e400 would be beyond a double; the echo stays at the saturated text.
    QTest::newRow("difference overflows") << kSaturatedMagnitude << "-1e400" << kSatText;
    QTest::newRow("negative difference overflows") << -kSaturatedMagnitude << "1e400"
                                                   << "-" + kSatText;
    // An infinite IH shows as the saturated text, never as "inf".
    QTest::newRow("infinite IH") << std::numeric_limits<double>::infinity() << "1" << kSatText;
    // A NaN IH echoes "0", not "nan".
    QTest::newRow("NaN IH") << std::numeric_limits<double>::quiet_NaN() << "1" << "0";
    // clang-format on
}

void TestLevelling::turningPointGHEcho() {
    QFETCH(double, currentIH);
    QFETCH(QString, fs);
    QFETCH(QString, echo);
    QCOMPARE(TurningPointGHEcho(currentIH, fs), echo);
}

// The IH of a new set-up is built from the GH echo as text, not from a double, so a GH shown as
// "9.25" gives 9.25 + 1.1 = 10.35.
void TestLevelling::turningPointIHEcho_data() {
    QTest::addColumn<QString>("ghCaption");
    QTest::addColumn<QString>("bs");
    QTest::addColumn<QString>("echo");
    // clang-format off
    QTest::newRow("BS 1.1") << "9.25" << "1.1" << "10.35";
    QTest::newRow("walk-through") << "99.25" << "1.1" << "100.35";
    QTest::newRow("design-time GH") << "0" << "1.1" << "1.1";
    QTest::newRow("exponent form GH") << "1E+15" << "0" << "1E+15";
    // A saturated GH caption plus a BS of 1e400 stays saturated instead of overflowing to
    // infinity.
    QTest::newRow("saturated GH") << kSatText << "1e400" << kSatText;
    // clang-format on
}

void TestLevelling::turningPointIHEcho() {
    QFETCH(QString, ghCaption);
    QFETCH(QString, bs);
    QFETCH(QString, echo);
    QCOMPARE(TurningPointIHEcho(ghCaption, bs), echo);
}

// Same subtraction as at a turning point. A null FS counts as 0, and −saturated minus 1e400 stays
// at the negative saturated text.
void TestLevelling::stationGHEcho() {
    QCOMPARE(StationGHEcho(10.35, QStringLiteral("1.2")), QStringLiteral("9.15"));
    QCOMPARE(StationGHEcho(100.35, QStringLiteral("1.2")), QStringLiteral("99.15"));
    QCOMPARE(StationGHEcho(10.35, QString()), QStringLiteral("10.35"));
    QCOMPARE(StationGHEcho(-kSaturatedMagnitude, QStringLiteral("1e400")), "-" + kSatText);
}

// Every pairing of the ten texts goes through both text-based echoes (200 echoes), and every text
// goes against each of the six IHs through both IH-based echoes (120 more). Besides showing no
// "inf" or "nan", each echo must parse back to a finite number. An echo's text is carried on as
// the next IH, as oneJob does.
void TestLevelling::echoesNeverShowInfOrNan() {
    const QStringList texts = {
        "1e400",  "-1e400",      "1.7976931348623157e308", "-1e308", "0", "nan", "inf", "1e-400",
        kSatText, "-" + kSatText};
    const double ihs[] = {0.0,
                          kSaturatedMagnitude,
                          -kSaturatedMagnitude,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    // qPrintable puts the offending echo into the failure message. A failing QVERIFY2 returns from
    // this lambda, not from the test.
    auto check = [](const QString& echo) {
        QVERIFY2(!echo.contains(QLatin1String("inf"), Qt::CaseInsensitive) &&
                     !echo.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                 qPrintable(echo));
        QVERIFY2(std::isfinite(ParseLeadingNumber(echo)), qPrintable(echo));
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            check(BenchmarkIHEcho(a, b));
            check(TurningPointIHEcho(a, b));
        }
        for (double ih : ihs) {
            check(TurningPointGHEcho(ih, a));
            check(StationGHEcho(ih, a));
        }
    }
}

// The name is kept as typed, spaces included, while BS, IH and GH are rewritten to three decimals.
// FS stays null for a benchmark.
void TestLevelling::benchmarkRowCells() {
    const FieldBookRow cells = BenchmarkRow(QStringLiteral("  BM 1 "), QStringLiteral("1.5"),
                                            QStringLiteral("11.5"), QStringLiteral("10"));
    QCOMPARE(Cells(cells), QStringList({"  BM 1 ", "1.500", "11.500", "<none>", "10.000"}));
}

// A turning point is the one kind that fills all five cells.
void TestLevelling::turningPointRowCells() {
    const FieldBookRow cells =
        TurningPointRow(QStringLiteral("TP1"), QStringLiteral("1.1"), QStringLiteral("10.35"),
                        QStringLiteral("2.25"), QStringLiteral("9.25"));
    QCOMPARE(Cells(cells), QStringList({"TP1", "1.100", "10.350", "2.250", "9.250"}));
}

// Unlike a benchmark's name, a station's No. is rewritten from the number read out of it: "007"
// becomes "7", empty or "abc" becomes "0", "1e15" becomes "1E+15", and 1e400 becomes the saturated
// text.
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

    const QString ih = BenchmarkIHEcho(QStringLiteral("10"), QStringLiteral("1.5"));
    QCOMPARE(ih, QStringLiteral("11.5"));
    // The echo's text, not a separately computed double, becomes the IH carried on. What the user
    // saw is what the next set-up starts from.
    double currentIH = ParseLeadingNumber(ih);
    QCOMPARE(currentIH, 11.5);
    book.Append(
        BenchmarkRow(QStringLiteral("BM"), QStringLiteral("1.5"), ih, QStringLiteral("10")));
    QCOMPARE(book.Rows(), qsizetype(2));
    QCOMPARE(book.Rows(), qsizetype(2));
    QCOMPARE(book.Row(1), QStringList({"BM", "1.500", "11.500", "", "10.000"}));

    const QString tpGH = TurningPointGHEcho(currentIH, QStringLiteral("2.25"));
    QCOMPARE(tpGH, QStringLiteral("9.25"));
    // 9.25 + 1.1 = 10.35. This new IH replaces 11.5 for every station until the next turning
    // point.
    const QString tpIH = TurningPointIHEcho(tpGH, QStringLiteral("1.1"));
    QCOMPARE(tpIH, QStringLiteral("10.35"));
    currentIH = ParseLeadingNumber(tpIH);
    QCOMPARE(currentIH, 10.35);
    book.Append(TurningPointRow(QStringLiteral("TP1"), QStringLiteral("1.1"), tpIH,
                                QStringLiteral("2.25"), tpGH));
    QCOMPARE(book.Rows(), qsizetype(3));
    QCOMPARE(book.Row(2), QStringList({"TP1", "1.100", "10.350", "2.250", "9.250"}));

    const QString stGH = StationGHEcho(currentIH, QStringLiteral("1.2"));
    QCOMPARE(stGH, QStringLiteral("9.15"));
    book.Append(StationRow(QStringLiteral("5"), QStringLiteral("1.2"), stGH));
    QCOMPARE(NextStationNumberAfter(QStringLiteral("5")), qint16(6));
    // Recording a station leaves the IH as it was, so the next station still uses 10.35: 10.35 − 1
    // = 9.35 in row 4.
    QCOMPARE(currentIH, 10.35);
    QCOMPARE(book.Row(3), QStringList({"5", "", "", "1.200", "9.150"}));

    book.Append(StationRow(QStringLiteral("2.5"), QStringLiteral("1"),
                           StationGHEcho(currentIH, QStringLiteral("1"))));
    QCOMPARE(book.Row(4), QStringList({"2.5", "", "", "1.000", "9.350"}));
    // 2.5 rounds to even, giving 2, and the next number is 3.
    QCOMPARE(NextStationNumberAfter(QStringLiteral("2.5")), qint16(3));

    QCOMPARE(book.Rows(), qsizetype(5));
    QCOMPARE(qsizetype(book.grid.model()->rowCount()), book.Rows());
    QCOMPARE(book.Row(0), QStringList({"", "BS", "IH", "FS", "GH"}));
    for (int col = 1; col <= 4; ++col) QCOMPARE(book.grid.ColumnWidthTwips(col), 1200);
}

void TestLevelling::benchmarkRecordedWithoutTyping() {
    Book book;
    // With nothing typed, the echo box holds "0", and that text is what gets recorded and carried
    // on.
    const QString designEcho = QStringLiteral("0");
    // A null name shows as an empty cell, and every "0" shows as "0.000".
    book.Append(BenchmarkRow(QString(), QStringLiteral("0"), designEcho, QStringLiteral("0")));
    QCOMPARE(book.Row(1), QStringList({"", "0.000", "0.000", "", "0.000"}));
    QCOMPARE(ParseLeadingNumber(designEcho), 0.0);
}

void TestLevelling::turningPointWithoutBacksight() {
    Book book;
    const QString gh = TurningPointGHEcho(11.5, QStringLiteral("2.25"));
    // With no backsight typed, BS and IH are recorded as "0", while GH still comes from the IH
    // before it: 11.5 − 2.25 = 9.25.
    const QString ihNeverComputed = QStringLiteral("0");
    book.Append(TurningPointRow(QStringLiteral("TP"), QStringLiteral("0"), ihNeverComputed,
                                QStringLiteral("2.25"), gh));
    QCOMPARE(book.Row(1), QStringList({"TP", "0.000", "0.000", "2.250", "9.250"}));
}

void TestLevelling::roundedOnEachCellOnItsOwn() {
    Book book;
    const QString ih = BenchmarkIHEcho(QStringLiteral("10.0004"), QStringLiteral("1.0004"));
    book.Append(BenchmarkRow(QStringLiteral("BM"), QStringLiteral("1.0004"), ih,
                             QStringLiteral("10.0004")));
    // Each cell is rounded from its own text: the IH echo 11.0008 shows 11.001, not the 1.000 +
    // 10.000 = 11.000 its rounded neighbours would give.
    QCOMPARE(book.Row(1), QStringList({"BM", "1.000", "11.001", "", "10.000"}));
}

void TestLevelling::hugeGroundHeight() {
    const QString ih = BenchmarkIHEcho(QStringLiteral("1E+15"), QStringLiteral("0"));
    QCOMPARE(ih, QStringLiteral("1E+15"));
    QCOMPARE(ParseLeadingNumber(ih), 1e15);
    // 1.5e15 + 2 echoes "1.5E+15": the 2 falls past the digits shown, and the text parses back to
    // 1.5e15.
    const QString ih2 = BenchmarkIHEcho(QStringLiteral("1.5E+15"), QStringLiteral("2"));
    QCOMPARE(ih2, QStringLiteral("1.5E+15"));
    QCOMPARE(ParseLeadingNumber(ih2), 1.5e15);

    Book book;
    book.Append(
        BenchmarkRow(QStringLiteral("BM"), QStringLiteral("0"), ih, QStringLiteral("1E+15")));
    // The cells show the full fixed-point digits with three decimals, never the exponent form the
    // echo used.
    QCOMPARE(book.Row(1),
             QStringList({"BM", "0.000", "1000000000000000.000", "", "1000000000000000.000"}));
    // 1e15 − 1 has 15 digits and is shown in full, with no exponent.
    QCOMPARE(TurningPointGHEcho(ParseLeadingNumber(ih), QStringLiteral("1")),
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
    // Each row keeps the kind it was appended as, and the header is its own kind.
    QCOMPARE(book.book.Kind(2), RowKind::Station);
    // A cell the kind leaves empty reads back as the empty text, never a placeholder.
    QVERIFY(book.book.Text(2, IhColumn).isEmpty());
    // Reading past the last row also gives the empty text, not an error.
    QVERIFY(book.book.Text(5, 0).isEmpty());
}

void TestLevelling::appendScrollsToTheNewRow() {
    Book book;
    book.grid.resize(400, 200);
    book.grid.show();
    // The grid must be on screen with a real viewport, or the scroll bar has no range to check.
    QVERIFY(QTest::qWaitForWindowExposed(&book.grid));
    for (int i = 0; i < 200; ++i)
        book.Append(StationRow(QString::number(i), QStringLiteral("1"), QStringLiteral("1")));
    // The check comes after events are processed, so scrolling that runs from the event loop has
    // taken place.
    QCoreApplication::processEvents();
    QScrollBar* bar = book.grid.verticalScrollBar();
    // 200 rows in a 200-pixel-high grid guarantee there is something to scroll.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QModelIndex last = book.grid.model()->index(int(book.Rows() - 1), 0);
    QVERIFY(book.grid.viewport()->rect().intersects(book.grid.visualRect(last)));
}

// The field book screen may be unloaded in the same handler that appended its last row.
void TestLevelling::gridDeletedBeforeItScrolls() {
    FieldBook book;
    book.AppendHeader();
    auto* grid = new Grid;
    grid->SetBook(&book);
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    // The grid is deleted before the event loop runs. Processing events afterwards must not reach
    // it, and the book keeps both its rows.
    delete grid;
    QCoreApplication::processEvents();
    QCOMPARE(book.RowCount(), qsizetype(2));
}

// The number read is rounded half to even, then 1 is added, and the result is held within −32767
// to 32767.
void TestLevelling::nextStationNumber_data() {
    QTest::addColumn<QString>("no");
    QTest::addColumn<int>("next");
    // clang-format off
    QTest::newRow("5") << "5" << 6;
    QTest::newRow("2.5 to even") << "2.5" << 3;
    // 3.5 rounds to 4, giving 5, while 2.5 rounds down to 2, giving 3.
    QTest::newRow("3.5 to even") << "3.5" << 5;
    QTest::newRow("-2.5 to even") << "-2.5" << -1;
    // −0.5 rounds to 0, so the next number is 1, the same as after "0".
    QTest::newRow("-0.5 to even") << "-0.5" << 1;
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("007") << "007" << 8;
    QTest::newRow("surrounding spaces") << " 5 " << 6;
    // Only the leading number counts: "12abc" reads 12. Text with no number reads 0, giving 1.
    QTest::newRow("trailing text") << "12abc" << 13;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("not a number") << "abc" << 1;
    QTest::newRow("32765") << "32765" << 32766;
    QTest::newRow("32766") << "32766" << 32767;
    // At the top of the range the number no longer goes up: 32767 and anything above it give
    // 32767.
    QTest::newRow("32767 stays at the top") << "32767" << 32767;
    QTest::newRow("32767.5") << "32767.5" << 32767;
    QTest::newRow("99999") << "99999" << 32767;
    // −32768 + 1 gives −32767, and so does anything lower: −40000 and −1e400 are held at −32767.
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
    // Converted to int so the qint16 result compares with the int column.
    QCOMPARE(int(NextStationNumberAfter(no)), next);
}

void TestLevelling::gridAppendThenRemoveLeavesTheHeader() {
    Book book;
    const QStringList header = book.Row(0);
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    QCOMPARE(book.grid.model()->rowCount(), 2);
    // The single station is removed, and UNDO reports that as StationRemoved.
    QCOMPARE(book.book.Undo(), UndoOutcome::StationRemoved);
    QCOMPARE(book.grid.model()->rowCount(), 1);
    QCOMPARE(book.Row(0), header);
    // Only the header left: UNDO removes nothing more.
    QCOMPARE(book.book.Undo(), UndoOutcome::NothingRecorded);
    QCOMPARE(book.grid.model()->rowCount(), 1);
}

void TestLevelling::gridCellNeverWrittenIsEmpty() {
    Book book;
    book.Append(StationRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
    // A station's IH cell was never written and reads back as a null text. The header's name cell
    // does the same.
    QCOMPARE(book.book.Text(1, IhColumn), QString());
    QCOMPARE(book.book.Text(1, NameColumn), QStringLiteral("1"));
    QCOMPARE(book.book.Text(0, NameColumn), QString());
    QCOMPARE(book.Row(1), QStringList({"1", "", "", "1.000", "1.000"}));
}

// Recording does not touch the column widths: one the user has dragged stays as it is.
void TestLevelling::gridWidthsAgainChangeNothingElse() {
    Book book;
    // Column 0 is never set by Book, so its width is taken before the appends and compared after.
    const int col0Width = book.grid.ColumnWidthTwips(0);
    // A width set as if dragged by the user. The three appends must leave it at 2400.
    book.grid.SetColumnWidthTwips(2, 2400);
    for (int i = 0; i < 3; ++i)
        book.Append(TurningPointRow(QString::number(i), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("3"), QStringLiteral("4")));
    QCOMPARE(book.grid.ColumnWidthTwips(2), 2400);
    for (int col : {1, 3, 4}) QCOMPARE(book.grid.ColumnWidthTwips(col), 1200);
    QCOMPARE(book.grid.ColumnWidthTwips(0), col0Width);
    QCOMPARE(book.Rows(), qsizetype(4));
}

// Past 32767 rows nothing wraps, and the newest row is scrolled into view. (How the cost of an
// append behaves as the book grows is measured by the benchmarks, not here.)
void TestLevelling::fortyThousandRows() {
    // Here the book has no model tester; the grid alone takes all 40,000 appends.
    Book book;
    book.grid.resize(600, 400);
    book.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&book.grid));

    // More rows than the 32767 a 16-bit count holds, so indices past that point are checked below.
    constexpr int kRows = 40'000;
    for (int i = 1; i <= kRows; ++i) {
        book.Append(StationRow(QString::number(i), QStringLiteral("1.2"), QStringLiteral("9.15")));
    }
    QCoreApplication::processEvents();

    QCOMPARE(book.Rows(), qsizetype(kRows + 1));
    QCOMPARE(book.Rows(), qsizetype(kRows + 1));
    QCOMPARE(book.Row(kRows), QStringList({"40000", "", "", "1.200", "9.150"}));
    // Row 32768 is the first row past 32767, and it still holds the station appended 32768th.
    QCOMPARE(book.Row(32768), QStringList({"32768", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(1), QStringList({"1", "", "", "1.200", "9.150"}));
    QCOMPARE(book.Row(0), QStringList({"", "BS", "IH", "FS", "GH"}));
    QCOMPARE(book.grid.model()->rowCount(), kRows + 1);
    // After all appends and the event pass, the view sits at the bottom, on the newest row.
    QCOMPARE(book.grid.verticalScrollBar()->value(), book.grid.verticalScrollBar()->maximum());
}

QTEST_MAIN(TestLevelling)
#include "tst_levelling.moc"
