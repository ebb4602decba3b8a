#include "formats/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace kovanta {

namespace {

const QString kSuffix = QStringLiteral(".journal");

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes everything, through interruptions and short writes.
bool WriteFully(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool ReadFully(int fd, QByteArray* bytes) {
    bytes->clear();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes->append(buffer, n);
    }
}

// Takes the lock if nobody holds it, and only while the path still names the file opened (a
// program that discarded it in between must not have it come back).
bool LockIfFree(int fd, const QString& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

QString AsideName(const QString& path) {
    QString aside = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + QStringLiteral(".bad%1").arg(n);
    return aside;
}

// A file made complete under a name nobody looks for, then renamed to path, so that a program
// scanning the folder meanwhile never meets a journal without its header or not yet locked.
// Returns the locked descriptor, or -1 with errno set.
int CreateLocked(const QString& folder, const QString& path, const QByteArray& bytes) {
    const QString temporary =
        folder + QStringLiteral("/.") + QFileInfo(path).completeBaseName() + QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(temporary).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX) != 0 || !WriteFully(fd, bytes) || ::fsync(fd) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
            0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        ::close(fd);
        errno = error;
        return -1;
    }
    SyncFolder(folder);
    return fd;
}

QString NewJournalPath(const QString& folder) {
    return folder +
           QStringLiteral("/job-%1-%2")
               .arg(::getpid())
               .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')) +
           kSuffix;
}

// Copies the whole file beside it as path.bad (or .bad2, …); the copy's name, or empty with
// errno set.
QString KeepCopy(const QString& path, const QByteArray& bytes) {
    const QString aside = AsideName(path);
    const int fd =
        ::open(QFile::encodeName(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    if (!WriteFully(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(aside).constData());
        errno = error;
        return {};
    }
    ::close(fd);
    return aside;
}

}  // namespace

QString JournalFolder() {
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/kovanta");
}

// ---------------------------------------------------------------------------------------------
// Journals left behind
// ---------------------------------------------------------------------------------------------

LeftJournal::LeftJournal(QString path, int fd, JournalContents contents)
    : path_(std::move(path)), fd_(fd), contents_(std::move(contents)) {}

LeftJournal::~LeftJournal() {
    if (fd_ >= 0)
        ::close(fd_);
}

LeftJournal::LeftJournal(LeftJournal&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      contents_(std::move(other.contents_)),
      keptCopy_(std::move(other.keptCopy_)),
      size_(other.size_),
      readOnly_(other.readOnly_) {}

LeftJournal& LeftJournal::operator=(LeftJournal&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        contents_ = std::move(other.contents_);
        keptCopy_ = std::move(other.keptCopy_);
        size_ = other.size_;
        readOnly_ = other.readOnly_;
    }
    return *this;
}

bool LeftJournal::KeepWhole() {
    if (!keptCopy_.isEmpty() || size_ <= contents_.completeLength)
        return true;
    QByteArray bytes;
    if (fd_ < 0 || !ReadFully(fd_, &bytes))
        return false;
    keptCopy_ = KeepCopy(path_, bytes);
    return !keptCopy_.isEmpty();
}

void LeftJournal::Discard() {
    if (fd_ < 0)
        return;
    // What could not be restored stays as a copy; removed while still locked, so that no other
    // program can take it up in between.
    if (KeepWhole())
        ::unlink(QFile::encodeName(path_).constData());
    else
        ::rename(QFile::encodeName(path_).constData(),
                 QFile::encodeName(AsideName(path_)).constData());
    ::close(fd_);
    fd_ = -1;
}

int LeftJournal::TakeFd() {
    return std::exchange(fd_, -1);
}

JournalScan FindLeftJournals(const QString& folder) {
    JournalScan scan;
    const QDir dir(folder);
    // Creation is done under a hidden temporary name; one left by a crash at that moment holds
    // nothing yet. A recent one may be a program's that has not yet locked it.
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-60);
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral(".job-*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (info.lastModified() > recent)
            continue;
        const int fd = ::open(QFile::encodeName(info.filePath()).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (LockIfFree(fd, info.filePath()))
            ::unlink(QFile::encodeName(info.filePath()).constData());
        ::close(fd);
    }

    // Renames a journal that cannot be used so that it is reported once, never offered again,
    // and kept whole.
    const auto setAside = [&scan](const QString& path, const QString& reason,
                                  const QString& whatToDo = {}) {
        const QString name = QFileInfo(path).fileName();
        const QString aside = AsideName(path);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) ==
            0)
            scan.setAside << QStringLiteral("%1: %2（%3 として残しました）%4")
                                 .arg(name, reason, QFileInfo(aside).fileName(), whatToDo);
        else
            scan.setAside << QStringLiteral("%1: %2%3").arg(name, reason, whatToDo);
    };

    std::vector<std::pair<QDateTime, LeftJournal>> found;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        const QString path = info.filePath();
        const QByteArray name = QFile::encodeName(path);
        bool readOnly = false;
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // A journal that may be read but not written is still restored, into a new file.
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            readOnly = fd >= 0;
        }
        if (fd < 0) {
            const int error = errno;
            setAside(path, SystemError(error),
                     error == EACCES || error == EPERM
                         ? QStringLiteral("。読み書きできるように権限を直して名前の .bad を"
                                          ".journal に戻すと、次の起動のときに復元できます")
                         : QString());
            continue;
        }
        if (!LockIfFree(fd, path)) {
            ::close(fd);  // a running program's job, or gone meanwhile
            continue;
        }
        QByteArray bytes;
        struct stat st {};
        JournalReadResult read;
        if (!ReadFully(fd, &bytes) || ::fstat(fd, &st) != 0) {
            read.status = JournalReadStatus::Damaged;
            read.reason = SystemError(errno);
        } else {
            read = ParseJournal(bytes);
        }
        if (!read.Ok()) {
            ::close(fd);
            setAside(path, read.reason);
            continue;
        }
        JournalContents& c = read.contents;
        const bool whole = !c.Damaged() && !c.tornTail;
        if (c.closed || (c.rows.empty() && whole)) {
            // Ended on purpose, or the job had not reached its first screen: nothing to bring
            // back and nothing lost.
            ::unlink(name.constData());
            ::close(fd);
            continue;
        }
        if (c.rows.empty()) {
            ::close(fd);
            setAside(
                path,
                c.Damaged()
                    ? QStringLiteral("%1 行目の記録が壊れていて（%2）、復元できる行がありません")
                          .arg(QString::number(c.damagedLine), c.damage)
                    : QStringLiteral("記録が書き込みの途中で途切れていて、復元できる行があり"
                                     "ません"));
            continue;
        }
        c.lastChange =
            QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
        const QDateTime when = c.lastChange;
        LeftJournal left(path, fd, std::move(c));
        left.size_ = bytes.size();
        left.readOnly_ = readOnly;
        // A damaged journal is kept whole before anything is offered, so that the message can
        // name the copy.
        if (left.Contents().Damaged())
            left.keptCopy_ = KeepCopy(path, bytes);
        found.emplace_back(when, std::move(left));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : found) scan.left.push_back(std::move(entry.second));
    return scan;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

