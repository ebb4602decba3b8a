// A number as a person types it where an exact value is asked for outside the entry screens: the
// command-line options and the start height of an imported line.
#pragma once

#include <QString>
#include <QStringView>

#include "core/decimal.h"

namespace kovanta {

struct TypedNumber {
    enum class Status {
        Ok,
        NotNumber,  // anything but a sign, digits and a point with digits after it
        TooLong,    // a number with more digits than exact arithmetic keeps
    };
    Status status = Status::NotNumber;
    QString text;  // the number in ASCII ("12.5" for "１２．５"), when Ok
    Decimal value;

    bool Ok() const { return status == Status::Ok; }
};

// An optional sign, digits, and optionally a point followed by digits; blanks around it are
// allowed. The input method's full-width digits, point and signs (and the minus sign U+2212) are
// read as their ASCII forms, so "１２．５" is 12.5. No exponent, no point without a digit on each
// side, no thousands separator: "1e3", ".5", "5." and "1,5" are not numbers.
TypedNumber ReadTypedNumber(QStringView typed);

}  // namespace kovanta
