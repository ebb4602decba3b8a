// `kovanta network … --report OUT.xlsx` as a user runs it: the workbook of the network beside the
// report on standard output, read back by a real spreadsheet reader (openpyxl): its four sheets,
// figures as numbers and names as texts; an output that would replace an input is refused.
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "spreadsheetreader.h"

using namespace kovanta;
using namespace Qt::StringLiterals;
using namespace kovanta::test;

namespace {

bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestNetworkWorkbook : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void reportWorkbook();
    void reportNeverReplacesAnInput();
    void reportAsPdf();
};

// Mikhail and Gracie's Example 7.4 (see tests/core/tst_network.cpp), its points named as numbers
// the way many benchmarks are: 1001 fixed at 800.000 gives 1002 825.2206.
void TestNetworkWorkbook::reportWorkbook() {
    QTemporaryDir dir;
    const QString net = dir.filePath(u"net.csv"_s);
    QVERIFY(WriteText(net,
                      "1001,1002,25.42,18.1\n1002,1003,10.34,9.4\n1003,1001,-35.20,14.2\n"
                      "1002,1004,-15.54,17.6\n1004,1005,21.32,13.5\n1005,1003,4.82,9.9\n"
                      "1005,1001,-31.02,13.8\n1003,1004,-26.11,14.0\n"));
    const QString book = dir.filePath(u"網.xlsx"_s);
    const ProcessRun run = RunKovanta({u"network"_s, net, u"--fix"_s, u"1001=800.000"_s,
                                       u"--class"_s, u"4"_s, u"--report"_s, book});
    // σ₀ 63.58 mm/√km is beyond 4級's 20: a check fails, and the workbook is written all the same.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(u"825.2206"_s), qPrintable(run.out + run.err));

    bool python = false;
    const QString reader = PythonWithOpenpyxl(&python);
    if (reader.isEmpty())
        QSKIP(python ? kOpenpyxlMissing : kPythonMissing);
    QString error;
    const QJsonObject read = ReadBack(reader, ReadAs::Xlsx, book, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read[u"sheets"_s].toArray().toVariantList(),
             (QVariantList{u"路線"_s, u"往復差"_s, u"環"_s, u"成果"_s}));
    auto cell = [&](const QString& sheet, int row, int col) {
        return read[u"book"_s][sheet].toArray()[row].toArray()[col].toObject();
    };
    // A point named by a number stays a name; the line's number and its figures are numbers.
    QCOMPARE(cell(u"成果"_s, 2, 0)[u"v"_s].toString(), u"1002"_s);
    QCOMPARE(cell(u"成果"_s, 2, 0)[u"t"_s].toString(), u"str"_s);
    QCOMPARE(cell(u"成果"_s, 2, 1)[u"v"_s].toDouble(), 825.2206);
    QVERIFY(cell(u"成果"_s, 1, 2)[u"v"_s].isNull());  // the fixed point's σ
    QCOMPARE(cell(u"路線"_s, 3, 0)[u"v"_s].toInt(), 3);
    QCOMPARE(cell(u"路線"_s, 3, 1)[u"t"_s].toString(), u"str"_s);
    QCOMPARE(cell(u"路線"_s, 3, 3)[u"v"_s].toDouble(), -35.2);
    QCOMPARE(cell(u"路線"_s, 3, 3)[u"f"_s].toString(), u"0.000"_s);
    QCOMPARE(cell(u"路線"_s, 0, 9)[u"v"_s].toString(), u"判定"_s);
    // Four loops (8 lines, 5 points), every one of them judged by 4級's 20 mm√S.
    const QJsonArray loops = read[u"book"_s][u"環"_s].toArray();
    QCOMPARE(loops.size(), 5);
    for (int row = 1; row < loops.size(); ++row)
        QVERIFY(!cell(u"環"_s, row, 7)[u"v"_s].toString().isEmpty());
}

void TestNetworkWorkbook::reportNeverReplacesAnInput() {
    QTemporaryDir dir;
    const QString net = dir.filePath(u"net.xlsx.csv"_s);
    const QByteArray lines = "A,B,1.000,1\nB,A,-1.002,1\n";
    QVERIFY(WriteText(net, lines));
    const QString link = dir.filePath(u"same.xlsx"_s);
    QVERIFY(QFile::link(net, link));
    const ProcessRun run = RunKovanta(
        {u"network"_s, net, u"--fix"_s, u"A=10"_s, u"--class"_s, u"1"_s, u"--report"_s, link});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"読み込むファイルと同じです"_s), qPrintable(run.err));
    QFile file(net);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), lines);
}

// The report as a PDF, written without any display (the verb never opens one): the same lines
// as on standard output, read back from the file by pdftotext.
void TestNetworkWorkbook::reportAsPdf() {
    QTemporaryDir dir;
    const QString net = dir.filePath(u"net.csv"_s);
    QVERIFY(WriteText(net, "A,B,1.000,1\nB,C,2.000,1\nC,A,-3.003,1\n"));
    const QString pdf = dir.filePath(u"報告.pdf"_s);
    const ProcessRun run = RunKovanta(
        {u"network"_s, net, u"--fix"_s, u"A=10"_s, u"--class"_s, u"1"_s, u"--report"_s, pdf},
        {.environment = {{u"QT_QPA_PLATFORM"_s, {}}}});
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(run.err));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF-"));
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The loop A → B → C → A misses by −3 mm over three 1 km lines: each takes +1 mm, so B is
    // 11.0010 and C 13.0020 (σ₀ = √(3·1²/1) = 1.73 mm/√km), on paper as on standard output.
    QVERIFY2(run.out.contains(u"11.0010"_s) && run.out.contains(u"σ₀ = 1.73"_s),
             qPrintable(run.out));
    for (const QString& shown : {u"11.0010"_s, u"13.0020"_s, u"σ₀ = 1.73"_s, u"平均成果"_s})
        QVERIFY2(printed.contains(shown), qPrintable(shown + u"\n---\n"_s + printed));
}

QTEST_GUILESS_MAIN(TestNetworkWorkbook)
#include "tst_networkworkbook.moc"
