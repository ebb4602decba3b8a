// The levelling network: published level nets adjusted, the checks before the adjustment worked
// out by hand, a blunder found, parts without a fixed point, input that cannot be adjusted, and
// the χ² quantiles the test of σ₀ uses.
#include <QTest>
#include <cmath>

#include "core/networkreport.h"

using namespace kovanta;
using namespace Qt::StringLiterals;

namespace {

Decimal D(const QString& text) {
    Decimal d;
    if (Decimal::ParseStored(text, &d) != Decimal::ParseStatus::Ok)
        qFatal("not a number: %s", qPrintable(text));
    return d;
}

// "A>B 25.42 18.1 [n]; ..." and "A=800; ...": lines (start>end, Δh m, S km or -, set-ups).
NetworkInput Network(const QString& lines, const QString& fixed) {
    NetworkInput input;
    for (const QString& l : lines.split(u';', Qt::SkipEmptyParts)) {
        const QStringList f = l.simplified().split(u' ');
        NetworkLine line;
        line.start = f[0].section(u'>', 0, 0);
        line.end = f[0].section(u'>', 1, 1);
        line.heightDifference = D(f[1]);
        line.decimals = std::max(0, line.heightDifference.Scale());
        if (f.size() > 2 && f[2] != u"-")
            line.lengthKm = D(f[2]);
        if (f.size() > 3)
            line.setUps = f[3].toLongLong();
        input.lines.push_back(line);
    }
    for (const QString& p : fixed.split(u';', Qt::SkipEmptyParts))
        input.fixedPoints.push_back(
            {p.trimmed().section(u'=', 0, 0), D(p.trimmed().section(u'=', 1, 1))});
    return input;
}

// Heights and σ as the report rounds them: "B=825.2206".
QString HeightsOf(const NetworkResult& r) {
    const CellTable t = NetworkHeightTable(r);
    QStringList out;
    for (qsizetype row = 1; row < t.Rows(); ++row)
        if (!t.Text(row, 2).isEmpty())
            out << t.Text(row, 0) + u'=' + t.Text(row, 1);
    return out.join(u';');
}

QString SigmasOf(const NetworkResult& r) {
    const CellTable t = NetworkHeightTable(r);
    QStringList out;
    for (qsizetype row = 1; row < t.Rows(); ++row)
        if (!t.Text(row, 2).isEmpty())
            out << t.Text(row, 0) + u'=' + t.Text(row, 2);
    return out.join(u';');
}

QString Rounded(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace

class TestNetwork : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void publishedNetworks_data();
    void publishedNetworks();
    void redundancyNumbersAddUpToDegreesOfFreedom();
    void checksWorkedByHand();
    void checksNeedLengthsAndClass();
    void blunderIsFirstSuspect();
    void partWithoutFixedPoint();
    void unusableInput_data();
    void unusableInput();
    void chiSquareQuantiles_data();
    void chiSquareQuantiles();
    void report();
};

void TestNetwork::publishedNetworks_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<bool>("bySetUps");
    QTest::addColumn<QString>("heights");
    QTest::addColumn<QString>("sigmas");
    QTest::addColumn<QString>("sigma0");
    QTest::addColumn<int>("dof");

    // E. M. Mikhail, G. Gracie, "Analysis and Adjustment of Survey Measurements" (1981), Example
    // 7.4: A fixed, weights 1/S. The exact least-squares solution (the book's hand-worked figures
    // differ in the last millimetre): B 825.2206, C 835.5354, D 809.5339, E 830.8460, σ₀ 63.58
    // mm/√km, 4 degrees of freedom. The σ of each height is σ₀·√Q(ii), Q the inverse of the
    // normal matrix worked out in rational arithmetic apart from this program.
    QTest::newRow("Mikhail Example 7.4")
        << u"A>B 25.42 18.1; B>C 10.34 9.4; C>A -35.20 14.2; B>D -15.54 17.6; D>E 21.32 13.5;"
           u"E>C 4.82 9.9; E>A -31.02 13.8; C>D -26.11 14.0"_s
        << u"A=800.000"_s << false << u"B=825.2206;C=835.5354;D=809.5339;E=830.8460"_s
        << u"B=180.5;C=161.5;D=201.0;E=171.1"_s << u"63.58"_s << 4;

