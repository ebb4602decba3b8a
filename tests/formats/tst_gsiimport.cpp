// Leica GSI files read into field books: the word reader, the set-ups of each method, the field
// book every fixture gives (every cell as text), the instrument check, and bad input refused with
// its line and word. The fixtures in tests/data/gsi are written by hand from the format's facts.
#include <QBuffer>
#include <QFile>
#include <QTest>

#include "formats/gsiformat.h"
#include "formats/gsiimport.h"
#include "testsupport.h"

using namespace kovanta;
using kovanta::test::DataDir;
using namespace Qt::StringLiterals;

namespace {

QString Fixture(const QString& name) {
    return DataDir() + u"/gsi/"_s + name;
}

// The rows after the header, one "name|BS|IH|FS|GH" text a row.
QStringList RowTexts(const CellTable& rows) {
    QStringList out;
    for (qsizetype row = 1; row < rows.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < 5; ++col) cells << rows.Text(row, col);
        out << cells.join(u'|');
    }
    return out;
}

Decimal Dec(QStringView text) {
    Decimal d;
    Decimal::Parse(text, &d);
    return d;
}

// One GSI-8 word: header, sign and eight data characters, right-aligned with zeros.
QByteArray W8(const char* header, const char* data, bool negative = false) {
    QByteArray value(data);
    return QByteArray(header) + (negative ? '-' : '+') + value.rightJustified(8, '0') + ' ';
}

}  // namespace

class TestGsiImport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void wordsAreReadByWidth();
    void usualLinesReadAsWordByWord_data();
    void usualLinesReadAsWordByWord();
    void pointNames_data();
    void pointNames();
    void values_data();
    void values();

    void fieldBookRows_data();
    void fieldBookRows();
    void handWorkedHeights();
    void instrumentCheck();
    void skippedWordsAreListed();
    void severalLines();
    void startHeightGivenOrRefused();
    void feetAreSaidNotConverted();

    void badInput_data();
    void badInput();
    void readInPieces_data();
    void readInPieces();
    void fileProblems();
};

void TestGsiImport::wordsAreReadByWidth() {
    // A text word with blanks and a Latin-1 letter in its data is one word, not three.
    const QByteArray bytes =
        "110001+0000A 1B 71....+Gr\xfc\xdf"
        "e x \r\n";
    const GsiParsed parsed = ParseGsi(bytes);
    QVERIFY2(parsed.ok, qPrintable(parsed.problem.Message()));
    QCOMPARE(parsed.blocks.size(), size_t(1));
    QCOMPARE(parsed.words.size(), size_t(2));
    QCOMPARE(parsed.words[0].index, 11);
    QCOMPARE(parsed.Data(parsed.words[0]).toString(), u"0000A 1B"_s);
    QCOMPARE(parsed.words[1].index, 71);
    QCOMPARE(parsed.Data(parsed.words[1]).toString(), u"Grüße x "_s);
    QCOMPARE(parsed.words[1].column, 17);

    // Two- and three-digit indexes, and 11/41 with their block numbers.
    const GsiParsed more =
        ParseGsi("410012+000000BF \n110013+00000001 83..58+00012345 331.08+00000001 \n");
    QVERIFY(more.ok);
    QCOMPARE(more.words[0].index, 41);
    QCOMPARE(more.words[2].index, 83);
    QCOMPARE(more.words[2].unit, QChar(u'8'));
    QCOMPARE(more.words[3].index, 331);
    QCOMPARE(more.blocks[1].line, 2);
}

void TestGsiImport::usualLinesReadAsWordByWord_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("GSI-16") << QByteArray(
        "*110012+000000000000T123 32...8+0000000002500000 331.08+0000000000141234 ");
    QTest::newRow("GSI-8") << QByteArray("410001+000000BF 110002+000000B1 83..10-00100000 ");
    QTest::newRow("GSI-8, the last word without its blank")
        << QByteArray("110002+000000B1 331.00+00001234");
}

