/*
 * Keeps exact decimal numbers as a 128-bit integer value_ with a count of decimals scale_; a
 * scale_ of -1 marks a result that did not fit. Parsing reads text into that pair and refuses more
 * than 38 digits or more decimals than kMaxScale. Arithmetic brings two scales together by
 * multiplying the coarser value by a power of ten and gives Overflow instead of wrapping.
 * WriteText spells a value with at least the decimals asked for. It has a three-decimal path, a
 * 64-bit path and a digit loop for wider values, and an overflowed value is spelled as a fixed
 * word.
 */
#include "core/decimal.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace kovanta {

namespace {

using Int128 = Decimal::Int128;

// 10^38 is the largest power of ten below the Int128 maximum of about 1.7·10^38, so the table has
// 39 entries.
constexpr int kMaxPow10 = 38;

constexpr std::array<Int128, kMaxPow10 + 1> MakePowers() {
    std::array<Int128, kMaxPow10 + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxPow10; ++i)
        p[static_cast<size_t>(i)] = p[static_cast<size_t>(i - 1)] * 10;
    return p;
}
constexpr auto kPow10 = MakePowers();

// Expects n from 0 to 38; callers check the range before they index.
Int128 Pow10(int n) {
    return kPow10[static_cast<size_t>(n)];
}

// Blanks include the ideographic space U+3000 as well as the ASCII space, tab, CR and LF.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x3000);
}

// Below this a number can take one more digit without overflowing.
constexpr Int128 kSafeForDigit = kPow10[36];

// A value with a large exponent is not kept; the cap only keeps the count from overflowing.
constexpr int kExponentCap = 100000;

}  // namespace

Decimal Decimal::FromInteger(qint64 value) {
    Decimal d;
    d.value_ = value;
    return d;
}

// Sets scale_ to -1, a scale that no parsed or computed value here keeps.
Decimal Decimal::Overflow() {
    Decimal d;
    d.scale_ = -1;
    return d;
}

// Blanks at both ends are trimmed, then an optional sign, digits with at most one point, and an
// optional exponent are read. *out is zero on every failure. Worked example: " 1.2500e1 " pushes
// 1, 2 and 5, and the two trailing zeros stay pending and are never multiplied in. That gives
// value 125 with 2 decimals; exponent 1 makes the scale 1, so the result is 12.5.
Decimal::ParseStatus Decimal::ParseGeneral(QStringView text, Decimal* out) {
    *out = Decimal();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    if (begin == end)
        return ParseStatus::Empty;

    qsizetype i = begin;
    bool negative = false;
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }
    Int128 value = 0;
    int decimals = 0;
    int pendingZeros = 0;  // zeros after the point not yet multiplied in (trailing ones never are)
    bool anyDigit = false;
    bool point = false;
    bool tooLong = false;
    // Below 10^36, value·10+9 cannot reach the Int128 limit. Above it, the checked operations set
    // tooLong instead of wrapping.
    auto times10plus = [&](int digit) {
        // Far below the limit (the usual case) no overflow check is needed.
        if (value < kSafeForDigit) {
            value = value * 10 + digit;
        } else if (__builtin_mul_overflow(value, Int128(10), &value) ||
                   __builtin_add_overflow(value, Int128(digit), &value)) {
            tooLong = true;
        }
    };
    // Pending zeros after the point are multiplied in only when a nonzero digit follows, and each
    // of them counts as a decimal. For "1.05": 1 is pushed, the 0 is pending, and the 5 pushes 0
    // then 5, giving 105 with 2 decimals.
    auto push = [&](int digit) {
        for (; pendingZeros > 0 && !tooLong; --pendingZeros) {
            times10plus(0);
            ++decimals;
        }
        times10plus(digit);
        if (point)
            ++decimals;
    };
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            const int digit = c.unicode() - u'0';
            // Zeros before the point are pushed at once, so "100" reads as 100 with scale 0.
            if (point && digit == 0)
                ++pendingZeros;
            else if (!tooLong)
                push(digit);
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or point with no digit, such as "-.", is not a number.
    if (!anyDigit)
        return ParseStatus::NotNumber;
    int exponent = 0;
    if (i < end) {
        const QChar e = text[i];
        // Both e and d, in either case, mark the exponent, so "1.5d2" reads as 150.
        if (e != u'e' && e != u'E' && e != u'd' && e != u'D')
            return ParseStatus::NotNumber;
        ++i;
        bool expNegative = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i == end)
            return ParseStatus::NotNumber;
        for (; i < end; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return ParseStatus::NotNumber;
            // The cap keeps exponent·10 within int however many digits the exponent has.
            exponent = std::min(exponent * 10 + (c.unicode() - u'0'), kExponentCap);
        }
        if (expNegative)
            exponent = -exponent;
    }
    // TooLong is reported only after the whole text has proved to be a number; a long text that
    // ends in a stray character is NotNumber.
    if (tooLong)
        return ParseStatus::TooLong;
    // Any zero, whatever its sign, decimals or exponent, comes back as the default Decimal:
    // "-0.000e5" is plain zero.
    if (value == 0)
        return ParseStatus::Ok;

    // A positive exponent moves digits before the point: "1.5e3" is 15 with scale 1-3 = -2, so the
    // value is multiplied by 100 and becomes 1500 with scale 0. A negative one adds decimals:
    // "15e-2" is 0.15.
    int scale = decimals - exponent;
    if (scale < 0) {
        // The check on -scale keeps Pow10 inside its table before the multiplication.
        if (-scale > kMaxPow10 || __builtin_mul_overflow(value, Pow10(-scale), &value))
            return ParseStatus::TooLong;
        scale = 0;
    }
    // Only zeros before the point, pushed down by a negative exponent, can end up trailing here.
    // "100e-N" loses two of them before the scale is judged too fine.
    while (scale > kMaxScale && value % 10 == 0) {
        value /= 10;
        --scale;
    }
    if (scale > kMaxScale)
        return ParseStatus::TooLong;
    // The digits are gathered as a positive value and the sign is applied last.
    out->value_ = negative ? -value : value;
    out->scale_ = scale;
    return ParseStatus::Ok;
}

