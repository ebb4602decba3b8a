// Leica GSI files read into field books: the word reader, the method codes, the field book every
// fixture gives (every cell as text), the instrument check (with a start height of the user's),
// a line cut short at any reading, and bad input refused with its line and word. The fixtures in
// tests/data/gsi are written by hand from the format's facts.
#include <QBuffer>
#include <QFile>
#include <QTest>

#include "files.h"
#include "formats/gsiformat.h"
#include "formats/gsiimport.h"
#include "formats/gsireport.h"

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

QByteArray FixtureBytes(const QString& name) {
    QFile f(Fixture(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// The first lines of a file, as `head -n` gives them.
QByteArray Head(const QByteArray& bytes, int lines) {
    qsizetype at = 0;
    for (int i = 0; i < lines && at >= 0; ++i) {
        at = bytes.indexOf('\n', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? bytes : bytes.left(at);
}

}  // namespace

class TestGsiImport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void wordsAreReadByWidth();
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
    void givenStartHeightShiftsTheInstrument_data();
    void givenStartHeightShiftsTheInstrument();
    void feetAreSaidNotConverted();
    void lineLengthFromSightDistances_data();
    void lineLengthFromSightDistances();
    void methodCodes_data();
    void methodCodes();
    void cutShortAtAnyReading_data();
    void cutShortAtAnyReading();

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
        ParseGsi("410012+?......1 \n110013+00000001 83..58+00012345 331.08+00000001 \n");
    QVERIFY(more.ok);
    QCOMPARE(more.words[0].index, 41);
    QCOMPARE(more.words[2].index, 83);
    QCOMPARE(more.words[2].unit, QChar(u'8'));
    QCOMPARE(more.words[3].index, 331);
    QCOMPARE(more.blocks[1].line, 2);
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
    // The distances of the readings make the line's length; the intermediate sight's is no part
    // of it.
    QCOMPARE(words.value(32), 1);
    QCOMPARE(words.value(390), 1);
    QCOMPARE(words.value(573), 1);
    QVERIFY(!words.contains(331));
    QVERIFY(!words.contains(83));
    const QString report = GsiImportReportText(import, u"x.gsi"_s);
    QVERIFY2(report.contains(u"ワード 71 で始まるブロック"_s), qPrintable(report));
    QVERIFY2(report.contains(u"ワード 32（水平距離） 1 個（最初は 4 行目）"_s), qPrintable(report));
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

void TestGsiImport::givenStartHeightShiftsTheInstrument_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("instrument");  // G's height as the instrument gives it, shifted
    QTest::addColumn<QString>("shift");       // as the report says it; empty: not shifted
    QTest::newRow("the file's own") << u"12.34567"_s << u"12.48147"_s << QString();
    QTest::newRow("9.66 m higher") << u"22.00567"_s << u"22.14147"_s << u"+9.66000"_s;
    QTest::newRow("lower, finer than the instrument")
        << u"2.345670000001"_s << u"2.481470000001"_s << u"-9.999999999999"_s;
    QTest::newRow("a start height of twenty digits")
        << u"12345678901234567890.34567"_s << u"12345678901234567890.48147"_s
        << u"+12345678901234567878.00000"_s;
}

// A start height given where the file has its own: the instrument's heights start from the
// file's, so they are compared shifted by the difference, and the one point that disagrees on
// its own (G, 3.5 of the instrument's last digit) is still the only one found.
void TestGsiImport::givenStartHeightShiftsTheInstrument() {
    QFETCH(QString, start);
    QFETCH(QString, instrument);
    QFETCH(QString, shift);
    const GsiFile gsi = ReadGsiFile(Fixture(u"bffb-gsi16.gsi"_s));
    const GsiImport import = ImportGsiLine(gsi, 1, Dec(start));
    QVERIFY2(import.ok, qPrintable(import.problem.Message()));
    QCOMPARE(import.heightsCompared, 3);
    QCOMPARE(import.disagreements.size(), size_t(1));
    const GsiDisagreement& g = import.disagreements[0];
    QCOMPARE(g.point, u"G"_s);
    QCOMPARE(Dec(g.book) - Dec(start), Dec(u"0.135765"));
    QCOMPARE(g.instrument, instrument);
    QCOMPARE(g.difference, u"-0.000035"_s);
    QCOMPARE(import.instrumentShift, shift);
    const QString report = GsiImportReportText(import, u"f"_s);
    QVERIFY2(report.contains(u"%1（指定の値。ファイルの値は 12.34567）"_s.arg(import.startGh)),
             qPrintable(report));
    QCOMPARE(
        report.contains(u"器械の標高はファイルの開始点の標高との差 %1 m だけずらして"_s.arg(shift)),
        !shift.isEmpty());
}

void TestGsiImport::feetAreSaidNotConverted() {
    const GsiImport import =
        ImportGsiLine(ReadGsiFile(Fixture(u"feet-gsi8.gsi"_s)), 1, std::nullopt);
    QVERIFY(import.ok);
    QVERIFY(import.feet);
    QVERIFY(GsiImportReportText(import, u"f"_s).contains(u"フィート"_s));
}

void TestGsiImport::lineLengthFromSightDistances_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("setups");        // n
    QTest::addColumn<QString>("length");    // S in metres; empty: none
    QTest::addColumn<int>("compared");      // the instrument's running lengths (574) compared
    QTest::addColumn<bool>("notCompared");  // a 574 left uncompared, for want of distances
    QTest::addColumn<QString>("finding");   // the 574 the book disagrees with; empty: none

    // Worked by hand from the readings' distances (word 32); each line's S is the instrument's
    // own running length, the 574 word of its last set-up (to its millimetre).
    // bf-gsi8.gsi: 25 + 24 + 30 + 29 = 108 m, its 574 108.000.
    // distances-gsi16.gsi, line 1 (BF): 25.12345 + 24.98765 = 50.1111 (574: 50.111), + 30 + 29 =
    // 109.1111 (574: 109.111). Line 2 (BFFB): backsight (40.002 + 40.004) / 2 = 40.003, foresight
    // (38.500 + 38.498) / 2 = 38.499, S = 78.502 (574: 78.502), the mean of the two readings'
    // distances, not their sum (157.004). Line 3 records no distance.
    const QByteArray distances = FixtureBytes(u"distances-gsi16.gsi"_s);
    QTest::newRow("BF, GSI-8") << FixtureBytes(u"bf-gsi8.gsi"_s) << 1 << 2 << u"108"_s << 1 << false
                               << QString();
    QTest::newRow("BFFB, read twice, GSI-16")
        << FixtureBytes(u"bffb-gsi16.gsi"_s) << 1 << 2 << u"110.1"_s << 0 << false << QString();
    QTest::newRow("BF with 574 on every set-up")
        << distances << 1 << 2 << u"109.1111"_s << 2 << false << QString();
    QTest::newRow("BFFB, the mean of two readings")
        << distances << 2 << 1 << u"78.502"_s << 1 << false << QString();
    QTest::newRow("without distances")
        << distances << 3 << 1 << QString() << 0 << false << QString();
    // The instrument's 109.114 is 2.9 mm off the distances' 109.1111: beyond its rounding.
    QTest::newRow("574 that disagrees")
        << QByteArray(distances).replace("574..0+0000000000109111", "574..0+0000000000109114") << 1
        << 2 << u"109.1111"_s << 2 << false << u"109.114"_s;
    // One reading of the second set-up without its distance: no length, the first set-up's 574
    // compared, the second's not.
    QTest::newRow("a distance missing")
        << QByteArray(distances).replace("*110006+00000000000000T1 32...8+0000000003000000 ",
                                         "*110006+00000000000000T1 ")
        << 1 << 2 << QString() << 1 << true << QString();
}

// A line's length S from its sight distances, its set-ups n, and the instrument's running
// length as the check.
void TestGsiImport::lineLengthFromSightDistances() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, setups);
    QFETCH(QString, length);
    QFETCH(int, compared);
    QFETCH(bool, notCompared);
    QFETCH(QString, finding);
    const GsiFile gsi = ReadGsi(bytes);
    QVERIFY2(gsi.Ok(), qPrintable(gsi.problem.Message()));
    const GsiLevelLine& level = gsi.lines.at(size_t(line - 1));
    QCOMPARE(level.Length().has_value(), !length.isEmpty());
    if (!length.isEmpty())
        QCOMPARE(*level.Length(), Dec(length));
    const GsiImport import = ImportGsiLine(gsi, line, Dec(u"100"));
    QVERIFY2(import.ok, qPrintable(import.problem.Message()));
    QCOMPARE(import.setups, setups);
    QCOMPARE(import.length.has_value(), !length.isEmpty());
    if (!length.isEmpty())
        QCOMPARE(*import.length, Dec(length));
    const QString report = GsiImportReportText(import, u"f"_s);
    QVERIFY2(report.contains(length.isEmpty()
                                 ? u"路線長 S: なし（視準距離が記録されていません）"_s
                                 : u"路線長 S: %1 m（視準距離の和）"_s.arg(Dec(length).ToText(3))),
             qPrintable(report));
    // Compared, or said why not; never listed as skipped.
    for (const GsiSkipped& s : import.skipped) QVERIFY(s.index != 574);
    QCOMPARE(import.lengthsCompared, compared);
    QCOMPARE(report.contains(u"路線長は照合していません"_s), notCompared);
    QCOMPARE(GsiLineSummary(level).contains(u"  路線長 "_s), !length.isEmpty());
    std::vector<GsiDisagreement> lengths;
    for (const GsiDisagreement& d : import.disagreements)
        if (d.what == GsiDisagreement::What::LineLength)
            lengths.push_back(d);
    QCOMPARE(lengths.size(), size_t(finding.isEmpty() ? 0 : 1));
    if (!finding.isEmpty()) {
        QCOMPARE(lengths[0].point, u"B"_s);
        QCOMPARE(lengths[0].book, u"109.1111"_s);
        QCOMPARE(lengths[0].instrument, finding);
        QCOMPARE(lengths[0].difference, u"-0.0029"_s);
        QVERIFY2(
            report.contains(u"8 行目  点 B  路線長  帳簿 109.1111  器械 109.114  差 -0.0029"_s),
            qPrintable(report));
    }
}

