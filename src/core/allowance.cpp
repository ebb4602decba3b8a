#include "core/allowance.h"

#include <algorithm>
#include <cmath>

#include "core/checks.h"

namespace kovanta {

CheckVerdict JudgeRootAllowance(const Decimal& valueMm, const Decimal& coefficientMm,
                                const Decimal& lengthKm, double* allowedMm) {
    *allowedMm = coefficientMm.ToDouble() * std::sqrt(std::max(0.0, lengthKm.ToDouble()));
    if (valueMm.Overflowed())
        return CheckVerdict::CannotCheck;
    const Decimal value2 = valueMm * valueMm;
    const Decimal limit2 = coefficientMm * coefficientMm * lengthKm;
    if (!value2.Overflowed() && !limit2.Overflowed())
        return value2.Compare(limit2) <= 0 ? CheckVerdict::Holds : CheckVerdict::Fails;
    return std::abs(valueMm.ToDouble()) <= *allowedMm ? CheckVerdict::Holds : CheckVerdict::Fails;
}

QString AllowanceShown(const Decimal& valueMm, double allowedMm, CheckVerdict verdict) {
    const Decimal allowed = Decimal::FromDouble(allowedMm);
    if (allowed.Overflowed())
        return QStringLiteral("—");
    const Decimal magnitude = valueMm.Abs();
    const QString shownValue = valueMm.ToText(0);
    const qsizetype point = shownValue.indexOf(u'.');
    const int own = point < 0 ? 0 : static_cast<int>(shownValue.size() - point - 1);
    QString text;
    for (int decimals = std::max(1, own); decimals <= 12; ++decimals) {
        const Decimal shown = allowed.ScaledQuotient(1, 1, decimals);
        text = shown.ToText(decimals);
        if (shown.Overflowed())
            break;
        if ((magnitude.Compare(shown) <= 0) == (verdict == CheckVerdict::Holds))
            break;
    }
    return text;
}

}  // namespace kovanta
