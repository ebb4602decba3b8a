// A levelling network evaluated whole: its checks and its adjustment in one call that needs no
// GUI and shares nothing (a window may run it on a thread of its own), and their report as text
// and as tables for CSV and Excel.
#pragma once

#include <QString>

#include "core/celltable.h"
#include "core/network.h"
#include "core/networkadjustment.h"

namespace kovanta {

struct NetworkResult {
    NetworkInput input;
    NetworkGraph graph;
    NetworkChecks checks;
    NetworkAdjustment adjustment;

    // The input could be checked and adjusted; otherwise Errors() say why.
    bool Ok() const { return graph.Ok() && adjustment.error.isEmpty(); }
    QStringList Errors() const;
    // Every check holds: 往復差, loops, closures between fixed points (when judged), σ₀ and its
    // test, no suspect line and no part without a fixed point.
    bool AllHold() const { return Ok() && checks.AllHold() && adjustment.Holds(); }
};

NetworkResult EvaluateNetwork(const NetworkInput& input);

// The report, lines ended by '\n': the lines, 往復差, loops, closures between fixed points, σ₀ and
// its test, the heights with their standard deviations and the residuals, suspects first.
QString NetworkReportText(const NetworkResult& result);

// A figure of the solution rounded to decimals, halves away from zero on its shortest decimal
// form, as every figure the program shows ("—" beyond exact arithmetic); and a verdict's word.
// The report and the window show figures and verdicts through these.
QString NetworkFigure(double value, int decimals);
QString NetworkVerdictWord(CheckVerdict verdict);

// Tables with a header row, as the files and the workbook hold them:
// 点名, 標高(m), 標準偏差(mm): every point with a height, fixed points with an empty σ;
CellTable NetworkHeightTable(const NetworkResult& result);
// 路線, 始点, 終点, 高低差(m), 距離(km), 器械点数, 調整高低差(m), 残差(mm), w, 判定;
CellTable NetworkLineTable(const NetworkResult& result);
// the pairs of runs between the same points (往復差);
CellTable NetworkReturnRunTable(const NetworkResult& result);
// the loops, then the routes between fixed points.
CellTable NetworkLoopTable(const NetworkResult& result);
// 路線, 始点, 終点, 調整高低差(m), 残差(mm), r, w, 判定, 除いたときの σ₀: the lines adjusted, the
// suspects first (largest |w| first), then the others in their order, as the report lists them.
CellTable NetworkResidualTable(const NetworkResult& result);

// How a line is judged in the tables: 除外, 未結合 (no fixed point reaches it), 過大誤差の疑い,
// 合格, or empty where its residual could not be tested.
QString NetworkLineVerdict(const NetworkResult& result, int line);

}  // namespace kovanta
