#include "core/levelling.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/typednumber.h"

namespace kovanta {

namespace {

// Echoes show the exact result in general form; an overflow shows the saturated value, never inf.
QString Echo(double result) {
    return GeneralNumberText(SaturateNumber(result));
}

QString Thousandths(const QString& text) {
    return FormatThreeDecimals(ParseLeadingNumber(text));
}

// A typed reading as its cell shows it, and the exact value of that cell (overflowed when the
// cell is beyond exact arithmetic).
struct Reading {
    QString cell;
    Decimal exact;
};

Reading ReadingOf(const QString& text) {
    Reading r{Thousandths(text), {}};
    if (Decimal::ParseStored(r.cell, &r.exact) != Decimal::ParseStatus::Ok)
        r.exact = Decimal::Overflow();
    return r;
}

// The cell of an exact result. Results of three-decimal cells have three decimals; a set-up IH
// given with more (only ever as a number, by a caller outside the screens) is rounded as every
// cell is.
QString CellOf(const Decimal& exact) {
    return exact.RoundedToMillimetres().ToText(3);
}

}  // namespace

QString BenchmarkIHEcho(const QString& ghText, const QString& bsText) {
    return Echo(ParseLeadingNumber(ghText) + ParseLeadingNumber(bsText));
}

QString TurningPointGHEcho(double currentIH, const QString& fsText) {
    return Echo(currentIH - ParseLeadingNumber(fsText));
}

QString TurningPointIHEcho(const QString& ghEchoCaption, const QString& bsText) {
    return Echo(ParseLeadingNumber(ghEchoCaption) + ParseLeadingNumber(bsText));
}

QString StationGHEcho(double currentIH, const QString& fsText) {
    return Echo(currentIH - ParseLeadingNumber(fsText));
}

FieldBookRow BenchmarkRow(const QString& name, const QString& bsText, const QString& ihCaption,
                          const QString& ghText) {
    return {RowKind::Benchmark,
            {name, Thousandths(bsText), Thousandths(ihCaption), QString(), Thousandths(ghText)}};
}

FieldBookRow TurningPointRow(const QString& name, const QString& bsText, const QString& ihCaption,
                             const QString& fsText, const QString& ghCaption) {
    return {RowKind::TurningPoint,
            {name, Thousandths(bsText), Thousandths(ihCaption), Thousandths(fsText),
             Thousandths(ghCaption)}};
}

FieldBookRow StationRow(const QString& noText, const QString& fsText, const QString& ghCaption) {
    return {RowKind::Station,
            {GeneralNumberText(ParseLeadingNumber(noText)), QString(), QString(),
             Thousandths(fsText), Thousandths(ghCaption)}};
}

FieldBookRow RecordedBenchmark(const QString& name, const QString& ghText, const QString& bsText) {
    const Reading gh = ReadingOf(ghText);
    const Reading bs = ReadingOf(bsText);
    const Decimal ih = gh.exact + bs.exact;
    return {
        RowKind::Benchmark,
        {name, bs.cell, ih.Overflowed() ? Thousandths(BenchmarkIHEcho(ghText, bsText)) : CellOf(ih),
         QString(), gh.cell}};
}

FieldBookRow RecordedTurningPoint(const QString& name, const FieldBook& book, const QString& fsText,
                                  const QString& bsText) {
    const Reading fs = ReadingOf(fsText);
    const Reading bs = ReadingOf(bsText);
    const QString ghEcho = TurningPointGHEcho(book.CurrentIH(), fsText);
    const Decimal exactGh = book.ExactCurrentIH() - fs.exact;
    const QString ghCell = exactGh.Overflowed() ? Thousandths(ghEcho) : CellOf(exactGh);
    // The new set-up stands on the GH as recorded.
    Decimal gh;
    if (exactGh.Overflowed() || Decimal::ParseStored(ghCell, &gh) != Decimal::ParseStatus::Ok)
        gh = Decimal::Overflow();
    const Decimal ih = gh + bs.exact;
    const QString ihCell =
        ih.Overflowed() ? Thousandths(TurningPointIHEcho(ghEcho, bsText)) : CellOf(ih);
    return {RowKind::TurningPoint, {name, bs.cell, ihCell, fs.cell, ghCell}};
}

FieldBookRow RecordedStation(const QString& noText, const FieldBook& book, const QString& fsText) {
    const Reading fs = ReadingOf(fsText);
    const Decimal gh = book.ExactCurrentIH() - fs.exact;
    return {RowKind::Station,
            {GeneralNumberText(ParseLeadingNumber(noText)), QString(), QString(), fs.cell,
             gh.Overflowed() ? Thousandths(StationGHEcho(book.CurrentIH(), fsText)) : CellOf(gh)}};
}

qint16 NextStationNumberAfter(const QString& noText) {
    // The row is already recorded, so the proposal never fails: one past the recorded number,
    // kept where 16 bits can hold it.
    const double whole = RoundHalfToEven(ParseLeadingNumber(noText));
    return static_cast<qint16>(std::clamp(whole, -32768.0, 32766.0) + 1.0);
}

std::optional<qint16> NextStationNumberAfterName(QStringView name) {
    Decimal number;
    if (ReadTypedNumber(name, &number) != TypedNumber::Ok)
        return std::nullopt;
    return NextStationNumberAfter(AsciiForms(name).trimmed());
}

qint16 NextStationNumberIn(const FieldBook& book) {
    for (qsizetype row = book.RowCount() - 1; row >= 1; --row) {
        if (book.Kind(row) != RowKind::Station)
            continue;
        if (const std::optional<qint16> next =
                NextStationNumberAfterName(book.Cell(row, NameColumn)))
            return *next;
    }
    return 0;
}

}  // namespace kovanta
