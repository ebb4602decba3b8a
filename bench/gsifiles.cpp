/*
 * Produces made-up GSI survey records in two layouts and turns them into benchmark inputs.
 * GsiBytes assembles lines from the word builders and numbers each line's block by its position.
 * The rich layout uses 16-character words and five lines per setup; the lean one uses 8-character
 * words and two lines per setup. WriteGsiFiles writes those bytes, reads them back through the
 * program's GSI importer and saves the imported rows as a level database, aborting on any failure.
 */
#include "gsifiles.h"

#include <QFile>
#include <cstdlib>

#include "formats/gsiimport.h"
#include "formats/ldbfile.h"

namespace kovanta::bench {

namespace {

// The sign, then the magnitude zero-padded to 16 digits, then a space: Word16("83..58", -42) gives
// "83..58-0000000000000042 ".
QByteArray Word16(const char* header, qint64 value) {
    QByteArray data = QByteArray::number(value < 0 ? -value : value).rightJustified(16, '0');
    return QByteArray(header) + (value < 0 ? '-' : '+') + data + ' ';
}

// The block wraps modulo 10000 into four digits, and the name is left-padded with zeros to 16
// characters. So block 3 and "T1" give "*110003+00000000000000T1 "; longer names are not cut.
QByteArray PointWord16(int block, const QByteArray& name) {
    return "*11" + QByteArray::number(block % 10000).rightJustified(4, '0') + '+' +
           name.rightJustified(16, '0') + ' ';
}

// Always writes '+'; every caller here passes a non-negative value.
QByteArray Word8(const char* header, qint64 value) {
    return QByteArray(header) + '+' + QByteArray::number(value).rightJustified(8, '0') + ' ';
}

QByteArray PointWord8(int block, const QByteArray& name) {
    return "11" + QByteArray::number(block % 10000).rightJustified(4, '0') + '+' +
           name.rightJustified(8, '0') + ' ';
}

}  // namespace

const char* GsiKindName(GsiKind kind) {
    return kind == GsiKind::Rich ? "rich" : "lean";
}

QByteArray GsiBytes(GsiKind kind, int setups) {
    QByteArray bytes;
    int block = 1;
    // Each word's block number is read before this call increments it, so it equals the line's
    // 1-based position.
    const auto line = [&bytes, &block](const QByteArray& words) {
        bytes += words;
        bytes += "\r\n";
        ++block;
    };
    if (kind == GsiKind::Rich) {
        // Reserves 76 bytes per rich line, one more than the 75 each takes (a 25-byte point word,
        // two 24-byte words and CRLF).
        bytes.reserve(qsizetype(setups) * 5 * 76 + 200);
        line("*41" + QByteArray::number(block).rightJustified(4, '0') + "+000000000000BFFB ");
        line(PointWord16(block, "BM1") + Word16("83..58", 1000000));
        qint64 height = 1000000;
        for (int k = 0; k < setups; ++k) {
            const QByteArray back = k == 0 ? QByteArray("BM1") : "T" + QByteArray::number(k);
            const QByteArray fore = "T" + QByteArray::number(k + 1);
            // Readings vary from 140000 to 159999, and height accumulates b - f. For k = 1 it
            // drops by 16 (140037 - 140053).
            const qint64 b = 140000 + (k * 37) % 20000;
            const qint64 f = 140000 + (k * 53) % 20000;
            line(PointWord16(block, back) + Word16("32...8", 2500000) + Word16("331.08", b));
            line(PointWord16(block, fore) + Word16("32...8", 2500000) + Word16("332.08", f));
            // The third and fourth lines repeat the fore and back readings, each plus one.
            line(PointWord16(block, fore) + Word16("32...8", 2500000) + Word16("336.08", f + 1));
            line(PointWord16(block, back) + Word16("32...8", 2500000) + Word16("335.08", b + 1));
            height += b - f;
            line(PointWord16(block, fore) + Word16("573..8", 0) + Word16("83..58", height));
        }
    } else {
        // Lean lines are exactly 34 bytes: two 16-byte words and CRLF.
        bytes.reserve(qsizetype(setups) * 2 * 34 + 100);
        line("41" + QByteArray::number(block).rightJustified(4, '0') + "+000000BF ");
        line(PointWord8(block, "BM1") + Word8("83..10", 100000));
        for (int k = 0; k < setups; ++k) {
            const QByteArray back = k == 0 ? QByteArray("BM1") : "T" + QByteArray::number(k);
            const QByteArray fore = "T" + QByteArray::number(k + 1);
            line(PointWord8(block, back) + Word8("331.00", 1400 + (k * 37) % 200));
            line(PointWord8(block, fore) + Word8("332.00", 1400 + (k * 53) % 200));
        }
    }
    return bytes;
}

qsizetype WriteGsiFiles(GsiKind kind, const QString& gsiPath, const QString& ldbPath, int setups) {
    const QByteArray bytes = GsiBytes(kind, setups);
    QFile out(gsiPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        std::abort();
    // Closing flushes QFile's buffer before ReadGsiFile opens the same path.
    out.close();
    const GsiImport import = ImportGsiLine(ReadGsiFile(gsiPath), 1, std::nullopt);
    if (!import.ok)
        std::abort();
    const CellTable& rows = import.rows;
    if (!SaveLevelDatabase(ldbPath, rows.Rows(), [&rows](qsizetype r, int c) {
             return rows.Cell(r, c);
         }).Ok())
        std::abort();
    // The number of rows that were imported and saved.
    return rows.Rows();
}

}  // namespace kovanta::bench
