// `kovanta import` as a user runs it: the built program as a child process with no display, on
// the hand-written GSI fixtures. What it writes is read back with the level database reader.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "formats/ldbfile.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;
using kovanta::test::DataDir;

namespace {

// Builds the path under the shared test data directory's gsi folder. It does not check that the
// file exists, so a misspelt fixture name shows up as a refusal from the program.
QString Fixture(const QString& name) {
    return DataDir() + u"/gsi/"_s + name;
}

// Flattens each record into its first five cells joined by '|', so a whole book can be compared as
// one list. Record 0 is the header row, which is why every expected list starts with
// "|BS|IH|FS|GH". An empty cell leaves nothing between two bars: "27|||2.00001|11.869085" has no
// BS and no IH. Any cells past the fifth are ignored.
QStringList RecordTexts(const LdbOpenResult& book) {
    QStringList out;
    for (qsizetype r = 0; r < book.Records(); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << book.Cell(r, c);
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void writesTheBook();
    void listsAndPicksLines();
    void refusals_data();
    void refusals();

  private:
    // One temporary directory for all slots, so files written by one step stay in place for the
    // next steps of that slot.
    QTemporaryDir dir_;
};

// Checks the directory and the built program first, so a missing binary fails here and not as a
// confusing exit code in every later test.
void TestImportCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QFile::exists(QStringLiteral(KOVANTA_BINARY)));
}

// Three runs in order on the same output path: a first import, a second import that replaces that
// book, and a refusal where input and output are the same file.
void TestImportCommand::writesTheBook() {
    const QString out = dir_.filePath(u"bffb.ldb"_s);
    const ProcessRun run = RunKovanta({u"import"_s, Fixture(u"bffb-gsi16.gsi"_s), out});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const LdbOpenResult book = OpenLevelDatabase(out);
    QCOMPARE(book.status, LdbOpenStatus::Opened);
    QCOMPARE(RecordTexts(book),
             (QStringList{u"|BS|IH|FS|GH"_s, u"BM1|1.523425|13.869095||12.34567"_s,
                          u"27|||2.00001|11.869085"_s, u"TP1|1.10001|13.981445|0.98766|12.881435"_s,
                          u"G|||1.50001|12.481435"_s}));
    // The report: the line, its length, the instrument check and what was skipped (the
    // intermediate sight's distance, no part of the length).
    for (const QString& line :
         {u"路線 1（BFFB）: BM1 → G"_s, u"器械点 2、読み取り 9、行 4"_s,
          u"13 行目  点 G  標高  帳簿 12.481435  器械 12.48147  差 -0.000035"_s,
          u"路線長 S: 110.100 m（視準距離の和）"_s,
          u"ワード 32（水平距離） 1 個（最初は 4 行目）"_s})
        QVERIFY2(run.out.contains(line), qPrintable(run.out));

    // An existing file is replaced by the new book.
    const ProcessRun again = RunKovanta({u"import"_s, Fixture(u"bf-gsi8.gsi"_s), out});
    QCOMPARE(again.exitCode, 0);
    // The count comes from the second fixture alone. This shows the old book was replaced, not
    // added to.
    QCOMPARE(OpenLevelDatabase(out).Records(), 4);

    // The file read is never the one written.
    const QString copy = dir_.filePath(u"copy.gsi"_s);
    QVERIFY(QFile::copy(Fixture(u"bf-gsi8.gsi"_s), copy));
    // The same path is given as input and output. Exit code 2 and the byte-for-byte comparison
    // below show the refusal left the input untouched.
    const ProcessRun self = RunKovanta({u"import"_s, copy, copy});
    QCOMPARE(self.exitCode, 2);
    QVERIFY2(self.err.contains(u"読み込む GSI ファイルと同じ"_s), qPrintable(self.err));
    QFile original(Fixture(u"bf-gsi8.gsi"_s));
    QFile kept(copy);
    QVERIFY(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), original.readAll());
}

