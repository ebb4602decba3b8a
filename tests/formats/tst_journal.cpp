// The recovery journal on its own: what a journal written alongside a field book brings back,
// what is made of journals cut short, damaged or from elsewhere, folders that cannot be written,
// and two programs with journals in the same folder at once.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "core/levelling.h"
#include "formats/journal.h"
#include "permissions.h"
#include "testsupport.h"

using namespace kovanta;
using kovanta::test::ReadAll;
using kovanta::test::WriteAll;
using namespace Qt::StringLiterals;

namespace {

QStringList Rows(const std::vector<FieldBookRow>& rows) {
    QStringList out;
    for (const FieldBookRow& r : rows) {
        QStringList cells(r.cells.begin(), r.cells.end());
        out << QString::number(static_cast<int>(r.kind)) + u':' + cells.join(u'|');
    }
    return out;
}

QStringList Rows(const FieldBook& book) {
    std::vector<FieldBookRow> rows;
    for (qsizetype row = 0; row < book.RowCount(); ++row) rows.push_back(book.Row(row));
    return Rows(rows);
}

QStringList JournalFiles(const QString& folder) {
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files, QDir::Name);
}

// A job that uses every kind of change, with texts that need escaping.
void RunJob(FieldBook& book, Journal& journal) {
    book.Clear();
    book.AppendHeader();
    journal.RecordScreen(JournalScreen::Benchmark, 0);
    book.Record(BenchmarkRow(u"KBM\tA\\1"_s, u"1.500"_s, u"101.500"_s, u"100.000"_s), 101.5, 0);
    journal.RecordScreen(JournalScreen::Station, 0);
    book.Record(StationRow(u"0"_s, u"1.200"_s, u"100.300"_s), 101.5, 1);
    book.Record(StationRow(u"1\n改行"_s, u"1.100"_s, u"100.400"_s), 101.5, 2);
    journal.RecordScreen(JournalScreen::TurningPoint, 2);
    book.Record(TurningPointRow(u"仮\r"_s, u"0.900"_s, u"101.300"_s, u"1.100"_s, u"100.400"_s),
                101.3, 2);
    book.Record(TurningPointRow(u"TP2"_s, u"0.800"_s, u"100.900"_s, u"1.200"_s, u"100.100"_s),
                100.9, 2);
    book.Undo();  // a turning point after a turning point
    journal.RecordScreen(JournalScreen::Station, 2);
    book.Record(StationRow(u"2"_s, u"0.500"_s, u"100.800"_s), 101.3, 3);
    book.Undo();  // a station: the number is proposed again, then 0
    journal.RecordScreen(JournalScreen::Station, 3);
    book.SetNextStationNo(0);
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void folderFollowsXdgStateHome();
    void everyChangeComesBack();
    void everyCutOfTheLastWriteRestoresTheEntriesBefore();
    void changedBytesAreNeverTakenForEntries();
    void journalsThatAreNotRead_data();
    void journalsThatAreNotRead();
    void aDamagedOrUnknownEntryRestoresTheEntriesBefore_data();
    void aDamagedOrUnknownEntryRestoresTheEntriesBefore();
    void leftJournalsAreOfferedAndBadOnesSetAside();
    void damagedJournalsAreKeptWholeNeverDeleted();
    void unreadableAndReadOnlyJournals();
    void aJournalDeletedWhileTheJobRunsIsMadeAgain();
    void endingWhenTheFolderTakesNoChanges();
    void foldersThatCannotBeWritten_data();
    void foldersThatCannotBeWritten();
    void aFailedWriteIsToldOnceAndStopsTheJournal();
    void aResumedJournalDropsTheCutEntryAndGoesOn();
    void twoProgramsAtOnce();
    void endingOnPurposeRemovesTheJournal();

  private:
    QTemporaryDir dir_;
};

void TestJournal::init() {
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.path()));
}

