// CSV and Excel export, read back by real readers (Python's csv module, openpyxl).
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <vector>

#include "core/celltable.h"
#include "formats/cp932.h"
#include "formats/export.h"
#include "permissions.h"
#include "spreadsheetreader.h"
#include "testsupport.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

using Rows = std::vector<QStringList>;

// The name column's heading is empty and columns 1 to 4 are the measurement columns; Book puts
// this row first.
const QStringList kHeader{QString(), u"BS"_s, u"IH"_s, u"FS"_s, u"GH"_s};

// Cells go in row by row into a five-column table. row.value(col) yields an empty string past the
// end of a short row, so {"BM"} becomes "BM" and four empty cells.
CellTable Table(const Rows& rows) {
    CellTable table(5);
    for (const QStringList& row : rows) {
        for (int col = 0; col < 5; ++col) table.AppendCell(row.value(col));
    }
    return table;
}

Rows Book(std::initializer_list<QStringList> rows) {
    // The header is row 0, so the first row passed in becomes row 1.
    Rows book{kHeader};
    book.insert(book.end(), rows);
    return book;
}

// A long line of readings whose names run through the awkward cases again and again.
Rows LargeBook(qsizetype rows) {
    // Eight names, among them a comma, quotes, a leading space, kana, full-width text and an empty
    // name, cycled by row number.
    static const QString kNames[] = {u"BM"_s, u"基準点１"_s, u"No.1,2"_s, u"say \"x\""_s,
                                     u" 1"_s, QString(),     u"ｶﾅ"_s,     u"TP"_s};
    Rows book{kHeader};
    // One extra slot for the header row.
    book.reserve(static_cast<size_t>(rows) + 1);
    for (qsizetype i = 1; i <= rows; ++i) {
        // The row number is appended except to the empty name: i = 1 gives "基準点１1", while i = 5
        // gives an empty name, because i % 8 == 5 picks QString() with no suffix.
        const QString name = kNames[i % 8] + (i % 8 == 5 ? QString() : QString::number(i));
        // (i % 1000) / 1000.0 runs through three decimals: i = 1 gives "100.001", i = 999 gives
        // "100.999" and i = 1000 gives "100.000".
        const QString gh = QString::number(100 + (i % 1000) / 1000.0, 'f', 3);
        // Every third row is a backsight with BS, IH (from "101.000" to "107.000") and FS. The
        // others leave BS and IH empty and have FS = (i % 97) / 10, such as "9.600" for i = 96.
        if (i % 3 == 0)
            book.push_back(
                {name, u"1.250"_s, QString::number(101 + (i % 7), 'f', 3), u"0.500"_s, gh});
        else
            book.push_back(
                {name, QString(), QString(), QString::number(i % 97 / 10.0, 'f', 3), gh});
    }
    return book;
}

// What a spreadsheet should hold for a BS/IH/FS/GH text: a number when the text is a stored
// number (a minus sign, digits, a point with digits on both sides) of at most 15 significant
// digits.
bool ExpectNumber(const QString& text) {
    // Accepts an optional minus, then digits, then optionally a point followed by digits; no plus
    // sign, exponent or spaces.
    static const QRegularExpression plain(u"^-?[0-9]+(\\.[0-9]+)?$"_s);
    if (!plain.match(text).hasMatch())
        return false;
    QString digits = text;
    // Drops the minus and the point so only digits are counted.
    digits.remove(QRegularExpression(u"[^0-9]"_s));
    while (digits.startsWith(u'0')) digits.remove(0, 1);
    // "123456789012.345" has 15 digits and passes; "1234567890123.456" has 16 and stays text.
    return digits.size() <= 15;
}

int Decimals(const QString& text) {
    const qsizetype point = text.indexOf(u'.');
    // Counts digits after the point: "1.23456" gives 5 and "100" gives 0.
    return point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
}

// Joins a read-back row with '|' so that one message can show the whole row at once.
QString Row(const QJsonArray& row) {
    QStringList cells;
    for (const QJsonValue& v : row) cells << v.toVariant().toString();
    return cells.join(u'|');
}

// Content placed at the target beforehand; a failed export must leave exactly these bytes.
const QByteArray kOldFile("old contents\r\n");

