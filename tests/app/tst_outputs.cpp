// Where a command's output goes, as a user may point it: an output file that is a FIFO (or, for a
// device, see the level database tests: a path check only), the input itself under another
// link, and a standard output whose reader has gone (`kovanta … | true`). Every verb refuses or
// reports with exit code 2 and the reason, and nothing is replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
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

// Two set-ups, 3 mm high at the end against 99.497.
const QStringList kBook{u"仮|1.500|101.500||100.000"_s, u"TP1|1.100|100.350|2.250|99.250"_s,
                        u"0|||1.200|99.150"_s, u"TP2|0.800|100.000|1.150|99.200"_s,
                        u"1|||0.500|99.500"_s};
const QStringList kReturn{u"1|1.000|100.500||99.500"_s, u"TP2|1.000|100.199|1.301|99.199"_s,
                          u"仮|||0.200|99.999"_s};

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

bool IsFifo(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

class TestOutputs : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void outputsThatCannotTakeTheResult_data();
    void outputsThatCannotTakeTheResult();

  private:
    QTemporaryDir dir_;
};

void TestOutputs::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(SaveBook(dir_.filePath(u"book.ldb"_s), kBook));
    QVERIFY(SaveBook(dir_.filePath(u"return.ldb"_s), kReturn));
    QVERIFY(QFile::copy(DataDir() + u"/gsi/bf-gsi8.gsi"_s, dir_.filePath(u"day.gsi"_s)));
}

void TestOutputs::outputsThatCannotTakeTheResult_data() {
    // BOOK, RETURN and GSI stand for the inputs; FIFO.xxx for a FIFO made with that name, LINK
    // for a second hard link of the GSI file. With "closed pipe" standard output has no reader.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("closedPipe");
    QTest::addColumn<QString>("said");

    const QString fifo = u"そこにあるのは普通のファイルではありません（名前付きパイプ）"_s;
    QTest::newRow("export to a FIFO as CSV")
        << QStringList{u"export"_s, u"BOOK"_s, u"FIFO.csv"_s} << false << fifo;
    QTest::newRow("export to a FIFO as Excel")
        << QStringList{u"export"_s, u"BOOK"_s, u"FIFO.xlsx"_s} << false << fifo;
    QTest::newRow("import to a FIFO")
        << QStringList{u"import"_s, u"GSI"_s, u"FIFO.ldb"_s} << false << fifo;
    QTest::newRow("import onto a hard link of its input")
        << QStringList{u"import"_s, u"GSI"_s, u"LINK"_s} << false
        << u"書き込み先が読み込む GSI ファイルと同じです"_s;

    const QString pipe = u"標準出力に書き込めません: 出力先のパイプが閉じられています"_s;
    QTest::newRow("check, closed pipe") << QStringList{u"check"_s, u"BOOK"_s} << true << pipe;
    QTest::newRow("check --adjust, closed pipe")
        << QStringList{u"check"_s,          u"BOOK"_s,        u"--closing-gh"_s,
                       u"99.497"_s,         u"--length-km"_s, u"1"_s,
                       u"--allowance-mm"_s, u"10"_s,          u"--adjust"_s}
        << true << pipe;
    QTest::newRow("compare, closed pipe")
        << QStringList{u"compare"_s, u"BOOK"_s,    u"RETURN"_s, u"--length-km"_s,
                       u"1"_s,       u"--class"_s, u"3"_s}
        << true << pipe;
    QTest::newRow("import --list, closed pipe")
        << QStringList{u"import"_s, u"GSI"_s, u"--list"_s} << true << pipe;
    QTest::newRow("import, closed pipe")
        << QStringList{u"import"_s, u"GSI"_s, u"OUT.ldb"_s} << true << pipe;
    QTest::newRow("export --help, closed pipe")
        << QStringList{u"export"_s, u"--help"_s} << true << pipe;
    QTest::newRow("--version, closed pipe") << QStringList{u"--version"_s} << true << pipe;
}

void TestOutputs::outputsThatCannotTakeTheResult() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, closedPipe);
    QFETCH(QString, said);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QString fifo;
    for (QString& argument : arguments) {
        if (argument == u"BOOK") {
            argument = dir_.filePath(u"book.ldb"_s);
        } else if (argument == u"RETURN") {
            argument = dir_.filePath(u"return.ldb"_s);
        } else if (argument == u"GSI") {
            argument = dir_.filePath(u"day.gsi"_s);
        } else if (argument.startsWith(u"FIFO.")) {
            argument = fifo = out.filePath(argument);
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        } else if (argument == u"LINK") {
            argument = out.filePath(u"link.ldb"_s);
            QCOMPARE(::link(QFile::encodeName(dir_.filePath(u"day.gsi"_s)).constData(),
                            QFile::encodeName(argument).constData()),
                     0);
        } else if (argument.startsWith(u"OUT.")) {
            argument = out.filePath(argument);
        }
    }
    const QByteArray gsi = ReadAll(dir_.filePath(u"day.gsi"_s));
    ProcessOptions options;
    options.stdoutClosedPipe = closedPipe;
    const ProcessRun run = RunKovanta(arguments, options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // Japanese only: the system's own words are not passed on.
    QVERIFY2(!run.err.contains(u"Broken pipe"_s), qPrintable(run.err));
    // The FIFO stays a FIFO, and the input is as it was.
    if (!fifo.isEmpty())
        QVERIFY(IsFifo(fifo));
    QCOMPARE(ReadAll(dir_.filePath(u"day.gsi"_s)), gsi);
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