// The usual lines are read by a shortcut that checks a word's header at once. Every character of
// a well-formed line changed to every byte in turn, it finds the very words, and refuses the same
// line for the same reason, as the careful reading word by word.
void TestGsiImport::usualLinesReadAsWordByWord() {
    QFETCH(QByteArray, line);
    int refused = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        for (int byte = 1; byte < 256; ++byte) {
            QByteArray changed = line;
            changed[at] = static_cast<char>(byte);
            // As the first line and as a later one (a problem reads differently in the first).
            for (const QByteArray& bytes : {changed + "\r\n", line + "\r\n" + changed + "\r\n"}) {
                GsiBlockReader usual(bytes);
                GsiBlockReader careful;
                careful.SetWordByWord(true);
                careful.Feed(bytes, true);
                qsizetype usualLine = 0;
                qsizetype carefulLine = 0;
                std::vector<GsiWord> a;
                std::vector<GsiWord> b;
                for (;;) {
                    const bool gotA = usual.Next(&usualLine, &a);
                    QCOMPARE(gotA, careful.Next(&carefulLine, &b));
                    if (!gotA)
                        break;
                    QCOMPARE(usualLine, carefulLine);
                    QCOMPARE(a.size(), b.size());
                    for (size_t i = 0; i < a.size(); ++i) {
                        QCOMPARE(a[i].index, b[i].index);
                        QCOMPARE(a[i].unit, b[i].unit);
                        QCOMPARE(a[i].negative, b[i].negative);
                        QCOMPARE(a[i].start, b[i].start);
                        QCOMPARE(a[i].data, b[i].data);
                        QCOMPARE(a[i].dataLength, b[i].dataLength);
                        QCOMPARE(a[i].column, b[i].column);
                    }
                }
                QCOMPARE(usual.Problem().Message(), careful.Problem().Message());
                refused += usual.Failed() ? 1 : 0;
            }
        }
    }
    // The changes reach the checks: many lines are refused, not just read as something else.
    QVERIFY(refused > line.size() * 100);
}

void TestGsiImport::pointNames_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("name");
    QTest::newRow("number") << u"0000000000000027"_s << u"27"_s;
    QTest::newRow("letter") << u"000000000000000G"_s << u"G"_s;
    QTest::newRow("zero inside kept") << u"00000A01"_s << u"A01"_s;
    QTest::newRow("all zeros") << u"00000000"_s << u"0"_s;
    QTest::newRow("blanks") << u"   BM 1 "_s << u"BM 1"_s;
}

void TestGsiImport::pointNames() {
    QFETCH(QString, data);
    QFETCH(QString, name);
    const QByteArray bytes = data.toLatin1();
    QCOMPARE(GsiPointName(QLatin1StringView(bytes)).toString(), name);
}

void TestGsiImport::values_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("value");  // empty: refused
    QTest::newRow("mm") << W8("331.00", "1234") << u"1.234"_s;
    QTest::newRow("0.1 mm") << W8("331.06", "12345") << u"1.2345"_s;
    QTest::newRow("0.01 mm") << W8("331.08", "123456") << u"1.23456"_s;
    QTest::newRow("1/1000 ft") << W8("331.01", "4321") << u"4.321"_s;
    QTest::newRow("1/10000 ft") << W8("331.07", "43215") << u"4.3215"_s;
    QTest::newRow("negative") << W8("83..58", "1", true) << u"-0.00001"_s;
    QTest::newRow("unknown unit") << W8("331.03", "1234") << QString();
    QTest::newRow("letters") << W8("331.00", "12a4") << QString();
}

void TestGsiImport::values() {
    QFETCH(QByteArray, word);
    QFETCH(QString, value);
    const GsiParsed parsed = ParseGsi(word);
    QVERIFY(parsed.ok);
    QString reason;
    const std::optional<Decimal> v = GsiValue(parsed, parsed.words[0], &reason);
    if (value.isEmpty()) {
        QVERIFY(!v);
        QVERIFY(!reason.isEmpty());
    } else {
        QVERIFY2(v, qPrintable(reason));
        QCOMPARE(v->ToText(0), value);
    }
}

