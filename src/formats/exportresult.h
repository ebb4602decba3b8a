// What every export (CSV, Excel) reports: a cell the chosen form cannot carry, or how the write
// ended with a message for the user.
#pragma once

#include <QString>
#include <functional>

#include "formats/replacefile.h"

namespace kovanta {

class CellTable;

// Called every few thousand rows with the rows done out of total; returning false cancels.
using ExportProgress = std::function<bool(qsizetype done, qsizetype total)>;

// Rows between two calls of the progress callback.
inline constexpr qsizetype kExportProgressRows = 4096;

// A cell that the chosen form cannot carry.
struct ExportRefusal {
    qsizetype row = -1;  // 0 is the header row
    int col = -1;
    QString text;
    char32_t character = 0;  // the character that has no form, when there is one
    QString reason;          // why, as the end of a sentence for the user

    // "3 行目の測点「…」は書き出せません: …。"
    QString Message() const;
};

struct ExportResult {
    WriteStatus status = WriteStatus::Written;
    // For every status except Written and ReadBackFailed an existing file at the path is exactly
    // as it was before the call.
    bool existingUnchanged = true;
    ExportRefusal refusal;  // for Refused
    QString message;        // for the user; empty when exported

    bool Ok() const { return status == WriteStatus::Written; }
};

// For the writers: the refusal of one cell, and the results they end with.
ExportRefusal CellRefusal(const CellTable& cells, qsizetype row, int col, const QString& reason,
                          char32_t character = 0);
ExportResult ExportFailed(WriteStatus status, const QString& path, bool existed,
                          const QString& reason);
ExportResult ExportRefused(const ExportRefusal& refusal, bool existed);
ExportResult ExportCancelled(bool existed);
ExportResult FromReplace(const ReplaceResult& replaced);

}  // namespace kovanta
