#include "screens/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "screens/openjob.h"
#include "screens/recovery.h"
#include "ui/dialogs.h"
#include "ui/formsengine.h"
#include "ui/windowmanager.h"

namespace kovanta {

Program::Program(DialogInterface* dialogs)
    : ownDialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>()),
      dialogs_(dialogs ? dialogs : ownDialogs_.get()) {
    InstallLook();
}

Program::~Program() {
    recovery_.reset();
    for (auto& window : windows_) delete window.data();
    for (auto& screen : screens_) delete screen.data();
}

void Program::Start() {
    Show(ScreenId::Splash);
}

void Program::StartWithFile(const QString& path) {
    const QString full =
        path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!OpenJobFile(*this, full, nullptr)) {
        Show(ScreenId::Main);
        // A network opened from the file stays in front of the main screen shown after it.
        for (const auto& window : windows_) {
            if (window) {
                window->raise();
                window->activateWindow();
            }
        }
    }
}

// While a job runs, every other screen (the entry screens, the finish screen, the question) is
// a transient of the field book: window managers keep it in front, so a click on the book never
// hides what is being typed.
void Program::KeepInFrontOfFieldBook(Form& form) {
    Form* book = Loaded(ScreenId::FieldBook);
    if (!book || &form == book || form.Id() == ScreenId::Notice)
        return;
    KeepInFrontOf(form, *book);
}

Form* Program::Show(ScreenId id) {
    if (ended_)
        return nullptr;
    QPointer<Form>& slot = screens_[static_cast<size_t>(id)];
    if (!slot) {
        Form* form = CreateScreen(id, *this);
        slot = form;
        form->Load();
        if (slot != form)
            return slot;  // the load handler unloaded its own screen
        form->show();
        KeepInFrontOfFieldBook(*form);  // after show, which takes back what Qt did not set
        FocusFirstControl(*form);
        if (recovery_)
            recovery_->ScreenShown(id);
        Q_EMIT Shown(id, form);
    }
    slot->raise();
    slot->activateWindow();
    // A job left behind is offered at the first main screen of the run, whether it follows the
    // splash, a file opened from the file manager, or a file that could not be read.
    if (id == ScreenId::Main && recovery_ && !leftJobsOffered_) {
        leftJobsOffered_ = true;
        Form* main = slot;
        recovery_->OfferLeftJobs(main);
    }
    return slot;
}

namespace {

// The window goes at once; the widgets are deleted once the running handler has returned.
void Discard(Form* form) {
    for (QTimer* timer : form->findChildren<QTimer*>()) timer->stop();
    form->hide();
    form->deleteLater();
}

}  // namespace

void Program::Unload(ScreenId id) {
    QPointer<Form>& slot = screens_[static_cast<size_t>(id)];
    if (!slot)
        return;
    Form* form = slot;
    slot.clear();
    Discard(form);
    // The field book screen goes only when the job is closed in the normal flow.
    if (id == ScreenId::FieldBook && recovery_)
        recovery_->EndJob();
}

void Program::End() {
    if (ended_)
        return;
    ended_ = true;
    for (auto& slot : screens_) {
        if (!slot)
            continue;
        Form* form = slot;
        slot.clear();
        Discard(form);
    }
    for (auto& window : windows_) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    windows_.clear();
    Q_EMIT Ended();
}

bool Program::JobChangedSinceSaved() const {
    if (!saved_)
        return false;
    const CellTable& now = book_.Cells();
    if (now.Rows() != saved_->Rows())
        return true;
    for (qsizetype row = 0; row < now.Rows(); ++row)
        for (int col = 0; col < now.Columns(); ++col)
            if (now.Cell(row, col) != saved_->Cell(row, col))
                return true;
    return false;
}

void Program::JobSaved(const CellTable& cells) {
    saved_ = cells;
}

void Program::KeepWindow(QWidget* window) {
    windows_.removeAll(nullptr);
    windows_ << window;
}

bool Program::IsLoaded(ScreenId id) const {
    return !screens_[static_cast<size_t>(id)].isNull();
}

Form* Program::Loaded(ScreenId id) const {
    return screens_[static_cast<size_t>(id)];
}

void Program::EnableRecovery(const QString& folder) {
    recovery_ = std::make_unique<JobRecovery>(*this, folder);
}

void Program::MsgBox(const QString& text, QWidget* parent) {
    if (messageHolds_ > 0) {
        heldMessages_.append({text, parent});
        return;
    }
    dialogs_->MessageBox(parent, text);
}

void Program::ReleaseMessages() {
    if (messageHolds_ == 0 || --messageHolds_ > 0)
        return;
    while (!heldMessages_.isEmpty() && messageHolds_ == 0) {
        const HeldMessage held = heldMessages_.takeFirst();
        // A screen closed meanwhile leaves its message without a parent rather than lost.
        dialogs_->MessageBox(held.parent.data(), held.text);
    }
}

}  // namespace kovanta
