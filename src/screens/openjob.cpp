#include "screens/openjob.h"

#include <QStringList>

#include "core/typednumber.h"
#include "formats/gsiimport.h"
#include "formats/gsireport.h"
#include "formats/ldbfile.h"
#include "screens/gsireportwindow.h"
#include "screens/networkwindow.h"
#include "screens/program.h"
#include "screens/viewerscreen.h"
#include "screens/windowparts.h"
#include "ui/dialogs.h"
#include "ui/progresswindow.h"

namespace kovanta {

namespace {

// Every line of a GSI file as a network, in a window the program keeps: it belongs to no screen.
void OpenNetworkOfGsiFile(Program& p, const GsiFile& file, const QString& path) {
    auto* window = new NetworkWindow(p, nullptr);
    p.KeepWindow(window);
    PlaceNetworkWindow(*window);
    window->show();
    if (!window->AddGsiLines(file, path)) {
        delete window;
        return;
    }
    window->raise();
    window->activateWindow();
}

// A line of a digital level's GSI file, read into the viewer's book: the user picks the line
// when there are several, and types the start point's height when the file has none.
bool OpenGsiFile(Program& p, const QString& path, QWidget* parent) {
    GsiFile file = p.RunLongWork(parent, QStringLiteral("読み込んでいます…"),
                                 [&path](const WorkProgress&) { return ReadGsiFile(path); });
    if (!file.Ok()) {
        p.MsgBox(QStringLiteral("%1\n%2").arg(path, file.problem.Message()), parent);
        return false;
    }
    int number = 1;
    if (file.lines.size() > 1) {
        QStringList items;
        for (const GsiLevelLine& line : file.lines) items << GsiLineSummary(line);
        const std::optional<int> picked = p.Dialogs().ChooseItem(
            parent,
            QStringLiteral("このファイルには路線が %1 本あります。開く路線を選んでください。\n"
                           "「網平均…」ではすべての路線を水準網として平均計算します。")
                .arg(file.lines.size()),
            items, QStringLiteral("網平均…"));
        if (picked == DialogInterface::kWholeList) {
            OpenNetworkOfGsiFile(p, file, path);
            return false;
        }
        if (!picked || *picked < 0 || *picked >= static_cast<int>(items.size()))
            return false;
        number = *picked + 1;
    }
    GsiImport import = ImportGsiLine(file, number, std::nullopt);
    while (import.needsStartGh) {
        const std::optional<QString> typed = p.Dialogs().AskText(parent, import.problem.reason);
        if (!typed)
            return false;
        // Read as the command line's --start-gh reads it: full-width digits are digits.
        Decimal start;
        const TypedNumber read = ReadTypedNumber(*typed, &start);
        if (read != TypedNumber::Ok) {
            p.MsgBox(QStringLiteral("開始点の標高: %1").arg(TypedNumberProblem(read, *typed)),
                     parent);
            continue;
        }
        import = ImportGsiLine(file, number, start);
    }
    if (!import.ok) {
        p.MsgBox(QStringLiteral("%1\n%2").arg(path, import.problem.Message()), parent);
        return false;
    }

    // One arg for both: a path holding "%1" stays as it is.
    p.ViewerJobName = QStringLiteral("%1（路線 %2）").arg(path, QString::number(number));
    p.ViewerSource = {path, Program::Source::Kind::GsiLine, number};
    p.Unload(ScreenId::Viewer);
    p.ViewerBook().TakeRows(std::move(import.rows));
    auto* viewer = static_cast<ViewerScreen*>(p.Show(ScreenId::Viewer));
    if (!viewer)
        return false;
    p.Unload(ScreenId::Main);
    // The book holds the heights from the readings; where the line was cut short, the
    // instrument says otherwise, or the line has something worth a look, the user sees the
    // report at once, beside the book it speaks of.
    if (import.cut.IsProblem() || !import.disagreements.empty() || !import.notes.isEmpty() ||
        import.feet) {
        auto* report = new GsiReportWindow(*viewer, import, path);
        PlaceBesideScreens(*report, *viewer);
        report->show();
        report->raise();
    }
    return true;
}

}  // namespace

bool OpenJobFile(Program& p, const QString& path, QWidget* parent) {
    if (path.endsWith(QLatin1String(".gsi"), Qt::CaseInsensitive))
        return OpenGsiFile(p, path, parent);
    LdbOpenResult result = p.RunLongWork(
        parent, QStringLiteral("読み込んでいます…"),
        [&path](const WorkProgress& update) { return OpenLevelDatabase(path, update); });
    if (result.status == LdbOpenStatus::Cancelled)
        return false;
    if (!result.HasRecords()) {
        p.MsgBox(result.message, parent);
        return false;
    }

    // A fresh viewer every time, holding exactly the records read and no row more.
    p.Unload(ScreenId::Viewer);
    // The name goes with the book it names, and only once there is a book to name.
    p.ViewerJobName = path;
    p.ViewerSource = {path, Program::Source::Kind::LevelDatabase, 0};
    p.ViewerBook().TakeRows(std::move(result.cells));
    auto* viewer = static_cast<ViewerScreen*>(p.Show(ScreenId::Viewer));
    if (!viewer)
        return false;

    QStringList notes;
    if (!result.message.isEmpty())
        notes << result.message;
    if (!result.warning.isEmpty())
        notes << result.warning;
    p.Unload(ScreenId::Main);
    if (!notes.isEmpty())
        p.MsgBox(notes.join(QLatin1Char('\n')), viewer);
    return true;
}

}  // namespace kovanta
