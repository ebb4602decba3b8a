#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace kovanta {

namespace {

// Texts of Qt's print dialog that Qt's Japanese catalogue (6.4) leaves untranslated, so that the
// dialog would show "Pages" beside 印刷範囲 and 全てのページ. Answered after the catalogue has
// had its say, in its words (長辺綴じ, 印刷部数).
class MissingPrintTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (!context || !sourceText)
            return {};
        for (const Text& t : kTexts)
            if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.japanese);
        return {};
    }

  private:
    struct Text {
        const char* context;
        const char* source;
        const char* japanese;
    };
    static constexpr Text kTexts[] = {
        {"QPrintSettingsOutput", "Pages", "ページ指定"},
        {"QPrintSettingsOutput",
         "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
         "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         "ページまたは範囲をカンマで区切って指定します。範囲は二つの数をハイフンでつないで指定"
         "します。例: 3,5-7,9 はページ 3, 5, 6, 7, 9 を印刷します。"},
        {"QPrintSettingsOutput", "Double Sided Printing", "両面印刷"},
        {"QPrintSettingsOutput", "Long side binding", "長辺綴じ"},
        {"QPrintSettingsOutput", "Short side binding", "短辺綴じ"},
        {"QPrintSettingsOutput", "Off", "オフ"},
        {"QPrintDialog",
         "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, "
         "'-' to define ranges and make sure ranges do not intersect with each other.",
         "%1 は正しい書き方ではありません。範囲とページは「,」で区切り、範囲は「-」で指定して、"
         "範囲どうしが重ならないようにしてください。"},
        {"QPrintDialog", "Invalid Pages Definition", "ページの指定が正しくありません"},
        {"QPrintDialog", "Duplex Settings Conflicts", "両面印刷の設定の矛盾"},
        {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
         "両面印刷の設定に矛盾があります。修正しますか?"},
        {"QPrintPropertiesDialog", "Advanced Option Conflicts", "詳細オプションの矛盾"},
        {"QPrintPropertiesDialog", "Page Setup Conflicts", "ページ設定の矛盾"},
        {"QPrintPropertiesDialog",
         "There are conflicts in page setup options. Do you want to fix them?",
         "ページ設定のオプションに矛盾があります。修正しますか?"},
        {"QPrintPropertiesDialog",
         "There are conflicts in some advanced options. Do you want to fix them?",
         "詳細オプションの一部に矛盾があります。修正しますか?"},
        {"QPrintPropertiesWidget", "Advanced", "詳細"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
         "オプションの一部に矛盾があります。修正してください。"},
        {"Print Device Input Slot", "Automatic", "自動"},
        {"Print Device Output Bin", "Automatic", "自動"},
        {"QCupsPrinterSupport", "Authentication Needed", "認証が必要です"},
        {"QCupsPrinterSupport", "Authentication needed to use %1 on %2.",
         "%2 の %1 を使うには認証が必要です。"},
        {"QCupsPrinterSupport", "Authentication needed to use %1.",
         "%1 を使うには認証が必要です。"},
        {"QCupsPrinterSupport", "Password:", "パスワード:"},
        {"QCupsPrinterSupport", "Username:", "ユーザー名:"},
    };
};

}  // namespace

bool InstallQtTranslations(const QLocale& locale) {
    // "qt" is the catalogue that loads every module's (qtbase: buttons, file and print dialogs).
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        // Installed last, asked first; it answers only for what the catalogue lacks.
        if (locale.language() == QLocale::Japanese)
            QCoreApplication::installTranslator(
                new MissingPrintTexts(QCoreApplication::instance()));
        return true;
    }
    delete translator;
    return false;
}

}  // namespace kovanta
