// The 水準網平均 window as a surveyor reaches and uses it: 「網平均…」 in the line list of a GSI
// file, F6 on the running field book and on the viewer (the book its first line, followed as it
// changes), lines added from files, lengths and fixed heights typed into the tables, a line
// excluded, the blunder found, the workbook read back, the report printed; worked out off the GUI
// thread, the newest change taking the place of an older one, in a layout that keeps still.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "core/networkreport.h"
#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "models/networklinemodel.h"
#include "models/networkpointmodel.h"
#include "models/networkresultmodel.h"
#include "screens/fieldbookscreen.h"
#include "screens/mainscreen.h"
#include "screens/networkwindow.h"
#include "screens/program.h"
#include "screens/viewerscreen.h"
#include "spreadsheetreader.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// E. M. Mikhail, G. Gracie, "Analysis and Adjustment of Survey Measurements" (1981), Example
// 7.4: A fixed at 800.000; the least-squares heights B 825.2206, C 835.5354, D 809.5339,
// E 830.8460, σ₀ 63.58 mm/√km with 4 degrees of freedom.
const QByteArray kMikhail =
    "始点,終点,高低差(m),距離(km)\n"
    "A,B,25.42,18.1\nB,C,10.34,9.4\nC,A,-35.20,14.2\nB,D,-15.54,17.6\n"
    "D,E,21.32,13.5\nE,C,4.82,9.9\nE,A,-31.02,13.8\nC,D,-26.11,14.0\n";

// Four points every two joined by 1 km, A and B by a return run as well: heights A 10.000,
// B 11.000, C 12.500, D 9.800, each line exact but B → A (1 mm off) and B → D (60 mm off).
// Worked out apart from this program (the three unknowns' normal equations solved separately):
// B → D has v = −32.7 mm and w = −4.44 at the 3級 σ of 10 mm/√km, every other |w| is below 2.5.
const QByteArray kBlundered =
    "A,B,1.000,1\nB,C,1.500,1\nC,D,-2.700,1\nD,A,0.200,1\nA,C,2.500,1\nB,D,-1.140,1\n"
    "B,A,-1.001,1\n";

const QStringList kBook{u"BM1|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"BM2|||0.800|99.550"_s};

QString Fixture(const QString& name) {
    return DataDir() + u"/gsi/"_s + name;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    if (!WriteAll(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

NetworkWindow* TopLevelNetworkWindow() {
    NetworkWindow* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<NetworkWindow*>(w); n && n->isVisible())
            found = n;
    return found;
}

// A window of the program's own, as the GSI line list opens it.
NetworkWindow* NewWindow(Session& s) {
    auto* window = new NetworkWindow(s.program, nullptr);
    s.program.KeepWindow(window);
    PlaceNetworkWindow(*window);
    window->show();
    return window;
}

bool Settled(NetworkWindow* window) {
    for (int i = 0; i < 1200 && window->Computing(); ++i) QTest::qWait(50);
    return !window->Computing();
}

QTableView* View(QWidget* window, const char* name) {
    auto* view = window->findChild<QTableView*>(QString::fromLatin1(name));
    Q_ASSERT_X(view, "View", name);
    return view;
}

QString Label(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    Q_ASSERT_X(label, "Label", name);
    return label->text();
}

QStringList RowOf(const QAbstractItemModel* model, int row) {
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) cells << model->index(row, c).data().toString();
    return cells;
}

// "name=height" of each row of the heights table.
QString Heights(QWidget* window) {
    const QAbstractItemModel* m = View(window, "heightTable")->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + u'=' + m->index(r, 1).data().toString();
    return out.join(u';');
}

// Edits a cell as a user does: a double click opens its box, the text is typed over, Return
// keeps it. Whether the box took the input method; nothing when no box opened.
std::optional<bool> EditCell(QTableView* view, int row, int column, const QString& text) {
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QPointer<QLineEdit> box;
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            box = edit;
    if (!box)
        return std::nullopt;
    const bool inputMethod = box->inputMethodQuery(Qt::ImEnabled).toBool();
    Retype(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    // The view takes what was typed and closes the box once back in the event loop.
    for (int i = 0; i < 100 && box && box->isVisible(); ++i) QTest::qWait(10);
    return inputMethod;
}

// Ticks or clears 除外 of a line from the keyboard.
void ToggleExcluded(QTableView* lines, int row) {
    lines->setCurrentIndex(lines->model()->index(row, NetworkLineModel::ExcludedColumn));
    QTest::keyClick(lines, Qt::Key_Space);
}

// Right-clicks the grid and returns the entries of its menu with their keys ("網平均…\tF6").
QStringList GridMenu(Grid& grid) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            shown << action->text() + u'\t' + action->shortcut().toString();
        menu->close();
    });
    const QPoint pos = grid.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, grid.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid.viewport(), &event);
    Flush();
    return shown;
}

