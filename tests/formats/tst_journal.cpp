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
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "core/correctiontext.h"
#include "core/levelling.h"
#include "files.h"
#include "formats/journal.h"
#include "permissions.h"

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

Decimal Dec(QStringView text) {
    Decimal d;
    Decimal::Parse(text, &d);
    return d;
}

QStringList JournalFiles(const QString& folder) {
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files, QDir::Name);
}

// A job that uses every kind of change, with texts that need escaping.
void RunJob(FieldBook& book, Journal& journal) {
    book.Clear();
    book.AppendHeader();
    journal.RecordScreen(JournalScreen::Benchmark, 0);
    book.Record(BenchmarkRow(u"KBM\tA\\1"_s, u"1.500"_s, u"101.500"_s, u"100.000"_s), Dec(u"101.5"),
                0);
    journal.RecordScreen(JournalScreen::Station, 0);
    book.Record(StationRow(u"0"_s, u"1.200"_s, u"100.300"_s), Dec(u"101.5"), 1);
    book.Record(StationRow(u"1\n改行"_s, u"1.100"_s, u"100.400"_s), Dec(u"101.5"), 2);
    journal.RecordScreen(JournalScreen::TurningPoint, 2);
    book.Record(TurningPointRow(u"仮\r"_s, u"0.900"_s, u"101.300"_s, u"1.100"_s, u"100.400"_s),
                Dec(u"101.3"), 2);
    book.Record(TurningPointRow(u"TP2"_s, u"0.800"_s, u"100.900"_s, u"1.200"_s, u"100.100"_s),
                Dec(u"100.9"), 2);
    book.Undo();  // a turning point after a turning point
    journal.RecordScreen(JournalScreen::Station, 2);
    book.Record(StationRow(u"2"_s, u"0.500"_s, u"100.800"_s), Dec(u"101.3"), 3);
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
    void correctionsComeBack();
    void recomputedHeightsComeBack();
    void theInstrumentHeightComesBackExactly_data();
    void theInstrumentHeightComesBackExactly();
    void everyCutOfTheLastWriteRestoresTheEntriesBefore();
    void changedBytesAreNeverTakenForEntries();
    void journalsThatAreNotRead_data();
    void journalsThatAreNotRead();
    void aDamagedEntryIsLeftOutAndTheRestRestoredWhereTheyFit_data();
    void aDamagedEntryIsLeftOutAndTheRestRestoredWhereTheyFit();
    void leftJournalsAreOfferedAndBadOnesSetAside();
    void damagedJournalsAreKeptWholeAndRestoredWhereTheyFit_data();
    void damagedJournalsAreKeptWholeAndRestoredWhereTheyFit();
    void unreadableAndReadOnlyJournals();
    void aJournalNoLongerAtItsPlaceIsMadeAgain_data();
    void aJournalNoLongerAtItsPlaceIsMadeAgain();
    void aJournalThatCannotBeMadeAgainIsToldOnce();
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

// A corrected book comes back as it stands, with every correction in its list: a reading put
// right (and the heights after it), a renamed station, a station put in and one taken out.
void TestJournal::correctionsComeBack() {
    QString error;
    std::unique_ptr<Journal> journal = Journal::Start(dir_.filePath(u"state"_s), u"現場"_s, &error);
    QVERIFY2(journal, qPrintable(error));
    FieldBook book;
    book.SetObserver(journal.get());
    book.Clear();
    book.AppendHeader();
    book.Record(BenchmarkRow(u"BM"_s, u"1.500"_s, u"101.500"_s, u"100.000"_s), 0);
    book.Record(TurningPointRow(u"TP1"_s, u"1.100"_s, u"100.350"_s, u"2.250"_s, u"99.250"_s), 0);
    book.Record(StationRow(u"0"_s, u"1.200"_s, u"99.150"_s), 1);
    book.Record(StationRow(u"1"_s, u"0.850"_s, u"99.500"_s), 2);
    book.Record(TurningPointRow(u"TP2"_s, u"1.300"_s, u"99.900"_s, u"1.750"_s, u"98.600"_s), 2);
    book.Record(StationRow(u"2"_s, u"2.000"_s, u"97.900"_s), 3);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1800000000123);
    QVERIFY(book.Correct(2, FsColumn, "2", when).Done());
    QVERIFY(book.Correct(6, NameColumn, "12", when.addSecs(5)).Done());
    QVERIFY(book.InsertStation(2, "", "1", when.addSecs(6)).status ==
            CorrectionOutcome::Status::Refused);
    QVERIFY(book.InsertStation(2, "15", "1", when.addSecs(6)).Done());
    QVERIFY(book.RemoveStation(5, when.addSecs(7)).Done());
    QCOMPARE(book.Undo(), UndoOutcome::StationRemoved);  // the renamed station
    book.SetObserver(nullptr);

    const JournalReadResult read = ParseJournal(ReadAll(journal->Path()));
    QVERIFY2(read.Ok(), qPrintable(read.reason));
    const JournalContents& c = read.contents;
    QCOMPARE(Rows(c.rows), Rows(book));
    QCOMPARE(c.currentIH, book.CurrentIH());
    QCOMPARE(c.corrections.size(), book.Corrections().size());
    for (size_t i = 0; i < c.corrections.size(); ++i) {
        const Correction& a = c.corrections[i];
        const Correction& b = book.Corrections()[i];
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.row, b.row);
        QCOMPARE(a.column, b.column);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.before, b.before);
        QCOMPARE(a.after, b.after);
        QCOMPARE(a.when, b.when);
        QCOMPARE(a.liveRow, b.liveRow);
        QCOMPARE(a.takenBack, b.takenBack);
    }
    // The renamed station, taken back by the UNDO.
    QVERIFY(c.corrections[1].takenBack);
    QCOMPARE(c.corrections[0].when, when);
}