void TestJournal::folderFollowsXdgStateHome() {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/srv/state");
    QCOMPARE(JournalFolder(), u"/srv/state/kovanta"_s);
    // Relative paths are invalid there and ignored.
    qputenv("XDG_STATE_HOME", "relative/state");
    QCOMPARE(JournalFolder(), QDir::homePath() + u"/.local/state/kovanta"_s);
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(JournalFolder(), QDir::homePath() + u"/.local/state/kovanta"_s);
    qputenv("XDG_STATE_HOME", saved);
}

void TestJournal::everyChangeComesBack() {
    const QString folder = dir_.filePath(u"state"_s);
    QString error;
    FieldBook book;
    auto journal = Journal::Start(folder, u"路線\t1"_s, &error);
    QVERIFY2(journal, qPrintable(error));
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    const QString path = journal->Path();
    QVERIFY(QFileInfo(path).fileName().startsWith(u"job-%1-"_s.arg(::getpid())));
    journal.reset();  // the program stopped without ending the job: the file stays

    const JournalReadResult read = ParseJournal(ReadAll(path));
    QVERIFY2(read.Ok(), qPrintable(read.reason));
    const JournalContents& c = read.contents;
    QCOMPARE(c.jobName, u"路線\t1"_s);
    QCOMPARE(Rows(c.rows), Rows(book));
    QCOMPARE(c.Readings(), book.RowCount() - 1);
    QCOMPARE(c.currentIH, book.CurrentIH());
    QCOMPARE(c.nextStationNo, qint16(0));
    QCOMPARE(c.screen, JournalScreen::Station);
    QCOMPARE(c.shownStationNo, qint16(3));
    QVERIFY(!c.tornTail);
    QCOMPARE(c.completeLength, QFileInfo(path).size());

    // A book replaced as a whole comes back as the new rows.
    auto second = Journal::Start(folder, u"B"_s, &error);
    QVERIFY(second);
    book.SetObserver(second.get());
    CellTable cells(kFieldBookColumns);
    for (const char* text : {"", "BS", "IH", "FS", "GH", "BM", "1", "2", "", "3"})
        cells.AppendCell(QString::fromUtf8(text));
    book.TakeRows(std::move(cells));
    QCOMPARE(Rows(ParseJournal(ReadAll(second->Path())).contents.rows), Rows(book));
}

void TestJournal::everyCutOfTheLastWriteRestoresTheEntriesBefore() {
    // The state after each complete entry, as the book had it.
    QString error;
    auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
    QVERIFY(journal);
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    const QByteArray bytes = ReadAll(journal->Path());

    QList<qsizetype> ends;  // where each complete entry ends
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) ends << i + 1;
    QVERIFY(ends.size() > 10);
    QMap<qsizetype, JournalContents> whole;
    for (qsizetype end : std::as_const(ends)) {
        const JournalReadResult r = ParseJournal(bytes.first(end));
        if (end > ends[1]) {  // the header and START are written as one
            QVERIFY(r.Ok());
            QVERIFY(!r.contents.tornTail);
        }
        whole.insert(end, r.contents);
    }

    for (qsizetype cut = ends[1] + 1; cut < bytes.size(); ++cut) {
        if (ends.contains(cut))
            continue;
        const JournalReadResult r = ParseJournal(bytes.first(cut));
        QVERIFY2(r.Ok(), qPrintable(u"cut at %1: %2"_s.arg(cut).arg(r.reason)));
        QVERIFY(r.contents.tornTail);
        const JournalContents& before = std::prev(whole.upperBound(cut)).value();
        QCOMPARE(Rows(r.contents.rows), Rows(before.rows));
        QCOMPARE(r.contents.currentIH, before.currentIH);
        QCOMPARE(r.contents.nextStationNo, before.nextStationNo);
        QCOMPARE(r.contents.screen, before.screen);
        QCOMPARE(r.contents.completeLength, before.completeLength);
    }

    // A last line whose bytes were changed (a sector written half) counts as cut short.
    QByteArray flipped = bytes;
    flipped[bytes.size() - 3] = flipped[bytes.size() - 3] == '1' ? '2' : '1';
    const JournalReadResult r = ParseJournal(flipped);
    QVERIFY(r.Ok());
    QVERIFY(r.contents.tornTail);
    QCOMPARE(r.contents.completeLength, ends[ends.size() - 2]);
}

