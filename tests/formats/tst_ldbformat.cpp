#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <vector>

#include "formats/cp932.h"
#include "formats/ldbformat.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// A book held as rows of five texts.
struct Book {
    std::vector<QStringList> rows;
    LdbCellAccessor Cells() const {
        return [this](qsizetype row, int col) -> const QString& {
            return rows[static_cast<size_t>(row)][col];
        };
    }
    qsizetype Rows() const { return static_cast<qsizetype>(rows.size()); }
};

const QStringList kHeader{QString(), u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s};
const QByteArray kHeaderBytes("\r\nBS\r\nIH\r\nFS\r\nGH\r\n");

QStringList Cells(const LdbParsed& parsed) {
    QStringList cells;
    for (qsizetype record = 0; record < parsed.Records(); ++record) {
        for (int col = 0; col < kLdbColumns; ++col) cells << parsed.Cell(record, col);
    }
    return cells;
}

}  // namespace

class TestLdbFormat : public QObject {
    Q_OBJECT
  private slots:
    void writesEachCellInItsForm_data();
    void writesEachCellInItsForm();
    void refusesTextsThatCannotReadBack_data();
    void refusesTextsThatCannotReadBack();
    void keepsAnAllEmptyLastRow();
    void reads_data();
    void reads();
    void writerAndReaderAgreeOnAnyText();
    void readingNeverFailsOnRandomBytes();
    void progressCanCancel();
};

void TestLdbFormat::writesEachCellInItsForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("station label") << u"TP1"_s << QByteArray("TP1\r\n");
    QTest::newRow("number") << u"101.500"_s << QByteArray("101.500\r\n");
    QTest::newRow("empty") << QString() << QByteArray("\r\n");
    QTest::newRow("japanese") << u"仮"_s << QByteArray("\x89\xbc\r\n");
    QTest::newRow("look-alike stored as its code") << u"〜"_s << QByteArray("\x81\x60\r\n");
    QTest::newRow("comma quoted") << u"A,B"_s << QByteArray("\"A,B\"\r\n");
    QTest::newRow("leading space quoted") << u" BM"_s << QByteArray("\" BM\"\r\n");
    QTest::newRow("leading tab quoted") << u"\tBM"_s << QByteArray("\"\tBM\"\r\n");
    QTest::newRow("only spaces quoted") << u"  "_s << QByteArray("\"  \"\r\n");
    QTest::newRow("inner quote bare") << u"5\" mark"_s << QByteArray("5\" mark\r\n");
    QTest::newRow("trailing spaces bare") << u"BM  "_s << QByteArray("BM  \r\n");
    QTest::newRow("inner space bare") << u"BM 1"_s << QByteArray("BM 1\r\n");
}

void TestLdbFormat::writesEachCellInItsForm() {
    QFETCH(QString, text);
    QFETCH(QByteArray, line);

    const Book book{{kHeader, {text, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s}}};
    const LdbEncoded encoded = EncodeLevelDatabase(book.Rows(), book.Cells());
    QVERIFY(encoded.ok);
    QCOMPARE(encoded.bytes, kHeaderBytes + line + "1.500\r\n101.500\r\n\r\n100.000\r\n");

    const LdbParsed parsed = ParseLevelDatabase(encoded.bytes);
    QCOMPARE(parsed.status, LdbParseStatus::Ok);
    QCOMPARE(parsed.Records(), 2);
    QCOMPARE(parsed.Cell(1, 0), MapCp932Equivalents(text));
    QCOMPARE(parsed.Cell(1, 4), u"100.000"_s);
}

