#include "screens/windowparts.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "screens/form.h"
#include "screens/program.h"
#include "ui/commondialog.h"
#include "ui/controls.h"
#include "ui/formsengine.h"
#include "ui/lineprinter.h"
#include "ui/printout.h"

namespace kovanta {

QFont GothicFont(double points, bool bold) {
    return ToFont(FontDef{Face::PGothic, points, bold, false}, QFont());
}

QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a long line's heights, so that the labels beside do not move as figures change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-000000.000")) +
                           4);
    return label;
}

QLineEdit* InputBox(const char* name, QWidget* parent) {
    auto* box = new NumericLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaximumWidth(140);
    return box;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(GothicFont(12, true));
    button->setAutoDefault(false);
    return button;
}

class CloseHold::Filter final : public QObject {
  public:
    using QObject::QObject;
    bool closeAsked = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        // Refused for now, made later.
        event->ignore();
        closeAsked = true;
        return true;
    }
};

CloseHold::CloseHold(QWidget& window) : window_(&window), filter_(new Filter(&window)) {
    window.installEventFilter(filter_);
}

CloseHold::~CloseHold() {
    if (!window_)
        return;
    const bool close = filter_->closeAsked;
    window_->removeEventFilter(filter_);
    delete filter_;
    // Deleted once control is back in the event loop, after the work's caller has returned.
    if (close)
        window_->close();
}

void PrintReportLines(Program& program, CommonDialog& dialog, QWidget& window,
                      const QString& pdfName, const QStringList& lines) {
    const CloseHold hold(window);
    PreparePdfOutput(dialog.Printer(), pdfName);
    if (!dialog.ShowPrinter())
        return;
    const int copies = std::max(1, dialog.Copies);
    LinePrinter printer(&dialog.Printer());
    const PrintResult result = program.RunLongWork(
        &window, QStringLiteral("印刷しています…"), [&](const WorkProgress& update) {
            return PrintLinesCopies(printer, lines, copies, [&update](const PrintProgress& p) {
                return update(p.Done(), p.Total());
            });
        });
    if (result == PrintResult::Failed)
        program.MsgBox(PrintFailureReason(dialog.Printer()), &window);
}

void FitColumnsToContents(QTableView& table) {
    QHeaderView* header = table.horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
}

int WholeColumnsWidth(const QTableView& table) {
    int width = 2 * table.frameWidth() + table.verticalScrollBar()->sizeHint().width();
    if (!table.verticalHeader()->isHidden())
        width += table.verticalHeader()->width();
    const QHeaderView* header = table.horizontalHeader();
    for (int c = 0; c < header->count(); ++c) width += header->sectionSize(c);
    return width;
}

QMargins FrameAround(const QWidget& window, const QWidget& owner) {
    const auto margins = [](const QWidget& w) {
        const QRect outer = w.frameGeometry();
        const QRect inner = w.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    };
    if (window.isVisible() && window.frameGeometry() != window.geometry())
        return margins(window);
    // Not framed yet: a title bar may be taller than the owner's (a screen may have none).
    const QMargins o = margins(*owner.window());
    return QMargins(std::max(o.left(), 4), std::max(o.top(), 30), std::max(o.right(), 4),
                    std::max(o.bottom(), 8));
}

QRect AvailableArea(const QWidget& owner) {
    const QScreen* screen = owner.screen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitInto(QWidget& window, const QRect& area, const QMargins& frame, QPoint at, QSize size) {
    if (!area.isValid()) {
        window.resize(size);
        return;
    }
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    size = size.boundedTo(room).expandedTo(window.minimumSize());
    const QSize outer = size.grownBy(frame);
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    // Placed by the area inside the frame, which is where a window manager puts it whatever it
    // makes of a position that includes the frame.
    window.setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

namespace {

// Gives its window the geometry asked for once more, when the window manager has framed it.
class SettleWhenFramed final : public QObject {
  public:
    SettleWhenFramed(QWidget& window, const QRect& inner) : QObject(&window), inner_(inner) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window->frameGeometry() != window->geometry()) {
            window->removeEventFilter(this);
            if (window->geometry() != inner_)
                window->setGeometry(inner_);
            deleteLater();
        }
        return false;
    }

  private:
    QRect inner_;
};

constexpr int kGap = 8;

// The program's screens on the desktop, and the buttons on them (not on the windows they own).
QList<const QWidget*> VisibleScreens() {
    QList<const QWidget*> screens;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Form*>(w) && w->isVisible())
            screens << w;
    return screens;
}

QList<QRect> ButtonsOn(const QList<const QWidget*>& screens) {
    QList<QRect> buttons;
    for (const QWidget* screen : screens)
        for (const QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->window() == screen && b->isVisible())
                buttons << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    return buttons;
}

}  // namespace

void SetGeometrySettled(QWidget& window, const QRect& inner) {
    window.setGeometry(inner);
    if (window.isVisible() && window.frameGeometry() == window.geometry())
        new SettleWhenFramed(window, inner);
}

void PlaceBesideScreens(QWidget& window, const QWidget& owner) {
    const QRect area = AvailableArea(owner);
    const QMargins frame = FrameAround(window, owner);
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QSize wanted = window.size().expandedTo(least);
    if (!area.isValid()) {
        window.resize(wanted);
        return;
    }
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QList<const QWidget*> screens = VisibleScreens();
    int rightOfAll = area.left();
    for (const QWidget* s : screens)
        rightOfAll = std::max(rightOfAll, s->frameGeometry().right() + 1 + kGap);
    // Right of every screen, narrower than it asks where that is all the room there is.
    const int roomRight = area.right() + 1 - rightOfAll - frame.left() - frame.right();
    if (roomRight >= least.width()) {
        FitInto(window, area, frame, QPoint(rightOfAll, area.top()),
                QSize(std::min(wanted.width(), roomRight), wanted.height()));
        return;
    }
    // Else where it covers the fewest of the screens' buttons, then the least of their faces:
    // beside or below each screen, or in a corner of the desktop, as large as it asks or as
    // small as it may be.
    const QList<QRect> buttons = ButtonsOn(screens);
    QRect best;
    qint64 bestScore = -1;
    for (const QSize size : {wanted.boundedTo(room), least.boundedTo(room)}) {
        const QSize outer = size.grownBy(frame);
        QList<int> xs{rightOfAll, area.left(), area.right() + 1 - outer.width()};
        QList<int> ys{area.top(), area.bottom() + 1 - outer.height()};
        for (const QWidget* s : screens) {
            const QRect r = s->frameGeometry();
            xs << r.right() + 1 + kGap << r.left() - kGap - outer.width() << r.left();
            ys << r.top() << r.bottom() + 1 + kGap << r.top() - kGap - outer.height();
        }
        for (int y : ys) {
            for (int x : xs) {
                const QPoint at(
                    std::clamp(x, area.left(),
                               std::max(area.left(), area.right() + 1 - outer.width())),
                    std::clamp(y, area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height())));
                const QRect r(at, outer);
                qint64 covered = 0;
                for (const QRect& b : buttons) covered += r.intersects(b) ? 1 : 0;
                qint64 overlap = 0;
                for (const QWidget* s : screens) {
                    const QRect o = r.intersected(s->frameGeometry());
                    overlap += qint64(o.width()) * o.height();
                }
                // A covered button weighs more than any overlap of a screen's face.
                const qint64 score = covered * (qint64(1) << 40) + overlap;
                if (bestScore < 0 || score < bestScore) {
                    bestScore = score;
                    best = QRect(at, size);
                }
            }
        }
    }
    FitInto(window, area, frame, best.topLeft(), best.size());
}

}  // namespace kovanta
