// The checks on a field book: exact decimals, a table of books and what each check says of
// them, the closure on a known height and the report's text.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "core/checks.h"
#include "core/conversions.h"
#include "core/fieldbook.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// A book as a file gives it: a header, then rows "name|BS|IH|FS|GH" whose kinds are inferred.
// Rows with fewer than five cells are padded with empty cells.
void Fill(FieldBook& book, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    if (!rows.isEmpty()) {
        for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    }
    for (const QString& row : rows) {
        QStringList parts = row.split(u'|');
        while (parts.size() < kFieldBookColumns) parts << QString();
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts[c]);
    }
    book.TakeRows(std::move(cells));
}

CheckResult Check(const QStringList& rows, const ClosureInput& closure = {}) {
    FieldBook book;
    Fill(book, rows);
    return CheckFieldBook(book, closure);
}

QStringList Problems(const CheckResult& r) {
    static const char* kinds[] = {"mismatch", "empty", "not a number", "too long"};
    QStringList list;
    for (const RowProblem& p : r.problems) {
        list << u"%1 %2 %3 %4 %5 %6"_s.arg(p.row)
                    .arg(p.name, ColumnLabel(p.column),
                         QString::fromLatin1(kinds[static_cast<int>(p.kind)]), p.stored, p.computed)
                    .trimmed();
    }
    return list;
}

// A sound line: a benchmark, a turning point, a side shot, a turning point, the last station.
const QStringList kGood{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};

QStringList Replace(QStringList rows, int index, const QString& row) {
    rows[index] = row;
    return rows;
}

using V = CheckVerdict;

}  // namespace

Q_DECLARE_METATYPE(kovanta::CheckVerdict)

class TestChecks : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void parsesExactly_data();
    void parsesExactly();
    void readsNumbersAsTheProgramDoes();
    void arithmeticIsExactAndNeverWraps();
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void checksBooks_data();
    void checksBooks();
    void closure_data();
    void closure();
    void reportNamesSumsAndRows();
    void reportOfEmptyAndSingleRowBooks();
};

void TestChecks::parsesExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("value");  // ToText() when Ok
    using S = Decimal::ParseStatus;
    QTest::newRow("three decimals") << u"101.500"_s << int(S::Ok) << u"101.500"_s;
    QTest::newRow("blanks around") << u" \t-2.25 "_s << int(S::Ok) << u"-2.250"_s;
    QTest::newRow("plus sign, point first") << u"+.5"_s << int(S::Ok) << u"0.500"_s;
    QTest::newRow("point last") << u"7."_s << int(S::Ok) << u"7.000"_s;
    QTest::newRow("exponent") << u"1.5E+3"_s << int(S::Ok) << u"1500.000"_s;
    QTest::newRow("negative exponent") << u"25e-5"_s << int(S::Ok) << u"0.00025"_s;
    QTest::newRow("D exponent") << u"1d2"_s << int(S::Ok) << u"100.000"_s;
    QTest::newRow("more decimals kept") << u"0.123456789"_s << int(S::Ok) << u"0.123456789"_s;
    QTest::newRow("minus zero") << u"-0.000"_s << int(S::Ok) << u"0.000"_s;
    QTest::newRow("zero with huge exponent") << u"0e99999999"_s << int(S::Ok) << u"0.000"_s;
    QTest::newRow("many trailing zeros") << u"1."_s + QString(60, u'0') << int(S::Ok) << u"1.000"_s;
    QTest::newRow("38 digits") << QString(38, u'9') << int(S::Ok) << QString(38, u'9') + u".000"_s;
    QTest::newRow("empty") << u""_s << int(S::Empty) << u""_s;
    QTest::newRow("blanks only") << u"  "_s << int(S::Empty) << u""_s;
    QTest::newRow("letters") << u"abc"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("number then letters") << u"12abc"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("comma") << u"1,200"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("two points") << u"1.2.3"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("point alone") << u"."_s << int(S::NotNumber) << u""_s;
    QTest::newRow("incomplete exponent") << u"1e+"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("inf") << u"inf"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("full-width digits") << u"１．５"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("50 digits") << QString(50, u'7') << int(S::TooLong) << u""_s;
    QTest::newRow("huge exponent") << u"1e400"_s << int(S::TooLong) << u""_s;
    QTest::newRow("tiny exponent") << u"1e-400"_s << int(S::TooLong) << u""_s;
    QTest::newRow("too many decimals") << u"0."_s + QString(40, u'1') << int(S::TooLong) << u""_s;
}

