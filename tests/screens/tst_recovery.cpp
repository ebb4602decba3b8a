// Recovery of a running job on the real screens: the program killed outright at every kind of
// point of a job and started again, what the user is asked and told, and where journals go when
// a job ends on purpose.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>

#include "formats/journal.h"
#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "permissions.h"
#include "screens/benchmarkscreen.h"
#include "screens/exitquestion.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/recovery.h"
#include "screens/splashscreen.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

const char kChildSwitch[] = "--recovery-child";
// A job name that would upset a message built by chained QString::arg.
const QString kJobName = u"路線A%1"_s;

Form* Screen(Program& p, ScreenId id) {
    Form* form = p.Loaded(id);
    Q_ASSERT(form);
    return form;
}

// One step of the job as the user takes it; save is where SAVE writes.
struct Step {
    const char* name;
    std::function<void(Program& p, const QString& save)> run;
};

const std::vector<Step>& JobSteps() {
    static const std::vector<Step> steps = {
        {"START", [](Program& p, const QString&) { StartJob(p, kJobName); }},
        {"benchmark row",
         [](Program& p, const QString&) {
             RecordBenchmark(p, u"100"_s, u"1.523"_s, Then::Station);
         }},
        {"station row",
         [](Program& p, const QString&) { RecordStation(p, u"1.234"_s, Then::Station); }},
        {"station row before a turning point",
         [](Program& p, const QString&) { RecordStation(p, u"0.9875"_s, Then::TurningPoint); }},
        {"turning point row",
         [](Program& p, const QString&) {
             RecordTurningPoint(p, u"1.111"_s, u"1.432"_s, Then::TurningPoint, u"仮1"_s);
         }},
        {"turning point row before stations",
         [](Program& p, const QString&) {
             RecordTurningPoint(p, u"0.555"_s, u"1"_s, Then::Station);
         }},
        {"station row after a turning point",
         [](Program& p, const QString&) { RecordStation(p, u"1.5"_s, Then::Station, u"7"_s); }},
        {"UNDO of a station", [](Program& p, const QString&) { Undo(p); }},
        {"station row after UNDO",
         [](Program& p, const QString&) { RecordStation(p, u"1.400"_s, Then::Station); }},
        {"second UNDO of a station", [](Program& p, const QString&) { Undo(p); }},
        {"UNDO of a turning point", [](Program& p, const QString&) { Undo(p); }},
        {"turning point row after UNDO",
         [](Program& p, const QString&) {
             RecordTurningPoint(p, u"0.444"_s, u"1.222"_s, Then::Station);
         }},
        {"FINISH", [](Program& p, const QString&) { Finish(p); }},
        {"SAVE",
         [](Program& p, const QString&) {
             Click(Screen(p, ScreenId::Finish), FinishScreen::kSaveButton);
         }},
    };
    return steps;
}
const int kSaveStep = 13;

// END confirmed with YES.
void EndJob(Program& p) {
    Click(Screen(p, ScreenId::Finish), FinishScreen::kEndButton);
    Flush();
    Click(Screen(p, ScreenId::ExitQuestion), ExitQuestion::kYesButton);
    Flush();
}

void KillOutright(int) {
    ::kill(::getpid(), SIGKILL);
}

