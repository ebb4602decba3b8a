#include "core/journal.h"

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

const QByteArray kMagic("KOVANTA-JOURNAL");
const QString kSuffix = QStringLiteral(".journal");

// Entry types, one letter each.
constexpr char kStart = 'S';
constexpr char kRow = 'R';
constexpr char kUndo = 'U';
constexpr char kState = 'T';
constexpr char kClear = 'C';
constexpr char kScreen = 'V';

std::array<quint32, 256> MakeCrcTable() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

quint32 Crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = MakeCrcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray Escape(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool Unescape(QByteArrayView field, QString* text) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    *text = QString::fromUtf8(out);
    return true;
}

QString NumberText(double value) {
    return QString::number(value, 'g', 17);
}

char KindLetter(RowKind kind) {
    switch (kind) {
        case RowKind::Header:
            return 'H';
        case RowKind::Benchmark:
            return 'B';
        case RowKind::TurningPoint:
            return 'T';
        case RowKind::Station:
            return 'S';
    }
    return 'S';
}

bool KindFromLetter(const QString& letter, RowKind* kind) {
    if (letter == u"H")
        *kind = RowKind::Header;
    else if (letter == u"B")
        *kind = RowKind::Benchmark;
    else if (letter == u"T")
        *kind = RowKind::TurningPoint;
    else if (letter == u"S")
        *kind = RowKind::Station;
    else
        return false;
    return true;
}

bool ParseState(const QString& ihText, const QString& stationText, double* ih, qint16* station) {
    bool ok1 = false;
    bool ok2 = false;
    *ih = ihText.toDouble(&ok1);
    *station = stationText.toShort(&ok2);
    return ok1 && ok2;
}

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

}  // namespace

QString JournalFolder() {
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/kovanta");
}

QByteArray JournalHeader(int version) {
    return kMagic + '\t' + QByteArray::number(version) + '\n';
}

namespace {

QByteArray CrcText(QByteArrayView payload) {
    return QByteArray::number(Crc32(payload.data(), payload.size()), 16).rightJustified(8, '0');
}

}  // namespace

QByteArray JournalEntry(const QStringList& fields) {
    QByteArray payload;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            payload += '\t';
        payload += Escape(fields[i]);
    }
    return CrcText(payload) + ' ' + payload + '\n';
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

namespace {

// Applies one complete entry; false when it makes no sense at this point.
bool Apply(const QStringList& f, JournalContents& c, bool started) {
    if (f.isEmpty() || f[0].size() != 1)
        return false;
    const char type = static_cast<char>(f[0][0].unicode());
    if (!started) {
        if (type != kStart || f.size() != 2)
            return false;
        c.jobName = f[1];
        return true;
    }
    switch (type) {
        case kRow: {
            if (f.size() != 9)
                return false;
            FieldBookRow row;
            if (!KindFromLetter(f[1], &row.kind))
                return false;
            for (int col = 0; col < kFieldBookColumns; ++col)
                row.cells[static_cast<size_t>(col)] = f[2 + col];
            if (!ParseState(f[7], f[8], &c.currentIH, &c.nextStationNo))
                return false;
            c.rows.push_back(std::move(row));
            c.shownStationNo = c.nextStationNo;
            return true;
        }
        case kUndo: {
            bool ok = false;
            const qsizetype rowsAfter = f.size() == 4 ? f[1].toLongLong(&ok) : -1;
            if (!ok || c.rows.empty() || rowsAfter != static_cast<qsizetype>(c.rows.size()) - 1)
                return false;
            c.rows.pop_back();
            if (!ParseState(f[2], f[3], &c.currentIH, &c.nextStationNo))
                return false;
            c.shownStationNo = c.nextStationNo;
            return true;
        }
        case kState:
            return f.size() == 3 && ParseState(f[1], f[2], &c.currentIH, &c.nextStationNo);
        case kClear:
            if (f.size() != 1)
                return false;
            c.rows.clear();
            c.currentIH = 0;
            c.nextStationNo = 0;
            c.screen = JournalScreen::None;
            c.shownStationNo = 0;
            return true;
        case kScreen: {
            bool ok = false;
            const int screen = f.size() == 3 ? f[1].toInt(&ok) : -1;
            if (!ok || screen < 0 || screen > static_cast<int>(JournalScreen::Finished))
                return false;
            c.screen = static_cast<JournalScreen>(screen);
            c.shownStationNo = f[2].toShort(&ok);
            return ok;
        }
        default:
            return false;
    }
}

}  // namespace

