// The command line: the program run as a user runs it for help, the version, usage errors and
// export (with no display at all), and a file given at start opening in the viewer exactly as
// OPEN on the main screen opens it.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "childprocess.h"
#include "formats/export.h"
#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

ProcessOptions ToDevFull() {
    ProcessOptions options;
    options.stdoutFile = u"/dev/full"_s;
    return options;
}

// The program with a code page 932 converter that fails, preloaded.
ProcessOptions WithBrokenCp932() {
    ProcessOptions options;
    options.environment.emplace_back(u"LD_PRELOAD"_s, QStringLiteral(KOVANTA_BROKEN_CP932));
    // A program built with AddressSanitizer refuses to start when another library is preloaded
    // before its runtime, unless told that this is meant.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += QLatin1String(asan.isEmpty() ? "" : ":") + u"verify_asan_link_order=0"_s;
    options.environment.emplace_back(u"ASAN_OPTIONS"_s, asan);
    return options;
}

QString Job() {
    return DataDir() + u"/job.ldb"_s;
}

// What a start left on the screen.
struct Outcome {
    QStringList messages;
    bool viewer = false;
    bool main = false;
    bool splash = false;
    QString jobName;
    QString viewerLabel;
    QStringList viewerRows;
};

Outcome Observe(Session& s) {
    Flush();
    Outcome o;
    o.messages = s.dialogs.messages;
    o.viewer = s.program.IsLoaded(ScreenId::Viewer);
    o.main = s.program.IsLoaded(ScreenId::Main);
    o.splash = s.program.IsLoaded(ScreenId::Splash);
    o.jobName = s.program.ViewerJobName;
    if (Form* viewer = s.program.Loaded(ScreenId::Viewer)) {
        o.viewerLabel = Caption(viewer, "Label3");
        const FieldBook& book = s.program.ViewerBook();
        for (qsizetype r = 0; r < book.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < kFieldBookColumns; ++c) cells << book.Text(r, c);
            o.viewerRows << cells.join(u'|');
        }
    }
    return o;
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();

    void helpAndVersionNeedNoDisplay();
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void fileNamedLikeAnOptionAfterTwoDashes();
    void outputThatCannotBeWrittenExitsWithTwo_data();
    void outputThatCannotBeWrittenExitsWithTwo();
    void missingCodePageConverterIsAnError_data();
    void missingCodePageConverterIsAnError();
    void exportWritesTheFile_data();
    void exportWritesTheFile();
    void exportFailuresExitWithTwo_data();
    void exportFailuresExitWithTwo();
    void exportNeverReplacesItsInput_data();
    void exportNeverReplacesItsInput();
    void aFileSizeLimitIsToldLikeAFullDisk();

    void fileGivenOpensAsOpenDoes_data();
    void fileGivenOpensAsOpenDoes();
    void relativePathBecomesTheFullPath();
    void endOnTheViewerLeadsToTheMainScreen();
    void programStaysUpWithAFile();

  private:
    QTemporaryDir dir_;
};

void TestCommandLine::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(QStringLiteral(KOVANTA_BINARY)), KOVANTA_BINARY);
}

// ---- No display -----------------------------------------------------------------------------

void TestCommandLine::helpAndVersionNeedNoDisplay() {
    for (const QString& option : {u"--help"_s, u"-h"_s}) {
        const ProcessRun help = RunKovanta({option});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(u"[FILE.ldb]"_s), qPrintable(help.out));
        QVERIFY2(help.out.contains(u"kovanta export FILE.ldb OUT.csv"_s), qPrintable(help.out));
        QVERIFY2(help.err.isEmpty(), qPrintable(help.err));
    }
    for (const QString& option : {u"--version"_s, u"-v"_s}) {
        const ProcessRun version = RunKovanta({option});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, u"kovanta %1\n"_s.arg(QStringLiteral(KOVANTA_VERSION)));
    }
    const ProcessRun exportHelp = RunKovanta({u"export"_s, u"--help"_s});
    QCOMPARE(exportHelp.exitCode, 0);
    QVERIFY2(exportHelp.out.contains(u"--encoding"_s), qPrintable(exportHelp.out));
}

