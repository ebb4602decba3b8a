// The system's error numbers told in Japanese, the program's one language: a message never ends
// in the C library's English ("Permission denied", "No space left on device").
#pragma once

#include <QString>

namespace kovanta {

// A short text for errno value error, without a closing point: 「書き込む権限がありません」. A
// number outside the small table is told with its number, so that it can still be looked up.
QString SystemErrorText(int error);

// The errno of opening path for reading, 0 when it opens. Asked after a QFile failed to open or
// read, whose own error text is English.
int ReadErrorOf(const QString& path);

}  // namespace kovanta
