// `kovanta import FILE.gsi OUT.ldb [--line N] [--start-gh H]` and `kovanta import FILE.gsi
// --list`: a digital level's recorded line as a level database file, with the import's report.
// Runs under QCoreApplication: no window, no display.
#include <QDir>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "app/commands.h"
#include "app/options.h"
#include "app/output.h"
#include "formats/gsiimport.h"
#include "formats/gsireport.h"
#include "formats/ldbfile.h"
#include "formats/replacefile.h"

namespace kovanta {

namespace {

constexpr int kWritten = 0;
constexpr int kCannotRun = 2;

// A failed write to standard output is remembered and ends the command with 2.
void Write(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

QString Usage() {
    return QStringLiteral(
        "使い方: kovanta import FILE.gsi OUT.ldb [--line N] [--start-gh H]\n"
        "        kovanta import FILE.gsi --list\n"
        "  --line N       取り込む路線の番号（ファイルの順に 1 から。路線が複数あるときは必須）\n"
        "  --start-gh H   開始点の標高（ファイルにないとき、またはファイルの値に代えるとき）\n"
        "  --list         ファイルの路線を一覧表示します（番号、方法、開始点 → 終了点、器械点の数、"
        "高低差）\n"
        "終了コード: 0 書き込んだ（一覧を表示した）, 2 "
        "ファイルを読めない・書けない・使い方の誤り\n");
}

int UsageError(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta import: ") + reason + u'\n' + Usage());
    return kCannotRun;
}

int Failure(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta import: ") + reason + u'\n');
    return kCannotRun;
}

}  // namespace

int RunImportCommand(const QStringList& arguments) {
    VerbOptions options(QStringLiteral("import"));
    const QString line = QStringLiteral("line");
    const QString startGh = QStringLiteral("start-gh");
    const QString list = QStringLiteral("list");
    options.AddValue(line, QStringLiteral("N"));
    options.AddValue(startGh, QStringLiteral("H"));
    options.AddFlag(list);
    if (!options.Parse(arguments))
        return UsageError(options.Error());
    if (options.Help()) {
        Write(stdout, Usage());
        return kWritten;
    }
    const QStringList files = options.Files();
    const bool listing = options.IsSet(list);
    if (listing && (files.size() != 1 || options.IsSet(line) || options.IsSet(startGh)))
        return UsageError(QStringLiteral("--list には GSI ファイルだけを指定してください"));
    if (!listing && files.size() != 2)
        return UsageError(QStringLiteral(
            "GSI ファイルと書き込むレベルデータベースのファイル (.ldb) を指定してください"));

    int number = 0;
    if (options.IsSet(line)) {
        const std::optional<OptionValue> value = options.Number(line, OptionNumber::WholeFromOne);
        if (!value)
            return UsageError(options.Error());
        // A number beyond any file's lines is simply not in it.
        number = static_cast<int>(std::min<qint64>(value->whole, INT_MAX));
    }
    std::optional<Decimal> start;
    if (options.IsSet(startGh)) {
        const std::optional<OptionValue> value = options.Number(startGh, OptionNumber::Any);
        if (!value)
            return UsageError(options.Error());
        start = value->value;
    }

    const QString input = files[0];
    const GsiFile gsi = ReadGsiFile(input);
    if (!gsi.Ok())
        return Failure(QStringLiteral("%1: %2").arg(input, gsi.problem.Message()));
    if (listing) {
        Write(stdout, GsiLineListText(gsi));
        return kWritten;
    }
    if (number == 0) {
        if (gsi.lines.size() > 1)
            return Failure(
                QStringLiteral("%1 には路線が %2 本あります。--line N で選んでください:\n%3")
                    .arg(input)
                    .arg(gsi.lines.size())
                    .arg(GsiLineListText(gsi)));
        number = 1;
    }

    const QString output = files[1];
    // Never replace the file being read, by whatever name or link it is given.
    if (IsSameFile(input, output))
        return Failure(
            QStringLiteral("書き込み先が読み込む GSI ファイルと同じです: %1").arg(output));

    const GsiImport import = ImportGsiLine(gsi, number, start);
    if (!import.ok) {
        QString message = QStringLiteral("%1: %2").arg(input, import.problem.Message());
        if (import.needsStartGh)
            message += QStringLiteral("（--start-gh H）");
        return Failure(message);
    }
    // A line cut short is no line to write: the program offers the set-ups before the cut for a
    // look, but a file written here would pass for the whole line.
    if (import.cut.IsProblem())
        return Failure(QStringLiteral("%1: 路線 %2 が途中で切れています。%3")
                           .arg(input)
                           .arg(number)
                           .arg(import.cut.Message()));
    const CellTable& rows = import.rows;
    const LdbSaveResult saved = SaveLevelDatabase(
        output, rows.Rows(), [&rows](qsizetype row, int col) { return rows.Cell(row, col); });
    if (!saved.Ok())
        return Failure(QStringLiteral("%1: %2").arg(output, saved.message));
    Write(stdout, GsiImportReportText(import, QDir::toNativeSeparators(input)) +
                      QStringLiteral("書き込みました: %1\n").arg(output));
    return kWritten;
}

}  // namespace kovanta