void TestGsiImport::fieldBookRows_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("BF, GSI-8, mm")
        << u"bf-gsi8.gsi"_s << 1
        << QStringList{u"A01|1.234|101.234||100.000"_s, u"TP1|1.111|100.000|2.345|98.889"_s,
                       u"B02|||0.456|99.544"_s};
    // Means keep their extra decimal; the intermediate sight on 27 is a station row of the
    // first set-up, before the turning point.
    QTest::newRow("BFFB with intermediate, GSI-16, 0.01 mm")
        << u"bffb-gsi16.gsi"_s << 1
        << QStringList{u"BM1|1.523425|13.869095||12.34567"_s, u"27|||2.00001|11.869085"_s,
                       u"TP1|1.10001|13.981445|0.98766|12.881435"_s, u"G|||1.50001|12.481435"_s};
    // The second set-up reads F1 B1 B2 F2.
    QTest::newRow("aBFFB, GSI-8, 0.1 mm")
        << u"abffb-gsi8.gsi"_s << 1
        << QStringList{u"P1|1.00005|51.00005||50.0000"_s, u"P2|1.5000|50.49995|2.0001|48.99995"_s,
                       u"P3|||0.50005|49.9999"_s};
    QTest::newRow("first of two lines")
        << u"two-lines.gsi"_s << 1
        << QStringList{u"A|1.500|21.500||20.000"_s, u"B|||0.500|21.000"_s};
    QTest::newRow("feet") << u"feet-gsi8.gsi"_s << 1
                          << QStringList{u"BM|4.321|504.321||500.000"_s, u"X|||1.234|503.087"_s};
}

void TestGsiImport::fieldBookRows() {
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QStringList, rows);
    const GsiFile gsi = ReadGsiFile(Fixture(file));
    QVERIFY2(gsi.Ok(), qPrintable(gsi.problem.Message()));
    const GsiImport import = ImportGsiLine(gsi, line, std::nullopt);
    QVERIFY2(import.ok, qPrintable(import.problem.Message()));
    QCOMPARE(RowTexts(import.rows), rows);
    QCOMPARE(import.rows.Text(0, 1), u"BS"_s);
    QCOMPARE(import.rows.Text(0, 4), u"GH"_s);
}

void TestGsiImport::handWorkedHeights() {
    // bffb-gsi16.gsi worked out by hand, on paper, from its readings (0.01 mm, so five decimals):
    //   set-up 1: BS = (1.52341 + 1.52344) / 2 = 1.523425, IH = 12.34567 + 1.523425 = 13.869095
    //             point 27 (intermediate 2.00001): GH = 13.869095 − 2.00001 = 11.869085
    //             FS = (0.98765 + 0.98767) / 2 = 0.98766, TP1: GH = 13.869095 − 0.98766 = 12.881435
    //   set-up 2: BS = (1.10000 + 1.10002) / 2 = 1.10001, IH = 12.881435 + 1.10001 = 13.981445
    //             FS = (1.50002 + 1.50000) / 2 = 1.50001, G: GH = 13.981445 − 1.50001 = 12.481435
    //   check: ΣBS − ΣFS = 2.623435 − 2.48767 = 0.135765 = 12.481435 − 12.34567.
    //   station differences (B1 − F1) − (B2 − F2): 0.53576 − 0.53577 = −0.00001,
    //             −0.40002 − (−0.39998) = −0.00004; running sum −0.00005.
    const GsiFile gsi = ReadGsiFile(Fixture(u"bffb-gsi16.gsi"_s));
    QVERIFY(gsi.Ok());
    QCOMPARE(gsi.lines.size(), size_t(1));
    const GsiLevelLine& line = gsi.lines[0];
    QCOMPARE(line.HeightDifference(), Dec(u"0.135765"));
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    QVERIFY(import.ok);
    QCOMPARE(import.rows.Text(import.rows.Rows() - 1, 4), u"12.481435"_s);
    QCOMPARE(Dec(import.rows.Text(4, 4)) - Dec(import.rows.Text(1, 4)), Dec(u"0.135765"));
    // Both station differences and both running sums agree with the instrument's.
    QCOMPARE(import.stationDifferencesCompared, 4);
}

