/*
 * Turns a field book into a level database file, and a file back into cells, reporting each
 * outcome as a status with a Japanese message rather than an error. Saving encodes every row in
 * memory, checks that those bytes decode back to the same cells, and only then hands them to
 * ReplaceFile. Every earlier failure returns before the target is touched, adding the note that
 * the original is unchanged when one existed. Opening screens the path for existence, folder,
 * regular file and size, reads the whole file into one buffer, and maps ParseLevelDatabase's
 * status onto LdbOpenStatus.
 */
#include "formats/ldbfile.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "core/fieldbook.h"
#include "formats/cp932.h"
#include "formats/replacefile.h"
#include "formats/writefailure.h"

namespace kovanta {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Only status, existingUnchanged and message carry over; refusal stays empty because ReplaceFile
// problems are never cell refusals.
LdbSaveResult FromReplace(const ReplaceResult& replaced) {
    LdbSaveResult result;
    result.status = replaced.status;
    result.existingUnchanged = replaced.existingUnchanged;
    result.message = replaced.message;
    return result;
}

// The in-memory file must read back as the book before it may replace anything. Compared field
// by field as it is read, without building a second copy of the book.
bool ReadsBackAsBook(const QByteArray& bytes, qsizetype rows, const LdbCellAccessor& cell,
                     qsizetype* badRow) {
    // row advances only past records whose five fields all match, so on failure it is the index of
    // the first bad record. Example: rows=3, record 2 differs in column 3, so badRow=2.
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
    // The count check catches a file with fewer records than the book, and also the -1 that
    // VisitLevelDatabase returns for bytes it does not take as text.
    return same && records == rows;
}

}  // namespace

LdbSaveResult SaveLevelDatabase(const QString& path, qsizetype rows, const LdbCellAccessor& cell,
                                const LdbProgress& progress) {
    const QFileInfo target(path);
    // An empty path counts as no existing file, so no "unchanged" note is added to messages.
    const bool existed = !path.isEmpty() && target.exists();
    const QString unchanged =
        existed ? QStringLiteral("元のファイルは変更されていません。") : QString();
    LdbSaveResult result;

    if (rows <= 0) {
        result.status = WriteStatus::NoRows;
        result.message = QStringLiteral("保存する野帳がありません。");
        return result;
    }
    if (const QString problem = Cp932ConverterProblem(); !problem.isEmpty()) {
        result.status = WriteStatus::WriteFailed;
        result.message = problem + unchanged;
        return result;
    }

    const LdbEncoded encoded = EncodeLevelDatabase(rows, cell, progress);
    if (encoded.cancelled) {
        result.status = WriteStatus::Cancelled;
        result.message = QStringLiteral("保存を取り消しました。") + unchanged;
        return result;
    }
    if (!encoded.ok) {
        result.status = WriteStatus::Refused;
        result.refusal = encoded.refusal;
        result.message = encoded.refusal.Message() + unchanged;
        return result;
    }
    qsizetype badRow = 0;
    // The comparison runs on the encoded bytes before any file exists, so a cell that encodes but
    // reads back differently refuses the save without touching the target.
    if (!ReadsBackAsBook(encoded.bytes, rows, cell, &badRow)) {
        result.status = WriteStatus::WriteFailed;
        result.message =
            QStringLiteral("%1 行目がファイルの形式で正しく表せないため、保存しませんでした。")
                .arg(badRow) +
            unchanged;
        return result;
    }

    // Target checks run only once the bytes are known good; their result is returned as
    // ReplaceFile would give it.
    if (auto problem = TargetProblem(WriteAction::Save, path))
        return FromReplace(*problem);
    MemorySource source(encoded.bytes);
    return FromReplace(ReplaceFile(WriteAction::Save, path, source));
}

LdbSaveResult SaveLevelDatabase(const QString& path, const FieldBook& book,
                                const LdbProgress& progress) {
    // The lambda holds book by reference and is used only within this call.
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

    if (const QString problem = Cp932ConverterProblem(); !problem.isEmpty())
        return fail(LdbOpenStatus::CannotRead, problem);
    const QFileInfo info(path);
    // An empty path is reported as not found rather than passed to QFile.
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
    // The size is checked before opening, so an oversized regular file is never read.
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
            // If reading stops early, for example because the file shrank, the buffer keeps only
            // the bytes actually read. Any read error is caught just below.
            bytes.truncate(got);
        } else {
            bytes = file.readAll();
        }
    }
    // A failed open also lands here, because the file is then not open. ReadRefused separates a
    // permission problem from other errors.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (ReadRefused(path))
            return fail(LdbOpenStatus::CannotRead,
                        QStringLiteral("ファイル「%1」を読む権限がありません。").arg(name));
        return fail(
            LdbOpenStatus::CannotRead,
            QStringLiteral("ファイル「%1」を読み込めません (%2)。").arg(name, file.errorString()));
    }
    file.close();
    // readAll on a file that reported no size can go past the limit, so the size is checked again
    // on what was read.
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
            // Incomplete still falls through to the cells below, so the complete records before
            // the cut come back with the message.
            result.status = LdbOpenStatus::Incomplete;
            result.brokenRecordLine = parsed.brokenRecordLine;
            result.lastLine = parsed.lastLine;
            result.brokenRecordFields = parsed.brokenRecordFields;
            result.message =
                parsed.lastLineCut
                    ? QStringLiteral(
                          "ファイル「%1」は途中で切れています。最後の行 (%2 行目) が改行で終わって"
                          "いないため、%3 行目から始まる最後の記録は読み込みませんでした。その前ま"
                          "での %4 行を読み込みました。")
                          .arg(name, QString::number(parsed.lastLine),
                               QString::number(parsed.brokenRecordLine),
                               QString::number(parsed.Records()))
                    : QStringLiteral(
                          "ファイル「%1」は途中で切れています。%2 行目から始まる記録が %3 行目で"
                          "終わり、5 項目のうち %4 項目しかありません。その前までの %5 行を読み込"
                          "みました。")
                          .arg(name, QString::number(parsed.brokenRecordLine),
                               QString::number(parsed.lastLine),
                               QString::number(parsed.brokenRecordFields),
                               QString::number(parsed.Records()));
            break;
    }
    // Only Ok and Incomplete reach this point; every other parse status has already returned.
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