void TestGsiImport::methodCodes_data() {
    QTest::addColumn<QByteArray>("word");  // the line's 41 word
    QTest::addColumn<QString>("name");     // as the list and the report name the method
    QTest::addColumn<int>("setups");       // whole: the second set-up is read once
    QTest::addColumn<bool>("note");        // an unknown code is said
    QTest::newRow("1 BF") << W8("410001", "?......1") << u"BF"_s << 2 << false;
    QTest::newRow("2 BFFB") << W8("410001", "?......2") << u"BFFB"_s << 1 << false;
    QTest::newRow("3 aBF") << W8("410001", "?......3") << u"aBF"_s << 2 << false;
    QTest::newRow("4 aBFFB") << W8("410001", "?......4") << u"aBFFB"_s << 1 << false;
    QTest::newRow("GSI-16") << QByteArray("*410001+00000000?......2 ") << u"BFFB"_s << 1 << false;
    // Another program of the instrument: the set-ups are read as the first one was.
    QTest::newRow("7 unknown") << W8("410001", "?......7") << u"方法コード 7"_s << 1 << true;
    QTest::newRow("method as text is no code")
        << W8("410001", "BFFB") << u"方法コード B"_s << 1 << true;
}

// The method is the last character of the 41 word. The line's first set-up is read twice and
// its second once: whole in the methods that read once, cut short in those that read twice.
void TestGsiImport::methodCodes() {
    QFETCH(QByteArray, word);
    QFETCH(QString, name);
    QFETCH(int, setups);
    QFETCH(bool, note);
    const bool gsi16 = word.startsWith('*');
    // A GSI-16 line starts with '*' before its first word, the point id.
    const auto w = [gsi16](const char* header, const char* data) {
        const QByteArray d(data);
        if (!gsi16)
            return W8(header, data);
        return (QByteArray(header).startsWith("11") ? "*" : "") + QByteArray(header) + '+' +
               d.rightJustified(16, '0') + ' ';
    };
    const QByteArray bytes = word + "\r\n" + w("110002", "A") + w("83..10", "100000") + "\r\n" +
                             w("110003", "A") + w("331.00", "1000") + "\r\n" + w("110004", "B") +
                             w("332.00", "500") + "\r\n" + w("110005", "B") + w("336.00", "500") +
                             "\r\n" + w("110006", "A") + w("335.00", "1000") + "\r\n" +
                             w("110007", "B") + w("331.00", "1200") + "\r\n" + w("110008", "C") +
                             w("332.00", "200") + "\r\n";
    const GsiFile gsi = ReadGsi(bytes);
    QVERIFY2(gsi.Ok(), qPrintable(gsi.problem.Message()));
    QCOMPARE(gsi.lines.size(), size_t(1));
    const GsiLevelLine& line = gsi.lines[0];
    QVERIFY2(GsiLineSummary(line).startsWith(u"路線 1  "_s + name + u"  A → "_s),
             qPrintable(GsiLineSummary(line)));
    QCOMPARE(line.Setups(), qsizetype(setups));
    QCOMPARE(line.cut.IsProblem(), setups == 1);
    if (setups == 1)
        QVERIFY2(line.cut.reason.contains(u"7 行目からの器械点に後視 B2、前視 F2がないまま"_s),
                 qPrintable(line.cut.reason));
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    QVERIFY(import.ok);
    QCOMPARE(import.method, name);
    const QString report = GsiImportReportText(import, u"f"_s);
    QVERIFY2(report.contains(u"路線 1（"_s + name + u"）"_s), qPrintable(report));
    QCOMPARE(report.contains(u"測定方法のコード "_s + name.back() + u" は"_s), note);
}

