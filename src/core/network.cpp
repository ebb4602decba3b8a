/*
 * Checks a levelling network made of lines, each a run between two named points with a height
 * difference and optionally a length or a count of set-ups. BuildNetworkGraph validates the lines
 * and fixed points, numbers the points in the order they first appear and groups them into
 * connected parts. CheckNetwork takes that graph and does nothing unless it is Ok. It merges the
 * lines joining the same pair of points into sections with mean differences, then judges return
 * runs, a set of independent loops and the routes between successive fixed points of each part,
 * and lists parts with no fixed point. One RouteFinder over one Adjacency serves both the loop
 * searches and the fixed-route searches.
 */
#include "core/network.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/allowance.h"
#include "core/fieldbook.h"

namespace kovanta {

namespace {

// A section that closes no loop (a bridge) keeps this length, so it sorts after every section that
// does close one.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A decimal from scaled units at the given number of decimals: Figure(25, 1) is 2.5 and Figure(5)
// is 5.
Decimal Figure(qint64 units, int decimals = 0) {
    return Decimal::FromScaled(units, decimals);
}

// The runs between two points taken together: their mean height difference from a to b.
struct Section {
    // Point indexes as the graph numbers them. a and b are the start and end of the first line
    // found for the pair, and meanDifference and metric are taken in that a → b direction.
    int a = 0;
    int b = 0;
    std::vector<int> lines;  // indexes into the input's lines
    Decimal meanDifference;  // a → b, m
    // Set only when every line of the section has a length; otherwise any route through the
    // section has no known length and cannot be checked.
    std::optional<Decimal> meanLengthKm;
    // The mean of the lines' metrics, so runs of 1.2 and 1.4 km give 1.3. It is positive for every
    // used line, because BuildNetworkGraph refuses lines without a positive length or set-up count
    // for the chosen weighting.
    double metric = 0;  // what routes are measured by: S, or n when weighting by set-ups
};

// The mean of values: exact for two or four runs, to four decimals beyond the figures otherwise.
Decimal MeanOf(const std::vector<Decimal>& values) {
    // Called only with at least one value. The sum is divided by the count at four decimals past
    // the finest input scale, capped at kMaxScale. Halving or quartering adds at most two
    // decimals, so those means come out exact; a mean of three runs is held to that scale. A
    // single value is returned as it is, keeping its own scale.
    Decimal sum;
    int scale = 0;
    for (const Decimal& v : values) {
        sum += v;
        scale = std::max(scale, v.Scale());
    }
    if (values.size() == 1)
        return sum;
    return sum.ScaledQuotient(1, static_cast<qint64>(values.size()),
                              std::min(Decimal::kMaxScale, scale + 4));
}

// Lines without the weighted quantity give 0, but such lines never reach the sections.
double Metric(const NetworkInput& input, const NetworkLine& line) {
    if (input.weighting == NetworkWeighting::SetUps)
        return static_cast<double>(line.setUps.value_or(0));
    return line.lengthKm ? line.lengthKm->ToDouble() : 0;
}

// Groups the used lines by their unordered pair of end points, sections in order of their first
// line. A line run b → a enters with its difference negated, so a forward +1.234 and a return
// −1.230 give a mean of +1.232 from a to b.
std::vector<Section> SectionsOf(const NetworkInput& input, const NetworkGraph& graph) {
    std::vector<Section> sections;
    QHash<quint64, int> byPair;
    for (size_t i = 0; i < input.lines.size(); ++i) {
        const int line = static_cast<int>(i);
        if (!graph.Used(line))
            continue;
        const int s = graph.lineStart[i];
        const int e = graph.lineEnd[i];
        const quint64 key = (quint64(std::min(s, e)) << 32) | quint64(std::max(s, e));
        auto it = byPair.find(key);
        if (it == byPair.end()) {
            it = byPair.insert(key, static_cast<int>(sections.size()));
            sections.push_back({s, e, {}, {}, {}, 0});
        }
        sections[static_cast<size_t>(*it)].lines.push_back(line);
    }
    for (Section& section : sections) {
        std::vector<Decimal> differences, lengths;
        double metric = 0;
        for (int line : section.lines) {
            const NetworkLine& l = input.lines[static_cast<size_t>(line)];
            // A line counts as forward when it starts where the section's first line started.
            const bool forward = graph.lineStart[static_cast<size_t>(line)] == section.a;
            differences.push_back(forward ? l.heightDifference : -l.heightDifference);
            if (l.lengthKm)
                lengths.push_back(*l.lengthKm);
            metric += Metric(input, l);
        }
        section.meanDifference = MeanOf(differences);
        if (lengths.size() == section.lines.size())
            section.meanLengthKm = MeanOf(lengths);
        section.metric = metric / static_cast<double>(section.lines.size());
    }
    return sections;
}

// Each point's sections, packed: what a search reads of a section kept beside its neighbour.
struct Adjacency {
    struct Step {
        int neighbour;
        int section;
        double metric;
    };
    // A prefix-sum offset table: point p's steps are steps[first[p]] up to steps[first[p + 1]].
    // Each section appears twice, once as seen from each end, so steps holds twice as many entries
    // as there are sections.
    std::vector<int> first;  // by point, into steps; one more than the points
    std::vector<Step> steps;

