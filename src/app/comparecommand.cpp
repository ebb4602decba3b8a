// `kovanta compare FORWARD.ldb BACK.ldb --length-km S (--class 1|2|3|4 | --allowance-mm C)`: the
// forward and the return run of a line compared (往復差) as plain text. Runs under
// QCoreApplication: no window, no display.
#include "app/commands.h"
#include "app/options.h"
#include "app/output.h"
#include "core/comparison.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

namespace kovanta {

namespace {

constexpr int kWithin = 0;
constexpr int kBeyond = 1;
constexpr int kCannotRun = 2;

// A failed write to standard output is remembered and ends the command with 2.
void Write(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

QString Usage() {
    return QStringLiteral(
        "使い方: kovanta compare FORWARD.ldb BACK.ldb --length-km S "
        "(--class 1|2|3|4 | --allowance-mm C)\n"
        "  FORWARD.ldb        往路の野帳\n"
        "  BACK.ldb           復路の野帳\n"
        "  --length-km S      片道の路線長 (km)\n"
        "  --class N          水準測量の級 (1〜4): 許容範囲 1級 2.5 mm√S, 2級 5 mm√S, "
        "3級 10 mm√S, 4級 20 mm√S\n"
        "  --allowance-mm C   許容範囲の係数 (C mm √S)\n"
        "終了コード: 0 許容範囲内, 1 許容範囲外・比べられない, 2 "
        "ファイルを読めない・使い方の誤り\n");
}

int UsageError(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta compare: ") + reason + u'\n' + Usage());
    return kCannotRun;
}

}  // namespace

int RunCompareCommand(const QStringList& arguments) {
    VerbOptions options(QStringLiteral("compare"));
    const QString lengthKm = QStringLiteral("length-km");
    const QString levellingClass = QStringLiteral("class");
    const QString allowanceMm = QStringLiteral("allowance-mm");
    options.AddValue(lengthKm, QStringLiteral("S"));
    options.AddValue(levellingClass, QStringLiteral("N"));
    options.AddValue(allowanceMm, QStringLiteral("C"));
    if (!options.Parse(arguments))
        return UsageError(options.Error());
    if (options.Help()) {
        Write(stdout, Usage());
        return kWithin;
    }
    const QStringList files = options.Files();
    if (files.size() != 2)
        return UsageError(QStringLiteral("往路と復路の二つのファイルを指定してください"));
    if (!options.IsSet(lengthKm))
        return UsageError(QStringLiteral("--length-km で片道の路線長を指定してください"));
    if (options.IsSet(levellingClass) == options.IsSet(allowanceMm))
        return UsageError(
            QStringLiteral("--class と --allowance-mm のどちらか一つを指定してください"));
    const std::optional<OptionValue> length = options.Number(lengthKm, OptionNumber::AboveZero);
    if (!length)
        return UsageError(options.Error());
    ComparisonInput input{length->text, {}};
    if (options.IsSet(levellingClass)) {
        const std::optional<OptionValue> number =
            options.Number(levellingClass, OptionNumber::WholeFromOne);
        input.allowanceMm = number && number->whole <= 4
                                ? ReturnRunAllowanceForClass(static_cast<int>(number->whole))
                                : QString();
        if (input.allowanceMm.isEmpty())
            return UsageError(QStringLiteral("--class は 1, 2, 3, 4 のどれかにしてください: %1")
                                  .arg(options.Text(levellingClass)));
    } else {
        const std::optional<OptionValue> c = options.Number(allowanceMm, OptionNumber::AboveZero);
        if (!c)
            return UsageError(options.Error());
        input.allowanceMm = c->text;
    }

    FieldBook books[2];
    for (int i = 0; i < 2; ++i) {
        LdbOpenResult opened = OpenLevelDatabase(files[i]);
        // Half a run compared would give a wrong 往復差 with nothing to show it.
        if (!opened.HasRecords() || opened.status != LdbOpenStatus::Opened) {
            Write(stderr, opened.message + u'\n');
            return kCannotRun;
        }
        if (!opened.warning.isEmpty())
            Write(stderr, opened.warning + u'\n');
        books[i].TakeRows(std::move(opened.cells));
    }
    const Comparison result = CompareRuns(books[0], books[1], input);
    Write(stdout, ComparisonReportText(result, files[0], files[1]));
    return result.verdict == CheckVerdict::Holds ? kWithin : kBeyond;
}

}  // namespace kovanta
