#include "ui/windowmanager.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kovanta {

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The atoms used here, interned together once a connection: every request goes out before the
// first reply is awaited, so the lot costs one round trip to the X server, not one an atom.
enum AtomId {
    kMotifHints,
    kAllowedActions,
    kActionMinimize,
    kSupportingWmCheck,
    kWmName,
    kUtf8String,
    kAtomCount
};

const std::array<xcb_atom_t, kAtomCount>& Atoms(xcb_connection_t* c) {
    static xcb_connection_t* interned = nullptr;
    static std::array<xcb_atom_t, kAtomCount> atoms{};
    if (interned == c)
        return atoms;
    static constexpr const char* kNames[kAtomCount] = {"_MOTIF_WM_HINTS",
                                                       "_NET_WM_ALLOWED_ACTIONS",
                                                       "_NET_WM_ACTION_MINIMIZE",
                                                       "_NET_SUPPORTING_WM_CHECK",
                                                       "_NET_WM_NAME",
                                                       "UTF8_STRING"};
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (int i = 0; i < kAtomCount; ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    interned = c;
    return atoms;
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
}

// The Motif hints as window managers read them: flags, functions, decorations, input mode,
// status.
constexpr uint32_t kMwmFunctions = 1;
constexpr uint32_t kMwmDecorations = 2;
constexpr uint32_t kMwmFunctionMove = 4;
constexpr uint32_t kMwmFunctionClose = 32;
constexpr uint32_t kMwmDecorBorder = 2;
constexpr uint32_t kMwmDecorTitle = 8;

void SetHints(xcb_connection_t* c, xcb_window_t window, TitleBar kind, bool title) {
    const uint32_t functions =
        kMwmFunctionMove | (kind == TitleBar::CloseOnly ? kMwmFunctionClose : 0);
    const std::array<uint32_t, 5> hints{kMwmFunctions | kMwmDecorations, functions,
                                        title ? kMwmDecorBorder | kMwmDecorTitle : kMwmDecorBorder,
                                        0, 0};
    const xcb_atom_t atom = Atoms(c)[kMotifHints];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom, atom, 32, hints.size(),
                        hints.data());
    xcb_flush(c);
}

// What the window manager makes of the functions hint, learnt from the first window it
// manages: whether it still allows that window to be minimised.
class TitleBarLearner final : public QAbstractNativeEventFilter {
  public:
    enum class Verdict { Unknown, FollowsHints, ButtonsRegardless };

    // One a run, kept to its end: what it learnt holds for every window of the run.
    static TitleBarLearner& Instance() {
        static auto* learner = new TitleBarLearner;
        if (learner->installedOn_ != qGuiApp) {
            learner->installedOn_ = qGuiApp;
            qGuiApp->installNativeEventFilter(learner);
        }
        return *learner;
    }

    Verdict verdict() const { return verdict_; }

    void Hinted(QWidget& window, TitleBar kind) {
        if (verdict_ != Verdict::Unknown)
            return;
        // Without a window manager no verdict ever comes: keep the windows still open only.
        waiting_.removeIf([](const Waiting& w) { return !w.window; });
        waiting_.append({&window, static_cast<xcb_window_t>(window.winId()), kind});
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (verdict_ != Verdict::Unknown || type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        xcb_connection_t* c = Connection();
        if (!c || notify->atom != Atoms(c)[kAllowedActions] ||
            notify->state != XCB_PROPERTY_NEW_VALUE || !IsWaiting(notify->window))
            return false;
        const auto allowed = Property(c, notify->window, notify->atom, XCB_ATOM_ATOM);
        bool minimise = false;
        if (allowed && allowed->format == 32) {
            const auto* actions =
                static_cast<const xcb_atom_t*>(xcb_get_property_value(allowed.get()));
            const int count = xcb_get_property_value_length(allowed.get()) / 4;
            for (int i = 0; i < count; ++i)
                minimise = minimise || actions[i] == Atoms(c)[kActionMinimize];
        }
        verdict_ = minimise ? Verdict::ButtonsRegardless : Verdict::FollowsHints;
        if (minimise) {
            for (const Waiting& w : waiting_)
                if (w.window)
                    SetHints(c, w.id, w.kind, false);
        }
        waiting_.clear();
        return false;
    }

  private:
    struct Waiting {
        QPointer<QWidget> window;
        xcb_window_t id;
        TitleBar kind;
    };

    bool IsWaiting(xcb_window_t id) const {
        for (const Waiting& w : waiting_)
            if (w.window && w.id == id)
                return true;
        return false;
    }

    Verdict verdict_ = Verdict::Unknown;
    QList<Waiting> waiting_;
    QPointer<QGuiApplication> installedOn_;
};

}  // namespace

QString WindowManagerName() {
    xcb_connection_t* c = Connection();
    if (!c)
        return {};
    const auto& atoms = Atoms(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto check = Property(c, root, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW);
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) < 4)
        return {};
    const xcb_window_t wm = *static_cast<xcb_window_t*>(xcb_get_property_value(check.get()));
    const auto name = Property(c, wm, atoms[kWmName], atoms[kUtf8String]);
    if (!name || name->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}

void AskForTitleBar(QWidget& window, TitleBar kind) {
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    TitleBarLearner& learner = TitleBarLearner::Instance();
    const bool title = learner.verdict() != TitleBarLearner::Verdict::ButtonsRegardless;
    SetHints(c, static_cast<xcb_window_t>(window.winId()), kind, title);
    learner.Hinted(window, kind);
}

void KeepInFrontOf(QWidget& window, QWidget& owner) {
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(owner.windowHandle());
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto ownerId = static_cast<xcb_window_t>(owner.winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                        32, 1, &ownerId);
    xcb_flush(c);
}

}  // namespace kovanta
