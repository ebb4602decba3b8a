// Figures measured one process at a time: each program is started with fork and exec on the
// offscreen platform and leaves as soon as it has done its one thing.
//  - Start-up time and peak memory, from outside: the program reports the moment its first window
//    is painted (see firstpaint.h); its peak resident set comes from wait4. Kovanta and its
//    baselines take turns, so that a busy machine slows them alike.
//  - Opening a file, from inside a fresh process (bench_open.cpp), so that no opening inherits
//    the allocator's state from another: the time and the minor page faults of the one operation.
//   procbench [runs] [open-runs]   (default 30 timed start-up runs of each program after 3 warm-up
//                                   runs, and 15 runs of each opening)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Outcome {
    bool ok = false;
    double seconds = 0;  // fork to first paint
    double peakMB = 0;   // peak resident set, 10^6 bytes
    std::string text;    // what the program printed
};

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string logPath = "/dev/null";

// timed: the program reports its first paint (otherwise it only has to succeed).

Outcome Run(const std::vector<std::string>& command, bool timed = true) {
    Outcome outcome;
    int out[2];
    if (pipe(out) != 0)
        return outcome;
    const long long start = Now();
    const pid_t pid = fork();
    if (pid < 0)
        return outcome;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        // The programs' own chatter goes to a log, shown when one fails.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, STDERR_FILENO);
            close(log);
        }
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long painted = std::atoll(text.c_str());
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (!timed || painted > start);
    outcome.seconds = static_cast<double>(painted - start) / 1e9;
    outcome.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    outcome.text = text;
    if (!outcome.ok) {
        std::fprintf(stderr, "%s failed (status %d); its messages:\n", command[0].c_str(), status);
        if (FILE* log = std::fopen(logPath.c_str(), "r")) {
            int c;
            while ((c = std::fgetc(log)) != EOF) std::fputc(c, stderr);
            std::fclose(log);
        }
    }
    return outcome;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int missed = 0;

enum Verdict { kMissed, kOk, kReference };

void Line(const std::string& figure, const std::string& value, const std::string& baseline,
          const std::string& ratio, const std::string& budget, Verdict verdict,
          const std::string& faults = "") {
    const char* const kVerdicts[] = {"MISSED", "ok", "(for reference)"};
    std::printf("%-44s %12s %12s %9s %-10s %-15s %s\n", figure.c_str(), value.c_str(),
                baseline.c_str(), ratio.c_str(), budget.c_str(), kVerdicts[verdict],
                faults.c_str());
    if (verdict == kMissed)
        ++missed;
}