void TestJournal::changedBytesAreNeverTakenForEntries() {
    // Any change to the bytes of complete entries is caught by their checks: what is read is
    // always the state after some complete entry before the change, or a refusal.
    QString error;
    auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
    QVERIFY(journal);
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    const QByteArray bytes = ReadAll(journal->Path());
    QMap<qsizetype, QStringList> rowsAt;  // complete length -> rows then
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        rowsAt.insert(i + 1, Rows(ParseJournal(bytes.first(i + 1)).contents.rows));

    QRandomGenerator random(20261212);
    for (int round = 0; round < 3000; ++round) {
        QByteArray changed = bytes;
        const qsizetype at = random.bounded(changed.size());
        switch (random.bounded(3)) {
            case 0:
                changed[at] = static_cast<char>(changed[at] ^ (1 << random.bounded(8)));
                break;
            case 1:
                changed.remove(at, 1 + random.bounded(8));
                break;
            default:
                changed.insert(at, static_cast<char>(random.bounded(256)));
        }
        const JournalReadResult r = ParseJournal(changed);
        if (!r.Ok())
            continue;
        QVERIFY2(r.contents.completeLength <= at, qPrintable(u"round %1"_s.arg(round)));
        QVERIFY(rowsAt.contains(r.contents.completeLength));
        QCOMPARE(Rows(r.contents.rows), rowsAt.value(r.contents.completeLength));
    }
}

void TestJournal::journalsThatAreNotRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reasonHas");

    const QByteArray start = JournalEntry({u"S"_s, u"job"_s});
    const int wrong = int(JournalReadStatus::WrongFormat);
    const int other = int(JournalReadStatus::OtherVersion);
    const int damaged = int(JournalReadStatus::Damaged);
    QTest::newRow("empty") << QByteArray() << wrong << u"復元記録ではありません"_s;
    QTest::newRow("junk") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << wrong
                          << u"復元記録ではありません"_s;
    QTest::newRow("text") << QByteArray("BS,IH,FS\n1,2,3\n") << wrong
                          << u"復元記録ではありません"_s;
    QTest::newRow("header cut short")
        << QByteArray("KOVANTA-JOURNAL\t1") << wrong << u"復元記録ではありません"_s;
    QTest::newRow("older version") << JournalHeader(0) + start << other << u"（0）"_s;
    QTest::newRow("newer version") << JournalHeader(2) + start << other << u"（2）"_s;
    QTest::newRow("version not a number")
        << QByteArray("KOVANTA-JOURNAL\tx1\n") + start << other << u"（x1）"_s;
    QTest::newRow("version spelt otherwise")
        << QByteArray("KOVANTA-JOURNAL\t01\n") + start << other << u"（01）"_s;
    QTest::newRow("header only") << JournalHeader() << damaged << u"始まり"_s;
    QTest::newRow("start cut short")
        << JournalHeader() + start.chopped(2) << damaged << u"始まり"_s;
    QTest::newRow("row before start")
        << JournalHeader() + JournalEntry({u"T"_s, u"1"_s, u"0"_s}) + start << damaged
        << u"始まり"_s;
}

void TestJournal::journalsThatAreNotRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, reasonHas);
    const JournalReadResult r = ParseJournal(bytes);
    QCOMPARE(int(r.status), status);
    QVERIFY2(r.reason.contains(reasonHas), qPrintable(r.reason));
}