    // Counts each point's degree one slot ahead, turns the counts into offsets by a running sum,
    // then fills each point's slice through the cursors in next. For example, sections 0–1 and 1–2
    // over three points count [0, 1, 2, 1], sum to [0, 1, 3, 4], and give point 1 the two steps at
    // 1 and 2.
    Adjacency(int points, const std::vector<Section>& sections) {
        first.assign(static_cast<size_t>(points) + 1, 0);
        for (const Section& s : sections) {
            ++first[static_cast<size_t>(s.a) + 1];
            ++first[static_cast<size_t>(s.b) + 1];
        }
        std::partial_sum(first.begin(), first.end(), first.begin());
        steps.resize(static_cast<size_t>(first.back()));
        std::vector<int> next(first.begin(), first.end() - 1);
        for (size_t i = 0; i < sections.size(); ++i) {
            const Section& s = sections[i];
            steps[static_cast<size_t>(next[static_cast<size_t>(s.a)]++)] = {s.b, int(i), s.metric};
            steps[static_cast<size_t>(next[static_cast<size_t>(s.b)]++)] = {s.a, int(i), s.metric};
        }
    }
    const Step* begin(int point) const { return steps.data() + first[static_cast<size_t>(point)]; }
    const Step* end(int point) const {
        return steps.data() + first[static_cast<size_t>(point) + 1];
    }
};

// Shortest routes by the sections' metric (Dijkstra), stopping at the target: a search touches
// only the points nearer than it, and marks what it touched by a generation instead of clearing
// whole arrays, so that many short searches in a large network stay cheap.
class RouteFinder {
  public:
    // distance_, viaSection_ and viaPoint_ mean something only for a point whose seen_ entry
    // equals the current generation. seen_ starts at 0 and the first search runs as generation 1,
    // so nothing is stale at the start. The finder holds a reference to adjacency, which must
    // outlive it.
    explicit RouteFinder(const Adjacency& adjacency) : adjacency_(adjacency) {
        const size_t points = adjacency.first.size() - 1;
        distance_.resize(points);
        viaSection_.resize(points);
        viaPoint_.resize(points);
        seen_.assign(points, 0);
    }

    // The route from → to over the sections allowed (all when null) but skip: its sections in
    // order, and its length; false when there is none.
    bool Find(int from, int to, int skip, const std::vector<char>* allowed, std::vector<int>* route,
              double* length) {
        // Raising the generation forgets every earlier search's distances at once, without
        // clearing the arrays.
        ++generation_;
        queue_.clear();
        Reach(from, 0, -1, -1);
        queue_.push_back({0, from});
        while (!queue_.empty()) {
            // std::greater turns the heap into a min-heap on (distance, point), so the nearest
            // point pops first and ties go to the lower index.
            std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
            const auto [d, point] = queue_.back();
            queue_.pop_back();
            // A point can sit in the queue several times. Only the entry matching its settled
            // distance is expanded; the later, longer entries are skipped.
            if (d > distance_[static_cast<size_t>(point)])
                continue;
            // Stops as soon as the target is popped, since with non-negative metrics its distance
            // is then final. The route is read back through viaPoint_ from the target and reversed
            // into from → to order; the walk stops at from, so its viaPoint of −1 is never
            // followed.
            if (point == to) {
                *length = d;
                route->clear();
                for (int p = to; p != from; p = viaPoint_[static_cast<size_t>(p)])
                    route->push_back(viaSection_[static_cast<size_t>(p)]);
                std::reverse(route->begin(), route->end());
                return true;
            }
            for (const Adjacency::Step* step = adjacency_.begin(point);
                 step != adjacency_.end(point); ++step) {
                // skip rules out one section, so the search finds the other way round a loop that
                // section would close. allowed, when given, limits the search to sections marked
                // nonzero.
                if (step->section == skip ||
                    (allowed && !(*allowed)[static_cast<size_t>(step->section)]))
                    continue;
                const double next = d + step->metric;
                if (Reach(step->neighbour, next, step->section, point)) {
                    queue_.push_back({next, step->neighbour});
                    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
                }
            }
        }
        return false;
    }

