/*
 * Starts the built program as a child process with no display variables and a C.UTF-8 locale, then
 * applies the caller's environment changes. It optionally writes standard input, redirects
 * standard output to a file or a reader-less pipe, and waits for the result. It returns the exit
 * code and both output streams, or only an error text when the run fails.
 */
#include "childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace kovanta::test {

ProcessRun RunKovanta(const QStringList& arguments, const ProcessOptions& options) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // Applied after the defaults, so an option can replace LANG or remove any variable.
    for (const auto& [name, value] : options.environment) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process.setProcessEnvironment(env);
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile);
    // The reading end is closed before the program starts, so its first write meets no reader
    // however fast it is.
    int pipe[2] = {-1, -1};
    if (options.stdoutClosedPipe) {
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return {};
        ::close(pipe[0]);
        const int writeEnd = pipe[1];
        // Runs in the child before the program is executed: the pipe's write end becomes standard
        // output, and SIGPIPE is reset to its default.
        process.setChildProcessModifier([writeEnd] {
            ::dup2(writeEnd, STDOUT_FILENO);
            ::signal(SIGPIPE, SIG_DFL);
        });
    }
    process.start(QStringLiteral(KOVANTA_BINARY), arguments);
    // The parent's copy of the write end is closed once the child holds its own.
    if (pipe[1] >= 0)
        ::close(pipe[1]);
    if (!options.input.isEmpty())
        process.write(options.input);
    // Always closed, so the program sees end of input even when none was given.
    process.closeWriteChannel();
    ProcessRun run;
    // On a timeout or crash the child is killed and reaped, and exitCode stays -1.
    if (!process.waitForFinished(options.timeoutMs) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not finish normally: ") +
                  QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace kovanta::test