void TestGsiImport::instrumentCheck() {
    // The instrument gives G as 12.48147; the readings give 12.481435: 3.5 of its last digit
    // apart, so G is listed. TP1 (12.88144 against 12.881435) and 27 (11.86909 against
    // 11.869085) are half a digit apart, the instrument's own rounding, and are not.
    const GsiFile gsi = ReadGsiFile(Fixture(u"bffb-gsi16.gsi"_s));
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    QVERIFY(import.ok);
    QCOMPARE(import.heightsCompared, 3);
    QCOMPARE(import.disagreements.size(), size_t(1));
    const GsiDisagreement& d = import.disagreements[0];
    QCOMPARE(d.point, u"G"_s);
    QCOMPARE(d.line, 13);
    QCOMPARE(d.book, u"12.481435"_s);
    QCOMPARE(d.instrument, u"12.48147"_s);
    QCOMPARE(d.difference, u"-0.000035"_s);
    // The book keeps the heights from the readings, never the instrument's.
    QCOMPARE(import.rows.Text(4, 4), u"12.481435"_s);
    const QString report = GsiImportReportText(import, u"bffb-gsi16.gsi"_s);
    QVERIFY2(report.contains(u"13 行目  点 G  標高  帳簿 12.481435  器械 12.48147  差 -0.000035"_s),
             qPrintable(report));

    // A station difference that does not agree is listed too.
    QFile in(Fixture(u"bffb-gsi16.gsi"_s));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes.replace("571.08-0000000000000004", "571.08-0000000000000009");
    const GsiImport changed = ImportGsiLine(ReadGsi(bytes), 1, std::nullopt);
    QVERIFY(changed.ok);
    QCOMPARE(changed.disagreements.size(), size_t(2));
    QCOMPARE(changed.disagreements[1].what, GsiDisagreement::What::StationDifference);
    QCOMPARE(changed.disagreements[1].book, u"-0.00004"_s);
    QCOMPARE(changed.disagreements[1].instrument, u"-0.00009"_s);
}

void TestGsiImport::skippedWordsAreListed() {
    const GsiFile gsi = ReadGsiFile(Fixture(u"bffb-gsi16.gsi"_s));
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    QVERIFY(import.ok);
    QMap<int, qsizetype> words;
    qsizetype remarkBlocks = 0;
    for (const GsiSkipped& s : import.skipped) {
        if (s.wholeBlock)
            remarkBlocks += s.index == 71 ? s.count : 0;
        else
            words[s.index] = s.count;
    }
    QCOMPARE(remarkBlocks, 1);
    QCOMPARE(words.value(32), 9);
    QCOMPARE(words.value(390), 1);
    QCOMPARE(words.value(573), 1);
    QVERIFY(!words.contains(331));
    QVERIFY(!words.contains(83));
    const QString report = GsiImportReportText(import, u"x.gsi"_s);
    QVERIFY2(report.contains(u"ワード 71 で始まるブロック"_s), qPrintable(report));
    QVERIFY2(report.contains(u"ワード 32（水平距離） 9 個（最初は 3 行目）"_s), qPrintable(report));
}

void TestGsiImport::severalLines() {
    const GsiFile gsi = ReadGsiFile(Fixture(u"two-lines.gsi"_s));
    QVERIFY(gsi.Ok());
    QCOMPARE(gsi.lines.size(), size_t(2));
    QCOMPARE(gsi.lines[1].number, 2);
    QCOMPARE(gsi.lines[1].fileLine, 6);
    QCOMPARE(GsiLineListText(gsi),
             u"路線 1  BF  A → B  器械点 1  読み取り 2  高低差 +1.000 m\n"
             "路線 2  BF  B → A  器械点 1  読み取り 2  高低差 -1.001 m\n"_s);
    const GsiImport missing = ImportGsiLine(gsi, 3, std::nullopt);
    QVERIFY(!missing.ok);
    QVERIFY(missing.problem.Message().contains(u"1〜2"_s));
}

void TestGsiImport::startHeightGivenOrRefused() {
    const GsiFile gsi = ReadGsiFile(Fixture(u"two-lines.gsi"_s));
    // The return run has no height of its start point: refused until one is given.
    const GsiImport refused = ImportGsiLine(gsi, 2, std::nullopt);
    QVERIFY(!refused.ok);
    QVERIFY(refused.rows.Rows() == 0 || refused.rows.Rows() == 1);
    QVERIFY2(refused.problem.Message().contains(u"開始点「B」の標高"_s),
             qPrintable(refused.problem.Message()));
    const GsiImport given = ImportGsiLine(gsi, 2, Dec(u"21"));
    QVERIFY(given.ok);
    QCOMPARE(RowTexts(given.rows),
             (QStringList{u"B|0.700|21.700||21.000"_s, u"A|||1.701|19.999"_s}));
    QVERIFY(given.startGhGiven);
    // A height given finer than the readings, or of more digits than a reading ever has, is
    // carried exactly all the same.
    QCOMPARE(RowTexts(ImportGsiLine(gsi, 2, Dec(u"21.00000000000001")).rows),
             (QStringList{u"B|0.700|21.70000000000001||21.00000000000001"_s,
                          u"A|||1.701|19.99900000000001"_s}));
    QCOMPARE(RowTexts(ImportGsiLine(gsi, 2, Dec(u"12345678901234567890.5")).rows),
             (QStringList{u"B|0.700|12345678901234567891.200||12345678901234567890.500"_s,
                          u"A|||1.701|12345678901234567889.499"_s}));
    // Given where the file has one, the given height is taken and the report shows both.
    const GsiImport both = ImportGsiLine(gsi, 1, Dec(u"20.5"));
    QVERIFY(both.ok);
    QCOMPARE(both.rows.Text(1, 4), u"20.500"_s);
    QVERIFY(
        GsiImportReportText(both, u"f"_s).contains(u"20.500（指定の値。ファイルの値は 20.000）"_s));
}

