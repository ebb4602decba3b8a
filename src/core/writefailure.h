// Why writing a file failed, told from what the file device says went wrong (opening, writing,
// running out of room) and from what the file system itself answers about the target and its
// folder, never from error texts. Shared by saving and exporting, which put a new file beside
// the target and rename it over it.
#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

namespace kovanta {

enum class WriteFailureKind {
    DiskFull,
    IsFolder,
    FolderMissing,
    BadName,
    NoPermission,
    WriteFailed
};

struct WriteFailure {
    WriteFailureKind kind;
    QString reason;  // for the user, in Japanese, one or two sentences
};

// file failed while bytes were being written to target.
WriteFailure ClassifyWriteFailure(const QFileDevice& file, const QFileInfo& target, qint64 bytes);

// Whether the file system refuses this process to read path (its real rights).
bool ReadRefused(const QString& path);

}  // namespace kovanta
