// The least-squares adjustment of a levelling network (水準網平均): the heights of every point
// tied to a fixed point as unknowns, one observation equation a line
//     H(end) − H(start) = Δh + v,   weight p = 1/S (or 1/n),
// solved for corrections to approximate heights carried along a spanning tree from the fixed
// points. Floating point is the nature of the solution; the figures are rounded where reported.
// Besides the heights: σ₀ and its tests, each height's standard deviation, and for every line its
// residual, redundancy number and normalised residual (Baarda's w), the suspects among them.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/checks.h"
#include "core/network.h"

namespace kovanta {

// Baarda's critical value for the w-test at α = 0.1 %.
inline constexpr double kSuspectW = 3.29;
// The significance level of the χ² test of σ₀.
inline constexpr double kChiSquareAlpha = 0.05;

struct AdjustedPoint {
    bool fixed = false;
    bool adjusted = false;  // false for a fixed point and for a point no fixed point reaches
    double height = 0;      // m: the fixed height, or the adjusted one
    // Of an adjusted height: from σ₀, or from the σ known beforehand when there is no redundancy.
    std::optional<double> sigmaMm;
};

struct AdjustedLine {
    bool used = false;              // false when excluded or in a part with no fixed point
    double adjustedDifference = 0;  // m
    double residualMm = 0;          // v
    double redundancy = 0;          // r = p·q_vv
    std::optional<double> w;        // v / (σ·√q_vv); none without σ or without redundancy
    bool suspect = false;           // |w| > kSuspectW
    std::optional<double> sigma0WithoutMm;  // σ₀ of the network without this line
};

struct NetworkAdjustment {
    bool done = false;
    QString error;  // why it could not be solved, when the network had something to solve

    int observations = 0;  // lines used
    int unknowns = 0;
    int degreesOfFreedom = 0;
    double pvv = 0;                  // [pvv], mm²/km (or mm² per set-up)
    std::optional<double> sigma0Mm;  // √([pvv]/f), mm/√km (or mm/√set-up); none for f = 0
    std::optional<double> aprioriSigmaMm;  // σ known beforehand: given, or the class's limit

    // σ₀ against the class's limit (distance weighting only).
    std::optional<double> sigma0LimitMm;
    CheckVerdict sigma0Verdict = CheckVerdict::NothingToCheck;
    // [pvv]/σ² against the χ² quantile of 1 − α with f degrees of freedom (one-sided: only a σ₀
    // too large fails).
    double chiSquare = 0;
    double chiSquareLimit = 0;
    CheckVerdict chiSquareVerdict = CheckVerdict::NothingToCheck;

    std::vector<AdjustedPoint> points;  // as NetworkGraph::points
    std::vector<AdjustedLine> lines;    // as NetworkInput::lines
    std::vector<int> suspects;          // line indexes, largest |w| first
    // Decimals the heights are reported with: 4 (0.1 mm) for a network of millimetre lines, 5.
    int heightDecimals = 5;

    bool Holds() const;
};

NetworkAdjustment AdjustNetwork(const NetworkInput& input, const NetworkGraph& graph);

// The quantile x of the χ² distribution with f degrees of freedom: P(χ² ≤ x) = probability
// (0 < probability < 1, f > 0).
double ChiSquareQuantile(double probability, double degreesOfFreedom);

}  // namespace kovanta
