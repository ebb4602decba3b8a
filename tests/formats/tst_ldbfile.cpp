/*
 * Tests the level database format end to end: jobs are saved through SaveLevelDatabase, either
 * from a table of rows via the Save helper or from a FieldBook, compared byte for byte with
 * tests/data/job.ldb, and read back through OpenLevelDatabase and RowsOf. Most save tests first
 * put kOldFile at the target, then check that a refused, failed or cancelled save leaves those
 * bytes in place and no extra directory entries behind. Open tests check the status, the record
 * count and pieces of the message and warning for broken inputs. FailingSource drives ReplaceFile
 * directly to interrupt it at a chosen call. The shared dir_ lives for the whole run, so its tests
 * pick distinct file names.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "core/fieldbook.h"
#include "files.h"
#include "formats/ldbfile.h"
#include "formats/replacefile.h"
#include "permissions.h"

using namespace kovanta;
using kovanta::test::ReadAll;
using kovanta::test::WriteAll;
using namespace Qt::StringLiterals;

namespace {

using Rows = std::vector<QStringList>;

// The job that tests/data/job.ldb holds: header, benchmark, turning point, station 0 and two
// turning points with Japanese names.
const Rows kJob{
    {QString(), u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s},
    {u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s},
    {u"TP1"_s, u"1.100"_s, u"100.350"_s, u"2.250"_s, u"99.250"_s},
    {u"0"_s, QString(), QString(), u"1.200"_s, u"99.150"_s},
    {u"仮"_s, u"0.800"_s, u"99.950"_s, u"1.200"_s, u"99.150"_s},
    {u"基準点１"_s, u"1.000"_s, u"100.000"_s, u"0.950"_s, u"99.000"_s},
};

// Adapts a Rows table to the cell callback of SaveLevelDatabase. The lambda returns references
// into rows, so rows must outlive the call, and each row must hold a cell for every column the
// saver asks for.
LdbSaveResult Save(const QString& path, const Rows& rows, const LdbProgress& progress = {}) {
    return SaveLevelDatabase(
        path, static_cast<qsizetype>(rows.size()),
        [&rows](qsizetype row, int col) -> const QString& {
            return rows[static_cast<size_t>(row)][col];
        },
        progress);
}

// Reads every record back as kLdbColumns cells, header included, so the result compares equal to a
// table like kJob with ==.
Rows RowsOf(const LdbOpenResult& opened) {
    Rows rows;
    for (qsizetype r = 0; r < opened.Records(); ++r) {
        QStringList row;
        for (int c = 0; c < kLdbColumns; ++c) row << opened.Cell(r, c);
        rows.push_back(row);
    }
    return rows;
}

// Contents put at a target before a save that must not touch it. Each cell sits on its own
// CRLF-terminated line: the header row with its empty first cell, then one record named OLD.
const QByteArray kOldFile("\r\nBS\r\nIH\r\nFS\r\nGH\r\nOLD\r\n1\r\n2\r\n3\r\n4\r\n");

}  // namespace

// A source of bytes that gives pieces of ten bytes and fails at its given call (counted from 1,
// Rewind included): a disk or a network folder that stops answering in the middle of a write, or
// while the file is read back.
class FailingSource final : public ByteSource {
  public:
    // failAt_ counts from 1, and Rewind and Next share the same call counter.
    FailingSource(QByteArray bytes, int failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
    bool Rewind() override {
        at_ = 0;
        // Restarts at byte 0 and reports failure only when this call is the failing one.
        return ++calls_ != failAt_;
    }
    // Ten-byte pieces; once at_ reaches the end the slice is empty and the call still returns
    // true. For 35 bytes that gives pieces of 10, 10, 10 and 5, then one empty piece.
    bool Next(QByteArrayView* piece) override {
        if (++calls_ == failAt_)
            return false;
        *piece = QByteArrayView(bytes_).sliced(at_, std::min<qsizetype>(10, bytes_.size() - at_));
        at_ += piece->size();
        return true;
    }
    qint64 Size() override { return bytes_.size(); }

  private:
    QByteArray bytes_;
    int failAt_;
    int calls_ = 0;
    qsizetype at_ = 0;
};

class TestLdbFile : public QObject {
    Q_OBJECT
  private slots:
    void aSourceThatFailsLeavesTheFileAsItWas_data();
    void aSourceThatFailsLeavesTheFileAsItWas();
    void savesAJobByteForByte();
    void savesTheFieldBookGrid();
    void opensAJob();
    void refusedCellLeavesTheFileUntouched_data();
    void refusedCellLeavesTheFileUntouched();
    void failedSaveLeavesTheFileUntouched_data();
    void failedSaveLeavesTheFileUntouched();
    void aDeviceIsNeverATarget();
    void saveIntoAFolderWithoutPermission();
    void saveOnAFullOrReadOnlyDisk();
    void saveNeedsRows();
    void openReportsWhatWentWrong_data();
    void openReportsWhatWentWrong();
    void openWithoutPermission();
    void largeBookRoundTrip();

  private:
    // Shared by several tests. Qt runs the slots in declaration order, so savesAJobByteForByte is
    // the first to write here, which its single-entry check relies on.
    QTemporaryDir dir_;
};

void TestLdbFile::savesAJobByteForByte() {
    QVERIFY(dir_.isValid());
    // No extension is added to the name the user chose.
    const QString path = dir_.filePath(u"survey1"_s);
    const QByteArray expected = ReadAll(test::DataDir() + u"/job.ldb"_s);

    const LdbSaveResult first = Save(path, kJob);
    QVERIFY2(first.Ok(), qPrintable(first.message));
    QVERIFY(first.message.isEmpty());
    // Hex comparison makes a mismatch readable in the failure output.
    QCOMPARE(ReadAll(path).toHex(), expected.toHex());
    QVERIFY(!QFileInfo::exists(path + u".ldb"_s));

    // Saving again replaces the file with the same bytes and leaves nothing beside it.
    const LdbSaveResult second = Save(path, kJob);
    QVERIFY2(second.Ok(), qPrintable(second.message));
    // The second save replaces the file even though the bytes are the same, so the existing file
    // does not count as unchanged.
    QVERIFY(!second.existingUnchanged);
    QCOMPARE(ReadAll(path).toHex(), expected.toHex());
    // A single entry shows that no temporary file is left beside the target after a replace.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{u"survey1"_s});
}

void TestLdbFile::savesTheFieldBookGrid() {
    FieldBook book;
    for (size_t r = 0; r < kJob.size(); ++r) {
        FieldBookRow row;
        // Only the first row is a header. The result must match job.ldb exactly, so the FieldBook
        // overload writes the same bytes as the table overload.
        row.kind = r == 0 ? RowKind::Header : RowKind::Station;
        for (int c = 0; c < kLdbColumns; ++c) row.cells[size_t(c)] = kJob[r][c];
        book.Append(row);
    }
    const QString path = dir_.filePath(u"grid.ldb"_s);
    const LdbSaveResult saved = SaveLevelDatabase(path, book);
    QVERIFY2(saved.Ok(), qPrintable(saved.message));
    QCOMPARE(ReadAll(path).toHex(), ReadAll(test::DataDir() + u"/job.ldb"_s).toHex());
}

void TestLdbFile::opensAJob() {
    const LdbOpenResult opened = OpenLevelDatabase(test::DataDir() + u"/job.ldb"_s);
    QCOMPARE(opened.status, LdbOpenStatus::Opened);
    QVERIFY(opened.message.isEmpty());
    QVERIFY(opened.warning.isEmpty());
    // The Japanese names in job.ldb decode without a single invalid sequence.
    QCOMPARE(opened.invalidSequences, 0);
    QVERIFY(RowsOf(opened) == kJob);
}

void TestLdbFile::refusedCellLeavesTheFileUntouched_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<LdbRefusal>("reason");

    // Each text is put into column 0 of an extra last row, so every refusal must point at that row
    // and column.
    QTest::newRow("emoji") << u"BM😀"_s << LdbRefusal::NoCodePageForm;
    QTest::newRow("kanji outside the code page") << u"𠀋"_s << LdbRefusal::NoCodePageForm;
    QTest::newRow("white heart") << u"♡1"_s << LdbRefusal::NoCodePageForm;
    QTest::newRow("quote and comma") << u"TP\",1"_s << LdbRefusal::QuoteAndComma;
    QTest::newRow("leading quote") << u"\"TP1"_s << LdbRefusal::LeadingQuote;
    QTest::newRow("line break") << u"TP\r\n1"_s << LdbRefusal::LineBreak;
}

void TestLdbFile::refusedCellLeavesTheFileUntouched() {
    QFETCH(QString, text);
    QFETCH(LdbRefusal, reason);

    Rows job = kJob;
    job.push_back({text, u"1.000"_s, u"100.000"_s, u"1.000"_s, u"99.000"_s});
    // kJob has six rows, so the added row has index 6 and the message must begin with "6 行目".
    const qsizetype badRow = static_cast<qsizetype>(job.size()) - 1;

    const QString existing = dir_.filePath(u"existing.ldb"_s);
    QVERIFY(WriteAll(existing, kOldFile));
    const LdbSaveResult refused = Save(existing, job);
    QCOMPARE(refused.status, WriteStatus::Refused);
    QVERIFY(refused.existingUnchanged);
    QCOMPARE(refused.refusal.reason, reason);
    QCOMPARE(refused.refusal.row, badRow);
    QCOMPARE(refused.refusal.col, 0);
    QCOMPARE(ReadAll(existing), kOldFile);
    QVERIFY2(refused.message.startsWith(u"%1 行目の測点「"_s.arg(badRow)),
             qPrintable(refused.message));
    QVERIFY2(refused.message.contains(u"元のファイルは変更されていません"_s),
             qPrintable(refused.message));

    // The same refusal aimed at a path that does not exist creates nothing, and its message does
    // not mention an original file.
    const QString missing = dir_.filePath(u"missing.ldb"_s);
    const LdbSaveResult refusedNew = Save(missing, job);
    QCOMPARE(refusedNew.status, WriteStatus::Refused);
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!refusedNew.message.contains(u"元のファイル"_s));
}

void TestLdbFile::failedSaveLeavesTheFileUntouched_data() {
    // Empty and absolute paths are used as given.
    QTest::addColumn<QString>("path");  // relative paths are inside the test folder
    QTest::addColumn<WriteStatus>("status");
    QTest::addColumn<QString>("says");

    QTest::newRow("target is a folder")
        << u"folder.ldb"_s << WriteStatus::IsFolder << u"フォルダです"_s;
    QTest::newRow("folder does not exist")
        << u"no-such-folder/job.ldb"_s << WriteStatus::FolderMissing << u"見つかりません"_s;
    // A parent that is a regular file is reported the same way as a parent that does not exist.
    QTest::newRow("folder is a file")
        << u"plain-file/job.ldb"_s << WriteStatus::FolderMissing << u"見つかりません"_s;
    QTest::newRow("empty name") << QString() << WriteStatus::BadName << u"ファイル名"_s;
    QTest::newRow("kernel folder")
        << u"/proc/kovanta-job.ldb"_s << WriteStatus::NoPermission << u"/proc"_s;
    // A FIFO is never replaced by a file (nor written into: nobody reads it).
    QTest::newRow("target is a FIFO") << u"fifo.ldb"_s << WriteStatus::NotAFile
                                      << u"普通のファイルではありません（名前付きパイプ）"_s;
}

void TestLdbFile::failedSaveLeavesTheFileUntouched() {
    QFETCH(QString, path);
    QFETCH(WriteStatus, status);
    QFETCH(QString, says);

    // Each data row gets a fresh folder, so one case cannot leave behind what another checks.
    QTemporaryDir here;
    QVERIFY(here.isValid());
    QVERIFY(QDir(here.path()).mkdir(u"folder.ldb"_s));
    QVERIFY(WriteAll(here.filePath(u"folder.ldb/inside"_s), kOldFile));
    QVERIFY(WriteAll(here.filePath(u"plain-file"_s), kOldFile));
    // Mode 0600 FIFO; a save that opened it for writing would block with no reader.
    QCOMPARE(::mkfifo(QFile::encodeName(here.filePath(u"fifo.ldb"_s)).constData(), 0600), 0);
    const QString target =
        path.isEmpty() || QDir::isAbsolutePath(path) ? path : here.filePath(path);

    const LdbSaveResult failed = Save(target, kJob);
    QVERIFY2(failed.status == status, qPrintable(failed.message));
    QVERIFY(!failed.Ok());
    QVERIFY(failed.existingUnchanged);
    QVERIFY2(failed.message.contains(says), qPrintable(failed.message));
    // An empty name has no path to quote at the head of the message.
    if (!path.isEmpty())
        QVERIFY2(failed.message.startsWith(u"「%1」"_s.arg(QDir::toNativeSeparators(target))),
                 qPrintable(failed.message));

    // Nothing was created or changed anywhere.
    QVERIFY(QFileInfo(here.filePath(u"folder.ldb"_s)).isDir());
    QCOMPARE(ReadAll(here.filePath(u"folder.ldb/inside"_s)), kOldFile);
    QCOMPARE(ReadAll(here.filePath(u"plain-file"_s)), kOldFile);
    // Hidden and System are listed so that a leftover temporary file or special file would show
    // up, while the FIFO must still be there.
    QCOMPARE(QDir(here.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             (QStringList{u"fifo.ldb"_s, u"folder.ldb"_s, u"plain-file"_s}));
    struct stat fifo {};
    QCOMPARE(::stat(QFile::encodeName(here.filePath(u"fifo.ldb"_s)).constData(), &fifo), 0);
    // The FIFO was not swapped for a regular file.
    QVERIFY(S_ISFIFO(fifo.st_mode));
    QCOMPARE(QDir(here.filePath(u"folder.ldb"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"inside"_s});
}

// Checked by its path alone, before anything is written: the test never writes near a device.
void TestLdbFile::aDeviceIsNeverATarget() {
    // Devices missing on this machine are skipped rather than failed.
    for (const QString& device : {u"/dev/null"_s, u"/dev/full"_s}) {
        if (!QFileInfo::exists(device))
            continue;
        for (WriteAction action : {WriteAction::Save, WriteAction::Export}) {
            // A value is returned only when the target is refused, and both write actions must
            // refuse each device.
            const std::optional<ReplaceResult> refused = TargetProblem(action, device);
            QVERIFY2(refused, qPrintable(device));
            QCOMPARE(refused->status, WriteStatus::NotAFile);
            QVERIFY2(refused->message.contains(u"（文字デバイス）"_s),
                     qPrintable(refused->message));
        }
    }
}

void TestLdbFile::saveIntoAFolderWithoutPermission() {
    // Root would pass permission bits, so the test is skipped when privileges cannot be dropped.
    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("Running as root with no way to drop the capabilities that pass permission bits.");
    QTemporaryDir here;
    const QString path = here.filePath(u"job.ldb"_s);
    QVERIFY(WriteAll(path, kOldFile));
    // Read and execute only: the existing file can still be read, but nothing can be created,
    // removed or renamed inside the folder.
    QVERIFY(QFile::setPermissions(here.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Declared after here, so the write bit comes back before QTemporaryDir tries to delete the
    // folder.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(here.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const LdbSaveResult failed = Save(path, kJob);
    QCOMPARE(failed.status, WriteStatus::NoPermission);
    QVERIFY(failed.existingUnchanged);
    QVERIFY2(failed.message.contains(u"権限"_s), qPrintable(failed.message));
    QVERIFY2(failed.message.contains(u"元のファイルは変更されていません"_s),
             qPrintable(failed.message));
    QCOMPARE(ReadAll(path), kOldFile);
}

// A small file system of its own is the only honest way to run out of space or meet a read-only
// folder; it needs the right to mount, which only some test machines give.
void TestLdbFile::saveOnAFullOrReadOnlyDisk() {
    QTemporaryDir here;
    const QByteArray mountPoint = QFile::encodeName(here.path());
    // A 32 KiB tmpfs is mounted over the temporary folder; without mount rights the test is
    // skipped.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32k") != 0)
        QSKIP("Cannot mount a small file system here (needs mount rights).");
    // Declared after here, so the lazy unmount runs before QTemporaryDir removes the mount point.
    auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    const QString path = here.filePath(u"job.ldb"_s);
    QVERIFY(WriteAll(path, kOldFile));

    Rows big = kJob;
    // A record such as "0", two empty cells, "1.200" and "99.150" takes about 22 bytes with its
    // CRLFs. 3000 of them come to about 66 KB, twice the disk.
    for (int i = 0; i < 3000; ++i)
        big.push_back({QString::number(i), QString(), QString(), u"1.200"_s, u"99.150"_s});
    const LdbSaveResult full = Save(path, big);
    QVERIFY2(full.status == WriteStatus::DiskFull, qPrintable(full.message));
    QVERIFY(full.existingUnchanged);
    QVERIFY2(full.message.contains(u"空き容量"_s), qPrintable(full.message));
    QVERIFY2(full.message.contains(u"元のファイルは変更されていません"_s),
             qPrintable(full.message));
    QCOMPARE(ReadAll(path), kOldFile);
    // Hidden entries are listed too, so a partial temporary file left by the failed write would be
    // caught.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"job.ldb"_s});

    // A book that fits in a write buffer but not on the disk: no part of it may replace the file.
    QVERIFY(WriteAll(here.filePath(u"filler"_s), QByteArray(20000, 'x')));
    Rows medium = kJob;
    for (int i = 0; i < 500; ++i)
        medium.push_back({QString::number(i), QString(), QString(), u"1.200"_s, u"99.150"_s});
    const LdbSaveResult nearlyFull = Save(path, medium);
    QVERIFY2(nearlyFull.status == WriteStatus::DiskFull, qPrintable(nearlyFull.message));
    QCOMPARE(ReadAll(path), kOldFile);
    // The filler is removed so the read-only checks start from job.ldb alone.
    QVERIFY(QFile::remove(here.filePath(u"filler"_s)));

    // MS_REMOUNT keeps the same tmpfs, with its contents and size, and makes it read-only.
    QVERIFY(::mount("tmpfs", mountPoint.constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=32k") == 0);
    const LdbSaveResult readOnly = Save(path, kJob);
    QVERIFY2(readOnly.status == WriteStatus::NoPermission, qPrintable(readOnly.message));
    QVERIFY2(readOnly.message.contains(u"書き込みのできない場所"_s), qPrintable(readOnly.message));
    QCOMPARE(ReadAll(path), kOldFile);
    // On a read-only disk a new name fails the same way, and no file appears.
    const LdbSaveResult readOnlyNew = Save(here.filePath(u"new.ldb"_s), kJob);
    QVERIFY2(readOnlyNew.status == WriteStatus::NoPermission, qPrintable(readOnlyNew.message));
    QVERIFY(!QFileInfo::exists(here.filePath(u"new.ldb"_s)));
}

void TestLdbFile::saveNeedsRows() {
    const QString path = dir_.filePath(u"none.ldb"_s);
    // An empty table is refused before any file is created.
    const LdbSaveResult none = Save(path, {});
    QCOMPARE(none.status, WriteStatus::NoRows);
    QVERIFY(!none.message.isEmpty());
    QVERIFY(!QFileInfo::exists(path));

    // The header row alone is a five-line file that opens again.
    const LdbSaveResult header = Save(path, {kJob.front()});
    QVERIFY2(header.Ok(), qPrintable(header.message));
    // The header's empty first cell gives the leading CRLF: five lines and no records.
    QCOMPARE(ReadAll(path), QByteArray("\r\nBS\r\nIH\r\nFS\r\nGH\r\n"));
    QVERIFY(RowsOf(OpenLevelDatabase(path)) == Rows{kJob.front()});
}

void TestLdbFile::openReportsWhatWentWrong_data() {
    QTest::addColumn<QString>("name");      // inside the test folder unless absolute
    QTest::addColumn<QByteArray>("bytes");  // written to name unless null
    QTest::addColumn<LdbOpenStatus>("status");
    QTest::addColumn<qsizetype>("records");
    QTest::addColumn<QStringList>("says");     // pieces of the message
    QTest::addColumn<QString>("warningSays");  // piece of the warning, empty when none

    const QByteArray header("\r\nBS\r\nIH\r\nFS\r\nGH\r\n");
    QTest::newRow("does not exist")
        << u"missing.ldb"_s << QByteArray() << LdbOpenStatus::NotFound << qsizetype(0)
        << QStringList{u"見つかりません"_s} << QString();
    // "." resolves to dir_ itself.
    QTest::newRow("folder") << u"."_s << QByteArray() << LdbOpenStatus::IsFolder << qsizetype(0)
                            << QStringList{u"フォルダ"_s} << QString();
    QTest::newRow("device") << u"/dev/null"_s << QByteArray() << LdbOpenStatus::NotText
                            << qsizetype(0) << QStringList{u"レベルデータベース"_s} << QString();
    QTest::newRow("binary") << u"picture.ldb"_s << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                            << LdbOpenStatus::NotText << qsizetype(0)
                            << QStringList{u"レベルデータベースのファイルではありません"_s}
                            << QString();
    // QByteArray("") is not null, so an empty file is written; the null QByteArray() of the first
    // row writes nothing.
    QTest::newRow("empty") << u"empty.ldb"_s << QByteArray("") << LdbOpenStatus::Empty
                           << qsizetype(0) << QStringList{u"野帳が入っていません"_s} << QString();
    QTest::newRow("incomplete") << u"cut %2.ldb"_s << header + "BM\r\n1.500\r\n101.500\r\n"
                                << LdbOpenStatus::Incomplete << qsizetype(1)
                                << QStringList{u"途中で切れています"_s, u"6 行目"_s, u"8 行目"_s,
                                               u"5 項目のうち 3 項目"_s, u"1 行を読み込みました"_s}
                                << QString();
    // "50.125" cut to "50.12": the last record looks whole, but the file stops inside its line.
    QTest::newRow("cut inside the last line")
        << u"cut-line.ldb"_s << header + "BM\r\n1.500\r\n101.500\r\n\r\n50.12"
        << LdbOpenStatus::Incomplete << qsizetype(1)
        << QStringList{u"途中で切れています"_s, u"最後の行 (10 行目) が改行で終わっていない"_s,
                       u"6 行目から始まる最後の記録"_s, u"1 行を読み込みました"_s}
        << QString();
    // One extra empty line after the header still opens, with only the header as a record.
    QTest::newRow("trailing empty line")
        << u"trailing.ldb"_s << header + "\r\n"
        << LdbOpenStatus::Opened << qsizetype(1) << QStringList() << QString();
    // The invalid byte does not stop the open: both rows load, and the warning counts one place.
    QTest::newRow("invalid bytes")
        << u"bad.ldb"_s << header + "B\x80M\r\n1\r\n2\r\n3\r\n4\r\n"
        << LdbOpenStatus::Opened << qsizetype(2) << QStringList() << u"1 か所"_s;
    // A file can be both incomplete and hold an invalid byte; the message and the warning are
    // reported together.
    QTest::newRow("invalid bytes and incomplete")
        << u"both.ldb"_s << header + "B\x80M\r\n"
        << LdbOpenStatus::Incomplete << qsizetype(1) << QStringList{u"途中で切れています"_s}
        << u"1 か所"_s;
}

void TestLdbFile::openReportsWhatWentWrong() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(LdbOpenStatus, status);
    QFETCH(qsizetype, records);
    QFETCH(QStringList, says);
    QFETCH(QString, warningSays);

    // Absolute names such as /dev/null are opened where they are.
    const QString path = QDir::isAbsolutePath(name) ? name : dir_.filePath(name);
    if (!bytes.isNull())
        QVERIFY(WriteAll(path, bytes));

    const LdbOpenResult opened = OpenLevelDatabase(path);
    QCOMPARE(opened.status, status);
    QCOMPARE(opened.Records(), records);
    // HasRecords must agree with the count, including for a failed open.
    QCOMPARE(opened.HasRecords(), records > 0);
    QCOMPARE(opened.message.isEmpty(), says.isEmpty());
    for (const QString& piece : says)
        QVERIFY2(opened.message.contains(piece), qPrintable(opened.message));
    // Every message except NotFound and IsFolder names the file in native separators.
    if (!says.isEmpty() && status != LdbOpenStatus::NotFound && status != LdbOpenStatus::IsFolder)
        QVERIFY2(opened.message.contains(QDir::toNativeSeparators(path)),
                 qPrintable(opened.message));
    QCOMPARE(opened.warning.isEmpty(), warningSays.isEmpty());
    if (!warningSays.isEmpty())
        QVERIFY2(opened.warning.contains(warningSays), qPrintable(opened.warning));
}

void TestLdbFile::openWithoutPermission() {
    const QString path = dir_.filePath(u"locked.ldb"_s);
    QVERIFY(WriteAll(path, kOldFile));
    // The file is left with no permission bits for anyone before privileges are dropped.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const test::AsUnprivileged unprivileged;
    if (!unprivileged.Binding())
        QSKIP("Running as root with no way to drop the capabilities that pass permission bits.");
    const LdbOpenResult opened = OpenLevelDatabase(path);
    QCOMPARE(opened.status, LdbOpenStatus::CannotRead);
    QVERIFY2(opened.message.contains(u"権限"_s), qPrintable(opened.message));
    QVERIFY(!opened.HasRecords());
}

void TestLdbFile::largeBookRoundTrip() {
    Rows big = kJob;
    for (int i = 0; i < 200000; ++i) {
        // Names cycle through 32000 values, so they repeat. GH falls by 0.001 per row and is
        // formatted to three decimals like the job values.
        big.push_back({QString::number(i % 32000), QString(), QString(), u"1.200"_s,
                       QString::number(99.150 - i * 0.001, 'f', 3)});
    }
    const QString path = dir_.filePath(u"big.ldb"_s);
    const LdbSaveResult saved = Save(path, big);
    QVERIFY2(saved.Ok(), qPrintable(saved.message));

    int calls = 0;
    // Returning true lets the open go on. With 200006 records it must report progress more than
    // ten times.
    const LdbOpenResult opened = OpenLevelDatabase(path, [&calls](qsizetype, qsizetype) {
        ++calls;
        return true;
    });
    QCOMPARE(opened.status, LdbOpenStatus::Opened);
    QCOMPARE(opened.Records(), qsizetype(big.size()));
    QVERIFY(calls > 10);
    QVERIFY(RowsOf(opened) == big);

    const LdbOpenResult cancelled =
        OpenLevelDatabase(path, [](qsizetype done, qsizetype) { return done == 0; });
    QCOMPARE(cancelled.status, LdbOpenStatus::Cancelled);
    QVERIFY(!cancelled.HasRecords());

    // Cancelling a save touches nothing.
    const QByteArray before = ReadAll(path);
    // A callback that refuses at once cancels the save and leaves the big file's bytes in place.
    const LdbSaveResult stopped = Save(path, kJob, [](qsizetype, qsizetype) { return false; });
    QCOMPARE(stopped.status, WriteStatus::Cancelled);
    QVERIFY(stopped.existingUnchanged);
    QVERIFY(ReadAll(path) == before);
}

void TestLdbFile::aSourceThatFailsLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("status");
    // 35 bytes: Rewind, four pieces and the end while writing (calls 1–6), then Rewind and the
    // same again while reading back (calls 7–12).
    QTest::newRow("at the start") << 1 << int(WriteStatus::WriteFailed);
    QTest::newRow("after the first piece") << 3 << int(WriteStatus::WriteFailed);
    QTest::newRow("at the end") << 6 << int(WriteStatus::WriteFailed);
    // Call 7 rewinds, call 8 reads the first piece back and call 9 fails on the second, so the
    // write itself has finished.
    QTest::newRow("reading back") << 9 << int(WriteStatus::ReadBackFailed);
}

// Whenever the bytes stop coming, the file keeps its old contents and nothing is left beside it.
void TestLdbFile::aSourceThatFailsLeavesTheFileAsItWas() {
    QFETCH(int, failAt);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"job.ldb"_s);
    QVERIFY(WriteAll(path, "the file as it was"));
    FailingSource source(QByteArray(35, 'x'), failAt);
    // ReplaceFile is called directly so FailingSource decides where the bytes stop.
    const ReplaceResult result = ReplaceFile(WriteAction::Save, path, source);
    QCOMPARE(int(result.status), status);
    QVERIFY(!result.message.isEmpty());
    // The old contents are checked only when the failure came while writing.
    if (result.status == WriteStatus::WriteFailed)
        QCOMPARE(ReadAll(path), QByteArray("the file as it was"));
    // Whatever the failing call, only the target remains in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"job.ldb"_s});
}

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestLdbFile)
#include "tst_ldbfile.moc"