void TestGsiImport::cutShortAtAnyReading_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("wholeLines");  // the whole file whose book the cut one gives; 0: none
    QTest::addColumn<int>("cutLine");     // 0: not cut
    QTest::addColumn<QString>("reason");  // part of the cut's message

    // bffb-gsi16.gsi, 14 lines: the 41 word, the start height, set-up 1 (B1, an intermediate
    // sight, F1, F2, B2) and its instrument figures, set-up 2 (B1, F1, F2, B2) and its figures,
    // a remark. Cut after each of its lines, as `head -n` cuts a file.
    const QByteArray file = FixtureBytes(u"bffb-gsi16.gsi"_s);
    const QString ends = u"がないまま路線が終わっています（路線が途中で切れています）"_s;
    const struct {
        int lines, whole, cut;
        const char16_t* missing;
    } heads[] = {{3, 0, 3, u"3 行目からの器械点に前視 F1、後視 B2、前視 F2"},
                 {4, 0, 4, u"3 行目からの器械点に前視 F1、後視 B2、前視 F2"},
                 {5, 0, 5, u"3 行目からの器械点に後視 B2、前視 F2"},
                 {6, 0, 6, u"3 行目からの器械点に後視 B2"},
                 {7, 7, 0, u""},
                 {8, 8, 0, u""},
                 {9, 8, 9, u"9 行目からの器械点に前視 F1、後視 B2、前視 F2"},
                 {10, 8, 10, u"9 行目からの器械点に後視 B2、前視 F2"},
                 {11, 8, 11, u"9 行目からの器械点に後視 B2"},
                 {12, 12, 0, u""},
                 {14, 14, 0, u""}};
    for (const auto& h : heads)
        QTest::addRow("head -n %d", h.lines)
            << Head(file, h.lines) << h.whole << h.cut
            << (h.cut ? QString::fromUtf16(h.missing) + ends : QString());
    // A set-up left without its second readings, the next set-up read after it: the line ends
    // before it, and nothing after it is read.
    QTest::newRow("next set-up after one read once")
        << Head(file, 10) + Head(file, 13).mid(Head(file, 8).size()) << 8 << 11
        << u"9 行目からの器械点に後視 B2、前視 F2がないまま、次の器械点の読み取りになっています"_s;
}

