// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "files.h"
#include "screens/program.h"
#include "scripteddialogs.h"

class QAbstractButton;
class QFileDialog;

namespace kovanta::test {

// A 3D button ignores the mouse for the double-click interval after it comes into view; tests
// click as fast as code runs, so they set the interval to 0 (tst_trust tests the guard with the
// platform's interval). Every Session does; a test with a Program of its own calls this.
void AllowImmediateClicks();

// A fresh program with scripted dialogs; no state is shared between tests.
struct Session {
    Session();
    ScriptedDialogs dialogs;
    Program program{&dialogs};
};

// Lets screens that were unloaded really go away.
void Flush();

// Types text into a widget key by key, as a user would; non-ASCII characters are sent as key
// events carrying the character.
void Type(QWidget* widget, const QString& text);
// Selects everything in a text box and types over it.
void Retype(QWidget* widget, const QString& text);

// Clicks a button of a screen with the mouse.
void Click(QWidget* form, const char* buttonName);

// The ids of the screens loaded, in order.
QList<int> LoadedScreens(const Program& program);

// Answers the modal windows of one test from a timer: the expected file dialog through the
// handler, a message box by noting its text and closing it. The file dialog is closed after the
// handler whatever it did, so a failed check inside it can never leave the test hanging.
class ModalDriver {
  public:
    ModalDriver(QString dialogName, std::function<void(QFileDialog*)> handler);

    int fileDialogs = 0;  // file dialogs that came up
    QStringList messages;

  private:
    void Tick();

    QString name_;
    std::function<void(QFileDialog*)> handler_;
    QTimer timer_;
};

}  // namespace kovanta::test
