// Distributing the misclosure of a line that ends on a known height (閉合差の配分), in equal
// shares per set-up: with E = GH(last) − known and n set-ups that carried the line (the
// benchmark's and each turning point's, up to the one the last point was read from), every point
// whose height comes from set-up k gets −E·k/n. A station takes the k of the set-up it was read
// from; a turning point the k of the set-up its foresight was read from. The benchmark keeps its
// height and the last point gets exactly −E, so it ends on the known height.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "core/celltable.h"
#include "core/decimal.h"

namespace kovanta {

class FieldBook;
struct CheckResult;

struct Adjustment {
    enum class Status {
        Adjusted,
        NoKnownHeight,  // nothing typed: no table at all
        CannotAdjust,   // reason says why (no rows, the known height is no number, ...)
        BookNotSound,   // the row check found rows that do not agree: correct the book first
    };
    Status status = Status::NoKnownHeight;
    QString reason;  // for CannotAdjust and BookNotSound

    // The closure on the known height failed its allowance: the heights are only for reference.
    bool beyondAllowance = false;
    // Whether the allowance was judged at all (it needs the length and k as well).
    bool allowanceJudged = false;

    Decimal known;
    Decimal misclosure;    // E = GH(last) − known, in metres
    qsizetype setUps = 0;  // n
    // Of the shares and the adjusted heights: the finer of the book's GH and the known height,
    // at least three.
    int decimals = 3;
    std::vector<Decimal> corrections;  // by set-up k = 0 … n, in metres

    qsizetype Rows() const { return static_cast<qsizetype>(setUpOfRow_.size()); }
    // Rows counted as the grid counts them: the benchmark is row 1.
    int SetUpOf(qsizetype row) const { return setUpOfRow_[static_cast<size_t>(row - 1)]; }
    const Decimal& Correction(qsizetype row) const {
        return corrections[static_cast<size_t>(SetUpOf(row))];
    }
    // Worked out when asked for, from the book's GH as recorded: a long book keeps no second copy
    // of its heights.
    Decimal AdjustedGh(const FieldBook& book, qsizetype row) const;

    // The correction in mm as the table shows it: a sign on every non-zero share ("+7", "-0.3").
    QString CorrectionMmText(qsizetype row) const;
    QString AdjustedGhText(const FieldBook& book, qsizetype row) const {
        return AdjustedGh(book, row).ToText(decimals);
    }

  private:
    friend Adjustment AdjustFieldBook(const FieldBook&, const CheckResult&, QStringView);
    std::vector<qint32> setUpOfRow_;
};

// Adjusts the book on the known GH of its last point (the text as typed; empty: none). check is
// the book's own check result, with the closure on the same known height when one was asked for.
Adjustment AdjustFieldBook(const FieldBook& book, const CheckResult& check, QStringView knownGh);

// The adjusted table (成果表: 点名, 観測GH, 補正量, 調整GH) as report lines ended by '\n', or the
// reason there is none. Empty for NoKnownHeight.
QString AdjustmentReportText(const Adjustment& adjustment, const FieldBook& book);

// The book's cells with two more columns, 補正量 (mm) and 調整GH, for export.
CellTable AdjustedCells(const FieldBook& book, const Adjustment& adjustment);

}  // namespace kovanta
