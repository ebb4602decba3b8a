// Export of a field book for a spreadsheet: CSV (csvexport.h) and Excel (xlsxexport.h). Both
// write the book as it stands, header row first, every cell as recorded, and replace a file only
// once the new one is complete and read back (replacefile.h, as saving a level database does); a
// failure leaves an existing file as it was and says why in a message for the user.
#pragma once

#include <QString>
#include <optional>

#include "formats/csvexport.h"
#include "formats/xlsxexport.h"

namespace kovanta {

enum class ExportFormat { Csv, Xlsx };
// The format a file name asks for by its extension (.csv, .xlsx, in any case); none otherwise.
std::optional<ExportFormat> ExportFormatForPath(const QString& path);

}  // namespace kovanta
