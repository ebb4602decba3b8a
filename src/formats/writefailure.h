// Why writing a file failed, told from what the file device says went wrong (opening, writing,
// running out of room) and from what the file system itself answers about the target and its
// folder, never from error texts. Shared by saving and exporting, which put a new file beside
// the target and rename it over it.
#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <optional>

namespace kovanta {

// How writing a whole file ended, for every writer (save, export).
enum class WriteStatus {
    Written,
    Cancelled,      // the progress callback said stop; nothing was touched
    NoRows,         // nothing to write (not even the header row); nothing was touched
    Refused,        // a cell cannot be written in this form (see the refusal); nothing was touched
    BadName,        // empty path or a name the system does not accept
    IsFolder,       // the path names a folder
    IsInput,        // the path names the very file being written out (by any name or link)
    FolderMissing,  // the folder to write in does not exist
    NoPermission,   // the folder or the existing file may not be written
    DiskFull,
    WriteFailed,     // any other failure while building or writing the file
    ReadBackFailed,  // written, but reading it back failed or gave other bytes
};

struct WriteFailure {
    WriteStatus status;
    QString reason;  // for the user, in Japanese, one or two sentences
};

// When a file of bytes does not fit under this process's file-size limit (ulimit -f): told like
// a full disk, with the limit.
std::optional<WriteFailure> FileSizeLimitReached(qint64 bytes);

// file failed while bytes were being written to target.
WriteFailure ClassifyWriteFailure(const QFileDevice& file, const QFileInfo& target, qint64 bytes);

// Whether the file system refuses this process to read path (its real rights).
bool ReadRefused(const QString& path);

}  // namespace kovanta