  private:
    // Records a new or shorter distance to point, with the section and point it came through.
    // Returns false when an equal or shorter distance is already known in this search, so a tie
    // keeps the route found first.
    bool Reach(int point, double d, int viaSection, int viaPoint) {
        const size_t p = static_cast<size_t>(point);
        if (seen_[p] == generation_ && distance_[p] <= d)
            return false;
        seen_[p] = generation_;
        distance_[p] = d;
        viaSection_[p] = viaSection;
        viaPoint_[p] = viaPoint;
        return true;
    }

    const Adjacency& adjacency_;
    std::vector<std::pair<double, int>> queue_;  // a heap, kept for the next search
    std::vector<double> distance_;
    std::vector<int> viaSection_;
    std::vector<int> viaPoint_;
    std::vector<quint32> seen_;
    quint32 generation_ = 0;
};

// The sections whose removal splits their part (Tarjan's bridges, by an explicit stack: a chain
// of a hundred thousand points must not run out of call stack).
std::vector<char> Bridges(const Adjacency& adjacency, int points) {
    // Keeps one flag per section, since steps hold each section twice. order is a point's
    // discovery index, and low is the lowest discovery index reached from its subtree through any
    // section except the one that led to it. Each Frame holds its point, the section it came by
    // and its cursor into the point's steps, taking the place of a recursive call.
    std::vector<char> bridge(adjacency.steps.size() / 2, 0);
    std::vector<int> order(static_cast<size_t>(points), -1), low(static_cast<size_t>(points), 0);
    struct Frame {
        int point;
        int viaSection;
        int next;  // into adjacency entries
    };
    std::vector<Frame> stack;
    int counter = 0;
    for (int root = 0; root < points; ++root) {
        if (order[static_cast<size_t>(root)] >= 0)
            continue;
        order[static_cast<size_t>(root)] = low[static_cast<size_t>(root)] = counter++;
        stack.push_back({root, -1, adjacency.first[static_cast<size_t>(root)]});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const size_t p = static_cast<size_t>(f.point);
            if (f.next < adjacency.first[p + 1]) {
                const Adjacency::Step& step = adjacency.steps[static_cast<size_t>(f.next++)];
                const int neighbour = step.neighbour;
                const int s = step.section;
                // Only the section the search arrived by is skipped, not every step back to the
                // parent point. Parallel lines are already merged into one section, so the two
                // come to the same thing.
                if (s == f.viaSection)
                    continue;
                const size_t n = static_cast<size_t>(neighbour);
                if (order[n] < 0) {
                    order[n] = low[n] = counter++;
                    stack.push_back({neighbour, s, adjacency.first[n]});
                } else {
                    // The neighbour was already discovered. An ancestor lowers low; a finished
                    // descendant has a higher order and changes nothing.
                    low[p] = std::min(low[p], order[n]);
                }
                continue;
            }
            // Copied before pop_back, because f refers into the stack.
            const Frame done = f;
            stack.pop_back();
            if (!stack.empty()) {
                const size_t parent = static_cast<size_t>(stack.back().point);
                low[parent] = std::min(low[parent], low[p]);
                // When nothing below the finished point reaches back to its parent or higher, the
                // section it was entered by is the only link, so that section is a bridge. A chain
                // 0–1–2 gives low 2 > order 1 and low 1 > order 0, marking both sections.
                if (low[p] > order[parent])
                    bridge[static_cast<size_t>(done.viaSection)] = 1;
            }
        }
    }
    return bridge;
}

// Union-find with path halving. Join makes the lower index the root, so Find returns the lowest
// point index in a set, which BuildNetworkGraph relies on to number the parts in order of their
// first point.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(static_cast<size_t>(n)) {
        std::iota(parent.begin(), parent.end(), 0);
    }
    int Find(int x) {
        while (parent[static_cast<size_t>(x)] != x) {
            // Points each visited entry at its grandparent, shortening later searches.
            parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[size_t(x)])];
            x = parent[static_cast<size_t>(x)];
        }
        return x;
    }
    bool Join(int a, int b) {
        a = Find(a);
        b = Find(b);
        if (a == b)
            return false;
        parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        return true;
    }
};

