// The exact decimal number every stored figure is worked out in: levelling, the checks and the
// export read and compute with it, so no figure ever passes through binary floating point.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <compare>

namespace kovanta {

// An exact decimal number: a whole number of up to 38 digits and the count of its decimals.
// Every operation that cannot be exact (a result out of that range) leaves the number marked
// as overflowed instead of wrapping round or losing digits.
class Decimal {
  public:
    enum class ParseStatus {
        Ok,
        Empty,      // nothing but blanks
        NotNumber,  // anything but a sign, digits with at most one point and an exponent
        TooLong,    // a number, but with more digits than can be kept exactly
    };
    __extension__ typedef __int128 Int128;
    static constexpr int kMaxScale = 30;

    Decimal() = default;
    static Decimal FromInteger(qint64 value);
    // value × 10^−scale, exactly: a reading kept as a whole number of its unit. A scale outside
    // 0..kMaxScale gives an overflowed number.
    static Decimal FromScaled(qint64 value, int scale) {
        Decimal d;
        d.value_ = value;
        d.scale_ = scale >= 0 && scale <= kMaxScale ? scale : -1;
        return d;
    }
    // A number with no value, as a result that could not be kept exactly.
    static Decimal Overflow();

    // A number as it is typed into a form that wants an exact value (the closure on a known
    // height): the whole text must be the number, blanks around it are allowed, and so are a plus
    // sign, an exponent and a point with digits on one side only. "12abc", "1,5" and "" are not
    // numbers, unlike for the entry screens' reading.
    static ParseStatus Parse(QStringView text, Decimal* out) {
        if (ParseShort(text, out, false))
            return ParseStatus::Ok;
        return ParseGeneral(text, out);
    }

    // A number as the program stores it in a cell or a file: an optional minus sign, digits, and
    // optionally a point followed by digits ("-101.500", "7", "0.12345"). Nothing else is a
    // stored number: no blanks, no plus sign, no exponent, no point without a digit on each side.
    // The checks, the profile and the export read every cell with this one reading, so they
    // agree on what is a number.
    static ParseStatus ParseStored(QStringView text, Decimal* out) {
        if (ParseShort(text, out, true))
            return ParseStatus::Ok;
        return ParseStoredGeneral(text, out);
    }

    // The shortest decimal that reads back as value, which is what was typed for it (101.5, not
    // 101.5000000000000000000...); overflowed for an infinity, NaN, or a value beyond 38 digits.
    static Decimal FromDouble(double value);

    bool Overflowed() const { return scale_ < 0; }
    // The value as a whole number of 10^−scale, when it is one and fits in 64 bits: the figure a
    // table of one unit keeps (scale no finer than this number's own gives false).
    bool ToScaled(int scale, qint64* out) const;
    int Scale() const { return scale_; }
    int Sign() const { return value_ > 0 ? 1 : (value_ < 0 ? -1 : 0); }

    // Same scales (the usual case) are added inline; the rest is aligned first.
    Decimal operator+(const Decimal& other) const {
        Decimal r;
        if (scale_ == other.scale_ && scale_ >= 0 &&
            !__builtin_add_overflow(value_, other.value_, &r.value_)) {
            r.scale_ = scale_;
            return r;
        }
        return SlowSum(other);
    }
    Decimal operator-(const Decimal& other) const {
        Decimal r;
        if (scale_ == other.scale_ && scale_ >= 0 &&
            !__builtin_sub_overflow(value_, other.value_, &r.value_)) {
            r.scale_ = scale_;
            return r;
        }
        return SlowDifference(other);
    }
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal Abs() const { return Sign() < 0 ? -*this : *this; }
    // Shifted by places decimal places (× 10^places).
    Decimal Shifted(int places) const;
    // This × multiplier / divisor (divisor > 0) rounded to decimals places, halves away from
    // zero: a share of a misclosure, where an exact quotient may have no end.
    Decimal ScaledQuotient(qint64 multiplier, qint64 divisor, int decimals) const;

