// Kovanta's start as main() does it, leaving as soon as the splash is painted.
#include <QApplication>

#include "firstpaint.h"
#include "screens/program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kovanta::Program program;
    QObject::connect(
        &program, &kovanta::Program::Ended, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    kovanta::bench::FirstPaint painted(QStringLiteral("Form1"));
    program.Start();
    return QApplication::exec();
}