void Activate(QWidget* screen) {
    screen->show();
    screen->activateWindow();
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

// A square grid of n × n points with lines to the right and downwards, the four corners fixed:
// the shape of a large network, with heights off a smooth surface and a few millimetres of
// noise so that every figure is worked for.
QByteArray GridNetwork(int n) {
    QByteArray csv;
    csv.reserve(n * n * 64);
    auto height = [](int i, int j) { return 100.0 + 0.37 * i - 0.21 * j + 0.002 * ((i * j) % 7); };
    auto name = [](int i, int j) { return QByteArray("P") + QByteArray::number(i * 1000 + j); };
    auto line = [&](int i1, int j1, int i2, int j2, int k) {
        const double dh = height(i2, j2) - height(i1, j1) + 0.001 * ((k * 37) % 5 - 2);
        const double s = 0.5 + 0.25 * (k % 11);
        csv += name(i1, j1) + ',' + name(i2, j2) + ',' + QByteArray::number(dh, 'f', 4) + ',' +
               QByteArray::number(s, 'f', 2) + '\n';
    };
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (j + 1 < n)
                line(i, j, i, j + 1, ++k);
            if (i + 1 < n)
                line(i, j, i + 1, j, ++k);
        }
    return csv;
}

// Every widget of the window with its place, to tell whether anything moved.
QStringList Geometries(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
            out << w->objectName() + u' ' +
                       u"%1,%2 %3x%4"_s.arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
    out.sort();
    return out;
}

// Columns fit what they hold and all of them fit the table: none is cut off at the right.
QString CutColumns(QTableView* view) {
    QStringList cut;
    const QHeaderView* header = view->horizontalHeader();
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        total += header->sectionSize(c);
        const bool last = c + 1 == header->count();
        if (!last &&
            header->sectionSize(c) < static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c))
            cut << u"%1 %2 < %3"_s.arg(c)
                       .arg(header->sectionSize(c))
                       .arg(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c));
    }
    if (total > view->viewport()->width())
        cut << u"all %1 > %2"_s.arg(total).arg(view->viewport()->width());
    return cut.join(u", "_s);
}

}  // namespace

class TestNetworkWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fromTheGsiLineList();
    void f6FromAFieldBook_data();
    void f6FromAFieldBook();
    void linesFromFiles_data();
    void linesFromFiles();
    void blunderIsMarkedAndExcludingItRecomputes();
    void partWithoutAFixedPointIsNamed();
    void fixedHeightTypedMovesTheHeights();
    void workbookReadsBack();
    void printsThroughThePrinterDialog();
    void newestChangeTakesThePlaceOfAnOlder();
    void fitsTheScreenAndKeepsStill();
};

