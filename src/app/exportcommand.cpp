#include "app/commands.h"

namespace kovanta {

int RunExportCommand(const QStringList& arguments) {
    Q_UNUSED(arguments);
    return 2;
}

}  // namespace kovanta
