/*
 * Tests the CP932 encoder and decoder from formats/cp932.h with data-driven Qt Test rows. The
 * encoding rows check the exact bytes written. They also check that MapCp932Equivalents predicts
 * the text DecodeCp932 reads back, and that Cp932Encoder::Append adds to a buffer without
 * disturbing it. The refusal rows check the UTF-16 index and code point of the first character the
 * code page lacks, and that a refused Append leaves the buffer as it was. The decoding rows and a
 * seeded random run check U+FFFD replacement and its count against an iconv-based reference
 * decoder.
 */
#include <iconv.h>

#include <QRandomGenerator>
#include <QTest>

#include "formats/cp932.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

// The plain way: iconv over the whole buffer, one U+FFFD for each byte it stops at.
QString ReferenceDecode(const QByteArray& bytes) {
    // Decodes to UTF-16LE so that the output buffer can be read back directly as char16_t units.
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // CP932 characters all lie in the BMP, and each byte iconv skips becomes one U+FFFD. So every
    // input byte yields at most one two-byte unit, and twice the input size always fits.
    QByteArray out(bytes.size() * 2, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    // On an invalid or cut-off sequence iconv returns -1 and leaves `in` on the offending byte.
    // The loop writes one replacement, steps over that single byte and calls again. For 41 80 42,
    // the first call converts 'A' and stops at 80, one U+FFFD is written, and the second call
    // converts 'B' and succeeds.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
        *o++ = '\xfd';
        *o++ = '\xff';
        // Keeps iconv's count of free space in step with the two bytes written by hand, so later
        // calls cannot write past the buffer.
        outLeft -= 2;
        // Only one byte is skipped, so a bad lead byte's would-be trail byte is decoded again on
        // its own, as 81 7F reading back as U+FFFD then DEL.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // Drops the unused tail; the written length is always even because only whole units are
    // written.
    out.truncate(o - out.constData());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), out.size() / 2);
}

}  // namespace

// QTest runs the private slots in order, and each *_data slot supplies the rows for the slot of
// the same name without the suffix.
class TestCp932 : public QObject {
    Q_OBJECT
  private slots:
    void encodes_data();
    void encodes();
    void refusesCharactersOutsideTheCodePage_data();
    void refusesCharactersOutsideTheCodePage();
    void decodes_data();
    void decodes();
    void decodingNeverFailsOnRandomBytes();
};

void TestCp932::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // What reading the bytes gives back: the text with its look-alikes replaced.
    QTest::addColumn<QString>("readBack");

    QTest::newRow("ascii") << u"TP1 101.500"_s << QByteArray("TP1 101.500") << u"TP1 101.500"_s;
    QTest::newRow("empty") << QString() << QByteArray() << QString();
    // The full-width digit １ is a two-byte character too (82 50), unlike the ASCII digit.
    QTest::newRow("kanji") << u"基準点１"_s << QByteArray::fromHex("8aee8f80935f8250")
                           << u"基準点１"_s;
    // Both characters have 5C as their second byte, the same value as ASCII backslash, so this row
    // checks the byte is written as a trail byte and read back as part of the pair.
    QTest::newRow("trail byte 5C") << u"表ソ"_s << QByteArray::fromHex("955c835c") << u"表ソ"_s;
    // Half-width katakana take one byte each, from the upper single-byte range.
    QTest::newRow("half-width kana") << u"ｱｲ"_s << QByteArray::fromHex("b1b2") << u"ｱｲ"_s;
    QTest::newRow("NEC special") << u"①Ⅰ"_s << QByteArray::fromHex("87408754") << u"①Ⅰ"_s;
    // The first user-defined code point round-trips to the first pair of the user-defined area.
    QTest::newRow("user-defined area") << u"\uE000"_s << QByteArray::fromHex("f040") << u"\uE000"_s;
    // From here on, a character outside the code page is written as the bytes of a look-alike.
    // Encoding still succeeds, but reading gives the look-alike: U+301C becomes 81 60, which reads
    // back as U+FF5E.
    QTest::newRow("wave dash U+301C") << u"〜"_s << QByteArray::fromHex("8160") << u"～"_s;
    QTest::newRow("minus U+2212") << u"−"_s << QByteArray::fromHex("817c") << u"－"_s;
    QTest::newRow("double bar U+2016") << u"‖"_s << QByteArray::fromHex("8161") << u"∥"_s;
    QTest::newRow("em dash U+2014") << u"—"_s << QByteArray::fromHex("815c") << u"―"_s;
    QTest::newRow("cent pound not")
        << u"¢£¬"_s << QByteArray::fromHex("8191819281ca") << u"￠￡￢"_s;
    // The yen sign shares byte 5C with backslash, and 5C reads back as backslash (see "5C is
    // backslash" in decodes_data).
    QTest::newRow("yen U+00A5") << u"¥100"_s << QByteArray("\\100") << u"\\100"_s;
    QTest::newRow("overline U+203E") << u"‾"_s << QByteArray("~") << u"~"_s;
    QTest::newRow("look-alike amid text")
        << u"A〜B"_s << QByteArray::fromHex("41816042") << u"A～B"_s;
}

