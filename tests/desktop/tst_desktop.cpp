// The screens on a real X11 desktop with a window manager: an X server of its own (Xvfb, 1366 x
// 768, the smallest laptop screen in use) and Openbox. What the window manager was told is read
// back with xprop, where it put the windows from their real frames, and keys and the mouse go
// through the X server with xdotool. Skipped only where those programs are not installed (the
// set-up script installs them on Debian); installed but not working is a failure.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <csignal>
#include <optional>

#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/checkwindow.h"
#include "screens/comparewindow.h"
#include "screens/fieldbookscreen.h"
#include "screens/gsireportwindow.h"
#include "screens/networkwindow.h"
#include "screens/openjob.h"
#include "screens/profilewindow.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/dialogs.h"
#include "ui/grid.h"
#include "ui/windowmanager.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// The X server and the window manager, started before the application connects.
struct Desktop {
    pid_t xvfb = -1;
    pid_t openbox = -1;
    QString display;

    bool Start() {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        xvfb = fork();
        if (xvfb == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        while (xvfb > 0 && !number.endsWith('\n') && poll(&wait, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.endsWith('\n'))
            return false;
        display = u":"_s + QString::fromLatin1(number.trimmed());
        qputenv("DISPLAY", display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        openbox = fork();
        if (openbox == 0) {
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }
    ~Desktop() {
        for (pid_t pid : {openbox, xvfb}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
};

bool desktopUp = false;
QStringList missingPrograms;

QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The numbers of a window's property as xprop prints them.
QList<qint64> Numbers(WId window, const char* property) {
    const QString line =
        Run(u"xprop"_s, {u"-id"_s, QString::number(window), QString::fromLatin1(property)});
    QList<qint64> numbers;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return numbers;
    for (QString part : line.mid(equals + 1).split(u',')) {
        part = part.trimmed();
        bool ok = false;
        const qint64 value =
            part.startsWith(u"0x"_s) ? part.mid(2).toLongLong(&ok, 16) : part.toLongLong(&ok);
        if (ok)
            numbers << value;
    }
    return numbers;
}

// Client windows of the window manager, bottom to top.
QList<qint64> Stacking() {
    const QString line = Run(u"xprop"_s, {u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    QList<qint64> windows;
    static const QRegularExpression id(u"0x[0-9a-f]+"_s);
    for (const auto& match : id.globalMatch(line))
        windows << match.captured().mid(2).toLongLong(nullptr, 16);
    return windows;
}

// Framed by the window manager: its frame is known and it is on the desktop.
bool Framed(const QWidget* window) {
    return window && window->isVisible() &&
           Numbers(window->winId(), "_NET_FRAME_EXTENTS").size() == 4;
}

// Framed with no title bar: its frame is as deep at the top as at the bottom.
bool BorderOnly(const QWidget* window) {
    const QList<qint64> frame = Numbers(window->winId(), "_NET_FRAME_EXTENTS");
    return frame.size() == 4 && frame[2] == frame[3];
}

// With KOVANTA_DESKTOP_SHOTS set to a folder, a picture of the whole desktop goes there at the
// steps worth looking at (ImageMagick's import), for a person to check what the test checks.
void Shot(const QString& name) {
    const QString folder = qEnvironmentVariable("KOVANTA_DESKTOP_SHOTS");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    QTest::qWait(300);
    Run(u"import"_s, {u"-window"_s, u"root"_s, folder + u'/' + name + u".png"_s});
}

void XdoClick(const QPoint& global) {
    Run(u"xdotool"_s, {u"mousemove"_s, QString::number(global.x()), QString::number(global.y()),
                       u"click"_s, u"1"_s});
}

void StartBenchmark(Program& p, const QString& name) {
    StartJob(p, u"desk"_s);
    Flush();
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kNameBox, name);
    Enter(bench, BenchmarkScreen::kGhBox, u"100"_s);
    Enter(bench, BenchmarkScreen::kBsBox, u"1.5"_s);
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
}

// The action of the grid's menu with that text, as the right-click menu offers it.
void Trigger(Grid& grid, const QString& text) {
    for (QAction* action : grid.actions()) {
        if (action->text() == text) {
            action->trigger();
            Flush();
            return;
        }
    }
    QFAIL(qPrintable(u"no action "_s + text));
}

QString Where(const QRect& r) {
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What is wrong with where a window of the program is and what it shows, for a laptop's
// desktop: its frame off the desktop, a button of a screen under it, a table's column narrower
// than what it holds. Empty when nothing is.
QString Misplaced(const QWidget* window) {
    QStringList wrong;
    const QRect desktop = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!desktop.contains(frame))
        wrong << u"frame %1 off the desktop %2"_s.arg(Where(frame), Where(desktop));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!qobject_cast<Form*>(top) || !top->isVisible())
            continue;
        for (const QPushButton* b : top->findChildren<QPushButton*>()) {
            const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (b->window() == top && b->isVisible() && frame.intersects(button))
                wrong << u"covers %1 of %2"_s.arg(b->text(), top->objectName());
        }
    }
    for (const QTableView* table : window->findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        const QAbstractItemModel* model = table->model();
        for (int c = 0; c < header->count(); ++c) {
            // The widest text with a cell's margins.
            int needed = header->sectionSizeHint(c);
            for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
                needed = std::max(needed, table->fontMetrics().horizontalAdvance(
                                              model->index(r, c).data().toString()) +
                                              6);
            if (table->columnWidth(c) < needed)
                wrong << u"%1 column %2 is %3 wide of %4"_s.arg(table->objectName())
                             .arg(c)
                             .arg(table->columnWidth(c))
                             .arg(needed);
        }
    }
    return wrong.join(u"; "_s);
}

// A GSI line of set-ups read twice whose instrument heights part from the readings' by a
// millimetre more at every set-up from the 21st on: a report with many findings.
QByteArray DriftingGsi(int setups) {
    QByteArray bytes;
    int block = 1;
    const auto word = [](const char* header, qint64 value) {
        return QByteArray(header) + (value < 0 ? '-' : '+') +
               QByteArray::number(value < 0 ? -value : value).rightJustified(16, '0') + ' ';
    };
    const auto point = [&block](const QByteArray& name) {
        return "*11" + QByteArray::number(block).rightJustified(4, '0') + '+' +
               name.rightJustified(16, '0') + ' ';
    };
    const auto line = [&bytes, &block](const QByteArray& words) {
        bytes += words + "\r\n";
        ++block;
    };
    line("*410001+00000000?......2 ");
    line(point("BM1") + word("83..58", 1000000));
    qint64 height = 1000000;
    for (int k = 0; k < setups; ++k) {
        const QByteArray back = k == 0 ? QByteArray("BM1") : "T" + QByteArray::number(k);
        const QByteArray fore = "T" + QByteArray::number(k + 1);
        const qint64 b = 140000 + (k * 37) % 20000;
        const qint64 f = 140000 + (k * 53) % 20000;
        line(point(back) + word("331.08", b));
        line(point(fore) + word("332.08", f));
        line(point(fore) + word("336.08", f));
        line(point(back) + word("335.08", b));
        height += b - f;
        line(point(fore) + word("83..58", height + (k >= 20 ? 100 * (k - 19) : 0)));
    }
    return bytes;
}

void RecordStations(Program& p, int count) {
    for (int i = 0; i < count; ++i) {
        Form* station = p.Loaded(ScreenId::Station);
        Enter(station, StationScreen::kFsBox, u"1.2"_s);
        Click(station, StationScreen::kNextStationButton);
        Flush();
    }
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void noTitleBarButtonThatDoesNothing();
    void newestRowAboveTheEntryScreen();
    void entryScreenStaysInFront();
    void keysAndTipsFromTheEntryScreen();
    void windowsOfTheFieldBookFitTheLaptop();
    void windowsOfTheViewerFitTheLaptop();
    void dialogsHaveNothingToMinimise();
    void networkWindowWholeOnTheScreen();
};

void TestDesktop::init() {
    if (!missingPrograms.isEmpty())
        QSKIP(qPrintable(u"not installed: "_s + missingPrograms.join(u", "_s) +
                         u" (scripts/setup.sh installs them)"_s));
    QVERIFY2(desktopUp, "Xvfb is installed but did not start");
    // Openbox is part of the test set-up: not finding it is a failure, not a skip.
    QTRY_COMPARE_WITH_TIMEOUT(WindowManagerName(), u"Openbox"_s, 15000);
    // Openbox names itself before it has taken over the screen.
    static bool settled = false;
    if (!settled)
        QTest::qWait(1500);
    settled = true;
}

// Qt's hints alone leave Openbox drawing minimise, maximise and close buttons on a screen, and
// the last two do nothing there.
void TestDesktop::noTitleBarButtonThatDoesNothing() {
    Session s;
    StartJob(s.program, u"desk"_s);
    Flush();
    for (const ScreenId id : {ScreenId::FieldBook, ScreenId::Benchmark}) {
        QWidget* screen = s.program.Loaded(id);
        QTRY_VERIFY2_WITH_TIMEOUT(Framed(screen), qPrintable(screen->objectName()), 15000);
        const QList<qint64> mwm = Numbers(screen->winId(), "_MOTIF_WM_HINTS");
        QCOMPARE(mwm.size(), 5);
        QVERIFY(mwm[0] & 2);         // decorations are given
        QCOMPARE(mwm[1] & 0x38, 0);  // no minimise, maximise or close function
        QCOMPARE(mwm[2] & 0x71, 0);  // no menu, minimise or maximise button, not "all"
        // Openbox draws its buttons on every title bar: once it shows that in what it allows
        // the first window, a screen gets a border only.
        QTRY_VERIFY_WITH_TIMEOUT(BorderOnly(screen), 5000);
        const QList<qint64> frame = Numbers(screen->winId(), "_NET_FRAME_EXTENTS");
        // Qt's frame geometry is the window manager's real frame.
        QTRY_COMPARE(screen->frameGeometry(),
                     screen->geometry().adjusted(-frame[0], -frame[2], frame[1], frame[3]));
    }
}

void TestDesktop::newestRowAboveTheEntryScreen() {
    Session s;
    Program& p = s.program;
    StartBenchmark(p, u"KBM"_s);
    RecordStations(p, 22);
    Form* station = p.Loaded(ScreenId::Station);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(station), 15000);
    const Grid& grid = p.Loaded<FieldBookScreen>()->Grid1();
    const int newest = grid.model()->rowCount() - 1;
    auto hidden = [&] {
        QStringList cells;
        for (int col = 0; col < grid.model()->columnCount(); ++col) {
            QRect cell = grid.visualRect(grid.model()->index(newest, col));
            cell.translate(grid.viewport()->mapToGlobal(QPoint(0, 0)));
            const QRect view(grid.viewport()->mapToGlobal(QPoint(0, 0)), grid.viewport()->size());
            if (!view.contains(cell) || cell.bottom() >= station->frameGeometry().top())
                cells << QString::number(col);
        }
        return cells.join(u',');
    };
    QTRY_COMPARE(hidden(), QString());
    Shot(u"newest-row"_s);
}

// A click on the field book raises it under the window manager; the entry screen stays in front.
void TestDesktop::entryScreenStaysInFront() {
    Session s;
    StartJob(s.program, u"desk"_s);
    Flush();
    QWidget* book = s.program.Loaded(ScreenId::FieldBook);
    QWidget* bench = s.program.Loaded(ScreenId::Benchmark);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(book) && Framed(bench), 15000);
    QVERIFY(Run(u"xprop"_s, {u"-id"_s, QString::number(bench->winId()), u"WM_TRANSIENT_FOR"_s})
                .contains(u"0x%1"_s.arg(book->winId(), 0, 16)));
    XdoClick(book->geometry().topLeft() + QPoint(40, 40));
    QTest::qWait(300);
    QTRY_VERIFY(Stacking().indexOf(qint64(bench->winId())) >
                Stacking().indexOf(qint64(book->winId())));
    QVERIFY(Stacking().indexOf(qint64(book->winId())) >= 0);
}

// The surveyor types on the station screen: F9 and F8 from there open the 検算 and 縦断図
// windows, placed so that both and the station screen show whole on 1366 x 768; a name cut
// short in the book shows whole on hover while the station screen stays the active window.
void TestDesktop::keysAndTipsFromTheEntryScreen() {
    Session s;
    Program& p = s.program;
    const QString longName = u"KBM-2024-river-left-bank-benchmark-No.17"_s;
    StartBenchmark(p, longName);
    RecordStations(p, 3);
    Form* station = p.Loaded(ScreenId::Station);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(station), 15000);
    station->activateWindow();
    QTRY_VERIFY(station->isActiveWindow());

    Run(u"xdotool"_s, {u"key"_s, u"F9"_s});
    auto* book = p.Loaded<FieldBookScreen>();
    QTRY_VERIFY(book->findChild<CheckWindow*>() && book->findChild<CheckWindow*>()->isVisible());
    station->activateWindow();
    QTRY_VERIFY(station->isActiveWindow());
    Run(u"xdotool"_s, {u"key"_s, u"F8"_s});
    QTRY_VERIFY(book->findChild<ProfileWindow*>() &&
                book->findChild<ProfileWindow*>()->isVisible());
    QWidget* check = book->findChild<CheckWindow*>();
    QWidget* profile = book->findChild<ProfileWindow*>();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(check) && Framed(profile), 15000);
    Shot(u"check-and-profile"_s);
    const QRect desktop(0, 0, 1366, 768);
    const auto where = [](const QWidget* w) {
        const QRect r = w->frameGeometry();
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(desktop.contains(check->frameGeometry()), qPrintable(where(check)));
    QVERIFY2(desktop.contains(profile->frameGeometry()), qPrintable(where(profile)));
    QVERIFY2(!check->frameGeometry().intersects(profile->frameGeometry()),
             qPrintable(where(check) + u" / "_s + where(profile) + u" / "_s + where(station)));
    QVERIFY(!check->frameGeometry().intersects(station->frameGeometry()));
    QVERIFY(!profile->frameGeometry().intersects(station->frameGeometry()));

    // The benchmark's name is wider than its column. The surveyor clicks back onto the station
    // screen (on its frame of readings, not a box).
    XdoClick(station->geometry().topLeft() + QPoint(4, 4));
    QTRY_VERIFY(station->isActiveWindow());
    QTest::qWait(500);  // the click's own events are through
    Grid& grid = book->Grid1();
    grid.scrollToTop();
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    const QPoint over = grid.viewport()->mapToGlobal(cell.center());
    Run(u"xdotool"_s, {u"mousemove"_s, QString::number(over.x()), QString::number(over.y())});
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == longName, 5000);
    QVERIFY(!book->isActiveWindow());
}

// The job's windows on 1366 x 768: the 検算 and 縦断図 windows right of the screens, one above
// the other, the 往復差 window over them, none over a button of the field book or the entry
// screen, each framed on the desktop and showing its tables' columns whole.
void TestDesktop::windowsOfTheFieldBookFitTheLaptop() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;
    StartBenchmark(p, u"BM1"_s);
    RecordStations(p, 3);
    const QString other = dir.filePath(u"復路.ldb"_s);
    QVERIFY(SaveLevelDatabase(other, p.Book()).Ok());
    auto* book = p.Loaded<FieldBookScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(book) && Framed(p.Loaded(ScreenId::Station)), 15000);

    Trigger(book->Grid1(), u"検算…"_s);
    auto* check = book->findChild<CheckWindow*>();
    QVERIFY(check);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(check), 15000);
    // Alone, it takes the desktop's height for its tables.
    QVERIFY2(check->frameGeometry().bottom() > 700, qPrintable(Where(check->frameGeometry())));
    check->findChild<QLineEdit*>(u"closingGh"_s)->setText(u"101.000"_s);
    Flush();
    Trigger(book->Grid1(), u"縦断図…"_s);
    auto* profile = book->findChild<ProfileWindow*>();
    QVERIFY(profile);
    s.dialogs.AnswerFile(other);
    Trigger(book->Grid1(), u"往復差…"_s);
    auto* compare = book->findChild<CompareWindow*>();
    QVERIFY(compare);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(profile) && Framed(compare), 15000);
    // The frames are the window manager's own now; where it moved a window, it has settled.
    QTest::qWait(300);
    Shot(u"field-book-windows"_s);
    for (const QWidget* window : QList<const QWidget*>{check, profile, compare})
        QVERIFY2(Misplaced(window).isEmpty(),
                 qPrintable(window->objectName() + u": "_s + Misplaced(window)));
    // The 検算 window made room for the 縦断図 window below it.
    QVERIFY2(
        !check->frameGeometry().intersects(profile->frameGeometry()),
        qPrintable(Where(check->frameGeometry()) + u" / "_s + Where(profile->frameGeometry())));
    QVERIFY(check->findChild<QTableView*>(u"adjustedTable"_s)->model()->rowCount() == 4);
}

