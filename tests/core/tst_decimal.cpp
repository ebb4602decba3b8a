// The exact decimal number: the two readings (typed and stored), exact arithmetic that never
// wraps, rounding to millimetres.
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

#include "core/conversions.h"
#include "core/decimal.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

class TestDecimal : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each Parse row gives the text, the status expected as an int so it fits a data column, and
    // the ToText form checked only when the status is Ok.
    void parsesExactly_data();
    void parsesExactly();
    void readsNumbersAsTheProgramDoes();
    void readsStoredNumbersStrictly_data();
    void readsStoredNumbersStrictly();
    void fromDoubleIsTheShortestDecimal_data();
    void fromDoubleIsTheShortestDecimal();
    void arithmeticIsExactAndNeverWraps();
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void comparesExactlyAndNeverAnOverflow_data();
    void comparesExactlyAndNeverAnOverflow();
    void textOfWholeNumbersOfAUnit_data();
    void textOfWholeNumbersOfAUnit();
};

// ToText always shows at least three decimals and keeps any more: "7." reads as 7.000, while
// "25e-5" keeps all five places as 0.00025.
void TestDecimal::parsesExactly_data() {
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
    // A minus zero is read as zero and written without its sign, so "-0.000" and "0.000" give the
    // same text.
    QTest::newRow("minus zero") << u"-0.000"_s << int(S::Ok) << u"0.000"_s;
    // The exponent of zero does not count toward the length limit: "0e99999999" is Ok while
    // "1e400" is TooLong.
    QTest::newRow("zero with huge exponent") << u"0e99999999"_s << int(S::Ok) << u"0.000"_s;
    // Trailing zeros are not counted either: sixty of them are Ok and give 1.000, but forty
    // nonzero decimals are TooLong.
    QTest::newRow("many trailing zeros") << u"1."_s + QString(60, u'0') << int(S::Ok) << u"1.000"_s;
    // Thirty-eight nines is the longest whole number accepted here; the fifty-digit row is refused
    // as TooLong.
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
    // Decimal::Parse itself refuses full-width digits; the corrections test shows the field book's
    // correction path accepting them.
    QTest::newRow("full-width digits") << u"１．５"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("50 digits") << QString(50, u'7') << int(S::TooLong) << u""_s;
    QTest::newRow("huge exponent") << u"1e400"_s << int(S::TooLong) << u""_s;
    QTest::newRow("tiny exponent") << u"1e-400"_s << int(S::TooLong) << u""_s;
    QTest::newRow("too many decimals") << u"0."_s + QString(40, u'1') << int(S::TooLong) << u""_s;
}

void TestDecimal::parsesExactly() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, value);
    Decimal d;
    QCOMPARE(int(Decimal::Parse(text, &d)), status);
    // The value is compared only for an Ok status; refused texts leave d unchecked.
    if (status == int(Decimal::ParseStatus::Ok))
        QCOMPARE(d.ToText(), value);
}

// Every text that is a whole number is read to the value the program's own reading gives it,
// through both the short path for recorded texts and the general one.
void TestDecimal::readsNumbersAsTheProgramDoes() {
    // A fixed seed gives the same 5000 texts on every run, so a failing text comes back each time.
    QRandomGenerator random(14);
    auto digits = [&random](int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += QChar(u'0' + random.bounded(10));
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        QString text;
        // 0 adds no sign, 1 a minus and 2 a plus, so about a third of the texts carry each form.
        const int sign = random.bounded(3);
        if (sign == 1)
            text += u'-';
        else if (sign == 2)
            text += u'+';
        // The whole part has 1 to 15 digits, as the upper bound of bounded() is excluded.
        text += digits(random.bounded(1, 16));
        // Half the texts get a point with 0 to 10 digits after it, so forms such as "7." are
        // covered too.
        if (random.bounded(2))
            text += u'.' + digits(random.bounded(0, 11));
        // A quarter of the texts get an exponent, with e or E chosen at random and a power from
        // -15 to 15.
        if (random.bounded(4) == 0)
            text += QStringLiteral("eE").at(random.bounded(2)) +
                    QString::number(random.bounded(-15, 16));
        Decimal d;
        QCOMPARE(Decimal::Parse(text, &d), Decimal::ParseStatus::Ok);
        // ParseLeadingNumber from conversions.h is the reading compared against; Decimal::Parse
        // must also report Ok for every text generated.
        const double expected = ParseLeadingNumber(text);
        const double got = d.ToDouble();
        // The bound is relative above 1 and absolute below: for an expected 123.5 the gap may be
        // at most 1.235e-12.
        QVERIFY2(std::abs(got - expected) <= 1e-14 * std::max(1.0, std::abs(expected)),
                 qPrintable(text + u" read as "_s + QString::number(got, 'g', 17)));
    }
}

