#include "formats/gsisetups.h"

namespace kovanta {

namespace {

// The exact mean of two figures: a sum of two halved needs at most one more decimal.
Decimal MeanOfTwo(const Decimal& first, const Decimal& second) {
    return (first + second) * Decimal::FromScaled(5, 1);
}

// A sight's reading: one, or the mean of two where it was read twice.
Decimal Sight(const GsiValueWord& first, const GsiValueWord& second) {
    return second.Present() ? MeanOfTwo(first.Value(), second.Value()) : first.Value();
}

}  // namespace

Decimal GsiSetup::Backsight() const {
    return Sight(b1(), b2());
}

Decimal GsiSetup::Foresight() const {
    return Sight(f1(), f2());
}

Decimal GsiSightDistances::Length(const GsiSetup& s) const {
    // The distance of a sight read twice is the mean of its two readings' distances.
    const auto sight = [&](GsiSetup::Slot first, GsiSetup::Slot second) {
        return s.Has(second) ? MeanOfTwo(Of(first), Of(second)) : Of(first);
    };
    return sight(GsiSetup::kB1, GsiSetup::kB2) + sight(GsiSetup::kF1, GsiSetup::kF2);
}

}  // namespace kovanta
