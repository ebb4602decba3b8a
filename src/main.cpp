/*
 * Runs the program under Qt's event loop, which ends only when Program emits Ended, not when its
 * last window closes.
 */
#include <QApplication>

#include "shell/program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kovanta::Program program;
    QObject::connect(&program, &kovanta::Program::Ended, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    program.Start();
    return QApplication::exec();
}
