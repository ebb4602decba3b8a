// The 検算 and 縦断図 windows as a surveyor reaches them: F9 and the grid's right-click menu on
// the running field book and on the viewer, following the book through recording and UNDO,
// selecting a row that does not agree, copying, printing and saving.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "jobsteps.h"
#include "screens/checkwindow.h"
#include "screens/fieldbookscreen.h"
#include "screens/profilewindow.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"
#include "ui/lineprinter.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

const QStringList kGood{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};

QString Text(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    Q_ASSERT_X(label, "Text", name);
    return label->text();
}

QStringList ListedRows(CheckWindow* window) {
    QStringList rows;
    auto* list = window->findChild<QAbstractItemView*>(u"problemList"_s);
    for (int r = 0; r < list->model()->rowCount(); ++r)
        rows << list->model()->index(r, 0).data().toString();
    return rows;
}

void Activate(QWidget* screen) {
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

// Right-clicks the grid and clicks the menu entry with that text; returns the entries shown with
// their shortcuts ("検算…\tF9").
QStringList ChooseFromGridMenu(Grid& grid, const QString& entry) {
    QStringList shown;
    bool chosen = false;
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
        if (target) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
            chosen = true;
        }
        // Never leave the menu open: the test would hang in its event loop.
        if (menu->isVisible())
            menu->close();
    });
    const QPoint pos = grid.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, grid.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid.viewport(), &event);
    Flush();
    if (!chosen)
        shown << u"(not chosen)"_s;
    return shown;
}

CheckWindow* CheckWindowOf(QWidget* screen) {
    const auto windows = screen->findChildren<CheckWindow*>();
    return windows.size() == 1 ? windows.front() : nullptr;
}

ViewerScreen* OpenViewer(Session& s, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts.value(c));
    }
    s.program.ViewerJobName = u"/home/user/現場B.ldb"_s;
    s.program.ViewerBook().TakeRows(std::move(cells));
    return static_cast<ViewerScreen*>(s.program.Show(ScreenId::Viewer));
}

// Red pixels of the highlight colour in a picture of the profile.
int RedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(line[x]);
            if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                ++count;
        }
    }
    return count;
}

}  // namespace

class TestCheckWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void followsTheRunningBookThroughUndo();
    void viewerThroughTheMenu();
    void closureInputs();
    void copyAndPrint();
    void profileSavesAndHighlights();
    void keysFromEveryWindow();
    void fullCheckSumsAndNoteShowWhole();
    void reportFiguresLineUpOnPaper();
};