// A route walked from start over sections in order: its points, lines, sum and length.
NetworkRoute Walk(const NetworkGraph& graph, const std::vector<Section>& sections, int start,
                  const std::vector<int>& route) {
    // Adds each section's mean difference, signed by the direction walked, and lists its lines
    // numbered from 1. The length is the sum of the sections' mean lengths and stays unset if any
    // section lacks one. Shifted(3) turns the sum in metres into millimetres, so 0.004 m gives 4
    // mm.
    NetworkRoute r;
    r.points << graph.points[start];
    Decimal sum;
    Decimal length;
    bool lengthKnown = true;
    int at = start;
    for (int s : route) {
        const Section& section = sections[static_cast<size_t>(s)];
        const bool forward = section.a == at;
        sum += forward ? section.meanDifference : -section.meanDifference;
        at = forward ? section.b : section.a;
        r.points << graph.points[at];
        for (int line : section.lines) r.lines.push_back(line + 1);
        if (section.meanLengthKm)
            length += *section.meanLengthKm;
        else
            lengthKnown = false;
    }
    r.closureMm = sum.Shifted(3);
    if (lengthKnown)
        r.lengthKm = length;
    return r;
}

// The cases are tried in this order: no coefficient for the class gives NothingToCheck even when
// the length is unknown; no length gives CannotCheck; otherwise JudgeRootAllowance decides and
// fills allowedMm.
void Judge(NetworkRoute& route, const std::optional<Decimal>& coefficient) {
    route.coefficientMm = coefficient;
    if (!coefficient)
        route.verdict = CheckVerdict::NothingToCheck;
    else if (!route.lengthKm)
        route.verdict = CheckVerdict::CannotCheck;
    else
        route.verdict =
            JudgeRootAllowance(route.closureMm, *coefficient, *route.lengthKm, &route.allowedMm);
}

// Takes every pair of lines within a section, so a section of three runs gives three pairs. Pairs
// run the same way are repeats, compared by a − b and given no verdict here. Pairs run opposite
// ways should cancel, so a + b is their misclosure: +1.234 forward and −1.230 back leave 4 mm. A
// pair's length is the mean of its two lines' lengths, Figure(5, 1) being one half.
std::vector<ReturnRunPair> ReturnRuns(const NetworkInput& input, const NetworkGraph& graph,
                                      const std::vector<Section>& sections) {
    const std::optional<Decimal> c = ReturnRunCoefficientMm(input.levellingClass);
    std::vector<ReturnRunPair> pairs;
    for (const Section& section : sections) {
        for (size_t i = 0; i < section.lines.size(); ++i) {
            for (size_t j = i + 1; j < section.lines.size(); ++j) {
                const int li = section.lines[i];
                const int lj = section.lines[j];
                const NetworkLine& a = input.lines[static_cast<size_t>(li)];
                const NetworkLine& b = input.lines[static_cast<size_t>(lj)];
                ReturnRunPair p;
                p.first = li + 1;
                p.second = lj + 1;
                p.repeat = graph.lineStart[static_cast<size_t>(li)] ==
                           graph.lineStart[static_cast<size_t>(lj)];
                p.differenceMm = (p.repeat ? a.heightDifference - b.heightDifference
                                           : a.heightDifference + b.heightDifference)
                                     .Shifted(3);
                if (a.lengthKm && b.lengthKm)
                    p.lengthKm = (*a.lengthKm + *b.lengthKm) * Figure(5, 1);
                if (!p.repeat) {
                    p.coefficientMm = c;
                    if (!c)
                        p.verdict = CheckVerdict::NothingToCheck;
                    else if (!p.lengthKm)
                        p.verdict = CheckVerdict::CannotCheck;
                    else
                        p.verdict =
                            JudgeRootAllowance(p.differenceMm, *c, *p.lengthKm, &p.allowedMm);
                }
                pairs.push_back(std::move(p));
            }
        }
    }
    // Sections are visited in order of their first line, so their pairs could interleave; sorting
    // puts them in order of line numbers.
    std::sort(pairs.begin(), pairs.end(), [](const ReturnRunPair& x, const ReturnRunPair& y) {
        return std::pair(x.first, x.second) < std::pair(y.first, y.second);
    });
    return pairs;
}

