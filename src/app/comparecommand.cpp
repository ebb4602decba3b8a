// `kovanta compare OUT.ldb BACK.ldb --length-km S (--class 1|2|3|4 | --allowance-mm C)`: the
// forward and the return run of a line compared (往復差) as plain text. Runs under
// QCoreApplication: no window, no display.
#include <QCommandLineParser>

#include "app/commands.h"
#include "app/output.h"
#include "core/comparison.h"
#include "core/fieldbook.h"
#include "formats/ldbfile.h"

namespace kovanta {

namespace {

// The exit codes: 0 when the verdict holds (and after --help), 1 for any other verdict, and 2 for
// a usage error or a field book that cannot be read.
constexpr int kWithin = 0;
constexpr int kBeyond = 1;
constexpr int kCannotRun = 2;

// A failed write to standard output is remembered and ends the command with 2.
void Write(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

QString Usage() {
    return QStringLiteral(
        "使い方: kovanta compare OUT.ldb BACK.ldb --length-km S "
        "(--class 1|2|3|4 | --allowance-mm C)\n"
        "  OUT.ldb            往路の野帳\n"
        "  BACK.ldb           復路の野帳\n"
        "  --length-km S      片道の路線長 (km)\n"
        "  --class N          水準測量の級 (1〜4): 許容範囲 1級 2.5 mm√S, 2級 5 mm√S, "
        "3級 10 mm√S, 4級 20 mm√S\n"
        "  --allowance-mm C   許容範囲の係数 (C mm √S)\n"
        "終了コード: 0 許容範囲内, 1 許容範囲外・比べられない, 2 "
        "ファイルを読めない・使い方の誤り\n");
}

// Every argument problem prints its reason, then the whole usage text, on standard error and ends
// the command with exit code 2.
int UsageError(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta compare: ") + reason + u'\n' + Usage());
    return kCannotRun;
}

// A number of zero or more, or the reason it is not.
QString NonNegative(const QString& text, const QString& option) {
    // Returns an empty string when the text is acceptable, and callers treat any non-empty result
    // as a usage error: "abc" fails to parse, "-0.5" parses but has a negative sign, and "0"
    // passes.
    Decimal value;
    if (Decimal::Parse(text, &value) != Decimal::ParseStatus::Ok)
        return QStringLiteral("%1 の値が数値ではありません: %2").arg(option, text);
    if (value.Sign() < 0)
        return QStringLiteral("%1 には0以上の値を指定してください: %2").arg(option, text);
    return {};
}

}  // namespace

int RunCompareCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash words such as "-class" are read as long options, the same way the top-level
    // parser reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption lengthKm(QStringLiteral("length-km"), {}, QStringLiteral("S"));
    const QCommandLineOption levellingClass(QStringLiteral("class"), {}, QStringLiteral("N"));
    const QCommandLineOption allowanceMm(QStringLiteral("allowance-mm"), {}, QStringLiteral("C"));
    parser.addOptions({help, lengthKm, levellingClass, allowanceMm});
    // parse() takes the program's name first, so a name is put in front of the verb's own
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("kovanta compare")} + arguments))
        return UsageError(ParserErrorText(parser, arguments, QStringLiteral("compare")));
    if (parser.isSet(help)) {
        Write(stdout, Usage());
        return kWithin;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError(QStringLiteral("往路と復路の二つのファイルを指定してください"));
    if (!parser.isSet(lengthKm))
        return UsageError(QStringLiteral("--length-km で片道の路線長を指定してください"));
    // Equal means both are set or neither is, so exactly one of the two must be given.
    if (parser.isSet(levellingClass) == parser.isSet(allowanceMm))
        return UsageError(
            QStringLiteral("--class と --allowance-mm のどちらか一つを指定してください"));
    // The length is kept as the text that was typed; the allowance is filled in below from either
    // option.
    ComparisonInput input{parser.value(lengthKm), {}};
    if (const QString bad = NonNegative(input.lengthKm, QStringLiteral("--length-km"));
        !bad.isEmpty())
        return UsageError(bad);
    if (parser.isSet(levellingClass)) {
        const QString text = parser.value(levellingClass).trimmed();
        bool ok = false;
        const int number = text.toInt(&ok);
        // An empty allowance covers both cases: text that is not a whole number, and a number for
        // which ReturnRunAllowanceForClass gives no allowance.
        input.allowanceMm = ok ? ReturnRunAllowanceForClass(number) : QString();
        if (input.allowanceMm.isEmpty())
            return UsageError(
                QStringLiteral("--class は 1, 2, 3, 4 のどれかにしてください: %1").arg(text));
    } else {
        input.allowanceMm = parser.value(allowanceMm);
        if (const QString bad = NonNegative(input.allowanceMm, QStringLiteral("--allowance-mm"));
            !bad.isEmpty())
            return UsageError(bad);
    }

    // Both books are opened before anything is compared, so a failure on either one ends the
    // command with 2 and nothing on standard output.
    FieldBook books[2];
    for (int i = 0; i < 2; ++i) {
        LdbOpenResult opened = OpenLevelDatabase(files[i]);
        // Half a run compared would give a wrong 往復差 with nothing to show it.
        if (!opened.HasRecords() || opened.status != LdbOpenStatus::Opened) {
            Write(stderr, opened.message + u'\n');
            return kCannotRun;
        }
        // A warning is reported, but on its own it does not stop the comparison.
        if (!opened.warning.isEmpty())
            Write(stderr, opened.warning + u'\n');
        books[i].TakeRows(std::move(opened.cells));
    }
    // files[0] is the forward run and files[1] the return run, in the order they were given.
    const Comparison result = CompareRuns(books[0], books[1], input);
    Write(stdout, ComparisonReportText(result, files[0], files[1]));
    // Only CheckVerdict::Holds gives 0. Any other verdict, including runs that cannot be compared,
    // gives 1.
    return result.verdict == CheckVerdict::Holds ? kWithin : kBeyond;
}

}  // namespace kovanta
