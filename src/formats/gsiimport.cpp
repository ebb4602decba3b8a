/*
 * Gives a line's method kind and display name from its method code, and works out a line's set-up
 * count, end point, height difference and length from its shared record; a line without a record
 * counts as having no set-ups, a zero height difference and no length.
 */
#include "formats/gsiimport.h"

#include "formats/gsisetups.h"

namespace kovanta {

// Codes '1' to '4' give the four known kinds; any other character, a null QChar included, gives
// Other, and the code is kept for Name.
GsiMethod GsiMethod::FromCode(QChar code) {
    GsiMethod m;
    m.code = code;
    switch (code.unicode()) {
        case u'1':
            m.kind = Kind::BF;
            break;
        case u'2':
            m.kind = Kind::BFFB;
            break;
        case u'3':
            m.kind = Kind::aBF;
            break;
        case u'4':
            m.kind = Kind::aBFFB;
            break;
        default:
            m.kind = Kind::Other;
    }
    return m;
}

QString GsiMethod::Name() const {
    switch (kind) {
        case Kind::None:
            return {};
        case Kind::BF:
            return QStringLiteral("BF");
        case Kind::BFFB:
            return QStringLiteral("BFFB");
        case Kind::aBF:
            return QStringLiteral("aBF");
        case Kind::aBFFB:
            return QStringLiteral("aBFFB");
        case Kind::Other:
            break;
    }
    // Only Other reaches here: code '7' gives "方法コード 7".
    return QStringLiteral("方法コード %1").arg(code);
}

qsizetype GsiLevelLine::Setups() const {
    return record ? static_cast<qsizetype>(record->setups.size()) : 0;
}

QLatin1StringView GsiLevelLine::EndPoint() const {
    // With no set-ups the line ends at its start point; otherwise it ends at the last set-up's
    // fore point.
    return Setups() == 0 ? startPoint : record->setups.back().forePoint();
}

Decimal GsiLevelLine::HeightDifference() const {
    Decimal sum;
    if (!record)
        return sum;
    // Example: BS 1.500 with FS 1.200, then BS 0.800 with FS 1.000, gives 0.300 − 0.200 = 0.100.
    for (const GsiSetup& s : record->setups) sum += s.Backsight() - s.Foresight();
    return sum;
}

std::optional<Decimal> GsiLevelLine::Length() const {
    return record ? record->length : std::nullopt;
}

}  // namespace kovanta
