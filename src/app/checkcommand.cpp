// Stand-in for `kovanta check` until the checks arrive on this branch.
#include <cstdio>

#include "app/commands.h"

namespace kovanta {

int RunCheckCommand(const QStringList& arguments) {
    Q_UNUSED(arguments);
    std::fputs("kovanta: check: not available\n", stderr);
    return 2;
}

}  // namespace kovanta