void TestCp932::encodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);

    // EncodeCp932 must succeed for every row here, look-alikes included.
    const Cp932Encoded encoded = EncodeCp932(text);
    QVERIFY(encoded.ok);
    // Hex on both sides makes a mismatch print readable bytes.
    QCOMPARE(encoded.bytes.toHex(), bytes.toHex());
    // MapCp932Equivalents must give the read-back text straight from the original, without a round
    // trip through bytes.
    QCOMPARE(MapCp932Equivalents(text), readBack);

    const Cp932Decoded decoded = DecodeCp932(encoded.bytes);
    QCOMPARE(decoded.text, readBack);
    QCOMPARE(decoded.invalidSequences, 0);
    // ReadsBackAs must accept the decoded text as a reading of the original even where look-alikes
    // were swapped in.
    QVERIFY(ReadsBackAs(text, decoded.text));

    // Appending leaves what is already there alone.
    Cp932Encoder encoder;
    QByteArray out("x");
    QVERIFY(encoder.Append(text, out).ok);
    QCOMPARE(out.toHex(), ("x" + bytes).toHex());
}

void TestCp932::refusesCharactersOutsideTheCodePage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("badIndex");
    QTest::addColumn<uint>("badCodePoint");

    // badIndex counts UTF-16 units, so the emoji after "BM" is at 2.
    QTest::newRow("emoji") << u"BM😀"_s << qsizetype(2) << 0x1F600u;
    // The character is a surrogate pair; the reported code point is the full 0x2000B, not its high
    // surrogate.
    QTest::newRow("kanji outside the code page") << u"𠀋"_s << qsizetype(0) << 0x2000Bu;
    QTest::newRow("white smiling face") << u"a☺"_s << qsizetype(1) << 0x263Au;
    QTest::newRow("white heart") << u"♡"_s << qsizetype(0) << 0x2661u;
    QTest::newRow("euro") << u"1€"_s << qsizetype(1) << 0x20ACu;
    QTest::newRow("broken bar") << u"¦"_s << qsizetype(0) << 0xA6u;
    QTest::newRow("replacement character") << u"\uFFFD"_s << qsizetype(0) << 0xFFFDu;
    // A surrogate with no partner is refused and reported as the surrogate's own value.
    QTest::newRow("lone surrogate")
        << QString(QChar(u'a')) + QChar(char16_t(0xD800)) + QChar(u'b') << qsizetype(1) << 0xD800u;
    QTest::newRow("lone surrogate at end")
        << QString(QChar(char16_t(0xDBFF))) << qsizetype(0) << 0xDBFFu;
    // The three look-alikes ahead are accepted, one unit each, so the refusal lands on the emoji
    // at index 3.
    QTest::newRow("after look-alikes") << u"〜−¥😀"_s << qsizetype(3) << 0x1F600u;
}

void TestCp932::refusesCharactersOutsideTheCodePage() {
    QFETCH(QString, text);
    QFETCH(qsizetype, badIndex);
    QFETCH(uint, badCodePoint);

    const Cp932Encoded encoded = EncodeCp932(text);
    QVERIFY(!encoded.ok);
    QCOMPARE(encoded.badIndex, badIndex);
    QCOMPARE(uint(encoded.badCodePoint), badCodePoint);

    Cp932Encoder encoder;
    QByteArray out("kept");
    QVERIFY(!encoder.Append(text, out).ok);
    // A refused Append must not leave a partial encoding of the characters before the bad one.
    QCOMPARE(out, QByteArray("kept"));
    // The same encoder goes on working after a refusal.
    QVERIFY(encoder.Append(u"仮", out).ok);
    // 仮 encodes to 89 BC, the same pair decodes_data reads as 仮.
    QCOMPARE(out.toHex(), QByteArray("kept\x89\xbc").toHex());
}

