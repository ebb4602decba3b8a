// `kovanta network SOURCE... --fix NAME=H ...`: a levelling network checked and adjusted by
// least squares, the report on standard output and the heights, the lines and a workbook in
// files. Runs under QCoreApplication: no window, no display.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/commands.h"
#include "app/output.h"
#include "core/fieldbook.h"
#include "core/networkreport.h"
#include "core/typednumber.h"
#include "formats/export.h"
#include "formats/gsiimport.h"
#include "formats/ldbfile.h"
#include "formats/networkfile.h"
#include "formats/networkworkbook.h"
#include "ui/printout.h"

namespace kovanta {

namespace {

// The exit codes: 0 when every check holds (and after --help), 1 when the network was evaluated
// but some check fails, and 2 for usage errors, unreadable sources and unwritable outputs.
constexpr int kAllHold = 0;
constexpr int kCheckFails = 1;
constexpr int kCannotRun = 2;

void Write(FILE* stream, const QString& text) {
    WriteBytes(stream, text.toUtf8());
}

QString Usage() {
    return QStringLiteral(
        "使い方: kovanta network SOURCE... --fix NAME=H [--fix NAME=H ...]\n"
        "            (--class 1|2|3|4|簡易 | --sigma-mm C) [--weight distance|setups]\n"
        "            [--exclude N,...] [--known-allowance-mm C]\n"
        "            [--heights OUT.csv] [--lines OUT.csv] [--report OUT.xlsx|OUT.pdf]\n"
        "水準網の往復差・環閉合差を点検し、最小二乗法で平均計算します。\n"
        "  SOURCE                 路線: FILE.gsi（全路線）, FILE.gsi:7,8（選んだ路線）,\n"
        "                         BOOK.ldb@S（野帳一冊、S は路線長 km。省くと距離なし）,\n"
        "                         NET.csv（始点,終点,高低差(m),距離(km)[,器械点数]）\n"
        "                         路線には与えた順に 1 から番号を付けます\n"
        "  --fix NAME=H           固定点とその標高 (m)。一つ以上\n"
        "  --class N              水準測量の級: 往復差・環閉合差の許容範囲、単位重量当たりの\n"
        "                         標準偏差の制限 (1級 2, 2級 5, 3級 10, 4級 20, 簡易 40 mm)\n"
        "  --sigma-mm C           単位重量当たりの標準偏差 (mm/√km、器械点数の重みでは\n"
        "                         mm/√器械点)。χ² 検定と残差の検定 (w) に使い、級の値に代わる\n"
        "  --weight W             重み: distance（1/S、既定）か setups（1/器械点数）\n"
        "  --exclude N,...        平均計算と点検から除く路線の番号\n"
        "  --known-allowance-mm C 既知点間の閉合差の許容範囲 (C mm√S)。省くと判定しない\n"
        "  --heights OUT.csv      点名,標高(m),標準偏差(mm)\n"
        "  --lines OUT.csv        路線ごとの観測値・調整高低差・残差・w・判定\n"
        "  --report OUT.xlsx      Excel ブック（シート 路線, 往復差, 環, 成果）\n"
        "  --report OUT.pdf       報告書（画面の PRINT と同じ）\n"
        "終了コード: 0 すべて合格, 1 不合格の点検あり（往復差、環、σ₀、過大誤差の疑い、\n"
        "            固定点につながらない部分）, 2 入力を読めない・出力を書けない・使い方の誤り\n");
}

// UsageError adds the full usage text after the reason; Failure, for input and output problems,
// gives the reason alone. Both return 2.
int UsageError(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta network: ") + reason + u'\n' + Usage());
    return kCannotRun;
}

int Failure(const QString& reason) {
    Write(stderr, QStringLiteral("kovanta network: ") + reason + u'\n');
    return kCannotRun;
}

// Extensions match in any case, so "NET.CSV" or "REPORT.PDF" count.
bool EndsWith(const QString& path, QLatin1StringView extension) {
    return path.endsWith(extension, Qt::CaseInsensitive);
}

// A figure given on the command line; the reason when it is not one.
// Read as every verb reads a number typed on the command line: full-width digits as digits.
QString ReadFigure(const QString& text, const QString& option, bool positive, Decimal* out) {
    // The checks run in order: a parse failure comes first, then zero is refused when a positive
    // figure is required, then any negative value. With positive false, "0" passes and "-1" fails.
    // *out has been written even when a reason is returned.
    if (ReadTypedNumber(text, out) != TypedNumber::Ok)
        return QStringLiteral("%1 の値「%2」は数値ではありません").arg(option, text);
    if (positive && out->Sign() <= 0)
        return QStringLiteral("%1 の値「%2」は 0 より大きい数値にしてください").arg(option, text);
    if (out->Sign() < 0)
        return QStringLiteral("%1 の値「%2」は 0 以上の数値にしてください").arg(option, text);
    return {};
}

// The lines of one source, added to lines; the reason when it cannot be read.
QString ReadSource(const QString& source, std::vector<NetworkLine>* lines, QStringList* read) {
    // The form of the source picks the reader. A .csv suffix means a network file. A name ending
    // in .ldb, optionally followed by @length, means one field book. Everything else is read as a
    // GSI file, optionally with a colon and a list of line numbers.
    NetworkFileResult got;
    QString path = source;
    if (EndsWith(source, QLatin1StringView(".csv"))) {
        got = ReadNetworkFile(path);
    } else if (const qsizetype at = source.lastIndexOf(u'@');
               EndsWith(source, QLatin1StringView(".ldb")) ||
               (at > 0 && EndsWith(source.left(at), QLatin1StringView(".ldb")))) {
        std::optional<Decimal> length;
        // A plain "BOOK.ldb" leaves length empty, and the line then has no distance.
        if (!EndsWith(source, QLatin1StringView(".ldb"))) {
            path = source.left(at);
            Decimal value;
            // The length must be greater than zero. "BOOK.ldb@0" and "BOOK.ldb@x" both stop the
            // command.
            if (const QString bad = ReadFigure(
                    source.mid(at + 1), QStringLiteral("%1 の路線長").arg(path), true, &value);
                !bad.isEmpty())
                return bad;
            length = value;
        }
        LdbOpenResult opened = OpenLevelDatabase(path);
        // A book cut short would give a wrong height difference with nothing to show it.
        if (!opened.HasRecords() || opened.status != LdbOpenStatus::Opened)
            return opened.message;
        if (!opened.warning.isEmpty())
            Write(stderr, opened.warning + u'\n');
        FieldBook book;
        book.TakeRows(std::move(opened.cells));
        QString error;
        const std::optional<NetworkLine> line =
            NetworkLineOfBook(book, QFileInfo(path).fileName(), length, &error);
        if (!line)
            return error;
        got.lines.push_back(*line);
    } else {
        // FILE.gsi or FILE.gsi:7,8
        static const QRegularExpression chosen(QStringLiteral("^(.+):([0-9]+(,[0-9]+)*)$"));
        std::vector<int> numbers;
        if (const QRegularExpressionMatch m = chosen.match(source);
            m.hasMatch() && !QFileInfo::exists(source)) {
            path = m.captured(1);
            for (const QString& n : m.captured(2).split(u',')) numbers.push_back(n.toInt());
        }
        const GsiFile gsi = ReadGsiFile(path);
        if (!gsi.Ok())
            return QStringLiteral("%1: %2").arg(path, gsi.problem.Message());
        got = NetworkLinesOfGsi(gsi, QFileInfo(path).fileName(), numbers);
    }
    if (!got.Ok())
        return got.error;
    *read << path;
    // Lines are appended in the order the sources were given. This order is the 1-based numbering
    // that --exclude and the report use.
    lines->insert(lines->end(), std::make_move_iterator(got.lines.begin()),
                  std::make_move_iterator(got.lines.end()));
    return {};
}

// Writes a table as CSV; the reason when it could not be written.
QString WriteCsv(const QString& path, const CellTable& table) {
    // Both CSV outputs are always UTF-8 with a BOM; this verb has no encoding option.
    const ExportResult result = ExportCsv(path, table, CsvEncoding::Utf8WithBom);
    return result.Ok() ? QString() : QStringLiteral("%1: %2").arg(path, result.message);
}

}  // namespace

int RunNetworkCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption fix(QStringLiteral("fix"), {}, QStringLiteral("NAME=H"));
    const QCommandLineOption weight(QStringLiteral("weight"), {}, QStringLiteral("W"));
    const QCommandLineOption levellingClass(QStringLiteral("class"), {}, QStringLiteral("N"));
    const QCommandLineOption sigmaMm(QStringLiteral("sigma-mm"), {}, QStringLiteral("C"));
    const QCommandLineOption exclude(QStringLiteral("exclude"), {}, QStringLiteral("N,..."));
    const QCommandLineOption knownAllowance(QStringLiteral("known-allowance-mm"), {},
                                            QStringLiteral("C"));
    const QCommandLineOption heights(QStringLiteral("heights"), {}, QStringLiteral("OUT.csv"));
    const QCommandLineOption lines(QStringLiteral("lines"), {}, QStringLiteral("OUT.csv"));
    const QCommandLineOption report(QStringLiteral("report"), {}, QStringLiteral("OUT.xlsx"));
    parser.addOptions({help, fix, weight, levellingClass, sigmaMm, exclude, knownAllowance, heights,
                       lines, report});
    // parse() takes the program's name first, so one is put in front of the verb's arguments.
    if (!parser.parse(QStringList{QStringLiteral("kovanta network")} + arguments))
        return UsageError(ParserErrorText(parser, arguments, QStringLiteral("network")));
    if (parser.isSet(help)) {
        Write(stdout, Usage());
        return kAllHold;
    }
    const QStringList sources = parser.positionalArguments();
    if (sources.isEmpty())
        return UsageError(QStringLiteral("路線のファイル (SOURCE) を指定してください"));
    // These options may appear only once. --fix and --exclude may repeat. "--class 2 --class 3"
    // reports that --class was given 2 times.
    for (const QCommandLineOption* once :
         {&weight, &levellingClass, &sigmaMm, &knownAllowance, &heights, &lines, &report}) {
        if (parser.values(*once).size() > 1)
            return UsageError(QStringLiteral("--%1 が %2 回指定されています")
                                  .arg(once->names().constFirst())
                                  .arg(parser.values(*once).size()));
    }

