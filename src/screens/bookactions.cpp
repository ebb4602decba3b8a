#include "screens/bookactions.h"

#include <QAction>
#include <QPointer>
#include <QScreen>

#include "screens/checkwindow.h"
#include "screens/profilewindow.h"
#include "ui/grid.h"

namespace kovanta {

namespace {

// Beside the screen where there is room, else as far right as the desktop allows: the field
// book stays in view.
void PlaceBeside(QWidget& window, const QWidget& screen) {
    const QRect desktop = screen.screen() ? screen.screen()->availableGeometry() : QRect();
    QPoint at = screen.frameGeometry().topRight() + QPoint(8, 0);
    if (desktop.isValid()) {
        at.setX(std::max(desktop.left(), std::min(at.x(), desktop.right() - window.width())));
        at.setY(std::max(desktop.top(), std::min(at.y(), desktop.bottom() - window.height())));
    }
    window.move(at);
}

// Opens the window the first time, brings it back to the front after that.
template <class Window, class Make>
void AddWindowAction(Grid& grid, const QString& text, const QKeySequence& key, Make make) {
    auto* action = new QAction(text, &grid);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, &grid,
                     [make, window = QPointer<Window>()]() mutable {
                         if (!window) {
                             window = make();
                             PlaceBeside(*window, *window->parentWidget());
                         }
                         window->show();
                         window->raise();
                         window->activateWindow();
                     });
    grid.addAction(action);
}

}  // namespace

void AddBookActions(QWidget& screen, Grid& grid, Program& program, const FieldBook& book) {
    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The screen owns the grid and the windows, and the program the book: all outlive the
    // actions.
    QWidget* s = &screen;
    Grid* g = &grid;
    Program* p = &program;
    const FieldBook* b = &book;
    AddWindowAction<CheckWindow>(grid, QStringLiteral("検算…"), QKeySequence(Qt::Key_F9),
                                 [=] { return new CheckWindow(*s, *g, *p, *b); });
    AddWindowAction<ProfileWindow>(grid, QStringLiteral("縦断図…"), QKeySequence(),
                                   [=] { return new ProfileWindow(*s, *p, *b); });
}

}  // namespace kovanta