// The child's dialogs: SAVE writes to the path given, or the child is killed with the save
// dialog up, or while the file is being written (when it passes its first 64 bytes).
class ChildDialogs final : public DialogInterface {
  public:
    QString savePath;
    QByteArray killInSave;
    void MessageBox(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool Question(QWidget*, const QString& text) override {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return false;
    }
    std::optional<QString> OpenFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&) override {
        if (killInSave == "dialog")
            ::kill(::getpid(), SIGKILL);
        if (killInSave == "write") {
            // No journal entry is written during a save, so the limit meets the save alone.
            ::signal(SIGXFSZ, KillOutright);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return savePath;
    }
    bool SetUpPrinter(QWidget*, QPrinter&) override { return false; }
};

// The program as the user runs it, killed outright after step killAfter (or in the save dialog,
// or never when it is past the last step: then the job is ended on purpose).
int RunChild(int argc, char** argv) {
    QApplication app(argc, argv);
    const int killAfter = std::atoi(argv[2]);
    ChildDialogs dialogs;
    dialogs.savePath = QString::fromLocal8Bit(argv[3]);
    if (argc > 4)
        dialogs.killInSave = argv[4];
    test::AllowImmediateClicks();
    Program program(&dialogs);
    program.EnableRecovery(JournalFolder());
    const std::vector<Step>& steps = JobSteps();
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        steps[static_cast<size_t>(i)].run(program, dialogs.savePath);
        Flush();
        if (i == killAfter)
            ::kill(::getpid(), SIGKILL);
    }
    EndJob(program);
    return QDir(JournalFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty() ? 0 : 5;
}

// What the user sees after a step.
struct Seen {
    QStringList rows;  // the grid
    QString screen;    // the entry or finish screen, with what it proposes
    QByteArray file;   // the book saved as it stands
};

QString ScreenSeen(Program& p) {
    if (p.IsLoaded(ScreenId::Finish)) {
        auto* finish = p.Loaded(ScreenId::FieldBook)
                           ->findChild<QWidget*>(QString::fromUtf8(FieldBookScreen::kFinishButton));
        return finish->isVisible() ? u"Form5 with FINISH showing"_s : u"Form5"_s;
    }
    if (p.IsLoaded(ScreenId::Station))
        return u"Form4 proposing %1, echo %2"_s.arg(
            Caption(p.Loaded(ScreenId::Station), StationScreen::kNoBox),
            Caption(p.Loaded(ScreenId::Station), StationScreen::kGhEcho));
    if (p.IsLoaded(ScreenId::TurningPoint))
        return u"Form2, BS box %1"_s.arg(
            p.Loaded(ScreenId::TurningPoint)
                    ->findChild<QWidget*>(QString::fromUtf8(TurningPointScreen::kBsBox))
                    ->isEnabled()
                ? "on"
                : "off");
    if (p.IsLoaded(ScreenId::Benchmark))
        return u"Form3"_s;
    return u"none"_s;
}

Seen SeenNow(Program& p, const QString& scratch) {
    Seen seen{BookRows(p), ScreenSeen(p), {}};
    const LdbSaveResult saved = SaveLevelDatabase(scratch, p.Book());
    seen.file = saved.Ok() ? ReadAll(scratch) : ("<not saved: " + saved.message.toUtf8() + '>');
    QFile::remove(scratch);
    return seen;
}

// Makes a file an hour older.
bool Age(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime);
}

QStringList Journals() {
    return QDir(JournalFolder()).entryList({u"*.journal"_s}, QDir::Files);
}

// The program started again: the splash hands over to the main screen.
void StartAgain(Program& p) {
    p.Start();
    auto* splash = static_cast<SplashScreen*>(p.Loaded(ScreenId::Splash));
    QVERIFY(splash);
    splash->HandOver();
    Flush();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void killedAndStartedAgain_data();
    void killedAndStartedAgain();
    void rowsReachTheDiskBeforeTheGridShowsThem();
    void aFailedWriteIsToldOnceAndTheJobGoesOn();
    void entriesWrittenForEachStep();
    void endingOnPurposeRemovesTheJournal_data();
    void endingOnPurposeRemovesTheJournal();
    void declined_data();
    void declined();
    void journalsThatCannotBeRestored_data();
    void journalsThatCannotBeRestored();
    void aDamagedEntryInTheMiddle();
    void stateFolderNotWritable();
    void endedWhenTheJournalCannotBeRemoved();
    void twoProgramsAtOnce();
    void twoJobsLeftBehind();
    void offeredAfterAFileOpenedAtStart();
    void stoppedOnTheEndQuestion();

  private:
    // Leaves a journal as a killed program would: the job run up to the step, then the program
    // object gone without the job ending.
    void LeaveJournal(int lastStep);

    QTemporaryDir dir_;
    QString save_;
    std::vector<Seen> reference_;  // after each step of a job never interrupted
    QByteArray savedFile_;         // what that job's SAVE wrote
};

