// `kovanta network` as a user runs it: the built program as a child process with no display, on
// books saved by the program, network files, and a GSI file; the report, the exit codes, the
// CSV files, and what is refused.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "childprocess.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

using namespace kovanta;
using namespace Qt::StringLiterals;
using namespace kovanta::test;

namespace {

// Saves a header and rows "name|BS|IH|FS|GH".
bool SaveBook(const QString& path, const QStringList& rows) {
    // The header row is an empty name cell followed by BS, IH, FS and GH. Each data row is split
    // on '|', and parts.value(c) gives an empty string for a missing column, so a short row
    // becomes empty cells. Success is what SaveLevelDatabase reports as Ok.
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

// True only when the file opens and every byte is written. A short write counts as failure.
bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so the comparison that follows fails
// instead of the test stopping.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A to B over TP1, +0.200 m, two set-ups; back from B (taken as 50 m), −0.199 m.
const QStringList kOut{u"A|1.500|11.500||10.000"_s, u"TP1|1.200|12.200|0.500|11.000"_s,
                       u"B|||2.000|10.200"_s};
const QStringList kBack{u"B|2.001|52.001||50.000"_s, u"TP1|0.498|51.299|1.200|50.801"_s,
                        u"A|||1.498|49.801"_s};

}  // namespace

class TestNetworkCommand : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void adjusts_data();
    void adjusts();
    void writesHeightsAndLines();
    void excludedSuspect();
    void refused_data();
    void refused();

  private:
    // Every input and output of these tests lives inside dir_, which is shared by all slots.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Writes every input file the later slots read. The books are saved under plain names; the rows
// add "@km" to a path to give a book's length, and plain out.ldb is refused for having no
// distance.
void TestNetworkCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(SaveBook(Path(u"out.ldb"_s), kOut));
    QVERIFY(SaveBook(Path(u"back.ldb"_s), kBack));
    // A row whose GH does not follow from its readings.
    QVERIFY(SaveBook(Path(u"wrong.ldb"_s), {u"A|1.500|11.500||10.000"_s, u"B|||2.000|9.600"_s}));
    // Only this file has a header row (start, end, height difference in m, distance in km); the
    // other CSV files start directly with data.
    QVERIFY(WriteText(Path(u"mikhail.csv"_s),
                      "始点,終点,高低差(m),距離(km)\n"
                      "A,B,25.42,18.1\nB,C,10.34,9.4\nC,A,-35.20,14.2\nB,D,-15.54,17.6\n"
                      "D,E,21.32,13.5\nE,C,4.82,9.9\nE,A,-31.02,13.8\nC,D,-26.11,14.0\n"));
    // P from four fixed points over 1 km lines, the line from E 20 mm off.
    QVERIFY(WriteText(Path(u"blunder.csv"_s),
                      "A,P,0.500,1\nP,B,0.500,1\nC,P,-1.500,1\nE,P,-2.480,1\n"));
    // Row 2's third cell has a letter O in place of a zero, so it is not a number.
    QVERIFY(WriteText(Path(u"bad-cell.csv"_s), "A,B,1.000,1\nB,C,1.0O0,1\n"));
    // The second line starts and ends at B.
    QVERIFY(WriteText(Path(u"self.csv"_s), "A,B,1.000,1\nB,B,0.100,1\n"));
}