void TestCheckWindow::followsTheRunningBookThroughUndo() {
    Session s;
    StartJob(s.program, u"現場A"_s);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QVERIFY(book);
    for (const QString& row : kGood) AppendRow(s.program, row);
    // Recorded with a GH 0.1 m off: IH 100.000 − FS 0.300 is 99.700.
    AppendRow(s.program, u"2|||0.300|99.800"_s);
    Flush();

    Activate(book);
    QTest::keyClick(book, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(book);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(Text(window, "sumBs"), u"3.400"_s);
    QCOMPARE(Text(window, "sumFs"), u"3.700"_s);
    QCOMPARE(Text(window, "bsMinusFs"), u"-0.300"_s);
    QCOMPARE(Text(window, "ghDifference"), u"-0.200"_s);
    QCOMPARE(Text(window, "arithmeticVerdict"), u"不合格"_s);
    QCOMPARE(Text(window, "rowsVerdict"), u"不合格（1 行）"_s);
    QCOMPARE(ListedRows(window), QStringList{u"行 6  2  GH 記録 99.800 計算 99.700"_s});

    // Selecting the listed row selects it in the field book's grid.
    auto* list = window->findChild<QAbstractItemView*>(u"problemList"_s);
    list->setCurrentIndex(list->model()->index(0, 0));
    QCOMPARE(book->Grid1().currentIndex().row(), 6);
    QCOMPARE(book->Grid1().currentIndex().column(), int(GhColumn));

    // UNDO takes the wrong row away; the window follows.
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    QCOMPARE(Text(window, "rowsVerdict"), u"合格"_s);
    QCOMPARE(Text(window, "arithmeticVerdict"), u"合格"_s);
    QVERIFY(ListedRows(window).isEmpty());
    // Another UNDO leaves a turning point last, whose BS is no part of the sum.
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    QCOMPARE(Text(window, "sumBs"), u"2.600"_s);
    QCOMPARE(Text(window, "ghDifference"), u"-0.800"_s);
    QVERIFY2(Text(window, "sumsNote").contains(u"最終行のBS 0.800"_s),
             qPrintable(Text(window, "sumsNote")));

    // Recording goes on: a new row is checked as it arrives.
    AppendRow(s.program, u"1|||0.500|99.400"_s);
    Flush();
    QCOMPARE(ListedRows(window), QStringList{u"行 5  1  GH 記録 99.400 計算 99.500"_s});

    // F9 again brings the same window back rather than a second one.
    Activate(book);
    QTest::keyClick(book, Qt::Key_F9);
    QCOMPARE(book->findChildren<CheckWindow*>().size(), 1);

    // The profile from the field book's menu follows UNDO too.
    ChooseFromGridMenu(book->Grid1(), u"縦断図…"_s);
    auto* profile = book->findChild<ProfileWindow*>();
    QVERIFY(profile);
    QCOMPARE(profile->View().Data().Points(), 5);
    Click(book, FieldBookScreen::kUndoButton);
    Flush();
    QCOMPARE(profile->View().Data().Points(), 4);
}

void TestCheckWindow::viewerThroughTheMenu() {
    Session s;
    QStringList rows = kGood;
    rows[2] = u"0|||1,200|99.150"_s;
    ViewerScreen* viewer = OpenViewer(s, rows);
    QVERIFY(viewer);
    Activate(viewer);

    const QStringList shown = ChooseFromGridMenu(viewer->Grid1(), u"検算…"_s);
    QVERIFY2(shown.contains(u"検算…\tF9"_s), qPrintable(shown.join(u", ")));
    QVERIFY2(shown.contains(u"縦断図…\tF8"_s), qPrintable(shown.join(u", ")));
    CheckWindow* window = CheckWindowOf(viewer);
    QVERIFY(window);
    QCOMPARE(Text(window, "fullHiVerdict"), u"検算できません"_s);
    QCOMPARE(ListedRows(window), QStringList{u"行 3  0  FS 数値ではありません: \"1,200\""_s});
    QVERIFY(window->windowTitle().contains(u"現場B"_s));
    window->close();
    Flush();
    QVERIFY(!CheckWindowOf(viewer));

    // F9 on the viewer opens it anew.
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    QVERIFY(CheckWindowOf(viewer));

    ChooseFromGridMenu(viewer->Grid1(), u"縦断図…"_s);
    auto* profile = viewer->findChild<ProfileWindow*>();
    QVERIFY(profile);
    QCOMPARE(profile->View().Data().Points(), 5);

    // Leaving the viewer takes its windows with it.
    Click(viewer, ViewerScreen::kEndButton);
    Flush();
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
        return qobject_cast<CheckWindow*>(w) || qobject_cast<ProfileWindow*>(w);
    }));
}

void TestCheckWindow::closureInputs() {
    Session s;
    ViewerScreen* viewer = OpenViewer(s, kGood);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(viewer);
    QVERIFY(window);
    QCOMPARE(Text(window, "closureVerdict"), u"（入力なし）"_s);
    Enter(window, "closingGh", u"99.510"_s);
    Enter(window, "lengthKm", u"0.4"_s);
    QCOMPARE(Text(window, "closureVerdict"), u"検算できません"_s);
    QCOMPARE(Text(window, "closureDetail"), u"許容係数 k (mm)が入力されていません"_s);
    Enter(window, "allowanceMm", u"10"_s);
    QCOMPARE(Text(window, "closureVerdict"), u"不合格"_s);
    QCOMPARE(Text(window, "closureDetail"), u"閉合差 -10 mm、許容 6.3 mm"_s);
    Enter(window, "allowanceMm", u"20"_s);
    QCOMPARE(Text(window, "closureVerdict"), u"合格"_s);
    QVERIFY(window->ReportText().contains(u"4. 既知点への閉合: 合格"_s));
}

