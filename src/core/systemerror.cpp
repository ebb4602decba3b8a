#include "core/systemerror.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace kovanta {

QString SystemErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("権限がありません");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("ディスクの空き容量が足りません");
        case ENOENT:
            return QStringLiteral("ファイルまたはフォルダが見つかりません");
        case EROFS:
            return QStringLiteral("読み取り専用のファイルシステムです");
        case EFBIG:
            return QStringLiteral("ファイルが大きすぎます");
        case EISDIR:
            return QStringLiteral("フォルダです");
        case EPIPE:
            return QStringLiteral("出力先のパイプが閉じられています");
        case EIO:
            return QStringLiteral("装置の読み書きでエラーが起きました");
        default:
            return QStringLiteral("システムのエラー（番号 %1）").arg(error);
    }
}

int ReadErrorOf(const QString& path) {
    // Non-blocking: a FIFO with no writer must not hold the program up.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

}  // namespace kovanta
