/*
 * Writes a whole file by copying a ByteSource through a QSaveFile beside the target, committing it
 * over the target, then reading the target back and comparing it with a second pass over the same
 * source. Sources must therefore rewind: ReplaceFile reads them once to write and once to check.
 * Callers are expected to ask TargetProblem before any work, and WriteFailed builds the user's
 * message for every failure status. A device error is turned into a status through
 * ClassifyWriteFailure.
 */
#include "formats/replacefile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace kovanta {

namespace {

// One MiB (1048576 bytes): the size of FileSource's buffer and of each slice compared during
// read-back.
constexpr qsizetype kPiece = 1 << 20;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// QFile::read may return fewer bytes than asked, so it loops; a 0 (end of file) or -1 before size
// bytes arrive makes the target count as shorter than the source.
bool ReadExactly(QFile& file, char* buffer, qsizetype size) {
    qsizetype got = 0;
    while (got < size) {
        const qint64 n = file.read(buffer + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// The file at path says exactly what source holds, and nothing more.
bool FileReadsBackAs(const QString& path, ByteSource& source) {
    // The source is rewound because the write loop in ReplaceFile has already read it to its end.
    QFile check(path);
    if (!check.open(QIODevice::ReadOnly) || !source.Rewind())
        return false;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    QByteArrayView piece;
    // A MemorySource hands over its whole array as one piece, which may exceed the buffer, so each
    // piece is compared in kPiece slices: a 2.5 MiB piece as 1 MiB, 1 MiB and 0.5 MiB.
    while (source.Next(&piece) && !piece.isEmpty()) {
        for (qsizetype at = 0; at < piece.size(); at += kPiece) {
            const qsizetype n = std::min(kPiece, piece.size() - at);
            if (!ReadExactly(check, buffer.data(), n) ||
                QByteArrayView(buffer.constData(), n) != piece.sliced(at, n))
                return false;
        }
    }
    // An empty last piece rules out a loop stopped by a failed Next after some data; the one-byte
    // read must then meet end of file with no error, so a target longer than the source fails too.
    char extra;
    return piece.isEmpty() && check.read(&extra, 1) == 0 && check.error() == QFileDevice::NoError;
}

}  // namespace

// Next gives the whole view once, then empty views until the next Rewind.
bool MemorySource::Rewind() {
    given_ = false;
    return true;
}

bool MemorySource::Next(QByteArrayView* piece) {
    *piece = given_ ? QByteArrayView() : bytes_;
    given_ = true;
    return true;
}

// The buffer is allocated once; each view Next returns points into it and is overwritten by the
// following Next.
FileSource::FileSource(const QString& path) : file_(path), buffer_(kPiece, Qt::Uninitialized) {}

// The file is opened on first use, by Rewind or Size; seek(0) lets the same source be read again
// for the comparison.
bool FileSource::Rewind() {
    if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
        return false;
    return file_.seek(0);
}

bool FileSource::Next(QByteArrayView* piece) {
    // A read of 0 at end of file yields the empty piece that ends the caller's loop; -1 reports
    // the source unreadable.
    const qint64 n = file_.read(buffer_.data(), buffer_.size());
    if (n < 0)
        return false;
    *piece = QByteArrayView(buffer_.constData(), n);
    return true;
}

qint64 FileSource::Size() {
    return file_.isOpen() || file_.open(QIODevice::ReadOnly) ? file_.size() : -1;
}

// The message is the head (with the path in native separators, or without it when the path is
// empty), then reason, then the note that the old file is untouched when existed.
// existingUnchanged keeps its default true.
ReplaceResult WriteFailed(WriteAction action, WriteStatus status, const QString& path, bool existed,
                          const QString& reason) {
    ReplaceResult result;
    result.status = status;
    const bool save = action == WriteAction::Save;
    if (path.isEmpty())
        result.message = save ? QStringLiteral("保存できませんでした。")
                              : QStringLiteral("書き出せませんでした。");
    else
        result.message = (save ? QStringLiteral("「%1」に保存できませんでした。")
                               : QStringLiteral("「%1」に書き出せませんでした。"))
                             .arg(Shown(path));
    result.message += reason;
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

// Comparing device and inode makes hard links and differently spelled paths to one file match;
// stat follows links. An empty path or a failed stat gives false, so a missing input never
// matches.
bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    if (a.isEmpty() || b.isEmpty() || ::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Checks run in order: empty name, folder, missing parent folder (relative paths resolved against
// the current folder), then the input file. Only the IsInput case reports an existing file, since
// the input was just found by stat.
std::optional<ReplaceResult> TargetProblem(WriteAction action, const QString& path,
                                           const QString& input) {
    const QFileInfo target(path);
    if (path.isEmpty())
        return WriteFailed(action, WriteStatus::BadName, path, false,
                           QStringLiteral("ファイル名が指定されていません。"));
    if (target.isDir())
        return WriteFailed(
            action, WriteStatus::IsFolder, path, false,
            QStringLiteral("その名前はフォルダです。ファイル名を指定してください。"));
    if (!QFileInfo(target.absolutePath()).isDir())
        return WriteFailed(
            action, WriteStatus::FolderMissing, path, false,
            QStringLiteral("フォルダ「%1」が見つかりません。").arg(Shown(target.absolutePath())));
    if (IsSameFile(path, input))
        return WriteFailed(action, WriteStatus::IsInput, path, true,
                           QStringLiteral("そのファイルは読み込んだ元のファイルです。"
                                          "別の名前を指定してください。"));
    return std::nullopt;
}

ReplaceResult ReplaceFile(WriteAction action, const QString& path, ByteSource& source) {
    const QFileInfo target(path);
    // Sampled before writing, so messages and existingUnchanged describe the state before the
    // call.
    const bool existed = target.exists();
    // Whether the whole file fits tells a full disk from other write errors.
    const qint64 bytes = std::max<qint64>(source.Size(), 1);
    const auto failed = [&](const QSaveFile& file) {
        const WriteFailure failure = ClassifyWriteFailure(file, target, bytes);
        return WriteFailed(action, failure.status, path, existed, failure.reason);
    };
    {
        // QSaveFile never writes into the target itself; without commit() it removes its
        // temporary file and the target stays as it was.
        QSaveFile file(path);
        // Unbuffered: a buffered QSaveFile can lose the tail of a short write at commit() and
        // still report success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failed(file);
        if (!source.Rewind())
            return WriteFailed(action, WriteStatus::WriteFailed, path, existed,
                               QStringLiteral("一時ファイルを読み直せませんでした。"));
        QByteArrayView piece;
        for (;;) {
            if (!source.Next(&piece)) {
                file.cancelWriting();
                return WriteFailed(action, WriteStatus::WriteFailed, path, existed,
                                   QStringLiteral("一時ファイルを読み直せませんでした。"));
            }
            if (piece.isEmpty())
                break;
            // A nearly full disk takes part of a write without an error; the next write says so.
            qsizetype written = 0;
            while (written < piece.size()) {
                const qint64 n = file.write(piece.data() + written, piece.size() - written);
                if (n <= 0)
                    break;
                written += n;
            }
            if (written != piece.size() || file.error() != QFileDevice::NoError) {
                // The failure is classified while the file still holds its write error, and only
                // then is the writing cancelled.
                ReplaceResult result = failed(file);
                file.cancelWriting();
                return result;
            }
        }
        if (!file.commit())
            return failed(file);
    }

    // The QSaveFile is gone by now and the target has been replaced, so a mismatch here reports
    // existingUnchanged false.
    if (!FileReadsBackAs(path, source)) {
        ReplaceResult result;
        result.status = WriteStatus::ReadBackFailed;
        result.existingUnchanged = false;
        result.message =
            (action == WriteAction::Save
                 ? QStringLiteral(
                       "「%1」に保存しましたが、読み直した内容が書いた内容と一致しません。"
                       "別の場所にもう一度保存してください。")
                 : QStringLiteral(
                       "「%1」に書き出しましたが、読み直した内容が書いた内容と一致しません。"
                       "別の場所にもう一度書き出してください。"))
                .arg(Shown(path));
        return result;
    }
    ReplaceResult result;
    // True when there was no old file to change; false when an old file was replaced.
    result.existingUnchanged = !existed;
    return result;
}

}  // namespace kovanta
