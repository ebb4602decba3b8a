#include "fieldbook/printbutton.h"

#include <QDate>
#include <QPrinter>

#include "fieldbook/printout.h"
#include "platform/commondialog.h"
#include "platform/lineprinter.h"
#include "platform/progresswindow.h"

namespace kovanta {

void RunPrintButton(QWidget* screen, CommonDialog& dialog, const Grid& grid, qsizetype rows,
                    const QString& jobName) {
    PreparePdfOutput(dialog.Printer(), jobName);
    if (!dialog.ShowPrinter()) return;
    ProgressWindow progress(screen, QStringLiteral("印刷しています…"));
    LinePrinter printer(&dialog.Printer());
    PrintFieldBookCopies(printer, grid, rows, jobName, std::max(1, dialog.Copies),
                         QDate::currentDate(), [&progress](const PrintProgress& p) {
                             return progress.Update(p.Done(), p.Total());
                         });
}

}  // namespace kovanta