void TestGsiImport::feetAreSaidNotConverted() {
    const GsiImport import =
        ImportGsiLine(ReadGsiFile(Fixture(u"feet-gsi8.gsi"_s)), 1, std::nullopt);
    QVERIFY(import.ok);
    QVERIFY(import.feet);
    QVERIFY(GsiImportReportText(import, u"f"_s).contains(u"フィート"_s));
}

void TestGsiImport::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("word");    // part of the message
    QTest::addColumn<QString>("reason");  // part of the message

    const QByteArray start =
        W8("410001", "BF") + "\r\n" + W8("110002", "A") + W8("83..10", "100") + "\r\n";
    const QByteArray back = W8("110003", "A") + W8("331.00", "1000") + "\r\n";
    const QByteArray fore = W8("110004", "B") + W8("332.00", "500") + "\r\n";

    QTest::newRow("word not a number") << start + W8("110003", "A") + W8("331.00", "1x00") + "\r\n"
                                       << 3 << u"331.00+00001x00"_s << u"数値ではありません"_s;
    QTest::newRow("unknown unit") << start + W8("110003", "A") + W8("331.04", "1000") + "\r\n"
                                  << 3 << u"331.04+00001000"_s << u"単位「4」が不明"_s;
    QTest::newRow("intermediate outside a set-up")
        << start + W8("110003", "C") + W8("333.00", "1000") + "\r\n"
        << 3 << u"333.00"_s << u"器械点の外の読み取り"_s;
    QTest::newRow("B2 before any B1") << start + W8("110003", "A") + W8("335.00", "1000") + "\r\n"
                                      << 3 << u"335.00"_s << u"器械点の外の読み取り"_s;
    QTest::newRow("backsight after backsight")
        << start + back + back << 4 << u"331.00+00001000"_s << u"前視 F1がないまま、次の器械点"_s;
    QTest::newRow("line cut short")
        << start + back + fore + back << 5 << u"331.00+00001000"_s << u"路線が途中で切れています"_s;
    QTest::newRow("BFFB set-up without its second readings")
        << W8("410001", "BFFB") + "\r\n" + W8("110002", "A") + W8("83..10", "100") + "\r\n" + back +
               fore
        << 4 << u"332.00+00000500"_s << u"後視 B2、前視 F2がないまま路線が終わっています"_s;
    // GSI-16 holds sixteen digits; a staff reading beyond 2^31 of its unit (21 km) is no reading.
    QTest::newRow("reading beyond any staff")
        << QByteArray(
               "*410001+00000000000000BF \r\n"
               "*110002+000000000000000A 331.08+0000002147483648 \r\n")
        << 2 << u"331.08+0000002147483648"_s << u"読み取りの値が大きすぎます"_s;
    QTest::newRow("GSI-8 and GSI-16 mixed")
        << start + "*110003+000000000000000A 331.00+0000000000001000 \r\n"
        << 3 << u"*110003+000000000000000A"_s << u"GSI-8 と GSI-16"_s;
    QTest::newRow("metres and feet mixed")
        << start + W8("110003", "A") + W8("331.01", "1000") + "\r\n"
        << 3 << u"331.01"_s << u"メートルとフィート"_s;
    QTest::newRow("word cut short") << start + "110003+0000000A 331.00+0000\r\n"
                                    << 3 << u"331.00+0000"_s << u"途中で切れています"_s;
    QTest::newRow("word of another width")
        << start + "110003+0000000A0 331.00+00001000 \r\n"
        << 3 << u"110003+0000000A"_s << u"16 文字ではありません"_s;
    QTest::newRow("some other file") << QByteArray("Hello, this is a letter.\r\nNothing more.\r\n")
                                     << 1 << u"Hello"_s << u"GSI ファイルではありません"_s;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 1 << QString()
                            << u"GSI ファイルではありません（テキストではありません）"_s;
    // Refused at the line of the NUL, wherever it falls in the pieces a file is read in.
    QTest::newRow("NUL in a later line")
        << start + back + QByteArray("1100\0", 5) + "3+0000000A 331.00+00001000 \r\n" + fore << 4
        << QString() << u"テキストではありません"_s;
    QTest::newRow("empty") << QByteArray("\r\n  \r\n") << 0 << QString()
                           << u"ブロックがひとつもありません"_s;
}