void TestChecks::parsesExactly() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, value);
    Decimal d;
    QCOMPARE(int(Decimal::Parse(text, &d)), status);
    if (status == int(Decimal::ParseStatus::Ok))
        QCOMPARE(d.ToText(), value);
}

// Every text that is a whole number is read to the value the program's own reading gives it,
// through both the short path for recorded texts and the general one.
void TestChecks::readsNumbersAsTheProgramDoes() {
    QRandomGenerator random(14);
    auto digits = [&random](int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += QChar(u'0' + random.bounded(10));
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int sign = random.bounded(3);
        if (sign == 1)
            text += u'-';
        else if (sign == 2)
            text += u'+';
        text += digits(random.bounded(1, 16));
        if (random.bounded(2))
            text += u'.' + digits(random.bounded(0, 11));
        if (random.bounded(4) == 0)
            text += QStringLiteral("eE").at(random.bounded(2)) +
                    QString::number(random.bounded(-15, 16));
        Decimal d;
        QCOMPARE(Decimal::Parse(text, &d), Decimal::ParseStatus::Ok);
        const double expected = ParseLeadingNumber(text);
        const double got = d.ToDouble();
        QVERIFY2(std::abs(got - expected) <= 1e-14 * std::max(1.0, std::abs(expected)),
                 qPrintable(text + u" read as "_s + QString::number(got, 'g', 17)));
    }
}

void TestChecks::arithmeticIsExactAndNeverWraps() {
    auto dec = [](const char* text) {
        Decimal d;
        Decimal::Parse(QString::fromLatin1(text), &d);
        return d;
    };
    QCOMPARE((dec("0.1") + dec("0.2")).ToText(), u"0.300"_s);
    QVERIFY(dec("0.1") + dec("0.2") == dec("0.3"));
    QCOMPARE((dec("100.000") - dec("100.0004")).ToText(), u"-0.0004"_s);
    QCOMPARE((dec("1.5") * Decimal::FromInteger(3)).ToText(), u"4.500"_s);

    const Decimal big = dec("1e38");  // twice this is beyond 128 bits
    QVERIFY(!big.Overflowed());
    QVERIFY((big + big).Overflowed());
    QVERIFY((-big - big).Overflowed());
    QVERIFY((big * dec("2")).Overflowed());
    // Aligning decimals can overflow too: 38 digits cannot take three more.
    QVERIFY((big + dec("0.001")).Overflowed());
    // Once overflowed, a result stays so.
    QVERIFY(((big + big) - big).Overflowed());
    QCOMPARE((big + big).ToText(), u"(桁あふれ)"_s);
}

void TestChecks::roundsHalvesAwayFromZero_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rounded");
    QTest::newRow("half up") << u"1.0005"_s << u"1.001"_s;
    QTest::newRow("half of a negative") << u"-0.9995"_s << u"-1.000"_s;
    QTest::newRow("below half") << u"2.00049999"_s << u"2.000"_s;
    QTest::newRow("negative below half") << u"-0.0004"_s << u"0.000"_s;
    QTest::newRow("three decimals unchanged") << u"3.141"_s << u"3.141"_s;
}

void TestChecks::roundsHalvesAwayFromZero() {
    QFETCH(QString, text);
    QFETCH(QString, rounded);
    Decimal d;
    QCOMPARE(Decimal::Parse(text, &d), Decimal::ParseStatus::Ok);
    QCOMPARE(d.RoundedToMillimetres().ToText(), rounded);
}

