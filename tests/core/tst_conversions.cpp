// The four text <-> number conversions: every documented example, the traps around them
// (exact halves, 15-digit carries, exponent boundaries, 16-bit edges, overflow), locale
// independence, and round-trip properties over many pseudo-random values.
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/conversions.h"

using namespace kovanta;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Shorthand for the saturation limit. saturateNumber pins it as 1.79769313486231e308, the largest
// 15-significant-digit value that stays within double range. Conversions clamp to ±kSat instead of
// producing infinity.
const double kSat = kSaturatedMagnitude;

// Seventeen significant digits are enough to tell any two doubles apart, so failure messages show
// the exact value that was received.
QString Repr(double v) {
    return QString::number(v, 'g', 17);
}

// The saturated value written out in full with three decimals.
QString SaturatedThousandths() {
    // The fifteen significant digits plus 294 zeros make 309 integer digits, which is
    // 1.79769313486231 × 10^308 written without an exponent.
    return QStringLiteral("179769313486231") + QString(294, u'0') + QStringLiteral(".000");
}

// One row for ParseLeadingNumber: the name becomes the Qt Test row tag, and the expected value is
// compared with ==, so the sign of a zero result is not checked.
struct ParseCase {
    const char* name;
    QString text;
    double expected;
};

// Taken together, the rows fix the reading rules. Space, tab and line feed are dropped anywhere;
// carriage return and non-ASCII spaces stop the reading. D or d also marks an exponent. An
// incomplete exponent is ignored. Text with no mantissa reads as 0. Overflow clamps to ±kSat and
// underflow reads as 0.
std::vector<ParseCase> ParseCases() {
    // Four hundred zeros carry the mantissa far past double range on their own. "1" followed by
    // them is 1e400 and saturates, while the row with "e-400" added must come back to exactly 1.
    // That row shows the exponent is applied to the whole mantissa before any range check.
    const QString manyZeros(400, u'0');
    return {
        {"plain", "12.5", 12.5},
        {"integer", "100", 100},
        {"zero", "0", 0},
        {"design-time 0", "0", 0},
        {"empty", "", 0},
        {"spaces only", "   ", 0},
        {"space inside", "1 2.5", 12.5},
        {"tab inside", "1\t2.5", 12.5},
        {"line feed inside", "1\n2.5", 12.5},
        {"surrounding blanks", " \t12.5\n ", 12.5},
        {"blank after sign", "- 5", -5},
        {"blanks around exponent", "1 e 2", 100},
        {"carriage return is not removed", "1\r2", 1},
        {"no-break space is not removed", QStringLiteral("1\u00A02"), 1},
        {"ideographic space is not removed", QStringLiteral("1\u30002"), 1},
        {"trailing unit", "12.5m", 12.5},
        {"1.5m", "1.5m", 1.5},
        {"comma stops", "1,5", 1},
        {"grouping stops", "1,500", 1},
        {"second point stops", "1.5.3", 1.5},
        {"leading point", ".5", 0.5},
        {"trailing point", "5.", 5},
        {"negative leading point", "-.5", -0.5},
        {"negative", "-0.5", -0.5},
        {"plus sign", "+1.5", 1.5},
        {"negative zero", "-0", 0},
        {"leading zeros", "007", 7},
        {"exponent E", "1E2", 100},
        {"exponent e", "1e2", 100},
        {"exponent D", "1D2", 100},
        {"exponent d", "1d2", 100},
        {"exponent plus", "1e+2", 100},
        {"exponent minus", "1e-2", 0.01},
        {"negative point exponent", "-.5e-1", -0.05},
        {"point then exponent", "5.e1", 50},
        {"exponent form of GH", "1E+15", 1e15},
        {"general form echo", "1.5E+15", 1.5e15},
        {"small exponent form", "1E-05", 1e-5},
        {"exponent letter only", "1e", 1},
        {"exponent sign only", "1e+", 1},
        {"exponent minus only", "1e-", 1},
        {"exponent not digits", "1e-x", 1},
        {"exponent then junk", "1e5x", 1e5},
        {"exponent point", "1e2.5", 100},
        {"no mantissa", "e5", 0},
        {"point only", ".", 0},
        {"sign only", "-", 0},
        {"sign and point", "-.", 0},
        {"point exponent", ".e5", 0},
        {"double minus", "--1", 0},
        {"plus minus", "+-1", 0},
        {"letters", "abc", 0},
        {"inf is no number", "inf", 0},
        {"infinity is no number", "-Infinity", 0},
        {"nan is no number", "nan", 0},
        {"hex stops after 0", "0x1A", 0},
        {"full-width digits are no number", QStringLiteral("\uFF11\uFF12"), 0},
        {"0.1", "0.1", 0.1},
        {"long fraction", "0.1000000000000000055511151231257827", 0.1},
        {"overflow", "1e400", kSat},
        {"negative overflow", "-1e400", -kSat},
        {"huge exponent", "1e99999999999999999999", kSat},
        {"overflow by digits", QStringLiteral("1") + manyZeros, kSat},
        {"just above the saturation", "1.7976931348623157e308", kSat},
        {"the saturation reads back", "1.79769313486231E+308", kSat},
        {"underflow", "1e-400", 0},
        {"negative underflow", "-1e-400", 0},
        {"huge negative exponent", "1e-99999999999999999999", 0},
        {"underflow by digits", QStringLiteral("0.") + manyZeros + QStringLiteral("1"), 0},
        {"zero with huge exponent", "0e400", 0},
        {"subnormal", "1e-310", 1e-310},
        {"long mantissa back in range", QStringLiteral("1") + manyZeros + QStringLiteral("e-400"),
         1},
        {"D exponent with sign", "-2.5D-3", -0.0025},
    };
}

