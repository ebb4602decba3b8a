#include "screens/bookactions.h"

#include "ui/grid.h"

namespace kovanta {

void AddBookActions(QWidget& screen, Grid& grid, Program& program, const FieldBook& book) {
    Q_UNUSED(screen);
    Q_UNUSED(program);
    Q_UNUSED(book);
    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace kovanta