void TestChecks::checksBooks_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<V>("arithmetic");
    QTest::addColumn<V>("rowByRow");
    QTest::addColumn<V>("fullHi");
    QTest::addColumn<QStringList>("problems");  // row name column kind stored computed
    QTest::addColumn<QStringList>("sums");      // ΣBS ΣFS ΣBS−ΣFS GH(last)−GH(first) ΣGH

    QTest::newRow("good, station last")
        << kGood << V::Holds << V::Holds << V::Holds << QStringList{}
        << QStringList{u"3.400"_s, u"3.900"_s, u"-0.500"_s, u"-0.500"_s, u"397.100"_s};

    // A side shot's GH is in no sum of the arithmetic check: only the full check and the row
    // check find it.
    QTest::newRow("wrong GH on a side shot")
        << Replace(kGood, 2, u"0|||1.200|99.160"_s) << V::Holds << V::Fails << V::Fails
        << QStringList{u"3 0 GH mismatch 99.160 99.150"_s}
        << QStringList{u"3.400"_s, u"3.900"_s, u"-0.500"_s, u"-0.500"_s, u"397.110"_s};

    QTest::newRow("wrong GH on the last station")
        << Replace(kGood, 4, u"1|||0.500|99.600"_s) << V::Fails << V::Fails << V::Fails
        << QStringList{u"5 1 GH mismatch 99.600 99.500"_s}
        << QStringList{u"3.400"_s, u"3.900"_s, u"-0.500"_s, u"-0.400"_s, u"397.200"_s};

    // TP1 kept the benchmark's IH: its own IH is wrong, and so is every row computed from it.
    QTest::newRow("stale IH") << Replace(kGood, 1, u"TP1|1.100|101.500|2.250|99.250"_s) << V::Holds
                              << V::Fails << V::Fails
                              << QStringList{u"2 TP1 IH mismatch 101.500 100.350"_s,
                                             u"3 0 GH mismatch 99.150 100.300"_s,
                                             u"4 TP2 GH mismatch 99.200 100.350"_s}
                              << QStringList{u"3.400"_s, u"3.900"_s, u"-0.500"_s, u"-0.500"_s,
                                             u"397.100"_s};

    // The last turning point's BS belongs to a set-up with no foresight yet.
    QTest::newRow("turning point last")
        << kGood.mid(0, 4) << V::Holds << V::Holds << V::Holds << QStringList{}
        << QStringList{u"2.600"_s, u"3.400"_s, u"-0.800"_s, u"-0.800"_s, u"297.600"_s};

    QTest::newRow("station right after the benchmark")
        << QStringList{u"BM|1.500|101.500||100.000"_s, u"1|||0.250|101.250"_s} << V::Holds
        << V::Holds << V::Holds << QStringList{}
        << QStringList{u"1.500"_s, u"0.250"_s, u"1.250"_s, u"1.250"_s, u"101.250"_s};

    // Not read as 0: the side shot cannot be checked and the full check has no value for it.
    QTest::newRow("non-number FS on a side shot")
        << Replace(kGood, 2, u"0|||1,200|99.150"_s) << V::Holds << V::Fails << V::CannotCheck
        << QStringList{u"3 0 FS not a number 1,200"_s}
        << QStringList{u"3.400"_s, u"3.900"_s, u"-0.500"_s, u"-0.500"_s, u"397.100"_s};

    QTest::newRow("non-number BS and empty GH")
        << Replace(Replace(kGood, 1, u"TP1|x|100.350|2.250|99.250"_s), 4, u"1|||0.500|"_s)
        << V::CannotCheck << V::Fails << V::CannotCheck
        << QStringList{u"2 TP1 BS not a number x"_s, u"5 1 GH empty"_s}
        << QStringList{u"2.300"_s, u"3.900"_s, u"-1.600"_s, u"-100.000"_s, u"297.600"_s};

    QTest::newRow("more than three decimals")
        << QStringList{u"BM|1.5003|101.501||100.0004"_s, u"TP1|1.1|100.351|2.2504|99.251"_s,
                       u"1|||1.2|99.151"_s}
        << V::Holds << V::Holds << V::Holds << QStringList{}
        << QStringList{u"2.6003"_s, u"3.4504"_s, u"-0.8501"_s, u"-0.8494"_s, u"198.402"_s};

    // A result stored unrounded is not the result the program records.
    QTest::newRow("stored result not rounded")
        << QStringList{u"BM|1.5003|101.5007||100.0004"_s, u"1|||1.2|100.301"_s} << V::Holds
        << V::Fails << V::Holds << QStringList{u"1 BM IH mismatch 101.5007 101.501"_s}
        << QStringList{u"1.5003"_s, u"1.200"_s, u"0.3003"_s, u"0.3006"_s, u"100.301"_s};

    QTest::newRow("0.1 + 0.2 is 0.3")
        << QStringList{u"BM|0.2|0.3||0.1"_s, u"1|||0.2|0.1"_s} << V::Holds << V::Holds << V::Holds
        << QStringList{} << QStringList{u"0.200"_s, u"0.200"_s, u"0.000"_s, u"0.000"_s, u"0.100"_s};

    QTest::newRow("digits beyond any check")
        << QStringList{u"BM|1.5|101.5||1e400"_s} << V::CannotCheck << V::Fails << V::Holds
        << QStringList{u"1 BM GH too long 1e400"_s}
        << QStringList{u"0.000"_s, u"0.000"_s, u"0.000"_s, u"0.000"_s, u"0.000"_s};

    QTest::newRow("single benchmark row")
        << QStringList{u"BM|1.500|101.500||100.000"_s} << V::Holds << V::Holds << V::Holds
        << QStringList{} << QStringList{u"0.000"_s, u"0.000"_s, u"0.000"_s, u"0.000"_s, u"0.000"_s};

    QTest::newRow("empty book") << QStringList{} << V::NothingToCheck << V::NothingToCheck
                                << V::NothingToCheck << QStringList{}
                                << QStringList{u"0.000"_s, u"0.000"_s, u"0.000"_s, u"0.000"_s,
                                               u"0.000"_s};
}