void TestCheckWindow::copyAndPrint() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    QStringList rows = kGood;
    rows[2] = u"0|||1.200|99.160"_s;
    ViewerScreen* viewer = OpenViewer(s, rows);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(viewer);
    QVERIFY(window);

    Click(window, "copyButton");
    QCOMPARE(QApplication::clipboard()->text(), window->ReportText());
    QVERIFY(window->ReportText().contains(u"行 3  0  GH 記録 99.160 計算 99.150"_s));

    const QString pdf = dir.filePath(u"check.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(window, "printButton");
    QCOMPARE(s.dialogs.requests.size(), 1);
    QVERIFY2(s.dialogs.requests[0].initialName.endsWith(u"現場B-検算.pdf"_s),
             qPrintable(s.dialogs.requests[0].initialName));
    QVERIFY(QFile::exists(pdf));
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (!pdftotext.isEmpty()) {
        QProcess tool;
        tool.start(pdftotext, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        QVERIFY(tool.waitForFinished(30000));
        const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(printed.contains(u"99.160"_s) && printed.contains(u"ΣBS"_s), qPrintable(printed));
    }

    // Cancel in the printer dialog prints nothing.
    QFile::remove(pdf);
    s.dialogs.AnswerCancel();
    Click(window, "printButton");
    QVERIFY(!QFile::exists(pdf));
}

void TestCheckWindow::profileSavesAndHighlights() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    ViewerScreen* viewer = OpenViewer(s, kGood);
    Activate(viewer);
    ChooseFromGridMenu(viewer->Grid1(), u"縦断図…"_s);
    auto* profile = viewer->findChild<ProfileWindow*>();
    QVERIFY(profile);

    const QString png = dir.filePath(u"profile"_s);  // the extension is added
    s.dialogs.AnswerFile(png);
    Click(profile, "saveButton");
    QImage good(png + u".png"_s);
    QVERIFY(!good.isNull());
    QCOMPARE(good.size(), QSize(1600, 900));

    const QString pdf = dir.filePath(u"profile.pdf"_s);
    s.dialogs.AnswerFile(pdf);
    Click(profile, "saveButton");
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");

    // A FIFO at the name chosen is neither replaced by the picture nor written into.
    const QString fifo = dir.filePath(u"profile-fifo.png"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    s.dialogs.AnswerFile(fifo);
    Click(profile, "saveButton");
    QVERIFY2(
        !s.dialogs.messages.isEmpty() &&
            s.dialogs.messages.last().contains(u"普通のファイルではありません（名前付きパイプ）"_s),
        qPrintable(s.dialogs.messages.join(u'\n')));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));

    // A row that does not agree is drawn in red; a sound book has only the legend's red ring.
    QStringList rows = kGood;
    rows[2] = u"0|||1.200|99.160"_s;
    FieldBook wrong;
    {
        CellTable cells(kFieldBookColumns);
        for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
        for (const QString& row : rows)
            for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
        wrong.TakeRows(std::move(cells));
    }
    Profile highlighted;
    highlighted.Load(wrong, CheckFieldBook(wrong));
    QImage image(1600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    highlighted.Draw(painter, image.size(), u"x"_s);
    painter.end();
    QVERIFY2(RedPixels(image) > RedPixels(good) + 100,
             qPrintable(u"%1 vs %2"_s.arg(RedPixels(image)).arg(RedPixels(good))));

    s.dialogs.AnswerPrinter(1, dir.filePath(u"printed.pdf"_s));
    Click(profile, "printButton");
    QVERIFY(QFile::exists(dir.filePath(u"printed.pdf"_s)));
}

