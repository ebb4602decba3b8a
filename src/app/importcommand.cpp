// `kovanta import FILE.gsi OUT.ldb [--line N] [--start-gh H]` and `kovanta import FILE.gsi
// --list`: a digital level's recorded line as a level database file, with the import's report.
// Runs under QCoreApplication: no window, no display.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/commands.h"
#include "app/output.h"
#include "formats/gsiimport.h"
#include "formats/ldbfile.h"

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
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption line(QStringLiteral("line"), {}, QStringLiteral("N"));
    const QCommandLineOption startGh(QStringLiteral("start-gh"), {}, QStringLiteral("H"));
    const QCommandLineOption list(QStringLiteral("list"), {});
    parser.addOptions({help, line, startGh, list});
    // The parser takes the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("kovanta import")} + arguments))
        return UsageError(ParserErrorText(parser, arguments, QStringLiteral("import")));
    if (parser.isSet(help)) {
        Write(stdout, Usage());
        return kWritten;
    }
    const QStringList files = parser.positionalArguments();
    const bool listing = parser.isSet(list);
    if (listing && (files.size() != 1 || parser.isSet(line) || parser.isSet(startGh)))
        return UsageError(QStringLiteral("--list には GSI ファイルだけを指定してください"));
    if (!listing && files.size() != 2)
        return UsageError(QStringLiteral(
            "GSI ファイルと書き込むレベルデータベースのファイル (.ldb) を指定してください"));

    int number = 0;
    if (parser.isSet(line)) {
        bool ok = false;
        number = parser.value(line).toInt(&ok);
        if (!ok || number < 1)
            return UsageError(QStringLiteral("--line には 1 以上の路線の番号を指定してください: %1")
                                  .arg(parser.value(line)));
    }
    std::optional<Decimal> start;
    if (parser.isSet(startGh)) {
        Decimal value;
        if (Decimal::Parse(parser.value(startGh), &value) != Decimal::ParseStatus::Ok)
            return UsageError(
                QStringLiteral("--start-gh は数値ではありません: %1").arg(parser.value(startGh)));
        start = value;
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
    // Never replace the file being read.
    const QFileInfo in(input);
    const QFileInfo out(output);
    if (out.exists() && in.canonicalFilePath() == out.canonicalFilePath())
        return Failure(
            QStringLiteral("書き込み先が読み込む GSI ファイルと同じです: %1").arg(output));

    const GsiImport import = ImportGsiLine(gsi, number, start);
    if (!import.ok) {
        QString message = QStringLiteral("%1: %2").arg(input, import.problem.Message());
        if (import.needsStartGh)
            message += QStringLiteral("（--start-gh H）");
        return Failure(message);
    }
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