// One row for GeneralNumberText; the expected text is Latin-1 and is widened when the rows are fed
// to Qt Test.
struct GeneralCase {
    const char* name;
    double value;
    const char* text;
};

// The rows fix the general form: at most 15 significant digits, with ties going away from zero.
// Plain notation covers 1E-04 up to just below 1E+15; outside that range an uppercase E with a
// sign and at least two digits is used. Infinity prints as the saturated text and NaN prints as 0.
// The carry rows show the form is chosen after rounding: 9.9999999999999995e-5 rounds to
// 1.00000000000000e-4 and prints as plain "0.0001".
std::vector<GeneralCase> GeneralCases() {
    return {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"half", 0.5, "0.5"},
        {"negative half", -0.5, "-0.5"},
        {"whole", 100.0, "100"},
        {"negative whole", -7.0, "-7"},
        {"echo 11.5", 10.0 + 1.5, "11.5"},
        {"echo 101.5", 100.0 + 1.5, "101.5"},
        {"echo 9.25", 11.5 - 2.25, "9.25"},
        {"echo 9.15 from noise", 10.35 - 1.2, "9.15"},
        {"0.1 + 0.2", 0.1 + 0.2, "0.3"},
        {"one third", 1.0 / 3.0, "0.333333333333333"},
        {"two thirds", 2.0 / 3.0, "0.666666666666667"},
        {"tenth", 0.1, "0.1"},
        {"decimals kept", 12345678.9, "12345678.9"},
        {"0.0001 is general", 0.0001, "0.0001"},
        {"0.00012345", 0.00012345, "0.00012345"},
        {"1E-05 is exponent form", 1e-5, "1E-05"},
        {"negative 1E-05", -1e-5, "-1E-05"},
        {"1.5E-07", 1.5e-7, "1.5E-07"},
        {"carry into 1E-04", 9.9999999999999995e-5, "0.0001"},
        {"15 digits whole", 999999999999999.0, "999999999999999"},
        {"1E+14 is general", 1e14, "100000000000000"},
        {"rounded to 15 digits", 123456789012345.6, "123456789012346"},
        {"exact tie away from zero", 123456789012344.5, "123456789012345"},
        {"negative exact tie away from zero", -123456789012344.5, "-123456789012345"},
        {"exact tie below 1", 0.01001739501953125, "0.0100173950195313"},
        {"just below a tie", 0.30000000000000004, "0.3"},
        {"carry to a whole", 99999.99999999999, "100000"},
        {"1E+15 is exponent form", 1e15, "1E+15"},
        {"carry into 1E+15", 9.999999999999999e14, "1E+15"},
        {"1.5E+15", 1.5e15, "1.5E+15"},
        {"15 significant digits in exponent form", 1.23456789012346e20, "1.23456789012346E+20"},
        {"rounded in exponent form", 123456789012345678901.0, "1.23456789012346E+20"},
        {"three exponent digits", 1e100, "1E+100"},
        {"small three exponent digits", 1e-100, "1E-100"},
        {"negative exponent form", -1.5e15, "-1.5E+15"},
        {"largest double saturates", DBL_MAX, "1.79769313486231E+308"},
        {"saturation", kSaturatedMagnitude, "1.79769313486231E+308"},
        {"negative saturation", -kSaturatedMagnitude, "-1.79769313486231E+308"},
        {"infinity", kInf, "1.79769313486231E+308"},
        {"negative infinity", -kInf, "-1.79769313486231E+308"},
        {"NaN", kNaN, "0"},
        {"smallest subnormal", 4.9406564584124654e-324, "4.94065645841247E-324"},
        {"smallest normal", DBL_MIN, "2.2250738585072E-308"},
    };
}