// The surveyor types on the entry screens: the book's keys work there, with the caret in the FS
// box, which keeps what was typed, and in the windows opened from the book. A key acts on the
// book of the active window only, however many books are open.
void TestCheckWindow::keysFromEveryWindow() {
    Session s;
    StartJob(s.program, u"現場A"_s);
    Flush();
    RecordBenchmark(s.program, u"100"_s, u"1.5"_s, Then::Station, u"BM1"_s);
    RecordStation(s.program, u"1.2"_s, Then::Station);
    auto* book = s.program.Loaded<FieldBookScreen>();
    QWidget* station = s.program.Loaded(ScreenId::Station);
    QVERIFY(book && station);
    auto* fs = station->findChild<QLineEdit*>(QString::fromLatin1(StationScreen::kFsBox));
    QVERIFY(fs);
    Activate(station);
    fs->setFocus();
    Retype(fs, u"1.25"_s);
    QTest::keyClick(fs, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(book);
    QVERIFY(window);
    QCOMPARE(fs->text(), u"1.25"_s);

    // F8 from the 検算 window, F10 from the station screen (the export asks for a file name).
    Activate(window);
    QTest::keyClick(window, Qt::Key_F8);
    QVERIFY(book->findChild<ProfileWindow*>());
    s.dialogs.AnswerCancel();
    Activate(station);
    QTest::keyClick(fs, Qt::Key_F10);
    QCOMPARE(s.dialogs.requests.size(), 1);
    QCOMPARE(s.dialogs.requests[0].initialName, u"現場A.csv"_s);

    // A viewer open beside the job: each window's keys act on its own book.
    Session t;
    ViewerScreen* viewer = OpenViewer(t, kGood);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    QVERIFY(CheckWindowOf(viewer));
    QCOMPARE(book->findChildren<CheckWindow*>().size(), 1);
    Activate(station);
    QTest::keyClick(fs, Qt::Key_F9);
    QCOMPARE(viewer->findChildren<CheckWindow*>().size(), 1);
    QCOMPARE(book->findChildren<CheckWindow*>().size(), 1);
}

// Check 3's sums show in the window as in the report, and the note on the last BS shows whole
// at the window's least size. Σ(IH×点数) − ΣFS = ΣGH is the full arithmetic check of the
// height-of-collimation method as surveying textbooks give it (Uren & Price, Surveying for
// Engineers, the chapter on levelling); worked by hand here: IH 101.500 serves TP1, IH 100.350
// serves 0 and TP2, so 101.5 + 2 × 100.35 = 302.2, less ΣFS 2.25 + 1.2 + 1.15 = 4.6, is
// 297.6 = 99.25 + 99.15 + 99.2.
void TestCheckWindow::fullCheckSumsAndNoteShowWhole() {
    Session s;
    ViewerScreen* viewer = OpenViewer(s, kGood.mid(0, 4));
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(viewer);
    QVERIFY(window);
    QCOMPARE(Text(window, "sumGh"), u"297.600"_s);
    QCOMPARE(Text(window, "sumIhTimesRows"), u"302.200"_s);
    QCOMPARE(Text(window, "sumAllFs"), u"4.600"_s);
    QCOMPARE(Text(window, "ihRowsMinusFs"), u"297.600"_s);
    QCOMPARE(Text(window, "fullHiSumsVerdict"), u"合格"_s);

    window->resize(window->minimumSizeHint());
    Flush();
    auto* note = window->findChild<QLabel*>(u"sumsNote"_s);
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text().count(u'\n'), 1);
    QVERIFY2(note->height() >= note->sizeHint().height(),
             qPrintable(u"%1 < %2"_s.arg(note->height()).arg(note->sizeHint().height())));
    const QRect placed(note->mapTo(window, QPoint(0, 0)), note->size());
    QVERIFY(window->rect().contains(placed));
}

// The printed report in the printer's own font: every figure of the sums and of the closure
// ends at the same place, whatever Σ, ×, √ and the kanji of its label take.
void TestCheckWindow::reportFiguresLineUpOnPaper() {
    Session s;
    ViewerScreen* viewer = OpenViewer(s, kGood);
    Activate(viewer);
    QTest::keyClick(viewer, Qt::Key_F9);
    CheckWindow* window = CheckWindowOf(viewer);
    QVERIFY(window);
    Enter(window, "closingGh", u"99.5155"_s);
    Enter(window, "lengthKm", u"2.4"_s);
    Enter(window, "allowanceMm", u"10"_s);
    const QFontMetricsF metrics(LinePrinter::PrintFont());
    static const QRegularExpression figure(u"^    \\S.*?\\s(±?-?[0-9]+(\\.[0-9]+)?)( mm.*)?$"_s);
    QList<double> ends;
    QStringList lines;
    for (const QString& line : window->ReportText().split(u'\n')) {
        if (line.startsWith(u"5. "_s))
            break;  // the adjusted heights, a table of their own
        const QRegularExpressionMatch m = figure.match(line);
        if (!m.hasMatch())
            continue;
        ends << metrics.horizontalAdvance(line.left(m.capturedEnd(1)));
        lines << line + u" → "_s + QString::number(ends.last());
    }
    QVERIFY2(lines.size() >= 12, qPrintable(lines.join(u'\n')));
    for (qsizetype i = 1; i < ends.size(); ++i)
        QVERIFY2(qAbs(ends[i] - ends[0]) < 0.5, qPrintable(lines[0] + u'\n' + lines[i]));
}

QTEST_MAIN(TestCheckWindow)
#include "tst_checkwindow.moc"
