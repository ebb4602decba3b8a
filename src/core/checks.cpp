#include "core/checks.h"

#include "core/allowance.h"
#include "core/correctiontext.h"
#include "core/texttable.h"
#include "core/typedfigures.h"

namespace kovanta {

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
        const Decimal::ParseStatus status = Decimal::ParseStored(book_.Cell(row, col), out);
        if (status == Decimal::ParseStatus::Ok) [[likely]]
            return true;
        NotNumber(row, col, status);
        return false;
    }

    // Compares a stored result with the one computed exactly from the stored inputs. It holds
    // when it is that result, or that result rounded to three decimals (halves away from zero) as
    // a book kept in millimetres holds it; returns whether it held by rounding, which the sums
    // then allow for.
    [[gnu::always_inline]] bool Compare(qsizetype row, int col, const Decimal& stored,
                                        const Decimal& exact) {
        // Results of three-decimal inputs need no rounding, and no copy that the processor would
        // have to wait for.
        if (exact.Scale() >= 0 && exact.Scale() <= 3) [[likely]] {
            if (stored.Compare(exact) != 0) [[unlikely]]
                Mismatch(row, col, exact);
            return false;
        }
        return CompareToMoreDecimals(row, col, stored, exact);
    }

  private:
    [[gnu::noinline]] bool CompareToMoreDecimals(qsizetype row, int col, const Decimal& stored,
                                                 const Decimal& exact) {
        if (exact.Overflowed()) {
            Mismatch(row, col, exact);
            return false;
        }
        if (stored.Compare(exact) == 0)
            return false;
        const Decimal rounded = exact.RoundedToMillimetres();
        if (stored.Compare(rounded) == 0)
            return true;
        // The value the cell should hold, to as many decimals as it has.
        Mismatch(row, col, stored.Scale() <= 3 ? rounded : exact);
        return false;
    }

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
    const Decimal apart = (left - right).Abs();
    if (!complete || apart.Overflowed())
        return CheckVerdict::CannotCheck;
    return apart.Compare(tolerance) <= 0 ? CheckVerdict::Holds : CheckVerdict::Fails;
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
    TypedFigure fields[] = {{input.knownGh, "既知点のGH", {}},
                            {input.lengthKm, "路線長 S (km)", {}},
                            {input.allowanceMm, "許容係数 k (mm)", {}}};
    if (!ReadTypedFigures(fields, &r.closureError))
        return;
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
    const CheckVerdict verdict = JudgeRootAllowance(r.misclosureMm, k, length, &r.allowedMm);
    if (verdict == CheckVerdict::CannotCheck) {
        r.closureError = QStringLiteral("閉合差が大きすぎて計算できません");
        return;
    }
    r.closure = verdict;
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
    r.corrections = book.Corrections();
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

QString ProblemLine(const RowProblem& p) {
    return QStringLiteral("行 %1  %2  ").arg(QString::number(p.row), p.name) + ProblemText(p);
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
    // Padded in the columns of the print font, where Σ, × and ± are as wide as a kanji: the
    // labels take the same room (a blank at least after a long one) and the numbers end in the
    // same column, so their points line up on paper.
    static const TextTable kLines({TextTable::Fixed(TextTable::Align::Left, 23),
                                   TextTable::Fixed(TextTable::Align::Right, 14, 1)});
    kLines.AppendRow(out, {label, value}, after);
}

void ToleranceLine(QString& out, const Decimal& tolerance) {
    if (tolerance.Sign() != 0)
        Line(out, QStringLiteral("丸めの許容差"), QStringLiteral("±") + tolerance.ToText());
}

}  // namespace

QString MisclosureText(const CheckResult& r) {
    return r.misclosureMm.ToText(0);  // exact: every decimal the heights give
}

QString AllowanceText(const CheckResult& r) {
    return AllowanceShown(r.misclosureMm, r.allowedMm, r.closure);
}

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
    for (const RowProblem& p : r.problems) out += QStringLiteral("    ") + ProblemLine(p) + u'\n';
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
            Line(out, QStringLiteral("閉合差"), MisclosureText(r), QStringLiteral(" mm"));
            Line(out, QStringLiteral("許容 k√S"), AllowanceText(r),
                 QStringLiteral(" mm（k = %1 mm, S = %2 km）")
                     .arg(r.closureInput.allowanceMm.trimmed(), r.closureInput.lengthKm.trimmed()));
        }
    }
    if (!r.corrections.empty()) {
        out += u'\n';
        out += QStringLiteral("訂正（%1 件）\n").arg(r.corrections.size());
        for (const Correction& c : r.corrections)
            out += QStringLiteral("    ") + CorrectionLine(c) + u'\n';
    }
    out += u'\n';
    if (r.dataRows == 0)
        out += QStringLiteral("結果: 検算する記録がありません\n");
    else
        out += r.AllHold() ? QStringLiteral("結果: すべての検算に合格しました\n")
                           : QStringLiteral("結果: 不合格の検算があります\n");
    return out;
}

}  // namespace kovanta