// The expected text is a QString rather than a literal because some expectations are built at run
// time by SaturatedThousandths.
struct FormatCase {
    const char* name;
    double value;
    QString text;
};

// Every result has exactly three decimals and never carries a minus on a zero result. Halves go
// away from zero as typed: 1.0005 and 1.0015 both round up, whichever side of the half their
// nearest doubles fall on. Large magnitudes are written in full, and digits past the fifteenth
// significant one print as zeros, as in the "just below the saturation" row: 14 digits plus 295
// zeros.
std::vector<FormatCase> FormatCases() {
    return {
        {"exact half up", 2.0625, "2.063"},
        {"exact half negative", -2.0625, "-2.063"},
        {"123.4567", 123.4567, "123.457"},
        {"0.5", 0.5, "0.500"},
        {"-2", -2.0, "-2.000"},
        {"zero", 0.0, "0.000"},
        {"negative zero", -0.0, "0.000"},
        {"negative rounds to zero", -0.0004, "0.000"},
        {"tiny negative", -1e-300, "0.000"},
        {"typed half below its binary", 1.0005, "1.001"},
        {"typed half above its binary", 1.0015, "1.002"},
        {"2.6755", 2.6755, "2.676"},
        {"negative typed half", -1.0005, "-1.001"},
        {"half of the last place", 0.0005, "0.001"},
        {"negative half of the last place", -0.0005, "-0.001"},
        {"below half of the last place", 0.00049, "0.000"},
        {"carry", 9.9995, "10.000"},
        {"carry through", 999.9995, "1000.000"},
        {"carry from zero", 0.9995, "1.000"},
        {"1.5", 1.5, "1.500"},
        {"11.5", 11.5, "11.500"},
        {"10.0004", 10.0004, "10.000"},
        {"11.0008", 11.0008, "11.001"},
        {"2.25", 2.25, "2.250"},
        {"noise", 0.1 + 0.2, "0.300"},
        {"exponent form small", 1e-5, "0.000"},
        {"1E+15", 1e15, "1000000000000000.000"},
        {"1e20", 1e20, "100000000000000000000.000"},
        {"negative large", -1.5e20, "-150000000000000000000.000"},
        {"largest double saturates", DBL_MAX, SaturatedThousandths()},
        {"just below the saturation", 1.7976931348623e308,
         QStringLiteral("17976931348623") + QString(295, u'0') + QStringLiteral(".000")},
        {"saturation", kSaturatedMagnitude, SaturatedThousandths()},
        {"infinity", kInf, SaturatedThousandths()},
        {"negative infinity", -kInf, QStringLiteral("-") + SaturatedThousandths()},
        {"NaN", kNaN, "0.000"},
        {"smallest subnormal", 4.9406564584124654e-324, "0.000"},
    };
}

// An empty optional means ParseWholeNumber found no number, or the rounded value left the 16-bit
// range.
struct WholeCase {
    const char* name;
    QString text;
    std::optional<qint16> expected;
};

// Rounding is half to even, and the range is checked after rounding. For example, 32767.5 rounds
// to 32768 and is rejected, -32768.5 rounds to even -32768 and is kept, and -32768.6 rounds to
// -32769 and is rejected. Unlike ParseLeadingNumber, text with no number gives nothing instead of
// 0, but an underflowing 1e-400 is a real zero.
std::vector<WholeCase> WholeCases() {
    return {
        {"plain", "5", 5},
        {"zero", "0", 0},
        {"negative zero", "-0", 0},
        {"surrounding spaces", "  5  ", 5},
        {"surrounding tab and line feed", "\t7\n", 7},
        {"leading zeros", "007", 7},
        {"2.5 to even", "2.5", 2},
        {"3.5 to even", "3.5", 4},
        {"-2.5 to even", "-2.5", -2},
        {"-3.5 to even", "-3.5", -4},
        {"0.5 to even", "0.5", 0},
        {"-0.5 to even", "-0.5", 0},
        {"1.5 to even", "1.5", 2},
        {"just above a half", "2.5000000001", 3},
        {"just below a half", "3.4999999999", 3},
        {"leading number", "12abc", 12},
        {"blank inside", "1 2", 12},
        {"exponent", "1e4", 10000},
        {"D exponent", "1D2", 100},
        {"top", "32767", 32767},
        {"rounds down to the top", "32767.4", 32767},
        {"rounds over the top", "32767.5", std::nullopt},
        {"over the top", "32768", std::nullopt},
        {"bottom", "-32768", -32768},
        {"half below the bottom rounds to it", "-32768.5", -32768},
        {"rounds under the bottom", "-32768.6", std::nullopt},
        {"under the bottom", "-32769", std::nullopt},
        {"overflow", "1e400", std::nullopt},
        {"negative overflow", "-1e400", std::nullopt},
        {"underflow", "1e-400", 0},
        {"empty", "", std::nullopt},
        {"spaces only", "   ", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"no mantissa", "e5", std::nullopt},
        {"double minus", "--1", std::nullopt},
        {"point only", ".", std::nullopt},
        {"sign only", "-", std::nullopt},
    };
}

