// Export of a field book for a spreadsheet: CSV (RFC 4180) and Excel (.xlsx). Both write the book
// as it stands, header row first, every cell as recorded, and replace a file only once the new
// one is complete and read back (as saving a level database does); a failure leaves an existing
// file as it was and says why in a message for the user.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace kovanta {

class CellTable;

// Called every few thousand rows with the rows done out of total; returning false cancels.
using ExportProgress = std::function<bool(qsizetype done, qsizetype total)>;

enum class ExportFormat { Csv, Xlsx };
// The format a file name asks for by its extension (.csv, .xlsx, in any case); none otherwise.
std::optional<ExportFormat> ExportFormatForPath(const QString& path);

enum class CsvEncoding {
    Utf8WithBom,  // what a spreadsheet opens correctly with Japanese names
    Cp932,        // for older programs that read only Shift_JIS; no byte-order mark
};

enum class ExportStatus {
    Exported,
    Cancelled,      // the progress callback said stop; nothing was touched
    Refused,        // a cell cannot be written in the chosen form; nothing was touched
    BadName,        // empty path or a name the system does not accept
    IsFolder,       // the path names a folder
    FolderMissing,  // the folder to write in does not exist
    NoPermission,   // the folder or the existing file may not be written
    DiskFull,
    WriteFailed,     // any other failure while building or writing the file
    ReadBackFailed,  // written, but reading it back gave other bytes
};

// A cell that the chosen form cannot carry.
struct ExportRefusal {
    qsizetype row = -1;  // 0 is the header row
    int col = -1;
    QString text;
    char32_t character = 0;  // the character that has no form, when there is one
    QString reason;          // why, as the end of a sentence for the user

    // "3 行目の測点「…」は書き出せません: …。"
    QString Message() const;
};

struct ExportResult {
    ExportStatus status = ExportStatus::Exported;
    // For every status except Exported and ReadBackFailed an existing file at the path is exactly
    // as it was before the call.
    bool existingUnchanged = true;
    ExportRefusal refusal;  // for Refused
    QString message;        // for the user; empty when exported

    bool Ok() const { return status == ExportStatus::Exported; }
};

struct CsvEncoded {
    bool ok = false;
    bool cancelled = false;
    QByteArray bytes;       // the whole file when ok
    ExportRefusal refusal;  // when neither ok nor cancelled
};

// The CSV form of every row: fields quoted only when they hold a comma, a double quote, a line
// break, or a space or tab at either end (which some readers trim from bare fields); double
// quotes doubled; CR LF after every record. UTF-8 starts with a byte-order mark. Code page 932
// accepts its usual look-alikes (see cp932.h) and refuses the first cell, row by row, holding a
// character it does not have.
CsvEncoded EncodeCsv(const CellTable& cells, CsvEncoding encoding,
                     const ExportProgress& progress = {});

ExportResult ExportCsv(const QString& path, const CellTable& cells, CsvEncoding encoding,
                       const ExportProgress& progress = {});

// What goes into the .xlsx beside the cells.
struct XlsxDocument {
    QString jobName;     // names the sheet and the document (an opened file by its own name)
    QString sourcePath;  // the book's own file, if it has one; shown in the properties
    QDateTime exportedAt = QDateTime::currentDateTime();
};

// The sheet name Excel accepts for a job: the file name without folder and .ldb for an opened
// file, [ ] : * ? / \ replaced by _, no apostrophe at either end, at most 31 characters, never
// empty and never Excel's reserved "History".
QString XlsxSheetName(QStringView jobName);

// One sheet: the header row in bold and frozen; names as text; BS, IH, FS and GH as numbers in
// a three-decimal format when the text is a plain decimal number whose value a spreadsheet holds
// exactly (up to 15 significant digits; more decimals than three show as many), any other text
// as text; empty cells left empty; columns wide enough for their contents. Written row by row
// (libxlsxwriter's constant-memory mode) into a temporary file, checked, then put in place as a
// CSV file is.
ExportResult ExportXlsx(const QString& path, const CellTable& cells, const XlsxDocument& document,
                        const ExportProgress& progress = {});

}  // namespace kovanta