void TestChecks::checksBooks() {
    QFETCH(QStringList, rows);
    QFETCH(V, arithmetic);
    QFETCH(V, rowByRow);
    QFETCH(V, fullHi);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, sums);

    const CheckResult r = Check(rows);
    QCOMPARE(Problems(r), problems);
    QCOMPARE(r.arithmetic, arithmetic);
    QCOMPARE(r.rows, rowByRow);
    QCOMPARE(r.fullHi, fullHi);
    QCOMPARE((QStringList{r.sumBs.ToText(), r.sumFs.ToText(), r.bsMinusFs.ToText(),
                          r.ghDifference.ToText(), r.sumGh.ToText()}),
             sums);
    QCOMPARE(r.AllHold(), arithmetic != V::Fails && arithmetic != V::CannotCheck &&
                              rowByRow != V::Fails && fullHi != V::Fails &&
                              fullHi != V::CannotCheck);
}

void TestChecks::closure_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("known");
    QTest::addColumn<QString>("km");
    QTest::addColumn<QString>("k");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<QString>("misclosure");  // mm, or the error
    QTest::addColumn<QString>("allowed");     // mm, one decimal

    // Last GH 99.500.
    QTest::newRow("within") << kGood << u"99.510"_s << u"0.4"_s << u"20"_s << V::Holds << u"-10"_s
                            << u"12.6"_s;
    QTest::newRow("beyond") << kGood << u"99.510"_s << u"0.4"_s << u"10"_s << V::Fails << u"-10"_s
                            << u"6.3"_s;
    // Exactly on the limit holds: 10 mm against 10·√1 mm, no floating-point doubt.
    QTest::newRow("on the limit") << kGood << u"99.490"_s << u"1"_s << u"10"_s << V::Holds
                                  << u"10"_s << u"10.0"_s;
    QTest::newRow("just beyond the limit")
        << kGood << u"99.4899"_s << u"1"_s << u"10"_s << V::Fails << u"10.1"_s << u"10.0"_s;
    QTest::newRow("known GH no number") << kGood << u"99,5"_s << u"1"_s << u"10"_s << V::CannotCheck
                                        << u"既知点のGHが数値ではありません: 99,5"_s << u""_s;
    QTest::newRow("length missing") << kGood << u"99.5"_s << u""_s << u"10"_s << V::CannotCheck
                                    << u"路線長 S (km)が入力されていません"_s << u""_s;
    QTest::newRow("negative length") << kGood << u"99.5"_s << u"-1"_s << u"10"_s << V::CannotCheck
                                     << u"路線長と許容係数は0以上の値にしてください"_s << u""_s;
    QTest::newRow("last GH no number")
        << Replace(kGood, 4, u"1|||0.500|?"_s) << u"99.5"_s << u"1"_s << u"10"_s << V::CannotCheck
        << u"最終行のGHが数値ではありません"_s << u""_s;
    QTest::newRow("empty book") << QStringList{} << u"99.5"_s << u"1"_s << u"10"_s << V::CannotCheck
                                << u"記録がありません"_s << u""_s;
}

