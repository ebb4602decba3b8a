// A levelling network (水準網): lines between named points, each with its height difference, its
// length and its set-ups, and the fixed points whose heights are given. Before any adjustment the
// network is checked as the public-survey rules ask, in exact decimals: every forward run against
// its return run (往復差), every independent loop (環閉合差) and every route from one fixed point
// to the next. The least-squares adjustment is in networkadjustment.h.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "core/checks.h"
#include "core/decimal.h"

namespace kovanta {

// The weight of a line in the adjustment: 1/S (S its length in km) or 1/n (n its set-ups).
enum class NetworkWeighting { Distance, SetUps };

// The class of levelling (1級 to 4級, 簡易) whose allowances judge the checks; None judges none.
enum class LevellingClass { None, First, Second, Third, Fourth, Simple };

// "1級" … "4級", "簡易"; empty for None.
QString LevellingClassName(LevellingClass levellingClass);
// "1" … "4" (or "1級" …) and "簡易"; nothing for any other text.
std::optional<LevellingClass> ParseLevellingClass(QStringView text);
// The allowances of the rules in mm, each times √S: the forward run against its return run
// (1級 2.5, 2級 5, 3級 10, 4級 20; none for 簡易) and a loop's closure (2, 5, 10, 20, 40).
std::optional<Decimal> ReturnRunCoefficientMm(LevellingClass levellingClass);
std::optional<Decimal> LoopCoefficientMm(LevellingClass levellingClass);
// The limit of the standard deviation of unit weight (mm/√km): 2, 5, 10, 20, 40.
std::optional<Decimal> UnitWeightLimitMm(LevellingClass levellingClass);

struct NetworkLine {
    QString source;  // where it comes from, as the report names it ("day1.gsi 路線 7")
    QString start;   // point names exactly as written
    QString end;
    Decimal heightDifference;         // H(end) − H(start), m
    std::optional<Decimal> lengthKm;  // S; a line without distances has none
    std::optional<qint64> setUps;     // n
    // Decimals of the figures the line was recorded in: heights are reported to 0.1 mm for a
    // network of millimetre lines (3 decimals at most), to 0.01 mm otherwise.
    int decimals = 3;
    bool excluded = false;  // left out by the surveyor: listed, in no check and no adjustment
};

struct NetworkFixedPoint {
    QString name;
    Decimal height;  // m
};

class FieldBook;

// A field book as one line, from its first row's point to its last row's: Δh = GH(last) −
// GH(first) as recorded, n its set-ups (the benchmark's and each turning point's, up to the one
// the last point was read from). A book holds no distances: lengthKm is given with it, or none.
// A book whose rows do not pass their own checks is refused (error names the row).
std::optional<NetworkLine> NetworkLineOfBook(const FieldBook& book, const QString& source,
                                             const std::optional<Decimal>& lengthKm,
                                             QString* error);

// Everything the checks and the adjustment start from; lines are numbered from 1 in this order.
struct NetworkInput {
    std::vector<NetworkLine> lines;
    std::vector<NetworkFixedPoint> fixedPoints;
    NetworkWeighting weighting = NetworkWeighting::Distance;
    LevellingClass levellingClass = LevellingClass::None;
    // The standard deviation of unit weight known beforehand (mm/√km, or mm per √set-up); none:
    // the class's limit, for distance weighting.
    std::optional<Decimal> sigmaMm;
    // c (mm√S) for the closures between fixed points; none: shown without a verdict.
    std::optional<Decimal> knownAllowanceMm;
};

// The network as points and lines, once the input is found usable. Only the lines not excluded
// take part.
struct NetworkGraph {
    QStringList errors;          // why the input cannot be checked or adjusted at all
    QStringList points;          // every point of the lines used, in order of first mention
    std::vector<int> fixedOf;    // by point: index into NetworkInput::fixedPoints, or -1
    std::vector<int> lineStart;  // by line: point index, -1 for a line not used
    std::vector<int> lineEnd;
    std::vector<int> component;       // by point: its connected part
    std::vector<bool> componentTied;  // by part: it holds a fixed point
    // Fixed points that only excluded lines reach: no longer part of the network.
    QStringList fixedOnExcludedLines;

    bool Ok() const { return errors.isEmpty(); }
    bool Used(int line) const { return lineStart[static_cast<size_t>(line)] >= 0; }
    bool Tied(int point) const {
        return componentTied[static_cast<size_t>(component[static_cast<size_t>(point)])];
    }
};

// Refuses (errors) a line from a point to itself, a line without the figure its weight needs, a
// network with no fixed point, a fixed point named twice and a fixed point no line reaches (one
// that only excluded lines reach is left out instead).
NetworkGraph BuildNetworkGraph(const NetworkInput& input);

// Two lines between the same two points. Run in opposite directions they are a forward and a
// return run, judged by c√S with S the mean one-way length; run the same way they are a repeat,
// listed with their difference only.
struct ReturnRunPair {
    int first = 0;  // line numbers, from 1; first < second
    int second = 0;
    bool repeat = false;
    Decimal differenceMm;  // Δh(first) + Δh(second); for a repeat Δh(first) − Δh(second)
    std::optional<Decimal> lengthKm;
    std::optional<Decimal> coefficientMm;
    double allowedMm = 0;
    CheckVerdict verdict = CheckVerdict::NothingToCheck;  // CannotCheck: a line has no length
};

// A route through the network, a loop or a path from one fixed point to another. It runs over
// sections (the lines between two points, their runs taken as their mean), through points[0],
// points[1], … in that order.
struct NetworkRoute {
    QStringList points;      // a loop ends on the point it starts from
    std::vector<int> lines;  // every line of its sections, by number
    Decimal closureMm;       // a loop: the sum around it; a path: observed − fixed difference
    std::optional<Decimal> lengthKm;  // none when a line on it has no length
    std::optional<Decimal> coefficientMm;
    double allowedMm = 0;
    CheckVerdict verdict = CheckVerdict::NothingToCheck;

    // The closure over √S (mm/√km); NaN without a length.
    double PerRootKm() const;
};

struct NetworkChecks {
    std::vector<ReturnRunPair> returnRuns;  // by the first line's number
    // A basis of independent loops, shortest first (by length, or set-ups when weighting by
    // them): lines are taken in the order of the shortest loop each closes in the network, and
    // a line whose ends the lines taken before already join closes the loop of itself and the
    // shortest route between its ends over those lines. Every loop has a line of its own, and
    // there are as many as the network has (sections − points + parts).
    std::vector<NetworkRoute> loops;
    // Each part's fixed points in the order given, each to the next over the shortest route.
    std::vector<NetworkRoute> fixedRoutes;
    // Parts that hold no fixed point: their points, which are not adjusted.
    std::vector<QStringList> unconnectedParts;

    // No check failed and every point is tied to a fixed point.
    bool AllHold() const;
};

NetworkChecks CheckNetwork(const NetworkInput& input, const NetworkGraph& graph);

}  // namespace kovanta
