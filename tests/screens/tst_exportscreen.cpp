// Export from the grid's right-click menu of the running field book and of the viewer, through
// the program's dialogs.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "formats/export.h"
#include "jobsteps.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// The screen whose grid is under test, with its book, brought to the front.
struct Screen {
    // Null when the asked-for screen never loaded. Open then returns with grid still null, so each
    // test's QVERIFY(on.grid) is what stops it early.
    Form* form = nullptr;
    Grid* grid = nullptr;
    // Points into the session's program (Book or ViewerBook), so it is valid only while that
    // Session lives. functionKeyExports compares the written CSV against its cells.
    const FieldBook* book = nullptr;
    bool active = false;  // the window is active, so its function keys work
};

// Any name other than "field book" opens job.ldb from the test data folder in the viewer. "field
// book" starts job 現場A with a benchmark row and a point named 杭,1. The wait for activation matters
// because the F10 and F11 shortcuts act only in the active window.
Screen Open(Session& s, const QString& which) {
    Screen screen;
    if (which == u"field book"_s) {
        StartJob(s.program, u"現場A"_s);
        Flush();
        AppendRow(s.program, u"BM|1.500|101.500||100.000"_s);
        // The comma in the point name forces the CSV writer to quote that cell, which
        // functionKeyExports checks on the field book.
        AppendRow(s.program, u"杭,1|||1.250|100.250"_s);
        screen.form = s.program.Loaded(ScreenId::FieldBook);
        screen.book = &s.program.Book();
    } else {
        s.program.StartWithFile(DataDir() + u"/job.ldb"_s);
        Flush();
        screen.form = s.program.Loaded(ScreenId::Viewer);
        screen.book = &s.program.ViewerBook();
    }
    if (!screen.form)
        return screen;
    screen.grid = screen.form->findChild<Grid*>(u"Grid1"_s);
    screen.form->activateWindow();
    screen.active = QTest::qWaitForWindowActive(screen.form);
    return screen;
}

// Matches on the text the user sees, not on an object name, so changed wording makes the lookup
// fail. Returns null when no action of the grid has that text.
QAction* Action(Grid* grid, const QString& text) {
    for (QAction* action : grid->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// These must equal the grid actions' texts exactly, ellipsis included, or Action finds nothing.
const QString kCsv = u"CSV に書き出す…"_s;
const QString kXlsx = u"Excel に書き出す…"_s;

}  // namespace

class TestExportScreen : public QObject {
    Q_OBJECT
  private slots:
    void gridMenuOffersBothExports_data();
    void gridMenuOffersBothExports();
    void functionKeyExports_data();
    void functionKeyExports();
    void rightClickMenuExports();
    void cancelWritesNothing();
    void failureIsSaidAndTheFileKept();

  private:
    // Shared data rows: each data-driven test that calls this runs once on a running field book
    // and once on the viewer.
    void screens();
};

void TestExportScreen::screens() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("running field book") << u"field book"_s;
    QTest::newRow("viewer") << u"viewer"_s;
}

void TestExportScreen::gridMenuOffersBothExports_data() {
    screens();
}

void TestExportScreen::gridMenuOffersBothExports() {
    QFETCH(QString, screen);
    Session s;
    const Screen on = Open(s, screen);
    QVERIFY(on.grid);
    // With ActionsContextMenu the right-click menu is built from the grid's own actions, so the
    // actions found below are the menu's entries.
    QCOMPARE(on.grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    // CSV is bound to F10 and Excel to F11, and each key must show beside its entry and be
    // enabled.
    for (const auto& [text, key] : {std::pair{kCsv, Qt::Key_F10}, std::pair{kXlsx, Qt::Key_F11}}) {
        QAction* action = Action(on.grid, text);
        QVERIFY2(action, qPrintable(text));
        QCOMPARE(action->shortcut(), QKeySequence(key));
        QVERIFY(action->isShortcutVisibleInContextMenu());
        QVERIFY(action->isEnabled());
    }
}

void TestExportScreen::functionKeyExports_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("proposed");
    // The viewer proposes the opened file's own path with a new extension (job.ldb gives job.csv).
    // The running book proposes only its job name.
    const QString beside = DataDir() + u"/job"_s;
    QTest::newRow("field book, F10")
        << u"field book"_s << false << u"CSV ファイル (*.csv)"_s << u"現場A.csv"_s;
    QTest::newRow("field book, F11")
        << u"field book"_s << true << u"Excel ブック (*.xlsx)"_s << u"現場A.xlsx"_s;
    QTest::newRow("viewer, F10") << u"viewer"_s << false << u"CSV ファイル (*.csv)"_s
                                 << beside + u".csv"_s;
    QTest::newRow("viewer, F11") << u"viewer"_s << true << u"Excel ブック (*.xlsx)"_s
                                 << beside + u".xlsx"_s;
}