void TestNetworkCommand::adjusts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");  // patterns of whole lines of the report
    // The GSI fixture comes from the test data directory, not from dir_, so the file's own name
    // shows in the report lines.
    const QString gsi = QStringLiteral(KOVANTA_TEST_DATA "/gsi/two-lines.gsi");

    // There and back between A and B, 0.5 km each way: 往復差 +1 mm against 2.5·√0.5 = 1.8 mm;
    // B the mean, 10.1995 m; v = −0.5 mm both, [pvv] = 2·0.25/0.5 = 1, σ₀ = 1.00 mm/√km;
    // σ(B) = σ₀·√(1/(2/0.5)) = 0.5 mm.
    QTest::newRow("books there and back")
        << QStringList{Path(u"out.ldb@0.5"_s),
                       Path(u"back.ldb@0.5"_s),
                       u"--fix"_s,
                       u"A=10.000"_s,
                       u"--class"_s,
                       u"1"_s}
        << 0
        << QStringList{u"^\\s+1・2\\s+A → B\\s+\\+1\\s+0\\.5\\s+1\\.8\\s+合格$"_s,
                       u"^\\s+B\\s+10\\.1995\\s+0\\.5$"_s,
                       u"^\\s+単位重量当たりの標準偏差 σ₀ = 1\\.00 mm/√km（1級 許容 2 mm/√km）: "
                       u"合格$"_s,
                       u"^結果: すべての点検に合格しました$"_s};
    // Mikhail's Example 7.4 (see tests/core/tst_network.cpp): three loops and σ₀ fail 4級.
    QTest::newRow("network file")
        << QStringList{Path(u"mikhail.csv"_s), u"--fix"_s, u"A=800.000"_s, u"--class"_s, u"4"_s}
        << 1
        << QStringList{u"^\\s+B\\s+825\\.2206\\s+180\\.5$"_s,
                       u"^\\s+単位重量当たりの標準偏差 σ₀ = 63\\.58 mm/√km（4級 許容 20 mm/√km）: "
                       u"不合格$"_s,
                       u"^結果: 不合格の点検があります（環閉合差 3 件、σ₀、χ² 検定、過大誤差の"
                       u"疑い 2 路線）$"_s};
    // The GSI file's two lines, A→B +1.000 and B→A −1.001, one set-up each, weighted by
    // set-ups: B = 21.0005, σ₀ = √(2·0.25/1) = 0.71 mm per √set-up.
    QTest::newRow("GSI lines by set-ups")
        << QStringList{gsi,         u"--fix"_s,      u"A=20"_s, u"--weight"_s,
                       u"setups"_s, u"--sigma-mm"_s, u"1"_s}
        << 0
        << QStringList{u"^\\s+1\\s+two-lines\\.gsi 路線 1\\s+A\\s+B\\s+1\\.000\\s+—\\s+1$"_s,
                       u"^\\s+B\\s+21\\.0005\\s+0\\.5$"_s,
                       u"^\\s+単位重量当たりの標準偏差 σ₀ = 0\\.71 mm/√器械点$"_s};
    // The lengths the import sums from the sight distances (see tst_gsiimport.cpp): line 1
    // A→B +1.200 over 109.1111 m, line 2 (BFFB) B→A −1.201 over 78.502 m, weighted 1/S:
    // B = 100 + (1.200/0.1091111 + 1.201/0.078502) / (1/0.1091111 + 1/0.078502) = 101.20058,
    // v = +0.58 and +0.42 mm, [pvv] = 5.330, σ₀ = 2.31 mm/√km, σ(B) = σ₀/√[p] = 0.49 mm.
    const QString distances = QStringLiteral(KOVANTA_TEST_DATA "/gsi/distances-gsi16.gsi");
    QTest::newRow("GSI lines by their distances")
        << QStringList{distances + u":1,2"_s, u"--fix"_s, u"A=100"_s, u"--class"_s, u"2"_s} << 0
        << QStringList{
               u"^\\s+1\\s+distances-gsi16\\.gsi 路線 1\\s+A\\s+B\\s+1\\.200\\s+0\\.1091111\\s+2$"_s,
               u"^\\s+2\\s+distances-gsi16\\.gsi 路線 2\\s+B\\s+A\\s+-1\\.201\\s+0\\.078502\\s+1$"_s,
               u"^\\s+B\\s+101\\.2006\\s+0\\.5$"_s,
               u"^\\s+単位重量当たりの標準偏差 σ₀ = 2\\.31 mm/√km（2級 許容 5 mm/√km）: 合格$"_s};
    // A line recorded without distances is used when weighting by set-ups.
    QTest::newRow("GSI line without distances by set-ups")
        << QStringList{distances,    u"--fix"_s, u"A=100"_s, u"--weight=setups"_s,
                       u"--class"_s, u"2"_s}
        << 0
        << QStringList{u"^\\s+3\\s+distances-gsi16\\.gsi 路線 3\\s+A\\s+B\\s+1\\.199\\s+—\\s+1$"_s};
    // Chosen lines in the order given.
    QTest::newRow("GSI lines chosen")
        << QStringList{gsi + u":2,1"_s, u"--fix"_s, u"A=20"_s, u"--weight=setups"_s, u"--class=2"_s}
        << 0
        << QStringList{u"^\\s+1\\s+two-lines\\.gsi 路線 2\\s+B\\s+A\\s+-1\\.001\\s+—\\s+1$"_s,
                       u"^\\s+2\\s+two-lines\\.gsi 路線 1\\s+A\\s+B\\s+1\\.000\\s+—\\s+1$"_s};
}

// Standard error must stay empty even when the exit code is 1, because failed checks are reported
// and not refused. With MultilineOption, ^ and $ match at line ends, so each pattern has to match
// one whole report line. A failure prints the pattern and then the full output.
void TestNetworkCommand::adjusts() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    const ProcessRun run = RunKovanta(QStringList{u"network"_s} + arguments);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    for (const QString& line : lines)
        QVERIFY2(
            QRegularExpression(line, QRegularExpression::MultilineOption).match(run.out).hasMatch(),
            qPrintable(line + u"\n---\n"_s + run.out));
}