    // 測量士補試験 令和4年 No.12 (国土地理院): P from A, B and C, weights 1/S; the published
    // answer is the weighted mean 30.771 m. By hand: the three heights of P are 30.768, 30.774,
    // 30.768 with weights 1/3, 1/2, 1/6, residuals 3, 3, 3 mm, [pvv] = 3 + 4.5 + 1.5 = 9,
    // f = 2, σ₀ = √4.5 = 2.12, σ(P) = σ₀/√Σp = σ₀.
    QTest::newRow("測量士補 R4 No.12")
        << u"A>P 1.534 3; P>B 0.621 2; C>P 2.434 6"_s << u"A=29.234; B=31.395; C=28.334"_s << false
        << u"P=30.7710"_s << u"P=2.1"_s << u"2.12"_s << 2;

    // 測量士補試験 令和3年 No.13: answer 5.219 m. By hand: P = (2·5.216 + 5.228 + 4·5.219)/7 =
    // 5.2194286; residuals 3.428571, −8.571429, −0.428571 mm with weights 1/2, 1/4, 1:
    // [pvv] = 171/7, σ₀ = √(171/14) = 3.49, σ(P) = σ₀·√(4/7) = 2.64.
    QTest::newRow("測量士補 R3 No.13")
        << u"A>P -8.123 2.0; B>P 0.254 4.0; P>C 11.994 1.0"_s << u"A=13.339; B=4.974; C=17.213"_s
        << false << u"P=5.2194"_s << u"P=2.6"_s << u"3.49"_s << 2;

    // The same by set-ups, n = 10·S: the same heights and σ(P) in mm, σ₀ per √set-up √10 times
    // smaller (3.4949/√10).
    QTest::newRow("測量士補 R3 No.13 by set-ups")
        << u"A>P -8.123 - 20; B>P 0.254 - 40; P>C 11.994 - 10"_s << u"A=13.339; B=4.974; C=17.213"_s
        << true << u"P=5.2194"_s << u"P=2.6"_s << u"1.11"_s << 2;

    // 土地家屋調査士試験 平成19年 午後 第8問: a line from A to B over BM1 to BM3; the misclosure
    // +16 mm spread by length gives −4.4, −8.0, −13.2 mm, the published heights 72.770, 65.879,
    // 77.977 (to the millimetre). By hand: [pvv] = 16²/4.0, σ₀ = 8.00 mm/√km, f = 1;
    // Q(BMk) = s(S − s)/S for s the length from A: σ 7.1, 8.0, 6.1 mm.
    QTest::newRow("土地家屋調査士 H19 第8問")
        << u"A>BM1 8.433 1.1; BM1>BM2 -6.887 0.9; BM2>BM3 12.103 1.3; BM3>B 4.130 0.7"_s
        << u"A=64.341; B=82.104"_s << false << u"BM1=72.7696;BM2=65.8790;BM3=77.9768"_s
        << u"BM1=7.1;BM2=8.0;BM3=6.1"_s << u"8.00"_s << 1;
}

void TestNetwork::publishedNetworks() {
    QFETCH(QString, lines);
    QFETCH(QString, fixed);
    QFETCH(bool, bySetUps);
    NetworkInput input = Network(lines, fixed);
    if (bySetUps)
        input.weighting = NetworkWeighting::SetUps;
    const NetworkResult r = EvaluateNetwork(input);
    QVERIFY2(r.Ok(), qPrintable(r.Errors().join(u'\n')));
    QTEST(HeightsOf(r), "heights");
    QTEST(SigmasOf(r), "sigmas");
    QVERIFY(r.adjustment.sigma0Mm);
    QTEST(Rounded(*r.adjustment.sigma0Mm, 2), "sigma0");
    QTEST(r.adjustment.degreesOfFreedom, "dof");
}

