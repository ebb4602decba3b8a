// Long work off the user-interface thread, and failures that must be told: a big save during
// which the recovery journal fails while the 検算 window is open, every kind of print failure with
// its reason, the 検算 report's copies, and the names that go with the running job and the
// viewer.
#include <sys/resource.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "core/levelling.h"
#include "formats/journal.h"
#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/checkwindow.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/openjob.h"
#include "screens/profilewindow.h"
#include "screens/recovery.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

int PdfPages(const QString& pdf) {
    QProcess tool;
    tool.start(u"pdfinfo"_s, {pdf});
    if (!tool.waitForFinished(60000))
        return -1;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QString PdfText(const QString& pdf) {
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!tool.waitForFinished(60000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// A running job of the benchmark and stations up to rows rows, on the real screens.
FieldBookScreen* JobOf(Program& p, const QString& name, qsizetype rows) {
    StartJob(p, name);
    Flush();
    Form* bench = p.Loaded(ScreenId::Benchmark);
    if (!bench)
        return nullptr;
    Enter(bench, BenchmarkScreen::kNameBox, u"BM1"_s);
    Enter(bench, BenchmarkScreen::kGhBox, u"100"_s);
    Enter(bench, BenchmarkScreen::kBsBox, u"1.5"_s);
    Click(bench, BenchmarkScreen::kNextStationButton);
    Flush();
    // The rows go in without the recovery journal, which would take long to write them one by
    // one; it is back for what follows.
    FieldBookObserver* journal = p.Book().Observer();
    p.Book().SetObserver(nullptr);
    for (qsizetype k = 0; p.Book().RowCount() < rows; ++k) {
        const QString fs = u"1.%1"_s.arg(k % 1000, 3, 10, QLatin1Char('0'));
        p.Book().Append(
            StationRow(QString::number(k % 32000), fs, StationGHEcho(p.Book().CurrentIH(), fs)));
    }
    p.Book().SetObserver(journal);
    Flush();
    return p.Loaded<FieldBookScreen>();
}

CheckWindow* OpenCheckWindow(QWidget* screen, Grid& grid) {
    for (QAction* action : grid.actions()) {
        if (action->text() == u"検算…"_s)
            action->trigger();
    }
    return screen->findChild<CheckWindow*>();
}

// A viewer showing the job of tests/data, opened as OPEN opens it.
ViewerScreen* ViewerOfJob(Program& p) {
    if (!OpenJobFile(p, DataDir() + u"/job.ldb"_s, nullptr))
        return nullptr;
    Flush();
    return p.Loaded<ViewerScreen>();
}

}  // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void journalFailureDuringABigSaveIsToldOnceAfterIt();
    void printFailuresAreToldWithTheReason_data();
    void printFailuresAreToldWithTheReason();
    void checkReportGivesEveryCopyIntoOnePdf_data();
    void checkReportGivesEveryCopyIntoOnePdf();
    void failedProfileSaveSaysWhy();
    void eachBookKeepsItsName();
};

void LongWorkTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void LongWorkTest::journalFailureDuringABigSaveIsToldOnceAfterIt() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;
    p.EnableRecovery(dir.filePath(u"journal"_s));
    auto* book = JobOf(p, u"長い路線"_s, 200000);
    QVERIFY(book);
    QCOMPARE(p.Book().RowCount(), 200000);
    CheckWindow* check = OpenCheckWindow(book, book->Grid1());
    QVERIFY(check);
    QVERIFY(check->Result().AllHold());
    Click(book, FieldBookScreen::kFinishButton);
    Flush();
    auto* finish = p.Loaded<FinishScreen>();
    QVERIFY(finish);

    // The journal fails just before SAVE is clicked; its message is on its way.
    Journal* journal = p.Recovery()->Current();
    QVERIFY(journal);
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(QFileInfo(journal->Path()).size());
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    journal->RecordScreen(JournalScreen::Station, 7);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    QVERIFY(journal->Failed());

    const QString path = dir.filePath(u"long.ldb"_s);
    const QString reference = dir.filePath(u"reference.ldb"_s);
    QVERIFY(SaveLevelDatabase(reference, p.Book()).Ok());
    const QByteArray expected = ReadAll(reference);
    bool savedWhenTold = false;
    s.dialogs.onMessage = [&](const QString&) { savedWhenTold = ReadAll(path) == expected; };
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    Flush();

    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"書けなくなりました"_s),
             qPrintable(s.dialogs.messages[0]));
    QVERIFY2(savedWhenTold, "the message opened before the save had ended");
    QCOMPARE(ReadAll(path), expected);
    QVERIFY(check->Result().AllHold());
    s.dialogs.onMessage = nullptr;
}

