#include "core/typednumber.h"

namespace kovanta {

QString AsciiForms(QStringView text) {
    QString ascii = text.toString();
    for (QChar& c : ascii) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x2212)
            c = QChar(u'-');
    }
    return ascii;
}

TypedNumber ReadTypedNumber(QStringView typed, Decimal* out) {
    const QString text = AsciiForms(typed).trimmed();
    if (text.isEmpty())
        return TypedNumber::Empty;
    qsizetype digits = 0;
    bool leading = true;  // still in the zeros before the first other digit
    qsizetype trailingZeros = 0;
    bool point = false;
    for (QChar c : text) {
        if (c == u'.') {
            point = true;
            trailingZeros = 0;
        } else if (c >= u'0' && c <= u'9') {
            if (leading && c == u'0')
                continue;
            leading = false;
            ++digits;
            trailingZeros = c == u'0' ? trailingZeros + 1 : 0;
        }
    }
    Decimal value;
    switch (Decimal::ParseStored(text, &value)) {
        case Decimal::ParseStatus::Ok:
            break;
        case Decimal::ParseStatus::TooLong:
            return TypedNumber::TooManyDigits;
        default:
            return TypedNumber::NotNumber;
    }
    if (digits - (point ? trailingZeros : 0) > kTypedNumberDigits)
        return TypedNumber::TooManyDigits;
    *out = value;
    return TypedNumber::Ok;
}

QString TypedNumberProblem(TypedNumber status, const QString& typed) {
    switch (status) {
        case TypedNumber::Ok:
            break;
        case TypedNumber::Empty:
            return QStringLiteral("値を入力してください。");
        case TypedNumber::NotNumber:
            return QStringLiteral(
                       "「%1」は数値ではありません。数字と小数点（と先頭の -）だけで入力して"
                       "ください。")
                .arg(typed);
        case TypedNumber::TooManyDigits:
            return QStringLiteral("「%1」は桁数が多すぎます（%2 桁まで）。")
                .arg(typed)
                .arg(kTypedNumberDigits);
    }
    return {};
}

}  // namespace kovanta