void TestNetworkWindow::fromTheGsiLineList() {
    Session s;
    const QString path = Fixture(u"two-lines.gsi"_s);
    QPointer<Form> main = s.program.Show(ScreenId::Main);
    s.dialogs.AnswerFile(path);
    s.dialogs.AnswerChoice(DialogInterface::kWholeList);
    Click(main, MainScreen::kOpenButton);
    Flush();
    QCOMPARE(s.dialogs.listButtons, QStringList{u"網平均…"_s});
    // No line went to the viewer: the main screen stays, the window beside it.
    QCOMPARE(LoadedScreens(s.program), QList<int>{10});
    NetworkWindow* window = TopLevelNetworkWindow();
    QVERIFY(window);
    QVERIFY(Settled(window));

    const QAbstractItemModel* lines = View(window, "lineTable")->model();
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(RowOf(lines, 0).mid(0, 5),
             (QStringList{u"two-lines.gsi 路線 1"_s, u"A → B"_s, u"1.000"_s, QString(), u"1"_s}));
    QCOMPARE(RowOf(lines, 1).mid(0, 5),
             (QStringList{u"two-lines.gsi 路線 2"_s, u"B → A"_s, u"-1.001"_s, QString(), u"1"_s}));
    QCOMPARE(lines->headerData(1, Qt::Vertical).toInt(), 2);
    // Lines recorded without distances are weighted by their set-ups to begin with.
    QVERIFY(window->findChild<QRadioButton*>(u"weightBySetUps"_s)->isChecked());
    QVERIFY(window->Result() && !window->Result()->Ok());
    QVERIFY2(Label(window, "problems").contains(u"固定点（標高を与える既知点）がありません"_s),
             qPrintable(Label(window, "problems")));

    // The fixed point typed into its table: 追加 opens the name, Tab goes on to the height.
    Click(window, "addPointButton");
    QTableView* points = View(window, "pointTable");
    // The view deletes a box once it has taken its text: held by guarded pointers.
    QPointer<QLineEdit> nameBox;
    for (QLineEdit* edit : points->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            nameBox = edit;
    QVERIFY(nameBox);
    Type(nameBox, u"A"_s);
    QTest::keyClick(nameBox, Qt::Key_Tab);
    QTRY_VERIFY(!nameBox || !nameBox->isVisible());
    QPointer<QLineEdit> heightBox;
    for (QLineEdit* edit : points->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit != nameBox)
            heightBox = edit;
    QVERIFY(heightBox);
    // Figures are typed with the input method off.
    QVERIFY(!heightBox->inputMethodQuery(Qt::ImEnabled).toBool());
    Type(heightBox, u"20"_s);
    QTest::keyClick(heightBox, Qt::Key_Return);
    QTRY_VERIFY(!heightBox || !heightBox->isVisible());
    QVERIFY(Settled(window));
    QVERIFY2(window->Result() && window->Result()->Ok(),
             qPrintable(window->Problems().join(u'\n')));
    // One set-up each way: B is the mean of +1.000 and +1.001 over A.
    QCOMPARE(Heights(window), u"A=20.0000;B=21.0005"_s);
    QCOMPARE(Label(window, "counts"), u"路線 2、未知点 1、自由度 1"_s);
    const QAbstractItemModel* runs = View(window, "returnRunTable")->model();
    QCOMPARE(runs->rowCount(), 1);
    QCOMPARE(RowOf(runs, 0).mid(0, 6),
             (QStringList{u"1"_s, u"2"_s, u"A"_s, u"B"_s, u"往復"_s, u"-1"_s}));
    QVERIFY(s.dialogs.messages.isEmpty());

    // The window is the program's: it goes when the program ends.
    QPointer<NetworkWindow> kept = window;
    s.program.End();
    Flush();
    QVERIFY(!kept);
}

void TestNetworkWindow::f6FromAFieldBook_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("source");
    QTest::newRow("running job") << true << u"現場A"_s;
    QTest::newRow("viewer") << false << u"現場B.ldb"_s;
}