// Plain == never holds for NaN, so two NaNs are treated as equal here.
bool SameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Runs every table once; the first mismatch is described in *failure.
bool AllTablesHold(QString* failure) {
    for (const auto& c : ParseCases()) {
        const double got = ParseLeadingNumber(c.text);
        if (!SameDouble(got, c.expected)) {
            *failure = QStringLiteral("ParseLeadingNumber %1: %2").arg(c.name, Repr(got));
            return false;
        }
    }
    for (const auto& c : GeneralCases()) {
        const QString got = GeneralNumberText(c.value);
        if (got != QLatin1String(c.text)) {
            *failure = QStringLiteral("GeneralNumberText %1: %2").arg(c.name, got);
            return false;
        }
    }
    for (const auto& c : FormatCases()) {
        const QString got = FormatThreeDecimals(c.value);
        if (got != c.text) {
            *failure = QStringLiteral("FormatThreeDecimals %1: %2").arg(c.name, got);
            return false;
        }
    }
    for (const auto& c : WholeCases()) {
        const auto got = ParseWholeNumber(c.text);
        // The two optionals are compared directly, so absent must match absent and a present value
        // must match in value.
        if (got != c.expected) {
            *failure = QStringLiteral("ParseWholeNumber %1: %2")
                           .arg(c.name, got ? QString::number(*got) : QStringLiteral("nothing"));
            return false;
        }
    }
    return true;
}

// Valid output contains only digits, sign, point and E, so a case-insensitive "inf" or "nan"
// anywhere means a non-finite value leaked into the text.
bool HasInfOrNan(const QString& text) {
    return text.contains(QLatin1String("inf"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("nan"), Qt::CaseInsensitive);
}

// Sets a German number format for Qt and the C library for as long as it lives.
class GermanLocale {
  public:
    // QLocale() is the current default, saved so the destructor can put it back.
    GermanLocale() : savedQt_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Passing nullptr only queries the C locale. The name is copied at once because the C
        // library may overwrite the returned string on the next setlocale call.
        if (const char* current = std::setlocale(LC_ALL, nullptr))
            savedC_ = current;
        // Locale names differ between platforms, so several spellings are tried, and the first one
        // the C library accepts wins. If none is installed, cSet_ stays false and only Qt's
        // default changes.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany"}) {
            if (std::setlocale(LC_ALL, name)) {
                cSet_ = true;
                break;
            }
        }
    }
    // Restores both locales. Because QCOMPARE and QVERIFY return early on failure, this destructor
    // is what keeps later tests from running under the German format.
    ~GermanLocale() {
        QLocale::setDefault(savedQt_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }
    bool CLocaleSet() const { return cSet_; }

  private:
    QLocale savedQt_;
    // Stays "C" when the query returned null, so the destructor still has a locale to restore.
    std::string savedC_ = "C";
    bool cSet_ = false;
};

}  // namespace

// Qt Test runs the private slots in declaration order. Each slot with a _data suffix fills the
// rows for the slot of the same name, and that slot runs once per row.
class TestConversions : public QObject {
    Q_OBJECT
  private slots:
    void parseLeadingNumber_data();
    void parseLeadingNumber();
    void generalNumberText_data();
    void generalNumberText();
    void formatThreeDecimals_data();
    void formatThreeDecimals();
    void parseWholeNumber_data();
    void parseWholeNumber();
    void roundHalfToEven();
    void saturateNumber();
    void independentOfLocale();
    void generalNumberTextReadsBackRoundedTo15Digits();
    void typedReadingsKeepTheirDecimals();
    void typedHalvesRoundAwayFromZero();
    void threeDecimalsStayCloseAndWellFormed();
    void anyTextReadsAsAFiniteNumber();
    void readLeadingDecimal_data();
    void readLeadingDecimal();
    void exactReadingIsTheThreeDecimalsOfBefore();
};

void TestConversions::parseLeadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Each column is read back with QFETCH using the same type it was added with: QString and
    // double.
    for (const auto& c : ParseCases()) QTest::newRow(c.name) << c.text << c.expected;
}

