/*
 * Compares a forward and a return levelling run held in two field books. CompareRuns checks that
 * the runs go opposite ways and reads the GH at both ends of each book. It sums the two rises into
 * the 往復差 in mm, then matches the points both books name, in the forward book's order. The return
 * heights are shifted onto the forward run by the return run's first point, and JudgeAllowance
 * runs last to set the verdict from the typed c and S. ComparisonVerdictText and
 * ComparisonReportText only read the finished Comparison.
 */
#include "core/comparison.h"

#include <QHash>
#include <algorithm>

#include "core/allowance.h"
#include "core/fieldbook.h"
#include "core/texttable.h"
#include "core/typedfigures.h"

namespace kovanta {

namespace {

// The allowance of 作業規程の準則 for the difference of the forward and the return run of a
// section, 1級 to 4級 (mm, times √S with S the one-way length in km).
constexpr const char* kClassAllowance[] = {"2.5", "5", "10", "20"};

// Row 1 and the last row (RowCount() − 1) always count, whatever their kind. Any other row counts
// unless it is a station, so side shots are left out. A header row first has its kind inferred
// from its BS cell.
bool IsPointOfLine(const FieldBook& book, qsizetype row) {
    if (row == 1 || row == book.RowCount() - 1)
        return true;
    RowKind kind = book.Kind(row);
    if (kind == RowKind::Header)
        kind = FieldBook::InferKind(row, book.Cell(row, BsColumn));
    return kind != RowKind::Station;
}

// A GH as the checks read it: a cell they call no number is none here either.
bool ReadGh(const FieldBook& book, qsizetype row, Decimal* out) {
    // Only an Ok status counts; any other makes the caller report the GH as not a number.
    return Decimal::ParseStored(book.Cell(row, GhColumn), out) == Decimal::ParseStatus::Ok;
}

// Judges the 往復差 against c·√S; sets the error when the inputs are unusable.
void JudgeAllowance(Comparison& r, const ComparisonInput& input) {
    r.input = input;
    // The check is skipped only when both fields are blank; a single typed field goes on to be
    // read.
    if (input.lengthKm.trimmed().isEmpty() && input.allowanceMm.trimmed().isEmpty()) {
        r.verdict = CheckVerdict::NothingToCheck;
        return;
    }
    // CannotCheck stays the verdict on every early return below, with allowanceError saying why.
    r.verdict = CheckVerdict::CannotCheck;
    TypedFigure fields[] = {{input.lengthKm, "路線長 S (km)", {}},
                            {input.allowanceMm, "許容係数 c (mm)", {}}};
    if (!ReadTypedFigures(fields, &r.allowanceError))
        return;
    const Decimal& length = fields[0].value;
    const Decimal& c = fields[1].value;
    if (length.Sign() < 0 || c.Sign() < 0) {
        r.allowanceError = QStringLiteral("路線長と許容係数は0以上の値にしてください");
        return;
    }
    // JudgeRootAllowance weighs discrepancyMm against c·√S and writes the allowance into
    // allowedMm; c = 10 and S = 4 give 20 mm.
    r.verdict = JudgeRootAllowance(r.discrepancyMm, c, length, &r.allowedMm);
}

}  // namespace

QString ReturnRunAllowanceForClass(int levellingClass) {
    // Class 3 reads kClassAllowance[2], "10"; 0, 5 or any class outside 1..4 gives an empty
    // string.
    if (levellingClass < 1 || levellingClass > 4)
        return {};
    return QString::fromLatin1(kClassAllowance[levellingClass - 1]);
}

QString ComparisonVerdictText(const Comparison& comparison) {
    // A failed comparison wins over the verdict, which it leaves at CannotCheck.
    if (!comparison.error.isEmpty())
        return QStringLiteral("比べられません");
    if (comparison.verdict == CheckVerdict::NothingToCheck)
        return QStringLiteral("許容範囲は未判定");
    return VerdictText(comparison.verdict);
}

Comparison CompareRuns(const FieldBook& forward, const FieldBook& back,
                       const ComparisonInput& input) {
    Comparison r;
    r.input = input;
    // Records run from row 1 to RowCount() − 1, so a book with fewer than two grid rows has none;
    // the forward book is reported first.
    const qsizetype fRows = forward.RowCount() - 1;
    const qsizetype bRows = back.RowCount() - 1;
    if (fRows < 1 || bRows < 1) {
        r.error = fRows < 1 ? QStringLiteral("往路の記録がありません")
                            : QStringLiteral("復路の記録がありません");
        return r;
    }
    r.forwardFirst = forward.Text(1, NameColumn);
    r.forwardLast = forward.Text(fRows, NameColumn);
    r.returnFirst = back.Text(1, NameColumn);
    r.returnLast = back.Text(bRows, NameColumn);
    // A return run starts where the forward run ends and ends where it starts. Two runs in the
    // same direction would add up their height differences instead of cancelling them (a book
    // compared with itself gives twice its rise as the 往復差). The names tell the direction
    // unless the line ends where it began.
    if (r.forwardFirst != r.forwardLast &&
        (r.returnFirst == r.forwardFirst || r.returnLast == r.forwardLast)) {
        r.error = QStringLiteral(
                      "往路（%1 → %2）と復路（%3 → %4）が同じ向きです。復路には、往路の最後の点 "
                      "%2 から始まり、最初の点 %1 で終わる野帳を選んでください")
                      .arg(r.forwardFirst, r.forwardLast, r.returnFirst, r.returnLast);
        return r;
    }
    // The ends are read in this order, so the first bad GH reported is the forward run's start.
    Decimal fFirst, fLast, bFirst, bLast;
    struct End {
        const FieldBook& book;
        qsizetype row;
        Decimal* gh;
        const char* what;
    } ends[] = {{forward, 1, &fFirst, "往路の最初の点"},
                {forward, fRows, &fLast, "往路の最後の点"},
                {back, 1, &bFirst, "復路の最初の点"},
                {back, bRows, &bLast, "復路の最後の点"}};
    for (const End& e : ends) {
        if (!ReadGh(e.book, e.row, e.gh)) {
            r.error = QString::fromUtf8(e.what) + QStringLiteral("のGHが数値ではありません: \"") +
                      e.book.Text(e.row, GhColumn) + u'"';
            return r;
        }
    }
    // Each difference is last minus first, so a good pair has opposite signs.
    r.forwardDifference = fLast - fFirst;
    r.returnDifference = bLast - bFirst;
    // The sum in metres becomes millimetres: +1.234 forward and −1.230 back give 4 mm.
    r.discrepancyMm = (r.forwardDifference + r.returnDifference).Shifted(3);
    if (r.discrepancyMm.Overflowed()) {
        r.error = QStringLiteral("高さが大きすぎて比べられません");
        return r;
    }

    // The forward run's points by name, first place kept.
    QHash<QStringView, qsizetype> forwardPoints;
    // The reserve is only a size hint; the hash grows past it when needed.
    forwardPoints.reserve(fRows / 2 + 2);
    for (qsizetype row = 1; row <= fRows; ++row) {
        if (!IsPointOfLine(forward, row))
            continue;
        // The keys are views into the forward book's cells, so the book must stay unchanged while
        // the hash is used.
        const QStringView name = forward.Cell(row, NameColumn);
        // The contains check keeps the first row of a repeated name, and empty names are never
        // keys.
        if (!name.isEmpty() && !forwardPoints.contains(name))
            forwardPoints.insert(name, row);
    }

    // The return run's start, on the height the forward run gives it.
    const auto start = forwardPoints.constFind(back.Cell(1, NameColumn));
    // fLast is the anchor unless the return run's first name appears in the forward run.
    Decimal anchor = fLast;
    if (start != forwardPoints.cend()) {
        if (!ReadGh(forward, *start, &anchor)) {
            r.error = QStringLiteral("往路の %1 のGHが数値ではありません")
                          .arg(forward.Text(*start, NameColumn));
            return r;
        }
    } else {
        r.alignedOnLastPoint = true;
    }
    // If the forward run gives B 12.500 and the return book records B at 10.000, the shift is
    // +2.500 on every return height.
    r.shift = anchor - bFirst;

    // The return run's row of each forward point it names, its first place kept; read in the
    // forward run's order, so the points need no sorting.
    std::vector<qsizetype> returnRowOf(static_cast<size_t>(fRows + 1), 0);
    qsizetype matched = 0;
    for (qsizetype row = 1; row <= bRows; ++row) {
        if (!IsPointOfLine(back, row))
            continue;
        const QStringView name = back.Cell(row, NameColumn);
        if (name.isEmpty())
            continue;
        const auto found = forwardPoints.constFind(name);
        // Unknown names and later places of a name already matched are skipped.
        if (found == forwardPoints.cend() || returnRowOf[static_cast<size_t>(*found)] != 0)
            continue;
        returnRowOf[static_cast<size_t>(*found)] = row;
        ++matched;
    }
    r.points.reserve(static_cast<size_t>(matched));
    // Walking the forward rows keeps the points in the forward run's order.
    for (qsizetype fRow = 1; fRow <= fRows; ++fRow) {
        const qsizetype row = returnRowOf[static_cast<size_t>(fRow)];
        if (row == 0)
            continue;
        ComparedPoint p;
        p.name = forward.Text(fRow, NameColumn);
        p.forwardRow = fRow;
        p.returnRow = row;
        Decimal b;
        // The && leaves the return GH unread when the forward one fails; either failure shows as a
        // non-numeric row.
        p.ok = ReadGh(forward, p.forwardRow, &p.forwardGh) && ReadGh(back, row, &b);
        if (p.ok) {
            p.returnGh = b + r.shift;
            // A return start found in the forward run differs by 0 there, since the shift puts it
            // on the forward height.
            p.differenceMm = (p.forwardGh - p.returnGh).Shifted(3);
            p.ok = !p.differenceMm.Overflowed();
        }
        // Any shared name other than the forward run's two end names clears the flag.
        if (p.name != r.forwardFirst && p.name != r.forwardLast)
            r.onlyEndsShared = false;
        r.points.push_back(std::move(p));
    }
    // Reached only when the runs compared, so every early return above keeps verdict CannotCheck
    // with error set.
    JudgeAllowance(r, input);
    return r;
}

QString ComparisonReportText(const Comparison& r, const QString& forwardTitle,
                             const QString& returnTitle) {
    QString out;
    out += QStringLiteral("往復差: %1\n").arg(ComparisonVerdictText(r));
    out += QStringLiteral("    往路: ") + forwardTitle + u'\n';
    out += QStringLiteral("    復路: ") + returnTitle + u'\n';
    // A failed comparison shows only the titles and the reason.
    if (!r.error.isEmpty()) {
        out += QStringLiteral("    ") + r.error + u'\n';
        return out;
    }
    // Static, so the two-column layout is built once and shared by every call.
    static const TextTable kLines({TextTable::Fixed(TextTable::Align::Left, 28),
                                   TextTable::Fixed(TextTable::Align::Right, 14)});
    auto line = [&out](const QString& label, const QString& value, const QString& after = {}) {
        kLines.AppendRow(out, {label, value}, after);
    };
    line(QStringLiteral("往路の高低差 %1 → %2").arg(r.forwardFirst, r.forwardLast),
         r.forwardDifference.ToText());
    line(QStringLiteral("復路の高低差 %1 → %2").arg(r.returnFirst, r.returnLast),
         r.returnDifference.ToText());
    line(QStringLiteral("往復差（和）"), r.discrepancyMm.ToText(0) + QStringLiteral(" mm"));
    // A usable allowance prints c and S as typed, trimmed, after the c√S figure.
    if (!r.allowanceError.isEmpty()) {
        out += QStringLiteral("    ") + r.allowanceError + u'\n';
    } else if (r.verdict == CheckVerdict::NothingToCheck) {
        out +=
            QStringLiteral("    許容範囲は判定していません（路線長 S と許容係数 c が必要です）\n");
    } else {
        line(QStringLiteral("許容 c√S"),
             AllowanceShown(r.discrepancyMm, r.allowedMm, r.verdict) + QStringLiteral(" mm"),
             QStringLiteral("（c = %1 mm, S = %2 km）")
                 .arg(r.input.allowanceMm.trimmed(), r.input.lengthKm.trimmed()));
    }
    out += u'\n';
    // The note says whether the return run was aligned on its own first point or on the forward
    // run's last one.
    if (r.alignedOnLastPoint)
        out += QStringLiteral(
                   "復路の最初の点 %1 は往路にないため、復路の高さは往路の最後の点 %2 に"
                   "合わせています（%3 m）\n")
                   .arg(r.returnFirst, r.forwardLast, r.shift.ToText());
    else
        out += QStringLiteral(
                   "復路の高さは、最初の点 %1 が往路と同じ高さになるようにずらしています"
                   "（%2 m）\n")
                   .arg(r.returnFirst, r.shift.ToText());
    if (r.onlyEndsShared)
        out += QStringLiteral(
            "両端のほかに両方の野帳にある点名はありません（点名は記録のとおりに比べ、"
            "全角と半角の文字は別の名前です）\n");
    // Names to the widest of them (24 columns at the most), the figures ending in one column.
    TextTable points({{TextTable::Align::Left, 8, 24, 0},
                      TextTable::Fixed(TextTable::Align::Right, 14),
                      TextTable::Fixed(TextTable::Align::Right, 14),
                      TextTable::Fixed(TextTable::Align::Right, 10)});
    // Every name is fitted before the first row is appended, so the header and the points share
    // one name width.
    for (const ComparedPoint& p : r.points) points.Fit(0, p.name);
    points.AppendRow(out, {QStringLiteral("点名"), QStringLiteral("往路GH"),
                           QStringLiteral("復路GH"), QStringLiteral("差(mm)")});
    for (const ComparedPoint& p : r.points) {
        if (p.ok)
            points.AppendRow(
                out, {p.name, p.forwardGh.ToText(), p.returnGh.ToText(), p.differenceMm.ToText(0)});
        else
            points.AppendRow(out, {p.name}, u"  GHが数値ではありません");
    }
    return out;
}

}  // namespace kovanta
