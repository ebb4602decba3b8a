// An allowance of the form c·√S mm: the misclosure of a line on a known height (k·√S), the
// difference of a forward and a return run, a loop's or a route's closure against the limit of
// its levelling class. Every check that has one judges it here and shows it the same way.
#pragma once

#include <QString>

#include "core/decimal.h"

namespace kovanta {

enum class CheckVerdict;

// |valueMm| ≤ c·√S, judged exactly as valueMm² ≤ c²·S (a value on the limit holds, with no
// floating-point doubt); where the squares are beyond exact arithmetic, on the figures in binary
// floating point. A value that is itself beyond exact arithmetic cannot be judged. *allowedMm is
// set to c·√S (a negative length counting as none).
CheckVerdict JudgeRootAllowance(const Decimal& valueMm, const Decimal& coefficientMm,
                                const Decimal& lengthKm, double* allowedMm);

// The allowance as the reports and windows show it beside its value: to a tenth of a millimetre,
// or to as many decimals as the value shows when it shows more, and further still while the
// rounded figure would say the opposite of the verdict (a closure of 15.5 beside an allowance
// shown as 15.5 for one that failed reads as a contradiction; 15.49 does not). Rounded with
// halves away from zero on the shortest decimal form of the figure, as every figure is shown.
QString AllowanceShown(const Decimal& valueMm, double allowedMm, CheckVerdict verdict);

}  // namespace kovanta
