#include "app/kovanta.h"

#include <signal.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/commands.h"
#include "app/output.h"
#include "formats/journal.h"
#include "screens/program.h"
#include "ui/translations.h"

namespace kovanta {

namespace {

const QString kCheckVerb = QStringLiteral("check");
const QString kExportVerb = QStringLiteral("export");
const QString kImportVerb = QStringLiteral("import");
const QString kCompareVerb = QStringLiteral("compare");
const QString kNetworkVerb = QStringLiteral("network");

bool IsVerb(const QString& word) {
    return word == kCheckVerb || word == kExportVerb || word == kImportVerb ||
           word == kCompareVerb || word == kNetworkVerb;
}

void Print(std::FILE* stream, const QString& text) {
    WriteBytes(stream, text.toLocal8Bit());
}

// Written out rather than Qt's generated help, whose headings and option texts are English.
QString HelpText() {
    return QStringLiteral(
        "使い方: kovanta [FILE.ldb]\n"
        "\n"
        "Kovanta: 器械高法による水準測量の野帳です。\n"
        "ファイル名を付けると、その水準データベースファイル（または Leica GSI ファイルの路線）を\n"
        "ビューアで開いて始まります。\n"
        "\n"
        "コマンド（画面は要りません）:\n"
        "  kovanta export FILE.ldb OUT.csv [--encoding cp932]\n"
        "  kovanta export FILE.ldb OUT.xlsx\n"
        "  kovanta check FILE.ldb [オプション]\n"
        "  kovanta compare FORWARD.ldb BACK.ldb --length-km S (--class N | --allowance-mm C)\n"
        "  kovanta import FILE.gsi OUT.ldb [--line N] [--start-gh H]\n"
        "  kovanta import FILE.gsi --list\n"
        "  kovanta network SOURCE... --fix NAME=H (--class N | --sigma-mm C) [オプション]\n"
        "各コマンドのオプションは --help を付けて表示します。コマンドと同じ名前のファイルは\n"
        "パスで指定してください（./export）。「-」で始まる名前のファイルは -- の後に書きます。\n"
        "\n"
        "  -h, --help       この説明を表示する\n"
        "  -v, --version    版を表示する\n");
}

void SetUpParser(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), {}, QStringLiteral("[FILE.ldb]"));
    // Qt's own window options, taken by QApplication itself; "-display :1" keeps working.
    for (const char* name : {"platform", "display", "style", "stylesheet", "geometry",
                             "qwindowgeometry", "qwindowtitle", "platformtheme", "plugin"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);
    // Qt's style of single-dash words ("-platform"), and everything after a command is the
    // command's own.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

int UsageError(const QString& problem) {
    Print(stderr, QStringLiteral("kovanta: %1\n使い方: kovanta [FILE.ldb]\n"
                                 "        kovanta export FILE.ldb OUT.csv|OUT.xlsx "
                                 "[--encoding cp932]\n"
                                 "        kovanta check FILE.ldb [オプション]\n"
                                 "        kovanta compare FORWARD.ldb BACK.ldb [オプション]\n"
                                 "        kovanta import FILE.gsi OUT.ldb [--line N] "
                                 "[--start-gh H]\n"
                                 "        kovanta network SOURCE... --fix NAME=H "
                                 "[オプション]\n"
                                 "詳しくは kovanta --help\n")
                      .arg(problem));
    return 2;
}

// Everything that needs no window: help, version, the commands and usage errors.
int RunCommandLine(int argc, char* argv[], QCommandLineParser& parser, bool parsed) {
    // A report drawn as a PDF needs the print font, so a GUI application, on the platform that
    // draws off the screen: still no display.
    const QStringList given = parser.positionalArguments();
    const bool draws = parsed && given.value(0) == kNetworkVerb &&
                       std::any_of(given.begin(), given.end(), [](const QString& a) {
                           return a.endsWith(QLatin1StringView(".pdf"), Qt::CaseInsensitive);
                       });
    std::unique_ptr<QCoreApplication> app;
    if (draws) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("kovanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOVANTA_VERSION));
    if (!parsed)
        return UsageError(ParserErrorText(parser, QCoreApplication::arguments(), QString()));
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && IsVerb(positional.first())) {
        const QStringList rest = positional.mid(1);
        if (positional.first() == kCheckVerb)
            return RunCheckCommand(rest);
        if (positional.first() == kCompareVerb)
            return RunCompareCommand(rest);
        if (positional.first() == kNetworkVerb)
            return RunNetworkCommand(rest);
        return positional.first() == kExportVerb ? RunExportCommand(rest) : RunImportCommand(rest);
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, HelpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        Print(stdout, QStringLiteral("kovanta %1\n").arg(QStringLiteral(KOVANTA_VERSION)));
        return 0;
    }
    return UsageError(
        QStringLiteral("開けるファイルは一度に一つです:「%1」と「%2」が指定されました")
            .arg(positional.value(0), positional.value(1)));
}

int RunWithoutDisplay(int argc, char* argv[], QCommandLineParser& parser, bool parsed) {
    // A reader that went away (`kovanta check … | head -1`) must not end the command unseen with
    // the signal: the write fails instead, and the command says so and exits with 2.
    ::signal(SIGPIPE, SIG_IGN);
    return FinishOutput(RunCommandLine(argc, argv, parser, parsed));
}

// While the application object opens the display: Qt's platform plugin tells a display it cannot
// reach in English and then aborts. The program says so in Japanese instead and exits with 2, as
// for any other reason it cannot run.
QtMessageHandler qtMessages = nullptr;

void OpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        Print(stderr, QStringLiteral(
                          "kovanta: 画面（ディスプレイ）を開けないため、Kovanta のウィンドウを表示"
                          "できません。デスクトップの中で起動するか、環境変数 DISPLAY を確かめて"
                          "ください。\n画面の要らないコマンド（kovanta check, export, compare, "
                          "import, network）はこのまま使えます。\n"));
        std::_Exit(2);
    }
    // The plugin's own account of the failure comes just before it.
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0)
        return;
    if (qtMessages)
        qtMessages(type, context, message);
}

}  // namespace

int RunKovanta(int argc, char* argv[]) {
    // A file-size limit (ulimit -f) must not end the program in the middle of a job: the write
    // fails instead, and is told like a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // Decided before any application object exists, so that nothing but the program's own
    // windows ever needs a display.
    QCommandLineParser parser;
    SetUpParser(parser);
    const bool parsed = parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();
    const bool command = !positional.isEmpty() && IsVerb(positional.first());
    if (!parsed || command || parser.isSet(QStringLiteral("help")) ||
        parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version")) ||
        positional.size() > 1)
        return RunWithoutDisplay(argc, argv, parser, parsed);

    qtMessages = qInstallMessageHandler(OpeningDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    Program program;
    program.EnableRecovery(JournalFolder());
    QObject::connect(
        &program, &Program::Ended, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    if (positional.isEmpty())
        program.Start();
    else
        program.StartWithFile(positional.first());
    return QApplication::exec();
}

}  // namespace kovanta