    NetworkInput input;
    if (parser.isSet(weight)) {
        // Trimmed and lower-cased, so " Setups" counts. "distance" leaves the input's own
        // weighting unchanged; only "setups" sets it.
        const QString w = parser.value(weight).trimmed().toLower();
        if (w == u"setups")
            input.weighting = NetworkWeighting::SetUps;
        else if (w != u"distance")
            return UsageError(QStringLiteral("--weight は distance か setups にしてください: %1")
                                  .arg(parser.value(weight)));
    }
    // At least one of the two is required. Both may be given, and then both are stored on the
    // input.
    if (!parser.isSet(levellingClass) && !parser.isSet(sigmaMm))
        return UsageError(QStringLiteral(
            "--class（水準測量の級）か --sigma-mm（単位重量当たりの標準偏差）を指定してください"));
    if (parser.isSet(levellingClass)) {
        const std::optional<LevellingClass> c = ParseLevellingClass(parser.value(levellingClass));
        if (!c)
            return UsageError(
                QStringLiteral("--class は 1, 2, 3, 4, 簡易 のどれかにしてください: %1")
                    .arg(parser.value(levellingClass)));
        input.levellingClass = *c;
    }
    if (parser.isSet(sigmaMm)) {
        Decimal value;
        if (const QString bad =
                ReadFigure(parser.value(sigmaMm), QStringLiteral("--sigma-mm"), true, &value);
            !bad.isEmpty())
            return UsageError(bad);
        // The unit-weight deviation must be greater than zero.
        input.sigmaMm = value;
    }
    if (parser.isSet(knownAllowance)) {
        Decimal value;
        if (const QString bad = ReadFigure(parser.value(knownAllowance),
                                           QStringLiteral("--known-allowance-mm"), false, &value);
            !bad.isEmpty())
            return UsageError(bad);
        // The known-point allowance may be zero but not negative.
        input.knownAllowanceMm = value;
    }
    for (const QString& given : parser.values(fix)) {
        // The last '=' splits the text, so a name may itself contain '='. "A=1=12.5" gives name
        // "A=1" and height 12.5. A result of -1 (no '=') or 0 (an empty name) is refused.
        const qsizetype equals = given.lastIndexOf(u'=');
        if (equals <= 0)
            return UsageError(
                QStringLiteral("--fix は 点名=標高 の形にしてください: %1").arg(given));
        NetworkFixedPoint point{given.left(equals), {}};
        // The height may have any sign and is read like every typed number, full-width digits
        // included.
        if (ReadTypedNumber(given.mid(equals + 1), &point.height) != TypedNumber::Ok)
            return UsageError(QStringLiteral("--fix %1 の標高「%2」は数値ではありません")
                                  .arg(point.name, given.mid(equals + 1)));
        input.fixedPoints.push_back(point);
    }
    if (input.fixedPoints.empty())
        return UsageError(QStringLiteral("固定点を --fix 点名=標高 で一つ以上指定してください"));
    std::vector<int> excluded;
    // Each --exclude may list several numbers, and repeated options add up. A number given twice
    // just marks the same line twice.
    for (const QString& list : parser.values(exclude)) {
        for (const QString& n : list.split(u',')) {
            bool ok = false;
            // Each item is trimmed, so "1, 3" works. Zero, negative and non-numeric items are
            // refused.
            const int number = n.trimmed().toInt(&ok);
            if (!ok || number < 1)
                return UsageError(
                    QStringLiteral("--exclude には路線の番号を , で区切って指定してください: %1")
                        .arg(list));
            excluded.push_back(number);
        }
    }
    // When --report is absent the value is empty, so pdfReport is false and the extension test is
    // skipped.
    const QString reportPath = parser.value(report);
    const bool pdfReport = EndsWith(reportPath, QLatin1StringView(".pdf"));
    if (parser.isSet(report) && !pdfReport && !EndsWith(reportPath, QLatin1StringView(".xlsx")))
        return UsageError(
            QStringLiteral("--report の拡張子は .xlsx か .pdf にしてください: %1").arg(reportPath));

