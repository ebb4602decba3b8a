// The checks a surveyor runs on a field book (検算): the arithmetic check, every row against
// its own stored inputs, the full height-of-instrument check and the closure on a known height.
// They work on the texts as recorded, in exact decimal arithmetic, so a check never fails or
// holds because of binary floating-point noise.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <vector>

#include "core/fieldbook.h"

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

    // The whole text must be the number: blanks around it are allowed, anything else is not
    // ("12abc", "1,5" and "" are not numbers, unlike for the entry screens' reading).
    static ParseStatus Parse(QStringView text, Decimal* out) {
        // The texts the program records ("-101.500"): a sign, at most 18 digits and one point, read
        // in 64 bits. Anything else takes the general way below.
        {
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
                    break;
                }
            }
            const qsizetype digits = (p - first) - (point ? 1 : 0);
            if (p == end && digits > 0 && digits <= 18) {
                const qint64 v = static_cast<qint64>(value);
                out->value_ = negative ? -v : v;
                out->scale_ = point ? static_cast<int>(end - point - 1) : 0;
                return ParseStatus::Ok;
            }
        }
        return ParseGeneral(text, out);
    }

    bool Overflowed() const { return scale_ < 0; }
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

    // Rounded to three decimals, halves away from zero, as the program records results.
    Decimal RoundedToMillimetres() const { return scale_ <= 3 ? *this : SlowRounded(); }
    // Whether digits beyond the third decimal are not all zero.
    bool HasMoreThanThreeDecimals() const;

    // -1, 0 or 1. Numbers too far apart to align compare by their nearest doubles; an
    // overflowed number has no value and compares as 0 with anything.
    int Compare(const Decimal& other) const {
        if (scale_ == other.scale_ && scale_ >= 0)
            return value_ < other.value_ ? -1 : (value_ > other.value_ ? 1 : 0);
        return SlowCompare(other);
    }
    bool operator==(const Decimal& other) const { return Compare(other) == 0; }

    // At least minDecimals decimals, more where the number has them (trailing zeros beyond
    // minDecimals are dropped); a minus sign for a negative number, never "-0.000".
    QString ToText(int minDecimals = 3) const;
    double ToDouble() const;

  private:
    static ParseStatus ParseGeneral(QStringView text, Decimal* out);
    static Decimal Overflow();
    Decimal SlowSum(const Decimal& other) const;
    Decimal SlowDifference(const Decimal& other) const;
    Decimal SlowRounded() const;
    int SlowCompare(const Decimal& other) const;
    // Both with the larger scale of the two; false on overflow.
    static bool Align(Decimal& a, Decimal& b);

    Int128 value_ = 0;
    int scale_ = 0;  // -1: overflowed
};

enum class CheckVerdict {
    Holds,        // 合格
    Fails,        // 不合格
    CannotCheck,  // a cell it needs is not a number
    NothingToCheck,
};

struct RowProblem {
    enum class Kind {
        Mismatch,   // the stored result differs from the one computed from the stored inputs
        Empty,      // a cell the row's kind needs is empty
        NotNumber,  // a cell the row's kind needs holds something else
        TooLong,    // a number with more digits than can be checked exactly
    };
    Kind kind = Kind::Mismatch;
    qsizetype row = 0;  // as the grid counts: the benchmark is row 1
    int column = GhColumn;
    QString name;
    QString stored;    // the cell's text
    QString computed;  // for Mismatch: the value computed and rounded
};

// The closure on a known height, as typed: known GH of the last point in metres, the length of
// the line in km and the allowance k (allowed misclosure k·√S mm). All empty: no closure check.
struct ClosureInput {
    QString knownGh;
    QString lengthKm;
    QString allowanceMm;

    bool Requested() const {
        return !knownGh.isEmpty() || !lengthKm.isEmpty() || !allowanceMm.isEmpty();
    }
};

struct CheckResult {
    qsizetype dataRows = 0;  // rows after the header
    qsizetype turningPoints = 0;
    qsizetype stations = 0;

    // 1. Arithmetic check: ΣBS − ΣFS = GH(last) − GH(first).
    CheckVerdict arithmetic = CheckVerdict::NothingToCheck;
    Decimal sumBs;  // the benchmark and turning points, except the last row's (see lastBsLeftOut)
    Decimal sumFs;  // turning points, and the last row's when it is a station
    Decimal bsMinusFs;
    Decimal ghFirst;
    Decimal ghLast;
    Decimal ghDifference;
    // The last row's BS starts a set-up with no foresight yet, so it takes no part in the sum.
    bool lastBsLeftOut = false;
    Decimal lastBs;
    // Results rounded to three decimals from inputs with more can leave the sums this far apart
    // without any row being wrong (0.0005 a rounded result); zero for books of three decimals.
    Decimal arithmeticTolerance;

    // 2. Row by row.
    CheckVerdict rows = CheckVerdict::NothingToCheck;
    std::vector<RowProblem> problems;  // in book order

    // 3. Full height-of-instrument check: ΣGH = Σ(IH × rows computed from it) − ΣFS.
    CheckVerdict fullHi = CheckVerdict::NothingToCheck;
    Decimal sumGh;  // every row after the first
    Decimal sumIhTimesRows;
    Decimal sumAllFs;  // every FS
    Decimal fullHiTolerance;

    // 4. Closure on a known height.
    bool closureRequested = false;
    CheckVerdict closure = CheckVerdict::NothingToCheck;
    ClosureInput closureInput;
    QString closureError;  // why it could not be checked (an input that is no number)
    Decimal misclosureMm;  // GH(last) − known, in mm
    double allowedMm = 0;  // k·√S

    // Every check that could be run holds and the closure, when asked for, holds too.
    bool AllHold() const;
    // Rows with at least one problem.
    qsizetype ProblemRows() const;
};

// Checks the book's rows as recorded. Row kinds are the book's own (for an opened file, inferred
// when it was read: row 1 the benchmark, a later row with a BS a turning point, one without a
// station).
CheckResult CheckFieldBook(const FieldBook& book, const ClosureInput& closure = {});

// The report as plain text, lines ended by '\n': title names the book (a job name or a path).
QString CheckReportText(const CheckResult& result, const QString& title);

// Japanese words for a verdict and a problem, as the report and the window show them.
QString VerdictText(CheckVerdict verdict);
QString ProblemText(const RowProblem& problem);
QString ColumnLabel(int column);

}  // namespace kovanta
