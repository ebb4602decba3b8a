// The one reading of a number typed where the whole text must be the number (a correction, a
// station put in): the form the program writes, so that what is typed is what is recorded.
#pragma once

#include <QString>
#include <QStringView>

#include "core/decimal.h"

namespace kovanta {

// A Japanese keyboard types full-width forms as readily as ASCII ones: full-width digits,
// letters, point and signs, and the minus sign U+2212, as their ASCII forms. Nothing else changes.
QString AsciiForms(QStringView text);

// At most this many digits, leading zeros and zeros after the last decimal digit not counted:
// what the entry screens and a spreadsheet hold exactly.
inline constexpr int kTypedNumberDigits = 15;

enum class TypedNumber {
    Ok,
    Empty,          // nothing, or blanks only
    NotNumber,      // anything else than the form below
    TooManyDigits,  // a number with more than kTypedNumberDigits digits
};

// The text, with its full-width forms read as ASCII and blanks around it left out, must be an
// optional minus sign, digits, and optionally a point with digits on both sides ("101.5",
// "-0.25", "１．２"). A plus sign, an exponent ("1e3"), a point without a digit on one side
// (".5", "12.") or any other character make it no number.
TypedNumber ReadTypedNumber(QStringView typed, Decimal* out);

// Why a typed text is refused, for the user, naming the text; empty for Ok.
QString TypedNumberProblem(TypedNumber status, const QString& typed);

}  // namespace kovanta
