// `kovanta check FILE.ldb [--closing-gh H --length-km S --allowance-mm K [--adjust]]`: the checks
// of an opened field book as plain text, for scripts and for a terminal on the site's laptop;
// with --adjust the adjusted heights after them. Runs under QCoreApplication: no window, no
// display.
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include "app/commands.h"
#include "app/output.h"
#include "core/adjustment.h"
#include "core/checks.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

namespace kovanta {

namespace {

constexpr int kAllHold = 0;
constexpr int kCheckFails = 1;
constexpr int kCannotRun = 2;

void Write(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

QString Usage() {
    return QStringLiteral(
        "使い方: kovanta check FILE.ldb [--closing-gh H --length-km S --allowance-mm K "
        "[--adjust]]\n"
        "  --closing-gh H     最終点の既知の GH (m)\n"
        "  --length-km S      路線長 (km)\n"
        "  --allowance-mm K   許容閉合差の係数 (K mm √S)\n"
        "  --adjust           閉合差を器械点ごとに等配分した成果表も出力する\n"
        "終了コード: 0 すべて合格, 1 不合格あり, 2 ファイルを読めない・使い方の誤り\n");
}

int UsageError(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta check: ") + reason + u'\n' + Usage());
    return kCannotRun;
}

// A number as typed on the command line, the input method's full-width digits, point and signs
// read as their ASCII forms: an optional sign, digits, and optionally a point with digits.
// Empty when the text is no such number.
QString CommandLineNumber(const QString& typed) {
    QString ascii;
    for (QChar c : typed.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            ascii += QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0E')
            ascii += u'.';
        else if (u == u'\uFF0D' || u == u'\u2212')
            ascii += u'-';
        else if (u == u'\uFF0B')
            ascii += u'+';
        else
            ascii += c;
    }
    qsizetype i = ascii.startsWith(u'-') || ascii.startsWith(u'+') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < ascii.size() && ascii[i].isDigit() && ascii[i].unicode() < 0x80) ++i;
    if (i == digitsFrom)
        return {};
    if (i < ascii.size() && ascii[i] == u'.') {
        const qsizetype decimalsFrom = ++i;
        while (i < ascii.size() && ascii[i].isDigit() && ascii[i].unicode() < 0x80) ++i;
        if (i == decimalsFrom)
            return {};
    }
    return i == ascii.size() ? ascii : QString();
}

// Whether a number text read by CommandLineNumber is above zero.
bool Positive(const QString& number) {
    if (number.startsWith(u'-'))
        return false;
    for (QChar c : number)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

}  // namespace

int RunCheckCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption closingGh(QStringLiteral("closing-gh"), {}, QStringLiteral("H"));
    const QCommandLineOption lengthKm(QStringLiteral("length-km"), {}, QStringLiteral("S"));
    const QCommandLineOption allowanceMm(QStringLiteral("allowance-mm"), {}, QStringLiteral("K"));
    const QCommandLineOption adjust(QStringLiteral("adjust"));
    parser.addOptions({help, closingGh, lengthKm, allowanceMm, adjust});
    // The parser takes the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("kovanta check")} + arguments))
        return UsageError(ParserErrorText(parser, arguments, QStringLiteral("check")));
    if (parser.isSet(help)) {
        Write(stdout, Usage());
        return kAllHold;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(files.isEmpty() ? QStringLiteral("ファイルを指定してください")
                                          : QStringLiteral("ファイルは一つだけ指定してください"));
    // Each closure option once, with a number it can use: a mistyped value is a usage error,
    // never a failed check.
    QString numbers[3];
    const QCommandLineOption* closureOptions[3] = {&closingGh, &lengthKm, &allowanceMm};
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        const QCommandLineOption& option = *closureOptions[i];
        const QStringList values = parser.values(option);
        if (values.isEmpty())
            continue;
        ++given;
        const QString name = QStringLiteral("--") + option.names().constFirst();
        if (values.size() > 1)
            return UsageError(
                QStringLiteral("%1 が %2 回指定されています").arg(name).arg(values.size()));
        numbers[i] = CommandLineNumber(values.front());
        if (numbers[i].isEmpty())
            return UsageError(
                QStringLiteral("%1 の値「%2」は数値ではありません").arg(name, values.front()));
        if (i > 0 && !Positive(numbers[i]))
            return UsageError(QStringLiteral("%1 の値「%2」は 0 より大きい数値にしてください")
                                  .arg(name, values.front()));
    }
    if (given != 0 && given != 3)
        return UsageError(QStringLiteral(
            "閉合の検算には --closing-gh, --length-km, --allowance-mm の三つが必要です"));
    if (parser.isSet(adjust) && !parser.isSet(closingGh))
        return UsageError(
            QStringLiteral("--adjust には --closing-gh (と --length-km, "
                           "--allowance-mm) が必要です"));
    ClosureInput closure;
    if (given == 3)
        closure = {numbers[0], numbers[1], numbers[2]};

    const QString path = files.front();
    LdbOpenResult opened = OpenLevelDatabase(path);
    if (!opened.HasRecords()) {
        Write(stderr, opened.message + u'\n');
        return kCannotRun;
    }
    FieldBook book;
    book.TakeRows(std::move(opened.cells));
    const CheckResult result = CheckFieldBook(book, closure);
    Write(stdout, CheckReportText(result, path));
    // A table that cannot be made says why; the closure or the row check has already failed.
    if (parser.isSet(adjust))
        Write(stdout,
              u'\n' + AdjustmentReportText(AdjustFieldBook(book, result, closure.knownGh), book));
    if (!opened.warning.isEmpty())
        Write(stderr, opened.warning + u'\n');
    // A file cut short is checked as far as it goes, but the book as a whole was not read.
    if (opened.status != LdbOpenStatus::Opened) {
        Write(stderr, opened.message + u'\n');
        return kCannotRun;
    }
    return result.AllHold() ? kAllHold : kCheckFails;
}

}  // namespace kovanta
