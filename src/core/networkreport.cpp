/*
 * Turns a NetworkResult into the printed report and into cell tables for files and workbooks, each
 * table starting with its header row. EvaluateNetwork fills the result in a fixed order: it copies
 * the input in, builds the graph from that copy, then runs the checks and the adjustment, both of
 * which read the graph. NetworkReportText writes its sections in turn: the lines, 往復差, loops,
 * closures between fixed points, unconnected parts, the adjustment, heights and residuals. It ends
 * with a summary of failed checks, and stops after the line list when the result is not Ok. Every
 * figure from the floating-point solution passes through Fixed, and every verdict through Verdict
 * or NetworkLineVerdict, so the text and the tables round and word things alike.
 */
#include "core/networkreport.h"

#include <algorithm>
#include <cmath>

#include "core/allowance.h"
#include "core/texttable.h"

namespace kovanta {

namespace {

// A figure of the solution rounded to decimals, halves away from zero on its shortest decimal
// form, as every figure the program shows.
QString Fixed(double value, int decimals) {
    // A double that Decimal cannot carry reports Overflowed and is shown as a dash rather than as
    // a figure.
    const Decimal exact = Decimal::FromDouble(value);
    if (exact.Overflowed())
        return QStringLiteral("—");
    return exact.ScaledQuotient(1, 1, decimals).ToText(decimals);
}

// A difference or a residual with its sign, "+1.20", "-0.35", "0.00".
QString WithSign(const QString& text) {
    // A text made only of the digit 0, points and minus signs counts as zero, so "0.00" gets no
    // plus sign. A nonzero text gets '+' unless it already starts with '-'.
    const bool zero = std::all_of(text.begin(), text.end(),
                                  [](QChar c) { return c == u'0' || c == u'.' || c == u'-'; });
    return zero || text.startsWith(u'-') ? text : u'+' + text;
}

// An exact Decimal, such as a 往復差 or a closure in mm, written with its sign. It does not go
// through Fixed because there is no double to round.
QString SignedExact(const Decimal& value) {
    return WithSign(value.ToText(0));
}

// Joins 1-based line numbers with ", ", so {3, 5, 8} gives "3, 5, 8".
QString Numbers(const std::vector<int>& lines) {
    QStringList list;
    for (int line : lines) list << QString::number(line);
    return list.join(QStringLiteral(", "));
}

// cannot replaces the CannotCheck word where the report can say why, as with a route that has no
// lengths. NothingToCheck leaves the switch and gives 判定なし.
QString Verdict(CheckVerdict verdict, const QString& cannot = QStringLiteral("判定できません")) {
    switch (verdict) {
        case CheckVerdict::Holds:
            return QStringLiteral("合格");
        case CheckVerdict::Fails:
            return QStringLiteral("不合格");
        case CheckVerdict::CannotCheck:
            return cannot;
        case CheckVerdict::NothingToCheck:
            break;
    }
    return QStringLiteral("判定なし");
}

// A table of the report: columns as wide as their widest cell, two blanks apart; right: the
// columns whose figures end in the same column. The header is its first row.
TextTable Table(const QStringList& header, const std::vector<bool>& right) {
    // The gap is 0 before the first column and 2 before each later one, which gives the two blanks
    // between columns.
    std::vector<TextTable::Column> columns;
    for (size_t c = 0; c < right.size(); ++c)
        columns.push_back(
            {right[c] ? TextTable::Align::Right : TextTable::Align::Left, 0, -1, c > 0 ? 2 : 0});
    TextTable table(std::move(columns));
    table.Add(header);
    return table;
}

// Empty when the pair or route has no length, which leaves its S cell blank.
QString LengthText(const std::optional<Decimal>& length) {
    return length ? length->ToText(1) : QString();
}

// The unit of σ₀ follows the weighting: per √set-up for 1/n, and per √km for any other weighting.
QString UnitName(const NetworkInput& input) {
    return input.weighting == NetworkWeighting::SetUps ? QStringLiteral("mm/√器械点")
                                                       : QStringLiteral("mm/√km");
}

// Decimals for figures in metres and in millimetres, kept in step with each other.
struct Figures {
    int heightDecimals = 5;
    int mmDecimals = 2;
};

Figures FiguresOf(const NetworkResult& r) {
    Figures f;
    f.heightDecimals = r.adjustment.heightDecimals;
    // Millimetres carry three fewer decimals than metres, so both stop at the same resolution.
    // heightDecimals 5 gives 2 (0.01 mm = 0.00001 m) and 4 gives 1. The max keeps the count from
    // going below zero.
    f.mmDecimals = std::max(0, f.heightDecimals - 3);
    return f;
}

QString HeightText(const NetworkResult& r, size_t point) {
    const AdjustedPoint& p = r.adjustment.points[point];
    // A fixed point is printed from its exact input height, reached through fixedOf, and not from
    // the double of the solution. fixedOf must therefore hold a valid index into fixedPoints for
    // every fixed point.
    if (p.fixed)
        return r.input.fixedPoints[size_t(r.graph.fixedOf[point])].height.ToText(
            FiguresOf(r).heightDecimals);
    return Fixed(p.height, FiguresOf(r).heightDecimals);
}

void AppendLines(QString& out, const NetworkResult& r) {
    const NetworkInput& in = r.input;
    int excluded = 0;
    // Counted before the table because the heading, written first, gives both the total and the
    // number excluded.
    for (const NetworkLine& line : in.lines) excluded += line.excluded ? 1 : 0;
    out += QStringLiteral("路線（%1 本").arg(in.lines.size());
    if (excluded > 0)
        out += QStringLiteral("、うち除外 %1 本").arg(excluded);
    out += QStringLiteral("）\n");
    TextTable table = Table({QStringLiteral("路線"), QStringLiteral("出典"), QStringLiteral("始点"),
                             QStringLiteral("終点"), QStringLiteral("高低差(m)"),
                             QStringLiteral("距離(km)"), QStringLiteral("器械点数"), QString()},
                            {true, false, false, false, true, true, true, false});
    // Set once any line lacks a length. It adds the note under the table that such lines can only
    // be weighted by set-ups and leave their 往復差 and loops unjudged.
    bool missingLength = false;
    // Every input line is listed, excluded ones too, numbered from 1 as the other sections refer
    // to them.
    for (size_t i = 0; i < in.lines.size(); ++i) {
        const NetworkLine& l = in.lines[i];
        missingLength = missingLength || !l.lengthKm;
        table.Add({QString::number(i + 1), l.source, l.start, l.end, l.heightDifference.ToText(),
                   l.lengthKm ? l.lengthKm->ToText(1) : QStringLiteral("—"),
                   l.setUps ? QString::number(*l.setUps) : QStringLiteral("—"),
                   l.excluded ? QStringLiteral("除外") : QString()});
    }
    table.AppendTo(out);
    if (missingLength)
        out += QStringLiteral(
            "    距離のない路線は器械点数による重みでだけ使え、その路線を含む往復差と環は"
            "判定できません\n");
}

void AppendReturnRuns(QString& out, const NetworkResult& r) {
    const auto& pairs = r.checks.returnRuns;
    const std::optional<Decimal> c = ReturnRunCoefficientMm(r.input.levellingClass);
    out += QStringLiteral("往復差（");
    // With no coefficient for the class there is nothing to judge against, and the heading says so
    // instead of giving k√S.
    out += c ? QStringLiteral("%1 許容 %2 mm√S、S は片道の路線長")
                   .arg(LevellingClassName(r.input.levellingClass), c->ToText(0))
             : QStringLiteral("許容範囲の判定なし");
    out += QStringLiteral("）\n");
    if (pairs.empty()) {
        out += QStringLiteral("    同じ二点間の路線はありません\n");
        return;
    }
    TextTable table =
        Table({QStringLiteral("路線"), QStringLiteral("区間"), QStringLiteral("較差(mm)"),
               QStringLiteral("S(km)"), QStringLiteral("許容(mm)"), QStringLiteral("判定")},
              {false, false, true, true, true, false});
    for (const ReturnRunPair& p : pairs) {
        // first and second are 1-based line numbers, hence the −1. The section is named by the
        // first line's start and end.
        const NetworkLine& first = r.input.lines[size_t(p.first - 1)];
        // The allowance cell is filled only for a judged pair; CannotCheck and NothingToCheck
        // leave it blank.
        const QString allowance =
            p.verdict == CheckVerdict::Holds || p.verdict == CheckVerdict::Fails
                ? AllowanceShown(p.differenceMm, p.allowedMm, p.verdict)
                : QString();
        table.Add({QStringLiteral("%1・%2").arg(p.first).arg(p.second),
                   QStringLiteral("%1 → %2").arg(first.start, first.end),
                   SignedExact(p.differenceMm), LengthText(p.lengthKm), allowance,
                   p.repeat ? QStringLiteral("同じ向きの重複観測（差のみ）")
                            : Verdict(p.verdict, QStringLiteral("距離がなく判定できません"))});
    }
    table.AppendTo(out);
}

// Shared by the loops and by the closures between fixed points. label heads the numbering column,
// and rows are numbered from 1 in the order given.
void AppendRoutes(QString& out, const std::vector<NetworkRoute>& routes, const QString& label) {
    TextTable table = Table(
        {label, QStringLiteral("閉合差(mm)"), QStringLiteral("S(km)"), QStringLiteral("mm/√S"),
         QStringLiteral("許容(mm)"), QStringLiteral("判定"), QStringLiteral("点（路線）")},
        {true, true, true, true, true, false, false});
    for (size_t i = 0; i < routes.size(); ++i) {
        const NetworkRoute& route = routes[i];
        const bool judged =
            route.verdict == CheckVerdict::Holds || route.verdict == CheckVerdict::Fails;
        // When PerRootKm returns NaN, its cell is left blank rather than printed.
        const double ratio = route.PerRootKm();
        table.Add(
            {QString::number(i + 1), SignedExact(route.closureMm), LengthText(route.lengthKm),
             std::isnan(ratio) ? QString() : WithSign(Fixed(ratio, 2)),
             judged ? AllowanceShown(route.closureMm, route.allowedMm, route.verdict) : QString(),
             Verdict(route.verdict, QStringLiteral("距離がなく判定できません")),
             route.points.join(QStringLiteral(" → ")) +
                 QStringLiteral("（路線 %1）").arg(Numbers(route.lines))});
    }
    table.AppendTo(out);
}

// Sections come in a fixed order: 往復差, loops, closures between fixed points, and then, only when
// there are any, the parts that no fixed point reaches.
void AppendChecks(QString& out, const NetworkResult& r) {
    const NetworkChecks& c = r.checks;
    AppendReturnRuns(out, r);
    out += u'\n';

    const std::optional<Decimal> loopC = LoopCoefficientMm(r.input.levellingClass);
    out += QStringLiteral("環閉合差（独立な環 %1 個、短い順。").arg(c.loops.size());
    out += loopC ? QStringLiteral("%1 許容 %2 mm√S")
                       .arg(LevellingClassName(r.input.levellingClass), loopC->ToText(0))
                 : QStringLiteral("許容範囲の判定なし");
    out += QStringLiteral("）\n");
    if (c.loops.empty())
        out += QStringLiteral("    環はありません\n");
    else
        AppendRoutes(out, c.loops, QStringLiteral("環"));
    out += u'\n';

    out += QStringLiteral("既知点間の閉合差（");
    // The closures between fixed points are judged only against an allowance given with the input,
    // not against a class coefficient as the loops are.
    out += r.input.knownAllowanceMm
               ? QStringLiteral("許容 %1 mm√S").arg(r.input.knownAllowanceMm->ToText(0))
               : QStringLiteral("許容範囲が与えられていないため判定なし");
    out += QStringLiteral("）\n");
    if (c.fixedRoutes.empty())
        out += QStringLiteral("    固定点から固定点への経路はありません\n");
    else
        AppendRoutes(out, c.fixedRoutes, QStringLiteral("経路"));

    if (!c.unconnectedParts.empty()) {
        out += u'\n';
        // Any such part is reported as failing, and VerdictSummary counts it as well.
        out += QStringLiteral("固定点につながっていない点（平均計算していません）: 不合格\n");
        for (const QStringList& part : c.unconnectedParts)
            out += QStringLiteral("    ") + part.join(QStringLiteral(", ")) + u'\n';
    }
}

// Writes the counts, σ₀ with its limit and verdict, the χ² test, the heights table and the
// residual table, in that order.
void AppendAdjustment(QString& out, const NetworkResult& r) {
    const NetworkAdjustment& a = r.adjustment;
    const Figures figures = FiguresOf(r);
    const QString unit = UnitName(r.input);
    out += QStringLiteral("平均計算（重み %1）\n")
               .arg(r.input.weighting == NetworkWeighting::SetUps
                        ? QStringLiteral("1/n、n は器械点数")
                        : QStringLiteral("1/S、S は路線長 km"));
    out += QStringLiteral("    路線 %1、未知点 %2、自由度 %3\n")
               .arg(a.observations)
               .arg(a.unknowns)
               .arg(a.degreesOfFreedom);
    // σ₀ exists only when there are degrees of freedom; otherwise the line says it cannot be
    // found.
    if (a.sigma0Mm) {
        out += QStringLiteral("    単位重量当たりの標準偏差 σ₀ = %1 %2")
                   .arg(Fixed(*a.sigma0Mm, 2), unit);
        if (a.sigma0LimitMm)
            out += QStringLiteral("（%1 許容 %2 %3）: %4")
                       .arg(LevellingClassName(r.input.levellingClass), Fixed(*a.sigma0LimitMm, 0),
                            unit, Verdict(a.sigma0Verdict));
        out += u'\n';
    } else {
        out += QStringLiteral("    自由度がないため σ₀ は求められません\n");
    }
    // This line dereferences aprioriSigmaMm, so any χ² verdict other than NothingToCheck must come
    // with a σ known beforehand. The sign is ≦ only for Holds, and > otherwise.
    if (a.chiSquareVerdict != CheckVerdict::NothingToCheck)
        out += QStringLiteral(
                   "    χ² 検定（危険率 5 %、σ = %1 %2）: [pvv]/σ² = %3 %4 χ²(%5; 0.95) = %6: "
                   "%7\n")
                   .arg(Fixed(*a.aprioriSigmaMm, 2), unit, Fixed(a.chiSquare, 3),
                        a.chiSquareVerdict == CheckVerdict::Holds ? QStringLiteral("≦")
                                                                  : QStringLiteral(">"))
                   .arg(a.degreesOfFreedom)
                   .arg(Fixed(a.chiSquareLimit, 3), Verdict(a.chiSquareVerdict));
    // Without a σ known beforehand there is no χ² or w test, and the report says what to give,
    // worded for the weighting.
    if (!a.aprioriSigmaMm)
        out += r.input.weighting == NetworkWeighting::SetUps
                   ? QStringLiteral(
                         "    器械点数による重みでは、単位重量の標準偏差 (mm/√器械点) を与えると "
                         "χ² 検定と残差の検定をします\n")
                   : QStringLiteral(
                         "    級か単位重量の標準偏差を与えると χ² 検定と残差の検定をします\n");
    out += u'\n';

    out += QStringLiteral("平均成果（標高）\n");
    TextTable heights =
        Table({QStringLiteral("点名"), QStringLiteral("標高(m)"), QStringLiteral("標準偏差(mm)")},
              {false, true, true});
    for (size_t p = 0; p < a.points.size(); ++p) {
        const AdjustedPoint& point = a.points[p];
        // Points that no fixed point reaches have no height and are left out. The others follow
        // the order of the graph's points.
        if (!point.fixed && !point.adjusted)
            continue;
        // A fixed point shows 固定 in the σ column; an adjusted point without a σ leaves the column
        // blank.
        heights.Add({r.graph.points[qsizetype(p)], HeightText(r, p),
                     point.fixed     ? QStringLiteral("固定")
                     : point.sigmaMm ? Fixed(*point.sigmaMm, figures.mmDecimals)
                                     : QString()});
    }
    heights.AppendTo(out);
    out += u'\n';

    out += QStringLiteral("残差（過大誤差の疑いのある路線を先に。|w| > %1 で疑い）\n")
               .arg(Fixed(kSuspectW, 2));
    TextTable residuals =
        Table({QStringLiteral("路線"), QStringLiteral("始点 → 終点"),
               QStringLiteral("調整高低差(m)"), QStringLiteral("残差(mm)"), QStringLiteral("r"),
               QStringLiteral("w"), QStringLiteral("判定"), QStringLiteral("除いたときの σ₀")},
              {true, false, true, true, true, true, false, true});
    // Suspects come first in the order AdjustNetwork gave them (largest |w| first), then the other
    // used lines by index. The loop skips suspect lines, so none appears twice. Lines that are not
    // used are left out.
    std::vector<int> order = a.suspects;
    for (size_t i = 0; i < a.lines.size(); ++i)
        if (a.lines[i].used && !a.lines[i].suspect)
            order.push_back(int(i));
    for (int i : order) {
        const AdjustedLine& line = a.lines[size_t(i)];
        const NetworkLine& l = r.input.lines[size_t(i)];
        residuals.Add(
            {QString::number(i + 1), QStringLiteral("%1 → %2").arg(l.start, l.end),
             Fixed(line.adjustedDifference, figures.heightDecimals),
             WithSign(Fixed(line.residualMm, figures.mmDecimals)), Fixed(line.redundancy, 3),
             line.w ? WithSign(Fixed(*line.w, 2)) : QString(), NetworkLineVerdict(r, i),
             line.suspect && line.sigma0WithoutMm ? Fixed(*line.sigma0WithoutMm, 2) + u' ' + unit
                                                  : QString()});
    }
    residuals.AppendTo(out);
}

// Lists each kind of failed check with its count, for the last line of the report; an empty list
// means nothing failed. A verdict that could not be judged is not counted as a failure.
QStringList VerdictSummary(const NetworkResult& r) {
    QStringList failed;
    // Generic over any list whose items carry a verdict, and counts only Fails.
    auto count = [](const auto& list) {
        return std::count_if(list.begin(), list.end(),
                             [](const auto& c) { return c.verdict == CheckVerdict::Fails; });
    };
    if (const auto n = count(r.checks.returnRuns))
        failed << QStringLiteral("往復差 %1 件").arg(n);
    if (const auto n = count(r.checks.loops))
        failed << QStringLiteral("環閉合差 %1 件").arg(n);
    if (const auto n = count(r.checks.fixedRoutes))
        failed << QStringLiteral("既知点間の閉合差 %1 件").arg(n);
    if (!r.checks.unconnectedParts.empty())
        failed << QStringLiteral("固定点につながっていない部分 %1 か所")
                      .arg(r.checks.unconnectedParts.size());
    if (r.adjustment.sigma0Verdict == CheckVerdict::Fails)
        failed << QStringLiteral("σ₀");
    if (r.adjustment.chiSquareVerdict == CheckVerdict::Fails)
        failed << QStringLiteral("χ² 検定");
    if (!r.adjustment.suspects.empty())
        failed << QStringLiteral("過大誤差の疑い %1 路線").arg(r.adjustment.suspects.size());
    return failed;
}

}  // namespace

QStringList NetworkResult::Errors() const {
    // The graph's errors come first, followed by the adjustment's single error when it has one.
    QStringList errors = graph.errors;
    if (!adjustment.error.isEmpty())
        errors << adjustment.error;
    return errors;
}

NetworkResult EvaluateNetwork(const NetworkInput& input) {
    NetworkResult r;
    // The graph is built from the copy held in the result. The checks and the adjustment both read
    // that graph, so BuildNetworkGraph must run before them.
    r.input = input;
    r.graph = BuildNetworkGraph(r.input);
    r.checks = CheckNetwork(r.input, r.graph);
    r.adjustment = AdjustNetwork(r.input, r.graph);
    return r;
}

QString NetworkLineVerdict(const NetworkResult& r, int line) {
    // 除外 is given even when the result is not Ok, because it comes from the input alone. Every
    // other word needs a solved network.
    if (r.input.lines[size_t(line)].excluded)
        return QStringLiteral("除外");
    if (!r.Ok())
        return {};
    const AdjustedLine& a = r.adjustment.lines[size_t(line)];
    if (!a.used)
        return QStringLiteral("未結合");
    if (a.suspect)
        return QStringLiteral("過大誤差の疑い");
    // A used line that is not a suspect is 合格 only when w exists, which needs both a σ and
    // redundancy; otherwise the cell stays empty.
    if (a.w)
        return QStringLiteral("合格");
    return {};
}

QString NetworkReportText(const NetworkResult& r) {
    QString out;
    out += QStringLiteral("水準網平均\n");
    const NetworkInput& in = r.input;
    out +=
        QStringLiteral("級: %1    重み: %2\n")
            .arg(in.levellingClass == LevellingClass::None ? QStringLiteral("指定なし")
                                                           : LevellingClassName(in.levellingClass),
                 in.weighting == NetworkWeighting::SetUps ? QStringLiteral("器械点数 (1/n)")
                                                          : QStringLiteral("距離 (1/S)"));
    QStringList fixed;
    for (const NetworkFixedPoint& f : in.fixedPoints)
        fixed << QStringLiteral("%1 = %2 m").arg(f.name, f.height.ToText());
    out += QStringLiteral("固定点: ") +
           (fixed.isEmpty() ? QStringLiteral("なし") : fixed.join(QStringLiteral(", "))) + u'\n';
    // Fixed points that lie only on excluded lines are named here, since they appear in no later
    // section.
    if (!r.graph.fixedOnExcludedLines.isEmpty())
        out += QStringLiteral("除外した路線にだけある固定点（使っていません）: ") +
               r.graph.fixedOnExcludedLines.join(QStringLiteral(", ")) + u'\n';
    out += u'\n';
    AppendLines(out, r);
    out += u'\n';
    // The line list is always written. When the network could not be checked or solved, its errors
    // replace every later section.
    if (!r.Ok()) {
        out += QStringLiteral("この網は点検も平均計算もできません:\n");
        for (const QString& e : r.Errors()) out += QStringLiteral("    ") + e + u'\n';
        return out;
    }
    AppendChecks(out, r);
    out += u'\n';
    AppendAdjustment(out, r);
    out += u'\n';
    // The summary draws on both the checks and the adjustment, so it comes after both sections.
    const QStringList failed = VerdictSummary(r);
    out += failed.isEmpty() ? QStringLiteral("結果: すべての点検に合格しました\n")
                            : QStringLiteral("結果: 不合格の点検があります（%1）\n")
                                  .arg(failed.join(QStringLiteral("、")));
    return out;
}

CellTable NetworkHeightTable(const NetworkResult& r) {
    // Three columns to match the three titles. When the result is not Ok the table holds only its
    // header.
    CellTable table(3);
    for (const char16_t* title : {u"点名", u"標高(m)", u"標準偏差(mm)"})
        table.AppendCell(QStringView(title));
    if (!r.Ok())
        return table;
    const int mm = FiguresOf(r).mmDecimals;
    for (size_t p = 0; p < r.adjustment.points.size(); ++p) {
        const AdjustedPoint& point = r.adjustment.points[p];
        if (!point.fixed && !point.adjusted)
            continue;
        table.AppendCell(r.graph.points[qsizetype(p)]);
        table.AppendCell(HeightText(r, p));
        // Unlike the text report, a fixed point's σ cell is empty here rather than 固定.
        table.AppendCell(point.sigmaMm && !point.fixed ? Fixed(*point.sigmaMm, mm) : QString());
    }
    return table;
}

CellTable NetworkLineTable(const NetworkResult& r) {
    CellTable table(10);
    for (const char16_t* title : {u"路線", u"始点", u"終点", u"高低差(m)", u"距離(km)", u"器械点数",
                                  u"調整高低差(m)", u"残差(mm)", u"w", u"判定"})
        table.AppendCell(QStringView(title));
    // When the result is not Ok no adjustment cell is filled, so the default figures are never
    // read.
    const Figures figures = r.Ok() ? FiguresOf(r) : Figures{};
    for (size_t i = 0; i < r.input.lines.size(); ++i) {
        const NetworkLine& l = r.input.lines[i];
        table.AppendCell(QString::number(i + 1));
        table.AppendCell(l.start);
        table.AppendCell(l.end);
        table.AppendCell(l.heightDifference.ToText());
        // A missing length gives an empty cell, not the '—' of the text report.
        table.AppendCell(l.lengthKm ? l.lengthKm->ToText(0) : QString());
        table.AppendCell(l.setUps ? QString::number(*l.setUps) : QString());
        // Adjustment cells are filled only for a line used in a solved network. Other lines get
        // blanks, so every row keeps its ten cells.
        const AdjustedLine* a =
            r.Ok() && r.adjustment.lines[i].used ? &r.adjustment.lines[i] : nullptr;
        table.AppendCell(a ? Fixed(a->adjustedDifference, figures.heightDecimals) : QString());
        // No '+' is added here, unlike the residuals of the text report.
        table.AppendCell(a ? Fixed(a->residualMm, figures.mmDecimals) : QString());
        table.AppendCell(a && a->w ? Fixed(*a->w, 2) : QString());
        table.AppendCell(NetworkLineVerdict(r, int(i)));
    }
    return table;
}

CellTable NetworkReturnRunTable(const NetworkResult& r) {
    CellTable table(9);
    for (const char16_t* title :
         {u"路線", u"路線", u"始点", u"終点", u"種別", u"較差(mm)", u"S(km)", u"許容(mm)", u"判定"})
        table.AppendCell(QStringView(title));
    // Each pair of runs between the same points becomes one row, keyed by its two 1-based line
    // numbers.
    for (const ReturnRunPair& p : r.checks.returnRuns) {
        const NetworkLine& first = r.input.lines[size_t(p.first - 1)];
        const bool judged = p.verdict == CheckVerdict::Holds || p.verdict == CheckVerdict::Fails;
        table.AppendCell(QString::number(p.first));
        table.AppendCell(QString::number(p.second));
        table.AppendCell(first.start);
        table.AppendCell(first.end);
        // A repeat is typed 重複 and gets no verdict, matching the note in the text report.
        table.AppendCell(p.repeat ? QStringLiteral("重複") : QStringLiteral("往復"));
        table.AppendCell(p.differenceMm.ToText(0));
        table.AppendCell(p.lengthKm ? p.lengthKm->ToText(0) : QString());
        table.AppendCell(judged ? AllowanceShown(p.differenceMm, p.allowedMm, p.verdict)
                                : QString());
        table.AppendCell(p.repeat ? QString() : Verdict(p.verdict));
    }
    return table;
}

CellTable NetworkLoopTable(const NetworkResult& r) {
    CellTable table(8);
    for (const char16_t* title :
         {u"環・経路", u"点", u"路線", u"閉合差(mm)", u"S(km)", u"mm/√S", u"許容(mm)", u"判定"})
        table.AppendCell(QStringView(title));
    // Shared by loops and closures; name carries the kind and the number, counted from 1
    // separately for each kind.
    auto add = [&table](const NetworkRoute& route, const QString& name) {
        const bool judged =
            route.verdict == CheckVerdict::Holds || route.verdict == CheckVerdict::Fails;
        const double ratio = route.PerRootKm();
        table.AppendCell(name);
        table.AppendCell(route.points.join(QStringLiteral(" → ")));
        table.AppendCell(Numbers(route.lines));
        table.AppendCell(route.closureMm.ToText(0));
        table.AppendCell(route.lengthKm ? route.lengthKm->ToText(0) : QString());
        table.AppendCell(std::isnan(ratio) ? QString() : Fixed(ratio, 2));
        table.AppendCell(judged ? AllowanceShown(route.closureMm, route.allowedMm, route.verdict)
                                : QString());
        table.AppendCell(Verdict(route.verdict));
    };
    // Loops come first, then the closures between fixed points, as in the text report.
    for (size_t i = 0; i < r.checks.loops.size(); ++i)
        add(r.checks.loops[i], QStringLiteral("環 %1").arg(i + 1));
    for (size_t i = 0; i < r.checks.fixedRoutes.size(); ++i)
        add(r.checks.fixedRoutes[i], QStringLiteral("既知点間 %1").arg(i + 1));
    return table;
}

CellTable NetworkResidualTable(const NetworkResult& r) {
    CellTable table(9);
    for (const char16_t* title : {u"路線", u"始点", u"終点", u"調整高低差(m)", u"残差(mm)", u"r",
                                  u"w", u"判定", u"除いたときの σ₀"})
        table.AppendCell(QStringView(title));
    if (!r.Ok())
        return table;
    const NetworkAdjustment& a = r.adjustment;
    const Figures figures = FiguresOf(r);
    // Same order as the residual table of the text report: suspects first, then the other used
    // lines by index.
    std::vector<int> order = a.suspects;
    for (size_t i = 0; i < a.lines.size(); ++i)
        if (a.lines[i].used && !a.lines[i].suspect)
            order.push_back(int(i));
    for (int i : order) {
        const AdjustedLine& line = a.lines[size_t(i)];
        const NetworkLine& l = r.input.lines[size_t(i)];
        table.AppendCell(QString::number(i + 1));
        table.AppendCell(l.start);
        table.AppendCell(l.end);
        table.AppendCell(Fixed(line.adjustedDifference, figures.heightDecimals));
        table.AppendCell(Fixed(line.residualMm, figures.mmDecimals));
        table.AppendCell(Fixed(line.redundancy, 3));
        table.AppendCell(line.w ? Fixed(*line.w, 2) : QString());
        table.AppendCell(NetworkLineVerdict(r, i));
        table.AppendCell(line.suspect && line.sigma0WithoutMm ? Fixed(*line.sigma0WithoutMm, 2)
                                                              : QString());
    }
    return table;
}

}  // namespace kovanta
