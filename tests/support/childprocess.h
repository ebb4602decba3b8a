// The built program run as a user runs it from a terminal: a child process with no display of any
// kind (a window it tried to open would end it at once), in a UTF-8 locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kovanta::test {

struct ProcessRun {
    int exitCode = -1;  // -1 when the program crashed or did not finish in time
    QString out;
    QString err;
};

struct ProcessOptions {
    // Extra environment (name, value); an empty value removes the variable.
    std::vector<std::pair<QString, QString>> environment;
    QByteArray input;    // written to the program's standard input, which is then closed
    QString stdoutFile;  // where standard output goes instead of the test (e.g. /dev/full)
    // Standard output is a pipe whose reading end is already closed, as in `kovanta … | true`
    // once true has ended; SIGPIPE as a shell leaves it (ending the process).
    bool stdoutClosedPipe = false;
    int timeoutMs = 300000;  // generous: the sanitizer build of a 200,000-row command is slow
};

ProcessRun RunKovanta(const QStringList& arguments, const ProcessOptions& options = {});

}  // namespace kovanta::test
