// Renders every screen to a PNG, and all ten on one sheet, for review without running a job.
// Usage: renderscreens [output-folder]   (run with QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>

#include "screens/program.h"
#include "ui/dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(out);
    kovanta::Program program;
    program.JobName = QStringLiteral("現場A-2026");
    QList<QPixmap> shots;
    for (int i = 1; i <= 10; ++i) {
        const auto id = static_cast<kovanta::ScreenId>(i);
        kovanta::Form* form = program.Show(id);
        if (i == 10)
            program.Book().SetNextStationNo(0);
        QPixmap shot = form->grab();
        shot.save(QStringLiteral("%1/form%2.png").arg(out).arg(i));
        shots << shot;
        program.Unload(id);
        QCoreApplication::processEvents();
    }
    // Contact sheet: two columns, captions above each screen.
    const int pad = 16, captionHeight = 22;
    int columnWidth = 0, height = pad;
    for (const QPixmap& p : shots) columnWidth = std::max(columnWidth, p.width());
    QList<int> rowHeights;
    for (int i = 0; i < shots.size(); i += 2) {
        int h = shots[i].height();
        if (i + 1 < shots.size())
            h = std::max(h, shots[i + 1].height());
        rowHeights << h + captionHeight + pad;
        height += h + captionHeight + pad;
    }
    QPixmap sheet(pad * 3 + columnWidth * 2, height);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    int y = pad;
    for (int i = 0; i < shots.size(); ++i) {
        const int x = pad + (i % 2) * (columnWidth + pad);
        painter.drawText(x, y + 16, QStringLiteral("Form%1").arg(i + 1));
        painter.drawPixmap(x, y + captionHeight, shots[i]);
        if (i % 2 == 1)
            y += rowHeights[i / 2];
    }
    painter.end();
    sheet.save(QStringLiteral("%1/all-screens.png").arg(out));
    std::printf("%s\n", qPrintable(QDir(out).absoluteFilePath(QStringLiteral("all-screens.png"))));
    return 0;
}
