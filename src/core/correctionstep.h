// A correction step made on any store of rows: the running book's cell table, or the rows the
// recovery journal brings back. One rule for both, so a restored job is the job that was left.
// With it the chain of heights that a step works out again from the readings.
#pragma once

#include <QStringView>
#include <algorithm>
#include <vector>

#include "core/corrections.h"
#include "core/correctiontext.h"
#include "core/decimal.h"
#include "core/fieldbook.h"

namespace kovanta {

// A stored cell read as a number the checks would accept; false for anything else.
inline bool ReadStoredNumber(QStringView cell, Decimal* out) {
    return Decimal::ParseStored(cell, out) == Decimal::ParseStatus::Ok;
}

// Works out the heights of a run of rows again from their readings, row after row, in exact
// decimal arithmetic: a benchmark's IH = GH + BS, a turning point's GH = set-up IH − FS and IH
// = GH + BS, a station's GH = set-up IH − FS. A result is written with three decimals, or with
// more when its readings have more; a cell whose value does not change keeps its text. Where a
// reading is no number the row's own recorded heights stand and the line goes on from them.
class HeightChain {
  public:
    // setupIh: the IH cell of the set-up the first row is read from; empty or no number when
    // there is none. write false: the heights are worked out to learn whether they fit (see
    // Overflowed), and no cell is pointed anywhere.
    explicit HeightChain(QStringView setupIh, bool write = true);

    // Works out one row. Cells are the row's five cells; *ih and *gh are pointed at the new
    // texts where they change (valid until the next call), else left alone.
    void Next(RowKind kind, QStringView bs, QStringView fs, QStringView* ih, QStringView* gh);
    // The set-up the next row is read from is known.
    bool HasSetUp() const { return ihOk_; }
    // A height was beyond exact arithmetic (its cell was left as it was).
    bool Overflowed() const { return overflowed_; }
    // The longest text of a height written so far: a bound on how wide the book's figures grew.
    int LongestText() const { return longest_; }

  private:
    // The result, or the cell's own value when that is the same number; returns whether the
    // cell changes.
    bool Put(const Decimal& value, QStringView* cell, char16_t* buffer);