Journal::Journal(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

Journal::~Journal() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<Journal> Journal::Start(const QString& folder, const QString& jobName,
                                        QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("フォルダ %1 を作れません").arg(folder);
        return nullptr;
    }
    const QString path = NewJournalPath(folder);
    const int fd = CreateLocked(folder, path, JournalHeader() + JournalStartEntry(jobName));
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(folder, SystemError(errno));
        return nullptr;
    }
    return std::unique_ptr<Journal>(new Journal(path, fd));
}

std::unique_ptr<Journal> Journal::Resume(LeftJournal&& left, QString* error) {
    const JournalContents& c = left.Contents();
    const QString old = left.Path();
    // Nothing beyond the entries restored is dropped before the whole file is kept.
    if (!left.KeepWhole()) {
        *error = QStringLiteral("%1: 元の記録を別に残せません (%2)").arg(old, SystemError(errno));
        return nullptr;
    }
    int fd = -1;
    QString path = old;
    if (left.readOnly_) {
        // The file may not be written: the entries restored go on in a new one beside it.
        QByteArray bytes;
        if (!ReadFully(left.fd_, &bytes)) {
            *error = QStringLiteral("%1: %2").arg(old, SystemError(errno));
            return nullptr;
        }
        const QString folder = QFileInfo(old).absolutePath();
        path = NewJournalPath(folder);
        fd = CreateLocked(folder, path, bytes.first(c.completeLength));
        if (fd < 0 || ::unlink(QFile::encodeName(old).constData()) != 0) {
            *error = QStringLiteral("%1: %2").arg(old, SystemError(errno));
            if (fd >= 0) {
                ::unlink(QFile::encodeName(path).constData());
                ::close(fd);
            }
            return nullptr;
        }
        ::lseek(fd, 0, SEEK_END);
        ::close(left.TakeFd());
    } else {
        fd = left.TakeFd();
        // A cut-short or unusable tail is dropped, so that new entries follow restored ones.
        if (fd < 0 || ::ftruncate(fd, c.completeLength) != 0 ||
            ::lseek(fd, c.completeLength, SEEK_SET) < 0 || ::fsync(fd) != 0) {
            *error = QStringLiteral("%1: %2").arg(old, SystemError(errno));
            if (fd >= 0)
                ::close(fd);
            return nullptr;
        }
    }
    auto journal = std::unique_ptr<Journal>(new Journal(path, fd));
    journal->writtenIH_ = c.currentIH;
    journal->writtenStationNo_ = c.nextStationNo;
    journal->writtenScreen_ = c.screen;
    journal->writtenShown_ = c.shownStationNo;
    return journal;
}

