// The network file: what reads as lines (encodings, header, blank rows, quotes, the optional
// set-ups) and what is refused with its row and column.
#include <QTemporaryDir>
#include <QTest>

#include "formats/cp932.h"
#include "formats/networkfile.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// One line a row: "start end Δh S n source".
QStringList Lines(const NetworkFileResult& r) {
    // Lines turns each parsed line into one string, so a whole result can be checked with one
    // QCOMPARE. A missing length or set-up count prints as "-". As the expected rows show,
    // ToText(0) drops trailing zeros, so 1.000 prints as 1 and 0.100 as 0.1.
    QStringList out;
    for (const NetworkLine& l : r.lines)
        out << u"%1 %2 %3 %4 %5 %6"_s.arg(l.start, l.end, l.heightDifference.ToText(0),
                                          l.lengthKm ? l.lengthKm->ToText(0) : u"-"_s,
                                          l.setUps ? QString::number(*l.setUps) : u"-"_s, l.source);
    return out;
}

}  // namespace

class TestNetworkFile : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void readsFromDisk();
};

// The source column is the file name, then the row number counted from 1 over every physical row,
// header and blank rows included.
void TestNetworkFile::reads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QStringList two{u"BM1 BM2 1.2345 0.8 - net.csv 1 行目"_s,
                          u"BM2 BM1 -1.2351 0.8 - net.csv 2 行目"_s};
    QTest::newRow("plain") << "BM1,BM2,1.2345,0.8\nBM2,BM1,-1.2351,0.8\n"_ba << two;
    QTest::newRow("CR LF, no end") << "BM1,BM2,1.2345,0.8\r\nBM2,BM1,-1.2351,0.8"_ba << two;
    // The byte-order mark is dropped and the header row is skipped, but the header still counts as
    // row 1, so BM1 is "2 行目".
    QTest::newRow("byte-order mark and header")
        << "\xEF\xBB\xBF始点,終点,高低差(m),距離(km)\nBM1,BM2,1.2345,0.8\n"_ba
        << QStringList{u"BM1 BM2 1.2345 0.8 - net.csv 2 行目"_s};
    // Row numbers here: an empty row is 1 and a row of blanks is 2, so BM1 is row 3. Its "\r\r\n"
    // ends two rows (a lone CR, then CR LF), so BM2 is row 5, not 4.
    QTest::newRow("blank rows") << "\n  \nBM1,BM2,1.2345,0.8\r\r\nBM2,BM1,-1.2351,0.8\n\n"_ba
                                << QStringList{u"BM1 BM2 1.2345 0.8 - net.csv 3 行目"_s,
                                               u"BM2 BM1 -1.2351 0.8 - net.csv 5 行目"_s};
    // A header with other names is skipped too. An empty length and an empty fifth column each
    // leave the value unset, shown as "-".
    QTest::newRow("set-ups and an empty length")
        << "from,to,dh,km,n\nA,B,0.5,,12\nB,C,-0.25,1.5,\n"_ba
        << QStringList{u"A B 0.5 - 12 net.csv 2 行目"_s, u"B C -0.25 1.5 - net.csv 3 行目"_s};
    // Inside quotes a comma does not split fields and a doubled quote reads as one quote.
    QTest::newRow("quoted names") << "\"A,1\",\"B \"\"2\"\"\",1.000,2\n"_ba
                                  << QStringList{u"A,1 B \"2\" 1 2 - net.csv 1 行目"_s};
    // The same header and full-width names in code page 932 bytes read like the UTF-8 row that
    // follows, line numbering included.
    QTest::newRow("code page 932")
        << EncodeCp932(u"始点,終点,高低差(m),距離(km)\r\n水準点１,Ｐ２,0.100,1.0\r\n"_s).bytes
        << QStringList{u"水準点１ Ｐ２ 0.1 1 - net.csv 2 行目"_s};
    QTest::newRow("UTF-8 names") << "水準点１,Ｐ２,0.100,1.0\n"_ba
                                 << QStringList{u"水準点１ Ｐ２ 0.1 1 - net.csv 1 行目"_s};
}

