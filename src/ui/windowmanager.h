// What the screens and dialogs ask of an X11 window manager beyond Qt's window flags. Elsewhere
// (the offscreen platform of the tests, Wayland) every call does nothing.
#pragma once

#include <QString>

class QWidget;

namespace kovanta {

// The title bar a window asks for.
enum class TitleBar {
    NoButtons,  // a screen: a title and no button (no close box, no system menu)
    CloseOnly,  // a dialog: a title and a close button, nothing to minimise or enlarge
};

// Asks the window manager for that title bar. Qt sets only the Motif *functions* hint for its
// flags, which GNOME's mutter and KDE's KWin follow; this sets the *decorations* hint as well, the
// same for every window manager. A window manager that offers its own buttons whatever the hints
// say (Openbox draws minimise on every title bar) shows it in what it allows the first window it
// manages; from then on every window asks it for a border with no title bar at all, and the
// windows that asked before are asked again. Call it once the window's flags are final; it creates
// the native window.
void AskForTitleBar(QWidget& window, TitleBar kind);

// Window managers keep window in front of owner (a transient of it). Qt says so only for dialogs
// and tool windows, not for a plain window: this tells the window manager directly.
void KeepInFrontOf(QWidget& window, QWidget& owner);

// The name the running window manager gives itself ("Openbox", "GNOME Shell", "KWin"), empty
// when there is none or the platform is not X11.
QString WindowManagerName();

}  // namespace kovanta