void TestLdbFormat::refusesTextsThatCannotReadBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<LdbRefusal>("reason");
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("why");

    QTest::newRow("quote and comma")
        << u"A\",B"_s << LdbRefusal::QuoteAndComma << 0u << u"「\"」と「,」"_s;
    QTest::newRow("leading quote")
        << u"\"BM"_s << LdbRefusal::LeadingQuote << 0u << u"先頭が「\"」"_s;
    QTest::newRow("leading space and quote")
        << u" 5\""_s << LdbRefusal::QuoteAndLeadingSpace << 0u << u"先頭の空白と「\"」"_s;
    QTest::newRow("CR LF") << u"TP\r\n1"_s << LdbRefusal::LineBreak << 0u << u"改行"_s;
    QTest::newRow("LF") << u"TP\n1"_s << LdbRefusal::LineBreak << 0u << u"改行"_s;
    QTest::newRow("CR") << u"TP1\r"_s << LdbRefusal::LineBreak << 0u << u"改行"_s;
    QTest::newRow("NUL") << u"TP"_s + QChar(u'\0') << LdbRefusal::NulCharacter << 0u << u"U+0000"_s;
    QTest::newRow("emoji") << u"BM😀"_s << LdbRefusal::NoCodePageForm << 0x1F600u
                           << u"U+1F600「😀」"_s;
    QTest::newRow("kanji outside the code page")
        << u"𠀋"_s << LdbRefusal::NoCodePageForm << 0x2000Bu << u"U+2000B「𠀋」"_s;
    QTest::newRow("smiling face quoted")
        << u" ☺"_s << LdbRefusal::NoCodePageForm << 0x263Au << u"U+263A「☺」"_s;
}

