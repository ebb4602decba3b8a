// Distributing the misclosure in equal shares per set-up: books with their known heights, the
// correction and the adjusted height of every row, the refusals, the report and the exported
// columns.
#include <QTest>

#include "core/adjustment.h"
#include "core/checks.h"
#include "core/fieldbook.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// A book as a file gives it: a header, then rows "name|BS|IH|FS|GH" whose kinds are inferred.
void Fill(FieldBook& book, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        QStringList parts = row.split(u'|');
        while (parts.size() < kFieldBookColumns) parts << QString();
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts[c]);
    }
    book.TakeRows(std::move(cells));
}

struct Adjusted {
    Adjustment adjustment;
    QStringList corrections;  // mm, as the table shows them
    QStringList heights;
};

Adjusted Adjust(const FieldBook& book, const QString& known, const ClosureInput& closure = {}) {
    Adjusted r;
    const CheckResult check = CheckFieldBook(book, closure);
    r.adjustment = AdjustFieldBook(book, check, known);
    if (r.adjustment.status == Adjustment::Status::Adjusted) {
        for (qsizetype row = 1; row <= r.adjustment.Rows(); ++row) {
            r.corrections << r.adjustment.CorrectionMmText(row);
            r.heights << r.adjustment.AdjustedGhText(book, row);
        }
    }
    return r;
}

// The worked example of R. Rode, "Collimation method to reduce a leveling field book page"
// (published on issuu.com, landsurveyor/collimationmethodeexplained): a line from BM1 (106.366)
// to BM2 (given 105.263) by the height-of-collimation method over six set-ups, reduced height of
// BM2 105.221, misclosure 0.042 divided by the six set-ups (0.007 a set-up), each point corrected
// by 0.007 times the number of its set-up. Readings, reduced heights, corrections and final
// heights are the example's; the names of the intermediate points are ours.
const QStringList kRode{u"BM1|1.216|107.582||106.366"_s,
                        u"a|||0.025|107.557"_s,
                        u"b|||1.555|106.027"_s,
                        u"c|1.386|106.460|2.508|105.074"_s,
                        u"d|||3.625|102.835"_s,
                        u"e|1.235|106.499|1.196|105.264"_s,
                        u"f|3.655|106.588|3.566|102.933"_s,
                        u"g|2.126|108.208|0.506|106.082"_s,
                        u"h|||2.605|105.603"_s,
                        u"i|||1.094|107.114"_s,
                        u"j|1.125|105.705|3.628|104.580"_s,
                        u"k|||1.394|104.311"_s,
                        u"BM2|||0.484|105.221"_s};

}  // namespace

class TestAdjustment : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void quotientRoundsHalvesAwayFromZero_data();
    void quotientRoundsHalvesAwayFromZero();
    void distributesInEqualSharesPerSetUp_data();
    void distributesInEqualSharesPerSetUp();
    void refuses_data();
    void refuses();
    void reportMarksBeyondAllowance();
    void exportedColumns();
};

void TestAdjustment::quotientRoundsHalvesAwayFromZero_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("multiplier");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << u"0.042"_s << 5 << 6 << 3 << u"0.035"_s;
    QTest::newRow("half up") << u"0.003"_s << 1 << 2 << 3 << u"0.002"_s;
    QTest::newRow("half down negative") << u"-0.003"_s << 1 << 2 << 3 << u"-0.002"_s;
    QTest::newRow("thirds") << u"0.005"_s << 1 << 3 << 3 << u"0.002"_s;
    QTest::newRow("two thirds") << u"-0.005"_s << 2 << 3 << 3 << u"-0.003"_s;
    QTest::newRow("more decimals than kept") << u"0.00049"_s << 1 << 1 << 3 << u"0.000"_s;
    QTest::newRow("four decimals") << u"0.001"_s << 1 << 2 << 4 << u"0.0005"_s;
    QTest::newRow("large count") << u"1.000"_s << 199999 << 200000 << 3 << u"1.000"_s;
}

