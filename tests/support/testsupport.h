// Helpers shared by the tests.
#pragma once

#include <QString>

namespace kovanta::test {

// Folder of the checked-in test files.
inline QString DataDir() { return QStringLiteral(KOVANTA_TEST_DATA); }

}  // namespace kovanta::test
