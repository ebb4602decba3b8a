#include "ui/printout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringList>
#include <algorithm>
#include <string_view>

#include "core/celltable.h"
#include "core/correctiontext.h"
#include "core/fieldbook.h"
#include "formats/replacefile.h"
#include "formats/writefailure.h"
#include "ui/dialogs.h"
#include "ui/lineprinter.h"

namespace kovanta {

namespace {

constexpr int kTabColumns[] = {15, 30, 45, 60};

PrintResult PrintOneCopy(LinePrinter& printer, const CellTable& book,
                         const std::vector<Correction>& corrections, const QString& jobName,
                         const QDate& date, int copy, int copies, bool endDocument,
                         const PrintProgressFn& progress) {
    printer.SetCurrentY(1);

    PrintProgress state;
    state.copy = copy;
    state.copies = copies;
    state.rows = book.Rows();
    const auto goOn = [&](qsizetype rowsDone) {
        if (!progress)
            return true;
        state.rowsDone = rowsDone;
        state.pagesDone = printer.PageNo();
        return progress(state);
    };
    const auto stop = [&](PrintResult result) {
        printer.AbortDoc();
        return result;
    };

    if (!goOn(0))
        return stop(PrintResult::Cancelled);

    // A name longer than the line goes on under its own start.
    bool ok = printer.Print(u"     FILE NAME:");
    printer.SetContinuationColumn(printer.Column());
    ok = ok && printer.Print(jobName);
    printer.SetContinuationColumn(1);
    ok = ok && printer.EndLine() && printer.Print(u"          ") && printer.EndLine();
    for (qsizetype row = 0; ok && row < state.rows; ++row) {
        ok = printer.Print(u"     ") && printer.Print(book.Cell(row, 0));
        for (int col = 1; ok && col <= 4; ++col)
            ok = printer.Tab(kTabColumns[col - 1]) && printer.Print(book.Cell(row, col));
        ok = ok && printer.EndLine();
        if (ok && ((row + 1) % kProgressRowStep == 0 || row + 1 == state.rows) && !goOn(row + 1))
            return stop(PrintResult::Cancelled);
    }
    ok = ok && printer.Print(u"         ") && printer.EndLine() && printer.Print(u"     ") &&
         printer.Print(date.toString(u"yyyy/MM/dd")) && printer.EndLine();
    // A corrected book says so after its date: every change, the value before beside the value
    // after, so that the printout shows what the book first held.
    if (!corrections.empty()) {
        ok = ok && printer.Print(u"         ") && printer.EndLine() && printer.Print(u"     ") &&
             printer.Print(QStringLiteral("訂正（%1 件）").arg(corrections.size())) &&
             printer.EndLine();
        for (const Correction& c : corrections)
            ok = ok && printer.Print(u"     ") && printer.Print(CorrectionLine(c)) &&
                 printer.EndLine();
    }
    if (!ok)
        return stop(PrintResult::Failed);
    if (!endDocument)
        return PrintResult::Printed;
    return printer.EndDoc() ? PrintResult::Printed : PrintResult::Failed;
}

bool ForbiddenInFileName(char32_t c) {
    if (c < 0x20 || c == 0x7F)
        return true;
    return c < 0x80 && std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos;
}

}  // namespace

PrintResult PrintCopies(LinePrinter& printer, int copies, const PrintCopyFn& printCopy) {
    // A file holds one document: a second document would replace the first, so the copies
    // follow each other in it, each from a new page.
    const bool oneDocument = printer.WritesFile();
    copies = std::max(copies, 1);
    for (int copy = 1; copy <= copies; ++copy) {
        if (oneDocument && copy > 1 && !printer.PageBreak()) {
            printer.AbortDoc();
            return PrintResult::Failed;
        }
        const PrintResult result = printCopy(copy, !oneDocument || copy == copies);
        if (result != PrintResult::Printed) {
            printer.AbortDoc();
            return result;
        }
    }
    return PrintResult::Printed;
}

PrintResult PrintFieldBook(LinePrinter& printer, const FieldBook& book, const QString& jobName,
                           const QDate& date, const PrintProgressFn& progress) {
    return PrintOneCopy(printer, book.Cells(), book.Corrections(), jobName, date, 1, 1, true,
                        progress);
}

PrintResult PrintFieldBookCopies(LinePrinter& printer, const CellTable& book,
                                 const QString& jobName, int copies, const QDate& date,
                                 const PrintProgressFn& progress,
                                 const std::vector<Correction>& corrections) {
    copies = std::max(copies, 1);
    return PrintCopies(printer, copies, [&](int copy, bool endDocument) {
        return PrintOneCopy(printer, book, corrections, jobName, date, copy, copies, endDocument,
                            progress);
    });
}

PrintResult PrintFieldBookCopies(LinePrinter& printer, const FieldBook& book,
                                 const QString& jobName, int copies, const QDate& date,
                                 const PrintProgressFn& progress) {
    return PrintFieldBookCopies(printer, book.Cells(), jobName, copies, date, progress,
                                book.Corrections());
}

PrintResult PrintLinesCopies(LinePrinter& printer, const QStringList& lines, int copies,
                             const PrintProgressFn& progress) {
    copies = std::max(copies, 1);
    // Text that ends with a line end has no empty line after it.
    const qsizetype count =
        !lines.isEmpty() && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
    return PrintCopies(printer, copies, [&](int copy, bool endDocument) {
        printer.SetCurrentY(1);
        PrintProgress state;
        state.copy = copy;
        state.copies = copies;
        state.rows = count;
        for (qsizetype i = 0; i < count; ++i) {
            if (progress && i % kProgressRowStep == 0) {
                state.rowsDone = i;
                state.pagesDone = printer.PageNo();
                if (!progress(state))
                    return PrintResult::Cancelled;
            }
            if (!printer.Print(lines[i]) || !printer.EndLine())
                return PrintResult::Failed;
        }
        if (!endDocument)
            return PrintResult::Printed;
        return printer.EndDoc() ? PrintResult::Printed : PrintResult::Failed;
    });
}

QString WriteLinesPdf(const QString& path, const QString& title, const QStringList& lines) {
    if (const std::optional<ReplaceResult> refused = TargetProblem(WriteAction::Export, path))
        return refused->message;
    // Drawn into memory and written by the one routine every whole file goes through.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kovanta"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(600);
        LinePrinter printer(&writer);
        if (PrintLinesCopies(printer, lines, 1) != PrintResult::Printed)
            return QStringLiteral("PDF を作れませんでした。");
    }
    MemorySource source(bytes);
    const ReplaceResult result = ReplaceFile(WriteAction::Export, path, source);
    return result.Ok() ? QString() : result.message;
}

