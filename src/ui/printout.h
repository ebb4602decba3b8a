// The field book printout shared by the field book screen and the viewer: the job name, the
// table of a field book's rows in tab columns, and the date, as plain text lines.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPrinter;

namespace kovanta {

class CellTable;
struct Correction;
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

// Prints one document: every row of book with jobName in the first line and date after the rows
// (then, for a corrected book, the list of its corrections), and ends the document. A cancel or a
// printer failure aborts the document.
PrintResult PrintFieldBook(LinePrinter& printer, const FieldBook& book, const QString& jobName,
                           const QDate& date, const PrintProgressFn& progress = {});

// Prints copies documents one after the other, each its own print job; into a file (PDF) the
// copies go one after the other into one document, each from a new page. The first copy that is
// cancelled or fails ends the printing: the copies after it are not begun (into a file, nothing
// is left).
PrintResult PrintFieldBookCopies(LinePrinter& printer, const FieldBook& book,
                                 const QString& jobName, int copies, const QDate& date,
                                 const PrintProgressFn& progress = {});
// The same from the cells of a book and its corrections (copies a worker thread can read).
PrintResult PrintFieldBookCopies(LinePrinter& printer, const CellTable& book,
                                 const QString& jobName, int copies, const QDate& date,
                                 const PrintProgressFn& progress = {},
                                 const std::vector<Correction>& corrections = {});

// The one way copies are printed, shared by every printout: printCopy prints copy (from 1) and
// ends its document only when endDocument says so. Each copy is its own print job on a printer;
// into a file (PDF) one document holds every copy, each from a new page. The first copy that
// does not print ends the printing, and its document is aborted.
using PrintCopyFn = std::function<PrintResult(int copy, bool endDocument)>;
PrintResult PrintCopies(LinePrinter& printer, int copies, const PrintCopyFn& printCopy);

// Prints copies of plain text lines (a report), as PrintCopies prints copies; a last empty line
// (the text ended with a line end) is not printed. Progress counts lines.
PrintResult PrintLinesCopies(LinePrinter& printer, const QStringList& lines, int copies,
                             const PrintProgressFn& progress = {});

// Prints lines, as PrintLinesCopies prints them on paper, into a PDF file at path (titled title),
// replacing the file safely: an existing file stays as it was when anything fails. Empty when it
// was written, else the reason for the user. Needs a QGuiApplication (fonts), no display.
QString WriteLinesPdf(const QString& path, const QString& title, const QStringList& lines);

// Why printing on printer failed, for the user (Japanese): the PDF file that could not be
// written and why, or the printer that could not be reached.
QString PrintFailureReason(const QPrinter& printer);

// File name (no folder) for a PDF of the field book of jobName: a typed job name as it is, the
// full path of an opened file by its base name, with the characters no file name may hold
// replaced by '_'.
QString PdfFileNameFor(const QString& jobName);

// Readies printer for "Print to File (PDF)": names the document after the job and, when the
// printer writes PDF (no system printer to print to), points the output at
// DefaultOutputFolder()/PdfFileNameFor(jobName), where the save dialogs start too. A system
// printer is left selected. Returns the output file set, or an empty text when none was.
QString PreparePdfOutput(QPrinter& printer, const QString& jobName);

}  // namespace kovanta
