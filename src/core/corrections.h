// Corrections of a field book (訂正): a reading put right after it was recorded, the heights that
// follow from it worked out again, and the record of every change kept beside the book. A field
// book is a legal record: a correction never erases, so the value before stays readable in the
// list of corrections. This is the record and which cells may be corrected; the step that makes
// a correction and works the heights out again is in correctionstep.h, and the texts of
// corrections (what is recorded, why a correction is refused, how a list shows one) in
// correctiontext.h.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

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

}  // namespace kovanta
