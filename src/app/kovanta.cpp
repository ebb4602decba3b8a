#include "app/kovanta.h"

#include <QApplication>

#include "core/journal.h"
#include "screens/program.h"

namespace kovanta {

int RunKovanta(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Program program;
    program.EnableRecovery(JournalFolder());
    QObject::connect(&program, &Program::Ended, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    program.Start();
    return QApplication::exec();
}

}  // namespace kovanta