bool Journal::Recreate() {
    // The file is gone (its folder deleted, or the file itself) but this descriptor still holds
    // every entry: they go into a new file, in a folder made again if need be.
    QByteArray bytes;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!ReadFully(fd_, &bytes) || !QDir().mkpath(folder))
        return false;
    const QString path = NewJournalPath(folder);
    const int fd = CreateLocked(folder, path, bytes);
    if (fd < 0)
        return false;
    ::close(fd_);
    fd_ = fd;
    path_ = path;
    return ::lseek(fd_, 0, SEEK_END) >= 0;
}

bool Journal::Append(const QByteArray& entries) {
    if (failed_ || fd_ < 0)
        return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || (st.st_nlink == 0 && !Recreate())) {
        failed_ = true;
        error_ = QStringLiteral("%1: 記録のファイルが消され、作り直せません (%2)")
                     .arg(path_, SystemError(errno));
        if (OnFailure)
            OnFailure(error_);
        return false;
    }
    if (WriteFully(fd_, entries) && ::fsync(fd_) == 0)
        return true;
    failed_ = true;
    error_ = QStringLiteral("%1: %2").arg(path_, SystemError(errno));
    if (OnFailure)
        OnFailure(error_);
    return false;
}

QByteArray Journal::StateEntry(const FieldBook& book) {
    writtenIH_ = book.CurrentIH();
    writtenStationNo_ = book.NextStationNo();
    return JournalStateEntry(writtenIH_, writtenStationNo_);
}

void Journal::BookChanged(const FieldBook& book, FieldBookChange change) {
    if (paused_)
        return;
    const auto rowEntry = [this, &book](qsizetype row) {
        const FieldBookRow r = book.Row(row);
        writtenIH_ = book.CurrentIH();
        writtenStationNo_ = book.NextStationNo();
        writtenShown_ = writtenStationNo_;
        return JournalRowEntry(r, writtenIH_, writtenStationNo_);
    };
    switch (change) {
        case FieldBookChange::Cleared:
            writtenIH_ = 0;
            writtenStationNo_ = 0;
            writtenScreen_ = JournalScreen::None;
            writtenShown_ = 0;
            Append(JournalClearEntry());
            return;
        case FieldBookChange::RowAppended:
            Append(rowEntry(book.RowCount() - 1));
            return;
        case FieldBookChange::LastRowRemoved:
            writtenIH_ = book.CurrentIH();
            writtenStationNo_ = book.NextStationNo();
            writtenShown_ = writtenStationNo_;
            Append(JournalUndoEntry(book.RowCount(), writtenIH_, writtenStationNo_));
            return;
        case FieldBookChange::StateChanged:
            // A recorded row already carries the state it leaves.
            if (book.CurrentIH() != writtenIH_ || book.NextStationNo() != writtenStationNo_)
                Append(StateEntry(book));
            return;
        case FieldBookChange::Corrected:
            writtenIH_ = book.CurrentIH();
            writtenStationNo_ = book.NextStationNo();
            Append(JournalCorrectionEntry(book.LastStep(), writtenIH_, writtenStationNo_));
            return;
        case FieldBookChange::Replaced: {
            QByteArray entries = JournalClearEntry();
            for (qsizetype row = 0; row < book.RowCount(); ++row) entries += rowEntry(row);
            Append(entries);
            return;
        }
    }
}

void Journal::RecordScreen(JournalScreen screen, qint16 shownStationNo) {
    // The screen shown again after a row, proposing what the row left, is implied by the row:
    // entry at the usual pace costs one write a row.
    if (paused_ || (screen == writtenScreen_ &&
                    (screen != JournalScreen::Station || shownStationNo == writtenShown_)))
        return;
    writtenScreen_ = screen;
    writtenShown_ = shownStationNo;
    Append(JournalScreenEntry(screen, shownStationNo));
}

bool Journal::Remove(QString* error, bool* marked) {
    if (fd_ < 0)
        return true;
    bool removed = ::unlink(QFile::encodeName(path_).constData()) == 0 || errno == ENOENT;
    if (!removed) {
        // The folder no longer takes changes: the file says itself that the job was ended, so
        // that it is never offered again.
        const int why = errno;
        const bool ended = WriteFully(fd_, JournalEndEntry()) && ::fsync(fd_) == 0;
        if (marked)
            *marked = ended;
        if (error)
            *error = QStringLiteral("%1: %2").arg(path_, SystemError(why));
    }
    ::close(fd_);
    fd_ = -1;
    return removed;
}

}  // namespace kovanta
