// File helpers every test may use, GUI or not.
#pragma once

#include <QByteArray>
#include <QString>

namespace kovanta::test {

// Folder of the checked-in test files.
inline QString DataDir() {
    return QStringLiteral(KOVANTA_TEST_DATA);
}

// A file's bytes, or "<unreadable>".
QByteArray ReadAll(const QString& path);
// Writes bytes as the whole file; false when that failed.
bool WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace kovanta::test
