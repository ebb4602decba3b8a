// Start-up time and peak memory, measured from outside the process: each program is started with
// fork and exec on the offscreen platform, reports the moment its first window is painted (see
// firstpaint.h) and leaves; its peak resident set comes from wait4. Kovanta and the bare window
// take turns, so that a busy machine slows both alike.
//   procbench [runs]   (default 30 timed runs of each, after 3 warm-up runs)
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
#include <string>
#include <vector>

namespace {

struct Outcome {
    bool ok = false;
    double seconds = 0;  // fork to first paint
    double peakMB = 0;   // peak resident set, 10^6 bytes
};

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// timed: the program reports its first paint (otherwise it only has to succeed).
std::string logPath = "/dev/null";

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

void Line(const char* figure, const char* value, const char* baseline, const char* ratio,
          const char* budget, bool ok) {
    std::printf("%-44s %12s %12s %9s %-12s %s\n", figure, value, baseline, ratio, budget,
                ok ? "ok" : "MISSED");
    if (!ok)
        ++missed;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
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
    const std::string book = std::string(folder) + "/book-32767.ldb";
    const std::string tiny = std::string(folder) + "/book-2.ldb";
    const bool written = Run({VIEWER_MEMORY, "--write-book", book, "32767"}, false).ok &&
                         Run({VIEWER_MEMORY, "--write-book", tiny, "2"}, false).ok;

    const std::vector<std::string> bare = {BARE_WINDOW};
    const std::vector<std::string> text = {BARE_WINDOW, "--text"};
    const std::vector<std::string> splash = {SPLASH_START};
    const std::vector<std::string> viewer = {VIEWER_MEMORY, book};
    const std::vector<std::string> emptyViewer = {VIEWER_MEMORY, tiny};

    std::vector<double> bareStart, splashStart, textStart, bareRss, textRss, viewerRss,
        emptyViewerRss;
    bool ok = written;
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
    std::remove(book.c_str());
    std::remove(tiny.c_str());
    std::remove(logPath.c_str());
    rmdir(folder);
    if (!ok) {
        std::fprintf(stderr, "a program failed; no figures\n");
        return 2;
    }

    char value[32], baseline[32], ratio[32], figure[64];
    const auto reference = [&](const char* what) {
        std::printf("%-44s %12s %12s %9s %-12s %s\n", what, value, baseline, ratio, "",
                    "(for reference)");
    };
    const double s = Median(splashStart);
    const double b = Median(bareStart);
    const double t = Median(textStart);
    std::snprintf(value, sizeof value, "%.1f ms", s * 1e3);
    std::snprintf(baseline, sizeof baseline, "%.1f ms", b * 1e3);
    std::snprintf(ratio, sizeof ratio, "%.2fx", s / b);
    std::snprintf(figure, sizeof figure, "Start to splash painted (median of %d)", runs);
    Line(figure, value, baseline, ratio, "<= 1.2x", s / b <= 1.2);
    std::snprintf(baseline, sizeof baseline, "%.1f ms", t * 1e3);
    std::snprintf(ratio, sizeof ratio, "%.2fx", s / t);
    reference("  the same against a window with one text line");
    std::snprintf(value, sizeof value, "%.1f ms", t * 1e3);
    std::snprintf(baseline, sizeof baseline, "%.1f ms", b * 1e3);
    std::snprintf(ratio, sizeof ratio, "%.2fx", t / b);
    reference("  a window with one text line vs empty");

    const double v = Median(viewerRss);
    const double r = Median(bareRss);
    std::snprintf(value, sizeof value, "%.1f MB", v);
    std::snprintf(baseline, sizeof baseline, "%.1f MB", r);
    std::snprintf(ratio, sizeof ratio, "%+.1f MB", v - r);
    Line("Peak RSS, viewer holding 32767 rows", value, baseline, ratio, "<= +15 MB",
         v - r <= 15.0);
    const double e = Median(emptyViewerRss);
    std::snprintf(value, sizeof value, "%.1f MB", e);
    std::snprintf(ratio, sizeof ratio, "%+.1f MB", e - r);
    reference("  the same path with a 2-row file");
    const double tr = Median(textRss);
    std::snprintf(value, sizeof value, "%.1f MB", tr);
    std::snprintf(ratio, sizeof ratio, "%+.1f MB", tr - r);
    reference("  a window with one text line");
    return missed > 0 ? 1 : 0;
}