void TestNetworkWindow::f6FromAFieldBook() {
    QFETCH(bool, running);
    QFETCH(QString, source);
    QTemporaryDir dir;
    Session s;
    Form* screen = nullptr;
    Grid* grid = nullptr;
    if (running) {
        StartJob(s.program, u"現場A"_s);
        for (const QString& row : kBook) AppendRow(s.program, row);
        auto* book = s.program.Loaded<FieldBookScreen>();
        screen = book;
        grid = &book->Grid1();
    } else {
        CellTable cells(kFieldBookColumns);
        for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
        for (const QString& row : kBook)
            for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
        s.program.ViewerJobName = u"/home/user/現場B.ldb"_s;
        s.program.ViewerBook().TakeRows(std::move(cells));
        auto* viewer = static_cast<ViewerScreen*>(s.program.Show(ScreenId::Viewer));
        screen = viewer;
        grid = &viewer->Grid1();
    }
    QVERIFY(screen);
    Flush();
    const QStringList menu = GridMenu(*grid);
    QVERIFY2(menu.contains(u"網平均…\tF6"_s), qPrintable(menu.join(u", ")));
    Activate(screen);
    QTest::keyClick(screen, Qt::Key_F6);
    auto* window = screen->findChild<NetworkWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(Settled(window));

    // The book is the first line, its benchmark the fixed point; with no length the line is
    // weighted by its set-ups and there is nothing to spare.
    QTableView* lineTable = View(window, "lineTable");
    QCOMPARE(RowOf(lineTable->model(), 0).mid(0, 5),
             (QStringList{source, u"BM1 → BM2"_s, u"-0.450"_s, QString(), u"2"_s}));
    QCOMPARE(RowOf(View(window, "pointTable")->model(), 0), (QStringList{u"BM1"_s, u"100.000"_s}));
    QCOMPARE(Heights(window), u"BM1=100.0000;BM2=99.5500"_s);
    QCOMPARE(Label(window, "sigma0"), u"自由度がないため σ₀ は求められません"_s);

    // The return run from a network file; the book's length typed; weighting by distance.
    const QString csv = WriteFile(dir, u"return.csv"_s, "BM2,BM1,0.452,1.3\n");
    s.dialogs.AnswerFile(csv);
    Click(window, "addLinesButton");
    QVERIFY(s.dialogs.requests.last().filter.contains(u"*.gsi *.GSI *.ldb *.csv"_s));
    QCOMPARE(lineTable->model()->rowCount(), 2);
    // A length is typed with the input method off.
    QCOMPARE(EditCell(lineTable, 0, NetworkLineModel::LengthColumn, u"1.2"_s),
             std::optional<bool>(false));
    // Every line has its length now: they are weighted by distance.
    QVERIFY(Settled(window));
    QVERIFY(window->findChild<QRadioButton*>(u"weightByDistance"_s)->isChecked());
    QVERIFY2(window->Result() && window->Result()->Ok(),
             qPrintable(window->Problems().join(u'\n')));
    // The weighted mean of −0.450 (1.2 km) and −0.452 (1.3 km) by 1/S: −0.722692 / 1.602564 =
    // −0.450960; the runs differ by 2 mm against 3級's 10 √1.25 = 11.2 mm.
    QCOMPARE(Heights(window), u"BM1=100.0000;BM2=99.5490"_s);
    QCOMPARE(RowOf(View(window, "returnRunTable")->model(), 0).mid(4, 5),
             (QStringList{u"往復"_s, u"2"_s, u"1.25"_s, u"11.2"_s, u"合格"_s}));

    if (running) {
        // Recording goes on: the line follows the book, what was typed stays.
        AppendRow(s.program, u"BM3|||0.300|100.050"_s);
        Flush();
        QVERIFY(Settled(window));
        QCOMPARE(RowOf(lineTable->model(), 0).mid(1, 3),
                 (QStringList{u"BM1 → BM3"_s, u"0.050"_s, u"1.2"_s}));
        QCOMPARE(Heights(window), u"BM1=100.0000;BM3=100.0500;BM2=99.5480"_s);
    }

    // Weighting chosen by the surveyor stays: the network file's line has no set-ups.
    QTest::mouseClick(window->findChild<QRadioButton*>(u"weightBySetUps"_s), Qt::LeftButton);
    QVERIFY(Settled(window));
    QVERIFY(window->findChild<QRadioButton*>(u"weightBySetUps"_s)->isChecked());
    QVERIFY2(Label(window, "problems").contains(u"器械点数による重みでは使えません"_s),
             qPrintable(Label(window, "problems")));

    // F6 again brings the same window back.
    Activate(screen);
    QTest::keyClick(screen, Qt::Key_F6);
    QCOMPARE(screen->findChildren<NetworkWindow*>().size(), 1);
}

void TestNetworkWindow::linesFromFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");      // the file, unless it is a book or a fixture
    QTest::addColumn<QStringList>("bookRows");  // saved as a level database file
    QTest::addColumn<QStringList>("routes");    // the lines added
    QTest::addColumn<bool>("lengthTyped");      // their S is typed in the table
    QTest::addColumn<QString>("message");       // a part of what the user is told
    QTest::newRow("network file") << u"net.csv"_s
                                  << QByteArray("A,B,1.000,1.5,3\nB,C,0.500,0.5,1\n")
                                  << QStringList() << QStringList{u"A → B"_s, u"B → C"_s} << false
                                  << QString();
    QTest::newRow("level database") << u"book.ldb"_s << QByteArray() << kBook
                                    << QStringList{u"BM1 → BM2"_s} << true << QString();
    QTest::newRow("GSI, every line") << u"two-lines.gsi"_s << QByteArray() << QStringList()
                                     << QStringList{u"A → B"_s, u"B → A"_s} << true << QString();
    // A line recorded with its sight distances comes with its length S, not typed.
    QTest::newRow("GSI with distances") << u"bf-gsi8.gsi"_s << QByteArray() << QStringList()
                                        << QStringList{u"A01 → B02"_s} << false << QString();
    QTest::newRow("book that fails its checks")
        << u"wrong.ldb"_s << QByteArray()
        << QStringList{u"A|1.500|11.500||10.000"_s, u"B|||2.000|9.600"_s} << QStringList() << false
        << u"各行の検算に合わない行があります"_s;
    QTest::newRow("a cell that is no number")
        << u"bad.csv"_s << QByteArray("A,B,1.000,1\nB,C,1.0O0,1\n") << QStringList()
        << QStringList() << false << u"2 行目"_s;
    QTest::newRow("not a file of lines")
        << u"notes.txt"_s << QByteArray("A,B\n") << QStringList() << QStringList() << false
        << u"路線を読めるファイルではありません"_s;
    QTest::newRow("missing") << u"none.csv"_s << QByteArray() << QStringList() << QStringList()
                             << false << u"見つかりません"_s;
}