void TestNetwork::redundancyNumbersAddUpToDegreesOfFreedom() {
    // Σr = tr(I − A·Q·Aᵀ·P) = f whatever the network: a check of every entry of the inverse the
    // selected inversion gives (the diagonal and each line's pair), here over a grid whose factor
    // fills in. 6 × 6 points, lengths 0.5–3 km, two corners fixed.
    NetworkInput input;
    auto name = [](int x, int y) { return u"P%1-%2"_s.arg(x).arg(y); };
    int k = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int dir = 0; dir < 2; ++dir) {
                const int nx = x + (dir == 0), ny = y + (dir == 1);
                if (nx >= 6 || ny >= 6)
                    continue;
                ++k;
                NetworkLine line;
                line.start = name(x, y);
                line.end = name(nx, ny);
                line.heightDifference = Decimal::FromScaled((k * 7919) % 2001 - 1000, 4);
                line.lengthKm = Decimal::FromScaled(5 + (k * 37) % 26, 1);
                input.lines.push_back(line);
            }
    input.fixedPoints = {{name(0, 0), D(u"10"_s)}, {name(5, 5), D(u"12"_s)}};
    const NetworkResult r = EvaluateNetwork(input);
    QVERIFY(r.Ok());
    QCOMPARE(r.adjustment.unknowns, 34);
    QCOMPARE(r.adjustment.degreesOfFreedom, 60 - 34);
    double sum = 0;
    for (const AdjustedLine& line : r.adjustment.lines) {
        QVERIFY(line.redundancy > 0 && line.redundancy < 1);
        sum += line.redundancy;
    }
    QVERIFY2(std::abs(sum - 26) < 1e-9, qPrintable(QString::number(sum, 'g', 17)));
}

void TestNetwork::checksWorkedByHand() {
    // A fixed; A–B run there and back, B–C twice the same way, loops B–C–D and A–B–D–C.
    NetworkInput input = Network(
        u"A>B 1.0000 1.0; B>A -1.0012 1.2; B>C 0.5000 2.0; C>A -1.4950 1.5; C>D 0.3000 0.5;"
        u"D>B -0.8000 0.8; B>C 0.5100 2.0"_s,
        u"A=10.000; D=11.800"_s);
    input.levellingClass = LevellingClass::Second;
    input.knownAllowanceMm = D(u"15"_s);
    const NetworkResult r = EvaluateNetwork(input);
    QVERIFY(r.Ok());
    const NetworkChecks& c = r.checks;

    // 往復差: 1.0000 − 1.0012 = −1.2 mm against 5·√1.1 = 5.24 mm; lines 3 and 7 a repeat,
    // 0.5000 − 0.5100 = −10 mm, not judged.
    QCOMPARE(c.returnRuns.size(), size_t(2));
    QCOMPARE(c.returnRuns[0].first, 1);
    QCOMPARE(c.returnRuns[0].second, 2);
    QVERIFY(!c.returnRuns[0].repeat);
    QCOMPARE(c.returnRuns[0].differenceMm.ToText(0), u"-1.2"_s);
    QCOMPARE(c.returnRuns[0].lengthKm->ToText(0), u"1.1"_s);
    QCOMPARE(c.returnRuns[0].verdict, CheckVerdict::Holds);
    QVERIFY(c.returnRuns[1].repeat);
    QCOMPARE(c.returnRuns[1].differenceMm.ToText(0), u"-10"_s);
    QCOMPARE(c.returnRuns[1].verdict, CheckVerdict::NothingToCheck);

    // Sections: A→B the mean 1.0006 (1.1 km), B→C the mean 0.505 (2.0 km). Two independent
    // loops (5 sections − 4 points + 1), shortest first:
    //   B→C→D→B: 0.505 + 0.300 − 0.800 = +5.0 mm, S 3.3 km;
    //   A→B→D→C→A: 1.0006 + 0.800 − 0.300 − 1.495 = +5.6 mm, S 3.9 km (shorter than A→B→C→A).
    QCOMPARE(c.loops.size(), size_t(2));
    QCOMPARE(c.loops[0].points.join(u' '), u"B C D B"_s);
    QCOMPARE(c.loops[0].closureMm.ToText(0), u"5"_s);
    QCOMPARE(c.loops[0].lengthKm->ToText(0), u"3.3"_s);
    QCOMPARE(c.loops[0].verdict, CheckVerdict::Holds);  // 5·√3.3 = 9.08
    QCOMPARE(c.loops[1].points.join(u' '), u"A B D C A"_s);
    QCOMPARE(c.loops[1].closureMm.ToText(0), u"5.6"_s);
    QCOMPARE(c.loops[1].lengthKm->ToText(0), u"3.9"_s);
    std::vector<int> lines = c.loops[1].lines;
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (std::vector<int>{1, 2, 4, 5, 6}));

    // A to D over B (1.9 km, shorter than over C): 1.0006 + 0.800 − (11.800 − 10.000) = +0.6 mm,
    // 0.6/√1.9 = 0.44 mm/√km.
    QCOMPARE(c.fixedRoutes.size(), size_t(1));
    QCOMPARE(c.fixedRoutes[0].points.join(u' '), u"A B D"_s);
    QCOMPARE(c.fixedRoutes[0].closureMm.ToText(0), u"0.6"_s);
    QCOMPARE(Rounded(c.fixedRoutes[0].PerRootKm(), 2), u"0.44"_s);
    QCOMPARE(c.fixedRoutes[0].verdict, CheckVerdict::Holds);
    QVERIFY(c.AllHold());

    // 1級: the loops' allowance 2√S is 3.63 and 3.95 mm; the 往復差's 2.5·√1.1 = 2.62 holds.
    input.levellingClass = LevellingClass::First;
    const NetworkResult first = EvaluateNetwork(input);
    QCOMPARE(first.checks.loops[0].verdict, CheckVerdict::Fails);
    QCOMPARE(first.checks.loops[1].verdict, CheckVerdict::Fails);
    QCOMPARE(first.checks.returnRuns[0].verdict, CheckVerdict::Holds);
    QVERIFY(!first.AllHold());

    // Line 7 excluded: B→C is line 3 alone and the first loop closes exactly.
    input.lines[6].excluded = true;
    const NetworkResult without = EvaluateNetwork(input);
    QCOMPARE(without.checks.returnRuns.size(), size_t(1));
    QCOMPARE(without.checks.loops[0].closureMm.ToText(0), u"0"_s);
    QVERIFY(!without.adjustment.lines[6].used);
    QCOMPARE(NetworkLineVerdict(without, 6), u"除外"_s);
}

