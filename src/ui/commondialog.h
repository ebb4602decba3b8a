// The invisible common dialog control of a screen: properties set before showing one of its
// forms (open, save, printer) and read after it. Cancel reaches the caller as a false result.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace kovanta {

class DialogInterface;

class CommonDialog : public QObject {
    Q_OBJECT
  public:
    CommonDialog(DialogInterface& dialogs, QWidget* owner);
    ~CommonDialog() override;

    // The file dialogs' filter in Qt's form, e.g. "Level Database(*.ldb)".
    QString NameFilter;
    QString FileName;
    int FromPage = 0;
    int ToPage = 0;
    int Copies = 1;

    bool ShowOpen();
    bool ShowSave();
    bool ShowPrinter();

    // The printer as the printer dialog left it (created on first use).
    QPrinter& Printer();

  private:
    DialogInterface& dialogs_;
    QWidget* owner_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace kovanta
