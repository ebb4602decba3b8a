#include "core/adjustment.h"

#include <algorithm>

#include "core/checks.h"
#include "core/fieldbook.h"
#include "core/texttable.h"

namespace kovanta {

namespace {

// The decimals of a GH as recorded (the row check has read it as a stored number): the digits
// after its point.
int DecimalsOf(QStringView text) {
    const qsizetype point = text.lastIndexOf(u'.');
    return point < 0 ? 0 : static_cast<int>(text.size() - 1 - point);
}

Adjustment Refused(Adjustment&& a, Adjustment::Status status, const QString& reason) {
    a.status = status;
    a.reason = reason;
    a.corrections.clear();
    return std::move(a);
}

}  // namespace

QString Adjustment::CorrectionMmText(qsizetype row) const {
    const Decimal& c = Correction(row);
    const QString text = c.Shifted(3).ToText(std::max(0, decimals - 3));
    return c.Sign() > 0 ? u'+' + text : text;
}

Decimal Adjustment::AdjustedGh(const FieldBook& book, qsizetype row) const {
    Decimal gh;
    if (Decimal::ParseStored(book.Cell(row, GhColumn), &gh) != Decimal::ParseStatus::Ok)
        return Decimal::Overflow();
    return gh + Correction(row);
}

Adjustment AdjustFieldBook(const FieldBook& book, const CheckResult& check, QStringView knownGh) {
    Adjustment a;
    if (knownGh.trimmed().isEmpty())
        return a;
    a.allowanceJudged = check.closureRequested && (check.closure == CheckVerdict::Holds ||
                                                   check.closure == CheckVerdict::Fails);
    a.beyondAllowance = check.closureRequested && check.closure == CheckVerdict::Fails;
    if (check.dataRows == 0)
        return Refused(std::move(a), Adjustment::Status::CannotAdjust,
                       QStringLiteral("記録がありません"));
    if (Decimal::Parse(knownGh, &a.known) != Decimal::ParseStatus::Ok)
        return Refused(
            std::move(a), Adjustment::Status::CannotAdjust,
            QStringLiteral("既知点のGHが数値ではありません: ") + knownGh.trimmed().toString());
    // Spreading a misclosure over wrong rows would hide the fault in every height after it.
    if (check.rows != CheckVerdict::Holds)
        return Refused(std::move(a), Adjustment::Status::BookNotSound,
                       QStringLiteral("各行の検算に合わない行があります。野帳を直してから"
                                      "配分してください（調整した高さは示しません）"));

    const qsizetype rows = check.dataRows;
    a.setUpOfRow_.resize(static_cast<size_t>(rows));
    // The set-up each height comes from, and the decimals of the heights as recorded. Every GH
    // is a number here: the row check read them all.
    qint32 setUp = 0;
    int decimals = 3;
    for (qsizetype row = 1; row <= rows; ++row) {
        RowKind kind = book.Kind(row);
        if (kind == RowKind::Header)
            kind = FieldBook::InferKind(row, book.Cell(row, BsColumn));
        decimals = std::max(decimals, DecimalsOf(book.Cell(row, GhColumn)));
        if (row == 1) {
            a.setUpOfRow_[0] = 0;
            setUp = 1;
            continue;
        }
        a.setUpOfRow_[static_cast<size_t>(row - 1)] = setUp;
        // A turning point's BS (or a benchmark's further down, never recorded so) starts the
        // next set-up; its own height came from the set-up before.
        if (kind != RowKind::Station && row < rows)
            ++setUp;
    }
    a.setUps = rows == 1 ? 0 : a.setUpOfRow_.back();
    // A known height finer than the book (a 3-decimal line closed on 100.00701) is met to its
    // last digit: the shares are worked out to the finer of the two.
    a.decimals = std::min(std::max(decimals, a.known.Scale()), Decimal::kMaxScale);
    a.misclosure = check.ghLast - a.known;
    if (a.misclosure.Overflowed())
        return Refused(std::move(a), Adjustment::Status::CannotAdjust,
                       QStringLiteral("閉合差が大きすぎて配分できません"));
    if (a.setUps == 0 && a.misclosure.Sign() != 0)
        return Refused(std::move(a), Adjustment::Status::CannotAdjust,
                       QStringLiteral("前視を読んだ器械点がないため配分できません"));

    a.corrections.resize(static_cast<size_t>(a.setUps + 1));
    const Decimal minusE = -a.misclosure;
    for (qsizetype k = 1; k < a.setUps; ++k)
        a.corrections[static_cast<size_t>(k)] = minusE.ScaledQuotient(k, a.setUps, a.decimals);
    // The last share is −E itself, not a rounded one: the line ends on the known height.
    if (a.setUps > 0)
        a.corrections[static_cast<size_t>(a.setUps)] = minusE;
    for (const Decimal& c : a.corrections) {
        if (c.Overflowed())
            return Refused(std::move(a), Adjustment::Status::CannotAdjust,
                           QStringLiteral("閉合差が大きすぎて配分できません"));
    }
    a.status = Adjustment::Status::Adjusted;
    return a;
}

QString AdjustmentReportText(const Adjustment& a, const FieldBook& book) {
    if (a.status == Adjustment::Status::NoKnownHeight)
        return {};
    QString out;
    out += QStringLiteral("5. 成果表（閉合差の配分: 器械点ごとに等配分）\n");
    if (a.status != Adjustment::Status::Adjusted) {
        out += QStringLiteral("    ") + a.reason + u'\n';
        return out;
    }
    out += QStringLiteral(
               "    閉合差 E = %1 mm、器械点数 n = %2、補正量 = −E × k ÷ n"
               "（k: その点の高さを求めた器械点、mm）\n")
               .arg(a.misclosure.Shifted(3).ToText(0))
               .arg(a.setUps);
    if (a.beyondAllowance)
        out += QStringLiteral("    許容範囲外: 調整は参考値\n");
    else if (!a.allowanceJudged)
        out +=
            QStringLiteral("    許容範囲は判定していません（路線長 S と許容係数 k が必要です）\n");

    // Names to the widest of them (24 columns at the most), the figures ending in one column.
    const qsizetype rows = a.Rows();
    TextTable table({{TextTable::Align::Left, 8, 24, 0},
                     TextTable::Fixed(TextTable::Align::Right, 14),
                     TextTable::Fixed(TextTable::Align::Right, 10),
                     TextTable::Fixed(TextTable::Align::Right, 14)});
    for (qsizetype row = 1; row <= rows; ++row) table.Fit(0, book.Cell(row, NameColumn));
    out.reserve(out.size() + rows * 64);
    table.AppendRow(out, {QStringLiteral("点名"), QStringLiteral("観測GH"),
                          QStringLiteral("補正量"), QStringLiteral("調整GH")});
    for (qsizetype row = 1; row <= rows; ++row)
        table.AppendRow(out, {book.Text(row, NameColumn), book.Text(row, GhColumn),
                              a.CorrectionMmText(row), a.AdjustedGhText(book, row)});
    return out;
}

CellTable AdjustedCells(const FieldBook& book, const Adjustment& a) {
    constexpr int kColumns = kFieldBookColumns + 2;
    CellTable cells(kColumns);
    if (book.RowCount() == 0)
        return cells;
    for (int col = 0; col < kFieldBookColumns; ++col) cells.AppendCell(book.Cell(0, col));
    cells.AppendCell(u"補正量");
    cells.AppendCell(u"調整GH");
    const bool adjusted = a.status == Adjustment::Status::Adjusted;
    for (qsizetype row = 1; row < book.RowCount(); ++row) {
        for (int col = 0; col < kFieldBookColumns; ++col) cells.AppendCell(book.Cell(row, col));
        if (adjusted && row <= a.Rows()) {
            // A spreadsheet reads a plain number best: no plus sign.
            const Decimal& c = a.Correction(row);
            cells.AppendCell(c.Shifted(3).ToText(std::max(0, a.decimals - 3)));
            cells.AppendCell(a.AdjustedGhText(book, row));
        } else {
            cells.AppendCell(QStringView());
            cells.AppendCell(QStringView());
        }
    }
    return cells;
}

}  // namespace kovanta
