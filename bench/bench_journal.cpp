// The recovery journal: one row recorded into a book whose journal writes and syncs it, against
// the least it can cost: appending the same bytes to a file in the same folder with one write and
// one fsync. Both run in a folder beside the working directory, not in /tmp, which may be memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/levelling.h"
#include "formats/journal.h"

namespace kovanta::bench {

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/journal-bench-XXXXXX"));
    return dir;
}

const FieldBookRow& Station() {
    static const FieldBookRow row =
        StationRow(QStringLiteral("17"), QStringLiteral("1.234"), QStringLiteral("99.876"));
    return row;
}

void JournalRecord(benchmark::State& state) {
    QString error;
    auto journal = Journal::Start(Folder().path(), QStringLiteral("県道改良工事"), &error);
    if (!journal) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    FieldBook book;
    book.SetObserver(journal.get());
    book.AppendHeader();
    qint16 next = 0;
    for (auto _ : state) book.Record(Station(), 101.11, ++next);
    if (journal->Failed())
        state.SkipWithError(qPrintable(journal->Error()));
    journal->Remove();
}

void JournalFloor(benchmark::State& state) {
    const QByteArray entry =
        JournalEntry({QStringLiteral("R"), QStringLiteral("S"), Station().cells[0],
                      Station().cells[1], Station().cells[2], Station().cells[3],
                      Station().cells[4], QStringLiteral("101.11"), QStringLiteral("17")});
    const QByteArray path = QFile::encodeName(Folder().filePath(QStringLiteral("floor")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    for (auto _ : state) {
        if (::write(fd, entry.constData(), static_cast<size_t>(entry.size())) != entry.size() ||
            ::fsync(fd) != 0)
            state.SkipWithError("write failed");
    }
    ::close(fd);
    ::unlink(path.constData());
}

}  // namespace

BENCHMARK(JournalRecord)->Name("journal_record")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(JournalFloor)->Name("journal_floor")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace kovanta::bench
