// Saving a field book to a level database file and opening one, each in a single call that a
// click handler can make. Both return a result with a message for the user (Japanese, ready for
// a message box) instead of failing silently; the format itself is in ldbformat.h.
#pragma once

#include <QString>

#include "formats/ldbformat.h"
#include "formats/writefailure.h"

namespace kovanta {

class FieldBook;

struct LdbSaveResult {
    WriteStatus status = WriteStatus::Written;
    // For every status except Written and ReadBackFailed the file at the path, if there was one,
    // is exactly as it was before the call.
    bool existingUnchanged = true;  // false once an existing file has been replaced
    LdbCellRefusal refusal;         // for Refused
    QString message;                // for the user; empty when saved

    bool Ok() const { return status == WriteStatus::Written; }
};

// Saves rows 0..rows-1 (five cells each, read through cell) to path, as it stands: no extension
// is added. In this order:
//  1. every cell is checked and the whole file is built in memory; a refused cell stops the save
//     before any file is touched (the message names the row, the column and the reason);
//  2. the bytes are written to a temporary file beside path, which replaces path only once all
//     of it is written and flushed (QSaveFile), so an existing file is either replaced whole or
//     left byte for byte as it was;
//  3. the file is read back and compared with what was written, which was in turn checked to
//     read back as the cells of the book.
// The same book always gives the same bytes. Progress counts rows while the file is built.
LdbSaveResult SaveLevelDatabase(const QString& path, qsizetype rows, const LdbCellAccessor& cell,
                                const LdbProgress& progress = {});
// Every row of the book.
LdbSaveResult SaveLevelDatabase(const QString& path, const FieldBook& book,
                                const LdbProgress& progress = {});

enum class LdbOpenStatus {
    Opened,      // every record read
    Incomplete,  // the file ends inside a record; the complete records before it are in cells
    NotFound,
    IsFolder,
    CannotRead,  // no permission or a read error
    NotText,     // not a text file of this kind (binary, NUL bytes, mostly invalid bytes, or not
                 // a regular file)
    TooLarge,    // larger than any field book (kLdbMaxFileBytes)
    Empty,       // no field book in it (zero bytes or only blank lines)
    Cancelled,   // the progress callback said stop
};

// Far beyond the largest field book a grid can hold; a larger file is refused unread.
inline constexpr qsizetype kLdbMaxFileBytes = 256 * 1024 * 1024;

struct LdbOpenResult {
    LdbOpenStatus status = LdbOpenStatus::Opened;
    // Records, one row each (ready for GridModel::AppendRows). Filled for Opened and Incomplete,
    // empty otherwise.
    CellTable cells{kLdbColumns};
    // Bytes that were not valid code page 932 and show as U+FFFD (with Opened or Incomplete).
    qsizetype invalidSequences = 0;
    // For Incomplete: 1-based line where the cut-short record starts, the file's last line, and
    // how many of its five fields were there.
    qsizetype brokenRecordLine = 0;
    qsizetype lastLine = 0;
    int brokenRecordFields = 0;
    QString message;  // for the user: why it failed or what is missing; empty when Opened
    QString warning;  // for the user: invalid bytes were replaced; empty when there were none

    qsizetype Records() const { return cells.Rows(); }
    QString Cell(qsizetype record, int col) const { return cells.Text(record, col); }
    // Records came back (all of them, or those before an incomplete one).
    bool HasRecords() const { return cells.Rows() > 0; }
};

// Reads the whole file at once, decodes it once and splits it in one pass. Progress counts
// characters of the decoded text.
LdbOpenResult OpenLevelDatabase(const QString& path, const LdbProgress& progress = {});

}  // namespace kovanta