// The one form of a stored number, which every reader of cells shares: a minus sign, digits, and
// a point with digits on both sides. Everything the typed reading allows beyond that is text.
void TestDecimal::readsStoredNumbersStrictly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("value");  // ToText() when Ok
    using S = Decimal::ParseStatus;
    QTest::newRow("as recorded") << u"101.500"_s << int(S::Ok) << u"101.500"_s;
    QTest::newRow("negative") << u"-0.250"_s << int(S::Ok) << u"-0.250"_s;
    QTest::newRow("whole number") << u"100"_s << int(S::Ok) << u"100.000"_s;
    QTest::newRow("0.1 mm kept") << u"13.5801"_s << int(S::Ok) << u"13.5801"_s;
    QTest::newRow("minus zero") << u"-0.000"_s << int(S::Ok) << u"0.000"_s;
    QTest::newRow("leading zeros") << u"007.5"_s << int(S::Ok) << u"7.500"_s;
    QTest::newRow("38 digits, long way")
        << QString(35, u'9') + u".999"_s << int(S::Ok) << QString(35, u'9') + u".999"_s;
    QTest::newRow("empty") << u""_s << int(S::Empty) << u""_s;
    // Unlike Parse, ParseStored reports Empty only for a text with no characters; blanks alone are
    // NotNumber.
    QTest::newRow("blanks only") << u"  "_s << int(S::NotNumber) << u""_s;
    QTest::newRow("leading blank") << u" 1.500"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("trailing blank") << u"1.500 "_s << int(S::NotNumber) << u""_s;
    QTest::newRow("plus sign") << u"+1.500"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("point first") << u".5"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("minus, point first") << u"-.5"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("point last") << u"12."_s << int(S::NotNumber) << u""_s;
    QTest::newRow("exponent") << u"1.5e0"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("huge exponent") << u"1e400"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("D exponent") << u"1d2"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("minus alone") << u"-"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("two signs") << u"--1"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("thousands comma") << u"1,000"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("full-width digits") << u"１．５"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("unit") << u"1.5m"_s << int(S::NotNumber) << u""_s;
    QTest::newRow("50 digits") << QString(50, u'7') << int(S::TooLong) << u""_s;
    QTest::newRow("40 decimals") << u"0."_s + QString(40, u'1') << int(S::TooLong) << u""_s;
    // A long text with a non-digit in it is NotNumber rather than TooLong, so the form decides
    // before the length.
    QTest::newRow("long and not a number")
        << QString(50, u'7') + u"x"_s << int(S::NotNumber) << u""_s;
}

void TestDecimal::readsStoredNumbersStrictly() {
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, value);
    Decimal d;
    QCOMPARE(int(Decimal::ParseStored(text, &d)), status);
    if (status == int(Decimal::ParseStatus::Ok))
        QCOMPARE(d.ToText(), value);
    // A stored number is also a number as typed, with the same value.
    Decimal typed;
    // Each stored form that ParseStored accepts must also be accepted by Parse and give an equal
    // Decimal.
    if (status == int(Decimal::ParseStatus::Ok)) {
        QCOMPARE(Decimal::Parse(text, &typed), Decimal::ParseStatus::Ok);
        QVERIFY(typed == d);
    }
}

void TestDecimal::fromDoubleIsTheShortestDecimal_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");  // ToText(), or "" for overflowed
    QTest::newRow("101.5") << 101.5 << u"101.500"_s;
    // Its binary value lies just below 10.35; what was typed is 10.35.
    QTest::newRow("10.35") << 10.35 << u"10.350"_s;
    QTest::newRow("0.1 mm") << 13.5801 << u"13.5801"_s;
    QTest::newRow("negative") << -0.0004 << u"-0.0004"_s;
    QTest::newRow("zero") << 0.0 << u"0.000"_s;
    // 1e15 is exact as a double, so its text has every whole digit followed by three zero
    // decimals.
    QTest::newRow("1e15") << 1e15 << u"1000000000000000.000"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u""_s;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u""_s;
    // Infinity, NaN and a double near the largest finite value are all expected to come back
    // overflowed.
    QTest::newRow("beyond 38 digits") << 1.79769313486231e308 << u""_s;
}