void TestConversions::parseLeadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double got = ParseLeadingNumber(text);
    // Uses == rather than SameDouble, since no expected value in the table is NaN.
    QVERIFY2(got == expected, qPrintable(Repr(got) + " != " + Repr(expected)));
}

void TestConversions::generalNumberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    for (const auto& c : GeneralCases())
        QTest::newRow(c.name) << c.value << QString::fromLatin1(c.text);
}

void TestConversions::generalNumberText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = GeneralNumberText(value);
    QCOMPARE(text, expected);
    // Whatever is shown reads back as a finite number.
    QVERIFY(std::isfinite(ParseLeadingNumber(text)));
}

void TestConversions::formatThreeDecimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    for (const auto& c : FormatCases()) QTest::newRow(c.name) << c.value << c.text;
}

void TestConversions::formatThreeDecimals() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatThreeDecimals(value), expected);
}

void TestConversions::parseWholeNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<int>("expected");
    // Qt Test columns carry no optional, so each row is split into a presence flag and an int.
    // value_or(0) fills the int for rows where nothing is expected.
    for (const auto& c : WholeCases())
        QTest::newRow(c.name) << c.text << c.expected.has_value() << int(c.expected.value_or(0));
}

void TestConversions::parseWholeNumber() {
    QFETCH(QString, text);
    QFETCH(bool, hasValue);
    QFETCH(int, expected);
    const std::optional<qint16> got = ParseWholeNumber(text);
    QCOMPARE(got.has_value(), hasValue);
    // The value is compared only when one is expected, because dereferencing an empty optional is
    // undefined.
    if (hasValue)
        QCOMPARE(int(*got), expected);
}

void TestConversions::roundHalfToEven() {
    QCOMPARE(RoundHalfToEven(2.5), 2.0);
    QCOMPARE(RoundHalfToEven(3.5), 4.0);
    QCOMPARE(RoundHalfToEven(-2.5), -2.0);
    QCOMPARE(RoundHalfToEven(-3.5), -4.0);
    // 2.4999999999999996 is the double just below 2.5. In double arithmetic, 0.49999999999999994 +
    // 0.5 rounds to 1.0, so the next line catches rounding done by adding a half and taking the
    // floor.
    QCOMPARE(RoundHalfToEven(2.4999999999999996), 2.0);
    QCOMPARE(RoundHalfToEven(0.49999999999999994), 0.0);
    // 4503599627370495.5 is 2^52 − 0.5, about the largest magnitude at which doubles still hold
    // halves. The odd neighbour 2^52 − 1 loses the tie to the even 2^52.
    QCOMPARE(RoundHalfToEven(4503599627370495.5), 4503599627370496.0);
    // Values already whole, -kSat and infinity pass through unchanged, and NaN stays NaN.
    QCOMPARE(RoundHalfToEven(1e300), 1e300);
    QCOMPARE(RoundHalfToEven(-kSat), -kSat);
    QCOMPARE(RoundHalfToEven(kInf), kInf);
    QVERIFY(std::isnan(RoundHalfToEven(kNaN)));
}

void TestConversions::saturateNumber() {
    QCOMPARE(SaturateNumber(kInf), kSat);
    QCOMPARE(SaturateNumber(-kInf), -kSat);
    QCOMPARE(SaturateNumber(DBL_MAX), kSat);
    QCOMPARE(SaturateNumber(-DBL_MAX), -kSat);
    QCOMPARE(SaturateNumber(12.5), 12.5);
    QVERIFY(std::isnan(SaturateNumber(kNaN)));
    // The saturation is the largest 15-digit number that reads back finite.
    QCOMPARE(QString::number(kSat, 'e', 14), QStringLiteral("1.79769313486231e+308"));
    // from_chars ignores the locale and reports result_out_of_range instead of returning infinity.
    // That shows the next 15-digit value above kSat no longer fits in a double.
    const std::string_view next = "1.79769313486232e308";
    double parsed = 0;
    QVERIFY(std::from_chars(next.data(), next.data() + next.size(), parsed).ec ==
            std::errc::result_out_of_range);
}

void TestConversions::independentOfLocale() {
    QString failure;
    QVERIFY2(AllTablesHold(&failure), qPrintable(failure));

    // Only the rest of this slot runs under the German format; the destructor restores the
    // previous locales when the slot returns.
    const GermanLocale german;
    // Checking the decimal comma first proves the switch took effect, so the later checks really
    // run under a comma locale.
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    if (german.CLocaleSet()) {
        // Proof that the C library now reads and writes the comma.
        QCOMPARE(std::strtod("1,5", nullptr), 1.5);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        QCOMPARE(QByteArray(buffer), QByteArray("1,5"));
    } else {
        qInfo("no German C locale installed here: only Qt's default locale is German");
    }
    QVERIFY2(AllTablesHold(&failure), qPrintable(failure));
    // The comma still stops the reading and the output still uses a point, so the conversions
    // follow neither Qt's default locale nor the C library's.
    QCOMPARE(ParseLeadingNumber(u"1,5"), 1.0);
    QCOMPARE(GeneralNumberText(1234567.5), QStringLiteral("1234567.5"));
    QCOMPARE(FormatThreeDecimals(1234567.5), QStringLiteral("1234567.500"));
}