// Heights worked out again from the readings are journalled with every cell they changed; a
// recompute that changes nothing writes nothing.
void TestJournal::recomputedHeightsComeBack() {
    QString error;
    std::unique_ptr<Journal> journal = Journal::Start(dir_.filePath(u"state"_s), u"現場"_s, &error);
    QVERIFY2(journal, qPrintable(error));
    FieldBook book;
    book.SetObserver(journal.get());
    book.Clear();
    book.AppendHeader();
    // The benchmark's IH disagrees with GH + BS by half a metre, and the station follows it.
    book.Record(BenchmarkRow(u"BM"_s, u"1.500"_s, u"101.000"_s, u"100.000"_s), 0);
    book.Record(StationRow(u"0"_s, u"1.200"_s, u"99.800"_s), 1);
    QVERIFY(book.Recompute(1).Done());
    const QByteArray written = ReadAll(journal->Path());
    QCOMPARE(book.Recompute(1).status, CorrectionOutcome::Status::Unchanged);
    QCOMPARE(ReadAll(journal->Path()), written);
    book.SetObserver(nullptr);

    const JournalReadResult read = ParseJournal(written);
    QVERIFY2(read.Ok(), qPrintable(read.reason));
    QCOMPARE(Rows(read.contents.rows), Rows(book));
    QCOMPARE(book.Text(2, GhColumn), u"100.300"_s);
    QCOMPARE(read.contents.corrections.size(), size_t(2));
    for (size_t i = 0; i < book.Corrections().size(); ++i) {
        QCOMPARE(read.contents.corrections[i].kind, Correction::Kind::Recomputed);
        QCOMPARE(CorrectionLine(read.contents.corrections[i]),
                 CorrectionLine(book.Corrections()[i]));
    }
    QCOMPARE(read.contents.currentIH, book.CurrentIH());
}