// The stored form is strict: an optional '-', digits, and an optional point followed by digits. No
// blanks, '+', exponent or bare point are allowed, so "5.", "-" and ".5" are NotNumber.
Decimal::ParseStatus Decimal::ParseStoredGeneral(QStringView text, Decimal* out) {
    *out = Decimal();
    if (text.isEmpty())
        return ParseStatus::Empty;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype n = text.size();
    qsizetype i = text[0] == u'-' ? 1 : 0;
    const qsizetype whole = i;
    while (i < n && isDigit(text[i])) ++i;
    if (i == whole)
        return ParseStatus::NotNumber;
    if (i < n && text[i] == u'.') {
        const qsizetype fraction = ++i;
        while (i < n && isDigit(text[i])) ++i;
        if (i == fraction)
            return ParseStatus::NotNumber;
    }
    if (i != n)
        return ParseStatus::NotNumber;
    // The form is a stored number's; only its length took it off the short way.
    return ParseGeneral(text, out);
}

// The shortest text that reads back as the same double is parsed, so 0.1 becomes exactly 0.1 and
// not its binary expansion. A NaN, an infinity, or a double too large for 38 digits gives
// Overflow.
Decimal Decimal::FromDouble(double value) {
    if (!std::isfinite(value))
        return Overflow();
    Decimal d;
    if (ParseGeneral(QString::number(value, 'g', QLocale::FloatingPointShortest), &d) !=
        ParseStatus::Ok)
        return Overflow();
    return d;
}

// Both values are brought to the finer scale by multiplying the coarser one. For example, 1.5 (15,
// scale 1) and 2.25 (225, scale 2) make 15 become 150 at scale 2. Trimming the finer one's
// trailing zeros changes its form but not its value. On false, a and b may be partly changed, so
// callers pass copies.
bool Decimal::Align(Decimal& a, Decimal& b) {
    if (a.scale_ == b.scale_)
        return true;
    Decimal& lower = a.scale_ < b.scale_ ? a : b;
    Decimal& finer = a.scale_ < b.scale_ ? b : a;
    Int128 scaled;
    if (__builtin_mul_overflow(lower.value_, Pow10(finer.scale_ - lower.scale_), &scaled)) {
        // Zeros at the end of the finer one need no room: 1.000 and 38 nines align.
        while (finer.scale_ > lower.scale_ && finer.value_ % 10 == 0) {
            finer.value_ /= 10;
            --finer.scale_;
        }
        if (__builtin_mul_overflow(lower.value_, Pow10(finer.scale_ - lower.scale_), &scaled))
            return false;
    }
    lower.value_ = scaled;
    lower.scale_ = finer.scale_;
    return true;
}

