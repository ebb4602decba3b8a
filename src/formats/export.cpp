/*
 * Chooses an export format from the text after a file name's last dot, whatever its case:
 * "book.v2.CSV" gives Csv, and a name with no dot gives none.
 */
#include "formats/export.h"

#include <QFileInfo>

namespace kovanta {

std::optional<ExportFormat> ExportFormatForPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xlsx;
    return std::nullopt;
}

}  // namespace kovanta
