#include "ui/commondialog.h"

#include <QPrinter>
#include <QWidget>

#include "ui/dialogs.h"

namespace kovanta {

CommonDialog::CommonDialog(DialogInterface& dialogs, QWidget* owner)
    : QObject(owner), dialogs_(dialogs), owner_(owner) {}

CommonDialog::~CommonDialog() = default;

bool CommonDialog::ShowOpen() {
    const auto name = dialogs_.OpenFileName(owner_, NameFilter, FileName);
    if (!name)
        return false;
    FileName = *name;
    return true;
}

bool CommonDialog::ShowSave() {
    const auto name = dialogs_.SaveFileName(owner_, NameFilter, FileName);
    if (!name)
        return false;
    FileName = *name;
    return true;
}

QPrinter& CommonDialog::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool CommonDialog::ShowPrinter() {
    QPrinter& printer = Printer();
    if (!dialogs_.SetUpPrinter(owner_, printer))
        return false;
    Copies = std::max(1, printer.copyCount());
    FromPage = printer.fromPage();
    ToPage = printer.toPage();
    // Each copy is printed as a document of its own, so the printer itself must make one.
    printer.setCopyCount(1);
    return true;
}

}  // namespace kovanta
