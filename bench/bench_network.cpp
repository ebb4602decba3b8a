// The adjustment of a levelling network on a grid, the worst case for fill-in: 71 × 71 points
// (5,041 points, 9,940 lines) and 316 × 316 (99,856 points, 199,080 lines), four corners fixed,
// lengths 0.5–3 km. The figure: the network file read and the network adjusted with every σ and
// every residual (ReadNetworkFile, BuildNetworkGraph, AdjustNetwork); its baseline: Eigen's
// sparse factorisation of the same normal matrix alone (SimplicialLDLT::compute), the floor of any
// least-squares solution. Both run in turns, the median of each is taken, and their ratio is held
// to its budget; the peak memory is the high-water mark of a fresh process of this program that
// reads and adjusts the network once (--peak-of N). The checks (往復差, loops) and the whole
// evaluation are printed for reference.
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/networkreport.h"
#include "formats/networkfile.h"

namespace {

using namespace kovanta;
using Clock = std::chrono::steady_clock;
using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// The network file of a side × side grid: heights of a gentle landscape, each line's difference
// with up to ±1 mm of noise, lengths 0.5–3 km, all from a fixed-seed generator.
QByteArray GridFile(int side) {
    quint64 state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    auto name = [side](int x, int y) { return QByteArray::number(y * side + x + 1); };
    auto height = [](int x, int y) { return 50.0 + 0.7 * x - 0.4 * y + 0.02 * ((x * y) % 37); };
    QByteArray out = "始点,終点,高低差(m),距離(km)\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int dir = 0; dir < 2; ++dir) {
                const int nx = x + (dir == 0), ny = y + (dir == 1);
                if (nx >= side || ny >= side)
                    continue;
                const double dh = height(nx, ny) - height(x, y) + (next() - 0.5) * 0.002;
                const double km = 0.5 + 2.5 * next();
                out += "P" + name(x, y) + ",P" + name(nx, ny) + ',' +
                       QByteArray::number(dh, 'f', 5) + ',' + QByteArray::number(km, 'f', 2) + '\n';
            }
    return out;
}

NetworkInput Corners(std::vector<NetworkLine> lines, int side) {
    NetworkInput input;
    input.lines = std::move(lines);
    input.levellingClass = LevellingClass::First;
    for (const int p : {1, side, side * (side - 1) + 1, side * side})
        input.fixedPoints.push_back({QStringLiteral("P%1").arg(p), Decimal::FromInteger(50)});
    // The corners' heights as the landscape has them, so that the network closes on them.
    const double heights[] = {50.0, 50.0 + 0.7 * (side - 1), 50.0 - 0.4 * (side - 1),
                              50.0 + 0.3 * (side - 1) + 0.02 * (((side - 1) * (side - 1)) % 37)};
    for (int i = 0; i < 4; ++i)
        input.fixedPoints[size_t(i)].height = Decimal::FromDouble(heights[i]);
    return input;
}

// The normal matrix the adjustment factorises, made here for the baseline (lower triangle).
SparseMatrix NormalMatrix(const NetworkInput& input, const NetworkGraph& graph) {
    std::vector<int> unknown(size_t(graph.points.size()), -1);
    int n = 0;
    for (size_t p = 0; p < unknown.size(); ++p)
        if (graph.fixedOf[p] < 0)
            unknown[p] = n++;
    std::vector<Eigen::Triplet<double, int>> entries;
    for (size_t i = 0; i < input.lines.size(); ++i) {
        const int s = unknown[size_t(graph.lineStart[i])];
        const int e = unknown[size_t(graph.lineEnd[i])];
        const double p = 1.0 / input.lines[i].lengthKm->ToDouble();
        if (s >= 0)
            entries.emplace_back(s, s, p);
        if (e >= 0)
            entries.emplace_back(e, e, p);
        if (s >= 0 && e >= 0)
            entries.emplace_back(std::max(s, e), std::min(s, e), -p);
    }
    SparseMatrix normal(n, n);
    normal.setFromTriplets(entries.begin(), entries.end());
    return normal;
}

template <class Work>
double Seconds(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

qint64 PeakBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ')[0].toLongLong() * 1024;
    return -1;
}