// The text an OOXML reader makes of _xHHHH_ escapes.
QString Unescaped(QString text) {
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QRegularExpressionMatch m;
    qsizetype from = 0;
    // After each replacement the search restarts one past the inserted character, so "a_x000D_b"
    // becomes "a\rb" and the scan goes on from 'b'.
    while ((m = escape.match(text, from)).hasMatch()) {
        const QChar c(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        text.replace(m.capturedStart(), m.capturedLength(), c);
        from = m.capturedStart() + 1;
    }
    return text;
}

// Only the job name is set; the source path and export time keep their defaults.
XlsxDocument Doc(const QString& jobName) {
    XlsxDocument document;
    document.jobName = jobName;
    return document;
}

}  // namespace

// Checks written files through outside readers; the Python helpers come from testsupport.h and are
// found once in initTestCase.
class TestExport : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();

    void csvFieldsAreQuotedOnlyWhereNeeded_data();
    void csvFieldsAreQuotedOnlyWhereNeeded();
    void csvReadsBackAsTheBook_data();
    void csvReadsBackAsTheBook();
    void csvRefusesWhatTheEncodingCannotCarry_data();
    void csvRefusesWhatTheEncodingCannotCarry();

    void xlsxReadsBackAsTheBook_data();
    void xlsxReadsBackAsTheBook();
    void xlsxTellsNumbersFromTexts_data();
    void xlsxTellsNumbersFromTexts();
    void xlsxSheetNameFollowsExcelsRules_data();
    void xlsxSheetNameFollowsExcelsRules();
    void xlsxRefusesMoreRowsThanASheetHolds();

    void formatFollowsTheExtension_data();
    void formatFollowsTheExtension();
    void failedExportLeavesTheFileUntouched_data();
    void failedExportLeavesTheFileUntouched();
    void exportLeavesNoNamedFileWhileItWrites();
    void exportReplacesAnExistingFile_data();
    void exportReplacesAnExistingFile();

  private:
    void addBooks();
    QJsonObject Read(ReadAs kind, const QString& path);

    // Empty when no interpreter with openpyxl was found; the Excel tests fail on that with
    // kOpenpyxlMissing.
    QString python_;
    // Set by PythonWithOpenpyxl; false means no Python at all, so even the CSV read-back fails.
    bool pythonFound_ = false;
    // Shared by the tests that write fixed names such as utf8.csv; each row overwrites the file of
    // the row before.
    QTemporaryDir dir_;
};

void TestExport::initTestCase() {
    QVERIFY(dir_.isValid());
    // Finding the readers does not fail here, so each test that needs one reports what is missing
    // for itself.
    python_ = PythonWithOpenpyxl(&pythonFound_);
}

QJsonObject TestExport::Read(ReadAs kind, const QString& path) {
    QString error;
    // ReadBack gives an empty object on failure, which is logged here; the caller's checks then
    // fail on the missing keys.
    const QJsonObject json = ReadBack(python_, kind, path, &error);
    if (json.isEmpty())
        qWarning("%s", qPrintable(error));
    return json;
}