    QStringList read;
    // The first source that cannot be read ends the command with its reason and exit code 2. Lines
    // read from earlier sources are dropped.
    for (const QString& source : sources)
        if (const QString bad = ReadSource(source, &input.lines, &read); !bad.isEmpty())
            return Failure(bad);
    // The range can only be checked once every source is read, since the count depends on all of
    // them. With 3 lines, "--exclude 4" is refused with the range 1〜3.
    for (int number : excluded) {
        if (number > static_cast<int>(input.lines.size()))
            return UsageError(
                QStringLiteral("--exclude の路線 %1 はありません（路線は 1〜%2 です）")
                    .arg(number)
                    .arg(input.lines.size()));
        // Line numbers start at 1, so line N sits at index N-1.
        input.lines[static_cast<size_t>(number - 1)].excluded = true;
    }

    // Every output a file of its own, and none of them a file read.
    QStringList outputs;
    for (const QCommandLineOption* option : {&heights, &lines, &report}) {
        if (!parser.isSet(*option))
            continue;
        // Canonical paths resolve links, so an existing output reached by another name or link
        // still matches an input. An output that does not exist yet cannot be one of them.
        const QFileInfo out(parser.value(*option));
        for (const QString& in : read)
            if (out.exists() && QFileInfo(in).canonicalFilePath() == out.canonicalFilePath())
                return Failure(QStringLiteral("書き込み先が読み込むファイルと同じです: %1")
                                   .arg(parser.value(*option)));
        // Cleaned absolute paths catch two options naming one file in different spellings, such as
        // "out.csv" and "./out.csv".
        const QString absolute = QDir::cleanPath(out.absoluteFilePath());
        if (outputs.contains(absolute))
            return UsageError(QStringLiteral("同じファイルに二つの出力を書くことはできません: %1")
                                  .arg(parser.value(*option)));
        outputs << absolute;
    }

