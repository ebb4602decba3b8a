#include "app/output.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <cerrno>

#include "core/systemerror.h"

namespace kovanta {

namespace {

// errno of the first failed write to standard output; 0 while every write went through.
int stdoutError = 0;

void Remember(std::FILE* stream, int error) {
    if (stream == stdout && stdoutError == 0)
        stdoutError = error != 0 ? error : EIO;
}

}  // namespace

QString ParserErrorText(const QCommandLineParser& parser, const QStringList& arguments,
                        const QString& command) {
    const QString verb =
        command.isEmpty() ? QStringLiteral("kovanta") : QStringLiteral("kovanta ") + command;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // The option as it was typed: "-dash.ldb" rather than the parser's "dash.ldb".
        const QString name = unknown.constFirst();
        QString typed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        for (const QString& argument : arguments) {
            const QString bare = argument.mid(argument.startsWith(u"--") ? 2 : 1);
            // A word of single letters ("-dash.ldb") is read letter by letter.
            const bool letters = name.size() == 1 && !argument.startsWith(u"--");
            if (argument.startsWith(u'-') &&
                (letters ? bare.startsWith(name) : bare.section(u'=', 0, 0) == name)) {
                typed = argument;
                break;
            }
        }
        return QStringLiteral(
                   "不明なオプションです: %1\n"
                   "「-」で始まる名前のファイルは、-- の後に書くか（%2 -- %1）、"
                   "./%1 のようにパスで指定してください")
            .arg(typed, verb);
    }
    // The parser's other complaints name the option in quotes.
    static const QRegularExpression quoted(QStringLiteral("'(.*)'"));
    const QString error = parser.errorText();
    const QString option = quoted.match(error).captured(1);
    if (error.startsWith(u"Missing value"))
        return QStringLiteral("%1 の後に値がありません").arg(option);
    if (error.startsWith(u"Unexpected value"))
        return QStringLiteral("%1 には値を付けません").arg(option);
    return error;
}

bool WriteBytes(std::FILE* stream, const QByteArray& bytes) {
    errno = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    if (!written || std::fflush(stream) != 0) {
        Remember(stream, errno);
        return false;
    }
    return true;
}

int FinishOutput(int code) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Remember(stdout, errno);
    if (stdoutError == 0)
        return code;
    const QByteArray message = QStringLiteral("kovanta: 標準出力に書き込めません: %1\n")
                                   .arg(SystemErrorText(stdoutError))
                                   .toLocal8Bit();
    std::fwrite(message.constData(), 1, static_cast<size_t>(message.size()), stderr);
    std::fflush(stderr);
    return 2;
}

}  // namespace kovanta