void TestAdjustment::quotientRoundsHalvesAwayFromZero() {
    QFETCH(QString, value);
    QFETCH(int, multiplier);
    QFETCH(int, divisor);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    Decimal d;
    QCOMPARE(Decimal::Parse(value, &d), Decimal::ParseStatus::Ok);
    QCOMPARE(d.ScaledQuotient(multiplier, divisor, decimals).ToText(decimals), expected);
}

void TestAdjustment::distributesInEqualSharesPerSetUp_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("known");
    QTest::addColumn<int>("setUps");
    QTest::addColumn<QStringList>("corrections");
    QTest::addColumn<QStringList>("heights");

    QTest::newRow("worked example, stations on several set-ups")
        << kRode << u"105.263"_s << 6
        << QStringList{u"0"_s,   u"+7"_s,  u"+7"_s,  u"+7"_s,  u"+14"_s, u"+14"_s, u"+21"_s,
                       u"+28"_s, u"+35"_s, u"+35"_s, u"+35"_s, u"+42"_s, u"+42"_s}
        << QStringList{u"106.366"_s, u"107.564"_s, u"106.034"_s, u"105.081"_s, u"102.849"_s,
                       u"105.278"_s, u"102.954"_s, u"106.110"_s, u"105.638"_s, u"107.149"_s,
                       u"104.615"_s, u"104.353"_s, u"105.263"_s};

    // A half share rounds away from zero: −0.003 × 1/2 = −0.0015 → −0.002.
    QTest::newRow("half share") << QStringList{u"BM|1.500|101.500||100.000"_s,
                                               u"0|||1.200|100.300"_s,
                                               u"TP1|1.100|100.350|2.250|99.250"_s,
                                               u"1|||1.200|99.150"_s, u"BM2|||0.500|99.850"_s}
                                << u"99.847"_s << 2
                                << QStringList{u"0"_s, u"-2"_s, u"-2"_s, u"-3"_s, u"-3"_s}
                                << QStringList{u"100.000"_s, u"100.298"_s, u"99.248"_s, u"99.147"_s,
                                               u"99.847"_s};

    QTest::newRow("one set-up") << QStringList{u"BM|1.500|11.500||10.000"_s, u"0|||1.000|10.500"_s,
                                               u"1|||2.000|9.500"_s}
                                << u"9.497"_s << 1 << QStringList{u"0"_s, u"-3"_s, u"-3"_s}
                                << QStringList{u"10.000"_s, u"10.497"_s, u"9.497"_s};

    // Back on the benchmark: thirds of 5 mm are 1.667 and 3.333, kept to the millimetre.
    QTest::newRow("loop") << QStringList{u"BM1|1.000|101.000||100.000"_s,
                                         u"TP1|1.500|100.500|2.000|99.000"_s,
                                         u"TP2|0.900|101.200|0.200|100.300"_s,
                                         u"BM1|||1.205|99.995"_s}
                          << u"100.000"_s << 3 << QStringList{u"0"_s, u"+2"_s, u"+3"_s, u"+5"_s}
                          << QStringList{u"100.000"_s, u"99.002"_s, u"100.303"_s, u"100.000"_s};

    QTest::newRow("no misclosure")
        << QStringList{u"BM|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                       u"0|||1.200|99.150"_s}
        << u"99.150"_s << 2 << QStringList{u"0"_s, u"0"_s, u"0"_s}
        << QStringList{u"100.000"_s, u"99.250"_s, u"99.150"_s};

    // The benchmark's height has four decimals: so have the adjusted heights, and the shares
    // are kept to a tenth of a millimetre.
    QTest::newRow("four decimals")
        << QStringList{u"BM|1.2000|51.201||50.0005"_s, u"TP1|0.5000|50.601|1.1000|50.101"_s,
                       u"0|||0.6004|50.001"_s}
        << u"50.0000"_s << 2 << QStringList{u"0.0"_s, u"-0.5"_s, u"-1.0"_s}
        << QStringList{u"50.0005"_s, u"50.1005"_s, u"50.0000"_s};

    // The last turning point's foresight was read from set-up 2; its own BS starts a third
    // set-up that carries nothing.
    QTest::newRow("last row a turning point")
        << QStringList{u"BM|1.000|21.000||20.000"_s, u"0|||1.500|19.500"_s,
                       u"TP1|1.200|20.200|2.000|19.000"_s, u"1|||0.700|19.500"_s,
                       u"TP2|1.400|20.500|1.100|19.100"_s}
        << u"19.103"_s << 2 << QStringList{u"0"_s, u"+2"_s, u"+2"_s, u"+3"_s, u"+3"_s}
        << QStringList{u"20.000"_s, u"19.502"_s, u"19.002"_s, u"19.503"_s, u"19.103"_s};

    QTest::newRow("only the benchmark, on its height")
        << QStringList{u"BM|1.000|21.000||20.000"_s} << u"20.000"_s << 0 << QStringList{u"0"_s}
        << QStringList{u"20.000"_s};

    // A known height with more decimals than the book: the shares are kept to its decimals,
    // −0.00025 to −0.0003, not to the book's −0.000, and the last point takes it exactly.
    QTest::newRow("known with more decimals")
        << QStringList{u"BM|1.500|11.500||10.000"_s, u"TP1|1.000|11.000|1.500|10.000"_s,
                       u"0|||1.000|10.000"_s}
        << u"9.9995"_s << 2 << QStringList{u"0.0"_s, u"-0.3"_s, u"-0.5"_s}
        << QStringList{u"10.0000"_s, u"9.9997"_s, u"9.9995"_s};
    // A millimetre book closed on a height given to 0.01 mm: 7.01 mm in thirds, as 2.34, 4.67
    // and 7.01 mm, where millimetres would give 2, 5 and then 7.01.
    QTest::newRow("known to 0.01 mm")
        << QStringList{u"BM|1.000|101.000||100.000"_s, u"TP1|1.000|101.000|1.000|100.000"_s,
                       u"TP2|1.000|101.000|1.000|100.000"_s, u"P|||1.000|100.000"_s}
        << u"100.00701"_s << 3 << QStringList{u"0.00"_s, u"+2.34"_s, u"+4.67"_s, u"+7.01"_s}
        << QStringList{u"100.00000"_s, u"100.00234"_s, u"100.00467"_s, u"100.00701"_s};
}

