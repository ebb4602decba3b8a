#include "app/kovanta.h"

#include <QApplication>
#include <cstring>

#include "app/commands.h"
#include "core/journal.h"
#include "screens/program.h"
#include "ui/translations.h"

namespace kovanta {

int RunKovanta(int argc, char* argv[]) {
    // A command-line verb runs without a display: no QApplication, no window.
    if (argc > 1 && std::strcmp(argv[1], "check") == 0) {
        QCoreApplication app(argc, argv);
        return RunCheckCommand(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    Program program;
    program.EnableRecovery(JournalFolder());
    QObject::connect(
        &program, &Program::Ended, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    program.Start();
    return QApplication::exec();
}

}  // namespace kovanta
