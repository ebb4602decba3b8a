// The program object: the state shared by every screen during a run, the loaded screens, and
// the three shell operations (show, unload, end).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "shell/form.h"

namespace kovanta {

class DialogInterface;

class Program : public QObject {
    Q_OBJECT
public:
    // dialogs: the dialogs to use; null for the real Qt dialogs.
    explicit Program(DialogInterface* dialogs = nullptr);
    ~Program() override;

    // Shared state of a run.
    QString JobName;          // the job name typed at START, or the full path of an opened file
    qsizetype NextRow = 0;    // the field book's next row; equal to its row count
    double CurrentIH = 0;     // instrument height of the current set-up
    qint16 NextStationNo = 0;  // the station number the station screen proposes
    qsizetype ViewerNextRow = 0;  // the viewer's row count

    // Shows the splash: the program's first and only step at start.
    void Start();

    // Loads the screen from its definition and runs its load handler if it is not loaded, then
    // displays and activates it; a loaded screen is only brought to the front.
    Form* Show(ScreenId id);
    // Discards the screen with everything on it; nothing runs. Safe from the screen's own
    // handlers: the window disappears at once and is deleted when the handler has returned.
    void Unload(ScreenId id);
    // Ends the program at once: every screen is closed without running anything.
    void End();

    bool IsLoaded(ScreenId id) const;
    Form* Loaded(ScreenId id) const;
    template <class T>
    T* loaded() const {
        return static_cast<T*>(Loaded(T::kId));
    }
    bool HasEnded() const { return ended_; }

    // The message box: text, OK only, no icon, caption "Kovanta".
    void MsgBox(const QString& text, QWidget* parent = nullptr);
    DialogInterface& Dialogs() { return *dialogs_; }

Q_SIGNALS:
    void Ended();

private:
    std::unique_ptr<DialogInterface> ownDialogs_;
    DialogInterface* dialogs_;
    std::array<QPointer<Form>, 11> screens_{};
    bool ended_ = false;
};

// Creates the screen of that id (defined beside the screens).
Form* CreateScreen(ScreenId id, Program& program);

}  // namespace kovanta
