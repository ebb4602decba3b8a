#include "core/levelling.h"

#include <algorithm>

#include "core/conversions.h"

namespace kovanta {

namespace {

// Echoes show the exact result in general form; an overflow shows the saturated value, never inf.
QString Echo(double result) {
    return GeneralNumberText(SaturateNumber(result));
}

QString Thousandths(const QString& text) {
    return FormatThreeDecimals(ParseLeadingNumber(text));
}

}  // namespace

QString BenchmarkIHEcho(const QString& ghText, const QString& bsText) {
    return Echo(ParseLeadingNumber(ghText) + ParseLeadingNumber(bsText));
}

QString TurningPointGHEcho(double currentIH, const QString& fsText) {
    return Echo(currentIH - ParseLeadingNumber(fsText));
}

QString TurningPointIHEcho(const QString& ghEchoCaption, const QString& bsText) {
    return Echo(ParseLeadingNumber(ghEchoCaption) + ParseLeadingNumber(bsText));
}

QString StationGHEcho(double currentIH, const QString& fsText) {
    return Echo(currentIH - ParseLeadingNumber(fsText));
}

FieldBookRow BenchmarkRow(const QString& name, const QString& bsText, const QString& ihCaption,
                          const QString& ghText) {
    return {RowKind::Benchmark,
            {name, Thousandths(bsText), Thousandths(ihCaption), QString(), Thousandths(ghText)}};
}

FieldBookRow TurningPointRow(const QString& name, const QString& bsText, const QString& ihCaption,
                             const QString& fsText, const QString& ghCaption) {
    return {RowKind::TurningPoint,
            {name, Thousandths(bsText), Thousandths(ihCaption), Thousandths(fsText),
             Thousandths(ghCaption)}};
}

FieldBookRow StationRow(const QString& noText, const QString& fsText, const QString& ghCaption) {
    return {RowKind::Station,
            {GeneralNumberText(ParseLeadingNumber(noText)), QString(), QString(),
             Thousandths(fsText), Thousandths(ghCaption)}};
}

qint16 NextStationNumberAfter(const QString& noText) {
    // The row is already recorded, so the proposal never fails: one past the recorded number,
    // kept where 16 bits can hold it.
    const double whole = RoundHalfToEven(ParseLeadingNumber(noText));
    return static_cast<qint16>(std::clamp(whole, -32768.0, 32766.0) + 1.0);
}

}  // namespace kovanta