void TestGsiImport::badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, word);
    QFETCH(QString, reason);
    const GsiFile gsi = ReadGsi(bytes);
    // A problem of the whole file, or of its only line: either way nothing is imported.
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    QVERIFY(!import.ok);
    QCOMPARE(import.rows.Rows(), 0);
    const QString message = import.problem.Message();
    QCOMPARE(import.problem.line, line);
    if (line > 0)
        QVERIFY2(message.startsWith(QString::number(line) + u" 行目"_s), qPrintable(message));
    QVERIFY2(message.contains(word), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    if (!gsi.Ok())
        return;
    // A line that cannot be imported shows so in the list, with the same message.
    QVERIFY2(GsiLineListText(gsi).contains(u"読めません: "_s + message),
             qPrintable(GsiLineListText(gsi)));
}

void TestGsiImport::readInPieces_data() {
    QTest::addColumn<QByteArray>("bytes");
    const auto file = [](const QString& name) {
        QFile f(Fixture(name));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("fixture %s missing", qPrintable(name));
        return f.readAll();
    };
    for (const QString& name : {u"bf-gsi8.gsi"_s, u"bffb-gsi16.gsi"_s, u"abffb-gsi8.gsi"_s,
                                u"two-lines.gsi"_s, u"feet-gsi8.gsi"_s})
        QTest::newRow(qPrintable(name)) << file(name);
    QByteArray two = file(u"two-lines.gsi"_s);
    QTest::newRow("LF line ends") << QByteArray(two).replace("\r\n", "\n");
    QTest::newRow("lone CR line ends") << QByteArray(two).replace("\r\n", "\r");
    QTest::newRow("no line end at the end") << two.chopped(2);
    QTest::newRow("blank lines") << QByteArray(two).replace("\r\n", "\r\n\r\n  \r\n");
    QTest::newRow("cut short") << two.left(two.size() - 40);
    QTest::newRow("NUL at the end") << two + QByteArray(1, '\0');
    QTest::newRow("one long line") << QByteArray(5000, 'x');
}

void TestGsiImport::readInPieces() {
    // A file is read a piece at a time, each cut after a line end: wherever the cuts fall (a
    // piece of one byte, of a word and a half, of several lines), the lines, the field books
    // and the refusals are those of the whole file read at once.
    QFETCH(QByteArray, bytes);
    const GsiFile whole = ReadGsi(bytes);
    for (const qsizetype piece : {1, 7, 24, 36, 100, 1 << 20}) {
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const GsiFile pieces = ReadGsiDevice(device, piece);
        QCOMPARE(pieces.Ok(), whole.Ok());
        QCOMPARE(pieces.problem.Message(), whole.problem.Message());
        QCOMPARE(GsiLineListText(pieces), GsiLineListText(whole));
        for (const GsiLevelLine& line : whole.lines) {
            const GsiImport a = ImportGsiLine(whole, line.number, std::nullopt);
            const GsiImport b = ImportGsiLine(pieces, line.number, std::nullopt);
            QCOMPARE(RowTexts(b.rows), RowTexts(a.rows));
            QCOMPARE(GsiImportReportText(b, u"f"_s), GsiImportReportText(a, u"f"_s));
        }
    }
}

void TestGsiImport::fileProblems() {
    QVERIFY(ReadGsiFile(DataDir() + u"/gsi/none.gsi"_s)
                .problem.Message()
                .contains(u"見つかりません"_s));
    QVERIFY(ReadGsiFile(DataDir() + u"/gsi"_s).problem.Message().contains(u"フォルダー"_s));
    // A level database file is no GSI file.
    const GsiFile ldb = ReadGsiFile(DataDir() + u"/job.ldb"_s);
    QVERIFY(!ldb.Ok());
    QVERIFY2(ldb.problem.Message().contains(u"GSI ファイルではありません"_s),
             qPrintable(ldb.problem.Message()));
}

QTEST_GUILESS_MAIN(TestGsiImport)
#include "tst_gsiimport.moc"
