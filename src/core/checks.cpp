#include "core/checks.h"

#include <array>
#include <cmath>

namespace kovanta {

namespace {

using Int128 = Decimal::Int128;

constexpr int kMaxPow10 = 38;

constexpr std::array<Int128, kMaxPow10 + 1> MakePowers() {
    std::array<Int128, kMaxPow10 + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxPow10; ++i)
        p[static_cast<size_t>(i)] = p[static_cast<size_t>(i - 1)] * 10;
    return p;
}
constexpr auto kPow10 = MakePowers();

Int128 Pow10(int n) {
    return kPow10[static_cast<size_t>(n)];
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x3000);
}

// Below this a number can take one more digit without overflowing.
constexpr Int128 kSafeForDigit = kPow10[36];

// A value with a large exponent is not kept; the cap only keeps the count from overflowing.
constexpr int kExponentCap = 100000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Decimal
// ---------------------------------------------------------------------------------------------

Decimal Decimal::FromInteger(qint64 value) {
    Decimal d;
    d.value_ = value;
    return d;
}

Decimal Decimal::Overflow() {
    Decimal d;
    d.scale_ = -1;
    return d;
}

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
    auto times10plus = [&](int digit) {
        // Far below the limit (the usual case) no overflow check is needed.
        if (value < kSafeForDigit) {
            value = value * 10 + digit;
        } else if (__builtin_mul_overflow(value, Int128(10), &value) ||
                   __builtin_add_overflow(value, Int128(digit), &value)) {
            tooLong = true;
        }
    };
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
    if (!anyDigit)
        return ParseStatus::NotNumber;
    int exponent = 0;
    if (i < end) {
        const QChar e = text[i];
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
            exponent = std::min(exponent * 10 + (c.unicode() - u'0'), kExponentCap);
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (tooLong)
        return ParseStatus::TooLong;
    if (value == 0)
        return ParseStatus::Ok;

    int scale = decimals - exponent;
    if (scale < 0) {
        if (-scale > kMaxPow10 || __builtin_mul_overflow(value, Pow10(-scale), &value))
            return ParseStatus::TooLong;
        scale = 0;
    }
    while (scale > kMaxScale && value % 10 == 0) {
        value /= 10;
        --scale;
    }
    if (scale > kMaxScale)
        return ParseStatus::TooLong;
    out->value_ = negative ? -value : value;
    out->scale_ = scale;
    return ParseStatus::Ok;
}

bool Decimal::Align(Decimal& a, Decimal& b) {
    if (a.scale_ == b.scale_)
        return true;
    Decimal& lower = a.scale_ < b.scale_ ? a : b;
    const int target = std::max(a.scale_, b.scale_);
    if (__builtin_mul_overflow(lower.value_, Pow10(target - lower.scale_), &lower.value_))
        return false;
    lower.scale_ = target;
    return true;
}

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

Decimal Decimal::SlowRounded() const {
    const Int128 divisor = Pow10(scale_ - 3);
    Decimal r;
    r.value_ = value_ / divisor;
    const Int128 rest = value_ % divisor;
    if ((rest < 0 ? -rest : rest) * 2 >= divisor)
        r.value_ += value_ < 0 ? -1 : 1;
    r.scale_ = 3;
    return r;
}

bool Decimal::HasMoreThanThreeDecimals() const {
    return !Overflowed() && scale_ > 3 && value_ % Pow10(scale_ - 3) != 0;
}