void TestLdbFormat::refusesTextsThatCannotReadBack() {
    QFETCH(QString, text);
    QFETCH(LdbRefusal, reason);
    QFETCH(uint, character);
    QFETCH(QString, why);

    QCOMPARE(CheckLdbText(text).reason, reason);

    // The refused cell is in the middle of the book: every cell must be checked.
    Book book{{kHeader,
               {u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s},
               {u"TP1"_s, u"1.100"_s, u"100.350"_s, text, u"99.250"_s},
               {u"0"_s, QString(), QString(), u"1.200"_s, u"99.150"_s}}};
    const LdbEncoded encoded = EncodeLevelDatabase(book.Rows(), book.Cells());
    QVERIFY(!encoded.ok);
    QVERIFY(!encoded.cancelled);
    QVERIFY(encoded.bytes.isEmpty());
    QCOMPARE(encoded.refusal.reason, reason);
    QCOMPARE(encoded.refusal.row, 2);
    QCOMPARE(encoded.refusal.col, 3);
    QCOMPARE(uint(encoded.refusal.character), character);
    const QString message = encoded.refusal.Message();
    QVERIFY2(message.startsWith(u"2 行目のFS「"_s), qPrintable(message));
    QVERIFY2(message.contains(u"保存できません"_s), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
    // A message box shows it on one line.
    QVERIFY(!message.contains(u'\n') && !message.contains(u'\r'));
}

void TestLdbFormat::keepsAnAllEmptyLastRow() {
    const QStringList empty{QString(), QString(), QString(), QString(), QString()};
    const Book book{{kHeader, empty, empty}};
    const LdbEncoded encoded = EncodeLevelDatabase(book.Rows(), book.Cells());
    QVERIFY(encoded.ok);
    QCOMPARE(encoded.bytes, kHeaderBytes + "\r\n\r\n\r\n\r\n\r\n" + "\r\n\r\n\r\n\r\n\"\"\r\n");
    const LdbParsed parsed = ParseLevelDatabase(encoded.bytes);
    QCOMPARE(parsed.status, LdbParseStatus::Ok);
    QCOMPARE(Cells(parsed), kHeader + empty + empty);
}

void TestLdbFormat::reads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LdbParseStatus>("status");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<qsizetype>("invalid");
    // For Incomplete: line where the cut record starts, last line, fields it had.
    QTest::addColumn<QList<qsizetype>>("broken");

    const QStringList bm{u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s};
    const QByteArray bmBytes("BM\r\n1.500\r\n101.500\r\n\r\n100.000\r\n");
    const QString r(QChar(char16_t(0xFFFD)));
    const QList<qsizetype> none;

    QTest::newRow("bare") << kHeaderBytes + bmBytes << LdbParseStatus::Ok << kHeader + bm
                          << qsizetype(0) << none;
    QTest::newRow("quoted") << QByteArray("\"\"\r\n\"BS\"\r\n\"IH\"\r\n\"FS\"\r\n\"GH\"\r\n")
                            << LdbParseStatus::Ok << kHeader << qsizetype(0) << none;
    QTest::newRow("mixed") << QByteArray("\r\n\"BS\"\r\nIH\r\n\"FS\"\r\nGH\r\n")
                           << LdbParseStatus::Ok << kHeader << qsizetype(0) << none;
    QTest::newRow("LF only") << QByteArray("\nBS\nIH\nFS\nGH\nBM\n1.500\n101.500\n\n100.000\n")
                             << LdbParseStatus::Ok << kHeader + bm << qsizetype(0) << none;
    QTest::newRow("CR only") << QByteArray("\rBS\rIH\rFS\rGH\rBM\r1.500\r101.500\r\r100.000\r")
                             << LdbParseStatus::Ok << kHeader + bm << qsizetype(0) << none;
    QTest::newRow("line ends mixed") << QByteArray("\nBS\r\nIH\rFS\nGH\r\n") << LdbParseStatus::Ok
                                     << kHeader << qsizetype(0) << none;
    // Every line written ends with its line end: a file without one after its last line was cut
    // inside that line, and the record it ends is not taken, whole as it may look.
    QTest::newRow("no line end after the last line")
        << QByteArray("\r\nBS\r\nIH\r\nFS\r\nGH") << LdbParseStatus::Incomplete << QStringList()
        << qsizetype(0) << QList<qsizetype>{1, 5, 5};
    QTest::newRow("cut inside the last line")
        << kHeaderBytes + "BM\r\n1.500\r\n101.500\r\n\r\n50.12" << LdbParseStatus::Incomplete
        << kHeader << qsizetype(0) << QList<qsizetype>{6, 10, 5};
    QTest::newRow("spaces after the last line end")
        << kHeaderBytes + bmBytes + "  " << LdbParseStatus::Ok << kHeader + bm << qsizetype(0)
        << none;
    QTest::newRow("spaces and tabs before a field skipped")
        << QByteArray("  \r\n BS\r\n\tIH\r\n \t\"FS\"\r\nGH\r\n") << LdbParseStatus::Ok << kHeader
        << qsizetype(0) << none;
    QTest::newRow("spaces after a bare field kept")
        << QByteArray("\r\nBS \r\nIH\r\nFS\r\nGH\r\n") << LdbParseStatus::Ok
        << QStringList{QString(), u"BS "_s, u"IH"_s, u"FS"_s, u"GH"_s} << qsizetype(0) << none;
    QTest::newRow("quoted comma and leading space")
        << QByteArray("\"A,B\"\r\n\" x\"\r\n\"\"\r\nC\r\nD\r\n") << LdbParseStatus::Ok
        << QStringList{u"A,B"_s, u" x"_s, QString(), u"C"_s, u"D"_s} << qsizetype(0) << none;
    QTest::newRow("text after the closing quote skipped")
        << QByteArray("\"A\" junk\r\nB\r\nC\r\nD\r\nE\r\n") << LdbParseStatus::Ok
        << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << qsizetype(0) << none;
    QTest::newRow("commas split fields")
        << QByteArray("A,B,\"C\",D\r\nE\r\n") << LdbParseStatus::Ok
        << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << qsizetype(0) << none;
    QTest::newRow("unclosed quote ends at its line")
        << QByteArray("\"A\r\nB\r\nC\r\nD\r\nE\r\n") << LdbParseStatus::Ok
        << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << qsizetype(0) << none;
    QTest::newRow("japanese in code page 932")
        << QByteArray("\x89\xbc\r\n\x8a\xee\x8f\x80\x93\x5f\x82\x50\r\n\x95\x5c\r\n\r\n\r\n")
        << LdbParseStatus::Ok << QStringList{u"仮"_s, u"基準点１"_s, u"表"_s, QString(), QString()}
        << qsizetype(0) << none;
    QTest::newRow("first record is no header")
        << bmBytes << LdbParseStatus::Ok << bm << qsizetype(0) << none;
    QTest::newRow("trailing empty line ignored")
        << kHeaderBytes + bmBytes + "\r\n"
        << LdbParseStatus::Ok << kHeader + bm << qsizetype(0) << none;
    QTest::newRow("trailing blank lines ignored")
        << kHeaderBytes + bmBytes + "\r\n  \r\n\t\r\n\n\r" << LdbParseStatus::Ok << kHeader + bm
        << qsizetype(0) << none;
    QTest::newRow("empty file") << QByteArray() << LdbParseStatus::Empty << QStringList()
                                << qsizetype(0) << none;
    QTest::newRow("only blank lines") << QByteArray("\r\n \r\n\r\n") << LdbParseStatus::Empty
                                      << QStringList() << qsizetype(0) << none;
    QTest::newRow("incomplete record")
        << kHeaderBytes + "BM\r\n1.500\r\n"
        << LdbParseStatus::Incomplete << kHeader << qsizetype(0) << QList<qsizetype>{6, 7, 2};
    QTest::newRow("incomplete record with a blank line after it")
        << kHeaderBytes + bmBytes + "TP1\r\n\r\n"
        << LdbParseStatus::Incomplete << kHeader + bm << qsizetype(0)
        << QList<qsizetype>{11, 12, 2};
    QTest::newRow("incomplete record without a final line end")
        << kHeaderBytes + "BM\r\n1.500\r\n101.500" << LdbParseStatus::Incomplete << kHeader
        << qsizetype(0) << QList<qsizetype>{6, 8, 3};
    QTest::newRow("incomplete first record")
        << QByteArray("BM") << LdbParseStatus::Incomplete << QStringList() << qsizetype(0)
        << QList<qsizetype>{1, 1, 1};
    QTest::newRow("comma shifts fields into an incomplete record")
        << QByteArray("A,B\r\nC\r\nD\r\nE\r\nF\r\n") << LdbParseStatus::Incomplete
        << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << qsizetype(0)
        << QList<qsizetype>{5, 5, 1};
    QTest::newRow("invalid bytes replaced")
        << QByteArray(
               "\x80"
               "BM\r\n1.500\r\n\xff\r\n\r\n100.000\r\n")
        << LdbParseStatus::Ok << QStringList{r + "BM", u"1.500"_s, r, QString(), u"100.000"_s}
        << qsizetype(2) << none;
    QTest::newRow("lead byte cut off before the line end")
        << QByteArray("BM\x81\r\nBS\r\nIH\r\nFS\r\nGH\x81\r\n") << LdbParseStatus::Ok
        << QStringList{"BM" + r, u"BS"_s, u"IH"_s, u"FS"_s, "GH" + r} << qsizetype(2) << none;
    QTest::newRow("NUL byte") << kHeaderBytes + QByteArray("B\0M\r\n", 5) + "1\r\n2\r\n3\r\n4\r\n"
                              << LdbParseStatus::NotText << QStringList() << qsizetype(0) << none;
    QTest::newRow("UTF-16 text") << QByteArray("B\0S\0\r\0\n\0", 8) << LdbParseStatus::NotText
                                 << QStringList() << qsizetype(0) << none;
    QTest::newRow("mostly invalid bytes")
        << QByteArray("\xff\xfe\xfd\r\n\xa0\x80\r\n\xff\r\n\xff\r\n\xff\r\n")
        << LdbParseStatus::NotText << QStringList() << qsizetype(8) << none;
}