std::string Format(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Ms(double seconds) {
    return Format("%.2f ms", seconds * 1e3);
}

// value / baseline, against limit when there is one (limit <= 0: for reference).
void Ratio(const std::string& figure, const std::string& value, const std::string& baseline,
           double ratio, double limit, const std::string& faults = "") {
    Line(figure, value, baseline, Format("%.2fx", ratio),
         limit > 0 ? Format("<= %.2gx", limit) : "",
         limit <= 0       ? kReference
         : ratio <= limit ? kOk
                          : kMissed,
         faults);
}

// The medians of the runs of one opening (see bench_open.cpp).
struct OpenFigure {
    std::vector<double> seconds, faults, paintedSeconds, paintedFaults;
    double Seconds() const { return Median(seconds); }
    double Faults() const { return Median(faults); }
    double PaintedSeconds() const { return Median(paintedSeconds); }
    double PaintedFaults() const { return Median(paintedFaults); }
};

// Runs one opening; false when the program failed or did not read every record.
bool RunOpen(const std::string& mode, const std::string& file, const std::string& warmUp,
             long long records, OpenFigure& figure) {
    const Outcome o = Run({OPEN_BENCH, mode, file, warmUp}, false);
    long long read = 0, ns = 0, faults = 0, paintedNs = 0, paintedFaults = 0;
    const int fields = std::sscanf(o.text.c_str(), "%lld %lld %lld %lld %lld", &read, &ns, &faults,
                                   &paintedNs, &paintedFaults);
    if (!o.ok || fields < 3 || read != records) {
        if (o.ok)
            std::fprintf(stderr, "bench_open %s %s read %lld records, not %lld\n", mode.c_str(),
                         file.c_str(), read, records);
        return false;
    }
    figure.seconds.push_back(static_cast<double>(ns) / 1e9);
    figure.faults.push_back(static_cast<double>(faults));
    if (fields == 5) {
        figure.paintedSeconds.push_back(static_cast<double>(paintedNs) / 1e9);
        figure.paintedFaults.push_back(static_cast<double>(paintedFaults));
    }
    return true;
}

std::string FaultsOf(double value, double baseline) {
    char text[48];
    if (baseline < 0)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.0f / %.0f", value, baseline);
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int openRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform warns on every raise(), which the screens do when shown.
    setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);

    char folder[] = "/tmp/kovanta-procbench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 2;
    }
    logPath = std::string(folder) + "/messages.log";
    // Qt wants a private runtime folder and complains without one.
    if (!getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", folder, 1);
    const auto bookFile = [&folder](long long rows) {
        return std::string(folder) + "/book-" + std::to_string(rows) + ".ldb";
    };
    const long long kSizes[] = {2, 100, 32767, 200000};
    bool ok = true;
    for (long long rows : kSizes)
        ok = ok &&
             Run({VIEWER_MEMORY, "--write-book", bookFile(rows), std::to_string(rows)}, false).ok;
    const std::string tiny = bookFile(2);
    // The GSI files of the import figures and the level database files of their books.
    const Outcome gsiFiles = Run({OPEN_BENCH, "--write-gsi", folder}, false);
    ok = ok && gsiFiles.ok;
    std::map<std::string, long long> gsiRows;  // by kind, the header included
    {
        char kind[16];
        long long rows = 0;
        const char* p = gsiFiles.text.c_str();
        int used = 0;
        while (std::sscanf(p, "%15s %lld%n", kind, &rows, &used) == 2) {
            gsiRows[kind] = rows;
            p += used;
        }
    }
    const auto gsiFile = [&folder](const std::string& name) {
        return std::string(folder) + "/" + name;
    };
    const char* const kGsiKinds[] = {"rich", "lean"};
    ok = ok && gsiRows.size() == 2;

    const std::vector<std::string> bare = {BARE_WINDOW};
    const std::vector<std::string> text = {BARE_WINDOW, "--text"};
    const std::vector<std::string> splash = {SPLASH_START};
    const std::vector<std::string> viewer = {VIEWER_MEMORY, bookFile(32767)};
    const std::vector<std::string> emptyViewer = {VIEWER_MEMORY, tiny};

    std::vector<double> bareStart, splashStart, textStart, bareRss, textRss, viewerRss,
        emptyViewerRss;
    for (int i = 0; i < runs + 3 && ok; ++i) {
        const Outcome a = Run(bare);
        const Outcome b = Run(splash);
        const Outcome t = Run(text);
        ok = a.ok && b.ok && t.ok;
        if (i < 3)
            continue;  // warm-up: caches, font configuration
        bareStart.push_back(a.seconds);
        splashStart.push_back(b.seconds);
        textStart.push_back(t.seconds);
        bareRss.push_back(a.peakMB);
        textRss.push_back(t.peakMB);
    }
    for (int i = 0; i < 5 && ok; ++i) {
        const Outcome v = Run(viewer);
        const Outcome e = Run(emptyViewer);
        ok = v.ok && e.ok;
        viewerRss.push_back(v.peakMB);
        emptyViewerRss.push_back(e.peakMB);
    }

    // Openings in turns: each size's opening and its baselines one after the other, so that a
    // busy moment slows them alike.
    const char* const kModes[] = {"open", "read", "floor", "floor_iconv"};
    const long long kOpened[] = {32767, 200000};
    std::map<std::string, OpenFigure> opened;  // by "mode/rows"
    for (int i = 0; i < openRuns && ok; ++i) {
        for (long long rows : kOpened) {
            for (const char* mode : kModes) {
                ok = ok && RunOpen(mode, bookFile(rows), tiny, rows,
                                   opened[std::string(mode) + "/" + std::to_string(rows)]);
            }
        }
        ok = ok && RunOpen("open", bookFile(100), tiny, 100, opened["open/100"]);
        // A GSI file imported, in turns with opening the level database file of its book.
        for (const char* kind : kGsiKinds) {
            const long long rows = gsiRows[kind];
            ok = ok &&
                 RunOpen("gsi", gsiFile(std::string(kind) + ".gsi"), gsiFile("tiny.gsi"), rows,
                         opened[std::string("gsi/") + kind]) &&
                 RunOpen("read", gsiFile(std::string(kind) + ".ldb"), gsiFile("tiny-gsi.ldb"), rows,
                         opened[std::string("gsi-ldb/") + kind]);
        }
    }

    for (long long rows : kSizes) std::remove(bookFile(rows).c_str());
    for (const char* name :
         {"rich.gsi", "rich.ldb", "lean.gsi", "lean.ldb", "tiny.gsi", "tiny-gsi.ldb"})
        std::remove(gsiFile(name).c_str());
    std::remove(logPath.c_str());
    rmdir(folder);
    if (!ok) {
        std::fprintf(stderr, "a program failed; no figures\n");
        return 2;
    }

    std::printf("%-44s %12s %12s %9s %-10s %-15s %s\n", "Figure (median of runs)", "value",
                "baseline", "ratio", "budget", "verdict", "faults/op");
    const double s = Median(splashStart);
    const double b = Median(bareStart);
    const double t = Median(textStart);
    Ratio("Start to splash painted (median of " + std::to_string(runs) + ")", Ms(s), Ms(t), s / t,
          1.3);
    Ratio("  the same against an empty window", Ms(s), Ms(b), s / b, 0);
    Ratio("  a window with one text line vs empty", Ms(t), Ms(b), t / b, 0);

    const double v = Median(viewerRss);
    const double r = Median(bareRss);
    const auto mb = [](double m) { return Format("%.1f MB", m); };
    Line("Peak RSS, viewer holding 32767 rows", mb(v), mb(r), Format("%+.1f MB", v - r),
         "<= +15 MB", v - r <= 15.0 ? kOk : kMissed);
    const double e = Median(emptyViewerRss);
    Line("  the same path with a 2-row file", mb(e), mb(r), Format("%+.1f MB", e - r), "",
         kReference);
    const double tr = Median(textRss);
    Line("  a window with one text line", mb(tr), mb(r), Format("%+.1f MB", tr - r), "",
         kReference);

    for (long long rows : kOpened) {
        const std::string n = std::to_string(rows);
        const OpenFigure& open = opened["open/" + n];
        const OpenFigure& read = opened["read/" + n];
        // The faster of the two ways to decode is the floor.
        const OpenFigure* floor = &opened["floor/" + n];
        const OpenFigure& iconv = opened["floor_iconv/" + n];
        if (iconv.Seconds() < floor->Seconds())
            floor = &iconv;
        const double f = floor->Seconds();
        Ratio("Open " + n + " rows into the viewer's grid", Ms(open.Seconds()), Ms(f),
              open.Seconds() / f, 2.0, FaultsOf(open.Faults(), floor->Faults()));
        Ratio("  the same, the rows painted", Ms(open.PaintedSeconds()), Ms(f),
              open.PaintedSeconds() / f, 0, FaultsOf(open.PaintedFaults(), floor->Faults()));
        Ratio("  OpenLevelDatabase alone", Ms(read.Seconds()), Ms(f), read.Seconds() / f, 0,
              FaultsOf(read.Faults(), floor->Faults()));
    }
    for (const char* kind : kGsiKinds) {
        const OpenFigure& gsi = opened[std::string("gsi/") + kind];
        const OpenFigure& ldb = opened[std::string("gsi-ldb/") + kind];
        Ratio(std::string("Import 100000 GSI set-ups (") + kind + ") vs its .ldb",
              Ms(gsi.Seconds()), Ms(ldb.Seconds()), gsi.Seconds() / ldb.Seconds(), 2.0,
              FaultsOf(gsi.Faults(), ldb.Faults()));
    }
    const OpenFigure& small = opened["open/100"];
    Line("Open 100 rows, painted (the repaint's share)", Ms(small.PaintedSeconds()), "-", "-", "",
         kReference, FaultsOf(small.PaintedFaults(), -1));
    return missed > 0 ? 1 : 0;
}
