// Replacing a file safely, for every writer of a whole file (saving a level database, CSV and
// Excel export): the new bytes go to a temporary file beside the target, which replaces it only
// once all of it is written and flushed; then the file is read back and compared. An existing
// file is either replaced whole or left byte for byte as it was, and a failure says why in a
// message for the user.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

#include "formats/writefailure.h"

namespace kovanta {

// How the messages name the write: 保存 (a level database) or 書き出し (export).
enum class WriteAction { Save, Export };

struct ReplaceResult {
    WriteStatus status = WriteStatus::Written;
    // For every status except Written and ReadBackFailed an existing file at the path is exactly
    // as it was before the call.
    bool existingUnchanged = true;
    QString message;  // for the user; empty when written

    bool Ok() const { return status == WriteStatus::Written; }
};

// The bytes to write, a piece at a time, as often as asked from the start: a file built
// elsewhere is copied and compared without ever being held whole in memory.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual bool Rewind() = 0;
    // The next piece, empty at the end; false when the source cannot be read.
    virtual bool Next(QByteArrayView* piece) = 0;
    // How many bytes the whole file takes, or -1 when that cannot be told.
    virtual qint64 Size() = 0;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
    bool Rewind() override;
    bool Next(QByteArrayView* piece) override;
    qint64 Size() override { return bytes_.size(); }

  private:
    QByteArrayView bytes_;
    bool given_ = false;
};

class FileSource final : public ByteSource {
  public:
    explicit FileSource(const QString& path);
    bool Rewind() override;
    bool Next(QByteArrayView* piece) override;
    qint64 Size() override;

  private:
    QFile file_;
    QByteArray buffer_;
};

// "「path」に保存できませんでした。" (or 書き出せませんでした) + reason, and that the existing file
// was not changed when there was one.
ReplaceResult WriteFailed(WriteAction action, WriteStatus status, const QString& path, bool existed,
                          const QString& reason);

// Whether two paths name the same file (the same device and inode, links followed); false when
// either does not exist.
bool IsSameFile(const QString& a, const QString& b);

// What can be said about the target before any work is done: no name, a folder, no folder to
// write in, or the file the book was read from (input, when there is one), which would be
// replaced by its own export.
std::optional<ReplaceResult> TargetProblem(WriteAction action, const QString& path,
                                           const QString& input = {});

// Writes source to a temporary file beside path, flushes it, puts it in place of path and reads
// it back.
ReplaceResult ReplaceFile(WriteAction action, const QString& path, ByteSource& source);

}  // namespace kovanta
