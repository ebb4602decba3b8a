// The texts of a GSI import: the list of a file's lines and the report of one line's import.
#pragma once

#include <QString>

#include "core/decimal.h"
#include "formats/gsiimport.h"

namespace kovanta {

// "路線 2  BFFB  A → B  器械点 12  読み取り 48  高低差 -0.12345 m  路線長 1234.560 m", one line
// each, '\n' ended.
QString GsiLineListText(const GsiFile& file);
// One line of that list.
QString GsiLineSummary(const GsiLevelLine& line);
// The import's report: the line, set-ups and readings, its length, the instrument check with its
// findings one a line, what was skipped.
QString GsiImportReportText(const GsiImport& import, const QString& fileName);
// The same with the findings counted, not listed (a window shows them in a table).
QString GsiImportSummaryText(const GsiImport& import, const QString& fileName);

// A figure of the import's texts: a plus sign before a positive one ("+0.00012").
QString GsiSignedText(const Decimal& value, int decimals);

}  // namespace kovanta
