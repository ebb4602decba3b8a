// One opening of a level database file, measured in a process of its own. In a long-running
// benchmark loop each opening inherits the allocator's state from the one before (glibc raises
// its mmap threshold after a large block is freed, so the next opening reuses warm heap pages or
// maps and faults in fresh ones depending on what ran earlier), and the figure swung by a factor
// of four between runs. A fresh process always starts from the same state: that of a user's
// first OPEN. procbench starts this program many times, in turns with its baselines, and takes
// medians.
//   bench_open MODE FILE WARMUP_FILE
// MODE is one of
//   open         OPEN on the main screen: the file read with the progress window, decoded, split
//                into the viewer's field book, the viewer's grid reset to it; then the event loop
//                run until the viewer has painted its rows
//   read         OpenLevelDatabase alone
//   floor        the least work that gives the same text: the bytes read, decoded with the
//                program's decoder and split into lines (as views, copying nothing)
//   floor_iconv  the same, decoded by one whole-buffer iconv call
//   gsi          a GSI file imported: ReadGsiFile and ImportGsiLine of its first line (the
//                baseline is "read" on the level database file of the same book)
// Every mode first builds the main screen and the viewer (empty) and does its own work once on
// WARMUP_FILE, a small file: code and converters are loaded, while the allocator's large blocks
// stay as fresh as in a program that has opened nothing yet. Prints one line on stdout:
//   records nanoseconds minor-faults [nanoseconds minor-faults]
// the second pair for "open" only: the same up to the viewer painted.
//   bench_open --write-gsi FOLDER
// writes the GSI files of the import figures there (rich.gsi, lean.gsi and tiny.gsi, the
// warm-up) with the level database files of their books (rich.ldb, lean.ldb).
#include <iconv.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchbooks.h"
#include "core/fieldbook.h"
#include "formats/cp932.h"
#include "formats/gsiimport.h"
#include "formats/ldbfile.h"
#include "gsifiles.h"
#include "screens/form.h"
#include "screens/program.h"
#include "ui/progresswindow.h"

namespace {

struct Mark {
    long long ns = 0;
    long faults = 0;
};

Mark Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, usage.ru_minflt};
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The whole buffer through glibc iconv in one call.
QString DecodeWithIconv(const QByteArray& bytes) {
    static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString text(bytes.size(), Qt::Uninitialized);
    auto* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    auto* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = static_cast<size_t>(bytes.size()) * 2;
    iconv(cd, &in, &inLeft, &out, &outLeft);
    text.resize(static_cast<qsizetype>(reinterpret_cast<QChar*>(out) - text.constData()));
    return text;
}

// One view a line into the decoded text, line ends dropped.
std::vector<QStringView> SplitLines(const QString& text) {
    std::vector<QStringView> lines;
    lines.reserve(static_cast<size_t>(std::count(text.cbegin(), text.cend(), QChar(u'\n'))));
    const QChar* p = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (p[i] != u'\n')
            continue;
        const qsizetype end = i > start && p[i - 1] == u'\r' ? i - 1 : i;
        lines.emplace_back(p + start, end - start);
        start = i + 1;
    }
    if (start < size)
        lines.emplace_back(p + start, size - start);
    return lines;
}

using namespace kovanta;

// Each returns the records it read; the marks taken are the operation's end (and, for open, the
// end of the repaint after it). The results are let go of after the last mark.
qsizetype Open(Program& program, QWidget* mainScreen, const QString& path, Mark& done,
               Mark& painted) {
    LdbOpenResult result;
    {
        ProgressWindow progress(mainScreen, QStringLiteral("読み込んでいます…"));
        result = progress.Run(
            [&path](const WorkProgress& report) { return OpenLevelDatabase(path, report); });
    }
    program.ViewerBook().TakeRows(std::move(result.cells));
    done = Now();
    bench::DrainEvents();
    painted = Now();
    return result.status == LdbOpenStatus::Opened ? program.ViewerBook().RowCount() : -1;
}

qsizetype Read(const QString& path, Mark& done) {
    const LdbOpenResult result = OpenLevelDatabase(path);
    done = Now();
    return result.status == LdbOpenStatus::Opened ? result.Records() : -1;
}

qsizetype ImportGsi(const QString& path, Mark& done) {
    const GsiImport import = ImportGsiLine(ReadGsiFile(path), 1, std::nullopt);
    done = Now();
    return import.ok ? import.rows.Rows() : -1;
}

template <class Decoder>
qsizetype Floor(const QString& path, Decoder decode, Mark& done) {
    QString text;
    {
        const QByteArray bytes = ReadAll(path);
        text = decode(bytes);
    }
    const std::vector<QStringView> lines = SplitLines(text);
    done = Now();
    return static_cast<qsizetype>(lines.size()) / kLdbColumns;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--write-gsi")) {
        const QString folder = args[2] + u'/';
        for (const bench::GsiKind kind : {bench::GsiKind::Rich, bench::GsiKind::Lean}) {
            const QString name = folder + QString::fromLatin1(bench::GsiKindName(kind));
            std::printf("%s %lld\n", bench::GsiKindName(kind),
                        static_cast<long long>(bench::WriteGsiFiles(
                            kind, name + QStringLiteral(".gsi"), name + QStringLiteral(".ldb"))));
        }
        bench::WriteGsiFiles(bench::GsiKind::Lean, folder + QStringLiteral("tiny.gsi"),
                             folder + QStringLiteral("tiny-gsi.ldb"), 2);
        return 0;
    }
    if (args.size() != 4) {
        std::fprintf(stderr,
                     "usage: %s open|read|floor|floor_iconv|gsi FILE WARMUP_FILE\n"
                     "       %s --write-gsi FOLDER\n",
                     argv[0], argv[0]);
        return 2;
    }
    const QString mode = args[1];
    const auto decodeCp932 = [](const QByteArray& bytes) { return DecodeCp932(bytes).text; };

    Program program;
    program.JobName = args[2];
    QWidget* mainScreen = program.Show(ScreenId::Main);
    program.Show(ScreenId::Viewer);
    bench::DrainEvents();

    const auto run = [&](const QString& path, Mark& done, Mark& painted) -> qsizetype {
        if (mode == QStringLiteral("open"))
            return Open(program, mainScreen, path, done, painted);
        if (mode == QStringLiteral("read"))
            return Read(path, done);
        if (mode == QStringLiteral("floor"))
            return Floor(path, decodeCp932, done);
        if (mode == QStringLiteral("floor_iconv"))
            return Floor(path, DecodeWithIconv, done);
        if (mode == QStringLiteral("gsi"))
            return ImportGsi(path, done);
        return -1;
    };

    Mark done;
    Mark painted;
    if (run(args[3], done, painted) <= 0) {
        std::fprintf(stderr, "the warm-up with %s failed\n", qPrintable(args[3]));
        return 3;
    }
    // The viewer back to empty, as before a first OPEN.
    program.ViewerBook().Clear();
    bench::DrainEvents();

    const Mark start = Now();
    const qsizetype records = run(args[2], done, painted);
    if (records <= 0) {
        std::fprintf(stderr, "%s did not open\n", qPrintable(args[2]));
        return 3;
    }
    std::printf("%lld %lld %ld", static_cast<long long>(records), done.ns - start.ns,
                done.faults - start.faults);
    if (mode == QStringLiteral("open"))
        std::printf(" %lld %ld", painted.ns - start.ns, painted.faults - start.faults);
    std::printf("\n");
    return 0;
}