// On failure, QVERIFY2 prints the parser's own error, so a broken case says why it was refused.
void TestNetworkFile::reads() {
    QFETCH(QByteArray, bytes);
    const NetworkFileResult r = ParseNetworkFile(bytes, u"net.csv"_s);
    QVERIFY2(r.Ok(), qPrintable(r.error));
    QTEST(Lines(r), "lines");
}

// Each message names the file and the row; a bad cell also names its column number and header and
// quotes its text in 「」.
void TestNetworkFile::refuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing column")
        << "A,B,1.0,1\nB,C,0.5\n"_ba
        << u"net.csv の 2 行目: 列が足りません（始点,終点,高低差(m),距離(km) の順に書き、"
           u"器械点数はその後に書けます）"_s;
    QTest::newRow("too many columns") << "A,B,1.0,1,3,x\n"_ba
                                      << u"net.csv の 1 行目: 列が多すぎます（始点,終点,"
                                         u"高低差(m),距離(km),器械点数 までです）"_s;
    QTest::newRow("not a number")
        << "A,B,1.0,1\nB,C,0.5m,1\n"_ba
        << u"net.csv の 2 行目: 3 列目（高低差(m)）が数値ではありません: 「0.5m」"_s;
    // The strict reading of stored numbers: no blanks, no exponent, no comma.
    QTest::newRow("blank in a number")
        << "A,B, 1.0,1\n"_ba
        << u"net.csv の 1 行目: 3 列目（高低差(m)）が数値ではありません: 「 1.0」"_s;
    QTest::newRow("length not a number")
        << "A,B,1.0,1e0\n"_ba
        << u"net.csv の 1 行目: 4 列目（距離(km)）が数値ではありません: 「1e0」"_s;
    QTest::newRow("negative length")
        << "A,B,1.0,-2\n"_ba << u"net.csv の 1 行目: 4 列目（距離(km)）が負の値です: 「-2」"_s;
    QTest::newRow("set-ups not whole")
        << "A,B,1.0,1,2.5\n"_ba
        << u"net.csv の 1 行目: 5 列目（器械点数）が 1 以上の整数ではありません: 「2.5」"_s;
    // An empty start name is quoted as an empty 「」.
    QTest::newRow("no start name")
        << "A,B,1.0,1\n,C,0.5,1\n"_ba
        << u"net.csv の 2 行目: 1 列目（始点）の点名がありません: 「」"_s;
    QTest::newRow("open quote") << "\"A,B,1.0,1\n"_ba
                                << u"net.csv の 1 行目: 引用符 \" が閉じていません"_s;
    // A file whose only row is its header, with a blank row after it, has no line to refuse by
    // row, so the message carries no row number.
    QTest::newRow("header only") << "始点,終点,高低差(m),距離(km)\n\n"_ba
                                 << u"net.csv に路線がありません"_s;
}

// A refusal leaves no lines at all, even when earlier rows were valid, as in "missing column",
// whose row 1 is sound.
void TestNetworkFile::refuses() {
    QFETCH(QByteArray, bytes);
    const NetworkFileResult r = ParseNetworkFile(bytes, u"net.csv"_s);
    QTEST(r.error, "error");
    QVERIFY(r.lines.empty());
}

// Read from disk, the source shows only the file name (網.csv). The not-found and folder messages
// carry the full path.
void TestNetworkFile::readsFromDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"網.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A,B,1.0,1\n");
    file.close();
    const NetworkFileResult r = ReadNetworkFile(path);
    QCOMPARE(Lines(r), QStringList{u"A B 1 1 - 網.csv 1 行目"_s});
    QCOMPARE(ReadNetworkFile(dir.filePath(u"none.csv"_s)).error,
             dir.filePath(u"none.csv"_s) + u" が見つかりません"_s);
    // A folder gets its own message rather than a read error.
    QCOMPARE(ReadNetworkFile(dir.path()).error, dir.path() + u" はフォルダーです"_s);
}

QTEST_APPLESS_MAIN(TestNetworkFile)
#include "tst_networkfile.moc"