void RecoveryTest::initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.filePath(u"state"_s)));
    save_ = dir_.filePath(u"saved.ldb"_s);
    Session s;
    s.dialogs.AnswerFile(save_);
    for (const Step& step : JobSteps()) {
        step.run(s.program, save_);
        Flush();
        reference_.push_back(SeenNow(s.program, dir_.filePath(u"scratch.ldb"_s)));
    }
    savedFile_ = ReadAll(save_);
    QVERIFY(savedFile_.startsWith("\r\nBS\r\nIH\r\nFS\r\nGH\r\n"));
    QCOMPARE(reference_.back().file, savedFile_);
    // The job has every kind of row and both kinds of UNDO.
    QCOMPARE(reference_[6].rows.size(), 7);
    QCOMPARE(reference_[10].rows.size(), 5);
    QVERIFY(Journals().isEmpty());  // recovery is off unless asked for
}

void RecoveryTest::init() {
    QDir(JournalFolder()).removeRecursively();
    QFile::remove(save_);
}

void RecoveryTest::killedAndStartedAgain_data() {
    QTest::addColumn<int>("killAfter");
    QTest::addColumn<QString>("inSaveMode");
    for (int i = 0; i < kSaveStep; ++i)
        QTest::addRow("after %s", JobSteps()[static_cast<size_t>(i)].name) << i << QString();
    QTest::newRow("during SAVE, the dialog up") << kSaveStep << u"dialog"_s;
    QTest::newRow("during SAVE, the file half written") << kSaveStep << u"write"_s;
    QTest::newRow("after SAVE") << kSaveStep << QString();
}

void RecoveryTest::killedAndStartedAgain() {
    QFETCH(int, killAfter);
    QFETCH(QString, inSaveMode);
    const bool inSave = !inSaveMode.isEmpty();

    QProcess child;
    QStringList args{QString::fromLatin1(kChildSwitch), QString::number(killAfter), save_};
    if (inSave)
        args << inSaveMode;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Journals().size(), 1);
    // A run with the save dialog up leaves no file; one after SAVE leaves the saved file.
    QCOMPARE(QFileInfo::exists(save_), killAfter == kSaveStep && !inSave);
    const Seen& before = reference_[static_cast<size_t>(inSave ? killAfter - 1 : killAfter)];

    Session s;
    s.program.EnableRecovery(JournalFolder());
    s.dialogs.AnswerQuestion(true);
    StartAgain(s.program);
    QCOMPARE(s.dialogs.questions.size(), 1);
    const QString& question = s.dialogs.questions[0];
    QVERIFY2(question.contains(u"ジョブ名: "_s + kJobName), qPrintable(question));
    QVERIFY2(question.contains(u"行数: %1\n"_s.arg(before.rows.size() - 1)), qPrintable(question));
    QVERIFY2(question.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s)),
             qPrintable(question));
    QCOMPARE(s.dialogs.messages, QStringList());
    QVERIFY(!s.program.IsLoaded(ScreenId::Main));

    const Seen restored = SeenNow(s.program, dir_.filePath(u"scratch.ldb"_s));
    QCOMPARE(restored.rows, before.rows);
    QCOMPARE(restored.screen, before.screen);
    QCOMPARE(restored.file, before.file);
    QCOMPARE(s.program.JobName, kJobName);

    // The job goes on to its end as if nothing had happened.
    QFile::remove(save_);
    s.dialogs.AnswerFile(save_);
    const int next = inSave ? kSaveStep : std::min(killAfter + 1, kSaveStep);
    for (int i = next; i <= kSaveStep; ++i) {
        JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
        Flush();
        QCOMPARE(SeenNow(s.program, dir_.filePath(u"scratch.ldb"_s)).rows,
                 reference_[static_cast<size_t>(i)].rows);
    }
    QCOMPARE(ReadAll(save_), savedFile_);
    QCOMPARE(Journals().size(), 1);  // the job still runs
    EndJob(s.program);
    QVERIFY(s.program.IsLoaded(ScreenId::Main));
    QCOMPARE(QDir(JournalFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(s.dialogs.messages, QStringList());
}

void RecoveryTest::rowsReachTheDiskBeforeTheGridShowsThem() {
    Session s;
    s.program.EnableRecovery(JournalFolder());
    JobSteps()[0].run(s.program, save_);
    Flush();
    const QString path = s.program.Recovery()->Current()->Path();
    const QAbstractItemModel* grid = s.program.Loaded<FieldBookScreen>()->Grid1().model();
    QStringList seen;  // at each change of the grid: its rows, the journal's rows
    const auto look = [&] {
        const JournalReadResult read = ParseJournal(ReadAll(path));
        seen << u"%1/%2"_s.arg(grid->rowCount()).arg(read.contents.rows.size());
    };
    connect(grid, &QAbstractItemModel::rowsInserted, this, look);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, look);
    for (int i = 1; i <= 11; ++i) JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
    QCOMPARE(seen, QStringList({u"2/2"_s, u"3/3"_s, u"4/4"_s, u"5/5"_s, u"6/6"_s, u"7/7"_s,
                                u"6/6"_s, u"7/7"_s, u"6/6"_s, u"5/5"_s, u"6/6"_s}));
}

