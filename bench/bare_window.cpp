// The baselines for start-up time and memory: a Qt Widgets program that shows one window and
// leaves once it is painted (see firstpaint.h). With --text the window shows one line of Japanese
// text in the face of the splash's own line (IPAPGothic, 9 points): the same font start-up
// (fontconfig, the font database, a face opened, glyphs shaped and drawn) that any window showing
// text pays, and the baseline Kovanta's start is judged against. Without it the window is empty,
// which shows what the font machinery itself costs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "firstpaint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kovanta::bench::FirstPaint painted(QStringLiteral("window"));
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.resize(288, 128);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("Kovanta 開発チーム"), &window);
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPointSizeF(9);
        label->setFont(font);
        label->setGeometry(8, 8, 272, 24);
    }
    window.show();
    return QApplication::exec();
}