// 路線を追加… with each kind of file: what it adds, and what the user is told when it adds
// nothing.
void TestNetworkWindow::linesFromFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, bookRows);
    QFETCH(QStringList, routes);
    QFETCH(bool, lengthTyped);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!bookRows.isEmpty()) {
        CellTable cells(kFieldBookColumns);
        for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
        for (const QString& row : bookRows)
            for (const QString& cell : row.split(u'|')) cells.AppendCell(cell);
        FieldBook book;
        book.TakeRows(std::move(cells));
        QVERIFY(SaveLevelDatabase(path, book).Ok());
    } else if (name.endsWith(u".gsi"_s)) {
        QVERIFY(QFile::copy(Fixture(name), path));
    } else if (!bytes.isEmpty()) {
        WriteFile(dir, name, bytes);
    }
    Session s;
    NetworkWindow* window = NewWindow(s);
    s.dialogs.AnswerFile(path);
    Click(window, "addLinesButton");
    QVERIFY(Settled(window));
    const QAbstractItemModel* lines = View(window, "lineTable")->model();
    QStringList added;
    for (int r = 0; r < lines->rowCount(); ++r)
        added << lines->index(r, NetworkLineModel::RouteColumn).data().toString();
    QCOMPARE(added, routes);
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QModelIndex length = lines->index(r, NetworkLineModel::LengthColumn);
        QCOMPARE(bool(lines->flags(length) & Qt::ItemIsEditable), lengthTyped);
    }
    if (message.isEmpty()) {
        QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    } else {
        QCOMPARE(s.dialogs.messages.size(), 1);
        QVERIFY2(s.dialogs.messages[0].contains(message), qPrintable(s.dialogs.messages[0]));
    }
}