void TestCommandLine::usageErrorsExitWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << u"bogus"_s;
    QTest::newRow("unknown option before a file")
        << QStringList{u"-x"_s, Job()} << u"不明なオプションです: -x"_s;
    QTest::newRow("two files") << QStringList{Job(), u"other.ldb"_s} << u"other.ldb"_s;
    QTest::newRow("export without files") << QStringList{u"export"_s} << u"入力ファイル"_s;
    QTest::newRow("export without output") << QStringList{u"export"_s, Job()} << u"出力ファイル"_s;
    QTest::newRow("export with three files")
        << QStringList{u"export"_s, Job(), u"a.csv"_s, u"b.csv"_s} << u"出力ファイル"_s;
    QTest::newRow("export to an unknown format")
        << QStringList{u"export"_s, Job(), u"out.txt"_s} << u".csv か .xlsx"_s;
    QTest::newRow("unknown encoding")
        << QStringList{u"export"_s, Job(), u"out.csv"_s, u"--encoding"_s, u"latin1"_s}
        << u"latin1"_s;
    QTest::newRow("encoding for Excel")
        << QStringList{u"export"_s, Job(), u"out.xlsx"_s, u"--encoding"_s, u"cp932"_s} << u"CSV"_s;
    QTest::newRow("unknown export option")
        << QStringList{u"export"_s, Job(), u"out.csv"_s, u"--sheet"_s} << u"sheet"_s;
    // A file whose name starts with "-" reads as options: the message says how to give it.
    QTest::newRow("check a file named -dash.ldb")
        << QStringList{u"check"_s, u"-dash.ldb"_s} << u"kovanta check -- -dash.ldb"_s;
    QTest::newRow("export a file named -dash.ldb")
        << QStringList{u"export"_s, u"-dash.ldb"_s, u"out.csv"_s}
        << u"kovanta export -- -dash.ldb"_s;
    QTest::newRow("export option without its value")
        << QStringList{u"export"_s, Job(), u"out.csv"_s, u"--encoding"_s}
        << u"--encoding の後に値がありません"_s;
}

void TestCommandLine::usageErrorsExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QDir::setCurrent(dir_.path());
    const ProcessRun run = RunKovanta(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"使い方:"_s), qPrintable(run.err));
    // Japanese only, as the program speaks.
    for (const char* english : {"Usage", "Unknown", "Missing", "must", "needed"})
        QVERIFY2(!run.err.contains(QLatin1String(english)), qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    // Nothing was written.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{});
}

// What the hint of an unknown option says works: after --, a name starting with "-" is a file.
void TestCommandLine::fileNamedLikeAnOptionAfterTwoDashes() {
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QVERIFY(QFile::copy(Job(), dir.filePath(u"-dash.ldb"_s)));
    const ProcessRun plain = RunKovanta({u"check"_s, Job()});
    const ProcessRun dashed = RunKovanta({u"check"_s, u"--"_s, u"-dash.ldb"_s});
    QCOMPARE(dashed.exitCode, plain.exitCode);
    QVERIFY2(dashed.out.contains(u"-dash.ldb"_s), qPrintable(dashed.out + dashed.err));
    const ProcessRun exported = RunKovanta({u"export"_s, u"--"_s, u"-dash.ldb"_s, u"out.csv"_s});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QVERIFY(QFile::exists(dir.filePath(u"out.csv"_s)));
    QDir::setCurrent(dir_.path());
}

void TestCommandLine::outputThatCannotBeWrittenExitsWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("check") << QStringList{u"check"_s, Job()};
    QTest::newRow("check --help") << QStringList{u"check"_s, u"--help"_s};
    QTest::newRow("--help") << QStringList{u"--help"_s};
    QTest::newRow("--version") << QStringList{u"--version"_s};
    QTest::newRow("export --help") << QStringList{u"export"_s, u"--help"_s};
    QTest::newRow("compare --help") << QStringList{u"compare"_s, u"--help"_s};
    QTest::newRow("compare") << QStringList{u"compare"_s, Job(),        Job(), u"--length-km"_s,
                                            u"1"_s,       u"--class"_s, u"3"_s};
    QTest::newRow("import --help") << QStringList{u"import"_s, u"--help"_s};
    QTest::newRow("import --list")
        << QStringList{u"import"_s, DataDir() + u"/gsi/bffb-gsi16.gsi"_s, u"--list"_s};
}

