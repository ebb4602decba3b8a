// OPEN on the main screen and `kovanta FILE.gsi` with a digital level's GSI file, through the
// real screens and the scripted dialogs: one line goes straight to the viewer, several are
// listed for the user to pick one, a missing start height is asked for, a bad file is refused
// with its line and word, a line cut short is offered as far as its whole set-ups go, and the
// report of what is worth a look shows in a window of its own. The fixtures are the hand-written
// ones in tests/data/gsi.
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/checks.h"
#include "jobsteps.h"
#include "models/gsifindingsmodel.h"
#include "screens/gsireportwindow.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/viewerscreen.h"
#include "screens/windowparts.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

QString Fixture(const QString& name) {
    return DataDir() + u"/gsi/"_s + name;
}

// OPEN with the file chosen in the open dialog.
QPointer<Form> OpenFromMainScreen(Session& s, const QString& path) {
    QPointer<Form> main = s.program.Show(ScreenId::Main);
    s.dialogs.AnswerFile(path);
    Click(main, MainScreen::kOpenButton);
    Flush();
    return main;
}

GsiReportWindow* ReportWindow(Session& s) {
    Form* viewer = s.program.Loaded(ScreenId::Viewer);
    return viewer ? viewer->findChild<GsiReportWindow*>() : nullptr;
}

}  // namespace

class GsiOpenTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void oneLineGoesToTheViewer();
    void severalLinesArePicked_data();
    void severalLinesArePicked();
    void startHeightIsAskedFor();
    void badFileIsRefused();
    void instrumentDisagreementIsShown();
    void findingsModel();
    void cutLineIsOfferedWithTheReason();
    void startedWithTheFile();
    void continuedLineIsANewFile();
};

void GsiOpenTest::oneLineGoesToTheViewer() {
    Session s;
    const QString path = Fixture(u"bf-gsi8.gsi"_s);
    QPointer<Form> main = OpenFromMainScreen(s, path);
    QCOMPARE(s.dialogs.requests.size(), 1);
    QCOMPARE(s.dialogs.requests[0].filter, u"Level Database(*.ldb);;Leica GSI (*.gsi *.GSI)"_s);
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    QVERIFY(s.dialogs.lists.isEmpty());
    QCOMPARE(LoadedScreens(s.program), QList<int>{8});
    QVERIFY(!main);
    // Nothing worth a look: no report comes up.
    QVERIFY(!ReportWindow(s));
    QCOMPARE(ViewerRows(s.program),
             (QStringList{u"|BS|IH|FS|GH"_s, u"A01|1.234|101.234||100.000"_s,
                          u"TP1|1.111|100.000|2.345|98.889"_s, u"B02|||0.456|99.544"_s}));
    // The title line names the file and the line.
    const QString title = path + u"（路線 1）"_s;
    QCOMPARE(s.program.ViewerJobName, title);
    QCOMPARE(Caption(s.program.Loaded(ScreenId::Viewer), ViewerScreen::kFileLabel), title);
    // The book is a book like any other: its checks hold.
    QVERIFY(CheckFieldBook(s.program.ViewerBook()).AllHold());
}

void GsiOpenTest::severalLinesArePicked_data() {
    QTest::addColumn<std::optional<int>>("choice");
    QTest::addColumn<QStringList>("rows");  // empty: nothing opened
    QTest::newRow("first") << std::optional<int>(0)
                           << QStringList{u"|BS|IH|FS|GH"_s, u"A|1.500|21.500||20.000"_s,
                                          u"B|||0.500|21.000"_s};
    QTest::newRow("cancelled") << std::optional<int>() << QStringList{};
}

