// The recovery journal: one row recorded into a book whose journal writes and syncs it, against
// the least it can cost: appending the same bytes to a file in the same folder with one write and
// one fsync, in turns. Both run in a folder beside the working directory, not in /tmp, which may be
// memory.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/levelling.h"
#include "formats/journal.h"
#include "inturns.h"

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

// One row recorded into a book whose journal writes and syncs it.
class JournalRecording {
  public:
    JournalRecording() {
        QString error;
        journal_ = Journal::Start(Folder().path(), QStringLiteral("県道改良工事"), &error);
        if (!journal_) {
            std::fprintf(stderr, "journal: %s\n", qPrintable(error));
            return;
        }
        book_.SetObserver(journal_.get());
        book_.AppendHeader();
    }
    ~JournalRecording() {
        if (journal_)
            journal_->Remove();
    }
    bool Started() const { return journal_ != nullptr; }
    Operation Record() {
        return [this] {
            const double t = WallTimed([this] { book_.Record(Station(), ih_, ++next_); })();
            if (journal_->Failed()) {
                std::fprintf(stderr, "journal: %s\n", qPrintable(journal_->Error()));
                return -1.0;
            }
            return t;
        };
    }

  private:
    std::unique_ptr<Journal> journal_;
    FieldBook book_;
    qint16 next_ = 0;
    const Decimal ih_ = Decimal::FromScaled(10111, 2);
};

// The floor: the same entry's bytes appended with one write and one fsync.
class JournalFloor {
  public:
    JournalFloor()
        : entry_(
              JournalEntry({QStringLiteral("R"), QStringLiteral("S"), Station().cells[0],
                            Station().cells[1], Station().cells[2], Station().cells[3],
                            Station().cells[4], QStringLiteral("101.110"), QStringLiteral("17")})),
          path_(QFile::encodeName(Folder().filePath(QStringLiteral("floor")))),
          fd_(::open(path_.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
        if (fd_ < 0)
            std::fprintf(stderr, "journal floor: cannot create the file\n");
    }
    ~JournalFloor() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.constData());
        }
    }
    bool Opened() const { return fd_ >= 0; }
    Operation Write() {
        return [this] {
            bool written = false;
            const double t = WallTimed([this, &written] {
                written = ::write(fd_, entry_.constData(), static_cast<size_t>(entry_.size())) ==
                              entry_.size() &&
                          ::fsync(fd_) == 0;
            })();
            if (!written)
                std::fprintf(stderr, "journal floor: write failed\n");
            return written ? t : -1.0;
        };
    }

  private:
    QByteArray entry_;
    QByteArray path_;
    int fd_;
};

}  // namespace

Turns MeasureJournal(int pairs) {
    const char* const kName = "journal_record vs journal_floor";
    if (!Selected(kName))
        return {};
    JournalRecording recording;
    JournalFloor floor;
    if (!recording.Started() || !floor.Opened())
        return {};
    return InTurns(kName, pairs, recording.Record(), floor.Write());
}

}  // namespace kovanta::bench
