// Progress for long work done on the user-interface thread (opening, saving or printing a big
// field book): the window appears only when the work takes a while, keeps every screen painted,
// and lets the user cancel.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace kovanta {

class ProgressWindow {
  public:
    ProgressWindow(QWidget* parent, const QString& label);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Reports progress; false once the user has cancelled. Cheap enough to call often.
    bool Update(qsizetype done, qsizetype total);
    bool Cancelled() const { return cancelled_; }
    // Whether the window has been shown (the work took long enough).
    bool Shown() const { return dialog_ != nullptr; }

    // Delay before the window appears, in ms.
    static constexpr int kDelayMs = 400;

  private:
    QWidget* parent_;
    QString label_;
    QElapsedTimer clock_;
    qint64 lastPump_ = 0;
    bool cancelled_ = false;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace kovanta
