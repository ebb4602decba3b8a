// A levelling network's checks and adjustment as an Excel workbook: the sheets 路線 (every line
// with its adjusted difference, residual, w and verdict), 往復差, 環 (the loops, then the routes
// between fixed points) and 成果 (the heights with their standard deviations), each a table as
// the report has it. Written as every workbook is (xlsxexport.h), figures as numbers.
#pragma once

#include <QString>
#include <QStringList>

#include "formats/exportresult.h"

namespace kovanta {

struct NetworkResult;

// The sheets' names, in their order.
QStringList NetworkWorkbookSheets();

// inputs: the files the lines were read from, none of which the workbook may replace.
ExportResult ExportNetworkWorkbook(const QString& path, const NetworkResult& result,
                                   const QStringList& inputs = {},
                                   const ExportProgress& progress = {});

}  // namespace kovanta