// The viewer's windows: the report of a GSI line with many findings, and the 往復差 window.
void TestDesktop::windowsOfTheViewerFitTheLaptop() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString gsi = dir.filePath(u"drift.gsi"_s);
    QVERIFY(WriteAll(gsi, DriftingGsi(80)));
    Session s;
    Program& p = s.program;
    QVERIFY(OpenJobFile(p, gsi, nullptr));
    auto* viewer = p.Loaded<ViewerScreen>();
    QVERIFY(viewer);
    auto* report = viewer->findChild<GsiReportWindow*>();
    QVERIFY(report);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(viewer) && Framed(report), 15000);
    QCOMPARE(report->findChild<QTableView*>(u"gsiFindings"_s)->model()->rowCount(), 60);

    const QString other = dir.filePath(u"往路.ldb"_s);
    QVERIFY(SaveLevelDatabase(other, p.ViewerBook()).Ok());
    s.dialogs.AnswerFile(other);
    Trigger(viewer->Grid1(), u"往復差…"_s);
    auto* compare = viewer->findChild<CompareWindow*>();
    QVERIFY(compare);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(compare), 15000);
    QTest::qWait(300);
    Shot(u"viewer-windows"_s);
    for (const QWidget* window : QList<const QWidget*>{report, compare})
        QVERIFY2(Misplaced(window).isEmpty(),
                 qPrintable(window->objectName() + u": "_s + Misplaced(window)));
    QVERIFY2(compare->windowTitle().endsWith(gsi + u"（路線 1）"_s),
             qPrintable(compare->windowTitle()));
}

