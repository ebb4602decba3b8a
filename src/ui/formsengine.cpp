#include "ui/formsengine.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTimer>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>

#include "ui/commondialog.h"
#include "ui/controls.h"
#include "ui/grid.h"
#include "ui/textfit.h"
#include "ui/windowmanager.h"

namespace kovanta {

namespace {

const char* const kTabIndexProperty = "kovantaTabIndex";

QRect TwipRect(const ControlDef& c) {
    return QRect(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width),
                 TwipsToPixels(c.height));
}

QFont PlatformDefaultFont() {
    QFont f(QString::fromUtf8(kPGothicFace));
    f.setPointSizeF(9);
    f.setBold(false);
    return f;
}

void SetRole(QWidget* w, QPalette::ColorRole role, Palette p) {
    if (p == Palette::Default)
        return;
    QPalette pal = w->palette();
    pal.setColor(role, ToColor(p));
    w->setPalette(pal);
}

// The tab order of a window: every control that has a tab index, in index order.
std::vector<QObject*> TabList(QWidget& window) {
    std::vector<QObject*> list;
    for (QObject* o : window.findChildren<QObject*>()) {
        if (o->property(kTabIndexProperty).isValid())
            list.push_back(o);
    }
    std::stable_sort(list.begin(), list.end(), [](QObject* a, QObject* b) {
        return a->property(kTabIndexProperty).toInt() < b->property(kTabIndexProperty).toInt();
    });
    return list;
}

QWidget* FocusTarget(QObject* o) {
    if (auto* tab = qobject_cast<TabControl*>(o))
        return tab->Bar();
    return qobject_cast<QWidget*>(o);
}

bool TakesFocus(QObject* o) {
    QWidget* w = FocusTarget(o);
    if (!w)
        return false;
    if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
        return false;
    return w->focusPolicy() != Qt::NoFocus;
}

void ApplyTabOrder(QWidget& window) {
    QWidget* previous = nullptr;
    for (QObject* o : TabList(window)) {
        if (!TakesFocus(o))
            continue;
        QWidget* w = FocusTarget(o);
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* ContainerFor(QWidget& window, const ControlDef& c) {
    if (!c.container)
        return &window;
    QObject* found = window.findChild<QObject*>(QString::fromUtf8(c.container));
    if (auto* tab = qobject_cast<TabControl*>(found))
        return tab->Page(std::max(0, c.page));
    if (auto* w = qobject_cast<QWidget*>(found))
        return w;
    qWarning("Control %s names an unknown container %s", c.name, c.container);
    return &window;
}

FittingLabel* MakeLabel(QWidget* parent, const ControlDef& c, const QFont& font) {
    auto* label = new FittingLabel(QString::fromUtf8(c.text ? c.text : ""), parent);
    label->setFont(ToFont(c.font, font));
    label->setAlignment((c.align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    const QPalette standard = QApplication::palette();
    // A label draws in the system's button colours unless it has colours of its own; it does
    // not take the screen's colours.
    pal.setColor(QPalette::WindowText, c.fore == Palette::Default
                                           ? standard.color(QPalette::ButtonText)
                                           : ToColor(c.fore));
    pal.setColor(QPalette::Window,
                 c.back == Palette::Default ? standard.color(QPalette::Button) : ToColor(c.back));
    label->setPalette(pal);
    label->setAutoFillBackground(!c.transparent);
    return label;
}

}  // namespace

void InstallLook() {
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitution(QString::fromUtf8(kPGothicFace), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QString::fromUtf8(kPMinchoFace), QStringLiteral("IPAPMincho"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setFont(PlatformDefaultFont());
}

QColor ToColor(Palette p) {
    const std::uint32_t v = PaletteValue(p);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

QFont ToFont(const FontDef& def, const QFont& inherited) {
    if (def.face == Face::Inherit)
        return inherited;
    QFont f(QString::fromUtf8(def.face == Face::PMincho ? kPMinchoFace : kPGothicFace));
    f.setPointSizeF(def.points);
    f.setWeight(def.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(def.italic);
    return f;
}

void BuildScreen(QWidget& window, const ScreenDef& def, DialogInterface& dialogs) {
    InstallLook();
    window.setObjectName(QString::fromUtf8(def.name));
    window.setWindowTitle(QString::fromUtf8(def.caption));
    if (def.border == Border::None) {
        window.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    } else {
        // A title bar with no buttons: no close box, no system menu, no minimise or maximise.
        window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    window.setFixedSize(TwipsToPixels(def.width), TwipsToPixels(def.height));
    window.move(TwipsToPixels(def.left), TwipsToPixels(def.top));
    window.setAutoFillBackground(true);
    // A name cut short shows whole on hover, whichever window the user is typing in.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    SetRole(&window, QPalette::Window, def.back);
    SetRole(&window, QPalette::WindowText, def.fore);
    const QFont screenFont = def.font.face == Face::Inherit
                                 ? QApplication::font()
                                 : ToFont(def.font, QApplication::font());
    window.setFont(screenFont);
    window.setEnabled(def.enabled);

    for (const ControlDef& c : def.controls) {
        QWidget* parent = ContainerFor(window, c);
        const QString name = QString::fromUtf8(c.name);
        QObject* made = nullptr;
        QWidget* widget = nullptr;
        switch (c.kind) {
            case Kind::Label:
                widget = MakeLabel(parent, c, screenFont);
                break;
            case Kind::TextBox: {
                QLineEdit* edit = c.imeOff ? new NumericLineEdit(parent) : new QLineEdit(parent);
                edit->setValidator(new BoxInput(c.imeOff, edit));
                edit->setFont(ToFont(c.font, screenFont));
                edit->setText(QString::fromUtf8(c.text ? c.text : ""));
                edit->setCursorPosition(0);
                SetRole(edit, QPalette::Text, c.fore);
                SetRole(edit, QPalette::Base, c.back);
                widget = edit;
                break;
            }
            case Kind::ComboBox: {
                auto* combo = new NameBox(parent);
                combo->setFont(ToFont(c.font, screenFont));
                if (c.items) {
                    combo->addItems(QString::fromUtf8(c.items).split(QLatin1Char('\n')));
                }
                combo->setCurrentIndex(-1);
                combo->setEditText(QString());
                SetRole(combo, QPalette::Text, c.fore);
                SetRole(combo, QPalette::Base, c.back);
                widget = combo;
                break;
            }
            case Kind::Frame: {
                auto* frame = new QGroupBox(QString::fromUtf8(c.text ? c.text : ""), parent);
                frame->setFont(ToFont(c.font, screenFont));
                frame->setAutoFillBackground(true);
                QPalette pal = frame->palette();
                const QPalette standard = QApplication::palette();
                pal.setColor(QPalette::Window, c.back == Palette::Default
                                                   ? standard.color(QPalette::Button)
                                                   : ToColor(c.back));
                pal.setColor(QPalette::WindowText, c.fore == Palette::Default
                                                       ? standard.color(QPalette::ButtonText)
                                                       : ToColor(c.fore));
                frame->setPalette(pal);
                frame->setFocusPolicy(Qt::NoFocus);
                widget = frame;
                break;
            }
            case Kind::Timer: {
                auto* timer = new QTimer(&window);
                timer->setInterval(c.interval);
                timer->start();
                made = timer;
                break;
            }
            case Kind::Button3D: {
                auto* button = new Button3D(QString::fromUtf8(c.text ? c.text : ""), parent);
                button->setFont(ToFont(c.font, screenFont));
                SetRole(button, QPalette::ButtonText, c.fore);
                widget = button;
                break;
            }
            case Kind::TabControl: {
                const QStringList captions =
                    QString::fromUtf8(c.text ? c.text : "").split(QLatin1Char('\n'));
                auto* tab = new TabControl(captions, parent);
                tab->setFont(ToFont(c.font, screenFont));
                tab->setAutoFillBackground(true);
                QPalette pal = tab->palette();
                pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
                pal.setColor(QPalette::WindowText,
                             QApplication::palette().color(QPalette::ButtonText));
                tab->setPalette(pal);
                widget = tab;
                break;
            }
            case Kind::Grid: {
                auto* grid = new Grid(parent);
                grid->setFont(ToFont(c.font, screenFont));
                SetRole(grid, QPalette::Base, c.back);
                widget = grid;
                break;
            }
            case Kind::CommonDialog:
                made = new CommonDialog(dialogs, &window);
                break;
        }
        if (widget) {
            widget->setGeometry(TwipRect(c));
            widget->setEnabled(c.enabled);
            made = widget;
        }
        made->setObjectName(name);
        if (c.tabIndex >= 0)
            made->setProperty(kTabIndexProperty, c.tabIndex);
    }
    // Tab pages are set after their children exist, so the hidden page hides its children.
    for (const ControlDef& c : def.controls) {
        if (c.kind != Kind::TabControl)
            continue;
        if (auto* tab = window.findChild<TabControl*>(QString::fromUtf8(c.name))) {
            tab->SetCurrentPage(c.currentPage);
        }
    }
    ApplyTabOrder(window);
    if (def.border != Border::None)
        AskForTitleBar(window, TitleBar::NoButtons);
}

int TabIndexOf(const QObject& control) {
    const QVariant v = control.property(kTabIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

void SetTabIndex(QWidget& window, QObject& control, int index) {
    std::vector<QObject*> list = TabList(window);
    list.erase(std::remove(list.begin(), list.end(), &control), list.end());
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(list.size()));
    list.insert(list.begin() + at, &control);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->setProperty(kTabIndexProperty, static_cast<int>(i));
    }
    ApplyTabOrder(window);
}

void FocusFirstControl(QWidget& window) {
    for (QObject* o : TabList(window)) {
        if (!TakesFocus(o))
            continue;
        QWidget* w = FocusTarget(o);
        if (w->isVisibleTo(&window) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            // What the user types first replaces the proposed "0" or number, as it does in a
            // box reached with Tab, instead of being added to it.
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
            return;
        }
    }
}

}  // namespace kovanta
