// `kovanta check FILE.ldb [--closing-gh H --length-km S --allowance-mm K [--adjust]]`: the checks
// of an opened field book as plain text, for scripts and for a terminal on the site's laptop;
// with --adjust the adjusted heights after them. Runs under QCoreApplication: no window, no
// display.
#include <QFile>
#include <QFileInfo>

#include "app/commands.h"
#include "app/options.h"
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

}  // namespace

int RunCheckCommand(const QStringList& arguments) {
    VerbOptions options(QStringLiteral("check"));
    const QString closingGh = QStringLiteral("closing-gh");
    const QString lengthKm = QStringLiteral("length-km");
    const QString allowanceMm = QStringLiteral("allowance-mm");
    const QString adjust = QStringLiteral("adjust");
    options.AddValue(closingGh, QStringLiteral("H"));
    options.AddValue(lengthKm, QStringLiteral("S"));
    options.AddValue(allowanceMm, QStringLiteral("K"));
    options.AddFlag(adjust);
    if (!options.Parse(arguments))
        return UsageError(options.Error());
    if (options.Help()) {
        Write(stdout, Usage());
        return kAllHold;
    }
    const QStringList files = options.Files();
    if (files.size() != 1)
        return UsageError(files.isEmpty() ? QStringLiteral("ファイルを指定してください")
                                          : QStringLiteral("ファイルは一つだけ指定してください"));
    // Each closure option with a number it can use: a mistyped value is a usage error, never a
    // failed check.
    QString numbers[3];
    const std::pair<QString, OptionNumber> closureOptions[3] = {
        {closingGh, OptionNumber::Any},
        {lengthKm, OptionNumber::AboveZero},
        {allowanceMm, OptionNumber::AboveZero}};
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& [name, kind] = closureOptions[i];
        if (!options.IsSet(name))
            continue;
        ++given;
        const std::optional<OptionValue> number = options.Number(name, kind);
        if (!number)
            return UsageError(options.Error());
        numbers[i] = number->text;
    }
    if (given != 0 && given != 3)
        return UsageError(QStringLiteral(
            "閉合の検算には --closing-gh, --length-km, --allowance-mm の三つが必要です"));
    if (options.IsSet(adjust) && !options.IsSet(closingGh))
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
    if (options.IsSet(adjust))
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