void TestLdbFormat::reads() {
    QFETCH(QByteArray, bytes);
    QFETCH(LdbParseStatus, status);
    QFETCH(QStringList, cells);
    QFETCH(qsizetype, invalid);
    QFETCH(QList<qsizetype>, broken);

    const LdbParsed parsed = ParseLevelDatabase(bytes);
    QCOMPARE(parsed.status, status);
    QCOMPARE(Cells(parsed), cells);
    QCOMPARE(parsed.invalidSequences, invalid);
    if (status == LdbParseStatus::Incomplete) {
        QCOMPARE(parsed.brokenRecordLine, broken.at(0));
        QCOMPARE(parsed.lastLine, broken.at(1));
        QCOMPARE(qsizetype(parsed.brokenRecordFields), broken.at(2));
    }
}

// Whatever the user types, a text is either refused or comes back exactly (look-alikes aside).
void TestLdbFormat::writerAndReaderAgreeOnAnyText() {
    const QStringList pieces{u"a"_s,  u"1"_s,  u","_s,  u"\""_s, u" "_s, u"\t"_s,
                             u"仮"_s, u"表"_s, u"〜"_s, u"¥"_s,  u"😀"_s, u"\r"_s};
    QRandomGenerator random(77);
    Book book{{kHeader}};
    int kept = 0;
    for (int n = 0; n < 5000; ++n) {
        QString text;
        const int length = random.bounded(0, 6);
        for (int i = 0; i < length; ++i) text += pieces.at(random.bounded(pieces.size()));
        const LdbTextCheck check = CheckLdbText(text);
        if (check.reason != LdbRefusal::None)
            continue;
        ++kept;
        book.rows.push_back({text, u"x"_s, text, QString(), text});
    }
    QVERIFY(kept > 1000);

    const LdbEncoded encoded = EncodeLevelDatabase(book.Rows(), book.Cells());
    QVERIFY(encoded.ok);
    const LdbParsed parsed = ParseLevelDatabase(encoded.bytes);
    QCOMPARE(parsed.status, LdbParseStatus::Ok);
    QCOMPARE(parsed.Records(), book.Rows());
    for (qsizetype row = 0; row < book.Rows(); ++row) {
        for (int col = 0; col < kLdbColumns; ++col) {
            const QString& text = book.rows[size_t(row)][col];
            QVERIFY2(ReadsBackAs(text, parsed.Cell(row, col)),
                     qPrintable(QStringLiteral("row %1: [%2] read as [%3]")
                                    .arg(row)
                                    .arg(text, parsed.Cell(row, col))));
        }
    }
}

