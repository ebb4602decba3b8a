// The parts the windows beside the screens (検算, 往復差) are built of, so that they look alike:
// the Gothic face, right-aligned selectable figures, reading boxes and bold command buttons.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovanta {

QFont GothicFont(double points, bool bold = false);
// A figure: right-aligned, selectable for copying.
QLabel* ValueLabel(const char* name, QWidget* parent);
// A box for a typed figure (no input method, one line).
QLineEdit* InputBox(const char* name, QWidget* parent);
QPushButton* Button(const char* name, const QString& caption, QWidget* parent);

// Holds a window that deletes itself when closed open while work runs on its behalf (a dialog,
// a print or a file read waiting in a nested event loop): a close meanwhile (a timer, the
// program closing the windows of a job) would delete what the work still uses. A close asked
// for while held is made when the hold ends.
class CloseHold {
  public:
    explicit CloseHold(QWidget& window);
    ~CloseHold();
    CloseHold(const CloseHold&) = delete;
    CloseHold& operator=(const CloseHold&) = delete;

  private:
    class Filter;
    QPointer<QWidget> window_;
    Filter* filter_;
};

}  // namespace kovanta
