// The adjusted heights in the 検算 window and the 往復差 window, as a surveyor reaches them: on
// the running field book (following recording and UNDO) and on the viewer, through F9, F7 and
// the grid's menu; the loop choice, the class presets, copying and printing to a PDF file.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/checkwindow.h"
#include "screens/comparewindow.h"
#include "screens/fieldbookscreen.h"
#include "screens/program.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// Two set-ups, the line ending 3 mm above 99.497.
const QStringList kGood{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};
// A to B over TP1 (+0.200 m) and back from B, taken as 50 m, over TP1 (−0.199 m).
const QStringList kOut{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                       u"0|||1.000|11.200"_s, u"B|||2.000|10.200"_s};
// The return run has no side shot: from B, taken as 50 m, down to A at 49.801. That is −0.199 m
// against the forward +0.200 m, a 1 mm discrepancy.
const QStringList kBack{u"B|2.001|52.001||50.000"_s, u"TP1|0.498|51.299|1.200|50.801"_s,
                        u"A|||1.498|49.801"_s};

// Finds a label by its object name; in a debug build the assertion stops the run when the window
// has no label of that name.
QString Text(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    Q_ASSERT_X(label, "Text", name);
    return label->text();
}

// The rows of a table view, cells joined by '|'.
QStringList TableRows(QWidget* window, const char* name) {
    auto* view = window->findChild<QAbstractItemView*>(QString::fromLatin1(name));
    Q_ASSERT_X(view, "TableRows", name);
    QStringList rows;
    // Reads cells through the view's model, so each cell holds the display text the surveyor sees.
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Shows the screen and waits until it is the active window, so the key clicks that follow reach
// it.
void Activate(QWidget* screen) {
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

// Right-clicks the grid and clicks the entry with that text; returns the entries shown with
// their keys ("往復差…\tF7").
QStringList ChooseFromGridMenu(Grid& grid, const QString& entry) {
    QStringList shown;
    // The zero-delay timer fires inside the menu's own event loop once the popup is open. It
    // records every entry with its shortcut, clicks the entry whose text matches, and otherwise
    // closes the menu, so the context menu event returns either way.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            shown << action->text() + u'\t' + action->shortcut().toString();
            if (action->text() == entry)
                target = action;
        }
        if (target)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
        if (menu->isVisible())
            menu->close();
    });
    // The event is sent at the viewport's centre, with the global position a real right-click
    // would carry.
    const QPoint pos = grid.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, grid.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid.viewport(), &event);
    Flush();
    return shown;
}

// Builds a header row (an empty name cell, then BS, IH, FS, GH) and then splits each row on '|'.
// Missing trailing parts become empty cells, so "A|||1.498|49.801" gives empty BS and IH.
CellTable Cells(const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts.value(c));
    }
    return cells;
}

ViewerScreen* OpenViewer(Session& s, const QStringList& rows) {
    // The window title, the report and the suggested PDF name are later checked against this job
    // name.
    s.program.JobName = u"/home/user/現場B.ldb"_s;
    s.program.ViewerBook().TakeRows(Cells(rows));
    return static_cast<ViewerScreen*>(s.program.Show(ScreenId::Viewer));
}

// Writes the rows as a level database file that a file-dialog answer can point at; returns false
// when saving fails.
bool SaveBook(const QString& path, const QStringList& rows) {
    FieldBook book;
    book.TakeRows(Cells(rows));
    return SaveLevelDatabase(path, book).Ok();
}

