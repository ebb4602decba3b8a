#include "ui/printbutton.h"

#include <QDate>
#include <QPrinter>

#include "ui/commondialog.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"
#include "ui/progresswindow.h"

namespace kovanta {

void RunPrintButton(QWidget* screen, CommonDialog& dialog, const FieldBook& book,
                    const QString& jobName) {
    PreparePdfOutput(dialog.Printer(), jobName);
    if (!dialog.ShowPrinter())
        return;
    ProgressWindow progress(screen, QStringLiteral("印刷しています…"));
    LinePrinter printer(&dialog.Printer());
    PrintFieldBookCopies(
        printer, book, jobName, std::max(1, dialog.Copies), QDate::currentDate(),
        [&progress](const PrintProgress& p) { return progress.Update(p.Done(), p.Total()); });
}

}  // namespace kovanta