// CSV and Excel read-back share these rows, so both formats meet the same awkward names and sizes.
void TestExport::addBooks() {
    QTest::addColumn<Rows>("book");
    QTest::newRow("job") << Book({{u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s},
                                  {u"TP1"_s, u"1.100"_s, u"100.350"_s, u"2.250"_s, u"99.250"_s},
                                  {u"0"_s, QString(), QString(), u"1.200"_s, u"99.150"_s}});
    QTest::newRow("Japanese names")
        << Book({{u"基準点１"_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
                 {u"仮ＴＰ〜２"_s, u"0.800"_s, u"99.950"_s, u"1.850"_s, u"99.150"_s},
                 {u"髙橋宅前"_s, QString(), QString(), u"1.234"_s, u"98.716"_s},
                 {u"ｶﾅ−３"_s, QString(), QString(), u"0.001"_s, u"99.949"_s}});
    QTest::newRow("comma") << Book({{u"A,B"_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
                                    {u","_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
                                    {u"end,"_s, QString(), QString(), u"1.000"_s, u"100.000"_s}});
    QTest::newRow("quote") << Book(
        {{u"say \"hi\""_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
         {u"\""_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
         {u"\"\""_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
         {u"\"lead, and comma"_s, QString(), QString(), u"1.000"_s, u"100.000"_s}});
    QTest::newRow("leading space")
        << Book({{u" 1"_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
                 {u"  "_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
                 {u"\tTab"_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
                 {u"trailing "_s, QString(), QString(), u"1.000"_s, u"100.000"_s}});
    // This book has no header: rows 0 and 4 are wholly empty. The Excel check expects the trailing
    // empty row to be dropped but the leading one kept.
    QTest::newRow("empty cells") << Rows{{QString(), QString(), QString(), QString(), QString()},
                                         {u"BM"_s, u"1.000"_s, QString(), QString(), QString()},
                                         {QString(), QString(), QString(), QString(), QString()},
                                         {QString(), QString(), QString(), QString(), u"99.000"_s},
                                         {QString(), QString(), QString(), QString(), QString()}};
    QTest::newRow("line breaks") << Book(
        {{u"a\r\nb"_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
         {u"c\nd"_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
         {u"e\rf"_s, QString(), QString(), u"1.000"_s, u"100.000"_s}});
    // The file's own Japanese header replaces kHeader as row 0.
    QTest::newRow("the file's own header")
        << Rows{{u"測点名"_s, u"後視"_s, u"器械高"_s, u"前視"_s, u"地盤高"_s},
                {u"BM"_s, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s}};
    // Large enough that the Excel check switches to reading values only.
    QTest::newRow("200,000 rows") << LargeBook(200000);
}

// ---- CSV ------------------------------------------------------------------------------------

void TestExport::csvFieldsAreQuotedOnlyWhereNeeded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");
    // A field is quoted only for a comma, a quote, CR or LF, or leading or trailing white space;
    // an inner space is left as it is.
    QTest::newRow("plain") << u"TP1"_s << QByteArray("TP1");
    QTest::newRow("Japanese") << u"基準点"_s << QByteArray("\xE5\x9F\xBA\xE6\xBA\x96\xE7\x82\xB9");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("inner space") << u"No 1"_s << QByteArray("No 1");
    QTest::newRow("comma") << u"A,B"_s << QByteArray("\"A,B\"");
    // Inner quotes are doubled inside the surrounding quotes: say "x" is written as "say ""x""".
    QTest::newRow("quote") << u"say \"x\""_s << QByteArray("\"say \"\"x\"\"\"");
    QTest::newRow("only a quote") << u"\""_s << QByteArray("\"\"\"\"");
    QTest::newRow("leading space") << u" 1"_s << QByteArray("\" 1\"");
    QTest::newRow("trailing tab") << u"1\t"_s << QByteArray("\"1\t\"");
    QTest::newRow("line feed") << u"a\nb"_s << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << u"a\rb"_s << QByteArray("\"a\rb\"");
}

void TestExport::csvFieldsAreQuotedOnlyWhereNeeded() {
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    const CellTable book = Table(Book({{name, u"1.500"_s, u"101.500"_s, QString(), u"100.000"_s}}));
    // UTF-8 with a BOM, so the expected bytes of a Japanese name are its plain UTF-8 form.
    const CsvEncoded csv = EncodeCsv(book, CsvEncoding::Utf8WithBom);
    QVERIFY(csv.ok);
    // The header's empty first field makes the line start with a comma, lines end in CR LF, and
    // the empty FS cell is nothing between two commas.
    QCOMPARE(csv.bytes, "\xEF\xBB\xBF,BS,IH,FS,GH\r\n" + written + ",1.500,101.500,,100.000\r\n");
}

void TestExport::csvReadsBackAsTheBook_data() {
    addBooks();
}

void TestExport::csvReadsBackAsTheBook() {
    QFETCH(Rows, book);
    // The set-up installs the readers: a missing one is a failure, never a silent pass.
    QVERIFY2(pythonFound_, kPythonMissing);
    const CellTable table = Table(book);

    // Both encodings are written to separate files, so one pass cannot read the other's output.
    for (const CsvEncoding encoding : {CsvEncoding::Utf8WithBom, CsvEncoding::Cp932}) {
        const bool utf8 = encoding == CsvEncoding::Utf8WithBom;
        const QString path = dir_.filePath(utf8 ? u"utf8.csv"_s : u"cp932.csv"_s);
        const ExportResult result = ExportCsv(path, table, encoding);
        QVERIFY2(result.Ok(), qPrintable(result.message));

        const QByteArray bytes = ReadAll(path);
        // Only the UTF-8 file starts with a byte order mark.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
        QVERIFY(bytes.endsWith("\r\n"));

        const QJsonObject json = Read(utf8 ? ReadAs::CsvUtf8 : ReadAs::CsvCp932, path);
        const QJsonArray rows = json.value(u"rows"_s).toArray();
        QCOMPARE(rows.size(), static_cast<qsizetype>(book.size()));
        for (size_t r = 0; r < book.size(); ++r) {
            const QJsonArray row = rows[static_cast<qsizetype>(r)].toArray();
            QStringList expected;
            for (const QString& cell : book[r])
                expected << (utf8 ? cell : MapCp932Equivalents(cell));
            // A mismatch fails once for the whole row with both texts, instead of five separate
            // comparisons for each of up to 200,001 rows.
            if (Row(row) != expected.join(u'|') || row.size() != 5)
                QFAIL(qPrintable(u"row %1: read back %2, expected %3"_s.arg(r).arg(
                    Row(row), expected.join(u'|'))));
        }
    }
}

void TestExport::csvRefusesWhatTheEncodingCannotCarry_data() {
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("said");
    QTest::newRow("emoji in Shift_JIS")
        << CsvEncoding::Cp932 << u"杭\U0001F600"_s << 0 << u"3 行目の測点「杭\U0001F600」"_s;
    // Hangul is not in the code page; the message names the code point in U+ form next to the
    // text.
    QTest::newRow("hangul in Shift_JIS") << CsvEncoding::Cp932 << u"한"_s << 0 << u"U+D55C「한」"_s;
    // A bad measurement cell is named by its column heading rather than by its text.
    QTest::newRow("emoji in a GH cell")
        << CsvEncoding::Cp932 << u"\U0001F4CF"_s << 4 << u"3 行目のGH"_s;
    // UTF-8 refuses only a surrogate without its partner; the emoji row after it is fine in UTF-8.
    QTest::newRow("lone surrogate in UTF-8")
        << CsvEncoding::Utf8WithBom << QString(QChar(0xD800)) << 0 << u"3 行目の測点"_s;
}

void TestExport::csvRefusesWhatTheEncodingCannotCarry() {
    QFETCH(CsvEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(int, col);
    QFETCH(QString, said);
    // Row 4 also holds an emoji, so under Shift_JIS the refusal must report the first bad row, 3,
    // and not the last.
    Rows rows = Book({{u"BM"_s, u"1.000"_s, u"101.000"_s, QString(), u"100.000"_s},
                      {u"A"_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
                      {u"B"_s, QString(), QString(), u"1.000"_s, u"100.000"_s},
                      {u"杭\U0001F601"_s, QString(), QString(), u"1.000"_s, u"100.000"_s}});
    // Puts the row's text into column col of table row 3, the B row.
    rows[3][col] = text;
    const QString path = dir_.filePath(u"refused.csv"_s);
    // An existing file must come through a refusal byte for byte.
    QVERIFY(WriteAll(path, kOldFile));

    const ExportResult result = ExportCsv(path, Table(rows), encoding);
    QCOMPARE(result.status, WriteStatus::Refused);
    QCOMPARE(result.refusal.row, 3);
    QCOMPARE(result.refusal.col, col);
    QVERIFY2(result.message.contains(said), qPrintable(result.message));
    QVERIFY2(result.message.contains(u"元のファイルは変更されていません"_s),
             qPrintable(result.message));
    QCOMPARE(ReadAll(path), kOldFile);
    if (encoding == CsvEncoding::Cp932 && col == 0) {
        // The offending character is the name's last code point: 0x1F600 for "杭😀", where 杭 itself
        // is encodable.
        QCOMPARE(result.refusal.character, text.toUcs4().last());
        QVERIFY(result.message.contains(u"Shift_JIS"_s));
    }
}

// ---- Excel ----------------------------------------------------------------------------------

void TestExport::xlsxReadsBackAsTheBook_data() {
    addBooks();
}

void TestExport::xlsxReadsBackAsTheBook() {
    QFETCH(Rows, book);
    QVERIFY2(pythonFound_, kPythonMissing);
    QVERIFY2(!python_.isEmpty(), kOpenpyxlMissing);
    // The 200,000-row book is read as plain values, which are not objects carrying v, f and b.
    const bool large = book.size() > 1000;
    const QString path = dir_.filePath(u"book.xlsx"_s);
    // A full path as job name; the sheet and title are expected as "現場 A", with the folder and
    // .ldb removed.
    const XlsxDocument document{
        .jobName = u"/home/surveyor/現場 A.ldb"_s,
        .sourcePath = u"/home/surveyor/現場 A.ldb"_s,
        .exportedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15), QTimeZone::utc())};
    const ExportResult result = ExportXlsx(path, Table(book), document);
    QVERIFY2(result.Ok(), qPrintable(result.message));

    const QJsonObject json = Read(large ? ReadAs::XlsxValues : ReadAs::Xlsx, path);
    QCOMPARE(json.value(u"sheets"_s).toArray(), QJsonArray{u"現場 A"_s});
    const QJsonArray rows = json.value(u"rows"_s).toArray();
    // A trailing row of empty cells holds nothing a spreadsheet keeps.
    size_t expectedRows = book.size();
    while (expectedRows > 0 && book[expectedRows - 1].join(QString()).isEmpty()) --expectedRows;
    QCOMPARE(rows.size(), static_cast<qsizetype>(expectedRows));

    for (size_t r = 0; r < expectedRows; ++r) {
        const QJsonArray row = rows[static_cast<qsizetype>(r)].toArray();
        QCOMPARE(row.size(), 5);
        for (int c = 0; c < 5; ++c) {
            const QString& text = book[r][c];
            const QJsonValue cell = row[c];
            const QJsonValue value = large ? cell : cell.toObject().value(u"v"_s);
            const QString where = u"row %1 column %2 (%3)"_s.arg(r).arg(c).arg(text);
            if (text.isEmpty()) {
                QVERIFY2(value.isNull(), qPrintable(where));
            } else if (r > 0 && c > 0 && ExpectNumber(text)) {
                QVERIFY2(value.isDouble(), qPrintable(where));
                QCOMPARE(value.toDouble(), text.toDouble());
                if (!large)
                    QCOMPARE(cell.toObject().value(u"f"_s).toString(),
                             u"0."_s + QString(std::max(Decimals(text), 3), u'0'));
            } else {
                QVERIFY2(value.isString(), qPrintable(where));
                // A CR is stored as the escape _x000D_ (XML would turn it into LF), which Excel
                // reads back as CR and openpyxl leaves as it is.
                QCOMPARE(Unescaped(value.toString()), text);
            }
            if (!large && !text.isEmpty())
                QCOMPARE(cell.toObject().value(u"b"_s).toBool(), r == 0);
        }
    }
    if (large)
        return;

    // Freezing at A2 keeps row 1, the header, in view while scrolling.
    QCOMPARE(json.value(u"freeze"_s).toString(), u"A2"_s);
    QCOMPARE(json.value(u"title"_s).toString(), u"現場 A"_s);
    // The document's source path is stored as the workbook description.
    QCOMPARE(json.value(u"description"_s).toString(), document.sourcePath);
    QCOMPARE(json.value(u"created"_s).toString(), u"2026-12-01T09:30:15"_s);
    // Wide enough for the longest text of each column: a full-width character takes two.
    const QJsonObject widths = json.value(u"widths"_s).toObject();
    for (int c = 0; c < 5; ++c) {
        double needed = 0;
        // Starts at row 1, so headings do not count towards the width.
        for (size_t r = 1; r < book.size(); ++r) {
            double w = 0;
            // Units from U+1100 up count as full width: "基準点１" needs 8 and "BM" needs 2.
            for (QChar ch : book[r][c]) w += ch.unicode() >= 0x1100 ? 2 : 1;
            needed = std::max(needed, w);
        }
        // Column widths are keyed by letter, "A" to "E" for columns 0 to 4.
        const double width = widths.value(QString(QChar(u'A' + c))).toDouble();
        QVERIFY2(width >= needed,
                 qPrintable(u"column %1 is %2 wide, needs %3"_s.arg(c).arg(width).arg(needed)));
    }
}

void TestExport::xlsxTellsNumbersFromTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("format");
    QTest::newRow("as recorded") << u"1.500"_s << true << u"0.000"_s;
    QTest::newRow("negative") << u"-0.250"_s << true << u"0.000"_s;
    QTest::newRow("zero") << u"0.000"_s << true << u"0.000"_s;
    // A whole number is a number too, shown with the three-decimal format.
    QTest::newRow("whole number") << u"100"_s << true << u"0.000"_s;
    // A stored number has no plus sign: the checks would not take it as one either.
    QTest::newRow("plus sign stays text") << u"+1.5"_s << false << QString();
    // Five decimals are kept in the format, not rounded to three.
    QTest::newRow("five decimals shown") << u"1.23456"_s << true << u"0.00000"_s;
    QTest::newRow("15 digits") << u"123456789012.345"_s << true << u"0.000"_s;
    // Sixteen significant digits exceed what ExpectNumber allows, so the text is kept as written.
    QTest::newRow("16 digits stay text") << u"1234567890123.456"_s << false << QString();
    QTest::newRow("exponent") << u"1e3"_s << false << QString();
    QTest::newRow("point at the end") << u"12."_s << false << QString();
    QTest::newRow("point at the start") << u".5"_s << false << QString();
    QTest::newRow("leading space") << u" 1.000"_s << false << QString();
    QTest::newRow("thousands comma") << u"1,000"_s << false << QString();
    QTest::newRow("full-width digits") << u"１．０"_s << false << QString();
    QTest::newRow("word") << u"欠測"_s << false << QString();
}

void TestExport::xlsxTellsNumbersFromTexts() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(QString, format);
    QVERIFY2(pythonFound_, kPythonMissing);
    QVERIFY2(!python_.isEmpty(), kOpenpyxlMissing);
    const QString path = dir_.filePath(u"numbers.xlsx"_s);
    const ExportResult result = ExportXlsx(
        path, Table(Book({{u"BM"_s, text, u"101.000"_s, text, u"100.000"_s}})), Doc(u"n"_s));
    QVERIFY2(result.Ok(), qPrintable(result.message));
    const QJsonArray row = Read(ReadAs::Xlsx, path).value(u"rows"_s).toArray()[1].toArray();
    for (int c : {1, 3}) {
        const QJsonObject cell = row[c].toObject();
        if (number) {
            // A number cell has any type but "str" and holds the value as a double.
            QCOMPARE(cell.value(u"t"_s).toString() == u"str"_s, false);
            QCOMPARE(cell.value(u"v"_s).toDouble(), text.toDouble());
            QCOMPARE(cell.value(u"f"_s).toString(), format);
        } else {
            QCOMPARE(cell.value(u"t"_s).toString(), u"str"_s);
            QCOMPARE(cell.value(u"v"_s).toString(), text);
        }
    }
}

void TestExport::xlsxSheetNameFollowsExcelsRules_data() {
    QTest::addColumn<QString>("jobName");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("typed name") << u"現場A"_s << u"現場A"_s;
    QTest::newRow("opened file") << u"/home/u/現場B.ldb"_s << u"現場B"_s;
    QTest::newRow("extension in capitals") << u"/home/u/JOB.LDB"_s << u"JOB"_s;
    QTest::newRow("typed with .ldb") << u"job.ldb"_s << u"job"_s;
    QTest::newRow("forbidden characters") << u"a[b]:c*d?e/f\\g"_s << u"a_b__c_d_e_f_g"_s;
    QTest::newRow("apostrophes at the ends") << u"'quoted'"_s << u"quoted"_s;
    QTest::newRow("apostrophe inside") << u"O'Brien"_s << u"O'Brien"_s;
    // Names are cut to 31 UTF-16 units.
    QTest::newRow("40 characters") << QString(40, u'x') << QString(31, u'x');
    QTest::newRow("40 kanji") << QString(40, u'測') << QString(31, u'測');
    QTest::newRow("surrogate pair at the cut")
        << QString(30, u'x') + u"\U0001F600"_s << QString(30, u'x');
    // The cut at 31 leaves a trailing apostrophe, which is then stripped like one at the ends.
    QTest::newRow("apostrophe at the cut") << QString(30, u'x') + u"'yy"_s << QString(30, u'x');
    // "history" gets a '_' appended, since Excel reserves that sheet name.
    QTest::newRow("reserved name") << u"history"_s << u"history_"_s;
    // An empty name, or one left empty after stripping, becomes "Sheet1".
    QTest::newRow("empty") << QString() << u"Sheet1"_s;
    QTest::newRow("only apostrophes") << u"'''"_s << u"Sheet1"_s;
}

void TestExport::xlsxSheetNameFollowsExcelsRules() {
    QFETCH(QString, jobName);
    QFETCH(QString, sheet);
    QCOMPARE(XlsxSheetName(jobName), sheet);
    // libxlsxwriter checks the name against Excel's rules as well.
    const ExportResult result =
        ExportXlsx(dir_.filePath(u"sheet.xlsx"_s), Table(Book({{u"BM"_s}})), Doc(jobName));
    QVERIFY2(result.Ok(), qPrintable(result.message));
}

void TestExport::xlsxRefusesMoreRowsThanASheetHolds() {
    CellTable table(5);
    // One row more than the 1048576 a sheet holds.
    for (qsizetype r = 0; r < 1048577; ++r) table.AppendRow(u"P"_s);
    const QString path = dir_.filePath(u"huge.xlsx"_s);
    QVERIFY(WriteAll(path, kOldFile));
    const ExportResult result = ExportXlsx(path, table, Doc(u"huge"_s));
    QCOMPARE(result.status, WriteStatus::Refused);
    // The message quotes the row limit itself.
    QVERIFY2(result.message.contains(u"1048576"_s), qPrintable(result.message));
    QCOMPARE(ReadAll(path), kOldFile);
}

// ---- Both -----------------------------------------------------------------------------------

void TestExport::formatFollowsTheExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");  // -1: none
    QTest::newRow("csv") << u"/a/b.csv"_s << int(ExportFormat::Csv);
    QTest::newRow("CSV") << u"b.CSV"_s << int(ExportFormat::Csv);
    QTest::newRow("xlsx") << u"/a/現場.xlsx"_s << int(ExportFormat::Xlsx);
    QTest::newRow("Xlsx") << u"b.Xlsx"_s << int(ExportFormat::Xlsx);
    // ".xls" is not taken as Excel, and "csv" with no dot has no extension at all; matching
    // ignores case.
    QTest::newRow("xls") << u"b.xls"_s << -1;
    QTest::newRow("none") << u"csv"_s << -1;
    QTest::newRow("ldb") << u"b.ldb"_s << -1;
}

void TestExport::formatFollowsTheExtension() {
    QFETCH(QString, path);
    QFETCH(int, format);
    const auto found = ExportFormatForPath(path);
    QCOMPARE(found ? int(*found) : -1, format);
}

void TestExport::failedExportLeavesTheFileUntouched_data() {
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<WriteStatus>("status");
    QTest::addColumn<QString>("said");
    for (const bool xlsx : {false, true}) {
        const char* f = xlsx ? "xlsx" : "csv";
        // Each failure is tried for both formats, with the status and the message fragment
        // expected.
        QTest::addRow("%s: folder missing", f)
            << xlsx << u"missing"_s << WriteStatus::FolderMissing << u"が見つかりません"_s;
        QTest::addRow("%s: a folder", f)
            << xlsx << u"folder"_s << WriteStatus::IsFolder << u"フォルダです"_s;
        QTest::addRow("%s: read-only file", f)
            << xlsx << u"read-only file"_s << WriteStatus::NoPermission << u"書き込み禁止"_s;
        QTest::addRow("%s: read-only folder", f)
            << xlsx << u"read-only folder"_s << WriteStatus::NoPermission
            << u"書き込む権限がありません"_s;
        QTest::addRow("%s: cancelled", f)
            << xlsx << u"cancelled"_s << WriteStatus::Cancelled << u"取り消しました"_s;
        // The book's own file (a level database named .csv, say) is never replaced by its export.
        QTest::addRow("%s: the book's own file", f)
            << xlsx << u"source"_s << WriteStatus::IsInput << u"読み込んだ元のファイル"_s;
    }
}

void TestExport::failedExportLeavesTheFileUntouched() {
    QFETCH(bool, xlsx);
    QFETCH(QString, failure);
    QFETCH(WriteStatus, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString name = xlsx ? u"out.xlsx"_s : u"out.csv"_s;
    QString path = dir.filePath(name);
    bool existing = true;
    ExportProgress progress;
    if (failure == u"missing"_s) {
        // Two folder levels that do not exist; there is no old file to keep.
        path = dir.filePath(u"no/such/"_s + name);
        existing = false;
    } else if (failure == u"folder"_s) {
        // The target path is an existing folder, so there is no old file either.
        QVERIFY(QDir().mkdir(path));
        existing = false;
    } else {
        QVERIFY(WriteAll(path, kOldFile));
    }
    if (failure == u"read-only file"_s) {
        // Whether a file may be replaced is asked with access(), which root always passes.
        if (::geteuid() == 0)
            QSKIP("a write-protected file does not stop root");
        // The owner may only read the file, so replacing it is refused.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    if (failure == u"read-only folder"_s)
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (failure == u"cancelled"_s)
        progress = [](qsizetype, qsizetype) { return false; };

    ExportResult result;
    {
        AsUnprivileged unprivileged;
        // When Binding() is false the permission bits would not stop this process, so the
        // read-only cases are skipped.
        if (!unprivileged.Binding() && failure.startsWith(u"read-only"_s))
            QSKIP("permission bits do not bind this process");
        const CellTable table = Table(LargeBook(10));
        XlsxDocument document = Doc(u"job"_s);
        if (failure == u"source"_s)
            document.sourcePath = path;
        result =
            xlsx ? ExportXlsx(path, table, document, progress)
                 : ExportCsv(path, table, CsvEncoding::Utf8WithBom, progress, document.sourcePath);
    }
    // Write permission is restored so the QTemporaryDir can delete the folder.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result.status, status);
    QVERIFY(result.existingUnchanged);
    QVERIFY2(result.message.contains(said), qPrintable(result.message));
    // The note that the original file is unchanged appears only when a file was there before.
    QCOMPARE(result.message.contains(u"元のファイルは変更されていません"_s), existing);
    // A cancelled export's message does not name the target path.
    if (failure != u"cancelled"_s)
        QVERIFY2(result.message.contains(u"「%1」に書き出せませんでした"_s.arg(path)),
                 qPrintable(result.message));
    if (existing)
        QCOMPARE(ReadAll(path), kOldFile);
    // Nothing left behind: no temporary file beside the target.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a dot-named temporary file would also be caught.
    QCOMPARE(left, existing ? QStringList{name} : QStringList{});
}

void TestExport::exportLeavesNoNamedFileWhileItWrites() {
    // A program killed in the middle of an export must leave nothing behind: while the workbook
    // is being built, no file of it has a name, in the target's folder or the temporary one.
    QTemporaryDir dir;
    // Temporary files left by other runs are noted now, so only names that appear during this test
    // count.
    const QStringList tempBefore = QDir::temp().entryList({u"kovanta-export-*"_s}, QDir::Files);
    // 20,000 rows give the exports enough progress calls to look at the folders while they write.
    const CellTable table = Table(LargeBook(20000));
    for (const bool xlsx : {false, true}) {
        const QString path = dir.filePath(xlsx ? u"out.xlsx"_s : u"out.csv"_s);
        QStringList seen;
        const ExportProgress look = [&](qsizetype done, qsizetype) {
            // Folders are listed only after some rows are done, when writing is under way.
            if (done > 0) {
                seen << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
                seen << QDir::temp().entryList({u"kovanta-export-*"_s}, QDir::Files);
            }
            return true;
        };
        const ExportResult result = xlsx ? ExportXlsx(path, table, Doc(u"job"_s), look)
                                         : ExportCsv(path, table, CsvEncoding::Utf8WithBom, look);
        QVERIFY2(result.Ok(), qPrintable(result.message));
        // The CSV pass has finished out.csv by the time the Excel pass looks, so that name is
        // expected.
        seen.removeAll(u"out.csv"_s);  // the CSV written first
        for (const QString& name : std::as_const(seen))
            QVERIFY2(tempBefore.contains(name), qPrintable(name));
    }
}

void TestExport::exportReplacesAnExistingFile_data() {
    QTest::addColumn<bool>("xlsx");
    QTest::newRow("csv") << false;
    QTest::newRow("xlsx") << true;
}

void TestExport::exportReplacesAnExistingFile() {
    QFETCH(bool, xlsx);
    QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? u"out.xlsx"_s : u"out.csv"_s);
    QVERIFY(WriteAll(path, kOldFile));
    const CellTable table = Table(LargeBook(10));
    const ExportResult result = xlsx ? ExportXlsx(path, table, Doc(u"job"_s))
                                     : ExportCsv(path, table, CsvEncoding::Utf8WithBom);
    QVERIFY2(result.Ok(), qPrintable(result.message));
    // A successful export reports that the old file was replaced.
    QVERIFY(!result.existingUnchanged);
    const QByteArray bytes = ReadAll(path);
    if (xlsx)
        QVERIFY(bytes.startsWith("PK\x03\x04"));
    else
        QCOMPARE(bytes, EncodeCsv(table, CsvEncoding::Utf8WithBom).bytes);
    // Only the target remains, with no temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Builds main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
