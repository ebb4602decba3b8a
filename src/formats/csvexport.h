// A field book as CSV (RFC 4180) for a spreadsheet, header row first, every cell as recorded.
#pragma once

#include <QByteArray>
#include <QString>

#include "formats/exportresult.h"

namespace kovanta {

class CellTable;

enum class CsvEncoding {
    Utf8WithBom,  // what a spreadsheet opens correctly with Japanese names
    Cp932,        // for older programs that read only Shift_JIS; no byte-order mark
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

// Builds the whole file in memory, then replaces path with it (see replacefile.h). A path that
// names the book's own file (sourcePath, when it has one) is refused.
ExportResult ExportCsv(const QString& path, const CellTable& cells, CsvEncoding encoding,
                       const ExportProgress& progress = {}, const QString& sourcePath = {});

}  // namespace kovanta