// For many values: the general text reads back as the value rounded to 15 significant digits
// (Qt's own conversion as the independent reference), is well formed, and never says inf or nan.
void TestConversions::generalNumberTextReadsBackRoundedTo15Digits() {
    // The fixed seed makes any failing value reproducible from run to run.
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> decade(-30, 30);
    std::uniform_int_distribution<qint64> thousandths(-1'000'000'000'000, 1'000'000'000'000);
    // Raw 64-bit patterns reach every exponent, including subnormals. Infinities and NaNs are
    // dropped, so this part adds at most 1500 values.
    for (int i = 0; i < 1500; ++i) {
        double bits;
        const quint64 pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        if (std::isfinite(bits))
            values.push_back(bits);
    }
    for (int i = 0; i < 2000; ++i) {
        // Mantissas from 1 to 10 scaled over 10^-30 to 10^30 cover both notations and both switch
        // points, 1E-04 and 1E+15.
        const double v = mantissa(random) * std::pow(10.0, decade(random));
        values.push_back(random() % 2 ? v : -v);
    }
    for (int i = 0; i < 1500; ++i) {
        // readings and their sums, as the echoes form them
        const double a = double(thousandths(random)) / 1000.0;
        // The remainder keeps |b| below 10000.000, while a ranges up to ±1e9 in thousandths. Their
        // sums and differences carry the binary noise that echoed readings produce.
        const double b = double(thousandths(random) % 10'000'000) / 1000.0;
        values.push_back(a + b);
        values.push_back(a - b);
    }
    // Fixed edge values: the largest and smallest normal doubles, the smallest subnormal, the
    // saturation, and the values where the notation switches.
    values.insert(values.end(), {DBL_MAX, -DBL_MAX, kSat, DBL_MIN, 5e-324, 1e15, 1e-5, 1e-4});

    // Allows an optional minus and no leading zeros except a lone 0. A fraction must end in a
    // nonzero digit, and an exponent has a sign and two or three digits.
    const QRegularExpression shape(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?(E[+-][0-9]{2,3})?$"));
    for (const double x : values) {
        const QString text = GeneralNumberText(x);
        QVERIFY2(!HasInfOrNan(text), qPrintable(text));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(Repr(x) + " -> " + text));
        // Keeps only the mantissa before E and strips sign, point and leading zeros before
        // counting. For example, "0.00012345" becomes "12345", which is 5 significant digits.
        QString digits = text.section(u'E', 0, 0);
        digits.remove(u'-').remove(u'.');
        while (digits.startsWith(u'0') && digits.size() > 1) digits.remove(0, 1);
        QVERIFY2(digits.size() <= 15, qPrintable(Repr(x) + " -> " + text));

        // The reference: anything beyond kSat saturates. Otherwise Qt's exponent form with 14
        // decimals, which is 15 significant digits, is read back as the value the general text
        // must reproduce.
        const double expected =
            std::fabs(x) > kSat ? std::copysign(kSat, x) : QString::number(x, 'e', 14).toDouble();
        const double back = ParseLeadingNumber(text);
        QVERIFY2(back == expected, qPrintable(Repr(x) + " -> " + text + " -> " + Repr(back) +
                                              ", expected " + Repr(expected)));
    }
}

// A reading typed with up to three decimals is shown with exactly those decimals, and its
// general form is the same number without trailing zeros.
void TestConversions::typedReadingsKeepTheirDecimals() {
    std::mt19937_64 random(7);
    // Fifteen-digit thousandths reach 999999999999.999, the widest reading that keeps all its
    // digits through a double.
    std::uniform_int_distribution<qint64> thousandths(-999'999'999'999'999, 999'999'999'999'999);
    for (int i = 0; i < 3000; ++i) {
        // The first thousand values are divided down to about ±999.999, so small readings with
        // leading zeros are well represented.
        const qint64 n = i < 1000 ? thousandths(random) / 1'000'000'000 : thousandths(random);
        // Padding to four digits guarantees a digit before the point. For example, n = 5 gives
        // "0005", which becomes "0.005" once the point goes in three places from the end.
        QString typed = QString::number(n < 0 ? -n : n).rightJustified(4, u'0');
        typed.insert(typed.size() - 3, u'.');
        if (n < 0)
            typed.prepend(u'-');
        const double value = ParseLeadingNumber(typed);
        QCOMPARE(FormatThreeDecimals(value), typed);
        // The general form drops trailing zeros and then a bare point: "12.500" becomes "12.5" and
        // "7.000" becomes "7".
        QString general = typed;
        while (general.endsWith(u'0')) general.chop(1);
        if (general.endsWith(u'.'))
            general.chop(1);
        if (general == QStringLiteral("-0"))
            general = QStringLiteral("0");
        QCOMPARE(GeneralNumberText(value), general);
    }
}