void TestCommandLine::outputThatCannotBeWrittenExitsWithTwo() {
    QFETCH(QStringList, arguments);
    if (!QFileInfo(u"/dev/full"_s).exists())
        QSKIP("no /dev/full");
    const ProcessRun run = RunKovanta(arguments, ToDevFull());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"標準出力に書き込めません"_s), qPrintable(run.err));
    // The reason is the system's own (a full device).
    QVERIFY2(run.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(run.err));
}

void TestCommandLine::missingCodePageConverterIsAnError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("check") << QStringList{u"check"_s, Job()};
    QTest::newRow("export") << QStringList{u"export"_s, Job(), u"out.csv"_s};
    QTest::newRow("export cp932") << QStringList{u"export"_s, Job(), u"out.csv"_s, u"--encoding"_s,
                                                 u"cp932"_s};
}

void TestCommandLine::missingCodePageConverterIsAnError() {
    QFETCH(QStringList, arguments);
    QDir::setCurrent(dir_.path());
    const ProcessRun run = RunKovanta(arguments, WithBrokenCp932());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"CP932"_s) && run.err.contains(u"gconv"_s), qPrintable(run.err));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{});
}

void TestCommandLine::exportWritesTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("csv") << u"out.csv"_s << QStringList{}
                         << QByteArray("\xEF\xBB\xBF,BS,IH,FS,GH\r\nBM,1.500,101.500,,100.000\r\n");
    QTest::newRow("csv in utf-8 named")
        << u"out.csv"_s << QStringList{u"--encoding"_s, u"utf-8"_s} << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("csv in cp932") << u"OUT.CSV"_s << QStringList{u"--encoding"_s, u"cp932"_s}
                                  << QByteArray(",BS,IH,FS,GH\r\nBM,1.500,101.500,,100.000\r\n");
    QTest::newRow("xlsx") << u"現場.xlsx"_s << QStringList{} << QByteArray("PK\x03\x04");
}

void TestCommandLine::exportWritesTheFile() {
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, starts);
    const QString out = dir_.filePath(name);
    const ProcessRun run = RunKovanta(QStringList{u"export"_s, Job(), out} + options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QByteArray bytes = ReadAll(out);
    QVERIFY2(bytes.startsWith(starts), bytes.left(80).constData());
    // The same bytes as exporting the book from the program.
    const LdbOpenResult book = OpenLevelDatabase(Job());
    if (name.endsWith(u".csv"_s, Qt::CaseInsensitive))
        QCOMPARE(bytes,
                 EncodeCsv(book.cells, options.contains(u"cp932"_s) ? CsvEncoding::Cp932
                                                                    : CsvEncoding::Utf8WithBom)
                     .bytes);
    QFile::remove(out);
}

void TestCommandLine::exportFailuresExitWithTwo_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing input") << u"no-such.ldb"_s << u"out.csv"_s << u"見つかりません"_s;
    QTest::newRow("input not a level database")
        << u"not-text.ldb"_s << u"out.csv"_s << u"ファイルではありません"_s;
    QTest::newRow("input cut short") << u"short.ldb"_s << u"out.xlsx"_s << u"途中で切れています"_s;
    QTest::newRow("input cut inside its last line")
        << u"cut-line.ldb"_s << u"out.csv"_s << u"改行で終わっていない"_s;
    QTest::newRow("output folder missing")
        << u"job"_s << u"no/such/out.csv"_s << u"が見つかりません"_s;
    QTest::newRow("output is a folder") << u"job"_s << u"folder.csv"_s << u"フォルダです"_s;
    QTest::newRow("character without Shift_JIS form")
        << u"invalid.ldb"_s << u"out.csv"_s << u"U+FFFD"_s;
}