// Chooses a set of independent loops, shortest first. Each section that is not a bridge is given
// the length of the shortest loop it closes in the whole network: the best route from b back to a
// without it, plus its own metric. Sections then go in that order, bridges last and ties in
// section order, into a union-find. A section whose ends are already joined closes a new loop,
// found as the shortest route over the sections taken before it. That route exists, because the
// joined points are connected by exactly those sections.
std::vector<NetworkRoute> Loops(const NetworkInput& input, const NetworkGraph& graph,
                                const std::vector<Section>& sections, const Adjacency& adjacency,
                                RouteFinder& finder) {
    const int points = static_cast<int>(graph.points.size());
    const std::vector<char> bridge = Bridges(adjacency, points);
    // The shortest loop each section closes in the whole network.
    std::vector<double> shortest(sections.size(), kInfinity);
    std::vector<int> route;
    for (size_t s = 0; s < sections.size(); ++s) {
        double length = 0;
        // Bridges are skipped: no route avoids them, so their shortest loop stays infinite.
        if (!bridge[s] && finder.Find(sections[s].b, sections[s].a, static_cast<int>(s), nullptr,
                                      &route, &length))
            shortest[s] = length + sections[s].metric;
    }
    std::vector<int> order(sections.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return shortest[static_cast<size_t>(x)] < shortest[static_cast<size_t>(y)];
    });

    struct Found {
        double metric;
        NetworkRoute route;
    };
    std::vector<Found> found;
    UnionFind joined(points);
    std::vector<char> taken(sections.size(), 0);
    for (int s : order) {
        const Section& section = sections[static_cast<size_t>(s)];
        if (!joined.Join(section.a, section.b)) {
            double length = 0;
            // Searches b → a and puts s in front, so the loop reads a → b → … → a.
            finder.Find(section.b, section.a, -1, &taken, &route, &length);
            route.insert(route.begin(), s);
            // Told from the loop's earliest point, so that the same loop reads the same however
            // it was found.
            int start = section.a;
            // Walks the loop once to find its point with the lowest index and the step leaving
            // that point, then rotates the sections to start there. A loop a → b → c found from
            // any of its sections therefore starts at whichever of the three was named first in
            // the input.
            size_t from = 0;
            int at = section.a;
            for (size_t k = 0; k < route.size(); ++k) {
                if (at < start) {
                    start = at;
                    from = k;
                }
                const Section& step = sections[static_cast<size_t>(route[k])];
                at = step.a == at ? step.b : step.a;
            }
            std::rotate(route.begin(), route.begin() + static_cast<qsizetype>(from), route.end());
            // The loop's metric as found over the taken sections, which can exceed the shortest[s]
            // used for the ordering.
            found.push_back({length + section.metric, Walk(graph, sections, start, route)});
        }
        // Marked whether or not it closed a loop, so later searches may use every section ranked
        // before them.
        taken[static_cast<size_t>(s)] = 1;
    }
    // Stable, so loops of equal metric keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& x, const Found& y) { return x.metric < y.metric; });
    const std::optional<Decimal> c = LoopCoefficientMm(input.levellingClass);
    std::vector<NetworkRoute> loops;
    loops.reserve(found.size());
    for (Found& f : found) {
        Judge(f.route, c);
        loops.push_back(std::move(f.route));
    }
    return loops;
}

// Compares each fixed point, in input order, with the previous fixed point of the same part. The
// shortest route between them is walked from the earlier one, the difference of the two fixed
// heights in millimetres is taken from its closure, and the route is judged by
// input.knownAllowanceMm. Fixed heights 10.000 and 12.000 m with a walked sum of 2.003 m leave 3
// mm. Fixed points not in the graph are skipped.
std::vector<NetworkRoute> FixedRoutes(const NetworkInput& input, const NetworkGraph& graph,
                                      const std::vector<Section>& sections, RouteFinder& finder) {
    std::vector<NetworkRoute> routes;
    // The fixed points of each part, in the order given.
    std::vector<int> lastOfPart(graph.componentTied.size(), -1);
    QHash<QString, int> pointOf;
    for (int p = 0; p < graph.points.size(); ++p) pointOf.insert(graph.points[p], p);
    std::vector<int> route;
    for (const NetworkFixedPoint& fixed : input.fixedPoints) {
        const int point = pointOf.value(fixed.name, -1);
        if (point < 0)
            continue;
        int& last = lastOfPart[static_cast<size_t>(graph.component[static_cast<size_t>(point)])];
        if (last >= 0 && last != point) {
            double length = 0;
            finder.Find(last, point, -1, nullptr, &route, &length);
            NetworkRoute r = Walk(graph, sections, last, route);
            // fixedOf maps each point back to its entry in input.fixedPoints, so the heights come
            // from the entries BuildNetworkGraph kept.
            const Decimal known =
                input.fixedPoints[static_cast<size_t>(graph.fixedOf[static_cast<size_t>(point)])]
                    .height -
                input.fixedPoints[static_cast<size_t>(graph.fixedOf[static_cast<size_t>(last)])]
                    .height;
            r.closureMm -= known.Shifted(3);
            Judge(r, input.knownAllowanceMm);
            routes.push_back(std::move(r));
        }
        last = point;
    }
    return routes;
}

}  // namespace