    const NetworkResult result = EvaluateNetwork(input);
    // All of the network's errors are printed, one per line, with exit code 2.
    if (!result.Ok())
        return Failure(result.Errors().join(u'\n'));
    // The report goes to standard output before any file is written. A later write failure
    // therefore still ends with 2 after the report has been printed.
    Write(stdout, NetworkReportText(result));
    if (parser.isSet(heights))
        if (const QString bad = WriteCsv(parser.value(heights), NetworkHeightTable(result));
            !bad.isEmpty())
            return Failure(bad);
    if (parser.isSet(lines))
        if (const QString bad = WriteCsv(parser.value(lines), NetworkLineTable(result));
            !bad.isEmpty())
            return Failure(bad);
    // The PDF is the same report text, split into lines.
    if (parser.isSet(report) && pdfReport) {
        // The report as the window prints it.
        if (const QString bad = WriteLinesPdf(reportPath, QStringLiteral("水準網平均"),
                                              NetworkReportText(result).split(u'\n'));
            !bad.isEmpty())
            return Failure(QStringLiteral("%1: %2").arg(reportPath, bad));
    } else if (parser.isSet(report)) {
        // The workbook is also given the list of source paths that were read.
        if (const ExportResult written = ExportNetworkWorkbook(reportPath, result, read);
            !written.Ok())
            return Failure(QStringLiteral("%1: %2").arg(reportPath, written.message));
    }
    // 1 means at least one check failed, even though every requested output was written.
    return result.AllHold() ? kAllHold : kCheckFails;
}

}  // namespace kovanta
