#include "ui/progresswindow.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace kovanta {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& label)
    : parent_(parent), label_(label) {
    clock_.start();
}

ProgressWindow::~ProgressWindow() = default;

bool ProgressWindow::Update(qsizetype done, qsizetype total) {
    const qint64 now = clock_.elapsed();
    if (now - lastPump_ < 50)
        return !cancelled_;
    lastPump_ = now;
    if (!dialog_ && now >= kDelayMs) {
        dialog_ =
            std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, 1000, parent_);
        dialog_->setWindowTitle(QStringLiteral("Kovanta"));
        // Modal, so nothing else can be clicked while the work goes on.
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }
    if (dialog_) {
        const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
        dialog_->setValue(std::clamp(permille, 0, 1000));
        QCoreApplication::processEvents();
        if (dialog_->wasCanceled())
            cancelled_ = true;
    } else {
        // Before the window is up only painting goes on; clicks wait for the work to end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return !cancelled_;
}

}  // namespace kovanta