void TestNetworkWindow::blunderIsMarkedAndExcludingItRecomputes() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(WriteFile(dir, u"net.csv"_s, kBlundered)));
    window->AddFixedPoint(u"A"_s, u"10.000"_s);
    QVERIFY(Settled(window));
    QVERIFY2(window->Result() && window->Result()->Ok(),
             qPrintable(window->Problems().join(u'\n')));

    const QAbstractItemModel* residuals = View(window, "residualTable")->model();
    QCOMPARE(residuals->rowCount(), 7);
    QCOMPARE(RowOf(residuals, 0).mid(0, 3), (QStringList{u"6"_s, u"B"_s, u"D"_s}));
    QCOMPARE(RowOf(residuals, 0)[6], u"-4.44"_s);
    QCOMPARE(RowOf(residuals, 0)[7], u"過大誤差の疑い"_s);
    QCOMPARE(residuals->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0, 0));
    for (int row = 1; row < residuals->rowCount(); ++row)
        QVERIFY(!residuals->index(row, 0).data(NetworkResultModel::FailedRole).toBool());
    // The line is red among the lines too, where it is excluded, and the verdict says why.
    QTableView* lineTable = View(window, "lineTable");
    QCOMPARE(lineTable->model()->index(5, 0).data(Qt::ForegroundRole).value<QColor>(),
             QColor(0xC0, 0, 0));
    QVERIFY(!lineTable->model()->index(4, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY2(Label(window, "verdict").contains(u"過大誤差の疑い 1 路線"_s),
             qPrintable(Label(window, "verdict")));
    auto* tabs = window->findChild<QTabWidget*>(u"resultTabs"_s);
    QCOMPARE(tabs->tabBar()->tabTextColor(0), QColor(0xC0, 0, 0));
    QCOMPARE(tabs->tabBar()->tabTextColor(2), QColor(0xC0, 0, 0));

    ToggleExcluded(lineTable, 5);
    QVERIFY(Settled(window));
    QCOMPARE(lineTable->model()
                 ->index(5, NetworkLineModel::ExcludedColumn)
                 .data(Qt::CheckStateRole)
                 .value<Qt::CheckState>(),
             Qt::Checked);
    QCOMPARE(Label(window, "counts"), u"路線 6、未知点 3、自由度 3"_s);
    QCOMPARE(residuals->rowCount(), 6);
    for (int row = 0; row < residuals->rowCount(); ++row)
        QVERIFY(!residuals->index(row, 0).data(NetworkResultModel::FailedRole).toBool());
    QVERIFY(!lineTable->model()->index(5, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY2(Label(window, "verdict").contains(u"すべての点検に合格しました"_s),
             qPrintable(Label(window, "verdict")));
    QCOMPARE(tabs->tabBar()->tabTextColor(0), QColor());
    QVERIFY(window->ReportText().contains(u"うち除外 1 本"_s));

    // Ticked off again: the blunder is back.
    ToggleExcluded(lineTable, 5);
    QVERIFY(Settled(window));
    QCOMPARE(RowOf(residuals, 0)[0], u"6"_s);
}

void TestNetworkWindow::partWithoutAFixedPointIsNamed() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(
        WriteFile(dir, u"net.csv"_s, "A,B,1.000,1\nB,A,-1.001,1\nX,Y,0.500,1\nY,Z,0.100,1\n")));
    window->AddFixedPoint(u"A"_s, u"10.000"_s);
    QVERIFY(Settled(window));
    QCOMPARE(Heights(window), u"A=10.0000;B=11.0005"_s);
    QCOMPARE(Label(window, "problems"),
             u"固定点につながっていない点（平均計算していません）: X, Y, Z"_s);
    QVERIFY2(Label(window, "verdict").contains(u"固定点につながっていない部分 1 か所"_s),
             qPrintable(Label(window, "verdict")));
    QCOMPARE(View(window, "residualTable")->model()->rowCount(), 2);
    auto* tabs = window->findChild<QTabWidget*>(u"resultTabs"_s);
    QCOMPARE(tabs->tabBar()->tabTextColor(0), QColor(0xC0, 0, 0));

    // Tied to a fixed point of its own, it is adjusted too.
    window->AddFixedPoint(u"X"_s, u"20.000"_s);
    QVERIFY(Settled(window));
    QCOMPARE(Heights(window), u"A=10.0000;B=11.0005;X=20.0000;Y=20.5000;Z=20.6000"_s);
    QCOMPARE(Label(window, "problems"), QString());
}

void TestNetworkWindow::fixedHeightTypedMovesTheHeights() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(WriteFile(dir, u"mikhail.csv"_s, kMikhail)));
    // Lines of known length are weighted by distance from the start.
    QVERIFY(window->findChild<QRadioButton*>(u"weightByDistance"_s)->isChecked());
    window->AddFixedPoint(u"A"_s, u"800.000"_s);
    QVERIFY(Settled(window));
    QCOMPARE(Heights(window), u"A=800.0000;B=825.2206;C=835.5354;D=809.5339;E=830.8460"_s);
    QCOMPARE(Label(window, "counts"), u"路線 8、未知点 4、自由度 4"_s);
    QVERIFY2(
        Label(window, "sigma0").startsWith(u"σ₀ = 63.58 mm/√km（3級 許容 10 mm/√km）: 不合格"_s),
        qPrintable(Label(window, "sigma0")));
    // Another class: judged by its limit at once.
    auto* levellingClass = window->findChild<QComboBox*>(u"levellingClass"_s);
    QTest::keyClick(levellingClass, Qt::Key_End);
    QCOMPARE(levellingClass->currentText(), u"簡易"_s);
    QVERIFY(Settled(window));
    QVERIFY2(
        Label(window, "sigma0").startsWith(u"σ₀ = 63.58 mm/√km（簡易 許容 40 mm/√km）: 不合格"_s),
        qPrintable(Label(window, "sigma0")));
    const QAbstractItemModel* heights = View(window, "heightTable")->model();
    QStringList sigmas;
    for (int r = 1; r < heights->rowCount(); ++r) sigmas << heights->index(r, 2).data().toString();

    // A is a metre higher: so is every point, each as sure as before.
    QCOMPARE(EditCell(View(window, "pointTable"), 0, NetworkPointModel::HeightColumn, u"801.000"_s),
             std::optional<bool>(false));
    QVERIFY(Settled(window));
    QCOMPARE(Heights(window), u"A=801.0000;B=826.2206;C=836.5354;D=810.5339;E=831.8460"_s);
    QStringList after;
    for (int r = 1; r < heights->rowCount(); ++r) after << heights->index(r, 2).data().toString();
    QCOMPARE(after, sigmas);

    // A height that is no number: the reason, and no result to mistake for the new one.
    QVERIFY(EditCell(View(window, "pointTable"), 0, NetworkPointModel::HeightColumn, u"801,5"_s));
    QVERIFY(Settled(window));
    QVERIFY(!window->Result());
    QCOMPARE(View(window, "heightTable")->model()->rowCount(), 0);
    QVERIFY2(
        Label(window, "problems").contains(u"固定点「A」の標高「801,5」は数値ではありません"_s),
        qPrintable(Label(window, "problems")));
    QCOMPARE(Label(window, "verdict"), u"平均計算できません"_s);
}