// A reading typed with a 5 in the fourth decimal is rounded away from zero, whichever side of
// the half its binary value lies.
void TestConversions::typedHalvesRoundAwayFromZero() {
    std::mt19937_64 random(11);
    // Up to 99,999,999,999 thousandths, so a typed value plus its fourth decimal has at most 12
    // significant digits.
    std::uniform_int_distribution<qint64> thousandths(0, 99'999'999'999);
    for (int i = 0; i < 3000; ++i) {
        const qint64 n = thousandths(random);
        QString typed = QString::number(n).rightJustified(4, u'0');
        typed.insert(typed.size() - 3, u'.');
        // Adding one thousandth may carry through the point: n = 999 is "0.999" and rounds to
        // 1000, which prints as "1.000".
        QString rounded = QString::number(n + 1).rightJustified(4, u'0');
        rounded.insert(rounded.size() - 3, u'.');
        QCOMPARE(FormatThreeDecimals(ParseLeadingNumber(typed + u'5')), rounded);
        QCOMPARE(FormatThreeDecimals(ParseLeadingNumber(u'-' + typed + u'5')), u'-' + rounded);
        // A 4 in the fourth decimal, followed by more digits, must round down. For example,
        // "1.23449" gives "1.234".
        QCOMPARE(FormatThreeDecimals(ParseLeadingNumber(typed + QStringLiteral("49"))),
                 n == 0 ? QStringLiteral("0.000") : typed);
    }
}

void TestConversions::threeDecimalsStayCloseAndWellFormed() {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> magnitude(-1e9, 1e9);
    const QRegularExpression shape(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9]{3}$"));
    for (int i = 0; i < 3000; ++i) {
        // Odd iterations span ±1e9 and even ones are scaled into ±1, so both large whole parts and
        // rounding near zero are exercised.
        const double x = i % 2 ? magnitude(random) : magnitude(random) / 1e9;
        const QString text = FormatThreeDecimals(x);
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        QVERIFY2(text != QStringLiteral("-0.000"), qPrintable(Repr(x)));
        // The text must lie within half a thousandth of x. The extra 1e-6 absorbs the binary error
        // of reading the text back at magnitudes up to 1e9.
        QVERIFY2(std::fabs(ParseLeadingNumber(text) - x) <= 0.0005 + 1e-6,
                 qPrintable(Repr(x) + " -> " + text));
    }
}

// Whatever is typed or pasted, the reading is a finite number within the saturation, and the
// whole-number reading agrees with it.
void TestConversions::readLeadingDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("kept");  // empty: beyond exact arithmetic
    // Thirty-eight nines is 10^38 − 1, which still lies below 2^127, about 1.70e38. The 2e38 row
    // lies above that and cannot be kept.
    const QString nines38(38, u'9');
    // clang-format off
    QTest::newRow("a unit after it") << "12.5m" << 3 << "12.500";
    QTest::newRow("blank inside") << "1 2.5" << 3 << "12.500";
    QTest::newRow("empty") << "" << 3 << "0.000";
    QTest::newRow("no number") << "abc" << 3 << "0.000";
    QTest::newRow("comma") << "1,5" << 3 << "1.000";
    QTest::newRow("point first") << ".5" << 3 << "0.500";
    QTest::newRow("point last") << "5." << 3 << "5.000";
    QTest::newRow("incomplete exponent") << "1e" << 3 << "1.000";
    QTest::newRow("exponent") << "2.5e-1" << 3 << "0.250";
    // As the rows show, ToText(3) writes at least three decimals, and more when the reading kept
    // more, as in the 4-, 6- and 30-decimal rows.
    QTest::newRow("half away from zero") << "1.0005" << 3 << "1.001";
    QTest::newRow("negative half") << "-1.0005" << 3 << "-1.001";
    QTest::newRow("below half") << "0.00049999" << 3 << "0.000";
    QTest::newRow("never minus zero") << "-0.0004" << 3 << "0.000";
    QTest::newRow("carried into the next place") << "9.9995" << 3 << "10.000";
    QTest::newRow("to 0.1 mm") << "1.23456" << 4 << "1.2346";
    QTest::newRow("to 6 decimals") << "1.084805" << 6 << "1.084805";
    QTest::newRow("half of the sixth") << "0.0000005" << 6 << "0.000001";
    // Thirty-one decimals ending in 5 round away from zero at the thirtieth place: ...8905 becomes
    // ...891.
    QTest::newRow("to 30 decimals") << "0.1234567890123456789012345678905" << 30
                                    << "0.123456789012345678901234567891";
    QTest::newRow("far too small") << "1e-400" << 3 << "0.000";
    QTest::newRow("38 digits") << nines38 << 3 << nines38 + ".000";
    QTest::newRow("-1e38") << "-1e38" << 3 << "-1" + QString(38, u'0') + ".000";
    QTest::newRow("2e38") << "2e38" << 3 << "";
    // The widest whole number 128 bits hold, then one more by rounding.
    QTest::newRow("the widest") << "170141183460469231731687303715884105727.4" << 0
                                << "170141183460469231731687303715884105727.000";
    QTest::newRow("rounded beyond the widest") << "170141183460469231731687303715884105727.5" << 0
                                               << "";
    QTest::newRow("1e308") << "1e308" << 3 << "";
    QTest::newRow("400 nines") << QString(400, u'9') << 3 << "";
    QTest::newRow("beyond a double") << "-1e400" << 3 << "";
    // clang-format on
}