void TestImportCommand::listsAndPicksLines() {
    const QString gsi = Fixture(u"two-lines.gsi"_s);
    const QString list =
        u"路線 1  BF  A → B  器械点 1  読み取り 2  高低差 +1.000 m\n"
        "路線 2  BF  B → A  器械点 1  読み取り 2  高低差 -1.001 m\n"_s;
    const ProcessRun listed = RunKovanta({u"import"_s, gsi, u"--list"_s});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, list);

    const QString out = dir_.filePath(u"return.ldb"_s);
    const ProcessRun refused = RunKovanta({u"import"_s, gsi, out});
    QCOMPARE(refused.exitCode, 2);
    // The refusal message repeats the exact --list output, so the user can pick a line from it.
    QVERIFY2(refused.err.contains(u"路線が 2 本あります"_s) && refused.err.contains(list),
             qPrintable(refused.err));
    QVERIFY(!QFile::exists(out));

    const ProcessRun noStart = RunKovanta({u"import"_s, gsi, out, u"--line"_s, u"2"_s});
    QCOMPARE(noStart.exitCode, 2);
    QVERIFY2(noStart.err.contains(u"6 行目: 路線 2 の開始点「B」の標高がファイルにありません"_s) &&
                 noStart.err.contains(u"--start-gh"_s),
             qPrintable(noStart.err));
    QVERIFY(!QFile::exists(out));

    const ProcessRun given =
        RunKovanta({u"import"_s, gsi, out, u"--line"_s, u"2"_s, u"--start-gh"_s, u"21.000"_s});
    QCOMPARE(given.exitCode, 0);
    QCOMPARE(RecordTexts(OpenLevelDatabase(out)),
             (QStringList{u"|BS|IH|FS|GH"_s, u"B|0.700|21.700||21.000"_s, u"A|||1.701|19.999"_s}));
    QVERIFY2(given.out.contains(u"21.000（指定の値）"_s), qPrintable(given.out));
}

void TestImportCommand::refusals_data() {
    QTest::addColumn<QByteArray>("bytes");  // the GSI file; empty: the fixture two-lines.gsi
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");  // part of standard error

    const QByteArray cut =
        "410001+?......1 \r\n110002+0000000A 83..10+00001000 \r\n"
        "110003+0000000A 331.00+00001500 \r\n";
    QTest::newRow("line cut short")
        << cut << QStringList{}
        << u"3 行目のワード「331.00+00001500」: 3 行目からの器械点に前視 F1がないまま"_s;
    // A BFFB line whose second set-up has B1 alone: the program offers the first set-up for a
    // look, the command writes no book that would pass for the whole line.
    QFile bffb(Fixture(u"bffb-gsi16.gsi"_s));
    if (!bffb.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    // Keeps only the first nine lines, so the file ends inside the second set-up, after one whole
    // set-up.
    QByteArray head;
    for (int line = 0; line < 9; ++line) head += bffb.readLine();
    QTest::newRow("set-up cut short after a whole one")
        << head << QStringList{}
        << u"路線 1 が途中で切れています。9 行目のワード「331.08+0000000000110000」: 9 行目からの"
           "器械点に前視 F1、後視 B2、前視 F2がないまま路線が終わっています"_s;
    QTest::newRow("not GSI") << QByteArray("BS,IH\r\n1,2\r\n") << QStringList{}
                             << u"1 行目のワード「BS,IH」: GSI ファイルではありません"_s;
    QTest::newRow("line not in the file")
        << QByteArray() << QStringList{u"--line"_s, u"3"_s} << u"路線 3 はありません"_s;
    QTest::newRow("line no number") << QByteArray() << QStringList{u"--line"_s, u"x"_s}
                                    << u"--line の値「x」は数値ではありません"_s;
    QTest::newRow("start gh no number")
        << QByteArray() << QStringList{u"--line"_s, u"2"_s, u"--start-gh"_s, u"1,5"_s}
        << u"--start-gh の値「1,5」は数値ではありません"_s;
}

void TestImportCommand::refusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    // Every row must fail with exit code 2, give no standard output and leave refused.ldb
    // uncreated, whichever input it uses.
    QString gsi = Fixture(u"two-lines.gsi"_s);
    if (!bytes.isEmpty()) {
        // The input file is named after the data tag, so each row that brings its own bytes writes
        // a separate file in the shared directory.
        gsi = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".gsi"_s);
        QFile file(gsi);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString out = dir_.filePath(u"refused.ldb"_s);
    const ProcessRun run = RunKovanta(QStringList{u"import"_s, gsi, out} + options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
