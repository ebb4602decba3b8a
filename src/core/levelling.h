// The arithmetic of a levelling line by the height-of-instrument method, the echoes the entry
// screens show while the user types, and the rows they record into the field book.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/fieldbook.h"

namespace kovanta {

// Echo texts (what the entry screens put into their echo labels), in GeneralNumberText's form.
// In a book of three decimals (every book typed at the screens) an echo is the exact sum or
// difference of the numbers as typed, every decimal typed shown, from the set-up's IH. In a book
// continued from a file with finer decimals it is the height the row would be recorded with,
// worked out as the Recorded* functions below work it out, so that what is shown is what is
// recorded. Where that is beyond exact arithmetic (a reading of 1e308, which entry refuses to
// record) the echo is the floating-point result of what was typed, saturating at
// kSaturatedMagnitude.
QString BenchmarkIHEcho(const FieldBook& book, const QString& ghText, const QString& bsText);
QString TurningPointGHEcho(const FieldBook& book, const QString& fsText);
QString TurningPointIHEcho(const FieldBook& book, const QString& fsText, const QString& bsText);
QString StationGHEcho(const FieldBook& book, const QString& fsText);

// The rows the entry screens record: every number as FormatThreeDecimals of what was typed or
// echoed, a station's number as GeneralNumberText of its leading number.
FieldBookRow BenchmarkRow(const QString& name, const QString& bsText, const QString& ihCaption,
                          const QString& ghText);
FieldBookRow TurningPointRow(const QString& name, const QString& bsText, const QString& ihCaption,
                             const QString& fsText, const QString& ghCaption);
FieldBookRow StationRow(const QString& noText, const QString& fsText, const QString& ghCaption);

// A row as entry records it into a book, or why it cannot be recorded.
struct RecordedRow {
    FieldBookRow row;
    // Empty when the row can be recorded; else the message for the user, naming the reading or
    // the height that exact arithmetic cannot hold.
    QString refusal;
    bool Refused() const { return !refusal.isEmpty(); }
};

// The rows the entry screens record, worked out from what was typed and the book's set-up. Each
// typed reading is its leading number (as ParseLeadingNumber finds it) kept to the book's
// resolution, rounded with halves away from zero: three decimals in a book typed at the screens,
// as many as a book continued from a file has. Its cell shows it with three decimals or the more
// it has. IH and GH follow from those values in exact decimal arithmetic: IH = GH + BS and
// GH = IH − FS, with the set-up's IH exactly as its cell shows, each written with the decimals it
// has. The book so holds what it shows, and every figure in it follows to the last digit from the
// figures beside it. A reading or a height beyond exact arithmetic is refused, never recorded as
// another value.
RecordedRow RecordedBenchmark(const QString& name, const FieldBook& book, const QString& ghText,
                              const QString& bsText);
RecordedRow RecordedTurningPoint(const QString& name, const FieldBook& book, const QString& fsText,
                                 const QString& bsText);
RecordedRow RecordedStation(const QString& noText, const FieldBook& book, const QString& fsText);

// The station number proposed after a station recorded with this No. text (decided policy). The
// station row is already recorded by then, so a No. text that
// is no whole number in range never refuses anything: the number recorded in the cell,
// ParseLeadingNumber(noText), is rounded half to even, clamped into -32768..32766 and increased
// by 1. "5" gives 6, "2.5" gives 3, "" and "abc" give 1, "32767" and "99999" give 32767 (the top
// cannot be passed), "-40000" gives -32767. The result is always in range.
qint16 NextStationNumberAfter(const QString& noText);

// The same after a station named name, when the name is a number as ReadTypedNumber reads one
// (full-width digits are digits: "５" gives 6); nothing for a name that is no number ("BM2").
std::optional<qint16> NextStationNumberAfterName(QStringView name);
// The station proposed when entry goes on with a book: after its last numbered station, 0 when
// it has none.
qint16 NextStationNumberIn(const FieldBook& book);

}  // namespace kovanta