// A set-up without a reading its method requires ends the line there: the book is that of the
// set-ups before it (the same as of the file that ends before the set-up), with the cut said,
// or the line is refused where no set-up before it is whole.
void TestGsiImport::cutShortAtAnyReading() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, wholeLines);
    QFETCH(int, cutLine);
    QFETCH(QString, reason);
    const GsiFile gsi = ReadGsi(bytes);
    QVERIFY2(gsi.Ok(), qPrintable(gsi.problem.Message()));
    QCOMPARE(gsi.lines.size(), size_t(1));
    const GsiImport import = ImportGsiLine(gsi, 1, std::nullopt);
    const GsiProblem& cut = import.ok ? import.cut : import.problem;
    QCOMPARE(cut.line, cutLine);
    QVERIFY2(cut.reason.contains(reason), qPrintable(cut.Message()));
    if (wholeLines == 0) {
        QVERIFY(!import.ok);
        QCOMPARE(import.rows.Rows(), 0);
        QVERIFY2(GsiLineListText(gsi).contains(u"読めません: "_s + cut.Message()),
                 qPrintable(GsiLineListText(gsi)));
        return;
    }
    QVERIFY2(import.ok, qPrintable(import.problem.Message()));
    const GsiFile wholeFile = ReadGsi(Head(FixtureBytes(u"bffb-gsi16.gsi"_s), wholeLines));
    const GsiImport whole = ImportGsiLine(wholeFile, 1, std::nullopt);
    QVERIFY(whole.ok);
    QVERIFY(!whole.cut.IsProblem());
    QCOMPARE(RowTexts(import.rows), RowTexts(whole.rows));
    QCOMPARE(import.setups, whole.setups);
    QCOMPARE(import.readings, whole.readings);
    QCOMPARE(import.endPoint, whole.endPoint);
    QCOMPARE(import.heightsCompared, whole.heightsCompared);
    QCOMPARE(import.stationDifferencesCompared, whole.stationDifferencesCompared);
    QCOMPARE(import.disagreements.size(), whole.disagreements.size());
    QCOMPARE(gsi.lines[0].HeightDifference(), wholeFile.lines[0].HeightDifference());
    const QString report = GsiImportReportText(import, u"f"_s);
    QCOMPARE(report.contains(u"路線が途中で切れています"_s), cutLine > 0);
    if (cutLine > 0) {
        QVERIFY2(report.contains(cut.Message()), qPrintable(report));
        QVERIFY2(GsiLineListText(gsi).contains(u"%1 行目で途中で切れています"_s.arg(cutLine)),
                 qPrintable(GsiLineListText(gsi)));
    }
}

void TestGsiImport::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("word");    // part of the message
    QTest::addColumn<QString>("reason");  // part of the message

    const QByteArray start =
        W8("410001", "?......1") + "\r\n" + W8("110002", "A") + W8("83..10", "100") + "\r\n";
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
    // Cut at its first set-up: no set-up of the line is whole.
    QTest::newRow("backsight after backsight")
        << start + back + back << 4 << u"331.00+00001000"_s << u"前視 F1がないまま、次の器械点"_s;
    QTest::newRow("BFFB set-up without its second readings")
        << W8("410001", "?......2") + "\r\n" + W8("110002", "A") + W8("83..10", "100") + "\r\n" +
               back + fore
        << 4 << u"332.00+00000500"_s << u"後視 B2、前視 F2がないまま路線が終わっています"_s;
    // GSI-16 holds sixteen digits; a staff reading beyond 2^31 of its unit (21 km) is no reading.
    QTest::newRow("reading beyond any staff")
        << QByteArray(
               "*410001+00000000?......1 \r\n"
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
                                u"two-lines.gsi"_s, u"feet-gsi8.gsi"_s, u"distances-gsi16.gsi"_s})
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