    Decimal ih_;
    bool ihOk_ = false;
    bool write_ = true;
    bool overflowed_ = false;
    int longest_ = 0;
    char16_t ihText_[Decimal::kMaxTextChars];
    char16_t ghText_[Decimal::kMaxTextChars];
};

// Store: RowCount(), Kind(row), Cell(row, col) -> QStringView, SetCell(row, col, text),
// RemoveRow(row), InsertStation(row, number, fs), WorkOutFrom(row) -> the last row looked at.
// Makes the step and adds it to list; false, with nothing changed, when the step does not fit
// the rows. *setUpChanged tells whether entry must go on from another instrument height.
template <class Store>
bool MakeCorrectionStep(Store& store, std::vector<Correction>& list, const CorrectionStep& step,
                        qsizetype* lastChanged, bool* setUpChanged) {
    const qsizetype rows = store.RowCount();
    *setUpChanged = false;
    *lastChanged = step.row;
    Correction c;
    c.kind = step.kind;
    c.row = step.row;
    c.when = step.when;
    switch (step.kind) {
        case Correction::Kind::Changed: {
            if (step.row < 1 || step.row >= rows ||
                !IsCorrectable(store.Kind(step.row), step.column))
                return false;
            c.column = step.column;
            c.name = store.Cell(step.row, NameColumn).toString();
            c.before = store.Cell(step.row, step.column).toString();
            c.after = step.text;
            c.liveRow = step.row;
            store.SetCell(step.row, step.column, step.text);
            if (step.column != NameColumn) {
                *setUpChanged = store.Kind(step.row) != RowKind::Station;
                *lastChanged = store.WorkOutFrom(step.row);
            }
            break;
        }
        case Correction::Kind::Removed: {
            if (step.row < 1 || step.row >= rows || store.Kind(step.row) != RowKind::Station)
                return false;
            c.name = store.Cell(step.row, NameColumn).toString();
            c.before =
                StationValuesText(store.Cell(step.row, FsColumn), store.Cell(step.row, GhColumn));
            store.RemoveRow(step.row);
            for (Correction& other : list) {
                if (other.liveRow == step.row)
                    other.liveRow = -1;
                else if (other.liveRow > step.row)
                    --other.liveRow;
            }
            break;
        }
        case Correction::Kind::Inserted: {
            // After the benchmark at the earliest: a station needs a set-up to be read from.
            if (step.row < 2 || step.row > rows)
                return false;
            store.InsertStation(step.row, step.text, step.fs);
            for (Correction& other : list)
                if (other.liveRow >= step.row)
                    ++other.liveRow;
            store.WorkOutFrom(step.row);
            c.name = step.text;
            c.after =
                StationValuesText(store.Cell(step.row, FsColumn), store.Cell(step.row, GhColumn));
            c.liveRow = step.row;
            break;
        }
        case Correction::Kind::Recomputed: {
            if (step.row < 1 || step.row >= rows || store.Kind(step.row) == RowKind::Header)
                return false;
            // A station's GH follows from its set-up alone; a set-up's heights carry on to the
            // end of the line.
            const bool station = store.Kind(step.row) == RowKind::Station;
            const qsizetype stop = station ? step.row + 1 : rows;
            std::vector<QString> was;
            was.reserve(static_cast<size_t>(2 * (stop - step.row)));
            for (qsizetype r = step.row; r < stop; ++r) {
                was.push_back(store.Cell(r, IhColumn).toString());
                was.push_back(store.Cell(r, GhColumn).toString());
            }
            *lastChanged = store.WorkOutFrom(step.row);
            c.kind = Correction::Kind::Recomputed;
            const size_t first = list.size();
            for (qsizetype r = step.row; r < stop; ++r) {
                for (int col : {IhColumn, GhColumn}) {
                    const QString& before =
                        was[static_cast<size_t>(2 * (r - step.row) + (col == GhColumn))];
                    if (store.Cell(r, col) == before)
                        continue;
                    c.row = c.liveRow = r;
                    c.column = col;
                    c.name = store.Cell(r, NameColumn).toString();
                    c.before = before;
                    c.after = store.Cell(r, col).toString();
                    list.push_back(c);
                }
            }
            // Nothing to put right: the rows already agree with their readings.
            if (list.size() == first)
                return false;
            *setUpChanged = !station;
            return true;
        }
    }
    list.push_back(std::move(c));
    return true;
}

// The IH cell of the set-up a reading in row is read from, of any store as above.
template <class Store>
QStringView SetUpIhOf(const Store& store, qsizetype row) {
    for (qsizetype r = std::min(row, store.RowCount()) - 1; r >= 1; --r) {
        const RowKind kind = store.Kind(r);
        if (kind == RowKind::Benchmark || kind == RowKind::TurningPoint)
            return store.Cell(r, IhColumn);
    }
    return {};
}

// HeightChain's work, here where the row kinds are known, so that a store's pass over its rows
// takes it inline.

// A stored cell's form, read without its value: whether it is a stored number (as
// Decimal::ParseStored reads one), its decimals, and whether it is spelled as Decimal::WriteText
// spells its number with those decimals (three or more, no leading zero, no minus zero). Two
// texts of that spelling with the same decimals are the same number exactly when they are the
// same text, so a height worked out again is compared with its cell without reading the cell.
struct CellForm {
    bool number = false;
    bool plain = false;
    int scale = 0;
};

inline CellForm FormOf(QStringView cell) {
    CellForm form;
    const char16_t* p = cell.utf16();
    const char16_t* const end = p + cell.size();
    const bool negative = p != end && *p == u'-';
    if (negative)
        ++p;
    const char16_t* const first = p;
    const char16_t* point = nullptr;
    bool nonZero = false;
    for (; p != end; ++p) {
        const unsigned digit = unsigned(*p) - u'0';
        if (digit < 10)
            nonZero |= digit != 0;
        else if (*p == u'.' && !point)
            point = p;
        else
            return form;
    }
    const qsizetype digits = (end - first) - (point ? 1 : 0);
    if (digits == 0 || digits > 38 || (point && (point == first || point == end - 1)))
        return form;
    const qsizetype whole = (point ? point : end) - first;
    form.number = true;
    form.scale = point ? static_cast<int>(end - point - 1) : 0;
    form.plain = form.scale >= 3 && !(whole > 1 && *first == u'0') && !(negative && !nonZero);
    return form;
}

inline HeightChain::HeightChain(QStringView setupIh, bool write) : write_(write) {
    ihOk_ = ReadStoredNumber(setupIh, &ih_);
}

inline bool HeightChain::Put(const Decimal& value, QStringView* cell, char16_t* buffer) {
    if (value.Overflowed()) {
        overflowed_ = true;
        return false;
    }
    if (!write_)
        return false;
    const QStringView old = *cell;
    const char16_t* was = old.utf16();
    const qsizetype size = old.size();
    // Three decimals, as entry writes them, unless the cell has more. A cell ending in a point
    // and three digits has three when it is a number at all, and takes three when it is none;
    // only another cell needs reading through.
    const bool threeDecimals =
        size >= 5 && was[size - 4] == u'.' && unsigned(was[size - 3] - u'0') < 10 &&
        unsigned(was[size - 2] - u'0') < 10 && unsigned(was[size - 1] - u'0') < 10;
    CellForm form;
    if (!threeDecimals)
        form = FormOf(old);
    const int decimals =
        threeDecimals || !form.number ? 3 : std::min(form.scale, Decimal::kMaxScale);
    const int length = value.WriteText(buffer, std::max(decimals, 3));
    longest_ = std::max(longest_, length);
    if (length == size) {
        // Compared here: a call to memcmp costs more than these few characters.
        int i = 0;
        while (i < length && buffer[i] == was[i]) ++i;
        if (i == length)
            return false;
    }
    // The same number spelled otherwise (fewer decimals, a leading zero, a minus zero) keeps its
    // spelling. Three decimals without a leading zero or a minus sign before a zero are spelled
    // as the result would be: a different text is a different number.
    const bool maybeSame =
        threeDecimals ? (was[0] == u'0' && was[1] != u'.') || (was[0] == u'-' && was[1] == u'0')
                      : form.number && !form.plain;
    Decimal stored;
    if (maybeSame && ReadStoredNumber(old, &stored) && stored.Compare(value) == 0)
        return false;
    *cell = QStringView(buffer, length);
    return true;
}

inline void HeightChain::Next(RowKind kind, QStringView bs, QStringView fs, QStringView* ih,
                              QStringView* gh) {
    Decimal b, f, g;
    bool ghOk = false;
    switch (kind) {
        case RowKind::Header:
            return;
        case RowKind::Station:
            if (ihOk_ && ReadStoredNumber(fs, &f))
                Put(ih_ - f, gh, ghText_);
            return;
        case RowKind::TurningPoint:
            if (ihOk_ && ReadStoredNumber(fs, &f)) {
                g = ih_ - f;
                ghOk = !g.Overflowed();
                Put(g, gh, ghText_);
            }
            [[fallthrough]];
        case RowKind::Benchmark: {
            // A new set-up: from its GH (worked out above for a turning point) and its BS.
            if (!ghOk)
                ghOk = ReadStoredNumber(*gh, &g);
            if (ghOk && ReadStoredNumber(bs, &b)) {
                const Decimal result = g + b;
                Put(result, ih, ihText_);
                if (!result.Overflowed()) {
                    ih_ = result;
                    ihOk_ = true;
                    return;
                }
            }
            // The row's own IH stands, as recorded.
            ihOk_ = ReadStoredNumber(*ih, &ih_);
            return;
        }
    }
}

}  // namespace kovanta