void TestDecimal::fromDoubleIsTheShortestDecimal() {
    QFETCH(double, value);
    QFETCH(QString, text);
    const Decimal d = Decimal::FromDouble(value);
    // Overflowed() must be true exactly when the row expects no text.
    QCOMPARE(d.Overflowed(), text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(d.ToText(), text);
}

void TestDecimal::arithmeticIsExactAndNeverWraps() {
    // The status from Parse is ignored here; every literal passed to dec is a valid number.
    auto dec = [](const char* text) {
        Decimal d;
        Decimal::Parse(QString::fromLatin1(text), &d);
        return d;
    };
    // Binary doubles give 0.1 + 0.2 a little above 0.3; the decimal sum is exactly 0.300 and
    // compares equal to 0.3.
    QCOMPARE((dec("0.1") + dec("0.2")).ToText(), u"0.300"_s);
    QVERIFY(dec("0.1") + dec("0.2") == dec("0.3"));
    // The difference keeps the four decimals of its finer operand: 100.000 - 100.0004 = -0.0004.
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
    // An overflowed value writes a fixed marker text instead of digits.
    QCOMPARE((big + big).ToText(), u"(桁あふれ)"_s);
}

void TestDecimal::roundsHalvesAwayFromZero_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rounded");
    // A half rounds away from zero in both directions: 1.0005 becomes 1.001 and -0.9995 becomes
    // -1.000.
    QTest::newRow("half up") << u"1.0005"_s << u"1.001"_s;
    QTest::newRow("half of a negative") << u"-0.9995"_s << u"-1.000"_s;
    QTest::newRow("below half") << u"2.00049999"_s << u"2.000"_s;
    // A negative that rounds to zero is written as 0.000, with no minus sign.
    QTest::newRow("negative below half") << u"-0.0004"_s << u"0.000"_s;
    QTest::newRow("three decimals unchanged") << u"3.141"_s << u"3.141"_s;
    // The rounding carries across the point: -9.9995 gains a whole digit and becomes -10.000.
    QTest::newRow("a carry into the whole") << u"-9.9995"_s << u"-10.000"_s;
}

void TestDecimal::roundsHalvesAwayFromZero() {
    QFETCH(QString, text);
    QFETCH(QString, rounded);
    Decimal d;
    QCOMPARE(Decimal::Parse(text, &d), Decimal::ParseStatus::Ok);
    QCOMPARE(d.RoundedToMillimetres().ToText(), rounded);
    // To any number of decimals alike: shifted by three places, the same digits.
    QCOMPARE(d.Shifted(-3).RoundedTo(6).Shifted(3).ToText(), rounded);
}

void TestDecimal::comparesExactlyAndNeverAnOverflow_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("order");  // "<", "=", ">" or "unordered"
    // tiny is 1 in the thirtieth decimal place, that is 1e-30.
    const QString tiny = u"0."_s + QString(29, u'0') + u"1"_s;
    // clang-format off
    QTest::newRow("same value, other decimals") << u"0.1"_s << u"0.100"_s << u"="_s;
    QTest::newRow("the last decimal") << u"1.5"_s << u"1.4999999"_s << u">"_s;
    QTest::newRow("negatives") << u"-2.5"_s << u"-2.4"_s << u"<"_s;
    // Too far apart to align in 128 bits, and too close for doubles to tell apart.
    QTest::newRow("1e37 and a tiny fraction") << u"1e37"_s << tiny << u">"_s;
    QTest::newRow("-1e37 and minus a tiny fraction") << u"-1e37"_s << u"-"_s + tiny << u"<"_s;
    QTest::newRow("38 digits, one apart") << QString(38, u'9') << QString(37, u'9') + u"8"_s
                                          << u">"_s;
    QTest::newRow("38 digits and 1.000") << QString(38, u'9') << u"1.000"_s << u">"_s;
    // "overflow" is not parsed; it leaves that side as Decimal::Overflow().
    QTest::newRow("overflowed and zero") << u"overflow"_s << u"0"_s << u"unordered"_s;
    QTest::newRow("overflowed and itself") << u"overflow"_s << u"overflow"_s << u"unordered"_s;
    // clang-format on
}

