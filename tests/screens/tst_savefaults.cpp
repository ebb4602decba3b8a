// Saving when things go wrong underneath: the saving process killed at every system call of a
// save, and places the system refuses to write even to root. In every case an existing file is
// either byte for byte as it was or the complete new file, and when the save fails the finish
// screen tells the user why.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/finishscreen.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

const char kChildSwitch[] = "--save-child";
constexpr int kChildNoTrace = 42;

const QByteArray kOldFile("\r\nBS\r\nIH\r\nFS\r\nGH\r\nOLD\r\n1\r\n2\r\n3\r\n4\r\n");

// The book the child saves: big enough that the file is more than a few blocks.
std::vector<QStringList> ChildBook() {
    std::vector<QStringList> rows{{QString(), u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s},
                                  {u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s}};
    for (int i = 0; i < 3000; ++i)
        rows.push_back({QString::number(i), QString(), QString(), u"1.200"_s, u"99.150"_s});
    return rows;
}

LdbSaveResult SaveBook(const QString& path, const std::vector<QStringList>& rows) {
    return SaveLevelDatabase(path, static_cast<qsizetype>(rows.size()),
                             [&rows](qsizetype row, int col) -> const QString& {
                                 return rows[static_cast<size_t>(row)][col];
                             });
}

// The child: builds the book, lets the parent trace it, stops, then saves. It leaves with _exit
// so that nothing after the save (a leak check among them) runs under the tracer.
int RunSaveChild(const char* path) {
    const std::vector<QStringList> rows = ChildBook();
    const QString target = QFile::decodeName(path);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        ::_exit(kChildNoTrace);
    ::raise(SIGSTOP);
    const LdbSaveResult result = SaveBook(target, rows);
    ::_exit(result.Ok() ? 0 : 3);
}

struct ChildRun {
    enum Outcome { NoTrace, Killed, Finished, Broken } outcome = Broken;
    int exitCode = -1;
    int stops = 0;  // system call stops the child went through
};

// Runs the child saving to path and kills it at its killAt-th system call stop (entry and exit of
// each call count, from the start of the save); a killAt beyond the save lets it finish.
ChildRun RunChildKilledAt(const QString& path, int killAt) {
    ChildRun run;
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray target = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        ::execl(self.constData(), self.constData(), kChildSwitch, target.constData(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return run;
    if (WIFEXITED(status)) {
        run.outcome = WEXITSTATUS(status) == kChildNoTrace ? ChildRun::NoTrace : ChildRun::Broken;
        return run;
    }
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int pending = 0;
    for (;;) {
        if (run.stops == killAt) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.outcome = ChildRun::Killed;
            return run;
        }
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(intptr_t(pending)));
        pending = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return run;
        if (WIFEXITED(status)) {
            run.outcome = ChildRun::Finished;
            run.exitCode = WEXITSTATUS(status);
            return run;
        }
        if (WIFSIGNALED(status))
            return run;
        if (WIFSTOPPED(status)) {
            if (WSTOPSIG(status) == (SIGTRAP | 0x80))
                ++run.stops;
            else
                pending = WSTOPSIG(status);  // a real signal: hand it on
        }
    }
}

// Files in folder other than name (the temporary files a killed save leaves behind).
QStringList Leftovers(const QString& folder, const QString& name) {
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(name);
    return names;
}

// Sets or clears the immutable flag, which stops root too; false where the file system has none.
bool SetImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

class SaveFaultsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void killedAtEverySystemCall_data();
    void killedAtEverySystemCall();
    void refusedPlaceIsToldOnTheFinishScreen_data();
    void refusedPlaceIsToldOnTheFinishScreen();
};

void SaveFaultsTest::killedAtEverySystemCall_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("replacing an existing file") << true;
    QTest::newRow("creating a new file") << false;
}