QString PdfText(const QString& pdf) {
    // Returns empty when the text extractor is not on the path or does not finish within 30
    // seconds; callers then skip their printed-text checks.
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        return {};
    QProcess tool;
    tool.start(pdftotext, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class TestAdjustWindows : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void adjustedTableFollowsTheRunningBook();
    void adjustedTableRefusesAndMarks();
    void adjustedTablePrintsAndCopies();
    void compareOnTheRunningJob();
    void compareInTheViewer();
};

void TestAdjustWindows::adjustedTableFollowsTheRunningBook() {
    Session s;
    StartJob(s.program, u"現場A"_s);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    for (const QString& row : kGood) AppendRow(s.program, row);
    Flush();
    Activate(book);
    // F9 opens the check window as a child of the field book screen. With no closing height
    // entered yet, its adjusted table is empty.
    QTest::keyClick(book, Qt::Key_F9);
    auto* window = book->findChild<CheckWindow*>();
    QVERIFY(window);
    QVERIFY(TableRows(window, "adjustedTable").isEmpty());
    QVERIFY(Text(window, "adjustmentNote").contains(u"既知点のGHを入力すると"_s));

    // The line ends at 99.500, so E is 3 mm over n = 3 set-ups. Each point takes −k mm for the
    // set-up k it was read from: TP1 −1, the side shot and TP2 −2, station 1 −3.
    Enter(window, "closingGh", u"99.497"_s);
    QCOMPARE(
        TableRows(window, "adjustedTable"),
        (QStringList{u"仮|100.000|0|100.000"_s, u"TP1|99.250|-1|99.249"_s, u"0|99.150|-2|99.148"_s,
                     u"TP2|99.200|-2|99.198"_s, u"1|99.500|-3|99.497"_s}));
    QCOMPARE(Text(window, "adjustmentNote"),
             u"閉合差 3 mm を器械点 3 点に等配分（補正量 = −E × k ÷ n）"_s);

    // A station recorded from the third set-up becomes the last point.
    AppendRow(s.program, u"2|||0.300|99.700"_s);
    Flush();
    // The last reading is now 99.700, so E = 203 mm; with k = n = 3 the whole −203 mm falls on
    // that point.
    QCOMPARE(TableRows(window, "adjustedTable").last(), u"2|99.700|-203|99.497"_s);
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    // UNDO removes that row, and the table follows the book back to five rows.
    QCOMPARE(TableRows(window, "adjustedTable").size(), 5);

    // A loop: the known height is the benchmark's, the box is not typed into.
    auto* loop = window->findChild<QCheckBox*>(u"loopClosure"_s);
    QVERIFY(loop);
    // The click lands near the left edge, on the box itself.
    QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(8, loop->height() / 2));
    QVERIFY(loop->isChecked());
    auto* known = window->findChild<QLineEdit*>(u"closingGh"_s);
    QCOMPARE(known->text(), u"100.000"_s);
    QVERIFY(known->isReadOnly());
    // Closing on 100.000 makes E = −500 mm. The last point takes +500, and TP1 takes +500 × 1 ÷ 3,
    // rounded to +167, giving 99.417.
    QCOMPARE(TableRows(window, "adjustedTable").last(), u"1|99.500|+500|100.000"_s);
    QCOMPARE(TableRows(window, "adjustedTable")[1], u"TP1|99.250|+167|99.417"_s);
    loop->setChecked(false);
    QVERIFY(!known->isReadOnly());
}

void TestAdjustWindows::adjustedTableRefusesAndMarks() {
    Session s;
    QStringList rows = kGood;
    // The side shot's GH no longer equals IH − FS (100.350 − 1.200 = 99.150), so the book fails
    // its check. The window then gives no adjusted heights and says why in both the note and the
    // report.
    rows[2] = u"0|||1.200|99.160"_s;
    ViewerScreen* viewer = OpenViewer(s, rows);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    auto* window = viewer->findChild<CheckWindow*>();
    QVERIFY(window);
    Enter(window, "closingGh", u"99.497"_s);
    QVERIFY(TableRows(window, "adjustedTable").isEmpty());
    QVERIFY(Text(window, "adjustmentNote").contains(u"野帳を直してから配分してください"_s));
    QVERIFY(window->ReportText().contains(u"野帳を直してから配分してください"_s));
    window->close();
    Flush();

    // Beyond the allowance the heights stay, marked for reference only.
    Session t;
    viewer = OpenViewer(t, kGood);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    window = viewer->findChild<CheckWindow*>();
    QVERIFY(window);
    Enter(window, "closingGh", u"99.497"_s);
    Enter(window, "lengthKm", u"0.25"_s);
    Enter(window, "allowanceMm", u"2"_s);
    // The 3 mm closure exceeds the allowance entered here, so the verdict fails, yet all five
    // adjusted rows remain.
    QCOMPARE(Text(window, "closureVerdict"), u"不合格"_s);
    QCOMPARE(TableRows(window, "adjustedTable").size(), 5);
    QVERIFY(Text(window, "adjustmentNote").endsWith(u"\n許容範囲外: 調整は参考値"_s));
}