// The class's name as shown to the user; None, and any value not listed, give an empty string.
QString LevellingClassName(LevellingClass levellingClass) {
    switch (levellingClass) {
        case LevellingClass::First:
            return QStringLiteral("1級");
        case LevellingClass::Second:
            return QStringLiteral("2級");
        case LevellingClass::Third:
            return QStringLiteral("3級");
        case LevellingClass::Fourth:
            return QStringLiteral("4級");
        case LevellingClass::Simple:
            return QStringLiteral("簡易");
        case LevellingClass::None:
            break;
    }
    return {};
}

// Accepts a class's name after trimming, and for the numbered classes also their first character
// alone, so "2" and "2級" both give Second. Simple is accepted as 簡易 or 簡易水準. Empty text and
// anything else give nothing.
std::optional<LevellingClass> ParseLevellingClass(QStringView text) {
    const QStringView t = text.trimmed();
    for (LevellingClass c : {LevellingClass::First, LevellingClass::Second, LevellingClass::Third,
                             LevellingClass::Fourth, LevellingClass::Simple}) {
        const QString name = LevellingClassName(c);
        if (t == name || (c != LevellingClass::Simple && t == name.left(1)))
            return c;
    }
    if (t == u"簡易水準")
        return LevellingClass::Simple;
    return std::nullopt;
}

// Return-run coefficients by class, in millimetres: 2.5, 5, 10 and 20 for the first to fourth
// classes. The simple class and None have none, so their return runs get NothingToCheck.
std::optional<Decimal> ReturnRunCoefficientMm(LevellingClass levellingClass) {
    switch (levellingClass) {
        case LevellingClass::First:
            return Figure(25, 1);
        case LevellingClass::Second:
            return Figure(5);
        case LevellingClass::Third:
            return Figure(10);
        case LevellingClass::Fourth:
            return Figure(20);
        default:
            return std::nullopt;
    }
}

// Loop coefficients by class, in millimetres: 2, 5, 10, 20 and 40 from the first class to the
// simple one; None has none.
std::optional<Decimal> LoopCoefficientMm(LevellingClass levellingClass) {
    switch (levellingClass) {
        case LevellingClass::First:
            return Figure(2);
        case LevellingClass::Second:
            return Figure(5);
        case LevellingClass::Third:
            return Figure(10);
        case LevellingClass::Fourth:
            return Figure(20);
        case LevellingClass::Simple:
            return Figure(40);
        case LevellingClass::None:
            break;
    }
    return std::nullopt;
}

std::optional<Decimal> UnitWeightLimitMm(LevellingClass levellingClass) {
    // The same figures as the loops' allowance, by the rules' table of the adjustment.
    return LoopCoefficientMm(levellingClass);
}

