// The forms engine: builds a real window from a screen definition, and the few control classes
// the definitions need beyond Qt's own.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "ui/screendef.h"

class QTabBar;

namespace kovanta {

class DialogInterface;

// Face names as the screens name them.
inline constexpr const char* kPGothicFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kPMinchoFace = "ＭＳ Ｐ明朝";

// Application-wide look: font substitutions for the Japanese faces, the Fusion style (which
// honours caption colours on buttons), the default control font. Safe to call repeatedly.
void InstallLook();

QColor ToColor(Palette p);
QFont ToFont(const FontDef& def, const QFont& inherited);

// Fills `window` with the controls of `def` and gives it the definition's caption, geometry,
// colours, window style and tab order. Timers are started.
void BuildScreen(QWidget& window, const ScreenDef& def, DialogInterface& dialogs);

// Moves a control to a new place in the tab order; the controls between its old and new place
// move one place on, as in any forms designer.
void SetTabIndex(QWidget& window, QObject& control, int index);
int TabIndexOf(const QObject& control);

// Gives the keyboard focus to the visible, enabled control with the lowest tab index that can
// take it.
void FocusFirstControl(QWidget& window);

// A text box for readings: no input method, so no Japanese conversion can be switched on.
class NumericLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit NumericLineEdit(QWidget* parent = nullptr);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
};

// The raised command button of the screens. Two habits must never record a row twice or a row
// nobody typed: a double click (the second click lands on whatever the first one brought up at
// the same place) and Enter on a focused button, which users of other platforms expect to press
// it. So a mouse press within the platform's double-click interval after the button came into
// view does nothing, the second click of a double click does nothing, and Return and Enter press
// the button exactly as Space does. The keyboard is never held back.
class Button3D : public QPushButton {
    Q_OBJECT
  public:
    explicit Button3D(const QString& caption, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    bool JustShown() const;
    QElapsedTimer shown_;
};

// The name box of an entry screen: an editable list whose text is recorded exactly as it stands,
// typed or chosen. Nothing the user did not choose replaces it: no completion from the list, no
// case-insensitive match on Enter, no list item brought in by the mouse wheel.
class NameBox : public QComboBox {
    Q_OBJECT
  public:
    explicit NameBox(QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A tab control whose pages cover the whole control, so that their children are placed
// relative to the control itself; the tab strip lies on top.
class TabControl : public QWidget {
    Q_OBJECT
  public:
    TabControl(const QStringList& captions, QWidget* parent = nullptr);
    QWidget* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    int CurrentPage() const;
    void SetCurrentPage(int index);
    QTabBar* Bar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Relayout();
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
};

}  // namespace kovanta