void TestAdjustWindows::adjustedTablePrintsAndCopies() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    ViewerScreen* viewer = OpenViewer(s, kGood);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    auto* window = viewer->findChild<CheckWindow*>();
    QVERIFY(window);
    Enter(window, "closingGh", u"99.497"_s);

    // Copying puts exactly the report text on the clipboard, with the result table after the
    // verdict line; the side shot's row reads 99.150, −2, 99.148.
    Click(window, "copyButton");
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, window->ReportText());
    QVERIFY(copied.indexOf(u"5. 成果表"_s) > copied.indexOf(u"結果: "_s));
    QVERIFY(copied.contains(u"99.150        -2        99.148\n"_s));

    const QString pdf = dir.filePath(u"check.pdf"_s);
    // The queued printer answer sends the print to this PDF path, whose existence is checked next.
    s.dialogs.AnswerPrinter(1, pdf);
    Click(window, "printButton");
    QVERIFY(QFile::exists(pdf));
    const QString printed = PdfText(pdf);
    // The printed text is checked only when extraction returned something.
    if (!printed.isEmpty()) {
        QVERIFY2(printed.contains(u"成果表"_s) && printed.contains(u"調整GH"_s),
                 qPrintable(printed));
        QVERIFY2(printed.contains(u"99.148"_s), qPrintable(printed));
    }
}

void TestAdjustWindows::compareOnTheRunningJob() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString back = dir.filePath(u"復路.ldb"_s);
    // The return run is saved first, so the file dialog can be answered with it.
    QVERIFY(SaveBook(back, kBack));

    Session s;
    StartJob(s.program, u"往路"_s);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    for (const QString& row : kOut) AppendRow(s.program, row);
    Flush();
    Activate(book);

    // Cancel in the file dialog: no window.
    s.dialogs.AnswerCancel();
    QTest::keyClick(book, Qt::Key_F7);
    Flush();
    QVERIFY(!book->findChild<CompareWindow*>());
    // A file that cannot be read is said so, and no window either.
    s.dialogs.AnswerFile(dir.filePath(u"none.ldb"_s));
    Activate(book);
    QTest::keyClick(book, Qt::Key_F7);
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY(!book->findChild<CompareWindow*>());

    s.dialogs.AnswerFile(back);
    Activate(book);
    QTest::keyClick(book, Qt::Key_F7);
    Flush();
    auto* window = book->findChild<CompareWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(Text(window, "otherFile"), u"復路.ldb"_s);
    // Forward 10.200 − 10.000 = 0.200 and return 49.801 − 50.000 = −0.199. The point table puts
    // the return heights on B's forward 10.200, so A reads 10.001 and differs by −1 mm.
    QCOMPARE(Text(window, "forwardDifference"), u"0.200"_s);
    QCOMPARE(Text(window, "returnDifference"), u"-0.199"_s);
    QCOMPARE(Text(window, "discrepancy"), u"1 mm"_s);
    QCOMPARE(Text(window, "compareVerdict"), u"（許容範囲未入力）"_s);
    QCOMPARE(
        TableRows(window, "pointTable"),
        (QStringList{u"A|10.000|10.001|-1"_s, u"TP1|11.000|11.001|-1"_s, u"B|10.200|10.200|0"_s}));
    QVERIFY(Text(window, "compareNote").contains(u"最初の点 B が往路と同じ高さ"_s));

    // The classes of levelling set c; a typed c is kept apart.
    Enter(window, "lengthKm", u"0.04"_s);
    auto* levellingClass = window->findChild<QComboBox*>(u"levellingClass"_s);
    QVERIFY(levellingClass);
    levellingClass->setCurrentIndex(0);
    // Class 0 sets c = 2.5, and 2.5 × √0.04 = 0.5 mm allowed, below the 1 mm discrepancy.
    QCOMPARE(window->findChild<QLineEdit*>(u"allowanceMm"_s)->text(), u"2.5"_s);
    QCOMPARE(Text(window, "compareVerdict"), u"不合格"_s);
    QCOMPARE(Text(window, "allowed"), u"0.5 mm"_s);
    levellingClass->setCurrentIndex(1);
    QCOMPARE(Text(window, "compareVerdict"), u"合格"_s);
    levellingClass->setCurrentIndex(4);
    // A typed 0.9 allows 0.9 × 0.2 = 0.18 mm, so the run fails again.
    Enter(window, "allowanceMm", u"0.9"_s);
    QCOMPARE(Text(window, "compareVerdict"), u"不合格"_s);

    // UNDO takes B away: the return run no longer starts on a point of this run.
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    // With B gone, the forward run ends on the side shot at 11.200. A is now compared at 11.001, a
    // −1001 mm difference.
    QCOMPARE(Text(window, "forwardDifference"), u"1.200"_s);
    QVERIFY(Text(window, "compareNote").contains(u"往路にないため"_s));
    QCOMPARE(TableRows(window, "pointTable"),
             (QStringList{u"A|10.000|11.001|-1001"_s, u"TP1|11.000|12.001|-1001"_s}));

    // F7 again brings the same window back without asking.
    Activate(book);
    QTest::keyClick(book, Qt::Key_F7);
    Flush();
    QCOMPARE(book->findChildren<CompareWindow*>().size(), 1);
    // Every queued answer was used, so the second F7 asked for no file.
    QVERIFY(s.dialogs.AllAnswersUsed());
}

