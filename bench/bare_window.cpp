// The baseline for start-up time and memory: a Qt Widgets program that shows one empty window
// and leaves once it is painted (see firstpaint.h). With --text the window also shows one line of
// Japanese text in an IPA face, for reference: the least that any window showing text pays for
// the font machinery.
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