// A message box and the 訂正 dialog, as the program shows them: in front of the window they
// belong to, with nothing to minimise (which would take every window of the program with it)
// or enlarge, on the desktop.
void TestDesktop::dialogsHaveNothingToMinimise() {
    Session s;
    StartJob(s.program, u"desk"_s);
    Flush();
    QWidget* book = s.program.Loaded(ScreenId::FieldBook);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(book), 15000);
    QtDialogs dialogs;
    for (const bool message : {true, false}) {
        QStringList wrong;
        bool inspected = false;
        QTimer::singleShot(0, [&] {
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog || !Framed(dialog))
                    return;
                poll->deleteLater();
                // Checked from here; the dialog is closed whatever the checks found.
                if (!QTest::qWaitFor([dialog] { return BorderOnly(dialog); }, 2000))
                    wrong << u"has Openbox's title bar with its buttons"_s;
                const QList<qint64> mwm = Numbers(dialog->winId(), "_MOTIF_WM_HINTS");
                if (mwm.size() != 5 || !(mwm[0] & 2) || (mwm[1] & 0x18) || (mwm[2] & 0x61))
                    wrong << u"asks for a minimise or maximise button"_s;
                if (!Run(u"xprop"_s,
                         {u"-id"_s, QString::number(dialog->winId()), u"WM_TRANSIENT_FOR"_s})
                         .contains(u"0x%1"_s.arg(book->winId(), 0, 16)))
                    wrong << u"is not in front of the field book"_s;
                if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
                    wrong << u"is off the desktop"_s;
                inspected = true;
                dialog->close();
            });
            poll->start(50);
        });
        if (message)
            dialogs.MessageBox(book, u"記録しました。"_s);
        else
            dialogs.AskTexts(book, u"訂正"_s, u"行 3（中間点 1）の FS"_s, {u"新しい値"_s},
                             {u"1.315"_s}, {});
        QVERIFY(inspected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }
}