// The same adjustment as the "books there and back" row, written to CSV. Each file starts with a
// U+FEFF byte-order mark and uses CRLF line ends, and the fixed point A leaves its σ cell empty.
void TestNetworkCommand::writesHeightsAndLines() {
    const QString heights = Path(u"heights.csv"_s);
    const QString lines = Path(u"lines.csv"_s);
    const ProcessRun run = RunKovanta(
        {u"network"_s, Path(u"out.ldb@0.5"_s), Path(u"back.ldb@0.5"_s), u"--fix"_s, u"A=10.000"_s,
         u"--class"_s, u"1"_s, u"--heights"_s, heights, u"--lines"_s, lines});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(ReadAll(heights),
             u"\uFEFF点名,標高(m),標準偏差(mm)\r\nA,10.0000,\r\nB,10.1995,0.5\r\n"_s.toUtf8());
    // v = −0.5 mm, q_vv = S·r = 0.25, w = −0.5/(2·0.5).
    QCOMPARE(ReadAll(lines),
             u"\uFEFF路線,始点,終点,高低差(m),距離(km),器械点数,調整高低差(m),残差(mm),w,判定\r\n"
             u"1,A,B,0.200,0.5,2,0.1995,-0.5,-0.50,合格\r\n"
             u"2,B,A,-0.199,0.5,2,-0.1995,-0.5,-0.50,合格\r\n"_s.toUtf8());
}

void TestNetworkCommand::excludedSuspect() {
    const QStringList common{Path(u"blunder.csv"_s),
                             u"--fix"_s,
                             u"A=10"_s,
                             u"--fix"_s,
                             u"B=11"_s,
                             u"--fix"_s,
                             u"C=12"_s,
                             u"--fix"_s,
                             u"E=13"_s,
                             u"--class"_s,
                             u"1"_s};
    const ProcessRun suspect = RunKovanta(QStringList{u"network"_s} + common);
    QCOMPARE(suspect.exitCode, 1);
    // P is the mean 10.505; v = +5, −5, +5, −15 mm, r = 3/4 each, w = v/(2·√0.75): line 4 the
    // suspect (−8.66), first among the residuals, and the rest fit exactly without it:
    // [pvv] − p·v²/r = 300 − 225/0.75 = 0.
    const QRegularExpression first(
        u"残差.*\\n.*\\n\\s+4\\s+E → P\\s+-2\\.4950\\s+-15\\.0\\s+0\\.750\\s+-8\\.66\\s+"
        u"過大誤差の疑い\\s+0\\.00 mm/√km\\n"_s);
    QVERIFY2(first.match(suspect.out).hasMatch(), qPrintable(suspect.out));

    const ProcessRun excluded =
        RunKovanta(QStringList{u"network"_s} + common + QStringList{u"--exclude"_s, u"4"_s});
    QVERIFY2(excluded.exitCode == 0, qPrintable(excluded.out + excluded.err));
    // The excluded line still appears with its own input figures, "—" in place of a result, and
    // the 除外 mark.
    QVERIFY(QRegularExpression(
                u"^\\s+4\\s+blunder\\.csv 4 行目\\s+E\\s+P\\s+-2\\.480\\s+1\\.0\\s+—\\s+除外$"_s,
                QRegularExpression::MultilineOption)
                .match(excluded.out)
                .hasMatch());
    QVERIFY(excluded.out.contains(u"路線（4 本、うち除外 1 本）"_s));
    // E is reached by line 4 alone: left out, and said so.
    QVERIFY(excluded.out.contains(u"除外した路線にだけある固定点（使っていません）: E\n"_s));
}

