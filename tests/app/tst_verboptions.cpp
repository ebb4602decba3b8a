// The options of every verb read one way, as a user types them (the built program as a child
// process): an option given twice is a usage error, a length or allowance must be above zero,
// and the input method's full-width digits are digits wherever a number is asked for.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"
#include "testsupport.h"

using namespace kovanta;
using namespace Qt::StringLiterals;
using namespace kovanta::test;

namespace {

// Two set-ups, the line 3 mm high at its end (99.500 against 99.497); its return run 1 mm off.
const QStringList kForward{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                           u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                           u"1|||0.500|99.500"_s};
// Runs from point 1 back to the start and ends on 99.999 against the forward start of 100.000;
// that 1 mm is what the compare rows judge.
const QStringList kReturn{u"1|1.000|100.500||99.500"_s, u"TP2|1.000|100.199|1.301|99.199"_s,
                          u"仮|||0.200|99.999"_s};

// Builds a header row and then one row per "name|BS|IH|FS|GH" string. Because parts.value(c)
// returns an empty string past the last field, a missing field becomes an empty cell;
// "0|||1.200|99.150", for example, has no BS or IH. The return value is whether the level database
// was written.
bool SaveBook(const QString& path, const QStringList& rows) {
    CellTable cells(kFieldBookColumns);
    for (const QString& c : {u""_s, u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s}) cells.AppendCell(c);
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        for (int c = 0; c < kFieldBookColumns; ++c) cells.AppendCell(parts.value(c));
    }
    FieldBook book;
    book.TakeRows(std::move(cells));
    return SaveLevelDatabase(path, book).Ok();
}

}  // namespace

// Drives the built program once per data row. The books are written once in initTestCase and
// shared by every row.
class TestVerbOptions : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void readsOptions_data();
    void readsOptions();

  private:
    // Holds the two saved books for the whole run. Each row gets its own output directory, so an
    // OUT file never exists before the program runs.
    QTemporaryDir dir_;
};

void TestVerbOptions::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(SaveBook(dir_.filePath(u"forward.ldb"_s), kForward));
    QVERIFY(SaveBook(dir_.filePath(u"return.ldb"_s), kReturn));
}

