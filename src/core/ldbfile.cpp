#include "core/ldbfile.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "core/cp932.h"
#include "core/fieldbook.h"
#include "core/writefailure.h"

namespace kovanta {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct SaveFailure {
    LdbSaveStatus status;
    QString reason;
};

LdbSaveStatus StatusOf(WriteFailureKind kind) {
    switch (kind) {
        case WriteFailureKind::DiskFull:
            return LdbSaveStatus::DiskFull;
        case WriteFailureKind::IsFolder:
            return LdbSaveStatus::IsFolder;
        case WriteFailureKind::FolderMissing:
            return LdbSaveStatus::FolderMissing;
        case WriteFailureKind::BadName:
            return LdbSaveStatus::BadName;
        case WriteFailureKind::NoPermission:
            return LdbSaveStatus::NoPermission;
        case WriteFailureKind::WriteFailed:
            break;
    }
    return LdbSaveStatus::WriteFailed;
}

SaveFailure ClassifyWriteError(const QSaveFile& file, const QFileInfo& target, qint64 bytes) {
    const WriteFailure failure = ClassifyWriteFailure(file, target, bytes);
    return {StatusOf(failure.kind), failure.reason};
}

LdbSaveResult SaveFailed(const QString& path, bool existed, const SaveFailure& failure) {
    LdbSaveResult result;
    result.status = failure.status;
    result.existingUnchanged = true;
    result.message =
        path.isEmpty()
            ? QStringLiteral("保存できませんでした。") + failure.reason
            : QStringLiteral("「%1」に保存できませんでした。").arg(Shown(path)) + failure.reason;
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

// The in-memory file must read back as the book before it may replace anything. Compared field
// by field as it is read, without building a second copy of the book.
bool ReadsBackAsBook(const QByteArray& bytes, qsizetype rows, const LdbCellAccessor& cell,
                     qsizetype* badRow) {
    qsizetype row = 0;
    bool same = true;
    const qsizetype records =
        VisitLevelDatabase(bytes, [&](const std::array<QStringView, kLdbColumns>& fields) {
            for (int col = 0; col < kLdbColumns && same; ++col)
                same = row < rows && ReadsBackAs(cell(row, col), fields[static_cast<size_t>(col)]);
            if (same)
                ++row;
            return same;
        });
    *badRow = row;
    return same && records == rows;
}

}  // namespace

LdbSaveResult SaveLevelDatabase(const QString& path, qsizetype rows, const LdbCellAccessor& cell,
                                const LdbProgress& progress) {
    const QFileInfo target(path);
    const bool existed = !path.isEmpty() && target.exists();
    const QString unchanged =
        existed ? QStringLiteral("元のファイルは変更されていません。") : QString();
    LdbSaveResult result;

    if (rows <= 0) {
        result.status = LdbSaveStatus::NoRows;
        result.message = QStringLiteral("保存する野帳がありません。");
        return result;
    }

    const LdbEncoded encoded = EncodeLevelDatabase(rows, cell, progress);
    if (encoded.cancelled) {
        result.status = LdbSaveStatus::Cancelled;
        result.message = QStringLiteral("保存を取り消しました。") + unchanged;
        return result;
    }
    if (!encoded.ok) {
        result.status = LdbSaveStatus::Refused;
        result.refusal = encoded.refusal;
        result.message = encoded.refusal.Message() + unchanged;
        return result;
    }
    qsizetype badRow = 0;
    if (!ReadsBackAsBook(encoded.bytes, rows, cell, &badRow)) {
        result.status = LdbSaveStatus::WriteFailed;
        result.message =
            QStringLiteral("%1 行目がファイルの形式で正しく表せないため、保存しませんでした。")
                .arg(badRow) +
            unchanged;
        return result;
    }

    if (path.isEmpty())
        return SaveFailed(
            path, false,
            {LdbSaveStatus::BadName, QStringLiteral("ファイル名が指定されていません。")});
    if (target.isDir())
        return SaveFailed(
            path, false,
            {LdbSaveStatus::IsFolder,
             QStringLiteral("その名前はフォルダです。ファイル名を指定してください。")});
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return SaveFailed(
            path, existed,
            {LdbSaveStatus::FolderMissing,
             QStringLiteral("フォルダ「%1」が見つかりません。").arg(Shown(target.absolutePath()))});

    {
        // QSaveFile never writes into the target itself; without commit() it removes its
        // temporary file and the target stays as it was.
        QSaveFile file(path);
        // Unbuffered: a buffered QSaveFile can lose the tail of a short write at commit() and
        // still report success.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return SaveFailed(path, existed,
                              ClassifyWriteError(file, target, encoded.bytes.size()));
        // A nearly full disk takes part of a write without an error; the next write reports it.
        qsizetype written = 0;
        while (written < encoded.bytes.size()) {
            const qint64 n =
                file.write(encoded.bytes.constData() + written, encoded.bytes.size() - written);
            if (n <= 0)
                break;
            written += n;
        }
        if (written != encoded.bytes.size() || file.error() != QFileDevice::NoError) {
            const SaveFailure failure = ClassifyWriteError(file, target, encoded.bytes.size());
            file.cancelWriting();
            return SaveFailed(path, existed, failure);
        }
        if (!file.commit())
            return SaveFailed(path, existed,
                              ClassifyWriteError(file, target, encoded.bytes.size()));
    }