void TestNetwork::checksNeedLengthsAndClass() {
    // Weighting by set-ups, one line without a length: the loop through it and its 往復差
    // cannot be judged; with no class nothing is judged, and neither fails.
    NetworkInput input = Network(
        u"A>B 1.000 1.0 10; B>A -1.010 - 12; B>C 0.500 2.0 20; C>A -1.490 1.5 15"_s, u"A=10"_s);
    input.weighting = NetworkWeighting::SetUps;
    input.levellingClass = LevellingClass::Third;
    NetworkResult r = EvaluateNetwork(input);
    QVERIFY(r.Ok());
    QCOMPARE(r.checks.returnRuns[0].verdict, CheckVerdict::CannotCheck);
    QCOMPARE(r.checks.loops.size(), size_t(1));
    QCOMPARE(r.checks.loops[0].verdict, CheckVerdict::CannotCheck);
    QVERIFY(!r.checks.loops[0].lengthKm);
    // A class's limit is in mm/√km: set-ups give no σ₀ verdict and no w without a σ of their own.
    QCOMPARE(r.adjustment.sigma0Verdict, CheckVerdict::NothingToCheck);
    QVERIFY(!r.adjustment.lines[0].w);
    input.sigmaMm = D(u"0.5"_s);
    r = EvaluateNetwork(input);
    QVERIFY(r.adjustment.lines[0].w);
    QVERIFY(r.adjustment.chiSquareVerdict != CheckVerdict::NothingToCheck);

    input.levellingClass = LevellingClass::None;
    input.sigmaMm.reset();
    r = EvaluateNetwork(input);
    QCOMPARE(r.checks.returnRuns[0].verdict, CheckVerdict::NothingToCheck);
    QCOMPARE(r.checks.loops[0].verdict, CheckVerdict::NothingToCheck);
    QVERIFY(r.AllHold());
}

