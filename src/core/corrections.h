// Corrections of a field book (訂正): a reading put right after it was recorded, the heights that
// follow from it worked out again, and the record of every change kept beside the book. A field
// book is a legal record: a correction never erases, so the value before stays readable in the
// list of corrections.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <vector>

#include "core/decimal.h"

namespace kovanta {

enum class RowKind : quint8;

// One change made to the book after entry.
struct Correction {
    enum class Kind : quint8 {
        Changed,   // a cell was corrected
        Removed,   // a station was taken out
        Inserted,  // a station was put in
        // A height worked out again from the readings (高さを計算し直す): one entry for each IH or
        // GH cell that changed, so that a figure that did not agree stays in the record.
        Recomputed,
    };
    Kind kind = Kind::Changed;
    qsizetype row = 0;  // the row as the book counted when the change was made (benchmark 1)
    int column = 0;     // Changed: the column corrected
    QString name;       // the row's name or number when the change was made
    QString before;     // Changed: the cell as it was; Removed: the station's FS and GH
    QString after;      // Changed: the cell as corrected; Inserted: the station's FS and GH
    QDateTime when;     // local time of the change
    // Changed, Recomputed: where the cell is now; Inserted: where the station is now; -1 once
    // its row has gone.
    qsizetype liveRow = -1;
    // The row was taken back by UNDO (取り消し): the reading recorded later under the same row
    // number is another one.
    bool takenBack = false;
};

// UNDO took back the last row, row: its corrections stay in the list, marked as taken back.
inline void MarkRowTakenBack(std::vector<Correction>& list, qsizetype row) {
    for (Correction& c : list) {
        if (c.liveRow == row) {
            c.liveRow = -1;
            c.takenBack = true;
        }
    }
}

// One change as the journal keeps it and as it is applied: enough to make it again exactly.
struct CorrectionStep {
    Correction::Kind kind = Correction::Kind::Changed;
    qsizetype row = 0;  // Inserted: the row the new station becomes; Recomputed: the first row
    int column = 0;     // Changed
    QString text;       // Changed: the new cell text; Inserted: the station's number
    QString fs;         // Inserted: the station's FS
    QDateTime when;
};

// Whether a cell of a row of this kind may be corrected: the benchmark's GH and BS, a turning
// point's FS and BS, a station's FS, and every row's name or number. IH and computed GH follow.
bool IsCorrectable(RowKind kind, int column);

// The cell text a correction records, or the reason it is refused (in Japanese, naming the
// text). A reading must be a number as ReadTypedNumber reads it; it is kept to the book's
// resolution (bookDecimals; three for a book typed at the screens) as entry keeps it, and written
// with three decimals, or with as many as the cell it replaces has when that is more (a book read
// from a file). A name is text: any name that is not blank and has no control character, as
// typed (whether a file can hold it is for the file's writer to say); a station's number typed as
// a number is kept in the form entry gives it.
struct CorrectedText {
    bool ok = false;
    QString text;
    QString refusal;
};
CorrectedText CorrectedCellText(RowKind kind, int column, const QString& typed,
                                QStringView recorded, int bookDecimals = 3);

// A correction as the lists show it: row, name, what changed (a column, or 中間点を削除 /
// 中間点を挿入), value before, value after, time ("yyyy/MM/dd HH:mm:ss").
struct CorrectionFields {
    QString row, name, what, before, after, when;
};
CorrectionFields FieldsOf(const Correction& correction);
// The same on one line, for the printout and the 検算 report.
QString CorrectionLine(const Correction& correction);

// A station's cells as the list of corrections shows them ("FS 1.200  GH 98.300").
QString StationValuesText(QStringView fs, QStringView gh);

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

// A stored cell read as a number the checks would accept; false for anything else.
inline bool ReadStoredNumber(QStringView cell, Decimal* out) {
    return Decimal::ParseStored(cell, out) == Decimal::ParseStatus::Ok;
}

}  // namespace kovanta
