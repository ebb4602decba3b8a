#include "formats/writefailure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <climits>

namespace kovanta {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Whether the file system lets this process make a file in folder (asked by making one and taking
// it away again, so the answer holds for the rights the process really has); 0 or the errno.
int RefusalToCreateIn(const QString& folder) {
    static std::atomic<int> probes{0};
    const QByteArray probe = QFile::encodeName(
        QStringLiteral("%1/.kovanta-probe-%2-%3").arg(folder).arg(::getpid()).arg(probes++));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

// The same for writing an existing file.
int RefusalToWriteFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// The free space left where target goes, or -1 when it cannot be told.
qint64 FreeBytes(const QFileInfo& target) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(target.absolutePath()).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

}  // namespace

std::optional<WriteFailure> FileSizeLimitReached(qint64 bytes) {
    // A file-size limit reads like a full disk to the user: the file does not fit.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        static_cast<quint64>(bytes) < static_cast<quint64>(limit.rlim_cur))
        return std::nullopt;
    return WriteFailure{
        WriteStatus::DiskFull,
        QStringLiteral("ファイルの大きさの上限 (ulimit -f、%1 バイト) を超えるため書き込めません。")
            .arg(static_cast<quint64>(limit.rlim_cur))};
}

bool ReadRefused(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

WriteFailure ClassifyWriteFailure(const QFileDevice& file, const QFileInfo& target, qint64 bytes) {
    const QString folder = Shown(target.absolutePath());
    const QFileDevice::FileError error = file.error();
    if (error == QFileDevice::WriteError || error == QFileDevice::ResourceError) {
        if (auto limited = FileSizeLimitReached(bytes))
            return *limited;
    }
    if (error == QFileDevice::ResourceError ||
        (error == QFileDevice::WriteError && FreeBytes(target) >= 0 && FreeBytes(target) < bytes))
        return {WriteStatus::DiskFull, QStringLiteral("ディスクの空き容量が足りません。")};
    if (target.isDir())
        return {WriteStatus::IsFolder, QStringLiteral("その名前はフォルダです。")};
    const QFileInfo parent(target.absolutePath());
    if (!parent.exists() || !parent.isDir())
        return {WriteStatus::FolderMissing,
                QStringLiteral("フォルダ「%1」が見つかりません。").arg(folder)};
    if (target.fileName().toUtf8().size() > NAME_MAX)
        return {WriteStatus::BadName, QStringLiteral("ファイル名が長すぎます。")};
    // The new file is made beside the old one and renamed over it: the folder must take a new
    // file, and an existing file must itself be writable.
    const int folderRefusal = RefusalToCreateIn(target.absolutePath());
    if (folderRefusal == EROFS)
        return {WriteStatus::NoPermission,
                QStringLiteral("フォルダ「%1」は書き込みのできない場所です。").arg(folder)};
    if (folderRefusal == EACCES || folderRefusal == EPERM)
        return {WriteStatus::NoPermission,
                QStringLiteral("フォルダ「%1」に書き込む権限がありません。").arg(folder)};
    if (folderRefusal == ENOSPC || folderRefusal == EDQUOT)
        return {WriteStatus::DiskFull, QStringLiteral("ディスクの空き容量が足りません。")};
    if (target.exists() && RefusalToWriteFile(target.absoluteFilePath()) != 0)
        return {WriteStatus::NoPermission,
                QStringLiteral("ファイルが書き込み禁止になっています。")};
    if (error == QFileDevice::OpenError || error == QFileDevice::PermissionsError)
        // The folder may be written, yet no new file can be made in it (an immutable folder,
        // a system folder that refuses new files).
        return {WriteStatus::NoPermission,
                QStringLiteral("フォルダ「%1」にはファイルを作れません。").arg(folder)};
    return {WriteStatus::WriteFailed,
            QStringLiteral("書き込み中にエラーが起きました (%1)。").arg(file.errorString())};
}

}  // namespace kovanta
