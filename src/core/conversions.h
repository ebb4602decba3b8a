// Conversions between the texts typed, echoed and stored in the field book and the numbers the
// levelling arithmetic uses. All are locale-independent (the point is the only decimal separator)
// and never throw.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kovanta {

// Values beyond the floating-point range (decided policy): a magnitude that overflows a double,
// typed or computed, saturates at this value, the largest 15-digit number that reads back finite
// (1.79769313486231E+308). ParseLeadingNumber saturates an overflowing number (1e400) and every
// number above this magnitude; the echoes saturate a sum or difference that overflows;
// GeneralNumberText and FormatThreeDecimals write a larger magnitude (an infinity included) as
// this value and NaN as 0.
// No text ever holds "inf" or "nan". A number too small for a double (1e-400) reads as 0.
inline constexpr double kSaturatedMagnitude = 1.79769313486231e308;

// value limited to -kSaturatedMagnitude..kSaturatedMagnitude (an infinity included); NaN is left
// as it is.
double SaturateNumber(double value);

// The nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives
// -2). A value too large to have a fraction, an infinity or NaN is returned as it is.
double RoundHalfToEven(double value);

// The leading decimal number of a text, 0 when there is none. Spaces, tabs and line feeds are
// removed first wherever they stand. A number is an optional sign, digits with at most one point
// among them (".5" and "5." count), and an optional exponent: E or D in either case, an optional
// sign and digits; an incomplete exponent ("1e", "1e+") leaves the mantissa alone.
double ParseLeadingNumber(QStringView text);

// General form, at most 15 significant digits; exponent form (1E-05, 1.5E+15) below 1E-4 and
// from 1E+15 on. The exact value is rounded to 15 digits with halves away from zero.
QString GeneralNumberText(double value);

// "0.000": three decimals, halves rounded away from zero on the decimal value. The value rounded
// is the shortest decimal that reads back as the double, so 1.0005 (as typed) gives "1.001". A
// value that rounds to zero is "0.000", never "-0.000".
QString FormatThreeDecimals(double value);

// A text read as a number and rounded to a whole number, halves to even, in -32768..32767;
// nothing when the text holds no number or the result is out of range. The number is the leading
// number of ParseLeadingNumber ("12abc" gives 12), but an empty text or one that does not begin
// with a number gives nothing rather than 0.
std::optional<qint16> ParseWholeNumber(QStringView text);

// True when a text is a plain decimal number ("99.250", "-0.5", "1E+15"), blanks around it
// allowed: the grid aligns such a cell at its point. Asked for every cell painted.
bool IsNumberText(QStringView text);

}  // namespace kovanta