void TestDecimal::comparesExactlyAndNeverAnOverflow() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, order);
    // Both sides start overflowed and are replaced only when their row gives a number.
    Decimal x = Decimal::Overflow();
    Decimal y = Decimal::Overflow();
    if (a != u"overflow")
        QCOMPARE(Decimal::Parse(a, &x), Decimal::ParseStatus::Ok);
    if (b != u"overflow")
        QCOMPARE(Decimal::Parse(b, &y), Decimal::ParseStatus::Ok);
    // Each order text maps to the std::partial_ordering that Compare must return; any other text
    // means unordered.
    const std::partial_ordering expected = order == u"<"   ? std::partial_ordering::less
                                           : order == u">" ? std::partial_ordering::greater
                                           : order == u"=" ? std::partial_ordering::equivalent
                                                           : std::partial_ordering::unordered;
    QVERIFY(x.Compare(y) == expected);
    // Swapping the operands must mirror the result: less becomes greater, equivalent and unordered
    // stay the same.
    QVERIFY((y <=> x) == (0 <=> expected));
    // operator== holds only for "="; an overflowed value is not equal even to itself.
    QCOMPARE(x == y, order == u"=");
    // Every ordered test of an overflowed number fails: no caller takes it for a value.
    const bool unordered = order == u"unordered";
    QCOMPARE(x < y || x > y || x <= y || x >= y, !unordered);
    // Whether a kept value changed: an overflow is the same as an overflow, and nothing else.
    QCOMPARE(x.SameAs(y), order == u"=" || (x.Overflowed() && y.Overflowed()));
}

// QTEST_APPLESS_MAIN runs the slots without an application object; the two slots defined after it
// are still run, as main only needs the class declaration.
QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"

void TestDecimal::textOfWholeNumbersOfAUnit_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("minDecimals");
    QTest::addColumn<QString>("text");
    // A figure kept as a whole number of its unit (10^-scale) reads as the Decimal of the same
    // value: at least minDecimals decimals, the zeros beyond them dropped, no "-0".
    QTest::newRow("mean of two readings") << qint64(13869095) << 6 << 5 << u"13.869095"_s;
    // 1.101000 loses the zero beyond the fifth decimal but keeps the one inside minDecimals:
    // 1.10100.
    QTest::newRow("its zero dropped") << qint64(1101000) << 6 << 5 << u"1.10100"_s;
    // -5.000000 drops zeros only down to the three decimals asked for, giving -5.000.
    QTest::newRow("all zeros dropped") << qint64(-5000000) << 6 << 3 << u"-5.000"_s;
    QTest::newRow("below one") << qint64(-45) << 5 << 5 << u"-0.00045"_s;
    QTest::newRow("zero") << qint64(0) << 4 << 3 << u"0.000"_s;
    // With scale and minDecimals both 0 the text has no point at all.
    QTest::newRow("whole units") << qint64(-12) << 0 << 0 << u"-12"_s;
    QTest::newRow("eighteen digits")
        << qint64(999999999999999999) << 3 << 3 << u"999999999999999.999"_s;
    QTest::newRow("finer than the value")
        << qint64(7) << 25 << 3 << u"0.0000000000000000000000007"_s;
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << 2 << 2 << u"-92233720368547758.08"_s;
}

void TestDecimal::textOfWholeNumbersOfAUnit() {
    QFETCH(qint64, value);
    QFETCH(int, scale);
    QFETCH(int, minDecimals);
    QFETCH(QString, text);
    // WriteScaled fills a buffer of kMaxTextChars and returns how many characters it wrote, which
    // bounds the QString built from it.
    char16_t out[Decimal::kMaxTextChars];
    const int n = Decimal::WriteScaled(out, value, scale, minDecimals);
    QCOMPARE(QString::fromUtf16(out, n), text);
    // FromScaled is compared only above the qint64 minimum; the minimum row checks WriteScaled
    // alone.
    if (value > std::numeric_limits<qint64>::min())
        QCOMPARE(Decimal::FromScaled(value, scale).ToText(minDecimals), text);
}
