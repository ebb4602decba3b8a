#include "core/networkadjustment.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>
#include <unsupported/Eigen/SpecialFunctions>

namespace kovanta {

namespace {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Factor = Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>>;

// The entries of N⁻¹ on the pattern of the factor L of P·N·Pᵀ = L·D·Lᵀ, by Takahashi's
// recurrence (K. Takahashi, J. Fagan, M.-S. Chin, "Formation of a sparse bus impedance matrix
// and its application to short circuit study", 8th PICA Conference, 1973; in the form of
// A. M. Erisman, W. F. Tinney, "On computing certain elements of the inverse of a sparse
// matrix", Comm. ACM 18(3), 1975): with Z = (L·D·Lᵀ)⁻¹, column by column from the last,
//     Z(i,j) = −Σ_k Z(i,k)·L(k,j)           for i in the pattern of column j of L,
//     Z(j,j) = 1/D(j) − Σ_k L(k,j)·Z(k,j),
// k over the same pattern. Every Z(i,k) the sums need lies on the pattern already worked out
// (a column's pattern beyond k is part of column k's), so nothing else of the inverse is formed.
class SelectedInverse {
  public:
    explicit SelectedInverse(const Factor& factor)
        : l_(factor.matrixL().nestedExpression()), permutation_(factor.permutationP().indices()) {
        const int n = static_cast<int>(l_.cols());
        const int* starts = l_.outerIndexPtr();
        const int* rows = l_.innerIndexPtr();
        const double* values = l_.valuePtr();
        const Eigen::VectorXd d = factor.vectorD();
        diagonal_.resize(static_cast<size_t>(n));
        below_.assign(static_cast<size_t>(starts[n]), 0.0);
        std::vector<double> z;
        for (int j = n - 1; j >= 0; --j) {
            const int first = starts[j];
            const int count = starts[j + 1] - first;
            z.assign(static_cast<size_t>(count), 0.0);
            const int* column = rows + first;
            const double* l = values + first;
            for (int a = 0; a < count; ++a) {
                const int k = column[a];
                const double lk = l[a];
                double za = z[static_cast<size_t>(a)] - diagonal_[static_cast<size_t>(k)] * lk;
                // Z(i,k) for the rows i > k of this column, found in order along column k.
                const int* q = rows + starts[k];
                for (int b = a + 1; b < count; ++b) {
                    while (*q != column[b]) ++q;
                    const double zik = below_[static_cast<size_t>(q - rows)];
                    z[static_cast<size_t>(b)] -= zik * lk;
                    za -= zik * l[b];
                }
                z[static_cast<size_t>(a)] = za;
            }
            double djj = 1.0 / d[j];
            for (int a = 0; a < count; ++a) {
                below_[static_cast<size_t>(first + a)] = z[static_cast<size_t>(a)];
                djj -= values[first + a] * z[static_cast<size_t>(a)];
            }
            diagonal_[static_cast<size_t>(j)] = djj;
        }
    }

    // N⁻¹(i,j) for unknowns i and j on the pattern (the same, or joined by a line).
    double At(int i, int j) const {
        int r = permutation_[i];
        int c = permutation_[j];
        if (r == c)
            return diagonal_[static_cast<size_t>(r)];
        if (r < c)
            std::swap(r, c);
        const int* rows = l_.innerIndexPtr();
        const int* begin = rows + l_.outerIndexPtr()[c];
        const int* end = rows + l_.outerIndexPtr()[c + 1];
        const int* at = std::lower_bound(begin, end, r);
        return below_[static_cast<size_t>(at - rows)];
    }

