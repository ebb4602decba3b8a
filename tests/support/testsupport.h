// Helpers shared by the tests.
#pragma once

#include <QString>
#include <QWidget>

#include "scripteddialogs.h"
#include "screens/program.h"

class QAbstractButton;

namespace kovanta::test {

// Folder of the checked-in test files.
inline QString DataDir() { return QStringLiteral(KOVANTA_TEST_DATA); }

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

}  // namespace kovanta::test