void TestJournal::theInstrumentHeightComesBackExactly_data() {
    QTest::addColumn<QByteArray>("entry");  // the last entry: the state entry goes on from
    QTest::addColumn<QString>("ih");
    const auto now = [](QStringView ih) { return JournalStateEntry(Dec(ih), 3); };
    const auto before = [](const char* ih) {
        return JournalEntry({u"T"_s, QString::fromLatin1(ih), u"3"_s});
    };
    // Written now: every digit, however many.
    QTest::newRow("18 digits") << now(u"123456789012346.678") << u"123456789012346.678"_s;
    QTest::newRow("30 decimals") << now(u"0.123456789012345678901234567891")
                                 << u"0.123456789012345678901234567891"_s;
    QTest::newRow("whole") << now(u"-100") << u"-100.000"_s;
    QTest::newRow("zero") << now(u"0") << u"0.000"_s;
    // Journals written before kept a double's 17 digits: read as that double, as then.
    QTest::newRow("old: 106.46") << before("106.45999999999999") << u"106.460"_s;
    QTest::newRow("old: whole") << before("100") << u"100.000"_s;
    QTest::newRow("old: 1e+20") << before("1e+20") << u"100000000000000000000.000"_s;
    QTest::newRow("old: 17 digits") << before("123456789012346.67") << u"123456789012346.670"_s;
}

void TestJournal::theInstrumentHeightComesBackExactly() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, ih);
    const JournalReadResult read =
        ParseJournal(JournalHeader() + JournalStartEntry(u"job"_s) + entry);
    QVERIFY2(read.Ok() && !read.contents.Damaged(), qPrintable(read.contents.damage));
    QCOMPARE(read.contents.currentIH.ToText(), ih);
    QCOMPARE(read.contents.nextStationNo, qint16(3));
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
    // Any change to the bytes of complete entries is caught by their checks: the changed entry
    // is never taken. What is read is the state after some complete entry before the change,
    // or, past the changed entry, rows the job really had, or a refusal.
    QString error;
    auto journal = Journal::Start(dir_.path(), u"job"_s, &error);
    QVERIFY(journal);
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    const QByteArray bytes = ReadAll(journal->Path());
    QMap<qsizetype, QStringList> rowsAt;  // complete length -> rows then
    QSet<QString> recorded;               // every row the job had at some time
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        rowsAt.insert(i + 1, Rows(ParseJournal(bytes.first(i + 1)).contents.rows));
        for (const QString& row : rowsAt.value(i + 1)) recorded.insert(row);
    }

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
        if (r.contents.skipped.empty()) {
            QCOMPARE(Rows(r.contents.rows), rowsAt.value(r.contents.completeLength));
            continue;
        }
        // The changed entry was left out: the first one left out is where the change is.
        QVERIFY(r.contents.skipped.front().line == changed.first(at).count('\n') + 1 ||
                r.contents.skipped.front().line == changed.first(at).count('\n'));
        for (const QString& row : Rows(r.contents.rows))
            QVERIFY2(recorded.contains(row), qPrintable(u"round %1: %2"_s.arg(round).arg(row)));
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

namespace {

QByteArray RowEntry(const QString& kind, const QString& name, const QString& bs, const QString& ih,
                    const QString& fs, const QString& gh, const QString& state, int next) {
    return JournalEntry({u"R"_s, kind, name, bs, ih, fs, gh, state, QString::number(next)});
}

// An entry whose bytes changed after it was written (its check no longer holds).
QByteArray Damaged(QByteArray entry, QByteArrayView from, QByteArrayView to) {
    entry.replace(entry.indexOf(from), from.size(), to.toByteArray());
    return entry;
}

}  // namespace