// Closure per square root of the length, so 4 mm over 4 km gives 2. Returns NaN when the length is
// unknown, zero or negative, so the root is never taken of a non-positive number.
double NetworkRoute::PerRootKm() const {
    if (!lengthKm || lengthKm->Sign() <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return closureMm.ToDouble() / std::sqrt(lengthKm->ToDouble());
}

// Turns a field book that passes its checks into one network line, from its first row's point to
// its last's. error must point to a string; it is written only when no line is returned.
std::optional<NetworkLine> NetworkLineOfBook(const FieldBook& book, const QString& source,
                                             const std::optional<Decimal>& lengthKm,
                                             QString* error) {
    const CheckResult check = CheckFieldBook(book);
    const qsizetype rows = check.dataRows;
    // A single row gives no start and end to join.
    if (rows < 2) {
        *error = QStringLiteral("%1: 路線にするには二行以上の記録が要ります").arg(source);
        return std::nullopt;
    }
    // A wrong row would carry its fault into every height of the network.
    if (check.rows != CheckVerdict::Holds) {
        *error = QStringLiteral("%1: 各行の検算に合わない行があります: %2")
                     .arg(source, ProblemLine(check.problems.front()));
        return std::nullopt;
    }
    NetworkLine line;
    line.source = source;
    line.start = book.Text(1, NameColumn);
    // Data rows are numbered 1 to dataRows, so the last data row names the end point.
    line.end = book.Text(rows, NameColumn);
    line.heightDifference = check.ghDifference;
    line.lengthKm = lengthKm;
    // Keeps at least three decimals, and more when either end height carries more.
    line.decimals = std::max({3, check.ghFirst.Scale(), check.ghLast.Scale()});
    // Counts set-ups: one for the first row, plus one for each row between the first and the last
    // that is not a station. A row still marked as a header has its kind inferred from its BS
    // cell. BM, TP, station, TP, BM therefore gives 3.
    qint64 setUps = 1;
    for (qsizetype row = 2; row < rows; ++row) {
        RowKind kind = book.Kind(row);
        if (kind == RowKind::Header)
            kind = FieldBook::InferKind(row, book.Cell(row, BsColumn));
        if (kind != RowKind::Station)
            ++setUps;
    }
    line.setUps = setUps;
    return line;
}

// Points are numbered as they first appear among the lines that pass validation. Each failing line
// adds an error and keeps lineStart and lineEnd at −1, so it takes no part in anything after.
// Excluded lines are passed over the same way and remembered only by their end names.
NetworkGraph BuildNetworkGraph(const NetworkInput& input) {
    NetworkGraph g;
    QHash<QString, int> pointOf;
    // Returns name's existing index, or appends the name and returns its new one.
    auto pointIndex = [&](const QString& name) {
        auto it = pointOf.constFind(name);
        if (it != pointOf.constEnd())
            return *it;
        const int index = static_cast<int>(g.points.size());
        pointOf.insert(name, index);
        g.points << name;
        return index;
    };
    const bool byDistance = input.weighting == NetworkWeighting::Distance;
    g.lineStart.assign(input.lines.size(), -1);
    g.lineEnd.assign(input.lines.size(), -1);
    QHash<QString, bool> onExcludedLine;
    for (size_t i = 0; i < input.lines.size(); ++i) {
        const NetworkLine& line = input.lines[i];
        auto name = [&] {
            // "路線 3（net.csv 4 行目）", or "路線 3 " without a source, before the sentence.
            return QStringLiteral("路線 %1").arg(i + 1) +
                   (line.source.isEmpty() ? QStringLiteral(" ") : u'（' + line.source + u'）');
        };
        if (line.start.isEmpty() || line.end.isEmpty()) {
            g.errors << name() + QStringLiteral("の%1の点名がありません")
                                     .arg(line.start.isEmpty() ? QStringLiteral("始点")
                                                               : QStringLiteral("終点"));
            continue;
        }
        if (line.start == line.end) {
            g.errors << name() + QStringLiteral("は始点と終点が同じ点「%1」です").arg(line.start);
            continue;
        }
        // Comes after the name checks, so an excluded line with a missing or repeated point is
        // still reported.
        if (line.excluded) {
            onExcludedLine.insert(line.start, true);
            onExcludedLine.insert(line.end, true);
            continue;
        }
        // Only lines that will be used need a readable difference and the quantity their weighting
        // uses.
        if (line.heightDifference.Overflowed()) {
            g.errors << name() + QStringLiteral("の高低差が数値ではありません");
            continue;
        }
        // Distance weighting needs a positive length, and set-up weighting a positive count. This
        // keeps every section's metric positive, which the route search relies on.
        if (byDistance && !line.lengthKm) {
            g.errors << name() + QStringLiteral(
                                     "には距離がないため、距離による重みでは使えません"
                                     "（距離を与えるか、器械点数による重みにしてください）");
            continue;
        }
        if (byDistance && line.lengthKm->Sign() <= 0) {
            g.errors << name() + QStringLiteral("の距離は 0 より大きくしてください: %1 km")
                                     .arg(line.lengthKm->ToText(0));
            continue;
        }
        if (!byDistance && (!line.setUps || *line.setUps <= 0)) {
            g.errors << name() + QStringLiteral(
                                     "には器械点数がないため、器械点数による重みでは使えません");
            continue;
        }
        g.lineStart[i] = pointIndex(line.start);
        g.lineEnd[i] = pointIndex(line.end);
    }

    g.fixedOf.assign(static_cast<size_t>(g.points.size()), -1);
    if (input.fixedPoints.empty())
        g.errors << QStringLiteral("固定点（標高を与える既知点）がありません");
    // The first entry for a name is kept; a repeat is reported and ignored.
    QHash<QString, int> fixedSeen;
    for (size_t f = 0; f < input.fixedPoints.size(); ++f) {
        const QString& name = input.fixedPoints[f].name;
        if (fixedSeen.contains(name)) {
            g.errors << QStringLiteral("固定点「%1」が二度与えられています").arg(name);
            continue;
        }
        fixedSeen.insert(name, int(f));
        const int point = pointOf.value(name, -1);
        // A fixed point that lies only on excluded lines is listed apart rather than reported as
        // an error.
        if (point < 0 && onExcludedLine.contains(name)) {
            g.fixedOnExcludedLines << name;
            continue;
        }
        if (point < 0) {
            g.errors << QStringLiteral("固定点「%1」はどの路線にもありません").arg(name);
            continue;
        }
        g.fixedOf[static_cast<size_t>(point)] = static_cast<int>(f);
    }
    // Added only when nothing else went wrong, since an earlier error may be its cause.
    if (g.fixedOf.end() ==
            std::find_if(g.fixedOf.begin(), g.fixedOf.end(), [](int f) { return f >= 0; }) &&
        g.errors.isEmpty())
        g.errors << QStringLiteral("除外していない路線に固定点がありません");
    if (g.points.isEmpty() && g.errors.isEmpty())
        g.errors << QStringLiteral("使える路線がありません");

    // Parts come from a union-find over the used lines. Each part is numbered in order of its
    // lowest point, and it is tied when any of its points is a fixed point.
    UnionFind parts(static_cast<int>(g.points.size()));
    for (size_t i = 0; i < input.lines.size(); ++i)
        if (g.lineStart[i] >= 0)
            parts.Join(g.lineStart[i], g.lineEnd[i]);
    g.component.assign(static_cast<size_t>(g.points.size()), -1);
    std::vector<int> partOfRoot(static_cast<size_t>(g.points.size()), -1);
    for (int p = 0; p < g.points.size(); ++p) {
        int& part = partOfRoot[static_cast<size_t>(parts.Find(p))];
        if (part < 0) {
            part = static_cast<int>(g.componentTied.size());
            g.componentTied.push_back(false);
        }
        g.component[static_cast<size_t>(p)] = part;
        if (g.fixedOf[static_cast<size_t>(p)] >= 0)
            g.componentTied[static_cast<size_t>(part)] = true;
    }
    return g;
}

// Holds when every part is tied to a fixed point and no return run, loop or fixed route Fails;
// CannotCheck and NothingToCheck do not count against it.
bool NetworkChecks::AllHold() const {
    auto failed = [](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const auto& c) { return c.verdict == CheckVerdict::Fails; });
    };
    return unconnectedParts.empty() && !failed(returnRuns) && !failed(loops) &&
           !failed(fixedRoutes);
}

