// The parts the windows beside the screens (検算, 往復差) are built of, so that they look alike:
// the Gothic face, right-aligned selectable figures, reading boxes and bold command buttons.
#pragma once

#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace kovanta {

class CommonDialog;
class Program;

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
// Prints a window's report, one text line a printed line, through the print dialog (a PDF file
// named pdfName offered), with the progress window; the window is held open meanwhile, and a
// failure is said.
void PrintReportLines(Program& program, CommonDialog& dialog, QWidget& window,
                      const QString& pdfName, const QStringList& lines);

// A table whose columns are as wide as their widest cell or title, kept so as figures change, so
// that no figure is ever cut; the rows scroll.
void FitColumnsToContents(QTableView& table);
// The width the table needs to show its columns whole, with its frame and scroll bar.
int WholeColumnsWidth(const QTableView& table);

// The frame a window manager puts around window: its own once it is framed, else the larger of
// owner's and a usual title bar and border.
QMargins FrameAround(const QWidget& window, const QWidget& owner);
// The area windows may take on owner's screen (the desktop less panels); empty without a screen.
QRect AvailableArea(const QWidget& owner);
// Sets window's size and place so that, framed, it lies in the available area: no larger than
// the area allows (frame included), inside moved from at (where the frame's top left should go).
void FitInto(QWidget& window, const QRect& area, const QMargins& frame, QPoint at, QSize size);
// Sets window's geometry (inside its frame) now, and again once the window manager has framed
// it: a window just shown may be placed by the window manager after this request.
void SetGeometrySettled(QWidget& window, const QRect& inner);
// A window of owner's beside the program's screens: to their right where there is room, else
// where it covers the fewest of their buttons, its frame on the screen.
void PlaceBesideScreens(QWidget& window, const QWidget& owner);

}  // namespace kovanta