JournalReadResult ParseJournal(const QByteArray& bytes) {
    JournalReadResult result;
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArrayView header =
        QByteArrayView(bytes).first(headerEnd < 0 ? bytes.size() : headerEnd);
    if (!header.startsWith(kMagic + '\t') || headerEnd < 0) {
        result.status = JournalReadStatus::WrongFormat;
        result.reason = QStringLiteral("Kovanta の復元記録ではありません");
        return result;
    }
    // Only the header this version writes, byte for byte.
    if (header != JournalHeader().chopped(1)) {
        result.status = JournalReadStatus::OtherVersion;
        result.reason =
            QStringLiteral("この版の Kovanta では読めない形式（%1）です")
                .arg(QString::fromLatin1(header.sliced(kMagic.size() + 1).toByteArray()));
        return result;
    }

    JournalContents& c = result.contents;
    qsizetype pos = headerEnd + 1;
    c.completeLength = pos;
    bool started = false;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) {
            c.tornTail = true;  // the last write stopped before its end
            break;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(pos, end - pos);
        const QByteArrayView payload = line.size() >= 9 ? line.sliced(9) : QByteArrayView();
        // The check as written, byte for byte: no other spelling of the same number passes.
        if (line.size() < 9 || line[8] != ' ' || line.first(8) != CrcText(payload)) {
            // Only the last write can be cut short; whatever follows a damaged entry is no
            // longer in order, so reading stops here either way.
            c.tornTail = true;
            break;
        }
        QStringList fields;
        for (QByteArrayView field : QByteArray(payload.toByteArray()).split('\t')) {
            QString text;
            if (!Unescape(field, &text)) {
                result.status = JournalReadStatus::Damaged;
                result.reason = QStringLiteral("記録の中身が壊れています");
                return result;
            }
            fields << text;
        }
        if (!Apply(fields, c, started)) {
            result.status = JournalReadStatus::Damaged;
            result.reason = started ? QStringLiteral("記録の中身が壊れています")
                                    : QStringLiteral("ジョブの始まりが記録されていません");
            return result;
        }
        started = true;
        pos = end + 1;
        c.completeLength = pos;
    }
    if (!started) {
        result.status = JournalReadStatus::Damaged;
        result.reason = QStringLiteral("ジョブの始まりが記録されていません");
    }
    return result;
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
      contents_(std::move(other.contents_)) {}

LeftJournal& LeftJournal::operator=(LeftJournal&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        contents_ = std::move(other.contents_);
    }
    return *this;
}

void LeftJournal::Discard() {
    if (fd_ < 0)
        return;
    // Removed while still locked, so that no other program can take it up in between.
    ::unlink(QFile::encodeName(path_).constData());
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

    std::vector<std::pair<QDateTime, LeftJournal>> found;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        const QString path = info.filePath();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            scan.setAside << QStringLiteral("%1: %2").arg(info.fileName(), SystemError(errno));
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
            const QString aside = AsideName(path);
            const bool renamed = ::rename(QFile::encodeName(path).constData(),
                                          QFile::encodeName(aside).constData()) == 0;
            ::close(fd);
            scan.setAside << (renamed ? QStringLiteral("%1: %2（%3 として残しました）")
                                            .arg(info.fileName(), read.reason,
                                                 QFileInfo(aside).fileName())
                                      : QStringLiteral("%1: %2").arg(info.fileName(), read.reason));
            continue;
        }
        if (read.contents.rows.empty()) {
            // The job had not reached its first screen: nothing to bring back.
            ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            continue;
        }
        read.contents.lastChange =
            QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
        const QDateTime when = read.contents.lastChange;
        found.emplace_back(when, LeftJournal(path, fd, std::move(read.contents)));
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
    const QString unique =
        QStringLiteral("job-%1-%2")
            .arg(::getpid())
            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    // Made complete under a name nobody looks for, then renamed: a program scanning the folder
    // meanwhile never meets a journal without its header or not yet locked.
    const QString temporary = folder + QStringLiteral("/.") + unique + QStringLiteral(".tmp");
    const QString path = folder + QLatin1Char('/') + unique + kSuffix;
    const int fd = ::open(QFile::encodeName(temporary).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(folder, SystemError(errno));
        return nullptr;
    }
    const QByteArray start =
        JournalHeader() + JournalEntry({QString(QLatin1Char(kStart)), jobName});
    if (::flock(fd, LOCK_EX) != 0 || !WriteFully(fd, start) || ::fsync(fd) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
            0) {
        *error = QStringLiteral("%1: %2").arg(folder, SystemError(errno));
        ::unlink(QFile::encodeName(temporary).constData());
        ::close(fd);
        return nullptr;
    }
    SyncFolder(folder);
    return std::unique_ptr<Journal>(new Journal(path, fd));
}