void TestJournal::aDamagedEntryIsLeftOutAndTheRestRestoredWhereTheyFit_data() {
    // After the job's start, its title row and the benchmark BM (IH 101.500): the entries, the
    // rows restored after the benchmark ("name|FS|GH"), the first entry left out and what it
    // seemed to be, and where the restore stopped.
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("skippedWhat");
    QTest::addColumn<int>("stopLine");

    const QByteArray s1 = RowEntry(u"S"_s, u"1"_s, {}, {}, u"1.200"_s, u"100.300"_s, u"101.5"_s, 2);
    const QByteArray s2 = RowEntry(u"S"_s, u"2"_s, {}, {}, u"1.100"_s, u"100.400"_s, u"101.5"_s, 3);
    const QByteArray s1Flipped = Damaged(s1, "1.200", "1.300");
    const QString s1Seen = u"中間点「1」の記録（FS 1.300, GH 100.300 と読めます）"_s;
    const QByteArray screen = JournalEntry({u"V"_s, u"3"_s, u"3"_s});
    const QStringList both{u"1|1.200|100.300"_s, u"2|1.100|100.400"_s};

    // Lines: 1 header, 2 start, 3 title row, 4 benchmark, 5 on: the entries.
    QTest::newRow("a station's reading changed")
        << s1Flipped + s2 + screen << QStringList{both[1]} << s1Seen << 0;
    QTest::newRow("an entry of a later version")
        << JournalEntry({u"Q"_s}) + s1 + screen << QStringList{both[0]} << QString() << 0;
    QTest::newRow("a line that is no entry")
        << QByteArray("not an entry\n") + s1 + s2 << both << QString() << 0;
    // The stations after a lost turning point were read from its set-up.
    const QByteArray tp =
        RowEntry(u"T"_s, u"TP1"_s, u"1.000"_s, u"101.000"_s, u"1.500"_s, u"100.000"_s, u"101"_s, 1);
    QTest::newRow("a turning point lost")
        << Damaged(tp, "TP1", "TQ1") +
               RowEntry(u"S"_s, u"1"_s, {}, {}, u"0.500"_s, u"100.500"_s, u"101"_s, 2) + screen
        << QStringList{}
        << u"TP「TQ1」の記録（BS 1.000, IH 101.000, FS 1.500, GH 100.000 と読めます）"_s << 6;
    // Taking back and correcting name rows by the job's count, which counts the lost row.
    QTest::newRow("a station lost, the next one taken back")
        << s1Flipped + s2 + JournalEntry({u"U"_s, u"3"_s, u"101.5"_s, u"2"_s}) << QStringList{}
        << s1Seen << 0;
    QTest::newRow("a station lost and itself taken back")
        << s1Flipped + JournalEntry({u"U"_s, u"2"_s, u"101.5"_s, u"1"_s}) + s2
        << QStringList{both[1]} << s1Seen << 0;
    QTest::newRow("a correction after a lost station")
        << s1Flipped + s2 +
               JournalEntry(
                   {u"K"_s, u"C"_s, u"3"_s, u"3"_s, u"1.000"_s, {}, u"0"_s, u"101.5"_s, u"3"_s})
        << QStringList{u"2|1.000|100.500"_s} << s1Seen << 0;
    QTest::newRow("a correction of the lost station")
        << s1Flipped + s2 +
               JournalEntry(
                   {u"K"_s, u"C"_s, u"2"_s, u"3"_s, u"1.000"_s, {}, u"0"_s, u"101.5"_s, u"3"_s})
        << QStringList{both[1]} << s1Seen << 7;
    // After an entry that cannot be read at all, a row taken back by its number may be another.
    QTest::newRow("an undo after an unreadable line")
        << QByteArray("zzz\n") + s2 + JournalEntry({u"U"_s, u"3"_s, u"101.5"_s, u"2"_s}) + screen
        << QStringList{both[1]} << QString() << 7;
    // Whole entries that do not fit stop the restore, damage or not.
    QTest::newRow("undo count off")
        << JournalEntry({u"U"_s, u"5"_s, u"0"_s, u"0"_s}) + s1 << QStringList{} << QString() << 5;
    QTest::newRow("station number not a number")
        << s1 + JournalEntry({u"T"_s, u"1.5"_s, u"x"_s}) + s2 << QStringList{both[0]} << QString()
        << 6;
}

