// The texts of corrections: what a typed correction records or why it is refused, and how the
// lists of corrections show each one. Apart from the rules in corrections.cpp, which the journal
// reader needs without the rest of the core.
#include "core/checks.h"
#include "core/conversions.h"
#include "core/corrections.h"
#include "core/fieldbook.h"

namespace kovanta {

bool ReadTypedNumber(const QString& typed, Decimal* out) {
    // A Japanese keyboard types full-width forms as readily as ASCII ones.
    QString text = typed;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x2212)  // minus sign
            c = QChar(u'-');
    }
    return Decimal::Parse(text, out) == Decimal::ParseStatus::Ok;
}

CorrectedText CorrectedCellText(RowKind kind, int column, const QString& typed,
                                QStringView recorded, int bookDecimals) {
    CorrectedText r;
    if (!IsCorrectable(kind, column)) {
        r.refusal = column == IhColumn || column == GhColumn
                        ? QStringLiteral("%1 は読み取り値から計算される値のため訂正できません。")
                              .arg(column == IhColumn ? QStringLiteral("IH") : QStringLiteral("GH"))
                        : QStringLiteral("この欄は訂正できません。");
        return r;
    }
    if (column == NameColumn && kind != RowKind::Station) {
        r.ok = true;
        r.text = typed;
        return r;
    }
    Decimal value;
    if (!ReadTypedNumber(typed, &value)) {
        r.refusal =
            QStringLiteral("「%1」は数値ではありません。数値だけを入力してください。").arg(typed);
        return r;
    }
    if (column == NameColumn) {
        // A station's number, as the station screen records it.
        r.ok = true;
        r.text = GeneralNumberText(value.ToDouble());
        return r;
    }
    // Kept to the book's resolution, as entry keeps a reading, and written with the decimals of
    // the cell it replaces when that has more than three.
    Decimal old;
    const int decimals = ReadStoredNumber(recorded, &old) ? std::max(3, old.Scale()) : 3;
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
    f.row = QString::number(c.row);
    f.name = c.name;
    f.when = c.when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    switch (c.kind) {
        case Correction::Kind::Changed:
            f.what = ColumnLabel(c.column);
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
    }
    return f;
}

QString CorrectionLine(const Correction& c) {
    const CorrectionFields f = FieldsOf(c);
    return QStringLiteral("行 %1  %2  %3  %4 → %5  %6")
        .arg(f.row, f.name.isEmpty() ? QStringLiteral("名前なし") : f.name, f.what, f.before,
             f.after, f.when);
}

}  // namespace kovanta
