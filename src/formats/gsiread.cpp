// Reading a GSI file a piece at a time into its lines: the bytes come through one buffer of a
// piece's size (never the whole file), the blocks of each piece go to the lines' assembler.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "core/systemerror.h"
#include "formats/gsiimport.h"
#include "formats/gsilines.h"

namespace kovanta {

namespace {

QString TooLarge(const QString& path) {
    return QStringLiteral("ファイル「%1」は大きすぎます（GSI ファイルではないようです）。")
        .arg(path);
}

// Reads the device a piece at a time into one buffer: each piece is cut after its last line end
// and the rest carried to the front of the buffer for the next, so the buffer stays the size of
// a piece (or of the longest line). False when the device fails or holds more than a GSI file
// may; the lines read so far are then left out.
bool ReadPieces(QIODevice& in, qsizetype pieceBytes, GsiFile& file, bool* tooLarge) {
    *tooLarge = false;
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    GsiLineAssembler lines(file);
    GsiBlockReader reader;
    QByteArray buffer;
    qsizetype have = 0;  // bytes in the buffer, the rest of the piece before first
    qint64 total = 0;
    bool last = false;
    while (!last) {
        if (buffer.size() < have + pieceBytes)
            buffer.resize(have + pieceBytes);
        const qint64 n = in.read(buffer.data() + have, pieceBytes);
        if (n < 0)
            return false;
        total += n;
        if (total > kGsiMaxFileBytes) {
            *tooLarge = true;
            return false;
        }
        have += static_cast<qsizetype>(n);
        last = n == 0;
        qsizetype cut = have;
        if (!last) {
            // After the last LF; without one, after the last CR that cannot be the first half of
            // a CR LF; without either the line goes on into the next read.
            const QByteArrayView got(buffer.constData(), have);
            qsizetype at = got.lastIndexOf('\n');
            if (at < 0 && have > 1)
                at = got.first(have - 1).lastIndexOf('\r');
            if (at < 0)
                continue;
            cut = at + 1;
        }
        reader.Feed(QByteArrayView(buffer.constData(), cut), last);
        if (!lines.Take(reader))
            break;
        if (cut < have)
            std::memmove(buffer.data(), buffer.constData() + cut, static_cast<size_t>(have - cut));
        have -= cut;
    }
    lines.Finish(reader);
    return true;
}

}  // namespace

GsiFile ReadGsi(QByteArrayView bytes) {
    GsiFile file;
    GsiBlockReader reader(bytes);
    GsiLineAssembler lines(file);
    lines.Take(reader);
    lines.Finish(reader);
    return file;
}

GsiFile ReadGsiDevice(QIODevice& device, qsizetype pieceBytes) {
    GsiFile file;
    bool tooLarge = false;
    if (!ReadPieces(device, pieceBytes, file, &tooLarge)) {
        file = GsiFile();
        file.problem.reason = tooLarge
                                  ? QStringLiteral("大きすぎます（GSI ファイルではないようです）。")
                                  : QStringLiteral("読み込み中にエラーが起きました。");
    }
    return file;
}

GsiFile ReadGsiFile(const QString& path, qsizetype pieceBytes) {
    GsiFile file;
    const QFileInfo info(path);
    if (!info.exists()) {
        file.problem.reason = QStringLiteral("ファイル「%1」が見つかりません。").arg(path);
        return file;
    }
    if (info.isDir()) {
        file.problem.reason = QStringLiteral("「%1」はフォルダーです。").arg(path);
        return file;
    }
    if (info.size() > kGsiMaxFileBytes) {
        file.problem.reason = TooLarge(path);
        return file;
    }
    // Unbuffered: the pieces are large, and a second copy through QFile's own buffer would only
    // cost time.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        file.problem.reason = QStringLiteral("ファイル「%1」を読めません: %2")
                                  .arg(path, SystemErrorText(ReadErrorOf(path)));
        return file;
    }
    bool tooLarge = false;
    if (!ReadPieces(in, pieceBytes, file, &tooLarge) || in.error() != QFileDevice::NoError) {
        file = GsiFile();
        file.problem.reason =
            tooLarge ? TooLarge(path)
                     : QStringLiteral("ファイル「%1」を読み込み中にエラーが起きました。").arg(path);
    }
    return file;
}

}  // namespace kovanta