void GsiOpenTest::severalLinesArePicked() {
    QFETCH(std::optional<int>, choice);
    QFETCH(QStringList, rows);
    Session s;
    s.dialogs.AnswerChoice(choice);
    QPointer<Form> main = OpenFromMainScreen(s, Fixture(u"two-lines.gsi"_s));
    QCOMPARE(s.dialogs.lists.size(), 1);
    QVERIFY2(s.dialogs.listTexts[0].contains(u"路線が 2 本"_s), qPrintable(s.dialogs.listTexts[0]));
    QCOMPARE(s.dialogs.lists[0],
             (QStringList{u"路線 1  BF  A → B  器械点 1  読み取り 2  高低差 +1.000 m"_s,
                          u"路線 2  BF  B → A  器械点 1  読み取り 2  高低差 -1.001 m"_s}));
    QVERIFY(s.dialogs.messages.isEmpty());
    if (rows.isEmpty()) {
        QCOMPARE(LoadedScreens(s.program), QList<int>{10});
        QVERIFY(main && main->isVisible());
        QCOMPARE(s.program.ViewerBook().RowCount(), 0);
        return;
    }
    QCOMPARE(ViewerRows(s.program), rows);
}

void GsiOpenTest::startHeightIsAskedFor() {
    Session s;
    s.dialogs.AnswerChoice(1);
    s.dialogs.AnswerText(u"abc"_s);   // no number: said so, and asked again
    s.dialogs.AnswerText(u"２１"_s);  // the input method's digits, read as digits
    OpenFromMainScreen(s, Fixture(u"two-lines.gsi"_s));
    QCOMPARE(s.dialogs.textQuestions.size(), 2);
    QVERIFY2(s.dialogs.textQuestions[0].contains(u"開始点「B」の標高"_s),
             qPrintable(s.dialogs.textQuestions[0]));
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"「abc」は数値ではありません"_s),
             qPrintable(s.dialogs.messages[0]));
    QCOMPARE(ViewerRows(s.program),
             (QStringList{u"|BS|IH|FS|GH"_s, u"B|0.700|21.700||21.000"_s, u"A|||1.701|19.999"_s}));
    QVERIFY(s.program.ViewerJobName.endsWith(u"（路線 2）"_s));

    // Cancelled: nothing opens.
    Session cancelled;
    cancelled.dialogs.AnswerChoice(1);
    QPointer<Form> main = OpenFromMainScreen(cancelled, Fixture(u"two-lines.gsi"_s));
    QCOMPARE(cancelled.dialogs.textQuestions.size(), 1);
    QCOMPARE(LoadedScreens(cancelled.program), QList<int>{10});
    QVERIFY(main && main->isVisible());
}

void GsiOpenTest::badFileIsRefused() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"cut.gsi"_s);
    QVERIFY(WriteAll(path,
                     "410001+000000BF \r\n110002+0000000A 83..10+00001000 \r\n"
                     "110003+0000000A 331.00+00001500 \r\n"));
    Session s;
    QPointer<Form> main = OpenFromMainScreen(s, path);
    QCOMPARE(s.dialogs.messages.size(), 1);
    const QString& message = s.dialogs.messages[0];
    QVERIFY2(message.contains(path) && message.contains(u"3 行目のワード「331.00+00001500」"_s) &&
                 message.contains(u"路線が途中で切れています"_s),
             qPrintable(message));
    QCOMPARE(LoadedScreens(s.program), QList<int>{10});
    QVERIFY(main && main->isVisible());
}