    // Rounded to three decimals, halves away from zero, as the program records results.
    Decimal RoundedToMillimetres() const { return RoundedTo(3); }
    // Rounded to decimals places (0..kMaxScale), halves away from zero; a number with no more
    // decimals than that is itself.
    Decimal RoundedTo(int decimals) const {
        return scale_ <= decimals ? *this : SlowRounded(decimals);
    }

    // Exact, however far apart the two are. An overflowed number has no value: it is unordered
    // against anything, itself included, so every test of it (== 0, < 0, <= 0, ...) is false
    // and only != 0 is true; a caller that must tell it apart asks Overflowed().
    std::partial_ordering Compare(const Decimal& other) const {
        if (scale_ == other.scale_ && scale_ >= 0)
            return value_ < other.value_   ? std::partial_ordering::less
                   : value_ > other.value_ ? std::partial_ordering::greater
                                           : std::partial_ordering::equivalent;
        return SlowCompare(other);
    }
    std::partial_ordering operator<=>(const Decimal& other) const { return Compare(other); }
    bool operator==(const Decimal& other) const { return Compare(other) == 0; }
    // The same number, or both overflowed: whether a kept value has changed.
    bool SameAs(const Decimal& other) const {
        return Overflowed() ? other.Overflowed() : *this == other;
    }

    // At least minDecimals decimals, more where the number has them (trailing zeros beyond
    // minDecimals are dropped); a minus sign for a negative number, never "-0.000".
    QString ToText(int minDecimals = 3) const;
    // ToText's characters written into out, which has room for kMaxTextChars; returns how many.
    // For a table of many cells, where a string apiece would cost more than the arithmetic.
    static constexpr int kMaxTextChars = 96;
    int WriteText(char16_t* out, int minDecimals = 3) const;
    // The same for value × 10^−scale (0 ≤ minDecimals ≤ scale ≤ kMaxScale, any 64-bit value),
    // without a Decimal: a table's figures kept as whole numbers of one unit.
    static int WriteScaled(char16_t* out, qint64 value, int scale, int minDecimals);
    double ToDouble() const;

  private:
    // The texts the program records ("-101.500"): a minus sign, at most 18 digits and at most one
    // point, read in 64 bits. Stored numbers also need a digit on each side of the point. False:
    // anything else, which takes the general way.
    static bool ParseShort(QStringView text, Decimal* out, bool stored) {
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        const bool negative = p != end && *p == u'-';
        if (negative)
            ++p;
        const char16_t* const first = p;
        const char16_t* point = nullptr;
        quint64 value = 0;
        for (; p != end; ++p) {
            const unsigned digit = unsigned(*p) - u'0';
            if (digit < 10) {
                value = value * 10 + digit;
            } else if (*p == u'.' && !point) {
                point = p;
            } else {
                return false;
            }
        }
        const qsizetype digits = (p - first) - (point ? 1 : 0);
        if (digits == 0 || digits > 18)
            return false;
        if (stored && point && (point == first || point == end - 1))
            return false;
        const qint64 v = static_cast<qint64>(value);
        out->value_ = negative ? -v : v;
        out->scale_ = point ? static_cast<int>(end - point - 1) : 0;
        return true;
    }
    static ParseStatus ParseGeneral(QStringView text, Decimal* out);
    static ParseStatus ParseStoredGeneral(QStringView text, Decimal* out);
    Decimal SlowSum(const Decimal& other) const;
    Decimal SlowDifference(const Decimal& other) const;
    Decimal SlowRounded(int decimals) const;
    std::partial_ordering SlowCompare(const Decimal& other) const;
    // Both with the larger scale of the two; false on overflow.
    static bool Align(Decimal& a, Decimal& b);

    Int128 value_ = 0;
    int scale_ = 0;  // -1: overflowed
};

}  // namespace kovanta
