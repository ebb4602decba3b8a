#include "core/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace kovanta {

namespace {

// Exponents are saturated while they are read: anything beyond this is out of a double's range
// however many digits the mantissa has, and the sums below stay far from overflowing.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsRemovedBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The leading number of a text, taken apart into plain ASCII pieces for std::from_chars.
struct LeadingNumber {
    bool found = false;
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
    std::int64_t exponent = 0;
};

LeadingNumber ScanLeadingNumber(QStringView text) {
    std::u16string compact;
    compact.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        if (!IsRemovedBlank(c))
            compact.push_back(c.unicode());

    LeadingNumber n;
    size_t i = 0;
    const size_t end = compact.size();
    auto at = [&](size_t k) { return k < end ? QChar(compact[k]) : QChar(); };

    if (at(i) == u'+' || at(i) == u'-') {
        n.negative = at(i) == u'-';
        ++i;
    }
    while (IsDigit(at(i))) n.intDigits.push_back(static_cast<char>(compact[i++]));
    if (at(i) == u'.') {
        ++i;
        while (IsDigit(at(i))) n.fracDigits.push_back(static_cast<char>(compact[i++]));
    }
    if (n.intDigits.empty() && n.fracDigits.empty())
        return {};
    n.found = true;

    const QChar e = at(i);
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        size_t k = i + 1;
        bool negativeExponent = false;
        if (at(k) == u'+' || at(k) == u'-') {
            negativeExponent = at(k) == u'-';
            ++k;
        }
        if (IsDigit(at(k))) {  // otherwise the exponent is incomplete and the mantissa stands alone
            std::int64_t value = 0;
            for (; IsDigit(at(k)); ++k)
                value = std::min(kExponentLimit, value * 10 + (compact[k] - u'0'));
            n.exponent = negativeExponent ? -value : value;
        }
    }
    return n;
}

// Decimal exponent of the first significant digit; only asked when there is one.
std::int64_t LeadingDigitExponent(const LeadingNumber& n) {
    const size_t firstInt = n.intDigits.find_first_not_of('0');
    if (firstInt != std::string::npos)
        return static_cast<std::int64_t>(n.intDigits.size() - firstInt) - 1 + n.exponent;
    const size_t firstFrac = n.fracDigits.find_first_not_of('0');
    return -static_cast<std::int64_t>(firstFrac) - 1 + n.exponent;
}

bool AllZero(const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

double ToDouble(const LeadingNumber& n) {
    if (AllZero(n.intDigits) && AllZero(n.fracDigits))
        return 0.0;
    std::string ascii = n.intDigits.empty() ? std::string("0") : n.intDigits;
    if (!n.fracDigits.empty())
        ascii += '.' + n.fracDigits;
    ascii += 'e' + std::to_string(n.exponent);

    double magnitude = 0.0;
    const std::errc ec = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude,
                                         std::chars_format::general)
                             .ec;
    if (ec == std::errc::result_out_of_range)
        magnitude = LeadingDigitExponent(n) > 0 ? kSaturatedMagnitude : 0.0;
    else if (ec != std::errc())
        magnitude = 0.0;
    magnitude = std::min(magnitude, kSaturatedMagnitude);
    return n.negative ? -magnitude : magnitude;
}

// A finite, non-zero double taken apart in scientific form: its significant digits (no point, at
// least one) and the decimal exponent of the first of them.
struct Scientific {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Adds 1 to a string of decimal digits, growing it by a digit on a carry out of the first.
void IncrementDigits(std::string& digits) {
    for (size_t k = digits.size(); k-- > 0;) {
        if (digits[k] != '9') {
            ++digits[k];
            return;
        }
        digits[k] = '0';
    }
    digits.insert(digits.begin(), '1');
}

Scientific FromScientificText(std::string_view text) {
    Scientific s;
    size_t i = 0;
    if (text[i] == '-') {
        s.negative = true;
        ++i;
    }
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.')
            s.digits.push_back(text[i]);
    ++i;  // 'e'
    const bool negativeExponent = text[i] == '-';
    ++i;  // to_chars always writes the exponent's sign
    int exponent = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    s.exponent = negativeExponent ? -exponent : exponent;
    return s;
}

// The shortest decimal that reads back as the same double.
Scientific ShortestDecimal(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return FromScientificText({buffer, static_cast<size_t>(result.ptr - buffer)});
}

// The exact decimal value of a double: a binary fraction has at most 767 significant digits.
Scientific ExactDecimal(double value) {
    char buffer[800];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770);
    Scientific s = FromScientificText({buffer, static_cast<size_t>(result.ptr - buffer)});
    const size_t last = s.digits.find_last_not_of('0');
    s.digits.erase(last == std::string::npos ? 1 : last + 1);
    return s;
}

}  // namespace