// Works on copies. Overflow comes from an overflowed operand, a failed alignment, or a sum beyond
// Int128.
Decimal Decimal::SlowSum(const Decimal& other) const {
    Decimal a = *this;
    Decimal b = other;
    if (a.Overflowed() || b.Overflowed() || !Align(a, b) ||
        __builtin_add_overflow(a.value_, b.value_, &a.value_))
        return Overflow();
    return a;
}

Decimal Decimal::SlowDifference(const Decimal& other) const {
    Decimal a = *this;
    Decimal b = other;
    if (a.Overflowed() || b.Overflowed() || !Align(a, b) ||
        __builtin_sub_overflow(a.value_, b.value_, &a.value_))
        return Overflow();
    return a;
}

Decimal Decimal::operator-() const {
    return Decimal() - *this;
}

// The scales add: 1.5 × 2.25 is 15 × 225 = 3375 at scale 3, so the result is 3.375. Trailing zeros
// are dropped only while the scale is above kMaxScale.
Decimal Decimal::operator*(const Decimal& other) const {
    Decimal r;
    if (Overflowed() || other.Overflowed() ||
        __builtin_mul_overflow(value_, other.value_, &r.value_))
        return Overflow();
    r.scale_ = scale_ + other.scale_;
    while (r.scale_ > kMaxScale && r.value_ % 10 == 0) {
        r.value_ /= 10;
        --r.scale_;
    }
    if (r.scale_ > kMaxScale)
        return Overflow();
    return r;
}