void TestChecks::closure() {
    QFETCH(QStringList, rows);
    QFETCH(QString, known);
    QFETCH(QString, km);
    QFETCH(QString, k);
    QFETCH(V, verdict);
    QFETCH(QString, misclosure);
    QFETCH(QString, allowed);

    const CheckResult r = Check(rows, {known, km, k});
    QVERIFY(r.closureRequested);
    QCOMPARE(r.closure, verdict);
    if (verdict == V::CannotCheck) {
        QCOMPARE(r.closureError, misclosure);
    } else {
        QCOMPARE(r.misclosureMm.ToText(0), misclosure);
        QCOMPARE(QString::number(r.allowedMm, 'f', 1), allowed);
    }
    QCOMPARE(r.AllHold(), verdict == V::Holds && r.rows != V::Fails);
}

void TestChecks::reportNamesSumsAndRows() {
    const QString report = CheckReportText(
        Check(Replace(kGood, 2, u"0|||1.200|99.160"_s), {u"99.510"_s, u"0.4"_s, u"20"_s}),
        u"現場A"_s);
    auto has = [&report](const QString& pattern) {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption)
            .match(report)
            .hasMatch();
    };
    QVERIFY2(has(u"^検算: 現場A$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+ΣBS\\s+3\\.400$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+ΣFS\\s+3\\.900$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+ΣBS−ΣFS\\s+-0\\.500$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+GH\\(last\\)−GH\\(first\\)\\s+-0\\.500$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+行 3  0  GH 記録 99\\.160 計算 99\\.150$"_s), qPrintable(report));
    QVERIFY2(has(u"^2\\. .*: 不合格（1 行）$"_s), qPrintable(report));
    QVERIFY2(has(u"^4\\. 既知点への閉合: 合格$"_s), qPrintable(report));
    QVERIFY2(has(u"^\\s+閉合差\\s+-10 mm$"_s), qPrintable(report));
    QVERIFY2(has(u"^結果: 不合格の検算があります$"_s), qPrintable(report));
    QVERIFY(!report.contains(u'\r'));
}

void TestChecks::reportOfEmptyAndSingleRowBooks() {
    const QString empty = CheckReportText(Check({}), u"x"_s);
    QVERIFY2(empty.contains(u"記録行数: 0"_s), qPrintable(empty));
    QVERIFY2(empty.contains(u"結果: すべての検算に合格しました"_s), qPrintable(empty));

    const QString single = CheckReportText(Check({u"BM|1.500|101.500||100.000"_s}), u"x"_s);
    QVERIFY2(single.contains(u"最終行のBS 1.500 は次の器械点の後視のため ΣBS に含めません"_s),
             qPrintable(single));
    QVERIFY2(single.contains(u"結果: すべての検算に合格しました"_s), qPrintable(single));
}

QTEST_APPLESS_MAIN(TestChecks)
#include "tst_checks.moc"
