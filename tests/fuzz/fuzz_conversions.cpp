// Any text through the number conversions the entry screens use, and any double (the raw bytes)
// through the two number formats. Nothing may crash or hang, no text may say inf or nan, and the
// formats keep their shapes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/conversions.h"

using namespace kovanta;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

bool NoInfOrNan(const QString& text) {
    return !text.contains(QLatin1String("inf"), Qt::CaseInsensitive) &&
           !text.contains(QLatin1String("nan"), Qt::CaseInsensitive);
}

int SignificantDigits(const QString& general) {
    int digits = 0;
    bool leading = true;
    for (QChar c : general) {
        if (c == u'E')
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// "-?d+.ddd"
bool ThreeDecimalsShape(const QString& text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype point = text.indexOf(u'.');
    if (point <= i || point != text.size() - 4)
        return false;
    for (qsizetype k = i; k < text.size(); ++k)
        if (k != point && !text[k].isDigit())
            return false;
    return text != QLatin1String("-0.000");
}

void CheckFormats(double value) {
    const QString general = GeneralNumberText(value);
    Check(NoInfOrNan(general), "general text without inf or nan");
    Check(SignificantDigits(general) <= 15, "at most 15 significant digits");
    const double back = ParseLeadingNumber(general);
    Check(std::isfinite(back), "general text reads back finite");
    if (std::isfinite(value) && std::fabs(value) >= 1e-300) {
        const double expected = SaturateNumber(value);
        Check(std::fabs(back - expected) <= std::fabs(expected) * 1e-14,
              "general text reads back within 15 digits");
    }

    const QString thousandths = FormatThreeDecimals(value);
    Check(NoInfOrNan(thousandths), "three decimals without inf or nan");
    Check(ThreeDecimalsShape(thousandths), "three decimals in the 0.000 pattern");

    const double rounded = RoundHalfToEven(value);
    if (std::isfinite(value))
        Check(std::fabs(rounded - value) <= 0.5, "rounding moves at most a half");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as typed text, read both ways a box can hold them.
    const QString utf8 =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString utf16(reinterpret_cast<const QChar*>(data),
                        static_cast<qsizetype>(size / sizeof(char16_t)));
    for (const QString& text : {utf8, utf16}) {
        const double value = ParseLeadingNumber(text);
        Check(std::isfinite(value), "a typed number is finite");
        Check(std::fabs(value) <= kSaturatedMagnitude, "a typed number is saturated");
        CheckFormats(value);
        const std::optional<qint16> whole = ParseWholeNumber(text);
        if (whole)
            Check(*whole == RoundHalfToEven(value), "whole number is the rounded leading number");
    }

    // The bytes as a double, which reaches NaN, infinities and subnormals too.
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        CheckFormats(value);
        const double saturated = SaturateNumber(value);
        Check(std::isnan(value) || std::fabs(saturated) <= kSaturatedMagnitude, "saturated");
    }
    return 0;
}
