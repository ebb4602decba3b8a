#include "levelling/levelling.h"

#include <algorithm>

#include "levelling/conversions.h"
#include "platform/grid.h"

namespace kovanta {

namespace {

// Echoes show the exact result in general form; an overflow shows the saturated value, never inf.
QString Echo(double result) {
    return GeneralNumberText(SaturateNumber(result));
}

QString Thousandths(const QString& text) {
    return FormatThreeDecimals(ParseLeadingNumber(text));
}

// Scrolling makes the view place every row again (a pass over the whole table), so it is done
// once when control returns to the event loop, however many rows were appended meanwhile: an
// append then costs the same on a field book of any length. The paint that shows the new row
// comes after it (paints are posted at low priority).
void ScrollToNewestRowSoon(Grid& grid) {
    static const char* const kPending = "kovantaScrollPending";
    if (grid.property(kPending).toBool())
        return;
    grid.setProperty(kPending, true);
    QMetaObject::invokeMethod(
        &grid,
        [&grid] {
            grid.setProperty(kPending, false);
            grid.scrollToBottom();
        },
        Qt::QueuedConnection);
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

RowCells BenchmarkRow(const QString& name, const QString& bsText, const QString& ihCaption,
                      const QString& ghText) {
    return {name, Thousandths(bsText), Thousandths(ihCaption), std::nullopt, Thousandths(ghText)};
}

RowCells TurningPointRow(const QString& name, const QString& bsText, const QString& ihCaption,
                         const QString& fsText, const QString& ghCaption) {
    return {name, Thousandths(bsText), Thousandths(ihCaption), Thousandths(fsText),
            Thousandths(ghCaption)};
}

RowCells StationRow(const QString& noText, const QString& fsText, const QString& ghCaption) {
    return {GeneralNumberText(ParseLeadingNumber(noText)), std::nullopt, std::nullopt,
            Thousandths(fsText), Thousandths(ghCaption)};
}

void AppendFieldBookRow(Grid& grid, qsizetype& nextRow, const RowCells& cells) {
    grid.AddItem(QStringLiteral("1"));
    for (int col = 1; col <= 4; ++col) grid.SetColWidth(col, 1200);
    grid.SetRow(nextRow);
    for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
        const auto& cell = cells[static_cast<size_t>(col)];
        if (!cell)
            continue;
        grid.SetCol(col);
        grid.SetText(*cell);
    }
    ++nextRow;
    ScrollToNewestRowSoon(grid);
}

qint16 NextStationNumberAfter(const QString& noText) {
    // The row is already recorded, so the proposal never fails: one past the recorded number,
    // kept where 16 bits can hold it.
    const double whole = RoundHalfToEven(ParseLeadingNumber(noText));
    return static_cast<qint16>(std::clamp(whole, -32768.0, 32766.0) + 1.0);
}

}  // namespace kovanta
