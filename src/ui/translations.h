// Qt's own texts (dialog buttons, the file and print dialogs) in the user's language.
#pragma once

#include <QLocale>

namespace kovanta {

// Installs Qt's translations for locale into the running application; true when a translation
// for it was found (none is needed for English). Call once, after the application object exists.
bool InstallQtTranslations(const QLocale& locale = QLocale());

}  // namespace kovanta