void TestNetworkCommand::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("usage");  // the usage follows the reason
    // This book holds a single line, which is why the "exclude beyond" row expects the range 1〜1.
    const QString book = Path(u"out.ldb@1"_s);
    const QStringList fixed{u"--fix"_s, u"A=10"_s, u"--class"_s, u"1"_s};
    QTest::newRow("no source") << fixed << u"路線のファイル (SOURCE) を指定してください"_s << true;
    QTest::newRow("no fixed point")
        << QStringList{book, u"--class"_s, u"1"_s}
        << u"固定点を --fix 点名=標高 で一つ以上指定してください"_s << true;
    QTest::newRow("neither class nor σ")
        << QStringList{book, u"--fix"_s, u"A=10"_s}
        << u"--class（水準測量の級）か --sigma-mm（単位重量当たりの標準偏差）を指定してください"_s
        << true;
    QTest::newRow("class 5") << QStringList{book, u"--fix"_s, u"A=10"_s, u"--class"_s, u"5"_s}
                             << u"--class は 1, 2, 3, 4, 簡易 のどれかにしてください: 5"_s << true;
    // The fixed options follow the source here, so --weight is checked along with an otherwise
    // valid command line.
    QTest::newRow("weight") << QStringList{book, u"--weight"_s, u"km"_s} + fixed
                            << u"--weight は distance か setups にしてください: km"_s << true;
    QTest::newRow("fix without height")
        << QStringList{book, u"--fix"_s, u"A"_s, u"--class"_s, u"1"_s}
        << u"--fix は 点名=標高 の形にしてください: A"_s << true;
    QTest::newRow("fix height no number")
        << QStringList{book, u"--fix"_s, u"A=1O"_s, u"--class"_s, u"1"_s}
        << u"--fix A の標高「1O」は数値ではありません"_s << true;
    QTest::newRow("σ zero") << QStringList{book, u"--fix"_s, u"A=10"_s, u"--sigma-mm"_s, u"0"_s}
                            << u"--sigma-mm の値「0」は 0 より大きい数値にしてください"_s << true;
    QTest::newRow("exclude beyond")
        << QStringList{book, u"--exclude"_s, u"2"_s} + fixed
        << u"--exclude の路線 2 はありません（路線は 1〜1 です）"_s << true;
    QTest::newRow("exclude no number") << QStringList{book, u"--exclude"_s, u"1,x"_s} + fixed
                                       << u"--exclude には路線の番号を , で区切って指定して"
                                          u"ください: 1,x"_s
                                       << true;
    QTest::newRow("report neither workbook nor PDF")
        << QStringList{book, u"--report"_s, Path(u"r.ods"_s)} + fixed
        << u"--report の拡張子は .xlsx か .pdf にしてください"_s << true;
    QTest::newRow("two outputs one file")
        << QStringList{book, u"--heights"_s, Path(u"x.csv"_s), u"--lines"_s, Path(u"x.csv"_s)} +
               fixed
        << u"同じファイルに二つの出力を書くことはできません"_s << true;
    // --class appears in the row and again in fixed, so it is given twice.
    QTest::newRow("option twice") << QStringList{book, u"--class"_s, u"2"_s} + fixed
                                  << u"--class が 2 回指定されています"_s << true;
    // Rows whose usage value is false are refused after the arguments have parsed: on files, their
    // contents or their paths. No usage text follows these.
    QTest::newRow("output is a source")
        << QStringList{Path(u"mikhail.csv"_s), u"--lines"_s, Path(u"mikhail.csv"_s)} + fixed
        << u"書き込み先が読み込むファイルと同じです"_s << false;
    QTest::newRow("missing file") << QStringList{Path(u"none.csv"_s)} + fixed
                                  << Path(u"none.csv"_s) + u" が見つかりません"_s << false;
    QTest::newRow("bad cell") << QStringList{Path(u"bad-cell.csv"_s)} + fixed
                              << u"bad-cell.csv の 2 行目: 3 列目（高低差(m)）が数値ではありま"
                                 u"せん: 「1.0O0」"_s
                              << false;
    QTest::newRow("line to itself")
        << QStringList{Path(u"self.csv"_s)} + fixed
        << u"路線 2（self.csv 2 行目）は始点と終点が同じ点「B」です"_s << false;
    // Without "@km" the book has no length, and distance is the weighting used when --weight is
    // not given.
    QTest::newRow("book without length")
        << QStringList{Path(u"out.ldb"_s)} + fixed
        << u"路線 1（out.ldb）には距離がないため、距離による重みでは使えません"_s << false;
    QTest::newRow("GSI line without distances")
        << QStringList{QStringLiteral(KOVANTA_TEST_DATA "/gsi/distances-gsi16.gsi")} + fixed
        << u"路線 3（distances-gsi16.gsi 路線 3）には距離がないため、距離による重みでは使えません"_s
        << false;
    QTest::newRow("book with a wrong row")
        << QStringList{Path(u"wrong.ldb@1"_s)} + fixed
        << u"wrong.ldb: 各行の検算に合わない行があります: 行 2  B  GH"_s << false;
    QTest::newRow("fixed point on no line") << QStringList{book, u"--fix"_s, u"Q=1"_s} + fixed
                                            << u"固定点「Q」はどの路線にもありません"_s << false;
}

// Every refusal exits 2 with a "kovanta network: " prefix and prints nothing on standard output.
// Whether the usage text follows must match the row exactly.
void TestNetworkCommand::refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QFETCH(bool, usage);
    const ProcessRun run = RunKovanta(QStringList{u"network"_s} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(u"kovanta network: "_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QCOMPARE(run.err.contains(u"使い方: kovanta network"_s), usage);
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestNetworkCommand)
#include "tst_networkcommand.moc"