// F6 from the station screen opens the 水準網平均 window, the largest of the program's: with
// its frame it lies whole on 1366 x 768, where the surveyor can reach every table and button.
void TestDesktop::networkWindowWholeOnTheScreen() {
    Session s;
    Program& p = s.program;
    StartBenchmark(p, u"BM1"_s);
    RecordStations(p, 2);
    Form* station = p.Loaded(ScreenId::Station);
    QTRY_VERIFY_WITH_TIMEOUT(Framed(station), 15000);
    station->activateWindow();
    QTRY_VERIFY(station->isActiveWindow());
    Run(u"xdotool"_s, {u"key"_s, u"F6"_s});
    auto* book = p.Loaded<FieldBookScreen>();
    QWidget* network = nullptr;
    QTRY_VERIFY((network = book->findChild<NetworkWindow*>()) && network->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Framed(network), 15000);
    Shot(u"network"_s);
    const QRect r = network->frameGeometry();
    QVERIFY2(QRect(0, 0, 1366, 768).contains(r),
             qPrintable(u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    QVERIFY(network->findChild<QPushButton*>(u"closeButton"_s)->isVisible());
}

int main(int argc, char** argv) {
    Desktop desktop;
    for (const char* program : {"Xvfb", "openbox", "xprop", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missingPrograms << QString::fromLatin1(program);
    }
    desktopUp = missingPrograms.isEmpty() && desktop.Start();
    if (!desktopUp)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AllowImmediateClicks();
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
