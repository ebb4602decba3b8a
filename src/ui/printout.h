// The field book printout shared by the field book screen and the viewer: the job name, the
// table of a field book's rows in tab columns, and the date, as plain text lines.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QPrinter;

namespace kovanta {

class FieldBook;
class LinePrinter;

enum class PrintResult { Printed, Cancelled, Failed };

// How far a printout has got, for a progress dialog.
struct PrintProgress {
    int copy = 1;  // from 1
    int copies = 1;
    qsizetype rowsDone = 0;  // of this copy
    qsizetype rows = 0;      // rows a copy prints
    int pagesDone = 0;       // pages begun in this copy

    qint64 Done() const { return qint64(copy - 1) * rows + rowsDone; }
    qint64 Total() const { return qint64(copies) * rows; }
};
// Called before the first row, every kProgressRowStep rows and after the last row; returning
// false cancels the printout.
using PrintProgressFn = std::function<bool(const PrintProgress&)>;
inline constexpr qsizetype kProgressRowStep = 100;

// Prints one document: every row of book with
// jobName in the first line and date in the last, and ends the document. A cancel or a printer
// failure aborts the document.
PrintResult PrintFieldBook(LinePrinter& printer, const FieldBook& book, const QString& jobName,
                           const QDate& date, const PrintProgressFn& progress = {});

// Prints copies documents one after the other, each its own print job; into a file (PDF) the
// copies go one after the other into one document, each from a new page. The first copy that is
// cancelled or fails ends the printing: the copies after it are not begun (into a file, nothing
// is left).
PrintResult PrintFieldBookCopies(LinePrinter& printer, const FieldBook& book,
                                 const QString& jobName, int copies, const QDate& date,
                                 const PrintProgressFn& progress = {});

// File name (no folder) for a PDF of the field book of jobName: a typed job name as it is, the
// full path of an opened file by its base name, with the characters no file name may hold
// replaced by '_'.
QString PdfFileNameFor(const QString& jobName);

// Readies printer for "Print to File (PDF)": names the document after the job and, when the
// printer writes PDF (no system printer to print to), points the output at
// <documents folder>/PdfFileNameFor(jobName), creating the folder if missing. A system printer
// is left selected. Returns the output file set, or an empty text when none was.
QString PreparePdfOutput(QPrinter& printer, const QString& jobName);

}  // namespace kovanta