std::unique_ptr<Journal> Journal::Resume(LeftJournal&& left, QString* error) {
    const JournalContents& c = left.Contents();
    const int fd = left.TakeFd();
    // A cut-short last entry is dropped, so that new entries follow complete ones.
    if (fd < 0 || ::ftruncate(fd, c.completeLength) != 0 ||
        ::lseek(fd, c.completeLength, SEEK_SET) < 0 || ::fsync(fd) != 0) {
        *error = QStringLiteral("%1: %2").arg(left.Path(), SystemError(errno));
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto journal = std::unique_ptr<Journal>(new Journal(left.Path(), fd));
    journal->writtenIH_ = c.currentIH;
    journal->writtenStationNo_ = c.nextStationNo;
    journal->writtenScreen_ = c.screen;
    journal->writtenShown_ = c.shownStationNo;
    return journal;
}

bool Journal::Append(const QByteArray& entries) {
    if (failed_ || fd_ < 0)
        return false;
    if (WriteFully(fd_, entries) && ::fsync(fd_) == 0)
        return true;
    failed_ = true;
    error_ = QStringLiteral("%1: %2").arg(path_, SystemError(errno));
    if (onFailure)
        onFailure(error_);
    return false;
}

QByteArray Journal::StateEntry(const FieldBook& book) {
    writtenIH_ = book.CurrentIH();
    writtenStationNo_ = book.NextStationNo();
    return JournalEntry(
        {QString(QLatin1Char(kState)), NumberText(writtenIH_), QString::number(writtenStationNo_)});
}

void Journal::BookChanged(const FieldBook& book, FieldBookChange change) {
    if (paused_)
        return;
    const auto rowEntry = [this, &book](qsizetype row) {
        const FieldBookRow r = book.Row(row);
        writtenIH_ = book.CurrentIH();
        writtenStationNo_ = book.NextStationNo();
        writtenShown_ = writtenStationNo_;
        return JournalEntry({QString(QLatin1Char(kRow)), QString(QLatin1Char(KindLetter(r.kind))),
                             r.cells[0], r.cells[1], r.cells[2], r.cells[3], r.cells[4],
                             NumberText(writtenIH_), QString::number(writtenStationNo_)});
    };
    switch (change) {
        case FieldBookChange::Cleared:
            writtenIH_ = 0;
            writtenStationNo_ = 0;
            writtenScreen_ = JournalScreen::None;
            writtenShown_ = 0;
            Append(JournalEntry({QString(QLatin1Char(kClear))}));
            return;
        case FieldBookChange::RowAppended:
            Append(rowEntry(book.RowCount() - 1));
            return;
        case FieldBookChange::LastRowRemoved:
            writtenIH_ = book.CurrentIH();
            writtenStationNo_ = book.NextStationNo();
            writtenShown_ = writtenStationNo_;
            Append(JournalEntry({QString(QLatin1Char(kUndo)), QString::number(book.RowCount()),
                                 NumberText(writtenIH_), QString::number(writtenStationNo_)}));
            return;
        case FieldBookChange::StateChanged:
            // A recorded row already carries the state it leaves.
            if (book.CurrentIH() != writtenIH_ || book.NextStationNo() != writtenStationNo_)
                Append(StateEntry(book));
            return;
        case FieldBookChange::Replaced: {
            QByteArray entries = JournalEntry({QString(QLatin1Char(kClear))});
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
    Append(JournalEntry({QString(QLatin1Char(kScreen)), QString::number(static_cast<int>(screen)),
                         QString::number(shownStationNo)}));
}

void Journal::Remove() {
    if (fd_ < 0)
        return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kovanta