void TestAdjustment::distributesInEqualSharesPerSetUp() {
    QFETCH(QStringList, rows);
    QFETCH(QString, known);
    QFETCH(int, setUps);
    QFETCH(QStringList, corrections);
    QFETCH(QStringList, heights);
    FieldBook book;
    Fill(book, rows);
    const Adjusted r = Adjust(book, known);
    QVERIFY2(r.adjustment.status == Adjustment::Status::Adjusted, qPrintable(r.adjustment.reason));
    QCOMPARE(r.adjustment.setUps, setUps);
    QCOMPARE(r.corrections, corrections);
    QCOMPARE(r.heights, heights);
    // However the shares round, the line ends on the known height.
    Decimal k;
    QCOMPARE(Decimal::Parse(known, &k), Decimal::ParseStatus::Ok);
    QVERIFY(r.adjustment.AdjustedGh(book, r.adjustment.Rows()) == k);
}

void TestAdjustment::refuses_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("known");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    using S = Adjustment::Status;
    const QStringList good{u"BM|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                           u"0|||1.200|99.150"_s};
    QTest::newRow("nothing typed") << good << u"  "_s << int(S::NoKnownHeight) << QString();
    QTest::newRow("known no number")
        << good << u"99,15"_s << int(S::CannotAdjust) << u"既知点のGHが数値ではありません: 99,15"_s;
    QStringList wrong = good;
    wrong[2] = u"0|||1.200|99.160"_s;
    QTest::newRow("a row that does not agree")
        << wrong << u"99.150"_s << int(S::BookNotSound) << u"野帳を直してから配分してください"_s;
    QStringList empty = good;
    empty[1] = u"TP1|1.100|100.350|2.250|"_s;
    QTest::newRow("an empty GH") << empty << u"99.150"_s << int(S::BookNotSound)
                                 << u"各行の検算に合わない行があります"_s;
    QTest::newRow("no rows") << QStringList{} << u"1"_s << int(S::CannotAdjust)
                             << u"記録がありません"_s;
    QTest::newRow("only the benchmark, off its height")
        << QStringList{u"BM|1.000|21.000||20.000"_s} << u"20.001"_s << int(S::CannotAdjust)
        << u"前視を読んだ器械点がないため配分できません"_s;
}