QString FilePath(const QTemporaryDir& dir, int side) {
    return dir.filePath(QStringLiteral("grid%1.csv").arg(side));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads and adjusts once; the adjustment's σ and residuals are all there.
bool ReadAndAdjust(const QString& path, int side) {
    NetworkFileResult read = ReadNetworkFile(path);
    if (!read.Ok())
        return false;
    const NetworkInput input = Corners(std::move(read.lines), side);
    const NetworkGraph graph = BuildNetworkGraph(input);
    const NetworkAdjustment adjustment = AdjustNetwork(input, graph);
    return adjustment.done && adjustment.points.size() == size_t(side * side) &&
           adjustment.points[1].sigmaMm.has_value();
}

// This program run afresh with --peak-of: the high-water mark of reading and adjusting once.
double PeakMegabytes(const QString& path, int side) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--peak-of"), path, QString::number(side)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return process.readAllStandardOutput().trimmed().toDouble();
}

bool Figure(const QTemporaryDir& dir, int side, int repetitions, double memoryBudgetMb) {
    const QString path = FilePath(dir, side);
    if (!WriteFile(path, GridFile(side))) {
        std::printf("grid %d: cannot write the network file\n", side);
        return false;
    }
    const NetworkFileResult read = ReadNetworkFile(path);
    const NetworkInput input = Corners(read.lines, side);
    const NetworkGraph graph = BuildNetworkGraph(input);
    const SparseMatrix normal = NormalMatrix(input, graph);

    std::vector<double> adjust, factor, checks, whole;
    bool ok = true;
    for (int r = 0; r < repetitions; ++r) {
        factor.push_back(Seconds([&] {
            Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> f;
            f.compute(normal);
            ok = ok && f.info() == Eigen::Success;
        }));
        adjust.push_back(Seconds([&] { ok = ok && ReadAndAdjust(path, side); }));
        checks.push_back(Seconds([&] { ok = ok && !CheckNetwork(input, graph).loops.empty(); }));
        whole.push_back(Seconds([&] {
            const NetworkResult result =
                EvaluateNetwork(Corners(ReadNetworkFile(path).lines, side));
            ok = ok && !NetworkReportText(result).isEmpty();
        }));
    }
    const double peak = PeakMegabytes(path, side);
    const double ratio = Median(adjust) / Median(factor);
    const bool timeOk = ok && ratio <= 5.0;
    const bool memoryOk = peak > 0 && peak <= memoryBudgetMb;
    std::printf("grid %dx%d (%lld points, %zu lines, %lld unknowns, %d repetitions in turns)\n",
                side, side, static_cast<long long>(graph.points.size()), input.lines.size(),
                static_cast<long long>(normal.rows()), repetitions);
    std::printf("  read and adjust, every σ and residual %9.1f ms\n", Median(adjust) * 1e3);
    std::printf("  factorisation alone (baseline)        %9.1f ms\n", Median(factor) * 1e3);
    std::printf("  ratio %.2fx (budget 5x) %s\n", ratio, timeOk ? "ok" : "MISSED");
    std::printf("  peak memory of a fresh process %.1f MB (budget %.0f MB) %s\n", peak,
                memoryBudgetMb, memoryOk ? "ok" : "MISSED");
    std::printf("  checks: 往復差, loops, fixed routes     %9.1f ms (for reference)\n",
                Median(checks) * 1e3);
    std::printf("  whole evaluation and report text      %9.1f ms (for reference)\n",
                Median(whole) * 1e3);
    return timeOk && memoryOk;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The grid's network file alone, for trying the command line on it.
    if (args.size() == 4 && args[1] == QLatin1String("--write-grid"))
        return WriteFile(args[2], GridFile(args[3].toInt())) ? 0 : 1;
    if (args.size() == 4 && args[1] == QLatin1String("--peak-of")) {
        if (!ReadAndAdjust(args[2], args[3].toInt()))
            return 1;
        std::printf("%.1f\n", PeakBytes() / 1e6);
        return 0;
    }
    const int smallRuns = args.size() > 1 ? args[1].toInt() : 9;
    const int largeRuns = args.size() > 2 ? args[2].toInt() : 3;
    QTemporaryDir dir;
    bool ok = Figure(dir, 71, smallRuns, 60);
    ok = Figure(dir, 316, largeRuns, 1000) && ok;
    return ok ? 0 : 1;
}
