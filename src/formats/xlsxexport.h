// A field book as an Excel workbook (.xlsx), written through libxlsxwriter (xlsxlibrary.h).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <vector>

#include "core/corrections.h"
#include "formats/exportresult.h"

namespace kovanta {

class CellTable;

// What goes into the .xlsx beside the cells.
struct XlsxDocument {
    QString jobName;     // names the sheet and the document (an opened file by its own name)
    QString sourcePath;  // the book's own file, if it has one; shown in the properties
    QDateTime exportedAt = QDateTime::currentDateTime();
    // The book's corrections; when there are any, a second sheet 「訂正」 lists them.
    std::vector<Correction> corrections{};
    // What the workbook holds, in its properties.
    QString subject = QStringLiteral("水準測量野帳");
};

// One sheet of a workbook of tables.
struct XlsxSheet {
    QString name;  // a name Excel takes (XlsxSheetName makes one of a job's name)
    const CellTable* cells = nullptr;  // the header row first
    // Columns written as text whatever they hold: a point named 1001 stays a name.
    std::vector<int> textColumns{0};
    // Figures show at least this many decimals (a field book's heights three), else as written.
    int leastDecimals = 3;
};

// The sheet name Excel accepts for a job: the file name without folder and .ldb for an opened
// file, [ ] : * ? / \ replaced by _, no apostrophe at either end, at most 31 characters, never
// empty and never Excel's reserved "History".
QString XlsxSheetName(QStringView jobName);

// One sheet: the header row in bold and frozen; names as text; BS, IH, FS and GH as numbers in
// a three-decimal format when the text is a plain decimal number whose value a spreadsheet holds
// exactly (up to 15 significant digits; more decimals than three show as many), any other text
// as text; empty cells left empty; columns wide enough for their contents. Written row by row
// (libxlsxwriter's constant-memory mode) into an unnamed file beside the target, checked, then
// put in place as a CSV file is. A path that names document.sourcePath is refused.
ExportResult ExportXlsx(const QString& path, const CellTable& cells, const XlsxDocument& document,
                        const ExportProgress& progress = {});

// Tables as one workbook, a sheet each in the order given (then 「訂正」 when the document has
// corrections), each sheet as ExportXlsx writes its one; written and put in place as it is.
ExportResult ExportXlsxSheets(const QString& path, const std::vector<XlsxSheet>& sheets,
                              const XlsxDocument& document, const ExportProgress& progress = {});

}  // namespace kovanta