void TestNetwork::blunderIsFirstSuspect() {
    // A 4 × 4 grid of 1 km lines (24 lines, 15 unknowns), heights i + 2j m with ±0.4 mm of noise
    // and 12 mm put into line "P1-1 > P2-1": it is the first suspect, and σ₀ without it is the
    // σ₀ the network then has.
    NetworkInput input;
    auto name = [](int x, int y) { return u"P%1-%2"_s.arg(x).arg(y); };
    int blunder = -1;
    int k = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int dir = 0; dir < 2; ++dir) {
                const int nx = x + (dir == 0), ny = y + (dir == 1);
                if (nx >= 4 || ny >= 4)
                    continue;
                const qint64 noise = ((k++ * 5) % 9) - 4;  // 0.1 mm
                qint64 dh = (nx - x) * 10000 + (ny - y) * 20000 + noise;
                if (x == 1 && y == 1 && dir == 0) {
                    dh += 120;
                    blunder = int(input.lines.size());
                }
                NetworkLine line;
                line.start = name(x, y);
                line.end = name(nx, ny);
                line.heightDifference = Decimal::FromScaled(dh, 4);
                line.lengthKm = D(u"1"_s);
                input.lines.push_back(line);
            }
    input.fixedPoints = {{name(0, 0), D(u"100"_s)}};
    input.levellingClass = LevellingClass::First;
    const NetworkResult r = EvaluateNetwork(input);
    QVERIFY(r.Ok());
    QVERIFY(!r.adjustment.suspects.empty());
    QCOMPARE(r.adjustment.suspects.front(), blunder);
    const AdjustedLine& bad = r.adjustment.lines[size_t(blunder)];
    QVERIFY(std::abs(*bad.w) > kSuspectW);
    QCOMPARE(NetworkLineVerdict(r, blunder), u"過大誤差の疑い"_s);
    QVERIFY(!r.AllHold());

    input.lines[size_t(blunder)].excluded = true;
    const NetworkResult cleaned = EvaluateNetwork(input);
    QVERIFY(cleaned.adjustment.suspects.empty());
    QCOMPARE(cleaned.adjustment.degreesOfFreedom, r.adjustment.degreesOfFreedom - 1);
    QVERIFY(std::abs(*cleaned.adjustment.sigma0Mm - *bad.sigma0WithoutMm) < 1e-9);
    QVERIFY(*cleaned.adjustment.sigma0Mm < 1.0);
}

void TestNetwork::partWithoutFixedPoint() {
    const NetworkResult r = EvaluateNetwork(
        Network(u"A>B 1.000 1; B>C 1.000 1; C>A -2.001 1; X>Y 0.500 1; Y>Z 0.100 2"_s, u"A=5"_s));
    QVERIFY(r.Ok());
    QCOMPARE(r.checks.unconnectedParts.size(), size_t(1));
    QCOMPARE(r.checks.unconnectedParts[0], (QStringList{u"X"_s, u"Y"_s, u"Z"_s}));
    QVERIFY(!r.AllHold());
    QCOMPARE(HeightsOf(r), u"B=6.0003;C=7.0007"_s);
    QCOMPARE(r.adjustment.observations, 3);
    QVERIFY(!r.adjustment.lines[3].used);
    QCOMPARE(NetworkLineVerdict(r, 3), u"未結合"_s);
    QVERIFY(NetworkReportText(r).contains(u"X, Y, Z"_s));
}

void TestNetwork::unusableInput_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<bool>("bySetUps");
    QTest::addColumn<QString>("error");
    QTest::newRow("no fixed point")
        << u"A>B 1 1"_s << QString() << false << u"固定点（標高を与える既知点）がありません"_s;
    QTest::newRow("fixed point on no line")
        << u"A>B 1 1"_s << u"A=1; Q=2"_s << false << u"固定点「Q」はどの路線にもありません"_s;
    QTest::newRow("fixed point named twice")
        << u"A>B 1 1"_s << u"A=1; A=2"_s << false << u"固定点「A」が二度与えられています"_s;
    QTest::newRow("line to itself") << u"A>B 1 1; B>B 0.1 1"_s << u"A=1"_s << false
                                    << u"路線 2 は始点と終点が同じ点「B」です"_s;
    QTest::newRow("no distance") << u"A>B 1 1; B>C 1 -"_s << u"A=1"_s << false
                                 << u"路線 2 には距離がないため、距離による重みでは使えません"
                                    u"（距離を与えるか、器械点数による重みにしてください）"_s;
    QTest::newRow("zero distance")
        << u"A>B 1 0"_s << u"A=1"_s << false << u"路線 1 の距離は 0 より大きくしてください: 0 km"_s;
    QTest::newRow("no set-ups")
        << u"A>B 1 1 4; B>C 1 1"_s << u"A=1"_s << true
        << u"路線 2 には器械点数がないため、器械点数による重みでは使えません"_s;
}

