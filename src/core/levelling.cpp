#include "core/levelling.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/conversions.h"
#include "core/typednumber.h"

namespace kovanta {

namespace {

// Where exact arithmetic cannot hold the row, the echo shows the floating-point result of what
// was typed; an overflow shows the saturated value, never inf.
QString Echo(double result) {
    return GeneralNumberText(SaturateNumber(result));
}

// A height entry works out, as its echo shows it.
QString Echo(const Decimal& exact) {
    return GeneralNumberText(exact.ToDouble());
}

QString Thousandths(const QString& text) {
    return FormatThreeDecimals(ParseLeadingNumber(text));
}

// A typed reading as the book keeps it: its value (overflowed when exact arithmetic cannot hold
// it) and its cell, three decimals or the more it keeps.
struct Reading {
    const char* label;
    const QString& typed;
    Decimal value;
    QString Cell() const { return value.ToText(3); }
};

Reading ReadingOf(const char* label, const QString& text, const FieldBook& book) {
    Reading r{label, text, {}};
    if (!ReadLeadingDecimal(text, book.Resolution(), &r.value))
        r.value = Decimal::Overflow();
    return r;
}

// The typed text as a message quotes it: a long one by its two ends.
QString Quoted(const QString& typed) {
    const QString text = typed.trimmed();
    constexpr qsizetype kEnd = 12;
    if (text.size() <= 2 * kEnd + 6)
        return text;
    return text.first(kEnd) + QStringLiteral("…（%1 文字）…").arg(text.size()) + text.last(kEnd);
}

// Why the row cannot be recorded, or nothing: the first reading, then the first height (named
// with what it is worked out from), that exact arithmetic cannot hold.
QString Refusal(std::initializer_list<const Reading*> readings,
                std::initializer_list<std::pair<const char*, const Decimal*>> heights) {
    for (const Reading* r : readings)
        if (r->value.Overflowed())
            return QStringLiteral("%1「%2」は桁数が多すぎて記録できません。")
                .arg(QString::fromUtf8(r->label), Quoted(r->typed));
    for (const auto& [what, height] : heights)
        if (height->Overflowed())
            return QStringLiteral("%1が桁数が多すぎて計算できないため、記録できません。")
                .arg(QString::fromUtf8(what));
    return {};
}

}  // namespace

// A book of three decimals (every book typed at the screens) echoes the sum or difference of the
// numbers as typed, every decimal typed shown; the row keeps the readings to three decimals. A
// book of finer decimals echoes the height it will record, the readings kept to its decimals.
static bool EchoesAsTyped(const FieldBook& book) {
    return book.Resolution() <= 3;
}

QString BenchmarkIHEcho(const FieldBook& book, const QString& ghText, const QString& bsText) {
    if (EchoesAsTyped(book))
        return Echo(ParseLeadingNumber(ghText) + ParseLeadingNumber(bsText));
    const Decimal ih = ReadingOf("GH", ghText, book).value + ReadingOf("BS", bsText, book).value;
    if (!ih.Overflowed())
        return Echo(ih);
    return Echo(ParseLeadingNumber(ghText) + ParseLeadingNumber(bsText));
}

QString TurningPointGHEcho(const FieldBook& book, const QString& fsText) {
    if (EchoesAsTyped(book))
        return Echo(book.CurrentIH().ToDouble() - ParseLeadingNumber(fsText));
    const Decimal gh = book.CurrentIH() - ReadingOf("FS", fsText, book).value;
    if (!gh.Overflowed())
        return Echo(gh);
    return Echo(book.CurrentIH().ToDouble() - ParseLeadingNumber(fsText));
}

QString TurningPointIHEcho(const FieldBook& book, const QString& fsText, const QString& bsText) {
    if (EchoesAsTyped(book))
        return Echo(ParseLeadingNumber(TurningPointGHEcho(book, fsText)) +
                    ParseLeadingNumber(bsText));
    const Decimal ih = book.CurrentIH() - ReadingOf("FS", fsText, book).value +
                       ReadingOf("BS", bsText, book).value;
    if (!ih.Overflowed())
        return Echo(ih);
    return Echo(ParseLeadingNumber(TurningPointGHEcho(book, fsText)) + ParseLeadingNumber(bsText));
}

QString StationGHEcho(const FieldBook& book, const QString& fsText) {
    return TurningPointGHEcho(book, fsText);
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

RecordedRow RecordedBenchmark(const QString& name, const FieldBook& book, const QString& ghText,
                              const QString& bsText) {
    const Reading gh = ReadingOf("GH", ghText, book);
    const Reading bs = ReadingOf("BS", bsText, book);
    const Decimal ih = gh.value + bs.value;
    RecordedRow r;
    r.refusal = Refusal({&gh, &bs}, {{"IH（GH + BS）", &ih}});
    if (!r.Refused())
        r.row = {RowKind::Benchmark, {name, bs.Cell(), ih.ToText(3), QString(), gh.Cell()}};
    return r;
}

RecordedRow RecordedTurningPoint(const QString& name, const FieldBook& book, const QString& fsText,
                                 const QString& bsText) {
    const Reading fs = ReadingOf("FS", fsText, book);
    const Reading bs = ReadingOf("BS", bsText, book);
    const Decimal& setUp = book.CurrentIH();
    const Decimal gh = setUp - fs.value;
    const Decimal ih = gh + bs.value;
    RecordedRow r;
    r.refusal = Refusal(
        {&fs, &bs}, {{"器械高 IH", &setUp}, {"GH（IH − FS）", &gh}, {"新しい IH（GH + BS）", &ih}});
    if (!r.Refused())
        r.row = {RowKind::TurningPoint, {name, bs.Cell(), ih.ToText(3), fs.Cell(), gh.ToText(3)}};
    return r;
}

RecordedRow RecordedStation(const QString& noText, const FieldBook& book, const QString& fsText) {
    const Reading fs = ReadingOf("FS", fsText, book);
    const Decimal& setUp = book.CurrentIH();
    const Decimal gh = setUp - fs.value;
    RecordedRow r;
    r.refusal = Refusal({&fs}, {{"器械高 IH", &setUp}, {"GH（IH − FS）", &gh}});
    if (!r.Refused())
        r.row = {RowKind::Station,
                 {GeneralNumberText(ParseLeadingNumber(noText)), QString(), QString(), fs.Cell(),
                  gh.ToText(3)}};
    return r;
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