void GsiOpenTest::instrumentDisagreementIsShown() {
    Session s;
    OpenFromMainScreen(s, Fixture(u"bffb-gsi16.gsi"_s));
    QCOMPARE(LoadedScreens(s.program), QList<int>{8});
    // The book holds the heights from the readings, and the user is shown where the instrument
    // differs: in a window beside the viewer, the findings in a table.
    QCOMPARE(ViewerRows(s.program).last(), u"G|||1.50001|12.481435"_s);
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    GsiReportWindow* report = ReportWindow(s);
    QVERIFY(report && report->isVisible());
    auto* table = report->findChild<QTableView*>(u"gsiFindings"_s);
    QVERIFY(table);
    QAbstractItemModel* model = table->model();
    QCOMPARE(model->rowCount(), 1);
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) cells << model->index(0, c).data().toString();
    QCOMPARE(cells, (QStringList{u"13"_s, u"G"_s, u"標高"_s, u"12.481435"_s, u"12.48147"_s,
                                 u"-0.000035"_s}));
    // Every column whole: as wide as its widest cell.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString text = model->index(0, c).data().toString();
        QVERIFY2(table->columnWidth(c) >= table->fontMetrics().horizontalAdvance(text),
                 qPrintable(text));
    }
    // The rest of the report as text to read and select; it counts the rows the viewer now
    // holds (the header aside).
    const QString summary = report->findChild<QPlainTextEdit*>(u"gsiSummary"_s)->toPlainText();
    QVERIFY2(summary.contains(u"器械点 2、読み取り 9、行 4"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"違う点: 1 件"_s), qPrintable(summary));
    // COPY takes the whole report, each finding on its line.
    Click(report, "copyButton");
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.contains(u"13 行目  点 G  標高  帳簿 12.481435  器械 12.48147  差 -0.000035"_s),
             qPrintable(copied));
    // Ctrl+C in the table takes its rows as a spreadsheet takes them.
    table->setFocus();
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             u"行\t点\t項目\t帳簿\t器械\t差\n13\tG\t標高\t12.481435\t12.48147\t-0.000035\n"_s);
    // The window fits the screen, frame and all.
    const QRect area = report->screen()->availableGeometry();
    QVERIFY(area.contains(report->frameGeometry()));
}

// The findings as a table model; many of them (a long line where every height is off) make a
// long report whose window keeps to the screen while the table scrolls.
void GsiOpenTest::findingsModel() {
    std::vector<GsiDisagreement> findings;
    for (int i = 0; i < 300; ++i)
        findings.push_back({GsiDisagreement::What::Height, QString::number(i), 10 + i,
                            u"12.34567"_s, u"12.34600"_s, u"-0.00033"_s});
    findings.back().what = GsiDisagreement::What::StationDifferenceSum;
    GsiFindingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetFindings(findings);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.index(299, GsiFindingsModel::WhatColumn).data().toString(), u"観測差の累計"_s);
    QCOMPARE(model.headerData(GsiFindingsModel::DiffColumn, Qt::Horizontal).toString(), u"差"_s);
    QCOMPARE(model.TabSeparated({2}),
             u"行\t点\t項目\t帳簿\t器械\t差\n12\t2\t標高\t12.34567\t12.34600\t-0.00033\n"_s);
    model.SetFindings({});
    QCOMPARE(model.rowCount(), 0);

    GsiImport import;
    import.ok = true;
    import.lineNumber = 1;
    import.heightsCompared = 300;
    import.disagreements = findings;
    QWidget owner;
    owner.setGeometry(20, 20, 400, 300);
    owner.show();
    auto* report = new GsiReportWindow(owner, import, u"long.gsi"_s);
    PlaceBesideScreens(*report, owner);
    report->show();
    QVERIFY(QTest::qWaitForWindowExposed(report));
    const QRect area = report->screen()->availableGeometry();
    QVERIFY2(area.contains(report->frameGeometry()),
             qPrintable(u"%1,%2 %3x%4"_s.arg(report->frameGeometry().x())
                            .arg(report->frameGeometry().y())
                            .arg(report->frameGeometry().width())
                            .arg(report->frameGeometry().height())));
    auto* table = report->findChild<QTableView*>(u"gsiFindings"_s);
    QVERIFY(table->verticalScrollBar()->maximum() > 0);
    QVERIFY(table->height() >= table->rowHeight(0) * 3);
}