QString PrintFailureReason(const QPrinter& printer) {
    const QString file = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
        // The PDF engine keeps its file to itself: the reason is found from the file system.
        const QFile unopened(file);
        const WriteFailure failure = ClassifyWriteFailure(unopened, QFileInfo(file), 0);
        const QString why = failure.status != WriteStatus::WriteFailed
                                ? failure.reason
                                : QStringLiteral("ディスクがいっぱいか、書き込めない場所です。");
        return QStringLiteral("印刷できませんでした。PDF ファイル「%1」を書き込めません: %2")
            .arg(QDir::toNativeSeparators(file), why);
    }
    if (printer.printerName().isEmpty())
        return QStringLiteral("印刷できませんでした。使えるプリンタがありません。");
    return QStringLiteral(
               "印刷できませんでした。プリンタ「%1」に送れません。プリンタの状態を確かめてくだ"
               "さい。")
        .arg(printer.printerName());
}

QString PdfFileNameFor(const QString& jobName) {
    // The viewer's job name is the full path of the opened file.
    const QString base =
        QDir::isAbsolutePath(jobName) ? QFileInfo(jobName).completeBaseName() : jobName;

    // Long names are cut to stay well inside the 255 bytes a file name may have.
    constexpr qsizetype kMaxUtf8Bytes = 200;
    QString name;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < base.size(); ++i) {
        const QChar c = base[i];
        const bool pair =
            c.isHighSurrogate() && i + 1 < base.size() && base[i + 1].isLowSurrogate();
        const qsizetype size = pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        if (bytes + size > kMaxUtf8Bytes)
            break;
        bytes += size;
        if (pair) {
            name += c;
            name += base[++i];
        } else {
            name += ForbiddenInFileName(c.unicode()) ? QChar(u'_') : c;
        }
    }
    // No hidden file, and no name that Windows would trim to something else.
    name = name.trimmed();
    while (name.startsWith(u'.')) name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' ')) name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("fieldbook");
    return name + QStringLiteral(".pdf");
}

QString PreparePdfOutput(QPrinter& printer, const QString& jobName) {
    const QString fileName = PdfFileNameFor(jobName);
    printer.setDocName(fileName.chopped(4));
    // Setting an output file switches a printer to PDF, which would take the user's printer away
    // as the dialog's first choice; there the dialog proposes a file named after the document.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return {};
    // The folder the save dialogs start in too.
    const QString path = QDir(DefaultOutputFolder()).filePath(fileName);
    printer.setOutputFileName(path);
    return path;
}

}  // namespace kovanta