void TestAdjustWindows::compareInTheViewer() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(u"out.ldb"_s);
    QVERIFY(SaveBook(out, kOut));

    Session s;
    ViewerScreen* viewer = OpenViewer(s, kBack);  // the return run is the one opened
    Activate(viewer);
    s.dialogs.AnswerFile(out);
    // The entry is chosen from the grid's context menu, whose list must show F7 beside it.
    const QStringList shown = ChooseFromGridMenu(viewer->Grid1(), u"往復差…"_s);
    QVERIFY2(shown.contains(u"往復差…\tF7"_s), qPrintable(shown.join(u", ")));
    auto* window = viewer->findChild<CompareWindow*>();
    QVERIFY(window);
    QVERIFY(window->windowTitle().contains(u"現場B"_s));
    // This book as the return run.
    window->findChild<QCheckBox*>(u"thisIsReturn"_s)->setChecked(true);
    QCOMPARE(Text(window, "discrepancy"), u"1 mm"_s);
    QCOMPARE(TableRows(window, "pointTable").size(), 3);
    Enter(window, "lengthKm", u"0.04"_s);
    window->findChild<QComboBox*>(u"levellingClass"_s)->setCurrentIndex(1);

    Click(window, "copyButton");
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, window->ReportText());
    QVERIFY2(copied.startsWith(u"往復差: 合格\n    往路: "_s + out +
                               u"\n    復路: /home/user/現場B.ldb\n"_s),
             qPrintable(copied));

    const QString pdf = dir.filePath(u"compare.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(window, "printButton");
    // The suggested PDF name comes from the job's name.
    QVERIFY2(s.dialogs.requests.last().initialName.endsWith(u"現場B-往復差.pdf"_s),
             qPrintable(s.dialogs.requests.last().initialName));
    QVERIFY(QFile::exists(pdf));
    const QString printed = PdfText(pdf);
    if (!printed.isEmpty())
        QVERIFY2(printed.contains(u"往復差"_s) && printed.contains(u"11.001"_s),
                 qPrintable(printed));

    // Another file for the other run, from the window itself.
    const QString other = dir.filePath(u"other.ldb"_s);
    // B reads 1 mm higher, so forward 0.201 against −0.199 gives 2 mm.
    QVERIFY(SaveBook(other, QStringList{kOut[0], kOut[1], u"B|||2.000|10.201"_s}));
    s.dialogs.AnswerFile(other);
    Click(window, "chooseButton");
    QCOMPARE(Text(window, "otherFile"), u"other.ldb"_s);
    QCOMPARE(Text(window, "discrepancy"), u"2 mm"_s);
}

// QTEST_MAIN creates a full application, which the windows, menus and clipboard need.
QTEST_MAIN(TestAdjustWindows)
#include "tst_adjustwindows.moc"