// Gives the value as a whole count of 10^-scale units: 1.25 at scale 3 is 1250. It fails when
// scale is coarser than the value's own, since digits would be lost, or when the count exceeds
// qint64.
bool Decimal::ToScaled(int scale, qint64* out) const {
    if (Overflowed() || scale < scale_ || scale - scale_ > kMaxPow10)
        return false;
    Int128 v;
    if (__builtin_mul_overflow(value_, kPow10[static_cast<size_t>(scale - scale_)], &v) ||
        v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        return false;
    *out = static_cast<qint64>(v);
    return true;
}

Decimal Decimal::Shifted(int places) const {
    if (Overflowed())
        return *this;
    Decimal r = *this;
    r.scale_ -= places;
    if (r.scale_ < 0) {
        if (-r.scale_ > kMaxPow10 || __builtin_mul_overflow(r.value_, Pow10(-r.scale_), &r.value_))
            return Overflow();
        r.scale_ = 0;
    }
    while (r.scale_ > kMaxScale && r.value_ % 10 == 0) {
        r.value_ /= 10;
        --r.scale_;
    }
    return r.scale_ > kMaxScale ? Overflow() : r;
}

// Works out value × multiplier / divisor rounded to decimals places, with a half rounded away from
// zero. Worked example with decimals 3: 1.000 / 3 is 1000 / 3 = 333 rest 1, and 1 < 3 - 1, so the
// result is 0.333. 2.000 / 3 is 666 rest 2, and 2 ≥ 1, so it is 0.667.
Decimal Decimal::ScaledQuotient(qint64 multiplier, qint64 divisor, int decimals) const {
    if (Overflowed() || divisor <= 0 || decimals < 0 || decimals > kMaxScale)
        return Overflow();
    Int128 numerator;
    Int128 denominator = divisor;
    if (__builtin_mul_overflow(value_, Int128(multiplier), &numerator))
        return Overflow();
    if (decimals >= scale_) {
        if (__builtin_mul_overflow(numerator, Pow10(decimals - scale_), &numerator))
            return Overflow();
    } else if (__builtin_mul_overflow(denominator, Pow10(scale_ - decimals), &denominator)) {
        return Overflow();
    }
    Decimal r;
    r.value_ = numerator / denominator;
    Int128 rest = numerator % denominator;
    if (rest < 0)
        rest = -rest;
    // 2·rest >= denominator, written so that it cannot overflow.
    if (rest >= denominator - rest)
        r.value_ += numerator < 0 ? -1 : 1;
    r.scale_ = decimals;
    return r;
}

// Expects decimals no greater than scale_. Worked example: 1.2345 (12345, scale 4) to 3 gives
// divisor 10, so 1234 rest 5; 5 ≥ 10 - 5, so the result is 1.235. -1.2345 gives -1.235.
Decimal Decimal::SlowRounded(int decimals) const {
    if (Overflowed() || decimals < 0)
        return Overflow();
    const Int128 divisor = Pow10(scale_ - decimals);
    Decimal r;
    r.value_ = value_ / divisor;
    const Int128 rest = value_ % divisor;
    // 2·|rest| >= divisor, written so that it cannot overflow.
    const Int128 magnitude = rest < 0 ? -rest : rest;
    if (magnitude >= divisor - magnitude)
        r.value_ += value_ < 0 ? -1 : 1;
    r.scale_ = decimals;
    return r;
}

// An overflowed operand gives unordered, so a Compare result of 0 cannot come from an overflow.
std::partial_ordering Decimal::SlowCompare(const Decimal& other) const {
    if (Overflowed() || other.Overflowed())
        return std::partial_ordering::unordered;
    Decimal a = *this;
    Decimal b = other;
    if (Align(a, b))
        return a.value_ <=> b.value_;
    // Too far apart to align: the signs, then the whole parts, then the fractions decide. A
    // whole part and its fraction have the number's sign, and a fraction has at most kMaxScale
    // digits, so the fractions align.
    if (Sign() != other.Sign())
        return Sign() <=> other.Sign();
    const Int128 wholeA = value_ / Pow10(scale_);
    const Int128 wholeB = other.value_ / Pow10(other.scale_);
    if (wholeA != wholeB)
        return wholeA <=> wholeB;
    const int scale = std::max(scale_, other.scale_);
    return (value_ % Pow10(scale_)) * Pow10(scale - scale_) <=>
           (other.value_ % Pow10(other.scale_)) * Pow10(scale - other.scale_);
}

QString Decimal::ToText(int minDecimals) const {
    char16_t text[kMaxTextChars];
    return QString(reinterpret_cast<const QChar*>(text), WriteText(text, minDecimals));
}

// Expects scale ≥ minDecimals and a value within 18 digits. Trailing zeros are dropped down to
// minDecimals: 12.34500 (1234500, scale 5) with three becomes 12345 at scale 3, so the text is
// "12.345".
int Decimal::WriteScaled(char16_t* out, qint64 value, int scale, int minDecimals) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // The usual case (a height of three decimals written with three, or of five with the mean of
    // two readings' one more): right to left in 64 bits, the zeros beyond minDecimals dropped
    // first.
    const qint64 v = value;
    quint64 u = v < 0 ? 0 - quint64(v) : quint64(v);
    while (scale > minDecimals && u % 10 == 0) {
        u /= 10;
        --scale;
    }
    // The length first, so that every character is written where it stays (a copy of a few
    // characters a figure costs more than its digits).
    // From the highest bit set: 1233 / 4096 is just above log10(2), one too many at most.
    const int bits = 64 - __builtin_clzll(u | 1);
    // Worked examples: u = 999 has 10 bits, 10·1233 >> 12 = 3, and 999 < 1000, so the count is 3.
    // u = 1000 also estimates 3, then 1000 ≥ 10^3 adds one. u = 0 is treated as 1 bit and then
    // raised to a count of 1.
    int digits = (bits * 1233) >> 12;
    digits += Int128(u) >= kPow10[static_cast<size_t>(digits)];
    digits = std::max(digits, 1);
    // There is always one whole digit: 0.05 (5, scale 2) is length 4, "0.05". The pair loop writes
    // the zero after the point.
    const int wholeDigits = std::max(1, digits - scale);
    const int length = (v < 0 ? 1 : 0) + wholeDigits + (scale > 0 ? scale + 1 : 0);
    char16_t* q = out + length;
    // Two digits a division: the chain of divisions is what a height's text costs.
    const auto pair = [&q](unsigned n) {
        *--q = static_cast<char16_t>(kPairs[2 * n + 1]);
        *--q = static_cast<char16_t>(kPairs[2 * n]);
    };
    int decimals = scale;
    for (; decimals >= 2; decimals -= 2) {
        pair(static_cast<unsigned>(u % 100));
        u /= 100;
    }
    if (decimals == 1) {
        *--q = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    }
    if (scale > 0)
        *--q = u'.';
    while (u >= 100) {
        pair(static_cast<unsigned>(u % 100));
        u /= 100;
    }
    if (u >= 10)
        pair(static_cast<unsigned>(u));
    else
        *--q = static_cast<char16_t>(u'0' + u);
    if (v < 0)
        *--q = u'-';
    return length;
}

