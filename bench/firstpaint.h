// For the programs procbench starts: once the window of the given object name has been painted
// for the first time, print the monotonic clock (nanoseconds, one line on stdout) and leave the
// event loop. procbench reads the line and takes the time from its own fork to it. The filter
// watches the whole application, so it can be set up before the window exists (a window may be
// painted while it is being shown).
#pragma once

#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace kovanta::bench {

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QString windowName) : window_(std::move(windowName)) {
        QCoreApplication::instance()->installEventFilter(this);
        // A window that never paints is a failure, not a hang.
        QTimer::singleShot(30000, this, [] { QCoreApplication::exit(2); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && watched->objectName() == window_) {
            seen_ = true;
            // Queued, so that the rest of the window is painted and flushed first.
            QMetaObject::invokeMethod(this, &FirstPaint::Report, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString window_;
    bool seen_ = false;
};

}  // namespace kovanta::bench
