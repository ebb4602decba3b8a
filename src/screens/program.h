// The program object: the state shared by every screen during a run, the loaded screens, and
// the three shell operations (show, unload, end).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "core/fieldbook.h"
#include "screens/form.h"
#include "ui/progresswindow.h"

namespace kovanta {

class DialogInterface;
class JobRecovery;

class Program : public QObject {
    Q_OBJECT
  public:
    // dialogs: the dialogs to use; null for the real Qt dialogs.
    explicit Program(DialogInterface* dialogs = nullptr);
    ~Program() override;

    // Shared state of a run. Each book keeps its own name: opening a file into the viewer
    // never renames the running job, and a failed open renames nothing.
    QString JobName;  // the running job's name, as typed at START
    // The viewer's title: the full path of the file it shows, with the line for a line of a GSI
    // file ("…/day1.gsi（路線 2）"). A name to show, never a file: see ViewerSource.
    QString ViewerJobName;
    // Where the viewer's book came from.
    struct Source {
        enum class Kind { LevelDatabase, GsiLine };
        QString path;  // the file read, absolute
        Kind kind = Kind::LevelDatabase;
        int line = 0;  // GsiLine: the line's number in the file, from 1
    };
    Source ViewerSource;
    // The name that goes with book: ViewerJobName for the viewer's book, else JobName.
    const QString& JobNameOf(const FieldBook& book) const {
        return &book == &viewerBook_ ? ViewerJobName : JobName;
    }
    // The file SAVE proposes: the one a continued job came from, or a new file beside the
    // instrument's file for a line read from a GSI file; empty for a job typed from START, for
    // which SAVE proposes its name.
    QString JobFile;

    // Whether the running job's book is as it was last saved (or read from its file). A job
    // never saved has no such state: END then asks only whether to end.
    bool JobEverSaved() const { return saved_.has_value(); }
    bool JobChangedSinceSaved() const;
    // The book's cells as they now stand are in a file (saved, or read from it to go on with).
    void JobSaved(const CellTable& cells);
    // A new job, or one brought back without a file: nothing saved yet.
    void JobNotSaved() { saved_.reset(); }

    // The field book of the running job, with the instrument height and the station number
    // entry goes on from. Its row count is the next row to record.
    FieldBook& Book() { return book_; }
    const FieldBook& Book() const { return book_; }
    // The opened file the viewer shows.
    FieldBook& ViewerBook() { return viewerBook_; }
    const FieldBook& ViewerBook() const { return viewerBook_; }

    // Shows the splash: the program's first and only step at start.
    void Start();
    // Starts with the level database file at path in the viewer instead, read as OPEN reads it
    // (path made absolute, as the open dialog gives it). A file that cannot be read is said, and
    // the main screen shows instead.
    void StartWithFile(const QString& path);

    // Loads the screen from its definition and runs its load handler if it is not loaded, then
    // displays and activates it; a loaded screen is only brought to the front.
    Form* Show(ScreenId id);
    // Discards the screen with everything on it; nothing runs. Safe from the screen's own
    // handlers: the window disappears at once and is deleted when the handler has returned.
    void Unload(ScreenId id);
    // Ends the program at once: every screen is closed without running anything.
    void End();

    // Keeps a window of the program's own that belongs to no screen (the 水準網平均 window
    // opened from a file): it goes when the program ends, or with the program.
    void KeepWindow(QWidget* window);

    bool IsLoaded(ScreenId id) const;
    Form* Loaded(ScreenId id) const;
    template <class T>
    T* Loaded() const {
        return static_cast<T*>(Loaded(T::kId));
    }
    bool HasEnded() const { return ended_; }

    // The message box: text, OK only, no icon, caption "Kovanta". While messages are held (long
    // work is running), it is shown once they are released, in order.
    void MsgBox(const QString& text, QWidget* parent = nullptr);
    // Holds the messages asked for from now on (a failure reported by a timer while a save
    // runs) until the matching ReleaseMessages, so that no box opens in the middle of the work.
    // Nests.
    void HoldMessages() { ++messageHolds_; }
    void ReleaseMessages();

    // Runs long work (open, save, export, print) on a worker with the progress window over
    // parent, holding the messages asked for meanwhile; returns the work's result. work gets a
    // WorkProgress and must read only what it was given (a copy of the cells), never a screen.
    template <class Work>
    auto RunLongWork(QWidget* parent, const QString& label, Work&& work) {
        HoldMessages();
        ProgressWindow progress(parent, label);
        auto result = progress.Run(std::forward<Work>(work));
        ReleaseMessages();
        return result;
    }
    DialogInterface& Dialogs() { return *dialogs_; }

    // Turns on the recovery journal of running jobs, kept in folder; off until then, so that a
    // program built in a test touches no journal it did not ask for. Jobs left behind are
    // offered when the main screen is first shown.
    void EnableRecovery(const QString& folder);
    // Null while recovery is off.
    JobRecovery* Recovery() const { return recovery_.get(); }

  Q_SIGNALS:
    void Ended();
    // A screen was loaded and is now displayed (it is not said again when it is only raised).
    void Shown(kovanta::ScreenId id, QWidget* screen);

  private:
    void KeepInFrontOfFieldBook(Form& form);

    FieldBook book_;
    FieldBook viewerBook_;
    std::optional<CellTable> saved_;  // the running job's cells as last saved
    std::unique_ptr<DialogInterface> ownDialogs_;
    DialogInterface* dialogs_;
    std::array<QPointer<Form>, 11> screens_{};
    QList<QPointer<QWidget>> windows_;
    std::unique_ptr<JobRecovery> recovery_;
    bool ended_ = false;
    bool leftJobsOffered_ = false;
    int messageHolds_ = 0;
    struct HeldMessage {
        QString text;
        QPointer<QWidget> parent;
    };
    QList<HeldMessage> heldMessages_;
};

// Creates the screen of that id (defined beside the screens).
Form* CreateScreen(ScreenId id, Program& program);

}  // namespace kovanta