// A BFFB line whose last set-up has its B1 and F1 only (`head -n 10` of the fixture): the
// viewer shows the set-up before it, and the report says where the line was cut and why.
void GsiOpenTest::cutLineIsOfferedWithTheReason() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile fixture(Fixture(u"bffb-gsi16.gsi"_s));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QByteArray head;
    for (int line = 0; line < 10; ++line) head += fixture.readLine();
    const QString path = dir.filePath(u"cut.gsi"_s);
    QVERIFY(WriteAll(path, head));
    Session s;
    OpenFromMainScreen(s, path);
    QCOMPARE(LoadedScreens(s.program), QList<int>{8});
    QCOMPARE(ViewerRows(s.program),
             (QStringList{u"|BS|IH|FS|GH"_s, u"BM1|1.523425|13.869095||12.34567"_s,
                          u"27|||2.00001|11.869085"_s, u"TP1|||0.98766|12.881435"_s}));
    GsiReportWindow* report = ReportWindow(s);
    QVERIFY(report && report->isVisible());
    QCOMPARE(report->findChild<QLabel*>(u"gsiCut"_s)->text(),
             u"路線が途中で切れています。その前の器械点 1 までを読み込みました。"_s);
    const QString summary = report->findChild<QPlainTextEdit*>(u"gsiSummary"_s)->toPlainText();
    QVERIFY2(summary.contains(u"10 行目のワード「332.08+0000000000150002」: 9 行目からの器械点に"
                              "後視 B2、前視 F2がないまま路線が終わっています"_s),
             qPrintable(summary));
}

void GsiOpenTest::startedWithTheFile() {
    Session s;
    s.program.StartWithFile(Fixture(u"abffb-gsi8.gsi"_s));
    Flush();
    QCOMPARE(LoadedScreens(s.program), QList<int>{8});
    QCOMPARE(ViewerRows(s.program).size(), 4);
    QVERIFY(s.program.ViewerJobName.endsWith(u"abffb-gsi8.gsi（路線 1）"_s));

    Session missing;
    missing.program.StartWithFile(Fixture(u"none.gsi"_s));
    Flush();
    QCOMPARE(LoadedScreens(missing.program), QList<int>{10});
    QCOMPARE(missing.dialogs.messages.size(), 1);
}

void GsiOpenTest::continuedLineIsANewFile() {
    // A folder whose name holds "%1": the title keeps it as it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"現場%1"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString gsi = folder + u"/bf-gsi8.gsi"_s;
    QVERIFY(QFile::copy(Fixture(u"bf-gsi8.gsi"_s), gsi));
    const QByteArray raw = ReadAll(gsi);
    Session s;
    OpenFromMainScreen(s, gsi);
    QCOMPARE(s.program.ViewerJobName, gsi + u"（路線 1）"_s);
    Form* viewer = s.program.Loaded(ScreenId::Viewer);
    QVERIFY(viewer);
    auto* grid = viewer->findChild<QWidget*>(u"Grid1"_s);
    QVERIFY(grid);

    // An export of the viewed line is proposed beside the instrument's file, named by the line.
    const QString named = folder + u"/bf-gsi8-路線1"_s;
    s.dialogs.AnswerCancel();
    grid->findChild<QAction*>(u"ExportCsvAction"_s)->trigger();
    QCOMPARE(s.dialogs.requests.back().initialName, named + u".csv"_s);

    // Going on with the line: a job without a file yet, saved as a new file beside the raw one.
    grid->findChild<QAction*>(u"ContinueJobAction"_s)->trigger();
    Flush();
    QCOMPARE(s.program.JobName, u"bf-gsi8-路線1"_s);
    QVERIFY(!s.program.JobEverSaved());
    Click(s.program.Loaded(ScreenId::FieldBook), "SSCommand1");  // FINISH
    Flush();
    s.dialogs.AnswerFile(named + u".ldb"_s);
    Click(s.program.Loaded(ScreenId::Finish), "SSCommand1");  // SAVE
    QCOMPARE(s.dialogs.requests.back().initialName, named + u".ldb"_s);
    QVERIFY(s.dialogs.messages.isEmpty());
    QVERIFY(QFileInfo::exists(named + u".ldb"_s));
    QCOMPARE(ReadAll(gsi), raw);
}

QTEST_MAIN(GsiOpenTest)
#include "tst_gsiopen.moc"
