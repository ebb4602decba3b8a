/*
 * Turns a typed correction into the text a cell records or the reason it is refused, and turns a
 * recorded Correction into the fields and the single line that the lists show. CorrectedCellText
 * first checks IsCorrectable. It sends the name column to CorrectedName and reads every other
 * column as a number kept to the book's resolution. CorrectionLine is built from FieldsOf, so both
 * forms of the list word each change the same way.
 */
#include "core/correctiontext.h"

#include "core/checks.h"
#include "core/conversions.h"
#include "core/fieldbook.h"
#include "core/typednumber.h"

namespace kovanta {

namespace {

// A name or a station's number as typed.
CorrectedText CorrectedName(RowKind kind, const QString& typed) {
    // A refused result keeps ok false and an empty text; callers tell the cases apart by ok, not
    // by the refusal text.
    CorrectedText r;
    if (typed.trimmed().isEmpty()) {
        r.refusal = QStringLiteral("名前を入力してください。");
        return r;
    }
    for (QChar c : typed) {
        // A line end or a tab in a name is invisible in the grid and breaks the saved file.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            r.refusal = QStringLiteral("名前に制御文字（改行やタブ）は使えません。");
            return r;
        }
    }
    r.ok = true;
    r.text = typed;
    Decimal number;
    // Only a station's number that reads as a typed number is rewritten, through its double value,
    // into the form entry gives it. Any other name keeps the exact typed text, including blanks at
    // either end, which were trimmed only for the blank check.
    if (kind == RowKind::Station && ReadTypedNumber(typed, &number) == TypedNumber::Ok)
        r.text = GeneralNumberText(number.ToDouble());
    return r;
}

}  // namespace

CorrectedText CorrectedCellText(RowKind kind, int column, const QString& typed,
                                QStringView recorded, int bookDecimals) {
    CorrectedText r;
    if (!IsCorrectable(kind, column)) {
        // IH and GH get a refusal naming the column, because they are computed from readings.
        // Every other uncorrectable column gets the general refusal.
        r.refusal = column == IhColumn || column == GhColumn
                        ? QStringLiteral("%1 は読み取り値から計算される値のため訂正できません。")
                              .arg(column == IhColumn ? QStringLiteral("IH") : QStringLiteral("GH"))
                        : QStringLiteral("この欄は訂正できません。");
        return r;
    }
    if (column == NameColumn)
        return CorrectedName(kind, typed);
    Decimal value;
    const TypedNumber read = ReadTypedNumber(typed, &value);
    if (read != TypedNumber::Ok) {
        r.refusal = TypedNumberProblem(read, typed);
        return r;
    }
    // Kept to the book's resolution, as entry keeps a reading, and written with the decimals of
    // the cell it replaces when that has more than three.
    Decimal old;
    // Worked numbers: a recorded "12.34500" has scale 5, so the correction is written with five
    // decimals. A recorded "1.2", or an empty or unreadable cell, gives three.
    const int decimals = Decimal::ParseStored(recorded, &old) == Decimal::ParseStatus::Ok
                             ? std::max(3, old.Scale())
                             : 3;
    // The rounding goes to the finer of the cell's decimals and the book's resolution, capped at
    // what Decimal can hold. The text is then written with at least the cell's decimals.
    const Decimal kept =
        value.RoundedTo(std::min(std::max(decimals, bookDecimals), Decimal::kMaxScale));
    if (kept.Overflowed()) {
        r.refusal = QStringLiteral("「%1」は桁数が多すぎます。").arg(typed);
        return r;
    }
    r.ok = true;
    r.text = kept.ToText(decimals);
    return r;
}

CorrectionFields FieldsOf(const Correction& c) {
    CorrectionFields f;
    // The row is the one counted when the change was made, not liveRow, so the list keeps showing
    // where the change happened even after rows moved.
    f.row = QString::number(c.row);
    f.name = c.name;
    f.when = c.when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    switch (c.kind) {
        case Correction::Kind::Changed:
            f.what = ColumnLabel(c.column);
            // An empty cell before or after is shown with a placeholder, so a blanked cell is not
            // a blank field in the list.
            f.before = c.before.isEmpty() ? QStringLiteral("（空欄）") : c.before;
            f.after = c.after.isEmpty() ? QStringLiteral("（空欄）") : c.after;
            break;
        case Correction::Kind::Removed:
            f.what = QStringLiteral("中間点を削除");
            f.before = c.before;
            f.after = QStringLiteral("（削除）");
            break;
        case Correction::Kind::Inserted:
            f.what = QStringLiteral("中間点を挿入");
            f.before = QStringLiteral("（なし）");
            f.after = c.after;
            break;
        case Correction::Kind::Recomputed:
            f.what = ColumnLabel(c.column) + QStringLiteral("（計算し直し）");
            f.before = c.before.isEmpty() ? QStringLiteral("（空欄）") : c.before;
            f.after = c.after.isEmpty() ? QStringLiteral("（空欄）") : c.after;
            break;
    }
    // The row was taken back by UNDO: a later reading under its number is another one.
    if (c.takenBack)
        f.what += QStringLiteral("（行を取り消し）");
    return f;
}

QString StationValuesText(QStringView fs, QStringView gh) {
    // Both values are filled in one arg call, so a '%' sign inside fs is not taken as a
    // placeholder for gh.
    return QStringLiteral("FS %1  GH %2").arg(fs, gh);
}

QString CorrectionLine(const Correction& c) {
    // Only the one-line form puts a placeholder in for an empty name; FieldsOf leaves the name
    // empty.
    const CorrectionFields f = FieldsOf(c);
    return QStringLiteral("行 %1  %2  %3  %4 → %5  %6")
        .arg(f.row, f.name.isEmpty() ? QStringLiteral("名前なし") : f.name, f.what, f.before,
             f.after, f.when);
}

}  // namespace kovanta