void TestCommandLine::exportFailuresExitWithTwo() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath(u"not-text.ldb"_s), QByteArray("\x00\x01\x02\x03", 4)));
    QVERIFY(WriteAll(dir.filePath(u"short.ldb"_s), "\r\nBS\r\nIH\r\nFS\r\nGH\r\nBM\r\n1.500\r\n"));
    QVERIFY(WriteAll(dir.filePath(u"cut-line.ldb"_s),
                     "\r\nBS\r\nIH\r\nFS\r\nGH\r\nBM\r\n1.500\r\n101.500\r\n\r\n100.00"));
    QVERIFY(WriteAll(dir.filePath(u"invalid.ldb"_s),
                     "\r\nBS\r\nIH\r\nFS\r\nGH\r\nB\x80M\r\n1.500\r\n101.500\r\n\r\n100.000\r\n"));
    QVERIFY(QDir(dir.path()).mkdir(u"folder.csv"_s));
    const QString in = input == u"job"_s ? Job() : dir.filePath(input);
    const QString out = dir.filePath(output);
    QStringList arguments{u"export"_s, in, out};
    // Bytes that are no code page 932 show as U+FFFD, which Shift_JIS cannot carry back.
    if (input == u"invalid.ldb"_s)
        arguments << u"--encoding"_s << u"cp932"_s;
    const ProcessRun run = RunKovanta(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY(!QFileInfo(out).isFile());
}

void TestCommandLine::exportNeverReplacesItsInput_data() {
    QTest::addColumn<QString>("output");  // how the output names the input
    QTest::newRow("the same name") << u"same"_s;
    QTest::newRow("another spelling") << u"dotted"_s;
    QTest::newRow("a symbolic link to it") << u"symlink"_s;
    QTest::newRow("a hard link to it") << u"hardlink"_s;
}

void TestCommandLine::exportNeverReplacesItsInput() {
    // A level database named .csv exported onto itself would be replaced by its own CSV.
    QFETCH(QString, output);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"book.csv"_s);
    const QByteArray bytes = ReadAll(Job());
    QVERIFY(WriteAll(input, bytes));
    QString out = input;
    if (output == u"dotted"_s)
        out = dir.path() + u"/./book.csv"_s;
    else if (output == u"symlink"_s)
        QVERIFY(QFile::link(input, out = dir.filePath(u"link.csv"_s)));
    else if (output == u"hardlink"_s)
        QCOMPARE(::link(QFile::encodeName(input).constData(),
                        QFile::encodeName(out = dir.filePath(u"hard.csv"_s)).constData()),
                 0);
    const ProcessRun run = RunKovanta({u"export"_s, input, out});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"読み込んだ元のファイル"_s), qPrintable(run.err));
    QCOMPARE(ReadAll(input), bytes);
    QVERIFY(QFileInfo(out).isSymLink() || output != u"symlink"_s);
}

void TestCommandLine::aFileSizeLimitIsToldLikeAFullDisk() {
    // Under `ulimit -f` a write past the limit must fail with a message, not kill the program.
    QTemporaryDir dir;
    QByteArray book = "\r\nBS\r\nIH\r\nFS\r\nGH\r\nBM\r\n1.500\r\n101.500\r\n\r\n100.000\r\n";
    for (int i = 1; i <= 400; ++i)
        book += QByteArray::number(i) + "\r\n\r\n\r\n1.234\r\n100.266\r\n";
    const QString input = dir.filePath(u"long.ldb"_s);
    QVERIFY(WriteAll(input, book));
    for (const QString& name : {u"out.csv"_s, u"out.xlsx"_s}) {
        QProcess process;
        process.setChildProcessModifier([] {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 2048;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QStringLiteral(KOVANTA_BINARY), {u"export"_s, input, dir.filePath(name)});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains(u"上限"_s), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir.filePath(name)));
    }
}

// ---- Starting with a file -------------------------------------------------------------------

void TestCommandLine::fileGivenOpensAsOpenDoes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a job") << u"job"_s << true;
    QTest::newRow("Japanese names") << u"kari"_s << true;
    QTest::newRow("cut short") << u"short.ldb"_s << true;
    QTest::newRow("invalid bytes") << u"invalid.ldb"_s << true;
    QTest::newRow("missing") << u"no-such.ldb"_s << false;
    QTest::newRow("a folder") << u"folder.ldb"_s << false;
    QTest::newRow("empty") << u"empty.ldb"_s << false;
    QTest::newRow("not text") << u"not-text.ldb"_s << false;
}