void TestNetworkWindow::workbookReadsBack() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    const QString csv = WriteFile(dir, u"mikhail.csv"_s, kMikhail);
    QVERIFY(window->AddFile(csv));
    window->AddFixedPoint(u"A"_s, u"800.000"_s);
    QVERIFY(Settled(window));

    const QString path = dir.filePath(u"網.xlsx"_s);
    s.dialogs.AnswerFile(path);
    Click(window, "excelButton");
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    QCOMPARE(s.dialogs.requests.last().initialName, u"水準網平均.xlsx"_s);
    QVERIFY(QFile::exists(path));

    // The workbook is never written over a file the lines were read from.
    const QByteArray before = ReadAll(csv);
    s.dialogs.AnswerFile(csv);
    Click(window, "excelButton");
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"読み込んだ元のファイル"_s),
             qPrintable(s.dialogs.messages[0]));
    QCOMPARE(ReadAll(csv), before);

    bool python = false;
    const QString reader = PythonWithOpenpyxl(&python);
    if (reader.isEmpty())
        QSKIP(python ? kOpenpyxlMissing : kPythonMissing);
    QString error;
    const QJsonObject book = ReadBack(reader, ReadAs::Xlsx, path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book[u"sheets"_s].toArray().toVariantList(),
             (QVariantList{u"路線"_s, u"往復差"_s, u"環"_s, u"成果"_s}));
    auto cell = [&](const QString& sheet, int row, int col) {
        return book[u"book"_s][sheet].toArray()[row].toArray()[col].toObject();
    };
    // 成果: names as text, heights as numbers shown to their 0.1 mm, σ as numbers.
    QCOMPARE(cell(u"成果"_s, 0, 1)[u"v"_s].toString(), u"標高(m)"_s);
    QCOMPARE(cell(u"成果"_s, 2, 0)[u"v"_s].toString(), u"B"_s);
    QCOMPARE(cell(u"成果"_s, 2, 1)[u"v"_s].toDouble(), 825.2206);
    QCOMPARE(cell(u"成果"_s, 2, 1)[u"f"_s].toString(), u"0.0000"_s);
    QCOMPARE(cell(u"成果"_s, 2, 2)[u"t"_s].toString(), u"float"_s);
    // 路線: the number of a line is a number, its points names.
    QCOMPARE(cell(u"路線"_s, 1, 0)[u"v"_s].toInt(), 1);
    QCOMPARE(cell(u"路線"_s, 1, 0)[u"f"_s].toString(), u"0"_s);
    QCOMPARE(cell(u"路線"_s, 1, 1)[u"v"_s].toString(), u"A"_s);
    QCOMPARE(cell(u"路線"_s, 1, 3)[u"v"_s].toDouble(), 25.42);
    QCOMPARE(book[u"book"_s][u"路線"_s].toArray().size(), 9);
    // 環: the independent loops, as many as lines − points + 1.
    QCOMPARE(book[u"book"_s][u"環"_s].toArray().size(), 1 + 4);
    QCOMPARE(cell(u"環"_s, 1, 0)[u"v"_s].toString(), u"環 1"_s);
}

void TestNetworkWindow::printsThroughThePrinterDialog() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(WriteFile(dir, u"mikhail.csv"_s, kMikhail)));
    window->AddFixedPoint(u"A"_s, u"800.000"_s);
    QVERIFY(Settled(window));

    Click(window, "copyButton");
    QCOMPARE(QApplication::clipboard()->text(), window->ReportText());
    QVERIFY(window->ReportText().contains(u"825.2206"_s));

    const QString pdf = dir.filePath(u"net.pdf"_s);
    s.dialogs.AnswerPrinter(1, pdf);
    Click(window, "printButton");
    QCOMPARE(s.dialogs.requests.last().kind, ScriptedDialogs::Kind::Printer);
    QVERIFY2(s.dialogs.requests.last().initialName.endsWith(u"水準網平均.pdf"_s),
             qPrintable(s.dialogs.requests.last().initialName));
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(5), QByteArray("%PDF-"));
    file.close();
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (!pdftotext.isEmpty()) {
        QProcess tool;
        tool.start(pdftotext, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        QVERIFY(tool.waitForFinished(30000));
        const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(printed.contains(u"平均成果"_s) && printed.contains(u"835.5354"_s),
                 qPrintable(printed));
    }

    // Nothing to print while the network cannot be worked out: the user is told why.
    window->Points().removeRows(0, 1);
    QVERIFY(Settled(window));
    const int requests = s.dialogs.requests.size();
    Click(window, "printButton");
    QCOMPARE(s.dialogs.requests.size(), requests);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"固定点（標高を与える既知点）がありません"_s),
             qPrintable(s.dialogs.messages[0]));
}

