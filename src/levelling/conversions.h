// Conversions between the texts typed, echoed and stored in the field book and the numbers the
// levelling arithmetic uses. All are locale-independent (the point is the only decimal separator)
// and never throw.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kovanta {

// The leading decimal number of a text, 0 when there is none. Spaces, tabs and line feeds are
// removed first wherever they stand.
double ParseLeadingNumber(QStringView text);

// General form, at most 15 significant digits; exponent form (1E-05, 1.5E+15) below 1E-4 and
// from 1E+15 on.
QString GeneralNumberText(double value);

// "0.000": three decimals, halves rounded away from zero on the decimal value.
QString FormatThreeDecimals(double value);

// A text read as a number and rounded to a whole number, halves to even, in -32768..32767;
// nothing when the text holds no number or the result is out of range.
std::optional<qint16> ParseWholeNumber(QStringView text);

}  // namespace kovanta
