/*
 * Puts together what an export reports to the user. A refused cell is described by its row and
 * column heading. A refusal or a cancellation gets a note that the file already at the path is
 * unchanged, added only when a file existed there.
 */
#include "formats/exportresult.h"

#include <iterator>

#include "core/celltable.h"
#include "formats/ldbformat.h"

namespace kovanta {

namespace {

// The five headings in column order. Any other column is named by its 1-based number, so col 6
// gives "7 列目".
QString ColumnName(int col) {
    static const char16_t* const kNames[] = {u"測点", u"BS", u"IH", u"FS", u"GH"};
    if (col < 0 || col >= static_cast<int>(std::size(kNames)))
        return QStringLiteral("%1 列目").arg(col + 1);
    return QString::fromUtf16(kNames[col]);
}

}  // namespace

QString ExportRefusal::Message() const {
    // A negative row means the refusal is about no single cell, so its reason alone is the whole
    // message.
    if (row < 0)
        return reason;
    // Row 0 is the header row. Any other row is shown by its stored number as it stands.
    const QString where =
        row == 0 ? QStringLiteral("見出し行") : QStringLiteral("%1 行目").arg(row);
    return QStringLiteral("%1の%2「%3」は書き出せません: %4。")
        .arg(where, ColumnName(col), CellTextForMessage(text), reason);
}

// Copies the cell's text from the table, so the message can quote it after the table has changed.
ExportRefusal CellRefusal(const CellTable& cells, qsizetype row, int col, const QString& reason,
                          char32_t character) {
    ExportRefusal refusal;
    refusal.row = row;
    refusal.col = col;
    refusal.text = cells.Text(row, col);
    refusal.character = character;
    refusal.reason = reason;
    return refusal;
}

ExportResult FromReplace(const ReplaceResult& replaced) {
    ExportResult result;
    result.status = replaced.status;
    result.existingUnchanged = replaced.existingUnchanged;
    result.message = replaced.message;
    return result;
}

ExportResult ExportFailed(WriteStatus status, const QString& path, bool existed,
                          const QString& reason) {
    return FromReplace(WriteFailed(WriteAction::Export, status, path, existed, reason));
}

ExportResult ExportRefused(const ExportRefusal& refusal, bool existed) {
    ExportResult result;
    result.status = WriteStatus::Refused;
    result.refusal = refusal;
    result.message = refusal.Message();
    // The note is appended straight after the refusal's sentence, which already ends in "。".
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

ExportResult ExportCancelled(bool existed) {
    ExportResult result;
    result.status = WriteStatus::Cancelled;
    result.message = QStringLiteral("書き出しを取り消しました。");
    if (existed)
        result.message += QStringLiteral("元のファイルは変更されていません。");
    return result;
}

}  // namespace kovanta
