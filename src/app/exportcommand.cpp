// `kovanta export FILE.ldb OUT.csv|OUT.xlsx [--encoding cp932] [--closing-gh H]`
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/commands.h"
#include "app/output.h"
#include "core/adjustment.h"
#include "core/checks.h"
#include "core/fieldbook.h"
#include "formats/export.h"
#include "formats/ldbfile.h"

namespace kovanta {

namespace {

// Prefixes the verb's name and writes the message in the local 8-bit encoding with fwrite. The
// help text, by contrast, goes through WriteBytes.
void PrintError(const QString& text) {
    const QByteArray bytes = QStringLiteral("kovanta export: %1\n").arg(text).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

// Prints the problem, then the short usage with a pointer to --help, and returns 2 for every usage
// error.
int UsageError(const QString& problem) {
    PrintError(problem);
    const QByteArray usage = QStringLiteral(
                                 "使い方: kovanta export FILE.ldb OUT.csv [--encoding cp932] "
                                 "[--closing-gh H]\n"
                                 "        kovanta export FILE.ldb OUT.xlsx [--closing-gh H]\n"
                                 "詳しくは kovanta export --help\n")
                                 .toLocal8Bit();
    std::fwrite(usage.constData(), 1, static_cast<size_t>(usage.size()), stderr);
    return 2;
}

QString HelpText() {
    return QStringLiteral(
        "使い方: kovanta export FILE.ldb OUT.csv [--encoding cp932] [--closing-gh H]\n"
        "        kovanta export FILE.ldb OUT.xlsx [--closing-gh H]\n"
        "\n"
        "水準データベースファイル (*.ldb) の野帳を CSV か Excel ブックに書き出します。形式は\n"
        "出力ファイルの拡張子 (.csv か .xlsx) で決まります。既にある出力ファイルは、書き終えて\n"
        "確かめた新しいファイルでだけ置き換えます。\n"
        "\n"
        "  --encoding NAME    CSV の文字コード: utf-8（BOM 付き、既定）か cp932（Shift_JIS、\n"
        "                     古いプログラム向け）\n"
        "  --closing-gh H     最終点の既知の GH (m): 閉合差を器械点ごとに等配分し、GH の後に\n"
        "                     補正量 (mm) と 調整GH の列を加える\n"
        "  -h, --help         この説明を表示する\n"
        "\n"
        "終了コード: 0 書き出した, 1 配分できない（合わない行がある）,\n"
        "            2 入力を読めない・出力を書けない・使い方の誤り（理由は標準エラー出力へ）\n");
}

}  // namespace

int RunExportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    // The default "utf-8" is what value() returns when the option is absent. isSet() still stays
    // false in that case, which the XLSX check below relies on.
    const QCommandLineOption encoding(QStringLiteral("encoding"), {}, QStringLiteral("name"),
                                      QStringLiteral("utf-8"));
    const QCommandLineOption closingGh(QStringLiteral("closing-gh"), {}, QStringLiteral("H"));
    parser.addOption(help);
    parser.addOption(encoding);
    parser.addOption(closingGh);
    // parse() takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("kovanta")} + arguments))
        return UsageError(ParserErrorText(parser, arguments, QStringLiteral("export")));
    if (parser.isSet(help)) {
        WriteBytes(stdout, HelpText().toLocal8Bit());
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError(QStringLiteral("入力ファイルと出力ファイルを指定してください"));
    // The input path is made absolute and cleaned. It is also the job name and source path handed
    // to both exporters.
    const QString input = QDir::cleanPath(QFileInfo(files[0]).absoluteFilePath());
    const QString output = files[1];

    // The format comes only from the output file's extension; anything other than .csv or .xlsx is
    // a usage error.
    const std::optional<ExportFormat> format = ExportFormatForPath(output);
    if (!format)
        return UsageError(
            QStringLiteral("出力ファイル「%1」の拡張子は .csv か .xlsx にしてください")
                .arg(output));
    // Lower-cased so that "CP932" or "Shift_JIS" is accepted. "utf-8" and "utf8" keep the BOM
    // default, and any other name is rejected.
    const QString encodingName = parser.value(encoding).toLower();
    CsvEncoding csvEncoding = CsvEncoding::Utf8WithBom;
    if (encodingName == QLatin1String("cp932") || encodingName == QLatin1String("shift_jis"))
        csvEncoding = CsvEncoding::Cp932;
    else if (encodingName != QLatin1String("utf-8") && encodingName != QLatin1String("utf8"))
        return UsageError(QStringLiteral("文字コード「%1」は使えません（utf-8 か cp932）")
                              .arg(parser.value(encoding)));
    // This tests isSet rather than the value, so the default encoding never blocks an XLSX export.
    // Only an explicit --encoding, even "utf-8", does.
    if (*format == ExportFormat::Xlsx && parser.isSet(encoding))
        return UsageError(QStringLiteral("--encoding は CSV の出力にだけ指定できます"));

    const LdbOpenResult book = OpenLevelDatabase(input);
    // A file cut short would lose its last record without anyone seeing it; the viewer shows
    // such a file with a warning, a command cannot.
    if (!book.HasRecords() || book.status != LdbOpenStatus::Opened) {
        PrintError(book.message);
        return 2;
    }
    // A warning is printed, but the export still goes ahead.
    if (!book.warning.isEmpty())
        PrintError(book.warning);

    CellTable adjustedCells;
    if (parser.isSet(closingGh)) {
        Decimal known;
        // The figure is checked here so that a bad value is a usage error (2). The original text,
        // not the parsed value, is what AdjustFieldBook receives.
        if (Decimal::Parse(parser.value(closingGh), &known) != Decimal::ParseStatus::Ok)
            return UsageError(QStringLiteral("--closing-gh の値「%1」は数値ではありません")
                                  .arg(parser.value(closingGh)));
        FieldBook fieldBook;
        fieldBook.TakeRows(CellTable(book.cells));
        // The adjustment is given the book's check results. Any status other than Adjusted ends
        // with its reason and exit code 1, and no file is written.
        const Adjustment adjustment =
            AdjustFieldBook(fieldBook, CheckFieldBook(fieldBook), parser.value(closingGh));
        if (adjustment.status != Adjustment::Status::Adjusted) {
            PrintError(adjustment.reason);
            return 1;
        }
        adjustedCells = AdjustedCells(fieldBook, adjustment);
    }
    // Adjusted cells are exported only when --closing-gh was given; otherwise the book's cells as
    // read.
    const CellTable& cells = parser.isSet(closingGh) ? adjustedCells : book.cells;
    const ExportResult result =
        *format == ExportFormat::Csv
            ? ExportCsv(output, cells, csvEncoding, {}, input)
            : ExportXlsx(output, cells, XlsxDocument{.jobName = input, .sourcePath = input});
    // A write that fails, whatever the format, ends with the exporter's message and exit code 2.
    if (!result.Ok()) {
        PrintError(result.message);
        return 2;
    }
    return 0;
}

}  // namespace kovanta
