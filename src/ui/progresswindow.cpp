#include "ui/progresswindow.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

#include "ui/windowmanager.h"

namespace kovanta {

namespace {

constexpr int kSteps = 1000;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, QString label)
    : parent_(parent), label_(std::move(label)) {}

void ProgressWindow::RunOnWorker(const std::function<void(const WorkProgress&)>& work) {
    // The caller waits below until the worker has returned, so work may refer to its locals.
    QFuture<void> future = QtConcurrent::run([&work](QPromise<void>& promise) {
        promise.setProgressRange(0, kSteps);
        work([&promise](qsizetype done, qsizetype total) {
            if (total > 0)
                promise.setProgressValue(
                    int(std::clamp<qint64>(qint64(done) * kSteps / total, 0, kSteps)));
            return !promise.isCanceled();
        });
    });

    QFutureWatcher<void> watcher;
    std::unique_ptr<QProgressDialog> dialog;
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        dialog =
            std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, kSteps, parent_);
        dialog->setWindowTitle(QStringLiteral("Kovanta"));
        // As every dialog: nothing to minimise or enlarge.
        dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
        AskForTitleBar(*dialog, TitleBar::CloseOnly);
        // Modal, so nothing else can be clicked while the work goes on.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setValue(watcher.progressValue());
        QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, dialog.get(),
                         &QProgressDialog::setValue);
        QObject::connect(dialog.get(), &QProgressDialog::canceled, &watcher, [&] {
            cancelled_ = true;
            watcher.cancel();
        });
        dialog->show();
        shown_ = true;
        // Wait again with user input let through, now that only the window can take it.
        loop.quit();
    });
    watcher.setFuture(future);
    delay.start(kDelayMs);
    while (!future.isFinished()) {
        // Before the window is up only painting goes on; clicks wait for the work to end.
        loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    future.waitForFinished();
    delay.stop();
}

}  // namespace kovanta