void TestExportScreen::functionKeyExports() {
    QFETCH(QString, screen);
    QFETCH(bool, xlsx);
    QFETCH(QString, filter);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? u"out.xlsx"_s : u"out.csv"_s);
    Session s;
    const Screen on = Open(s, screen);
    QVERIFY(on.grid);
    // Without an active window the key press below would not reach the shortcut.
    QVERIFY(on.active);
    // The scripted dialogs answer the next save request with path, so no real file dialog opens.
    s.dialogs.AnswerFile(path);
    QTest::keyClick(on.grid, xlsx ? Qt::Key_F11 : Qt::Key_F10);
    Flush();

    QCOMPARE(s.dialogs.requests.size(), 1);
    QCOMPARE(s.dialogs.requests.front().kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(s.dialogs.requests.front().filter, filter);
    QCOMPARE(s.dialogs.requests.front().initialName, proposed);
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    // Excel output is checked only for its zip signature. CSV must equal the library encoder's
    // output byte for byte, UTF-8 with a BOM.
    const QByteArray bytes = ReadAll(path);
    if (xlsx)
        QVERIFY(bytes.startsWith("PK\x03\x04"));
    else
        QCOMPARE(bytes, EncodeCsv(on.book->Cells(), CsvEncoding::Utf8WithBom).bytes);
    // Only the running field book has the comma-named row, which must come out quoted, with CRLF
    // line ends on both sides.
    if (!xlsx && screen == u"field book"_s)
        QVERIFY(bytes.contains("\r\n\"杭,1\",,,1.250,100.250\r\n"));
    // The screen stays as it was.
    QVERIFY(on.form->isVisible());
}

void TestExportScreen::rightClickMenuExports() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"menu.xlsx"_s);
    Session s;
    const Screen on = Open(s, u"viewer"_s);
    QVERIFY(on.grid);
    s.dialogs.AnswerFile(path);

    QStringList shown;
    bool clicked = false;
    // The timer is queued before the context menu event is sent, so it fires while the menu is up.
    // It reads the entries and clicks Excel at its own position in the menu.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) shown << action->text();
        QAction* excel = Action(on.grid, kXlsx);
        if (excel && menu->actions().contains(excel)) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(excel).center());
            clicked = true;
        }
        // Closed in every case, so that a failed look never leaves the menu open.
        if (menu->isVisible())
            menu->close();
    });
    // A mouse-reason context menu event at the viewport's centre, carrying its global position,
    // stands in for a right click.
    const QPoint at = on.grid->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, on.grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(on.grid->viewport(), &event);
    Flush();

    // The exports are in the menu beside the checks, each with its key.
    QVERIFY2(shown.contains(kCsv) && shown.contains(kXlsx), qPrintable(shown.join(u", ")));
    // False means the popup was not found or did not hold the grid's Excel action.
    QVERIFY(clicked);
    QCOMPARE(s.dialogs.requests.size(), 1);
    QVERIFY(ReadAll(path).startsWith("PK\x03\x04"));
}

// The working directory is moved into an empty temporary folder while the export runs, so a file
// written under a relative name would show up there. It is restored before the checks, so a
// failing check cannot leave it changed.
void TestExportScreen::cancelWritesNothing() {
    QTemporaryDir dir;
    Session s;
    const Screen on = Open(s, u"field book"_s);
    QVERIFY(on.grid);
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    s.dialogs.AnswerCancel();
    Action(on.grid, kCsv)->trigger();
    Flush();
    QDir::setCurrent(before);
    QCOMPARE(s.dialogs.requests.size(), 1);
    QVERIFY(s.dialogs.messages.isEmpty());
    // An empty folder means the cancel left no file behind, not even a partial one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

void TestExportScreen::failureIsSaidAndTheFileKept() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kept.csv"_s);
    {
        // A file already at kept.csv holds "old", and it must still hold exactly that after the
        // failed export.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    Session s;
    const Screen on = Open(s, u"field book"_s);
    QVERIFY(on.grid);
    // A name the field book cannot be written under: a folder of that name is in the way.
    const QString folder = dir.filePath(u"in-the-way.xlsx"_s);
    // A directory with the chosen name makes the write fail at the path itself.
    QVERIFY(QDir().mkdir(folder));
    s.dialogs.AnswerFile(folder);
    Action(on.grid, kXlsx)->trigger();
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);
    // The message must begin with the refused path in 「」. Whatever follows is not pinned down.
    QVERIFY2(s.dialogs.messages.front().startsWith(u"「%1」に書き出せませんでした。"_s.arg(folder)),
             qPrintable(s.dialogs.messages.front()));
    QCOMPARE(ReadAll(path), QByteArray("old"));
    // After the failure the field book screen is still loaded.
    QVERIFY(s.program.IsLoaded(ScreenId::FieldBook));
}

QTEST_MAIN(TestExportScreen)
#include "tst_exportscreen.moc"