    QFile check(path);
    const bool readable = check.open(QIODevice::ReadOnly);
    if (!readable || check.readAll() != encoded.bytes || check.error() != QFileDevice::NoError) {
        result.status = LdbSaveStatus::ReadBackFailed;
        result.existingUnchanged = false;
        result.message = QStringLiteral(
                             "「%1」に保存しましたが、読み直した内容が書いた内容と一致しません。"
                             "別の場所にもう一度保存してください。")
                             .arg(Shown(path));
        return result;
    }
    result.existingUnchanged = !existed;
    return result;
}

LdbSaveResult SaveLevelDatabase(const QString& path, const FieldBook& book,
                                const LdbProgress& progress) {
    return SaveLevelDatabase(
        path, book.RowCount(), [&book](qsizetype row, int col) { return book.Cell(row, col); },
        progress);
}

LdbOpenResult OpenLevelDatabase(const QString& path, const LdbProgress& progress) {
    LdbOpenResult result;
    const QString name = Shown(path);
    auto fail = [&result](LdbOpenStatus status, const QString& message) {
        result.status = status;
        result.message = message;
        return std::move(result);
    };

    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(LdbOpenStatus::NotFound,
                    QStringLiteral("ファイル「%1」が見つかりません。").arg(name));
    if (info.isDir())
        return fail(LdbOpenStatus::IsFolder,
                    QStringLiteral("「%1」はフォルダです。ファイルを選んでください。").arg(name));
    const QString notText =
        QStringLiteral("「%1」はレベルデータベースのファイルではありません。").arg(name);
    const QString notTextInside = QStringLiteral(
                                      "「%1」はレベルデータベースのファイルではありません"
                                      " (文字として読めないデータが含まれています)。")
                                      .arg(name);
    // Devices and pipes could block or never end.
    if (!info.isFile())
        return fail(LdbOpenStatus::NotText, notText);
    const QString tooLarge =
        QStringLiteral("ファイル「%1」は野帳のファイルとしては大きすぎます。").arg(name);
    if (info.size() > kLdbMaxFileBytes)
        return fail(LdbOpenStatus::TooLarge, tooLarge);

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // One buffer of exactly the file's size: readAll() rounds it up to a power of two. A
        // file that tells no size (some system files) is read as it comes.
        const qint64 size = file.size();
        if (size > 0 && size <= kLdbMaxFileBytes) {
            bytes = QByteArray(size, Qt::Uninitialized);
            qint64 got = 0;
            while (got < size) {
                const qint64 n = file.read(bytes.data() + got, size - got);
                if (n <= 0)
                    break;
                got += n;
            }
            bytes.truncate(got);
        } else {
            bytes = file.readAll();
        }
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (ReadRefused(path))
            return fail(LdbOpenStatus::CannotRead,
                        QStringLiteral("ファイル「%1」を読む権限がありません。").arg(name));
        return fail(
            LdbOpenStatus::CannotRead,
            QStringLiteral("ファイル「%1」を読み込めません (%2)。").arg(name, file.errorString()));
    }
    file.close();
    if (bytes.size() > kLdbMaxFileBytes)
        return fail(LdbOpenStatus::TooLarge, tooLarge);

    // The bytes go as soon as they are decoded, before the cells are split out of the text.
    LdbParsed parsed = ParseLevelDatabase(std::move(bytes), progress);
    switch (parsed.status) {
        case LdbParseStatus::Ok:
            break;
        case LdbParseStatus::Empty:
            return fail(LdbOpenStatus::Empty,
                        QStringLiteral("ファイル「%1」には野帳が入っていません。").arg(name));
        case LdbParseStatus::NotText:
            return fail(LdbOpenStatus::NotText, notTextInside);
        case LdbParseStatus::Cancelled:
            return fail(LdbOpenStatus::Cancelled, QStringLiteral("読み込みを取り消しました。"));
        case LdbParseStatus::Incomplete:
            result.status = LdbOpenStatus::Incomplete;
            result.brokenRecordLine = parsed.brokenRecordLine;
            result.lastLine = parsed.lastLine;
            result.brokenRecordFields = parsed.brokenRecordFields;
            result.message =
                QStringLiteral(
                    "ファイル「%1」は途中で切れています。%2 行目から始まる記録が %3 行目で終わり、"
                    "5 項目のうち %4 項目しかありません。その前までの %5 行を読み込みました。")
                    .arg(name, QString::number(parsed.brokenRecordLine),
                         QString::number(parsed.lastLine),
                         QString::number(parsed.brokenRecordFields),
                         QString::number(parsed.Records()));
            break;
    }
    result.invalidSequences = parsed.invalidSequences;
    if (parsed.invalidSequences > 0) {
        result.warning = QStringLiteral(
                             "ファイル「%1」には文字として読めない部分が %2 か所あり、"
                             "「\uFFFD」に置き換えて表示しています。")
                             .arg(name, QString::number(parsed.invalidSequences));
    }
    result.cells = std::move(parsed.cells);
    return result;
}

}  // namespace kovanta
