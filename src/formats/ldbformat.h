// The level database format: one field book cell a line, five lines a row, header row first, in
// code page 932 with CR LF after every line. These functions work on bytes in memory; opening and
// saving files (with their messages) is in ldbfile.h.
//
// Writing. Each cell is written bare when bare reads back the same, which is the case for every
// text the entry screens produce, so ordinary books are plain lines without quotes. Otherwise it
// is written inside double quotes when that reads back the same (a text with a comma, a text
// starting with a space or tab). A text that neither form carries is refused (see LdbRefusal); no
// character is ever escaped, doubled or altered, except the code page look-alikes of
// MapCp932Equivalents. The last cell of an all-empty last row is written as "" so that the row
// is not taken for trailing blank lines.
//
// Reading, one field at a time:
//  - spaces and tabs before a field are skipped (the writer therefore quotes a text that starts
//    with either);
//  - a field starting with a double quote runs to the next double quote on the same line (an
//    unclosed quote ends at the line end, so one stray quote never swallows the lines after it);
//    the rest of the line up to and including the next comma or line end is skipped;
//  - any other field runs up to the next comma or line end, which is consumed; spaces at its end
//    are kept;
//  - an empty line is an empty field; line ends may be CR LF, LF or CR; the end of the file also
//    ends a field.
// Five fields make a record. Blank lines (empty or only spaces and tabs) after the last complete
// record are ignored, as editors like to leave them; a record cut short by the end of the file
// is reported with the line where it started and the line where the file ended. So is the last
// record when the file's last line has no line end: every line written has one, so such a file
// was cut inside that line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>

#include "core/celltable.h"

namespace kovanta {

inline constexpr int kLdbColumns = 5;

// Read access to the cells being saved, e.g. the field book grid's CellView. A view only needs to
// stay valid until the next call.
using LdbCellAccessor = std::function<QStringView(qsizetype row, int col)>;

// Called every few thousand records with the work done so far out of total (units are the
// operation's own; total stays the same within one call). Returning false cancels.
using LdbProgress = std::function<bool(qsizetype done, qsizetype total)>;

// Why a cell text cannot be stored so that it reads back the same.
enum class LdbRefusal {
    None,
    LineBreak,             // CR or LF: would split the cell into two lines
    NulCharacter,          // U+0000: the file would no longer be text
    LeadingQuote,          // bare it would read as quoted; quoted it would end early
    QuoteAndComma,         // bare the comma splits it; quoted the quote ends it early
    QuoteAndLeadingSpace,  // bare the space is skipped; quoted the quote ends it early
    NoCodePageForm,        // a character that code page 932 does not have
};

struct LdbCellRefusal {
    LdbRefusal reason = LdbRefusal::None;
    qsizetype row = -1;      // grid row (0 is the header row)
    int col = -1;            // 0..4
    QString text;            // the cell text as given
    char32_t character = 0;  // the offending character for NoCodePageForm

    // "3 行目の測点「…」は保存できません: …。" for the user.
    QString Message() const;
};

// How one text would be stored: reason is None when it can be (quoted then says whether it is
// written inside double quotes).
struct LdbTextCheck {
    LdbRefusal reason = LdbRefusal::None;
    bool quoted = false;
    char32_t character = 0;
};
LdbTextCheck CheckLdbText(QStringView text);

struct LdbEncoded {
    bool ok = false;
    bool cancelled = false;
    QByteArray bytes;        // the whole file when ok
    LdbCellRefusal refusal;  // the first refused cell, row by row, when not ok and not cancelled
};

// Encodes rows 0..rows-1, five cells each. Checks every cell and stops at the first refused one.
// Progress counts rows.
LdbEncoded EncodeLevelDatabase(qsizetype rows, const LdbCellAccessor& cell,
                               const LdbProgress& progress = {});

enum class LdbParseStatus {
    Ok,          // every record complete (a file whose first record is no header is read too)
    Empty,       // no record at all: zero bytes, or nothing but blank lines
    NotText,     // NUL bytes, or more than a quarter of the characters are invalid sequences
    Incomplete,  // the complete records are in cells; the last record was cut short (or the
                 // file's last line has no line end)
    Cancelled,   // the progress callback said stop; cells is empty
};

struct LdbParsed {
    LdbParseStatus status = LdbParseStatus::Ok;
    CellTable cells{kLdbColumns};    // one row a complete record
    qsizetype invalidSequences = 0;  // bytes replaced by U+FFFD (a warning, not an error)
    // For Incomplete: 1-based line where the cut-short record starts, the last line of the file,
    // and how many of its five fields were there.
    qsizetype brokenRecordLine = 0;
    qsizetype lastLine = 0;
    int brokenRecordFields = 0;
    // For Incomplete: the record had all its fields, but the file stops inside its last line.
    bool lastLineCut = false;

    qsizetype Records() const { return cells.Rows(); }
    QString Cell(qsizetype record, int col) const { return cells.Text(record, col); }
};

// Decodes and splits a whole file in one pass; never fails on any bytes. Progress counts
// characters.
LdbParsed ParseLevelDatabase(QByteArrayView bytes, const LdbProgress& progress = {});
// The same, letting go of the bytes as soon as they are decoded (bytes is left empty), so that
// the bytes, the decoded text and the cells are never all held at once.
LdbParsed ParseLevelDatabase(QByteArray&& bytes, const LdbProgress& progress = {});

// Reads bytes as ParseLevelDatabase does, copying nothing: each complete record's five fields go
// to visit as views into the decoded text, valid during the call; visit returns false to stop.
// Returns the records read (those handed over, a record cut short not counted), or -1 when the
// bytes are not text of this kind.
using LdbRecordVisitor = std::function<bool(const std::array<QStringView, kLdbColumns>& fields)>;
qsizetype VisitLevelDatabase(QByteArrayView bytes, const LdbRecordVisitor& visit);

// A cell text short enough for a message box: its first line, at most 20 characters, "…"
// where it was cut.
QString CellTextForMessage(const QString& text);

}  // namespace kovanta