// A network of 5,041 points takes its time: the window stays answering meanwhile, and a change
// made while the worker is busy takes the place of the one it is working out, whose result is
// never shown.
void TestNetworkWindow::newestChangeTakesThePlaceOfAnOlder() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(WriteFile(dir, u"grid.csv"_s, GridNetwork(71))));
    for (const auto& [name, height] :
         {std::pair{u"P0"_s, u"100.000"_s}, std::pair{u"P70"_s, u"85.300"_s},
          std::pair{u"P70000"_s, u"125.900"_s}, std::pair{u"P70070"_s, u"111.200"_s}})
        window->AddFixedPoint(name, height);
    QVERIFY(Settled(window));
    QVERIFY2(window->Result() && window->Result()->Ok(),
             qPrintable(window->Problems().join(u'\n')));

    QSignalSpy shown(window, &NetworkWindow::ResultShown);
    NetworkPointModel& points = window->Points();
    points.setData(points.index(0, NetworkPointModel::HeightColumn), u"101.000"_s, Qt::EditRole);
    // The event loop goes on while the worker works.
    QTRY_VERIFY_WITH_TIMEOUT(window->WorkerRunning(), 60000);
    QVERIFY(window->Computing());
    QCOMPARE(shown.size(), 0);
    points.setData(points.index(0, NetworkPointModel::HeightColumn), u"102.000"_s, Qt::EditRole);
    QVERIFY(Settled(window));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(window->Result()->input.fixedPoints[0].height.ToText(), u"102.000"_s);
}

void TestNetworkWindow::fitsTheScreenAndKeepsStill() {
    QTemporaryDir dir;
    Session s;
    NetworkWindow* window = NewWindow(s);
    QVERIFY(window->AddFile(WriteFile(dir, u"mikhail.csv"_s, kMikhail)));
    window->AddFixedPoint(u"A"_s, u"800.000"_s);
    QVERIFY(Settled(window));

    // With a usual frame (a title bar of 30 and borders of 4 and 8) it fits 1366 x 768, and it
    // asks for no more than that.
    const QSize room(1366 - 8, 768 - 38);
    QVERIFY2(window->minimumSizeHint().width() <= room.width() &&
                 window->minimumSizeHint().height() <= room.height(),
             qPrintable(u"%1x%2"_s.arg(window->minimumSizeHint().width())
                            .arg(window->minimumSizeHint().height())));
    window->resize(room.boundedTo(QSize(1320, 700)));
    QTest::qWait(0);
    for (const char* name : {"lineTable", "pointTable", "heightTable", "residualTable"})
        QVERIFY2(CutColumns(View(window, name)).isEmpty(),
                 qPrintable(QString::fromLatin1(name) + u": "_s + CutColumns(View(window, name))));
    auto* tabs = window->findChild<QTabWidget*>(u"resultTabs"_s);
    for (int t : {1, 2}) {
        tabs->setCurrentIndex(t);
        QTest::qWait(0);
        const char* name = t == 1 ? "returnRunTable" : "loopTable";
        QVERIFY2(CutColumns(View(window, name)).isEmpty(),
                 qPrintable(QString::fromLatin1(name) + u": "_s + CutColumns(View(window, name))));
    }
    tabs->setCurrentIndex(0);
    QTest::qWait(0);

    // Longer figures, and then no result at all: nothing moves.
    const QStringList still = Geometries(window);
    QVERIFY(
        EditCell(View(window, "pointTable"), 0, NetworkPointModel::HeightColumn, u"3776.123"_s));
    QVERIFY(Settled(window));
    QVERIFY(Heights(window).contains(u"B=3801.3436"_s));
    QTest::qWait(0);
    QCOMPARE(Geometries(window), still);
    window->Points().removeRows(0, 1);
    QVERIFY(Settled(window));
    QTest::qWait(0);
    QCOMPARE(Geometries(window), still);
}

QTEST_MAIN(TestNetworkWindow)
#include "tst_networkwindow.moc"
