#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kovanta {

bool InstallQtTranslations(const QLocale& locale) {
    // "qt" is the catalogue that loads every module's (qtbase: buttons, file and print dialogs).
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

}  // namespace kovanta