void RecoveryTest::entriesWrittenForEachStep() {
    // Each entry is one write and one fsync: a row at the usual pace costs one, a change of
    // screen one more, an UNDO of a station one (the row goes and its number is proposed again,
    // as one change).
    Session s;
    s.program.EnableRecovery(JournalFolder());
    QList<qsizetype> entries;
    qsizetype before = 0;
    for (int i = 0; i <= kSaveStep; ++i) {
        JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
        Flush();
        const qsizetype now = ReadAll(s.program.Recovery()->Current()->Path()).count('\n');
        entries << now - before;
        before = now;
    }
    // START: header, START, header row, screen.
    QCOMPARE(entries, QList<qsizetype>({4, 2, 1, 2, 1, 2, 1, 1, 1, 1, 2, 2, 1, 0}));
}

void RecoveryTest::aFailedWriteIsToldOnceAndTheJobGoesOn() {
    // A file size limit stands for a full disk; it binds root too.
    Session s;
    s.program.EnableRecovery(JournalFolder());
    JobSteps()[0].run(s.program, save_);
    Flush();
    QCOMPARE(s.dialogs.messages, QStringList());
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(QFileInfo(s.program.Recovery()->Current()->Path()).size());
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int i = 1; i <= 6; ++i) {
        JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
        Flush();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"書けなくなりました"_s),
             qPrintable(s.dialogs.messages[0]));
    QCOMPARE(BookRows(s.program), reference_[6].rows);
}

void RecoveryTest::endingOnPurposeRemovesTheJournal_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("screen");
    QTest::newRow("END confirmed with YES") << kSaveStep << u"end"_s << int(ScreenId::Main);
    QTest::newRow("BACK on the benchmark screen") << 1 << u"back"_s << int(ScreenId::Main);
    QTest::newRow("UNDO that gives the job up") << 2 << u"undo"_s << int(ScreenId::Main);
    QTest::newRow("UNDO with nothing recorded") << 1 << u"undo"_s << int(ScreenId::Splash);
    QTest::newRow("the child's job to its END") << -1 << u"child"_s << 0;
}

