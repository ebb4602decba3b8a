#include "core/typednumber.h"

namespace kovanta {

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

TypedNumber ReadTypedNumber(QStringView typed) {
    QString ascii;
    ascii.reserve(typed.size());
    for (QChar c : typed.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            ascii += QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0E')
            ascii += u'.';
        else if (u == u'\uFF0D' || u == u'\u2212')
            ascii += u'-';
        else if (u == u'\uFF0B')
            ascii += u'+';
        else
            ascii += c;
    }
    TypedNumber result;
    qsizetype i = ascii.startsWith(u'-') || ascii.startsWith(u'+') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < ascii.size() && IsAsciiDigit(ascii[i])) ++i;
    if (i == digitsFrom)
        return result;
    if (i < ascii.size() && ascii[i] == u'.') {
        const qsizetype decimalsFrom = ++i;
        while (i < ascii.size() && IsAsciiDigit(ascii[i])) ++i;
        if (i == decimalsFrom)
            return result;
    }
    if (i != ascii.size())
        return result;
    if (Decimal::Parse(ascii, &result.value) != Decimal::ParseStatus::Ok) {
        result.status = TypedNumber::Status::TooLong;
        return result;
    }
    result.status = TypedNumber::Status::Ok;
    result.text = ascii;
    return result;
}

}  // namespace kovanta