  private:
    const SparseMatrix& l_;
    const Eigen::VectorXi& permutation_;
    std::vector<double> diagonal_;
    std::vector<double> below_;  // as the factor's entries
};

double Weight(const NetworkInput& input, const NetworkLine& line) {
    return input.weighting == NetworkWeighting::SetUps ? 1.0 / static_cast<double>(*line.setUps)
                                                       : 1.0 / line.lengthKm->ToDouble();
}

// The heights the corrections are solved for: each fixed point's own, and each other point's
// carried from the first point that reaches it along a line (a spanning tree grown from the fixed
// points), exactly, so that the misclosures solved for stay small.
std::vector<Decimal> ApproximateHeights(const NetworkInput& input, const NetworkGraph& graph) {
    const size_t points = static_cast<size_t>(graph.points.size());
    // Each point's lines, packed: the lines of point p are at[first[p]] … at[first[p + 1] − 1].
    std::vector<int> first(points + 1, 0);
    for (size_t i = 0; i < input.lines.size(); ++i) {
        if (!graph.Used(static_cast<int>(i)))
            continue;
        ++first[static_cast<size_t>(graph.lineStart[i]) + 1];
        ++first[static_cast<size_t>(graph.lineEnd[i]) + 1];
    }
    for (size_t p = 0; p < points; ++p) first[p + 1] += first[p];
    std::vector<int> at(static_cast<size_t>(first[points]));
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (size_t i = 0; i < input.lines.size(); ++i) {
        if (!graph.Used(static_cast<int>(i)))
            continue;
        at[static_cast<size_t>(fill[static_cast<size_t>(graph.lineStart[i])]++)] = int(i);
        at[static_cast<size_t>(fill[static_cast<size_t>(graph.lineEnd[i])]++)] = int(i);
    }
    std::vector<Decimal> height(points);
    std::vector<char> known(points, 0);
    std::vector<int> queue;
    queue.reserve(points);
    for (size_t p = 0; p < points; ++p) {
        const int fixed = graph.fixedOf[p];
        if (fixed >= 0) {
            height[p] = input.fixedPoints[static_cast<size_t>(fixed)].height;
            known[p] = 1;
            queue.push_back(static_cast<int>(p));
        }
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        const size_t p = static_cast<size_t>(queue[next]);
        for (int k = first[p]; k < first[p + 1]; ++k) {
            const size_t line = static_cast<size_t>(at[static_cast<size_t>(k)]);
            const size_t s = static_cast<size_t>(graph.lineStart[line]);
            const size_t e = static_cast<size_t>(graph.lineEnd[line]);
            const Decimal& dh = input.lines[line].heightDifference;
            const size_t other = s == p ? e : s;
            if (known[other])
                continue;
            height[other] = s == p ? height[p] + dh : height[p] - dh;
            known[other] = 1;
            queue.push_back(static_cast<int>(other));
        }
    }
    return height;
}

}  // namespace

bool NetworkAdjustment::Holds() const {
    return sigma0Verdict != CheckVerdict::Fails && chiSquareVerdict != CheckVerdict::Fails &&
           suspects.empty();
}

NetworkAdjustment AdjustNetwork(const NetworkInput& input, const NetworkGraph& graph) {
    NetworkAdjustment r;
    if (!graph.Ok())
        return r;
    const size_t points = static_cast<size_t>(graph.points.size());
    r.points.resize(points);
    r.lines.resize(input.lines.size());

    // Unknowns: every point of a part with a fixed point, but the fixed points.
    std::vector<int> unknownOf(points, -1);
    for (size_t p = 0; p < points; ++p) {
        AdjustedPoint& point = r.points[p];
        point.fixed = graph.fixedOf[p] >= 0;
        if (!point.fixed && graph.Tied(static_cast<int>(p)))
            unknownOf[p] = r.unknowns++;
    }
    const std::vector<Decimal> approximate = ApproximateHeights(input, graph);

    // The observation equations, as the normal equations N·x = t (x in mm).
    struct Observation {
        int line;
        int start;  // unknown index, -1 for a fixed point
        int end;
        double weight;
        double misclosureMm;  // Δh − (H₀(end) − H₀(start))
    };
    std::vector<Observation> observations;
    bool millimetres = true;
    for (size_t i = 0; i < input.lines.size(); ++i) {
        const int line = static_cast<int>(i);
        if (!graph.Used(line) || !graph.Tied(graph.lineStart[i]))
            continue;
        const NetworkLine& l = input.lines[i];
        const size_t s = static_cast<size_t>(graph.lineStart[i]);
        const size_t e = static_cast<size_t>(graph.lineEnd[i]);
        const Decimal misclosure =
            (l.heightDifference - (approximate[e] - approximate[s])).Shifted(3);
        observations.push_back(
            {line, unknownOf[s], unknownOf[e], Weight(input, l), misclosure.ToDouble()});
        millimetres = millimetres && l.decimals <= 3;
    }
    r.heightDecimals = millimetres ? 4 : 5;
    r.observations = static_cast<int>(observations.size());
    r.degreesOfFreedom = r.observations - r.unknowns;

    const int n = r.unknowns;
    Eigen::VectorXd x = Eigen::VectorXd::Zero(n);
    Factor factor;
    if (n > 0) {
        std::vector<Eigen::Triplet<double, int>> entries;
        entries.reserve(observations.size() * 3);
        Eigen::VectorXd t = Eigen::VectorXd::Zero(n);
        for (const Observation& o : observations) {
            // Row of the design matrix: −1 at the start, +1 at the end; lower triangle only.
            if (o.start >= 0) {
                entries.emplace_back(o.start, o.start, o.weight);
                t[o.start] -= o.weight * o.misclosureMm;
            }
            if (o.end >= 0) {
                entries.emplace_back(o.end, o.end, o.weight);
                t[o.end] += o.weight * o.misclosureMm;
            }
            if (o.start >= 0 && o.end >= 0)
                entries.emplace_back(std::max(o.start, o.end), std::min(o.start, o.end), -o.weight);
        }
        SparseMatrix normal(n, n);
        normal.setFromTriplets(entries.begin(), entries.end());
        factor.compute(normal);
        if (factor.info() != Eigen::Success) {
            r.error = QStringLiteral("正規方程式を解けません（数値的に不安定です）");
            return r;
        }
        x = factor.solve(t);
    }
    auto correction = [&x](int unknown) { return unknown >= 0 ? x[unknown] : 0.0; };

    for (const Observation& o : observations) {
        AdjustedLine& line = r.lines[static_cast<size_t>(o.line)];
        line.used = true;
        line.residualMm = correction(o.end) - correction(o.start) - o.misclosureMm;
        line.adjustedDifference =
            input.lines[static_cast<size_t>(o.line)].heightDifference.ToDouble() +
            line.residualMm / 1000.0;
        r.pvv += o.weight * line.residualMm * line.residualMm;
    }
    for (size_t p = 0; p < points; ++p) {
        AdjustedPoint& point = r.points[p];
        point.adjusted = unknownOf[p] >= 0;
        if (point.fixed || point.adjusted)
            point.height = approximate[p].ToDouble() + correction(unknownOf[p]) / 1000.0;
    }

    const int f = r.degreesOfFreedom;
    if (f > 0)
        r.sigma0Mm = std::sqrt(r.pvv / f);
    if (input.sigmaMm)
        r.aprioriSigmaMm = input.sigmaMm->ToDouble();
    else if (input.weighting == NetworkWeighting::Distance)
        if (const auto limit = UnitWeightLimitMm(input.levellingClass))
            r.aprioriSigmaMm = limit->ToDouble();
    if (input.weighting == NetworkWeighting::Distance)
        if (const auto limit = UnitWeightLimitMm(input.levellingClass)) {
            r.sigma0LimitMm = limit->ToDouble();
            if (r.sigma0Mm)
                r.sigma0Verdict =
                    *r.sigma0Mm <= *r.sigma0LimitMm ? CheckVerdict::Holds : CheckVerdict::Fails;
        }
    if (r.aprioriSigmaMm && *r.aprioriSigmaMm > 0 && f > 0) {
        r.chiSquare = r.pvv / (*r.aprioriSigmaMm * *r.aprioriSigmaMm);
        r.chiSquareLimit = ChiSquareQuantile(1 - kChiSquareAlpha, f);
        r.chiSquareVerdict =
            r.chiSquare <= r.chiSquareLimit ? CheckVerdict::Holds : CheckVerdict::Fails;
    }

    // Standard deviations and redundancy numbers from the inverse's entries on the pattern.
    std::optional<SelectedInverse> inverse;
    if (n > 0)
        inverse.emplace(factor);
    const std::optional<double> sigma = f > 0 ? r.sigma0Mm : r.aprioriSigmaMm;
    if (sigma)
        for (size_t p = 0; p < points; ++p)
            if (unknownOf[p] >= 0)
                r.points[p].sigmaMm = *sigma * std::sqrt(inverse->At(unknownOf[p], unknownOf[p]));
    for (const Observation& o : observations) {
        AdjustedLine& line = r.lines[static_cast<size_t>(o.line)];
        double aqa = 0;  // a·Q·aᵀ: the cofactor of the adjusted difference
        if (o.start >= 0)
            aqa += inverse->At(o.start, o.start);
        if (o.end >= 0)
            aqa += inverse->At(o.end, o.end);
        if (o.start >= 0 && o.end >= 0)
            aqa -= 2 * inverse->At(o.start, o.end);
        const double qvv = std::max(0.0, 1.0 / o.weight - aqa);
        line.redundancy = o.weight * qvv;
        // A line nothing else checks (r = 0) has no residual to test.
        if (line.redundancy < 1e-9)
            continue;
        if (r.aprioriSigmaMm && *r.aprioriSigmaMm > 0) {
            line.w = line.residualMm / (*r.aprioriSigmaMm * std::sqrt(qvv));
            line.suspect = std::abs(*line.w) > kSuspectW;
        }
        // Without the line [pvv] loses p·v²/r (the adjustment's own update for one observation
        // left out), and f one degree.
        if (f > 1) {
            const double without =
                r.pvv - o.weight * line.residualMm * line.residualMm / line.redundancy;
            line.sigma0WithoutMm = std::sqrt(std::max(0.0, without) / (f - 1));
        }
        if (line.suspect)
            r.suspects.push_back(o.line);
    }
    std::stable_sort(r.suspects.begin(), r.suspects.end(), [&r](int a, int b) {
        return std::abs(*r.lines[static_cast<size_t>(a)].w) >
               std::abs(*r.lines[static_cast<size_t>(b)].w);
    });
    r.done = true;
    return r;
}

double ChiSquareQuantile(double probability, double degreesOfFreedom) {
    // The regularized incomplete gamma function P(f/2, x/2) is Eigen's; it is inverted here by
    // Newton's method on the density, kept inside a bracket that bisection falls back on.
    const double a = degreesOfFreedom / 2;
    auto cdf = [a](double x) { return Eigen::numext::igamma(a, x / 2); };
    auto density = [a](double x) {
        return std::exp((a - 1) * std::log(x / 2) - x / 2 - std::lgamma(a)) / 2;
    };
    double low = 0;
    double high = std::max(1.0, degreesOfFreedom);
    while (cdf(high) < probability) {
        low = high;
        high *= 2;
    }
    double x = (low + high) / 2;
    for (int i = 0; i < 200; ++i) {
        const double error = cdf(x) - probability;
        if (error < 0)
            low = x;
        else
            high = x;
        const double slope = density(x);
        double next = slope > 0 ? x - error / slope : (low + high) / 2;
        if (!(next > low && next < high))
            next = (low + high) / 2;
        if (std::abs(next - x) <= 1e-15 * x || high - low <= 1e-15 * x)
            return next;
        x = next;
    }
    return x;
}

}  // namespace kovanta