void TestJournal::aDamagedOrUnknownEntryRestoresTheEntriesBefore_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("damageHas");

    const QString changed = u"一致しません"_s;
    const QString unknown = u"分からない"_s;
    QByteArray flipped = JournalEntry(
        {u"R"_s, u"S"_s, u"1"_s, u""_s, u""_s, u"1.200"_s, u"100.300"_s, u"101.5"_s, u"2"_s});
    flipped[12] = static_cast<char>(flipped[12] ^ 0x04);
    QTest::newRow("a flipped bit") << flipped << changed;
    QTest::newRow("unknown entry") << JournalEntry({u"Q"_s}) << unknown;
    QTest::newRow("undo count off") << JournalEntry({u"U"_s, u"5"_s, u"0"_s, u"0"_s}) << unknown;
    QTest::newRow("row short of cells")
        << JournalEntry({u"R"_s, u"B"_s, u"BM"_s, u"0"_s, u"0"_s}) << unknown;
    QTest::newRow("station not a number") << JournalEntry({u"T"_s, u"1.5"_s, u"x"_s}) << unknown;
}

void TestJournal::aDamagedOrUnknownEntryRestoresTheEntriesBefore() {
    // Damaged and not understood are one rule: every entry before is restored, the one is named
    // by its line, and those after it are counted as not used.
    QFETCH(QByteArray, bad);
    QFETCH(QString, damageHas);
    const QByteArray before =
        JournalHeader() + JournalEntry({u"S"_s, u"job"_s}) +
        JournalEntry({u"R"_s, u"H"_s, u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s, u"0"_s, u"0"_s}) +
        JournalEntry({u"R"_s, u"B"_s, u"BM"_s, u"1.500"_s, u"101.500"_s, u""_s, u"100.000"_s,
                      u"101.5"_s, u"1"_s});
    const QByteArray after = JournalEntry({u"R"_s, u"S"_s, u"2"_s, u""_s, u""_s, u"1.100"_s,
                                           u"100.400"_s, u"101.5"_s, u"3"_s}) +
                             JournalEntry({u"V"_s, u"3"_s, u"3"_s});
    const JournalReadResult r = ParseJournal(before + bad + after);
    QVERIFY2(r.Ok(), qPrintable(r.reason));
    const JournalContents& c = r.contents;
    QCOMPARE(c.rows.size(), size_t(2));
    QCOMPARE(c.rows[1].name(), u"BM"_s);
    QCOMPARE(c.currentIH, 101.5);
    QCOMPARE(c.nextStationNo, qint16(1));
    QCOMPARE(c.completeLength, before.size());
    QVERIFY(!c.tornTail);
    QVERIFY(c.Damaged());
    QCOMPARE(c.damagedLine, qsizetype(5));
    QCOMPARE(c.unusedAfter, qsizetype(2));
    QVERIFY2(c.damage.contains(damageHas), qPrintable(c.damage));
    const QString note = JournalDamageNote(c);
    QVERIFY2(note.contains(u"5 行目"_s) && note.contains(u"2 件"_s), qPrintable(note));
}