void TestCommandLine::fileGivenOpensAsOpenDoes() {
    QFETCH(QString, file);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QVERIFY(
        WriteAll(dir.filePath(u"short.ldb"_s),
                 "\r\nBS\r\nIH\r\nFS\r\nGH\r\nBM\r\n1.500\r\n101.500\r\n\r\n100.000\r\nTP\r\n"));
    QVERIFY(WriteAll(dir.filePath(u"invalid.ldb"_s),
                     "\r\nBS\r\nIH\r\nFS\r\nGH\r\nB\x80M\r\n1.500\r\n101.500\r\n\r\n100.000\r\n"));
    QVERIFY(WriteAll(dir.filePath(u"empty.ldb"_s), QByteArray()));
    QVERIFY(WriteAll(dir.filePath(u"not-text.ldb"_s), QByteArray("\x00\x01\x02\x03", 4)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder.ldb"_s));
    const QString path = file == u"job"_s    ? Job()
                         : file == u"kari"_s ? DataDir() + u"/kari-job.ldb"_s
                                             : dir.filePath(file);

    Session started;
    started.program.StartWithFile(path);
    const Outcome atStart = Observe(started);

    Session opened;
    opened.program.Show(ScreenId::Main);
    opened.dialogs.AnswerFile(path);
    Click(opened.program.Loaded(ScreenId::Main), "SSCommand3");  // OPEN
    const Outcome byOpen = Observe(opened);

    QCOMPARE(atStart.messages, byOpen.messages);
    QCOMPARE(atStart.viewer, opens);
    QCOMPARE(byOpen.viewer, opens);
    QCOMPARE(atStart.viewerRows, byOpen.viewerRows);
    QCOMPARE(atStart.viewerLabel, byOpen.viewerLabel);
    // The viewer is named after the file only once the file has been read.
    QCOMPARE(atStart.jobName, opens ? path : QString());
    // No splash on the way; the main screen only when there is nothing to show.
    QVERIFY(!atStart.splash);
    QCOMPARE(atStart.main, !opens);
    QCOMPARE(byOpen.main, !opens);
    if (!opens)
        QCOMPARE(atStart.messages.size(), 1);
}

void TestCommandLine::relativePathBecomesTheFullPath() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(DataDir()));
    Session s;
    s.program.StartWithFile(u"./job.ldb"_s);
    QDir::setCurrent(before);
    const Outcome o = Observe(s);
    QVERIFY(o.viewer);
    QCOMPARE(o.jobName, QDir::cleanPath(DataDir() + u"/job.ldb"_s));
    QCOMPARE(o.viewerLabel, o.jobName);
    QCOMPARE(o.viewerRows.size(), 6);
    QVERIFY(o.messages.isEmpty());
}

void TestCommandLine::endOnTheViewerLeadsToTheMainScreen() {
    Session s;
    s.program.StartWithFile(Job());
    Flush();
    Click(s.program.Loaded(ScreenId::Viewer), "SSCommand2");  // END
    Flush();
    QVERIFY(!s.program.IsLoaded(ScreenId::Viewer));
    QVERIFY(s.program.IsLoaded(ScreenId::Main));
    QVERIFY(!s.program.HasEnded());
    // and from there a new job starts as always.
    StartJob(s.program, u"next"_s);
    Flush();
    QVERIFY(s.program.IsLoaded(ScreenId::FieldBook));
    QCOMPARE(s.program.JobName, u"next"_s);
}

void TestCommandLine::programStaysUpWithAFile() {
    // The real program with a file name: it takes the name as a file to show, not as a usage
    // error, and keeps running until END.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KOVANTA_BINARY), {Job()});
    QVERIFY(process.waitForStarted());
    const bool ended = process.waitForFinished(2000);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    process.kill();
    process.waitForFinished();
    QVERIFY2(!ended, qPrintable(err));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