void TestJournal::aDamagedEntryIsLeftOutAndTheRestRestoredWhereTheyFit() {
    QFETCH(QByteArray, entries);
    QFETCH(QStringList, rows);
    QFETCH(QString, skippedWhat);
    QFETCH(int, stopLine);
    const QByteArray before =
        JournalHeader() + JournalEntry({u"S"_s, u"job"_s}) +
        RowEntry(u"H"_s, {}, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s, u"0"_s, 0) +
        RowEntry(u"B"_s, u"BM"_s, u"1.500"_s, u"101.500"_s, {}, u"100.000"_s, u"101.5"_s, 1);
    const QByteArray bytes = before + entries;
    const JournalReadResult r = ParseJournal(bytes);
    QVERIFY2(r.Ok(), qPrintable(r.reason));
    const JournalContents& c = r.contents;
    QVERIFY(c.Damaged());
    QVERIFY(!c.tornTail);
    QCOMPARE(c.jobName, u"job"_s);
    QStringList restored;
    for (size_t i = 2; i < c.rows.size(); ++i)
        restored << c.rows[i].name() + u'|' + c.rows[i].fs() + u'|' + c.rows[i].gh();
    QCOMPARE(restored, rows);
    QCOMPARE(c.rows.size() >= 2 ? c.rows[1].name() : QString(), u"BM"_s);
    QCOMPARE(c.stopLine, qsizetype(stopLine));
    const qsizetype lines = bytes.count('\n');
    QCOMPARE(c.unusedAfter, stopLine > 0 ? lines - stopLine + 1 : 0);
    if (!c.skipped.empty()) {
        QCOMPARE(c.skipped[0].line, qsizetype(5));
        QCOMPARE(c.skipped[0].what, skippedWhat);
    }
    QCOMPARE(c.damagedLine, qsizetype(c.skipped.empty() ? stopLine : 5));
    const QString note = JournalDamageNote(c);
    QVERIFY2(note.contains(u"%1 行目"_s.arg(c.damagedLine)), qPrintable(note));
    if (!skippedWhat.isEmpty())
        QVERIFY2(note.contains(skippedWhat), qPrintable(note));
    // The journal to go on from reads back as the same book, whole.
    const QByteArray again =
        c.restoredBytes.isEmpty() ? bytes.first(c.completeLength) : c.restoredBytes;
    const JournalReadResult back = ParseJournal(again);
    QVERIFY(back.Ok());
    QVERIFY(!back.contents.Damaged());
    QCOMPARE(Rows(back.contents.rows), Rows(c.rows));
    QCOMPARE(back.contents.corrections.size(), c.corrections.size());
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
    book.Record(StationRow(u"0"_s, u"1.000"_s, u"99.000"_s), Decimal::FromInteger(100), 1);
    book.Record(StationRow(u"1"_s, u"1.000"_s, u"99.000"_s), Decimal::FromInteger(100), 2);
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
    book.Record(StationRow(u"0"_s, u"1.000"_s, u"99.000"_s), Decimal::FromInteger(100),
                1);  // nothing to write to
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

void TestJournal::damagedJournalsAreKeptWholeAndRestoredWhereTheyFit_data() {
    // One bit flipped in an entry of a whole job: the entry (found by its start), the byte of its
    // line flipped, and what is restored.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("restored");  // "all", "all but 1" (the station 1), or "first N"
    QTest::addColumn<QString>("jobName");
    QTest::newRow("the job's name")
        << QByteArray("S\tjob") << 11 << u"all"_s << QString::fromUtf16(kUnreadableJobName);
    QTest::newRow("the title row") << QByteArray("R\tH\t") << 14 << u"all"_s << u"job"_s;
    // Every later entry fits: the rows follow on without it.
    QTest::newRow("a station in the middle")
        << QByteArray("R\tS\t1\t") << 13 << u"all but 1"_s << u"job"_s;
    // The next turning point was read from the lost one's set-up: nothing from it on fits.
    QTest::newRow("the first turning point")
        << QByteArray("R\tT\t") << 12 << u"first 4"_s << u"job"_s;
}

void TestJournal::damagedJournalsAreKeptWholeAndRestoredWhereTheyFit() {
    QFETCH(QByteArray, entry);
    QFETCH(int, at);
    QFETCH(QString, restored);
    QFETCH(QString, jobName);
    const QString folder = dir_.path();
    FieldBook book;
    QString path;
    const QByteArray bytes = LeaveJob(folder, book, &path);
    QVERIFY(!bytes.isEmpty());
    const int line = LineOf(bytes, entry);
    QByteArray damaged = bytes;
    damaged[LineStart(bytes, line) + at] ^= 0x01;
    QVERIFY(WriteAll(path, damaged));

    QStringList expected = Rows(book);
    if (restored == u"all but 1") {
        QStringList kept;
        for (qsizetype row = 0; row < book.RowCount(); ++row)
            if (!(book.Kind(row) == RowKind::Station && book.Text(row, NameColumn) == u"1"))
                kept << expected[row];
        QCOMPARE(kept.size(), expected.size() - 1);
        expected = kept;
    } else if (restored.startsWith(u"first ")) {
        expected = expected.first(restored.mid(6).toInt());
    }

    // Offered with what could be restored, the whole file kept before anything is offered.
    JournalScan scan = FindLeftJournals(folder);
    QVERIFY2(scan.setAside.isEmpty(), qPrintable(scan.setAside.join(u'\n')));
    QCOMPARE(scan.left.size(), size_t(1));
    const JournalContents& c = scan.left[0].Contents();
    QCOMPARE(c.damagedLine, qsizetype(line));
    QCOMPARE(c.jobName, jobName);
    QCOMPARE(Rows(c.rows), expected);
    QCOMPARE(scan.left[0].KeptCopy(), path + u".bad"_s);
    QCOMPARE(ReadAll(scan.left[0].KeptCopy()), damaged);

    // Going on writes the entries restored anew; the copy stays.
    QString error;
    auto resumed = Journal::Resume(std::move(scan.left[0]), &error);
    QVERIFY2(resumed, qPrintable(error));
    const JournalReadResult again = ParseJournal(ReadAll(resumed->Path()));
    QVERIFY(again.Ok());
    QVERIFY(!again.contents.Damaged());
    QCOMPARE(again.contents.jobName, jobName);
    QCOMPARE(Rows(again.contents.rows), expected);
    QCOMPARE(JournalFiles(folder), QStringList{QFileInfo(resumed->Path()).fileName()});
    QCOMPARE(ReadAll(path + u".bad"_s), damaged);
    resumed.reset();

    // Given up on purpose, a damaged journal goes and its copy stays.
    QVERIFY(QFile::remove(path + u".bad"_s));
    for (const QString& name : JournalFiles(folder)) QVERIFY(QFile::remove(folder + u'/' + name));
    QVERIFY(WriteAll(path, damaged));
    scan = FindLeftJournals(folder);
    QCOMPARE(scan.left.size(), size_t(1));
    scan.left[0].Discard();
    QVERIFY(JournalFiles(folder).isEmpty());
    QCOMPARE(ReadAll(path + u".bad"_s), damaged);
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

void TestJournal::aJournalNoLongerAtItsPlaceIsMadeAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("the state folder deleted") << u"delete folder"_s;
    QTest::newRow("the file deleted") << u"delete file"_s;
    QTest::newRow("the state folder renamed") << u"rename folder"_s;
    QTest::newRow("the file renamed") << u"rename file"_s;
    // A snapshot made with hard links (cp -al), then the folder deleted: the file keeps a link.
    QTest::newRow("a hard link kept, the folder deleted") << u"link"_s;
    QTest::newRow("another file put in its place") << u"replace"_s;
}

void TestJournal::aJournalNoLongerAtItsPlaceIsMadeAgain() {
    QFETCH(QString, change);
    const QString base = dir_.filePath(u"state"_s);
    const QString folder = base + u"/kovanta"_s;
    QString error;
    auto journal = Journal::Start(folder, u"job"_s, &error);
    QVERIFY(journal);
    QStringList failures;
    QStringList moves;
    journal->OnFailure = [&failures](const QString& reason) { failures << reason; };
    journal->OnMoved = [&moves](const QString& was, const QString& now) {
        moves << was + u" -> "_s + now;
    };
    FieldBook book;
    book.SetObserver(journal.get());
    RunJob(book, *journal);
    const QString path = journal->Path();

    QString elsewhere;  // where the old file still is, if anywhere
    if (change == u"delete folder") {
        QVERIFY(QDir(base).removeRecursively());
    } else if (change == u"delete file") {
        QVERIFY(QFile::remove(path));
    } else if (change == u"rename folder") {
        QVERIFY(QDir().rename(base, base + u".old"_s));
        elsewhere = base + u".old/kovanta/"_s + QFileInfo(path).fileName();
    } else if (change == u"rename file") {
        elsewhere = folder + u"/moved.keep"_s;
        QVERIFY(QFile::rename(path, elsewhere));
    } else if (change == u"link") {
        elsewhere = dir_.filePath(u"snapshot.journal"_s);
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(elsewhere)), 0);
        QVERIFY(QDir(base).removeRecursively());
    } else {
        elsewhere = folder + u"/moved.keep"_s;
        QVERIFY(QFile::rename(path, elsewhere));
        WriteAll(path, "another file");
    }
    const QByteArray left = elsewhere.isEmpty() ? QByteArray() : ReadAll(elsewhere);

    // The next entry finds it gone and writes the whole book anew in the folder, telling once.
    book.Record(StationRow(u"3"_s, u"0.600"_s, u"100.700"_s), book.CurrentIH(), 4);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0], path + u" -> "_s + journal->Path());
    QCOMPARE(QFileInfo(journal->Path()).absolutePath(), folder);
    book.Undo();
    book.Record(StationRow(u"3"_s, u"0.650"_s, u"100.650"_s), book.CurrentIH(), 4);
    QCOMPARE(moves.size(), 1);
    const JournalReadResult r = ParseJournal(ReadAll(journal->Path()));
    QVERIFY(r.Ok());
    QCOMPARE(r.contents.jobName, u"job"_s);
    QCOMPARE(Rows(r.contents.rows), Rows(book));
    // The old file is left as it was (it may be the user's copy), and so is a file put at the
    // journal's name.
    if (!elsewhere.isEmpty())
        QCOMPARE(ReadAll(elsewhere), left);
    if (change == u"replace")
        QCOMPARE(ReadAll(path), QByteArray("another file"));
    // The next start finds the whole book in the new journal.
    journal.reset();
    const JournalScan scan = FindLeftJournals(folder);
    QCOMPARE(scan.left.size(), size_t(1));
    QCOMPARE(Rows(scan.left[0].Contents().rows), Rows(book));

    // A job ended before any entry found its journal gone takes nothing away that is not its own.
    if (change == u"replace") {
        auto ended = Journal::Start(folder, u"job"_s, &error);
        QVERIFY(ended);
        const QString endedPath = ended->Path();
        QVERIFY(QFile::rename(endedPath, folder + u"/moved2.keep"_s));
        WriteAll(endedPath, "another file");
        QVERIFY(ended->Remove());
        QCOMPARE(ReadAll(endedPath), QByteArray("another file"));
    }
}

void TestJournal::aJournalThatCannotBeMadeAgainIsToldOnce() {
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
    QVERIFY2(told[0].contains(u"元の場所になく"_s), qPrintable(told[0]));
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