void TestNetwork::unusableInput() {
    QFETCH(QString, lines);
    QFETCH(QString, fixed);
    QFETCH(bool, bySetUps);
    QFETCH(QString, error);
    NetworkInput input = Network(lines, fixed);
    if (bySetUps)
        input.weighting = NetworkWeighting::SetUps;
    const NetworkResult r = EvaluateNetwork(input);
    QVERIFY(!r.Ok());
    QVERIFY(!r.AllHold());
    QCOMPARE(r.Errors().value(0), error);
    QVERIFY(NetworkReportText(r).contains(error));
}

void TestNetwork::chiSquareQuantiles_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("quantile");
    // Percentage points of the χ² distribution, M. Abramowitz, I. A. Stegun, "Handbook of
    // Mathematical Functions" (1964), Table 26.8, to the digits printed there.
    QTest::newRow("0.95, 1") << 0.95 << 1.0 << 3.84146;
    QTest::newRow("0.95, 2") << 0.95 << 2.0 << 5.99146;
    QTest::newRow("0.95, 3") << 0.95 << 3.0 << 7.81473;
    QTest::newRow("0.95, 4") << 0.95 << 4.0 << 9.48773;
    QTest::newRow("0.95, 5") << 0.95 << 5.0 << 11.0705;
    QTest::newRow("0.95, 10") << 0.95 << 10.0 << 18.3070;
    QTest::newRow("0.95, 30") << 0.95 << 30.0 << 43.7730;
    QTest::newRow("0.95, 100") << 0.95 << 100.0 << 124.342;
    QTest::newRow("0.05, 1") << 0.05 << 1.0 << 0.00393214;
    QTest::newRow("0.05, 10") << 0.05 << 10.0 << 3.94030;
    QTest::newRow("0.999, 1") << 0.999 << 1.0 << 10.8276;
}

void TestNetwork::chiSquareQuantiles() {
    QFETCH(double, p);
    QFETCH(double, f);
    QFETCH(double, quantile);
    const double x = ChiSquareQuantile(p, f);
    QVERIFY2(std::abs(x - quantile) <= 6e-6 * quantile, qPrintable(QString::number(x, 'g', 10)));
}

void TestNetwork::report() {
    NetworkInput input = Network(
        u"A>B 25.42 18.1; B>C 10.34 9.4; C>A -35.20 14.2; B>D -15.54 17.6;"
        u"D>E 21.32 13.5; E>C 4.82 9.9; E>A -31.02 13.8; C>D -26.11 14.0"_s,
        u"A=800.000"_s);
    input.lines[0].source = u"mikhail.csv 2 行目"_s;
    input.levellingClass = LevellingClass::Fourth;
    const QString text = NetworkReportText(EvaluateNetwork(input));
    // σ₀ against 4級's 20 mm/√km and the χ² test with f = 4: both fail for this rough book.
    QVERIFY2(text.contains(u"σ₀ = 63.58 mm/√km（4級 許容 20 mm/√km）: 不合格"_s), qPrintable(text));
    QVERIFY(text.contains(u"χ²(4; 0.95) = 9.488: 不合格"_s));
    QVERIFY(text.contains(u"mikhail.csv 2 行目"_s));
    QVERIFY(text.contains(u"B        825.2206"_s) || text.contains(u"825.2206"_s));
    QVERIFY(text.contains(u"結果: 不合格の検査があります"_s) ||
            text.contains(u"結果: 不合格の点検があります"_s));
}

QTEST_APPLESS_MAIN(TestNetwork)
#include "tst_network.moc"