void TestJournal::leftJournalsAreOfferedAndBadOnesSetAside() {
    const QString folder = dir_.path();
    QString error;
    FieldBook book;
    {
        auto journal = Journal::Start(folder, u"first"_s, &error);
        QVERIFY(journal);
        book.SetObserver(journal.get());
        RunJob(book, *journal);
        book.SetObserver(nullptr);
    }
    QVERIFY(WriteAll(folder + u"/job-1-junk.journal"_s, "garbage\n"));
    QVERIFY(WriteAll(folder + u"/job-2-old.journal"_s, JournalHeader(0)));
    QVERIFY(WriteAll(folder + u"/job-2-old.journal.bad"_s, "an earlier one set aside"));
    // Stopped before the first screen, and one stopped while being created: nothing to offer.
    QVERIFY(WriteAll(folder + u"/job-3-bare.journal"_s,
                     JournalHeader() + JournalEntry({u"S"_s, u"bare"_s})));
    QVERIFY(WriteAll(folder + u"/.job-4-x.tmp"_s, JournalHeader()));
    QVERIFY(WriteAll(folder + u"/.job-5-y.tmp"_s, JournalHeader()));  // just being made
    {
        QFile old(folder + u"/.job-4-x.tmp"_s);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                QFileDevice::FileModificationTime));
    }

    JournalScan scan = FindLeftJournals(folder);
    QCOMPARE(scan.left.size(), size_t(1));
    QCOMPARE(scan.left[0].Contents().jobName, u"first"_s);
    QCOMPARE(Rows(scan.left[0].Contents().rows), Rows(book));
    QVERIFY(scan.left[0].Contents().lastChange.isValid());
    QCOMPARE(scan.setAside.size(), 2);
    QVERIFY2(scan.setAside[0].startsWith(u"job-1-junk.journal: "_s), qPrintable(scan.setAside[0]));
    QVERIFY2(scan.setAside[1].contains(u"job-2-old.journal.bad2"_s), qPrintable(scan.setAside[1]));
    QStringList expected{u".job-5-y.tmp"_s, u"job-1-junk.journal.bad"_s, u"job-2-old.journal.bad"_s,
                         u"job-2-old.journal.bad2"_s, QFileInfo(scan.left[0].Path()).fileName()};
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(ReadAll(folder + u"/job-1-junk.journal.bad"_s), QByteArray("garbage\n"));

    // While this program considers it, a second one does not see it.
    QCOMPARE(FindLeftJournals(folder).left.size(), size_t(0));
    const QString path = scan.left[0].Path();
    scan.left[0].Discard();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(FindLeftJournals(folder).left.empty());
    QVERIFY(FindLeftJournals(folder).setAside.isEmpty());
}

void TestJournal::foldersThatCannotBeWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << u"read-only"_s;
    QTest::newRow("folder is a file") << u"file"_s;
    QTest::newRow("parent not searchable") << u"no-search"_s;
}