void RecoveryTest::endingOnPurposeRemovesTheJournal() {
    QFETCH(int, steps);
    QFETCH(QString, ending);
    QFETCH(int, screen);
    if (ending == u"child") {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildSwitch), u"99"_s, save_});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(ReadAll(save_), savedFile_);
        return;
    }
    Session s;
    s.program.EnableRecovery(JournalFolder());
    for (int i = 0; i < steps; ++i) JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
    Flush();
    QCOMPARE(Journals().size(), 1);
    if (ending == u"end")
        EndJob(s.program);
    else if (ending == u"back")
        Click(Screen(s.program, ScreenId::Benchmark), BenchmarkScreen::kBackButton);
    else
        Click(Screen(s.program, ScreenId::FieldBook), FieldBookScreen::kUndoButton);
    Flush();
    QVERIFY(s.program.IsLoaded(static_cast<ScreenId>(screen)));
    QVERIFY(!s.program.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(QDir(JournalFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A new job after it has its own journal.
    StartJob(s.program, u"次"_s);
    Flush();
    QCOMPARE(Journals().size(), 1);
}

void RecoveryTest::LeaveJournal(int lastStep) {
    Session s;
    s.program.EnableRecovery(JournalFolder());
    for (int i = 0; i <= lastStep; ++i) JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
    Flush();
}

void RecoveryTest::declined_data() {
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("saveAnswered");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("told");
    QTest::newRow("NO, then discard confirmed")
        << QList<bool>{false, true} << false << false << false << QString();
    QTest::newRow("NO, then saved instead")
        << QList<bool>{false, false} << true << false << true << QString();
    QTest::newRow("NO, then the save cancelled")
        << QList<bool>{false, false} << false << true << false << u"残してあります"_s;
    QTest::newRow("no answer at all")
        << QList<bool>{} << false << true << false << u"残してあります"_s;
}

void RecoveryTest::declined() {
    QFETCH(QList<bool>, answers);
    QFETCH(bool, saveAnswered);
    QFETCH(bool, kept);
    QFETCH(bool, saved);
    QFETCH(QString, told);
    const int lastStep = 6;
    LeaveJournal(lastStep);
    QCOMPARE(Journals().size(), 1);

    Session s;
    s.program.EnableRecovery(JournalFolder());
    for (bool yes : answers) s.dialogs.AnswerQuestion(yes);
    if (saveAnswered)
        s.dialogs.AnswerFile(save_);
    StartAgain(s.program);
    QCOMPARE(s.dialogs.questions.size(), 2);  // once more before anything is discarded
    QVERIFY2(s.dialogs.questions[1].contains(u"破棄"_s), qPrintable(s.dialogs.questions[1]));
    QVERIFY(s.program.IsLoaded(ScreenId::Main));
    QVERIFY(!s.program.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(Journals().size(), kept ? 1 : 0);
    QCOMPARE(QFileInfo::exists(save_), saved);
    if (saved) {
        QCOMPARE(ReadAll(save_), reference_[lastStep].file);
        QCOMPARE(s.dialogs.requests.size(), 1);
        QCOMPARE(s.dialogs.requests[0].initialName, kJobName);
        QCOMPARE(s.dialogs.requests[0].filter, u"Level Database(*.ldb)"_s);
    }
    QCOMPARE(s.dialogs.messages.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QVERIFY2(s.dialogs.messages[0].contains(told), qPrintable(s.dialogs.messages[0]));
}

void RecoveryTest::journalsThatCannotBeRestored_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("told");
    QTest::newRow("last entry cut short") << u"torn"_s << true << u"途切れていた"_s;
    QTest::newRow("junk") << u"junk"_s << false << u"Kovanta の復元記録ではありません"_s;
    QTest::newRow("another version") << u"version"_s << false << u"読めない形式（7）"_s;
}

void RecoveryTest::journalsThatCannotBeRestored() {
    QFETCH(QString, damage);
    QFETCH(bool, asked);
    QFETCH(QString, told);
    const int lastStep = 4;
    LeaveJournal(lastStep);
    const QString path = QDir(JournalFolder()).filePath(Journals().value(0));
    QByteArray bytes = ReadAll(path);
    if (damage == u"torn")
        bytes += JournalEntry({u"R"_s, u"S"_s, u"9"_s, u""_s, u""_s, u"1.000"_s}).chopped(5);
    else if (damage == u"junk")
        bytes = QByteArray(4096, '\0');
    else
        bytes.replace("KOVANTA-JOURNAL\t1\n", "KOVANTA-JOURNAL\t7\n");
    QVERIFY(WriteAll(path, bytes));

    Session s;
    s.program.EnableRecovery(JournalFolder());
    s.dialogs.AnswerQuestion(true);
    StartAgain(s.program);
    QCOMPARE(s.dialogs.questions.size(), asked ? 1 : 0);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(told), qPrintable(s.dialogs.messages[0]));
    if (asked) {
        QCOMPARE(BookRows(s.program), reference_[lastStep].rows);
        QCOMPARE(ScreenSeen(s.program), reference_[lastStep].screen);
        // The journal goes on from its complete entries.
        JobSteps()[lastStep + 1].run(s.program, save_);
        Flush();
        const JournalReadResult read = ParseJournal(ReadAll(path));
        QVERIFY(read.Ok());
        QVERIFY(!read.contents.tornTail);
        QCOMPARE(read.contents.Readings(), reference_[lastStep + 1].rows.size() - 1);
    } else {
        QVERIFY(s.program.IsLoaded(ScreenId::Main));
        QVERIFY(Journals().isEmpty());
        QCOMPARE(ReadAll(path + u".bad"_s), bytes);
        QVERIFY2(s.dialogs.messages[0].contains(QFileInfo(path).fileName() + u".bad"_s),
                 qPrintable(s.dialogs.messages[0]));
        // The program works on.
        StartJob(s.program, kJobName);
        Flush();
        QVERIFY(s.program.IsLoaded(ScreenId::Benchmark));
    }
}

void RecoveryTest::aDamagedEntryInTheMiddle() {
    // One flipped bit in the entry of the first turning point: the rows before it come back, the
    // user is told which entry and how many after it were lost, and the whole file is kept.
    const int lastStep = 8;
    LeaveJournal(lastStep);
    const QString path = QDir(JournalFolder()).filePath(Journals().value(0));
    QByteArray bytes = ReadAll(path);
    const qsizetype entry = bytes.indexOf(" R\tT\t");
    QVERIFY(entry > 0);
    const qsizetype line = bytes.first(entry).count('\n') + 1;
    const qsizetype after = bytes.count('\n') - line;
    bytes[entry + 4] = static_cast<char>(bytes[entry + 4] ^ 0x02);
    QVERIFY(WriteAll(path, bytes));

    Session s;
    s.program.EnableRecovery(JournalFolder());
    s.dialogs.AnswerQuestion(true);
    StartAgain(s.program);
    QCOMPARE(s.dialogs.questions.size(), 1);
    const QString note = u"%1 行目が壊れていました"_s.arg(line);
    QVERIFY2(s.dialogs.questions[0].contains(note) &&
                 s.dialogs.questions[0].contains(u"そのあとの %1 件"_s.arg(after)),
             qPrintable(s.dialogs.questions[0]));
    QCOMPARE(BookRows(s.program), reference_[3].rows);  // up to the station before the TP
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(note) &&
                 s.dialogs.messages[0].contains(QFileInfo(path).fileName() + u".bad"_s),
             qPrintable(s.dialogs.messages[0]));
    QCOMPARE(ReadAll(path + u".bad"_s), bytes);
}

void RecoveryTest::stateFolderNotWritable() {
    const QString folder = JournalFolder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");

    Session s;
    s.program.EnableRecovery(folder);
    for (int i = 0; i <= 6; ++i) JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
    Flush();
    QCOMPARE(s.dialogs.messages.size(), 1);  // once, at START
    QVERIFY2(s.dialogs.messages[0].contains(u"復元できません"_s) &&
                 s.dialogs.messages[0].contains(folder),
             qPrintable(s.dialogs.messages[0]));
    QCOMPARE(BookRows(s.program), reference_[6].rows);
}

void RecoveryTest::endedWhenTheJournalCannotBeRemoved() {
    // The state folder turns read-only during the job: END→YES cannot remove the journal. The
    // user is told, and the closed job is never offered again.
    const QString folder = JournalFolder();
    Session s;
    s.program.EnableRecovery(folder);
    for (int i = 0; i < kSaveStep; ++i) JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
    Flush();
    QCOMPARE(Journals().size(), 1);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");
    EndJob(s.program);
    QCOMPARE(s.dialogs.messages.size(), 1);
    QVERIFY2(s.dialogs.messages[0].contains(u"消せませんでした"_s) &&
                 s.dialogs.messages[0].contains(u"尋ねることはありません"_s),
             qPrintable(s.dialogs.messages[0]));

    Session again;
    again.program.EnableRecovery(folder);
    StartAgain(again.program);
    QCOMPARE(again.dialogs.questions, QStringList());
    QCOMPARE(again.dialogs.messages, QStringList());
}

void RecoveryTest::twoProgramsAtOnce() {
    Session first;
    first.program.EnableRecovery(JournalFolder());
    StartJob(first.program, u"一"_s);
    Flush();
    {
        Session second;
        second.program.EnableRecovery(JournalFolder());
        StartJob(second.program, u"二"_s);
        Flush();
        QCOMPARE(Journals().size(), 2);

        Session third;
        third.program.EnableRecovery(JournalFolder());
        StartAgain(third.program);
        QCOMPARE(third.dialogs.questions, QStringList());  // both are held
    }
    // The second program is gone with its job running: only its job is offered.
    Session fourth;
    fourth.program.EnableRecovery(JournalFolder());
    fourth.dialogs.AnswerQuestion(true);
    StartAgain(fourth.program);
    QCOMPARE(fourth.dialogs.questions.size(), 1);
    QVERIFY(fourth.dialogs.questions[0].contains(u"ジョブ名: 二"_s));
    QCOMPARE(fourth.program.JobName, u"二"_s);
    QCOMPARE(Journals().size(), 2);
}

// Started with a file (a double-click in the file manager), the program shows the viewer first;
// the job left behind is offered at the main screen that END leads to, and only once a run.
void RecoveryTest::offeredAfterAFileOpenedAtStart() {
    LeaveJournal(4);
    Session s;
    s.program.EnableRecovery(JournalFolder());
    s.program.StartWithFile(DataDir() + u"/job.ldb"_s);
    Flush();
    QVERIFY(s.program.IsLoaded(ScreenId::Viewer));
    QCOMPARE(s.dialogs.questions.size(), 0);
    s.dialogs.AnswerQuestion(true);
    Click(s.program.Loaded(ScreenId::Viewer), "SSCommand2");  // END
    Flush();
    QCOMPARE(s.dialogs.questions.size(), 1);
    QCOMPARE(BookRows(s.program), reference_[4].rows);

    // A file that cannot be read leads straight to the main screen, which offers the job.
    init();
    LeaveJournal(4);
    Session t;
    t.program.EnableRecovery(JournalFolder());
    t.dialogs.AnswerQuestion(true);
    t.program.StartWithFile(dir_.filePath(u"missing.ldb"_s));
    Flush();
    QCOMPARE(t.dialogs.questions.size(), 1);
    QCOMPARE(BookRows(t.program), reference_[4].rows);
}

void RecoveryTest::twoJobsLeftBehind() {
    LeaveJournal(2);
    const QString older = QDir(JournalFolder()).filePath(Journals().value(0));
    QVERIFY(Age(older));
    LeaveJournal(8);
    QCOMPARE(Journals().size(), 2);

    // Declined and discarded, the older one goes; the next is offered and brought back.
    Session s;
    s.program.EnableRecovery(JournalFolder());
    for (bool yes : {false, true, true}) s.dialogs.AnswerQuestion(yes);
    StartAgain(s.program);
    QCOMPARE(s.dialogs.questions.size(), 3);
    QVERIFY(s.dialogs.questions[0].contains(u"行数: %1\n"_s.arg(reference_[2].rows.size() - 1)));
    QVERIFY(s.dialogs.questions[2].contains(u"行数: %1\n"_s.arg(reference_[8].rows.size() - 1)));
    QVERIFY(!QFileInfo::exists(older));
    QCOMPARE(BookRows(s.program), reference_[8].rows);
    QCOMPARE(Journals().size(), 1);

    // Brought back first, the older one leaves the other for the next start.
    init();
    LeaveJournal(2);
    QVERIFY(Age(QDir(JournalFolder()).filePath(Journals().value(0))));
    LeaveJournal(8);
    Session t;
    t.program.EnableRecovery(JournalFolder());
    t.dialogs.AnswerQuestion(true);
    t.dialogs.AnswerQuestion(true);
    StartAgain(t.program);
    QCOMPARE(t.dialogs.questions.size(), 1);
    QCOMPARE(BookRows(t.program), reference_[2].rows);
    Session u;
    u.program.EnableRecovery(JournalFolder());
    u.dialogs.AnswerQuestion(true);
    StartAgain(u.program);
    QCOMPARE(u.dialogs.questions.size(), 1);
    QCOMPARE(BookRows(u.program), reference_[8].rows);
}

void RecoveryTest::stoppedOnTheEndQuestion() {
    // END asks before the job goes; stopped there, the job comes back finished, not ended.
    {
        Session s;
        s.program.EnableRecovery(JournalFolder());
        for (int i = 0; i <= kSaveStep - 1; ++i)
            JobSteps()[static_cast<size_t>(i)].run(s.program, save_);
        Flush();
        Click(Screen(s.program, ScreenId::Finish), FinishScreen::kEndButton);
        Flush();
        QVERIFY(s.program.IsLoaded(ScreenId::ExitQuestion));
    }
    Session s;
    s.program.EnableRecovery(JournalFolder());
    s.dialogs.AnswerQuestion(true);
    StartAgain(s.program);
    QCOMPARE(ScreenSeen(s.program), reference_[kSaveStep - 1].screen);
    QCOMPARE(BookRows(s.program), reference_[kSaveStep - 1].rows);
    EndJob(s.program);
    QVERIFY(Journals().isEmpty());
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    RecoveryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