void SaveFaultsTest::killedAtEverySystemCall() {
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = u"job.ldb"_s;
    const QString path = dir.filePath(name);

    // The bytes a finished save leaves, made by a save in this process.
    const QString reference = dir.filePath(u"reference"_s);
    QVERIFY(SaveBook(reference, ChildBook()).Ok());
    const QByteArray newFile = ReadAll(reference);
    QVERIFY(QFile::remove(reference));

    int keptOld = 0;
    int complete = 0;
    int killAt = 0;
    for (;; ++killAt) {
        QVERIFY2(killAt < 20000, "the save never finished");
        for (const QString& left : Leftovers(dir.path(), name)) QFile::remove(dir.filePath(left));
        QFile::remove(path);
        if (existing)
            QVERIFY(WriteAll(path, kOldFile));

        const ChildRun run = RunChildKilledAt(path, killAt);
        if (run.outcome == ChildRun::NoTrace)
            QSKIP(
                "This machine does not allow a process to be traced (ptrace); the kill points "
                "cannot be reached.");
        QVERIFY2(run.outcome != ChildRun::Broken, qPrintable(u"kill point %1"_s.arg(killAt)));

        const QByteArray now = QFileInfo::exists(path) ? ReadAll(path) : QByteArray();
        const bool isOld = existing ? now == kOldFile : !QFileInfo::exists(path);
        const bool isNew = now == newFile;
        QVERIFY2(isOld || isNew,
                 qPrintable(u"killed at system call stop %1: the file has %2 "
                            "bytes, neither the old file nor the new one"_s.arg(killAt)
                                .arg(now.size())));
        // Whatever a killed save leaves beside the file is a temporary file of its own.
        for (const QString& left : Leftovers(dir.path(), name))
            QVERIFY2(left.startsWith(name + u'.'), qPrintable(left));
        if (run.outcome == ChildRun::Finished) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(isNew);
            QVERIFY(Leftovers(dir.path(), name).isEmpty());
            break;
        }
        isNew ? ++complete : ++keptOld;
    }
    // Kill points fell both before the new file took the old one's place and after it.
    QVERIFY2(keptOld > 0 && complete > 0,
             qPrintable(u"%1 kill points kept the old file, %2 left the new one"_s.arg(keptOld).arg(
                 complete)));
    qInfo("%d kill points: %d before the replacement, %d after it", killAt, keptOld, complete);

    // A save after the kills still works, temporary files left or not.
    QVERIFY(SaveBook(path, ChildBook()).Ok());
    QCOMPARE(ReadAll(path), newFile);
}

void SaveFaultsTest::refusedPlaceIsToldOnTheFinishScreen_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("says");

    QTest::newRow("write-protected file") << u"file"_s << true << u"書き込み禁止"_s;
    QTest::newRow("write-protected folder, existing file")
        << u"folder"_s << true << u"権限がありません"_s;
    QTest::newRow("write-protected folder, new file")
        << u"folder"_s << false << u"権限がありません"_s;
    QTest::newRow("read-only mount, existing file")
        << u"mount"_s << true << u"書き込みのできない場所"_s;
    QTest::newRow("read-only mount, new file")
        << u"mount"_s << false << u"書き込みのできない場所"_s;
}

void SaveFaultsTest::refusedPlaceIsToldOnTheFinishScreen() {
    QFETCH(QString, place);
    QFETCH(bool, existing);
    QFETCH(QString, says);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"survey"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/job.ldb"_s;
    if (existing)
        QVERIFY(WriteAll(path, kOldFile));

    // Root passes permission bits, so for root the same refusals come from the immutable flag
    // and from a read-only bind mount.
    const bool root = ::geteuid() == 0;
    QByteArray mountPoint;
    auto undo = qScopeGuard([&] {
        if (!mountPoint.isEmpty())
            ::umount2(mountPoint.constData(), MNT_DETACH);
        SetImmutable(path, false);
        SetImmutable(folder, false);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
    if (place == u"mount"_s) {
        const QByteArray f = QFile::encodeName(folder);
        if (::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("Cannot bind-mount a folder here (needs mount rights).");
        mountPoint = f;
        if (::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0)
            QSKIP("Cannot remount a folder read-only here.");
    } else {
        const QString protectedPath = place == u"file"_s ? path : folder;
        if (root) {
            if (!SetImmutable(protectedPath, true))
                QSKIP(
                    "Running as root on a file system without the immutable flag: nothing "
                    "here can stop root from writing.");
        } else {
            QVERIFY(QFile::setPermissions(protectedPath, place == u"file"_s
                                                             ? QFile::ReadOwner
                                                             : QFile::ReadOwner | QFile::ExeOwner));
        }
    }

    // The whole way a user goes: a job, FINISH, SAVE with the file chosen in the dialog.
    Session s;
    StartJob(s.program, u"survey"_s);
    Flush();
    AppendRow(s.program, u"BM|1.500|101.500||100.000"_s);
    AppendRow(s.program, u"0|||1.200|100.300"_s);
    Click(s.program.Loaded(ScreenId::FieldBook), "SSCommand1");  // FINISH
    Flush();
    Form* finish = s.program.Loaded(ScreenId::Finish);
    QVERIFY(finish);
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);  // SAVE
    Flush();

    QVERIFY(s.dialogs.AllAnswersUsed());
    QCOMPARE(s.dialogs.messages.size(), 1);
    const QString message = s.dialogs.messages.front();
    QVERIFY2(
        message.startsWith(u"「%1」に保存できませんでした。"_s.arg(QDir::toNativeSeparators(path))),
        qPrintable(message));
    QVERIFY2(message.contains(says), qPrintable(message));
    QCOMPARE(message.contains(u"元のファイルは変更されていません"_s), existing);
    if (existing)
        QCOMPARE(ReadAll(path), kOldFile);
    else
        QVERIFY(!QFileInfo::exists(path));
    QVERIFY(Leftovers(folder, u"job.ldb"_s).isEmpty());
    // The finish screen stays, with the book unchanged.
    QVERIFY(s.program.IsLoaded(ScreenId::Finish));
    QCOMPARE(s.program.Book().RowCount(), 3);
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunSaveChild(argv[2]);
    QApplication app(argc, argv);
    SaveFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefaults.moc"