int Decimal::WriteText(char16_t* out, int minDecimals) const {
    if (Overflowed()) {
        const QStringView word = u"(桁あふれ)";
        std::copy(word.utf16(), word.utf16() + word.size(), out);
        return static_cast<int>(word.size());
    }
    minDecimals = std::clamp(minDecimals, 0, kMaxScale);
    constexpr qint64 kMax64 = 999999999999999999;
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Worked example: -12.345 is -12345, which splits into whole 12 and mm 345, giving "-12.345".
    // A mm of 5 is written as '0' followed by the pair "05", so the tail is ".005".
    if (scale_ == 3 && minDecimals == 3 && value_ <= kMax64 && value_ >= -kMax64) {
        // Every height the program records: whole metres and millimetres apart, straight into
        // out, so a long book's heights cost a few multiplications each.
        const qint64 v = static_cast<qint64>(value_);
        const quint64 u = v < 0 ? quint64(-v) : quint64(v);
        quint64 whole = u / 1000;
        const unsigned mm = static_cast<unsigned>(u % 1000);
        int digits = 1;
        for (quint64 t = whole; t >= 10; t /= 10) ++digits;
        char16_t* p = out;
        if (v < 0)
            *p++ = u'-';
        char16_t* q = p + digits;
        while (whole >= 100) {
            const unsigned n = static_cast<unsigned>(whole % 100);
            whole /= 100;
            *--q = static_cast<char16_t>(kPairs[2 * n + 1]);
            *--q = static_cast<char16_t>(kPairs[2 * n]);
        }
        if (whole >= 10) {
            *--q = static_cast<char16_t>(kPairs[2 * whole + 1]);
            *--q = static_cast<char16_t>(kPairs[2 * whole]);
        } else {
            *--q = static_cast<char16_t>(u'0' + whole);
        }
        p += digits;
        *p++ = u'.';
        *p++ = static_cast<char16_t>(u'0' + mm / 100);
        *p++ = static_cast<char16_t>(kPairs[2 * (mm % 100)]);
        *p++ = static_cast<char16_t>(kPairs[2 * (mm % 100) + 1]);
        return static_cast<int>(p - out);
    }
    // Values within 18 digits whose scale covers minDecimals go to WriteScaled. A coarser scale,
    // or a wider value, takes the loop below, which can add zeros.
    if (scale_ >= minDecimals && value_ <= kMax64 && value_ >= -kMax64)
        return WriteScaled(out, static_cast<qint64>(value_), scale_, minDecimals);
    // Digits of the magnitude, least significant first; a negative value is taken digit by
    // digit so the most negative one needs no negation. Values of 18 digits or fewer (every
    // reading) are taken in 64 bits, which divides many times faster.
    char digits[48];
    int count = 0;
    Int128 v = value_;
    while (v > Int128(999999999999999999) || v < -Int128(999999999999999999)) {
        const int digit = static_cast<int>(v % 10);
        digits[count++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        v /= 10;
    }
    qint64 w = static_cast<qint64>(v);
    if (w < 0)
        w = -w;
    do {
        digits[count++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    while (count <= scale_) digits[count++] = '0';
    int shown = scale_;
    int dropped = 0;  // trailing zeros not shown
    // Trailing zeros are dropped only down to minDecimals, and the loop at 996 pads back up to it:
    // 1.5 (15, scale 1) with three becomes "1.500".
    while (shown > minDecimals && digits[dropped] == '0') {
        ++dropped;
        --shown;
    }
    char16_t* p = out;
    if (value_ < 0)
        *p++ = u'-';
    for (int i = count - 1; i >= scale_; --i) *p++ = static_cast<char16_t>(digits[i]);
    // With no decimals to show and none asked for, no point is written: 12 at scale 0 with
    // minDecimals 0 is "12".
    if (shown > 0 || minDecimals > 0) {
        *p++ = u'.';
        for (int i = scale_ - 1; i >= dropped; --i) *p++ = static_cast<char16_t>(digits[i]);
        for (int i = shown; i < minDecimals; ++i) *p++ = u'0';
    }
    return static_cast<int>(p - out);
}

double Decimal::ToDouble() const {
    if (Overflowed())
        return std::nan("");
    // The powers are computed once, as a constant table of kMaxScale + 1 doubles.
    static constexpr auto kDoublePowers = [] {
        std::array<double, kMaxScale + 1> p{};
        p[0] = 1;
        for (int i = 1; i <= kMaxScale; ++i)
            p[static_cast<size_t>(i)] = p[static_cast<size_t>(i - 1)] * 10;
        return p;
    }();
    // value_ is turned into a double before the division, so the result is the nearest double to
    // the quotient of two rounded values rather than an exact decimal.
    return static_cast<double>(value_) / kDoublePowers[static_cast<size_t>(scale_)];
}

}  // namespace kovanta