void TestConversions::readLeadingDecimal() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, kept);
    Decimal value;
    // True exactly when the row expects a kept value. Every failing row expects the Decimal to
    // print 0.000.
    QCOMPARE(ReadLeadingDecimal(text, decimals, &value), !kept.isEmpty());
    QCOMPARE(value.ToText(3), kept.isEmpty() ? QStringLiteral("0.000") : kept);
}

// A reading of up to 15 digits, in any form the screens take, is kept to three decimals exactly
// as FormatThreeDecimals(ParseLeadingNumber(...)) recorded it: a book typed at the screens is
// the same to the byte.
void TestConversions::exactReadingIsTheThreeDecimalsOfBefore() {
    std::mt19937_64 random(13);
    for (int i = 0; i < 20000; ++i) {
        // Texts of 1 to 15 random digits stay within the range where the double route keeps every
        // digit, so the two routes must agree byte for byte.
        const int digits = 1 + int(random() % 15);
        QString text;
        for (int k = 0; k < digits; ++k) text += QChar(u'0' + int(random() % 10));
        // The point may land before the first digit or after the last, producing forms like ".5"
        // and "5.".
        text.insert(qsizetype(random() % (digits + 1)), u'.');
        if (random() % 3 == 0)
            text.prepend(u'-');
        // About one text in five gets an exponent from e-4 to e4, shifting digits across the third
        // decimal.
        if (random() % 5 == 0)
            text += QStringLiteral("e") + QString::number(int(random() % 9) - 4);
        if (random() % 7 == 0)
            text += QStringLiteral("m");
        Decimal value;
        QVERIFY2(ReadLeadingDecimal(text, 3, &value), qPrintable(text));
        QCOMPARE(value.ToText(3), FormatThreeDecimals(ParseLeadingNumber(text)));
    }
}

void TestConversions::anyTextReadsAsAFiniteNumber() {
    std::mt19937_64 random(5);
    // Digits, signs, both cases of the e and d exponent letters, blanks, a comma, x, and non-ASCII
    // digit and space characters, mixed so partial numbers occur often.
    const QString alphabet = QStringLiteral("0123456789.+-eEdD ,\t\nx\u0663\uFF11\u3000");
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int length = int(random() % 40);
        for (int k = 0; k < length; ++k) {
            if (random() % 10 == 0)
                text += QChar(char16_t(random() % 0x10000));  // stray surrogates included
            else
                text += alphabet[qsizetype(random() % alphabet.size())];
        }
        const double value = ParseLeadingNumber(text);
        QVERIFY2(std::isfinite(value) && std::fabs(value) <= kSat, qPrintable(text));
        const std::optional<qint16> whole = ParseWholeNumber(text);
        const double rounded = RoundHalfToEven(value);
        // A present whole number must equal the half-to-even rounding of the leading-number
        // reading.
        if (whole) {
            QCOMPARE(double(*whole), rounded);
        } else if (value != 0.0) {
            QVERIFY2(rounded < -32768.0 || rounded > 32767.0, qPrintable(text));
        }
    }
}

// Builds a main function that runs every slot without creating a QApplication. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