int Decimal::SlowCompare(const Decimal& other) const {
    Decimal a = *this;
    Decimal b = other;
    if (a.Overflowed() || b.Overflowed() || !Align(a, b)) {
        const double x = ToDouble();
        const double y = other.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.value_ < b.value_ ? -1 : (a.value_ > b.value_ ? 1 : 0);
}

QString Decimal::ToText(int minDecimals) const {
    if (Overflowed())
        return QStringLiteral("(桁あふれ)");
    // Digits of the magnitude, least significant first; a negative value is taken digit by
    // digit so the most negative one needs no negation.
    char digits[48];
    int count = 0;
    Int128 v = value_;
    do {
        const int digit = static_cast<int>(v % 10);
        digits[count++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        v /= 10;
    } while (v != 0);
    while (count <= scale_) digits[count++] = '0';
    int shown = scale_;
    int dropped = 0;  // trailing zeros not shown
    while (shown > minDecimals && digits[dropped] == '0') {
        ++dropped;
        --shown;
    }
    QString text;
    text.reserve(count + minDecimals + 2);
    if (value_ < 0)
        text.append(u'-');
    for (int i = count - 1; i >= scale_; --i) text.append(QLatin1Char(digits[i]));
    if (shown > 0 || minDecimals > 0) {
        text.append(u'.');
        for (int i = scale_ - 1; i >= dropped; --i) text.append(QLatin1Char(digits[i]));
        for (int i = shown; i < minDecimals; ++i) text.append(u'0');
    }
    return text;
}

double Decimal::ToDouble() const {
    if (Overflowed())
        return std::nan("");
    static constexpr auto kDoublePowers = [] {
        std::array<double, kMaxScale + 1> p{};
        p[0] = 1;
        for (int i = 1; i <= kMaxScale; ++i)
            p[static_cast<size_t>(i)] = p[static_cast<size_t>(i - 1)] * 10;
        return p;
    }();
    return static_cast<double>(value_) / kDoublePowers[static_cast<size_t>(scale_)];
}

// ---------------------------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------------------------

namespace {

// Reads the number cells of a row, noting every one that is not a number.
class RowReader {
  public:
    RowReader(const FieldBook& book, std::vector<RowProblem>& problems)
        : book_(book), problems_(problems) {}

    [[gnu::always_inline]] bool Read(qsizetype row, int col, Decimal* out) {
        const Decimal::ParseStatus status = Decimal::Parse(book_.Cell(row, col), out);
        if (status == Decimal::ParseStatus::Ok) [[likely]]
            return true;
        NotNumber(row, col, status);
        return false;
    }

    // Compares a stored result with the one computed from the stored inputs; returns whether
    // rounding to three decimals changed the computed value.
    [[gnu::always_inline]] bool Compare(qsizetype row, int col, const Decimal& stored,
                                        const Decimal& exact) {
        // Results of three-decimal inputs need no rounding, and no copy that the processor would
        // have to wait for.
        if (exact.Scale() >= 0 && exact.Scale() <= 3) [[likely]] {
            if (stored.Compare(exact) != 0) [[unlikely]]
                Mismatch(row, col, exact);
            return false;
        }
        const Decimal computed = exact.RoundedToMillimetres();
        if (computed.Overflowed() || stored.Compare(computed) != 0)
            Mismatch(row, col, computed);
        return exact.HasMoreThanThreeDecimals();
    }

  private:
    [[gnu::noinline]] void NotNumber(qsizetype row, int col, Decimal::ParseStatus status) {
        RowProblem p;
        p.kind = status == Decimal::ParseStatus::Empty     ? RowProblem::Kind::Empty
                 : status == Decimal::ParseStatus::TooLong ? RowProblem::Kind::TooLong
                                                           : RowProblem::Kind::NotNumber;
        Add(std::move(p), row, col, book_.Cell(row, col));
    }

    [[gnu::noinline]] void Mismatch(qsizetype row, int col, const Decimal& computed) {
        RowProblem p;
        p.kind = RowProblem::Kind::Mismatch;
        p.computed = computed.ToText();
        Add(std::move(p), row, col, book_.Cell(row, col));
    }

    void Add(RowProblem&& p, qsizetype row, int col, QStringView text) {
        p.row = row;
        p.column = col;
        p.name = book_.Text(row, NameColumn);
        p.stored = text.toString();
        problems_.push_back(std::move(p));
    }

    const FieldBook& book_;
    std::vector<RowProblem>& problems_;
};

CheckVerdict SumVerdict(bool complete, const Decimal& left, const Decimal& right,
                        const Decimal& tolerance) {
    if (!complete || left.Overflowed() || right.Overflowed())
        return CheckVerdict::CannotCheck;
    return (left - right).Abs().Compare(tolerance) <= 0 ? CheckVerdict::Holds : CheckVerdict::Fails;
}

Decimal RoundingTolerance(qsizetype roundedResults) {
    Decimal half;
    Decimal::Parse(u"0.0005", &half);
    return half * Decimal::FromInteger(roundedResults);
}

void CheckClosure(CheckResult& r, bool lastGhOk, const ClosureInput& input) {
    r.closureRequested = true;
    r.closureInput = input;
    r.closure = CheckVerdict::CannotCheck;
    struct Field {
        const QString& text;
        const char* label;
        Decimal value;
    } fields[] = {{input.knownGh, "既知点のGH", {}},
                  {input.lengthKm, "路線長 S (km)", {}},
                  {input.allowanceMm, "許容係数 k (mm)", {}}};
    for (Field& f : fields) {
        const QString label = QString::fromUtf8(f.label);
        switch (Decimal::Parse(f.text, &f.value)) {
            case Decimal::ParseStatus::Ok:
                break;
            case Decimal::ParseStatus::Empty:
                r.closureError = label + QStringLiteral("が入力されていません");
                return;
            default:
                r.closureError = label + QStringLiteral("が数値ではありません: ") + f.text;
                return;
        }
    }
    const Decimal& known = fields[0].value;
    const Decimal& length = fields[1].value;
    const Decimal& k = fields[2].value;
    if (length.Sign() < 0 || k.Sign() < 0) {
        r.closureError = QStringLiteral("路線長と許容係数は0以上の値にしてください");
        return;
    }
    if (r.dataRows == 0) {
        r.closureError = QStringLiteral("記録がありません");
        return;
    }
    if (!lastGhOk) {
        r.closureError = QStringLiteral("最終行のGHが数値ではありません");
        return;
    }
    r.misclosureMm = (r.ghLast - known).Shifted(3);
    r.allowedMm = k.ToDouble() * std::sqrt(length.ToDouble());
    // |w| <= k·√S compared as w² <= k²·S, exactly.
    const Decimal w2 = r.misclosureMm * r.misclosureMm;
    const Decimal limit2 = k * k * length;
    int order;
    if (w2.Overflowed() || limit2.Overflowed()) {
        const double w = std::abs(r.misclosureMm.ToDouble());
        if (std::isnan(w)) {
            r.closureError = QStringLiteral("閉合差が大きすぎて計算できません");
            return;
        }
        order = w < r.allowedMm ? -1 : (w > r.allowedMm ? 1 : 0);
    } else {
        order = w2.Compare(limit2);
    }
    r.closure = order <= 0 ? CheckVerdict::Holds : CheckVerdict::Fails;
}

}  // namespace

bool CheckResult::AllHold() const {
    auto fine = [](CheckVerdict v) {
        return v == CheckVerdict::Holds || v == CheckVerdict::NothingToCheck;
    };
    return fine(arithmetic) && fine(rows) && fine(fullHi) &&
           (!closureRequested || closure == CheckVerdict::Holds);
}

qsizetype CheckResult::ProblemRows() const {
    qsizetype count = 0;
    qsizetype last = -1;
    for (const RowProblem& p : problems) {
        if (p.row != last)
            ++count;
        last = p.row;
    }
    return count;
}

CheckResult CheckFieldBook(const FieldBook& book, const ClosureInput& closure) {
    CheckResult r;
    const qsizetype n = book.RowCount();
    r.dataRows = std::max<qsizetype>(0, n - 1);
    if (r.dataRows == 0) {
        if (closure.Requested())
            CheckClosure(r, false, closure);
        return r;
    }

    RowReader reader(book, r.problems);
    // Which of the cells each sum needs were all numbers.
    bool arithmeticComplete = true;
    bool fullHiComplete = true;
    bool lastGhOk = false;
    qsizetype roundedInChain = 0;  // rounded results the arithmetic check runs through
    qsizetype roundedGh = 0;       // rounded GH results after the first row

    Decimal setupIh;
    bool setupIhOk = false;
    qsizetype rowsFromSetup = 0;
    auto closeSetUp = [&] {
        if (rowsFromSetup == 0)
            return;
        if (setupIhOk)
            r.sumIhTimesRows += setupIh * Decimal::FromInteger(rowsFromSetup);
        else
            fullHiComplete = false;
        rowsFromSetup = 0;
    };

    for (qsizetype row = 1; row < n; ++row) {
        const bool last = row == n - 1;
        RowKind kind = book.Kind(row);
        if (kind == RowKind::Header)
            kind = FieldBook::InferKind(row, book.Cell(row, BsColumn));
        Decimal bs, ih, fs, gh;
        bool rowGhOk = false;
        switch (kind) {
            case RowKind::Benchmark:
            case RowKind::Header: {
                const bool ghOk = reader.Read(row, GhColumn, &gh);
                const bool bsOk = reader.Read(row, BsColumn, &bs);
                const bool ihOk = reader.Read(row, IhColumn, &ih);
                rowGhOk = ghOk;
                if (ghOk && bsOk && ihOk && reader.Compare(row, IhColumn, ih, gh + bs))
                    ++roundedInChain;
                if (row == 1) {
                    r.ghFirst = gh;
                    arithmeticComplete &= ghOk;
                } else {
                    // A benchmark further down (never recorded so) is a set-up like any other.
                    r.sumGh += gh;
                    fullHiComplete &= ghOk;
                }
                arithmeticComplete &= bsOk;
                r.sumBs += bs;
                closeSetUp();
                setupIh = ih;
                setupIhOk = ihOk;
                break;
            }
            case RowKind::TurningPoint: {
                const bool fsOk = reader.Read(row, FsColumn, &fs);
                const bool ghOk = reader.Read(row, GhColumn, &gh);
                const bool bsOk = reader.Read(row, BsColumn, &bs);
                const bool ihOk = reader.Read(row, IhColumn, &ih);
                rowGhOk = ghOk;
                ++r.turningPoints;
                if (setupIhOk && fsOk && ghOk && reader.Compare(row, GhColumn, gh, setupIh - fs)) {
                    ++roundedInChain;
                    ++roundedGh;
                }
                if (ghOk && bsOk && ihOk && reader.Compare(row, IhColumn, ih, gh + bs))
                    ++roundedInChain;
                arithmeticComplete &= fsOk && bsOk;
                fullHiComplete &= fsOk && ghOk;
                r.sumBs += bs;
                r.sumFs += fs;
                r.sumAllFs += fs;
                r.sumGh += gh;
                ++rowsFromSetup;
                closeSetUp();
                setupIh = ih;
                setupIhOk = ihOk;
                break;
            }
            case RowKind::Station: {
                const bool fsOk = reader.Read(row, FsColumn, &fs);
                const bool ghOk = reader.Read(row, GhColumn, &gh);
                rowGhOk = ghOk;
                ++r.stations;
                if (setupIhOk && fsOk && ghOk && reader.Compare(row, GhColumn, gh, setupIh - fs)) {
                    ++roundedGh;
                    if (last)
                        ++roundedInChain;
                }
                fullHiComplete &= fsOk && ghOk;
                r.sumAllFs += fs;
                r.sumGh += gh;
                ++rowsFromSetup;
                if (last) {
                    arithmeticComplete &= fsOk;
                    r.sumFs += fs;
                }
                break;
            }
        }
        if (last) {
            r.ghLast = gh;
            lastGhOk = rowGhOk;
            arithmeticComplete &= lastGhOk;
            if (kind != RowKind::Station) {
                r.lastBsLeftOut = true;
                r.lastBs = bs;
                r.sumBs -= bs;
            }
        }
    }
    closeSetUp();

    r.bsMinusFs = r.sumBs - r.sumFs;
    r.ghDifference = r.ghLast - r.ghFirst;
    r.arithmeticTolerance = RoundingTolerance(roundedInChain);
    r.arithmetic =
        SumVerdict(arithmeticComplete, r.bsMinusFs, r.ghDifference, r.arithmeticTolerance);
    r.rows = r.problems.empty() ? CheckVerdict::Holds : CheckVerdict::Fails;
    r.fullHiTolerance = RoundingTolerance(roundedGh);
    r.fullHi =
        SumVerdict(fullHiComplete, r.sumGh, r.sumIhTimesRows - r.sumAllFs, r.fullHiTolerance);
    if (closure.Requested())
        CheckClosure(r, lastGhOk, closure);
    return r;
}

// ---------------------------------------------------------------------------------------------
// The report
// ---------------------------------------------------------------------------------------------

QString VerdictText(CheckVerdict verdict) {
    switch (verdict) {
        case CheckVerdict::Holds:
            return QStringLiteral("合格");
        case CheckVerdict::Fails:
            return QStringLiteral("不合格");
        case CheckVerdict::CannotCheck:
            return QStringLiteral("検算できません");
        case CheckVerdict::NothingToCheck:
            return QStringLiteral("対象の行がありません");
    }
    return {};
}

QString ColumnLabel(int column) {
    switch (column) {
        case NameColumn:
            return QStringLiteral("測点");
        case BsColumn:
            return QStringLiteral("BS");
        case IhColumn:
            return QStringLiteral("IH");
        case FsColumn:
            return QStringLiteral("FS");
        default:
            return QStringLiteral("GH");
    }
}

QString ProblemText(const RowProblem& p) {
    const QString column = ColumnLabel(p.column);
    switch (p.kind) {
        case RowProblem::Kind::Mismatch:
            return column + QStringLiteral(" 記録 ") + p.stored + QStringLiteral(" 計算 ") +
                   p.computed;
        case RowProblem::Kind::Empty:
            return column + QStringLiteral(" 空欄です");
        case RowProblem::Kind::NotNumber:
            return column + QStringLiteral(" 数値ではありません: \"") + p.stored + u'"';
        case RowProblem::Kind::TooLong:
            return column + QStringLiteral(" 桁数が多すぎて検算できません: \"") + p.stored + u'"';
    }
    return {};
}

namespace {

void Line(QString& out, const QString& label, const QString& value, const QString& after = {}) {
    // Labels padded in display columns (a kanji counts two) so the values line up.
    int width = 0;
    for (QChar c : label) width += c.unicode() >= 0x2E80 ? 2 : 1;
    out += QStringLiteral("    ") + label;
    out += QString(std::max(1, 24 - width), u' ');
    // Numbers right-aligned so their points line up.
    out += value.rightJustified(14) + after + u'\n';
}

void ToleranceLine(QString& out, const Decimal& tolerance) {
    if (tolerance.Sign() != 0)
        Line(out, QStringLiteral("丸めの許容差"), QStringLiteral("±") + tolerance.ToText());
}

}  // namespace

QString CheckReportText(const CheckResult& r, const QString& title) {
    QString out;
    out.reserve(2048 + static_cast<qsizetype>(r.problems.size()) * 64);
    out += QStringLiteral("検算: ") + title + u'\n';
    out += QStringLiteral("記録行数: %1（水準点 %2、転点 %3、中間点 %4）\n")
               .arg(r.dataRows)
               .arg(r.dataRows > 0 ? 1 : 0)
               .arg(r.turningPoints)
               .arg(r.stations);
    out += u'\n';

    out += QStringLiteral("1. 算術検算 ΣBS−ΣFS = GH(last)−GH(first): ") +
           VerdictText(r.arithmetic) + u'\n';
    if (r.dataRows > 0) {
        Line(out, QStringLiteral("ΣBS"), r.sumBs.ToText());
        Line(out, QStringLiteral("ΣFS"), r.sumFs.ToText());
        Line(out, QStringLiteral("ΣBS−ΣFS"), r.bsMinusFs.ToText());
        Line(out, QStringLiteral("GH(last)−GH(first)"), r.ghDifference.ToText());
        ToleranceLine(out, r.arithmeticTolerance);
        if (r.lastBsLeftOut)
            out += QStringLiteral("    最終行のBS %1 は次の器械点の後視のため ΣBS に含めません\n")
                       .arg(r.lastBs.ToText());
    }
    out += u'\n';

    out += QStringLiteral("2. 各行の検算: ") + VerdictText(r.rows);
    if (!r.problems.empty())
        out += QStringLiteral("（%1 行）").arg(r.ProblemRows());
    out += u'\n';
    for (const RowProblem& p : r.problems)
        out += QStringLiteral("    行 %1  %2  ").arg(p.row).arg(p.name) + ProblemText(p) + u'\n';
    out += u'\n';

    out += QStringLiteral("3. 器械高法の総検算 ΣGH = Σ(IH×点数)−ΣFS: ") + VerdictText(r.fullHi) +
           u'\n';
    if (r.dataRows > 0) {
        Line(out, QStringLiteral("ΣGH"), r.sumGh.ToText());
        Line(out, QStringLiteral("Σ(IH×点数)"), r.sumIhTimesRows.ToText());
        Line(out, QStringLiteral("ΣFS(全点)"), r.sumAllFs.ToText());
        Line(out, QStringLiteral("Σ(IH×点数)−ΣFS"), (r.sumIhTimesRows - r.sumAllFs).ToText());
        ToleranceLine(out, r.fullHiTolerance);
    }

    if (r.closureRequested) {
        out += u'\n';
        out += QStringLiteral("4. 既知点への閉合: ") + VerdictText(r.closure) + u'\n';
        if (!r.closureError.isEmpty()) {
            out += QStringLiteral("    ") + r.closureError + u'\n';
        } else {
            Line(out, QStringLiteral("既知点のGH"), r.closureInput.knownGh.trimmed());
            Line(out, QStringLiteral("GH(last)"), r.ghLast.ToText());
            Line(out, QStringLiteral("閉合差"), r.misclosureMm.ToText(0) + QStringLiteral(" mm"));
            Line(out, QStringLiteral("許容 k√S"),
                 QString::number(r.allowedMm, 'f', 1) + QStringLiteral(" mm"),
                 QStringLiteral("（k = %1 mm, S = %2 km）")
                     .arg(r.closureInput.allowanceMm.trimmed(), r.closureInput.lengthKm.trimmed()));
        }
    }
    out += u'\n';
    out += r.AllHold() ? QStringLiteral("結果: すべての検算に合格しました\n")
                       : QStringLiteral("結果: 不合格の検算があります\n");
    return out;
}

}  // namespace kovanta