double SaturateNumber(double value) {
    if (value > kSaturatedMagnitude)
        return kSaturatedMagnitude;
    if (value < -kSaturatedMagnitude)
        return -kSaturatedMagnitude;
    return value;
}

double RoundHalfToEven(double value) {
    // From 2^52 on every double is a whole number; below it the fraction is exact.
    if (!(std::fabs(value) < 4503599627370496.0))
        return value;
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole;
}

double ParseLeadingNumber(QStringView text) {
    const LeadingNumber n = ScanLeadingNumber(text);
    return n.found ? ToDouble(n) : 0.0;
}

QString GeneralNumberText(double value) {
    if (std::isnan(value) || value == 0.0)
        return QStringLiteral("0");
    // Above the saturation bound the 15-digit text would read back as an overflow.
    value = SaturateNumber(value);

    // The exact value rounded to 15 digits, halves away from zero like every rounding the
    // program shows (to_chars alone would send an exact tie to the even neighbour).
    Scientific s = ExactDecimal(value);
    if (s.digits.size() > 15) {
        const bool up = s.digits[15] >= '5';
        s.digits.resize(15);
        if (up) {
            IncrementDigits(s.digits);
            if (s.digits.size() > 15) {  // 9.99..95 carried into the next decade
                s.digits.resize(15);
                ++s.exponent;
            }
        }
    }
    while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();

    std::string out = s.negative ? "-" : "";
    if (s.exponent < -4 || s.exponent >= 15) {
        out += s.digits[0];
        if (s.digits.size() > 1)
            out += '.' + s.digits.substr(1);
        out += s.exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(s.exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (s.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-s.exponent - 1), '0');
        out += s.digits;
    } else {
        const size_t intCount = static_cast<size_t>(s.exponent) + 1;
        if (s.digits.size() <= intCount) {
            out += s.digits;
            out.append(intCount - s.digits.size(), '0');
        } else {
            out.append(s.digits, 0, intCount);
            out += '.';
            out.append(s.digits, intCount);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString FormatThreeDecimals(double value) {
    if (std::isnan(value) || value == 0.0)
        return QStringLiteral("0.000");
    value = SaturateNumber(value);

    // Rounded on the shortest decimal that reads back as the double: that is the number the
    // surveyor typed, so 1.0005 gives 1.001 although its binary value lies just below the half.
    const Scientific s = ShortestDecimal(value);

    // thousandths: the digits down to the 10^-3 place, rounded on the first digit dropped.
    const std::int64_t kept = static_cast<std::int64_t>(s.exponent) + 4;
    std::string thousandths;
    if (kept < 0) {
        thousandths.assign(1, '0');
    } else if (kept == 0) {
        thousandths.assign(1, s.digits[0] >= '5' ? '1' : '0');
    } else if (static_cast<size_t>(kept) >= s.digits.size()) {
        thousandths = s.digits;
        thousandths.append(static_cast<size_t>(kept) - s.digits.size(), '0');
    } else {
        thousandths = s.digits.substr(0, static_cast<size_t>(kept));
        if (s.digits[static_cast<size_t>(kept)] >= '5')
            IncrementDigits(thousandths);
    }
    const size_t firstNonZero = thousandths.find_first_not_of('0');
    const bool zero = firstNonZero == std::string::npos;
    thousandths.erase(0, zero ? thousandths.size() : firstNonZero);
    if (thousandths.size() < 4)
        thousandths.insert(0, 4 - thousandths.size(), '0');
    thousandths.insert(thousandths.size() - 3, 1, '.');
    if (s.negative && !zero)
        thousandths.insert(0, 1, '-');
    return QString::fromLatin1(thousandths.data(), static_cast<qsizetype>(thousandths.size()));
}

std::optional<qint16> ParseWholeNumber(QStringView text) {
    const LeadingNumber n = ScanLeadingNumber(text);
    if (!n.found)
        return std::nullopt;
    const double whole = RoundHalfToEven(ToDouble(n));
    if (!(whole >= -32768.0 && whole <= 32767.0))
        return std::nullopt;
    return static_cast<qint16>(whole);
}

bool IsNumberText(QStringView text) {
    // Asked for every cell the grid paints, so no regular expression.
    text = text.trimmed();
    const auto digits = [&text](qsizetype& i) {
        const qsizetype from = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        return i - from;
    };
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits(i);
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissa += digits(i);
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits(i) == 0)
            return false;
    }
    return i == text.size();
}

}  // namespace kovanta