void TestLdbFormat::readingNeverFailsOnRandomBytes() {
    // Mostly the bytes that steer the reader, so that every path is taken.
    const QByteArray alphabet("\"\",,\r\r\n\n  \tAB1\x81\x89\xbc\xff\x80\x00", 20);
    QRandomGenerator random(5150);
    for (int n = 0; n < 4000; ++n) {
        QByteArray bytes(random.bounded(0, 80), Qt::Uninitialized);
        for (char& b : bytes) {
            b = random.bounded(4) == 0 ? char(random.bounded(256))
                                       : alphabet.at(random.bounded(alphabet.size()));
        }
        const LdbParsed parsed = ParseLevelDatabase(bytes);
        QCOMPARE(parsed.cells.CellCount() % kLdbColumns, qsizetype(0));
        switch (parsed.status) {
            case LdbParseStatus::Ok:
                QVERIFY(parsed.Records() > 0);
                break;
            case LdbParseStatus::Empty:
            case LdbParseStatus::NotText:
                QVERIFY(parsed.cells.IsEmpty());
                break;
            case LdbParseStatus::Incomplete:
                // 1 to 4 fields, or all five and a last line without its line end.
                QVERIFY(parsed.lastLineCut
                            ? parsed.brokenRecordFields == 5
                            : parsed.brokenRecordFields >= 1 && parsed.brokenRecordFields < 5);
                QVERIFY(parsed.brokenRecordLine >= 1);
                QVERIFY(parsed.lastLine >= parsed.brokenRecordLine);
                break;
            case LdbParseStatus::Cancelled:
                QFAIL("cancelled without a callback");
                break;
        }
    }
}

void TestLdbFormat::progressCanCancel() {
    Book book{{kHeader}};
    for (int i = 0; i < 20000; ++i)
        book.rows.push_back({QString::number(i), QString(), QString(), u"1.200"_s, u"9.150"_s});

    QList<qsizetype> seen;
    qsizetype total = -1;
    auto record = [&](qsizetype done, qsizetype all) {
        seen << done;
        total = all;
        return true;
    };
    const LdbEncoded encoded = EncodeLevelDatabase(book.Rows(), book.Cells(), record);
    QVERIFY(encoded.ok);
    QVERIFY(seen.size() >= 4);
    QCOMPARE(total, book.Rows());
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));

    seen.clear();
    const LdbParsed parsed = ParseLevelDatabase(encoded.bytes, record);
    QCOMPARE(parsed.status, LdbParseStatus::Ok);
    QCOMPARE(parsed.Records(), book.Rows());
    QVERIFY(seen.size() >= 4);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(seen.last() < total);

    int calls = 0;
    auto stopSecond = [&calls](qsizetype, qsizetype) { return ++calls < 2; };
    const LdbEncoded stoppedWrite = EncodeLevelDatabase(book.Rows(), book.Cells(), stopSecond);
    QVERIFY(stoppedWrite.cancelled);
    QVERIFY(!stoppedWrite.ok);
    QVERIFY(stoppedWrite.bytes.isEmpty());
    calls = 0;
    const LdbParsed stoppedRead = ParseLevelDatabase(encoded.bytes, stopSecond);
    QCOMPARE(stoppedRead.status, LdbParseStatus::Cancelled);
    QVERIFY(stoppedRead.cells.IsEmpty());
}

QTEST_APPLESS_MAIN(TestLdbFormat)
#include "tst_ldbformat.moc"