void TestVerbOptions::readsOptions_data() {
    // In the arguments, FWD and RET stand for the two books, GSI for a file of two lines (the
    // second without its start height) and OUT for an output file that does not exist yet.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");  // in the output, its file, or standard error

    // The book ends on 99.500, so a closing height of 99.497 leaves a 3 mm closure for the rows
    // that add length and allowance.
    const QStringList check{u"check"_s, u"FWD"_s, u"--closing-gh"_s, u"99.497"_s};
    QTest::newRow("check: a length twice")
        << check + QStringList{u"--length-km"_s, u"1"_s, u"--allowance-mm"_s, u"5"_s,
                               u"--length-km=2"_s}
        << 2 << u"--length-km が 2 回指定されています"_s;
    QTest::newRow("check: a flag twice")
        << check + QStringList{u"--length-km"_s, u"1"_s,        u"--allowance-mm"_s,
                               u"5"_s,           u"--adjust"_s, u"--adjust"_s}
        << 2 << u"--adjust が 2 回指定されています"_s;
    // The full-width ９９．４９７, １ and ５ must be read as 99.497, 1 and 5, so the check succeeds with
    // exit code 0.
    QTest::newRow("check: full-width digits")
        << QStringList{u"check"_s,       u"FWD"_s, u"--closing-gh"_s,   u"９９．４９７"_s,
                       u"--length-km"_s, u"１"_s,  u"--allowance-mm"_s, u"５"_s}
        << 0 << u"既知点への閉合"_s;

    QTest::newRow("export: a known height twice")
        << QStringList{u"export"_s, u"FWD"_s,          u"OUT.csv"_s, u"--closing-gh"_s,
                       u"99.497"_s, u"--closing-gh"_s, u"99.5"_s}
        << 2 << u"--closing-gh が 2 回指定されています"_s;
    QTest::newRow("export: an encoding twice")
        << QStringList{u"export"_s,     u"FWD"_s,   u"OUT.csv"_s,
                       u"--encoding"_s, u"cp932"_s, u"--encoding=utf-8"_s}
        << 2 << u"--encoding が 2 回指定されています"_s;
    // The last exported row carries a correction of -3 (99.497 − 99.500 in millimetres) and the
    // adjusted height 99.497. This shows the full-width height reached the adjustment.
    QTest::newRow("export: full-width known height")
        << QStringList{u"export"_s, u"FWD"_s, u"OUT.csv"_s, u"--closing-gh"_s, u"９９．４９７"_s}
        << 0 << u"1,,,0.500,99.500,-3,99.497"_s;
    // 9.9497e1 equals 99.497, yet an exponent is still refused as a usage error.
    QTest::newRow("export: an exponent is no typed number")
        << QStringList{u"export"_s, u"FWD"_s, u"OUT.csv"_s, u"--closing-gh"_s, u"9.9497e1"_s} << 2
        << u"--closing-gh の値「9.9497e1」は数値ではありません"_s;

    QTest::newRow("import: a line twice")
        << QStringList{u"import"_s, u"GSI"_s,    u"OUT.ldb"_s, u"--line"_s,
                       u"7"_s,      u"--line"_s, u"8"_s}
        << 2 << u"--line が 2 回指定されています"_s;
    QTest::newRow("import: --list twice")
        << QStringList{u"import"_s, u"GSI"_s, u"--list"_s, u"--list"_s} << 2
        << u"--list が 2 回指定されています"_s;
    // A line number counts from 1, so 0 is a usage error rather than an empty selection.
    QTest::newRow("import: line 0")
        << QStringList{u"import"_s, u"GSI"_s, u"OUT.ldb"_s, u"--line"_s, u"0"_s} << 2
        << u"--line の値「0」は 1 以上の整数にしてください"_s;
    // Picks the second line of the GSI file, which has no start height of its own, and gives it
    // 21.0. The written book then holds BS 0.700 and IH 21.700 (21.000 + 0.700) with CRLF line
    // ends.
    QTest::newRow("import: full-width line and start height")
        << QStringList{u"import"_s, u"GSI"_s,        u"OUT.ldb"_s, u"--line"_s,
                       u"２"_s,     u"--start-gh"_s, u"２１．０"_s}
        << 0 << u"B\r\n0.700\r\n21.700\r\n\r\n21.000\r\n"_s;

    const QStringList compare{u"compare"_s, u"FWD"_s, u"RET"_s};
    QTest::newRow("compare: a class twice")
        << compare +
               QStringList{u"--length-km"_s, u"1"_s, u"--class"_s, u"1"_s, u"--class"_s, u"2"_s}
        << 2 << u"--class が 2 回指定されています"_s;
    // A zero length would give a zero allowance, so it is refused before any judgement; "0.0" for
    // the allowance is refused the same way.
    QTest::newRow("compare: length 0")
        << compare + QStringList{u"--length-km"_s, u"0"_s, u"--class"_s, u"1"_s} << 2
        << u"--length-km の値「0」は 0 より大きい数値にしてください"_s;
    QTest::newRow("compare: allowance 0")
        << compare + QStringList{u"--length-km"_s, u"1"_s, u"--allowance-mm"_s, u"0.0"_s} << 2
        << u"--allowance-mm の値「0.0」は 0 より大きい数値にしてください"_s;
    // 1 mm against 2.5·√0.04 = 0.5 mm: beyond.
    QTest::newRow("compare: full-width length and class")
        << compare + QStringList{u"--length-km"_s, u"０．０４"_s, u"--class"_s, u"１"_s} << 1
        << u"0.5 mm（c = 2.5 mm, S = 0.04 km）"_s;
}

// Each row runs in a fresh output directory, so whether a file was written depends only on this
// run.
void TestVerbOptions::readsOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QString outputFile;
    // Replaces the placeholders with real paths and remembers the OUT path, so the check below can
    // look for the written file.
    for (QString& argument : arguments) {
        if (argument == u"FWD")
            argument = dir_.filePath(u"forward.ldb"_s);
        else if (argument == u"RET")
            argument = dir_.filePath(u"return.ldb"_s);
        else if (argument == u"GSI")
            argument = DataDir() + u"/gsi/two-lines.gsi"_s;
        else if (argument.startsWith(u"OUT."))
            argument = outputFile = out.filePath(argument);
    }
    // The program runs with default process options, so its standard output is captured and has a
    // reader.
    const ProcessRun run = RunKovanta(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // The output file must exist exactly when the row names one and expects exit 0, so a refused
    // run leaves no file behind.
    QFile written(outputFile);
    const bool wrote = !outputFile.isEmpty() && written.open(QIODevice::ReadOnly);
    QCOMPARE(wrote, !outputFile.isEmpty() && exitCode == 0);
    // The expected text is searched across standard output, standard error and the written file,
    // because an export's CSV line appears only in the file.
    const QString everything =
        run.out + run.err + (wrote ? QString::fromUtf8(written.readAll()) : QString());
    QVERIFY2(everything.contains(said), qPrintable(everything));
    // Exit code 2 marks a usage error, and every such error must also print the usage text.
    if (exitCode == 2)
        QVERIFY2(run.err.contains(u"使い方:"_s), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestVerbOptions)
#include "tst_verboptions.moc"
