// How the GSI reader keeps a line as it reads it (the reader's own; the import's users see
// gsiimport.h): a line of a hundred thousand set-ups is held whole before its book is made, so a
// set-up is kept in 48 bytes, its readings as 32-bit whole numbers of their unit and its two
// points as references to names kept once (gsinames.h); what only some lines have (intermediate
// sights, the instrument's figures) in lists of their own.
#pragma once

#include <QLatin1StringView>
#include <deque>
#include <optional>

#include "core/decimal.h"
#include "formats/gsiimport.h"
#include "formats/gsinames.h"

namespace kovanta {

// A value word as read: the whole number it holds in its unit.
struct GsiValueWord {
    qint64 units = 0;  // the whole number the word holds, in its unit
    int decimals = 3;  // of the word's unit
    int line = 0;      // 0: not in the file (a file of at most kGsiMaxFileBytes has fewer lines)
    bool Present() const { return line > 0; }
    // In metres (or feet), exactly.
    Decimal Value() const { return Decimal::FromScaled(units, decimals); }
};

// Point names are views into the file's names (GsiFile::names).
struct GsiIntermediate {
    QLatin1StringView point;
    GsiValueWord reading;
    GsiValueWord instrumentHeight;  // 83 on its block
};

// A set-up's readings, kept small: a line of a hundred thousand set-ups is held whole before its
// book is made.
struct GsiSetup {
    enum Slot { kB1, kF1, kB2, kF2 };
    GsiNameRef back;
    GsiNameRef fore;
    // The largest reading a set-up holds, in its unit; a larger one is refused as no staff
    // reading.
    static constexpr qint64 kMaxUnits = 2147483647;
    qint32 units[4] = {};  // by slot, in the unit of the reading's word
    qint8 decimals[4] = {};
    quint8 present = 0;     // a bit a slot
    int intermediates = 0;  // how many of GsiLineRecord::intermediates are its, after those before
    int firstLine = 0;

    QLatin1StringView backPoint() const { return back.View(); }
    QLatin1StringView forePoint() const { return fore.View(); }
    bool Has(Slot slot) const { return (present >> slot) & 1; }
    // A slot's reading; its line is the set-up's first (0 where the slot was not read).
    GsiValueWord Reading(Slot slot) const {
        return {units[slot], decimals[slot], Has(slot) ? firstLine : 0};
    }
    void Set(Slot slot, const GsiValueWord& v) {
        units[slot] = static_cast<qint32>(v.units);
        decimals[slot] = static_cast<qint8>(v.decimals);
        present = static_cast<quint8>(present | (1u << slot));
    }
    GsiValueWord b1() const { return Reading(kB1); }
    GsiValueWord f1() const { return Reading(kF1); }
    GsiValueWord b2() const { return Reading(kB2); }
    GsiValueWord f2() const { return Reading(kF2); }

    bool ReadTwice() const { return Has(kB2) || Has(kF2); }
    // The reading the book takes: one reading, or the exact mean of two.
    Decimal Backsight() const;
    Decimal Foresight() const;
};

// The sight distances (32) recorded with the open set-up's readings, by slot, until the set-up is
// followed by the next (or ends the line) and its length is added to the line's.
struct GsiSightDistances {
    qint32 units[4] = {};
    qint8 decimals[4] = {};
    quint8 present = 0;  // a bit a slot

    bool Has(GsiSetup::Slot slot) const { return (present >> slot) & 1; }
    // Every reading of the set-up has its distance.
    bool Cover(const GsiSetup& s) const { return (s.present & present) == s.present; }
    Decimal Of(GsiSetup::Slot slot) const {
        return Decimal::FromScaled(units[slot], decimals[slot]);
    }
    // The set-up's backsight distance plus its foresight distance, each the exact mean of two
    // where the sight was read twice; Cover(s) must hold.
    Decimal Length(const GsiSetup& s) const;
};

// The instrument's own figure for a set-up: the height of its foresight point (83), its station
// difference (571), their running sum (572) or the line's running length (574). One of each kind
// a set-up at most.
struct GsiInstrumentFigure {
    using What = GsiDisagreement::What;
    int setup = 0;  // into GsiLineRecord::setups
    What what = What::Height;
    GsiValueWord value;
};

// A line's set-ups and what goes with them, as read.
struct GsiLineRecord {
    GsiValueWord startHeight;  // 83 on the start point
    // Deques: a line of a hundred thousand set-ups grows them without moving what they hold
    // (and without the fresh pages a vector's every doubling takes).
    std::deque<GsiSetup> setups;
    std::deque<GsiIntermediate> intermediates;
    std::deque<GsiInstrumentFigure> instrument;  // in the order of their set-ups
    bool readTwice = false;                      // a set-up of the line is read twice
    // S: the sum of the set-ups' lengths; none when a reading has no distance.
    std::optional<Decimal> length;
    // The book's running length at each set-up with the instrument's own (574), in their order;
    // none where a reading so far has no distance. Only these are kept: a line of a hundred
    // thousand set-ups pays for its distances with no page of its own.
    struct RunningLength {
        int setup = 0;
        std::optional<Decimal> length;
    };
    std::deque<RunningLength> runningLengths;
};

}  // namespace kovanta