NetworkChecks CheckNetwork(const NetworkInput& input, const NetworkGraph& graph) {
    NetworkChecks checks;
    // An invalid graph yields checks with every list empty.
    if (!graph.Ok())
        return checks;
    const std::vector<Section> sections = SectionsOf(input, graph);
    const Adjacency adjacency(static_cast<int>(graph.points.size()), sections);
    // The same finder serves the loops and then the fixed routes; its generations keep each search
    // separate.
    RouteFinder finder(adjacency);
    checks.returnRuns = ReturnRuns(input, graph, sections);
    checks.loops = Loops(input, graph, sections, adjacency, finder);
    checks.fixedRoutes = FixedRoutes(input, graph, sections, finder);
    // Lists the point names of each part without a fixed point, in point order, with the parts
    // numbered in order of their first point.
    std::vector<int> partIndex(graph.componentTied.size(), -1);
    for (int p = 0; p < graph.points.size(); ++p) {
        const int part = graph.component[static_cast<size_t>(p)];
        if (graph.componentTied[static_cast<size_t>(part)])
            continue;
        int& index = partIndex[static_cast<size_t>(part)];
        if (index < 0) {
            index = static_cast<int>(checks.unconnectedParts.size());
            checks.unconnectedParts.emplace_back();
        }
        checks.unconnectedParts[static_cast<size_t>(index)] << graph.points[p];
    }
    return checks;
}

}  // namespace kovanta