void LongWorkTest::printFailuresAreToldWithTheReason_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("field book PRINT") << u"fieldbook"_s;
    QTest::newRow("viewer PRINT") << u"viewer"_s;
    QTest::newRow("検算 PRINT") << u"check"_s;
    QTest::newRow("縦断図 PRINT") << u"profile"_s;
}

void LongWorkTest::printFailuresAreToldWithTheReason() {
    QFETCH(QString, window);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;
    // A PDF into a folder that is not there: the print system cannot even begin.
    const QString pdf = dir.filePath(u"missing/out.pdf"_s);
    s.dialogs.AnswerPrinter(2, pdf);
    if (window == u"viewer"_s) {
        ViewerScreen* viewer = ViewerOfJob(p);
        QVERIFY(viewer);
        Click(viewer, ViewerScreen::kPrintButton);
    } else {
        auto* book = JobOf(p, u"現場A"_s, 5);
        QVERIFY(book);
        if (window == u"fieldbook"_s) {
            Click(book, FieldBookScreen::kPrintButton);
        } else if (window == u"check"_s) {
            CheckWindow* check = OpenCheckWindow(book, book->Grid1());
            QVERIFY(check);
            QTest::mouseClick(check->findChild<QPushButton*>(u"printButton"_s), Qt::LeftButton);
        } else {
            auto* profile = new ProfileWindow(*book, p, p.Book());
            profile->Print();
        }
    }
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"印刷できませんでした"_s) &&
                 s.dialogs.messages[0].contains(u"見つかりません"_s),
             qPrintable(s.dialogs.messages[0]));
    QVERIFY(!QFileInfo::exists(pdf));
}

void LongWorkTest::checkReportGivesEveryCopyIntoOnePdf_data() {
    QTest::addColumn<int>("copies");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

void LongWorkTest::checkReportGivesEveryCopyIntoOnePdf() {
    QFETCH(int, copies);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;
    auto* book = JobOf(p, u"現場A"_s, 5);
    QVERIFY(book);
    CheckWindow* check = OpenCheckWindow(book, book->Grid1());
    QVERIFY(check);
    const QString pdf = dir.filePath(u"report.pdf"_s);
    s.dialogs.AnswerPrinter(copies, pdf);
    QTest::mouseClick(check->findChild<QPushButton*>(u"printButton"_s), Qt::LeftButton);
    Flush();
    QCOMPARE(s.dialogs.messages, QStringList());
    // The report fits one page: one page a copy, each the whole report.
    QCOMPARE(PdfPages(pdf), copies);
    const QString text = PdfText(pdf);
    const QString title = check->ReportText().section(u'\n', 0, 0).trimmed();
    QVERIFY(!title.isEmpty());
    QCOMPARE(text.count(title), copies);
}

void LongWorkTest::failedProfileSaveSaysWhy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session s;
    Program& p = s.program;
    auto* book = JobOf(p, u"現場A"_s, 5);
    QVERIFY(book);
    auto* profile = new ProfileWindow(*book, p, p.Book());
    s.dialogs.AnswerFile(dir.filePath(u"missing/profile.png"_s));
    profile->Save();
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"見つかりません"_s),
             qPrintable(s.dialogs.messages[0]));
}

void LongWorkTest::eachBookKeepsItsName() {
    Session s;
    Program& p = s.program;
    auto* book = JobOf(p, u"現場A"_s, 3);
    QVERIFY(book);
    // A file that cannot be opened names nothing.
    QVERIFY(!OpenJobFile(p, u"/nonexistent/gone.ldb"_s, nullptr));
    QCOMPARE(p.JobName, u"現場A"_s);
    QCOMPARE(p.ViewerJobName, QString());

    const QString job = DataDir() + u"/job.ldb"_s;
    QVERIFY(OpenJobFile(p, job, nullptr));
    Flush();
    QCOMPARE(p.JobName, u"現場A"_s);
    QCOMPARE(p.ViewerJobName, job);
    QCOMPARE(p.JobNameOf(p.Book()), u"現場A"_s);
    QCOMPARE(p.JobNameOf(p.ViewerBook()), job);
    // Each window says the name of the book it shows.
    auto* viewer = p.Loaded<ViewerScreen>();
    QVERIFY(viewer);
    CheckWindow* jobCheck = OpenCheckWindow(book, book->Grid1());
    CheckWindow* fileCheck = OpenCheckWindow(viewer, viewer->Grid1());
    QVERIFY(jobCheck && fileCheck);
    QVERIFY(jobCheck->ReportText().contains(u"現場A"_s));
    QVERIFY(fileCheck->ReportText().contains(job));
    QVERIFY(!fileCheck->ReportText().contains(u"現場A"_s));
}

QTEST_MAIN(LongWorkTest)
#include "tst_longwork.moc"
