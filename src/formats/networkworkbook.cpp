/*
 * Writes a levelling network's result as a four-sheet workbook: the input files are checked first,
 * then four tables are built from the result and handed, under the names of NetworkWorkbookSheets,
 * to the workbook writer.
 */
#include "formats/networkworkbook.h"

#include "core/networkreport.h"
#include "formats/xlsxexport.h"

namespace kovanta {

QStringList NetworkWorkbookSheets() {
    return {QStringLiteral("路線"), QStringLiteral("往復差"), QStringLiteral("環"),
            QStringLiteral("成果")};
}

ExportResult ExportNetworkWorkbook(const QString& path, const NetworkResult& result,
                                   const QStringList& inputs, const ExportProgress& progress) {
    // The first input the target would replace refuses the export before any table is built.
    for (const QString& input : inputs)
        if (auto problem = TargetProblem(WriteAction::Export, path, input))
            return FromReplace(*problem);
    const CellTable lines = NetworkLineTable(result);
    const CellTable returnRuns = NetworkReturnRunTable(result);
    const CellTable loops = NetworkLoopTable(result);
    const CellTable heights = NetworkHeightTable(result);
    // names[0] to names[3] are taken by position, so this list's order must match the sheets
    // below.
    const QStringList names = NetworkWorkbookSheets();
    // Point names, kinds and verdicts stay texts; line numbers, counts and figures are numbers,
    // shown with the decimals they have.
    const std::vector<XlsxSheet> sheets{
        {names[0], &lines, {1, 2, 9}, 0},
        {names[1], &returnRuns, {2, 3, 4, 8}, 0},
        {names[2], &loops, {0, 1, 2, 7}, 0},
        {names[3], &heights, {0}, 0},
    };
    XlsxDocument document;
    document.jobName = QStringLiteral("水準網平均");
    document.subject = QStringLiteral("水準網平均");
    return ExportXlsxSheets(path, sheets, document, progress);
}

}  // namespace kovanta