void TestAdjustment::refuses() {
    QFETCH(QStringList, rows);
    QFETCH(QString, known);
    QFETCH(int, status);
    QFETCH(QString, reason);
    FieldBook book;
    Fill(book, rows);
    const Adjusted r = Adjust(book, known);
    QCOMPARE(int(r.adjustment.status), status);
    QVERIFY2(r.adjustment.reason.contains(reason), qPrintable(r.adjustment.reason));
    QCOMPARE(r.adjustment.Rows() == 0 || r.adjustment.corrections.empty(), true);
    const QString text = AdjustmentReportText(r.adjustment, book);
    if (status == int(Adjustment::Status::NoKnownHeight)) {
        QVERIFY(text.isEmpty());
    } else {
        QVERIFY(text.contains(r.adjustment.reason));
        QVERIFY(!text.contains(u"調整GH"_s));  // no table of heights
    }
}

void TestAdjustment::reportMarksBeyondAllowance() {
    FieldBook book;
    Fill(book, kRode);
    // 42 mm against 10·√1 mm: beyond, yet the table is there for reference.
    Adjusted beyond = Adjust(book, u"105.263"_s, {u"105.263"_s, u"1"_s, u"10"_s});
    QVERIFY(beyond.adjustment.beyondAllowance);
    QString text = AdjustmentReportText(beyond.adjustment, book);
    QVERIFY(text.contains(u"許容範囲外: 調整は参考値"_s));
    QVERIFY(text.contains(u"閉合差 E = -42 mm、器械点数 n = 6"_s));
    QVERIFY2(text.contains(u"\n    BM2     "_s), qPrintable(text));
    QVERIFY(text.endsWith(u"105.221       +42       105.263\n"_s));
    // Within 50·√1 mm: no mark.
    Adjusted within = Adjust(book, u"105.263"_s, {u"105.263"_s, u"1"_s, u"50"_s});
    QVERIFY(!within.adjustment.beyondAllowance);
    QVERIFY(within.adjustment.allowanceJudged);
    text = AdjustmentReportText(within.adjustment, book);
    QVERIFY(!text.contains(u"許容範囲外"_s));
    QVERIFY(!text.contains(u"判定していません"_s));
    // Only the known height: adjusted, the allowance not judged.
    Adjusted alone = Adjust(book, u"105.263"_s);
    QVERIFY(!alone.adjustment.allowanceJudged);
    QVERIFY(AdjustmentReportText(alone.adjustment, book).contains(u"許容範囲は判定していません"_s));
}

void TestAdjustment::exportedColumns() {
    FieldBook book;
    Fill(book, kRode);
    const Adjusted r = Adjust(book, u"105.263"_s);
    const CellTable cells = AdjustedCells(book, r.adjustment);
    QCOMPARE(cells.Columns(), 7);
    QCOMPARE(cells.Rows(), book.RowCount());
    QCOMPARE(cells.Cell(0, 4), u"GH");
    QCOMPARE(cells.Cell(0, 5), u"補正量");
    QCOMPARE(cells.Cell(0, 6), u"調整GH");
    QCOMPARE(cells.Cell(1, 5), u"0");
    QCOMPARE(cells.Cell(4, 0), u"c");
    QCOMPARE(cells.Cell(4, 3), u"2.508");
    QCOMPARE(cells.Cell(4, 5), u"7");  // no plus sign for a spreadsheet
    QCOMPARE(cells.Cell(4, 6), u"105.081");
    QCOMPARE(cells.Cell(13, 6), u"105.263");
}

QTEST_GUILESS_MAIN(TestAdjustment)
#include "tst_adjustment.moc"