void TestCp932::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("invalid");

    // r is a single U+FFFD, the one-unit replacement expected for each invalid sequence.
    const QString r(QChar(char16_t(0xFFFD)));
    QTest::newRow("ascii with line ends")
        << QByteArray("BS\r\nIH\r\n") << u"BS\r\nIH\r\n"_s << qsizetype(0);
    QTest::newRow("kanji") << QByteArray::fromHex("89bc") << u"仮"_s << qsizetype(0);
    QTest::newRow("5C is backslash") << QByteArray("\\") << u"\\"_s << qsizetype(0);
    // 80 is neither a single-byte character nor a lead byte, so it alone is replaced.
    QTest::newRow("lone 80") << QByteArray::fromHex("418042") << "A" + r + "B" << qsizetype(1);
    QTest::newRow("lone A0") << QByteArray::fromHex("a0") << r << qsizetype(1);
    // Each of these three bytes is invalid on its own, so the count is 3, not 1.
    QTest::newRow("FD FE FF") << QByteArray::fromHex("fdfeff") << r + r + r << qsizetype(3);
    // A lead byte with no byte after it counts as one invalid sequence.
    QTest::newRow("lead byte cut off at end")
        << QByteArray::fromHex("4181") << "A" + r << qsizetype(1);
    // 0D cannot be a trail byte, so only the lead 81 is replaced and the CR LF after it is kept.
    QTest::newRow("lead byte before line end")
        << QByteArray::fromHex("810d0a42") << r + "\r\nB" << qsizetype(1);
    QTest::newRow("lead byte before a space")
        << QByteArray::fromHex("812089bc") << r + u" 仮"_s << qsizetype(1);
    // 7F is not a valid trail byte; the lead is replaced and 7F is kept as its own character.
    QTest::newRow("invalid trail byte 7F")
        << QByteArray::fromHex("817f") << r + "\x7f" << qsizetype(1);
    // A pair whose shape is valid but that the row treats as unassigned replaces just the lead,
    // and 4C then reads as 'L', as the reference decoder does.
    QTest::newRow("unassigned pair") << QByteArray::fromHex("fc4c") << r + "L" << qsizetype(1);
    QTest::newRow("empty") << QByteArray() << QString() << qsizetype(0);
}

void TestCp932::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(qsizetype, invalid);

    const Cp932Decoded decoded = DecodeCp932(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.invalidSequences, invalid);
}

void TestCp932::decodingNeverFailsOnRandomBytes() {
    // A fixed seed makes every run draw the same inputs, and a failure prints the bytes in hex.
    QRandomGenerator random(20240611);
    for (int n = 0; n < 4000; ++n) {
        // bounded(0, 64) excludes 64, so lengths run from 0 to 63; every byte is then written, so
        // starting uninitialised is harmless.
        QByteArray bytes(random.bounded(0, 64), Qt::Uninitialized);
        // Half of them ASCII, which takes a path of its own.
        for (char& b : bytes) {
            // bounded(2) is 0 or 1: on 1 any byte 0 to 255, on 0 a byte from 0x20 to 0x7F, the
            // upper bound again excluded.
            b = static_cast<char>(random.bounded(2) ? random.bounded(256)
                                                    : random.bounded(0x20, 0x80));
        }
        const Cp932Decoded decoded = DecodeCp932(bytes);
        // One unit at most per byte; every replacement is counted and nothing else is one.
        QVERIFY2(decoded.text.size() <= bytes.size(), bytes.toHex().constData());
        QCOMPARE(decoded.text.count(QChar(char16_t(0xFFFD))), decoded.invalidSequences);
        // Every line end in the bytes survives, whatever comes before it.
        QCOMPARE(decoded.text.count(u'\n'), bytes.count('\n'));
        QCOMPARE(decoded.text.count(u'\r'), bytes.count('\r'));
        // The exact comparison also pins which bytes get replaced, not just how many.
        QCOMPARE(decoded.text, ReferenceDecode(bytes));
    }
}

// Builds main without a QApplication, since these tests need no event loop.
QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"