void TestJournal::foldersThatCannotBeWritten() {
    QFETCH(QString, kind);
    const QString base = dir_.filePath(u"base"_s);
    QString folder = base + u"/kovanta"_s;
    QVERIFY(QDir().mkpath(folder));
    if (kind == u"read-only") {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (kind == u"file") {
        folder = base + u"/plain/kovanta"_s;
        QVERIFY(WriteAll(base + u"/plain"_s, "x"));
    } else {
        QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner));
    }
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");
    QString error;
    const auto journal = Journal::Start(folder, u"job"_s, &error);
    QVERIFY(!journal);
    QVERIFY2(error.contains(folder) || error.contains(base), qPrintable(error));
    QVERIFY(!error.isEmpty());
    // Nothing half-made is left behind.
    QVERIFY(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestJournal::aFailedWriteIsToldOnceAndStopsTheJournal() {
    // A file size limit stands for a full disk: it binds root too.
    QString error;
    auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
    QVERIFY(journal);
    QStringList told;
    journal->OnFailure = [&told](const QString& reason) { told << reason; };
    FieldBook book;
    book.SetObserver(journal.get());
    book.AppendHeader();
    const qint64 size = QFileInfo(journal->Path()).size();

    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(size + 10);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    book.Record(StationRow(u"0"_s, u"1.000"_s, u"99.000"_s), 100, 1);
    book.Record(StationRow(u"1"_s, u"1.000"_s, u"99.000"_s), 100, 2);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    QCOMPARE(book.RowCount(), 3);  // the job goes on
    QCOMPARE(told.size(), 1);
    QVERIFY(journal->Failed());
    QVERIFY2(told[0].contains(journal->Path()), qPrintable(told[0]));
    // What was complete before the failure is still read back.
    const JournalReadResult r = ParseJournal(ReadAll(journal->Path()));
    QVERIFY(r.Ok());
    QCOMPARE(r.contents.rows.size(), size_t(1));
}

void TestJournal::aResumedJournalDropsTheCutEntryAndGoesOn() {
    QString error;
    QString path;
    FieldBook book;
    {
        auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
        QVERIFY(journal);
        path = journal->Path();
        book.SetObserver(journal.get());
        RunJob(book, *journal);
        book.SetObserver(nullptr);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(JournalEntry({u"R"_s, u"S"_s, u"9"_s}).chopped(4));
    file.close();

    const QByteArray cut = ReadAll(path);
    JournalScan scan = FindLeftJournals(dir_.path());
    QCOMPARE(scan.left.size(), size_t(1));
    QVERIFY(scan.left[0].Contents().tornTail);
    auto resumed = Journal::Resume(std::move(scan.left[0]), &error);
    QVERIFY2(resumed, qPrintable(error));
    // Nothing is dropped without the whole file kept first.
    QCOMPARE(ReadAll(path + u".bad"_s), cut);
    book.SetObserver(resumed.get());
    book.Record(StationRow(u"3"_s, u"0.700"_s, u"100.600"_s), book.CurrentIH(), 4);
    book.Undo();
    book.Record(StationRow(u"3"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 4);

    const JournalReadResult r = ParseJournal(ReadAll(path));
    QVERIFY(r.Ok());
    QVERIFY(!r.contents.tornTail);
    QCOMPARE(Rows(r.contents.rows), Rows(book));
    QCOMPARE(r.contents.nextStationNo, qint16(4));
    // Still held while it goes on.
    QVERIFY(FindLeftJournals(dir_.path()).left.empty());
}

void TestJournal::twoProgramsAtOnce() {
    // Another program runs a job in the same folder; its journal is its own until it stops.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        QString error;
        auto journal = Journal::Start(dir_.path(), u"other"_s, &error);
        FieldBook book;
        if (journal) {
            book.SetObserver(journal.get());
            book.AppendHeader();
        }
        const char done = journal ? 'y' : 'n';
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    const auto reap = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    char answer = 0;
    QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(answer, 'y');

    QString error;
    auto mine = Journal::Start(dir_.path(), u"mine"_s, &error);
    QVERIFY(mine);
    FieldBook book;
    book.SetObserver(mine.get());
    book.AppendHeader();
    QCOMPARE(JournalFiles(dir_.path()).size(), 2);
    QVERIFY(JournalFiles(dir_.path()).join(u' ').contains(u"job-%1-"_s.arg(child)));
    // Both are held: nothing to offer, nothing set aside.
    JournalScan scan = FindLeftJournals(dir_.path());
    QVERIFY(scan.left.empty());
    QVERIFY(scan.setAside.isEmpty());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    scan = FindLeftJournals(dir_.path());
    QCOMPARE(scan.left.size(), size_t(1));
    QCOMPARE(scan.left[0].Contents().jobName, u"other"_s);
    QVERIFY(scan.left[0].Path().contains(u"job-%1-"_s.arg(child)));
}

void TestJournal::endingOnPurposeRemovesTheJournal() {
    QString error;
    auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
    QVERIFY(journal);
    FieldBook book;
    book.SetObserver(journal.get());
    book.AppendHeader();
    journal->Remove();
    QVERIFY(JournalFiles(dir_.path()).isEmpty());
    book.Record(StationRow(u"0"_s, u"1.000"_s, u"99.000"_s), 100, 1);  // nothing to write to
    QVERIFY(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A journal of RunJob's job left behind in folder; its bytes.
QByteArray LeaveJob(const QString& folder, FieldBook& book, QString* path) {
    QString error;
    auto journal = Journal::Start(folder, u"job"_s, &error);
    if (!journal)
        return {};
    *path = journal->Path();
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    book.SetObserver(nullptr);
    return ReadAll(*path);
}

// Where the n-th line (1-based) starts.
qsizetype LineStart(const QByteArray& bytes, int line) {
    qsizetype at = 0;
    for (int n = 1; n < line; ++n) at = bytes.indexOf('\n', at) + 1;
    return at;
}

// The line (1-based) of the first entry holding text.
int LineOf(const QByteArray& bytes, QByteArrayView text) {
    return static_cast<int>(bytes.first(bytes.indexOf(text)).count('\n')) + 1;
}

void TestJournal::damagedJournalsAreKeptWholeNeverDeleted() {
    const QString folder = dir_.path();
    FieldBook book;
    QString path;
    const QByteArray bytes = LeaveJob(folder, book, &path);
    QVERIFY(!bytes.isEmpty());

    // One flipped bit in the title row's entry: nothing can be restored, and the file is kept
    // whole and reported, never silently deleted.
    const int title = LineOf(bytes, "R\tH\t");
    QByteArray titleFlipped = bytes;
    titleFlipped[LineStart(bytes, title) + 12] ^= 0x10;
    QVERIFY(WriteAll(path, titleFlipped));
    JournalScan scan = FindLeftJournals(folder);
    QVERIFY(scan.left.empty());
    QCOMPARE(scan.setAside.size(), 1);
    QVERIFY2(
        scan.setAside[0].contains(u"%1 行目"_s.arg(title)) && scan.setAside[0].contains(u".bad"_s),
        qPrintable(scan.setAside[0]));
    QCOMPARE(ReadAll(path + u".bad"_s), titleFlipped);
    QVERIFY(JournalFiles(folder).isEmpty());
    QVERIFY(FindLeftJournals(folder).setAside.isEmpty());  // told once
    QVERIFY(QFile::remove(path + u".bad"_s));

    // A damaged entry in the middle: the rows before it are offered, the whole file is kept
    // before anything is offered, and resuming drops only what follows the entries restored.
    QByteArray middleFlipped = bytes;
    const int middle = LineOf(bytes, "R\tT\t");  // the first turning point
    middleFlipped[LineStart(bytes, middle) + 12] ^= 0x01;
    QVERIFY(WriteAll(path, middleFlipped));
    scan = FindLeftJournals(folder);
    QCOMPARE(scan.left.size(), size_t(1));
    const JournalContents& c = scan.left[0].Contents();
    QCOMPARE(c.damagedLine, qsizetype(middle));
    QCOMPARE(c.unusedAfter, qsizetype(bytes.count('\n') - middle));
    QCOMPARE(c.rows.size(), size_t(4));  // title, benchmark, stations 0 and 1
    QCOMPARE(scan.left[0].KeptCopy(), path + u".bad"_s);
    QCOMPARE(ReadAll(scan.left[0].KeptCopy()), middleFlipped);
    const qsizetype restored = c.completeLength;
    QString error;
    auto resumed = Journal::Resume(std::move(scan.left[0]), &error);
    QVERIFY2(resumed, qPrintable(error));
    QCOMPARE(ReadAll(path), middleFlipped.first(restored));
    QCOMPARE(ReadAll(path + u".bad"_s), middleFlipped);
    resumed.reset();

    // Given up on purpose, a damaged journal goes and its copy stays.
    QVERIFY(QFile::remove(path + u".bad"_s));
    QVERIFY(WriteAll(path, middleFlipped));
    scan = FindLeftJournals(folder);
    QCOMPARE(scan.left.size(), size_t(1));
    scan.left[0].Discard();
    QVERIFY(JournalFiles(folder).isEmpty());
    QCOMPARE(ReadAll(path + u".bad"_s), middleFlipped);
}

void TestJournal::unreadableAndReadOnlyJournals() {
    const QString folder = dir_.path();
    FieldBook book;
    QString path;
    const QByteArray bytes = LeaveJob(folder, book, &path);
    QVERIFY(!bytes.isEmpty());
    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");

    // Read-only: still offered, and resumed into a new file beside it.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    JournalScan scan = FindLeftJournals(folder);
    QVERIFY(scan.setAside.isEmpty());
    QCOMPARE(scan.left.size(), size_t(1));
    QCOMPARE(Rows(scan.left[0].Contents().rows), Rows(book));
    QString error;
    auto resumed = Journal::Resume(std::move(scan.left[0]), &error);
    QVERIFY2(resumed, qPrintable(error));
    QVERIFY(resumed->Path() != path);
    QVERIFY(!QFileInfo::exists(path));
    book.SetObserver(resumed.get());
    book.Record(StationRow(u"3"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 4);
    book.SetObserver(nullptr);
    QCOMPARE(Rows(ParseJournal(ReadAll(resumed->Path())).contents.rows), Rows(book));
    const QString newPath = resumed->Path();
    resumed.reset();

    // Not readable at all: reported once with what to do, set aside whole.
    QVERIFY(QFile::setPermissions(newPath, QFileDevice::Permissions()));
    scan = FindLeftJournals(folder);
    QVERIFY(scan.left.empty());
    QCOMPARE(scan.setAside.size(), 1);
    QVERIFY2(scan.setAside[0].contains(u".journal に戻す"_s), qPrintable(scan.setAside[0]));
    scan = FindLeftJournals(folder);
    QVERIFY(scan.setAside.isEmpty());
    QVERIFY(QFile::setPermissions(newPath + u".bad"_s, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(Rows(ParseJournal(ReadAll(newPath + u".bad"_s)).contents.rows), Rows(book));
}

void TestJournal::aJournalDeletedWhileTheJobRunsIsMadeAgain() {
    const QString base = dir_.filePath(u"state"_s);
    const QString folder = base + u"/kovanta"_s;
    QString error;
    auto journal = Journal::Start(folder, u"job"_s, &error);
    QVERIFY(journal);
    QStringList told;
    journal->OnFailure = [&told](const QString& reason) { told << reason; };
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);

    // The whole state folder goes while the job runs: the next entry makes it again, with the
    // whole book in it.
    QVERIFY(QDir(base).removeRecursively());
    book.Record(StationRow(u"3"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 4);
    QVERIFY(told.isEmpty());
    QVERIFY(QFileInfo::exists(journal->Path()));
    JournalReadResult r = ParseJournal(ReadAll(journal->Path()));
    QVERIFY(r.Ok());
    QCOMPARE(r.contents.jobName, u"job"_s);
    QCOMPARE(Rows(r.contents.rows), Rows(book));

    // Only the file goes: the same.
    QVERIFY(QFile::remove(journal->Path()));
    book.Undo();
    r = ParseJournal(ReadAll(journal->Path()));
    QCOMPARE(Rows(r.contents.rows), Rows(book));
    QCOMPARE(JournalFiles(folder).size(), 1);

    // It cannot be made again: the user is told, once.
    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");
    QVERIFY(QDir(base).removeRecursively());
    QVERIFY(QDir().mkpath(dir_.filePath(u"state"_s)));
    QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    book.Record(StationRow(u"3"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 4);
    book.Record(StationRow(u"4"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 5);
    QCOMPARE(told.size(), 1);
    QVERIFY(journal->Failed());
}

void TestJournal::endingWhenTheFolderTakesNoChanges() {
    const QString folder = dir_.filePath(u"state"_s);
    QString error;
    auto journal = Journal::Start(folder, u"job"_s, &error);
    QVERIFY(journal);
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    book.SetObserver(nullptr);

    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("file modes do not bind this process");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // The job was closed: the user is told the file stays, and it is never offered again.
    QVERIFY(!journal->Remove(&error));
    QVERIFY2(error.contains(journal->Path()), qPrintable(error));
    JournalScan scan = FindLeftJournals(folder);
    QVERIFY(scan.left.empty());
    QVERIFY(scan.setAside.isEmpty());
    // Once the folder takes changes again, the file goes at the next start.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    scan = FindLeftJournals(folder);
    QVERIFY(scan.left.empty());
    QVERIFY(JournalFiles(folder).isEmpty());
}

QTEST_APPLESS_MAIN(TestJournal)
#include "tst_journal.moc"
