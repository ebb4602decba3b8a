#include "app/kovanta.h"

#include <QApplication>

#include "screens/program.h"
#include "ui/translations.h"

namespace kovanta {

int RunKovanta(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    Program program;
    QObject::connect(&program, &Program::Ended, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    program.Start();
    return QApplication::exec();
}

}  // namespace kovanta
