// Files dragged out of the program: an XDND source (version 5) on a connection of its own. While
// the button is held the pointer is followed on the server (the press's implicit grab stays with
// the window it began in); the XDND-aware window under it is told of the drag (XdndEnter,
// XdndPosition, answered by XdndStatus) and of its end (XdndLeave, or XdndDrop, after which it
// asks for the XdndSelection as text/uri-list and answers XdndFinished). Escape, taken by a
// keyboard grab on the root window, ends the drag without a drop.
#include "user_xclipboard.h"
#include "user_xselection.h"

#include "win32/filedrop.h"

#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace win32 {
namespace {

constexpr long kVersion = 5;
constexpr int kStepMs = 15;
using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, uriList, targets, copy, move, link,
        pid, stamp;
};

Atoms MakeAtoms(Display* d) {
    auto a = [d](const char* name) { return XInternAtom(d, name, False); };
    return {a("XdndAware"),      a("XdndEnter"),   a("XdndPosition"),   a("XdndStatus"),
            a("XdndLeave"),      a("XdndDrop"),    a("XdndFinished"),   a("XdndSelection"),
            a("text/uri-list"),  a("TARGETS"),     a("XdndActionCopy"), a("XdndActionMove"),
            a("XdndActionLink"), a("_NET_WM_PID"), a("MOVANTO_DRAG")};
}

// The first 32-bit value of a window's property; false when it has none.
bool Property32(Display* d, Window w, Atom property, long* value) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       data && format == 32 && count >= 1;
    if (found)
        *value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return found;
}

class Drag {
public:
    Drag(Display* d, const std::vector<std::string>& paths, DWORD allowed)
        : d_(d), root_(DefaultRootWindow(d)), a_(MakeAtoms(d)), list_(user::FormatUriList(paths)),
          allowed_(allowed) {
        self_ = XCreateSimpleWindow(d_, root_, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d_, self_, PropertyChangeMask);
    }
    ~Drag() {
        XUngrabKeyboard(d_, CurrentTime);
        if (XGetSelectionOwner(d_, a_.selection) == self_)
            XSetSelectionOwner(d_, a_.selection, None, CurrentTime);
        XDestroyWindow(d_, self_);
        XSync(d_, False);
    }

    HRESULT Run(DWORD* effect);

private:
    Time ServerTime();
    Window TargetAt(int x, int y, long* version);
    void Send(Atom type, long l1, long l2, long l3, long l4);
    void Answer(const XSelectionRequestEvent& r);
    // Handles what arrived; false once Escape was pressed.
    bool Pump();
    void Leave();
    Atom WantedAction(unsigned mask) const;
    HRESULT Drop(DWORD* effect);

    Display* d_;
    Window root_, self_ = None;
    Atoms a_;
    std::string list_;
    DWORD allowed_;
    Time time_ = CurrentTime;
    Window target_ = None;
    long version_ = 0;
    bool waiting_ = false; // a position sent, its status not yet come
    Clock::time_point sentAt_{};
    bool accepted_ = false;
    Atom action_ = None;
    bool finished_ = false;
    bool finishedAccepted_ = false;
    Atom finishedAction_ = None;
};

Time Drag::ServerTime() {
    XChangeProperty(d_, self_, a_.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(d_);
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < deadline) {
        XEvent e;
        if (XCheckTypedWindowEvent(d_, self_, PropertyNotify, &e))
            return e.xproperty.time;
        pollfd p{ConnectionNumber(d_), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return CurrentTime;
}

// While the drag runs, the program's windows go on painting and its timers go on firing, as in
// the modal loop of a drag on Windows; input stays with the drag.
void ServeProgramWindows() {
    MSG m;
    for (int i = 0; i < 64 && PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageA(&m);
    for (int i = 0; i < 16 && PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i)
        DispatchMessageA(&m);
}

// Waits a step for the drag's connection, serving the program's windows first.
void Step(Display* d) {
    ServeProgramWindows();
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, kStepMs);
}

// The XDND-aware window under the point, walking down from the root; a window of this process
// (its _NET_WM_PID) or one of a version below 3 is none.
Window Drag::TargetAt(int x, int y, long* version) {
    Window w = root_;
    for (int depth = 0; depth < 32; ++depth) {
        Window child = None;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(d_, root_, w, x, y, &cx, &cy, &child) || child == None)
            return None;
        w = child;
        long v = 0;
        if (Property32(d_, w, a_.aware, &v)) {
            long pid = 0;
            if (v < 3 || (Property32(d_, w, a_.pid, &pid) && pid == static_cast<long>(getpid())))
                return None;
            *version = std::min(v, kVersion);
            return w;
        }
    }
    return None;
}

void Drag::Send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d_;
    e.xclient.window = target_;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(self_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d_, target_, False, NoEventMask, &e);
    XFlush(d_);
}

void Drag::Answer(const XSelectionRequestEvent& r) {
    Atom property = None;
    XSelectionEvent reply = user::SelectionReply(r, &property);
    if (r.selection == a_.selection && r.target == a_.targets) {
        const Atom offered[] = {a_.targets, a_.uriList};
        XChangeProperty(d_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.property = property;
    } else if (r.selection == a_.selection && r.target == a_.uriList) {
        XChangeProperty(d_, r.requestor, property, a_.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list_.data()), static_cast<int>(list_.size()));
        reply.property = property;
    }
    user::SendSelectionReply(reply);
}

bool Drag::Pump() {
    bool go = true;
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == SelectionRequest) {
            Answer(e.xselectionrequest);
        } else if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape) {
            go = false;
        } else if (e.type == ClientMessage && e.xclient.format == 32 &&
                   static_cast<Window>(e.xclient.data.l[0]) == target_ && target_ != None) {
            if (e.xclient.message_type == a_.status) {
                waiting_ = false;
                accepted_ = (e.xclient.data.l[1] & 1) != 0;
                action_ = version_ >= 2 ? static_cast<Atom>(e.xclient.data.l[4]) : a_.copy;
            } else if (e.xclient.message_type == a_.finished) {
                finished_ = true;
                finishedAccepted_ = version_ < 5 || (e.xclient.data.l[1] & 1) != 0;
                finishedAction_ = version_ >= 5 ? static_cast<Atom>(e.xclient.data.l[2]) : action_;
            }
        }
    }
    return go;
}

void Drag::Leave() {
    if (target_ != None)
        Send(a_.leave, 0, 0, 0, 0);
    target_ = None;
    waiting_ = accepted_ = false;
    action_ = None;
}

// The action the keys ask for, as Windows chooses the effect: Shift moves, Ctrl and Shift link,
// otherwise a copy; one that is not allowed gives way to the first allowed one.
Atom Drag::WantedAction(unsigned mask) const {
    const bool shift = (mask & ShiftMask) != 0, control = (mask & ControlMask) != 0;
    if (shift && control && (allowed_ & DROPEFFECT_LINK))
        return a_.link;
    if (shift && !control && (allowed_ & DROPEFFECT_MOVE))
        return a_.move;
    if (allowed_ & DROPEFFECT_COPY)
        return a_.copy;
    return (allowed_ & DROPEFFECT_MOVE) ? a_.move : a_.link;
}

HRESULT Drag::Run(DWORD* effect) {
    time_ = ServerTime();
    XSetSelectionOwner(d_, a_.selection, self_, time_);
    if (XGetSelectionOwner(d_, a_.selection) != self_)
        return DRAGDROP_S_CANCEL;
    const bool keys = XGrabKeyboard(d_, root_, False, GrabModeAsync, GrabModeAsync, time_) == GrabSuccess;
    const KeyCode escape = XKeysymToKeycode(d_, XK_Escape);
    int lastX = -1, lastY = -1;
    Atom lastAction = None;
    for (;;) {
        if (!Pump())
            break;
        if (!keys) { // another client holds the keyboard: the key's state is asked for instead
            char down[32] = {};
            XQueryKeymap(d_, down);
            if (escape && (down[escape / 8] & (1 << (escape % 8))))
                break;
        }
        Window rootBack = None, child = None;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(d_, root_, &rootBack, &child, &x, &y, &wx, &wy, &mask))
            break;
        if (!(mask & (Button1Mask | Button2Mask | Button3Mask)))
            return Drop(effect);
        long version = 0;
        const Window under = TargetAt(x, y, &version);
        if (under != target_) {
            Leave();
            target_ = under;
            version_ = version;
            if (target_ != None)
                Send(a_.enter, version_ << 24, static_cast<long>(a_.uriList), 0, 0);
            lastX = -1;
        }
        const Atom action = WantedAction(mask);
        if (waiting_ && Clock::now() - sentAt_ > std::chrono::seconds(2))
            waiting_ = accepted_ = false; // a target that does not answer takes nothing
        if (target_ != None && !waiting_ && (x != lastX || y != lastY || action != lastAction)) {
            Send(a_.position, 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), static_cast<long>(time_),
                 static_cast<long>(action));
            waiting_ = true;
            sentAt_ = Clock::now();
            lastX = x;
            lastY = y;
            lastAction = action;
        }
        Step(d_);
    }
    Leave();
    return DRAGDROP_S_CANCEL;
}

DWORD EffectOf(const Atoms& a, Atom action) {
    if (action == a.move)
        return DROPEFFECT_MOVE;
    if (action == a.link)
        return DROPEFFECT_LINK;
    return action == a.copy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

// The button came up: the target's last status (one still on its way waited for) decides.
HRESULT Drag::Drop(DWORD* effect) {
    const auto statusDeadline = Clock::now() + std::chrono::seconds(1);
    while (target_ != None && waiting_ && Clock::now() < statusDeadline) {
        Pump();
        Step(d_);
    }
    if (target_ == None || !accepted_) {
        Leave();
        return DRAGDROP_S_CANCEL;
    }
    Send(a_.drop, 0, static_cast<long>(time_), 0, 0);
    // The target asks for the list, then says it finished (a busy one may take seconds); one that
    // never does took nothing we know of.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!finished_ && Clock::now() < deadline) {
        Pump();
        Step(d_);
    }
    if (finished_ && finishedAccepted_)
        *effect = EffectOf(a_, finishedAction_) & allowed_;
    target_ = None;
    return DRAGDROP_S_DROP;
}

} // namespace

HRESULT DragFilesOut(const std::vector<std::string>& paths, DWORD allowedEffects, DWORD* effect) {
    DWORD ignored = DROPEFFECT_NONE;
    if (!effect)
        effect = &ignored;
    *effect = DROPEFFECT_NONE;
    allowedEffects &= DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    if (paths.empty() || !allowedEffects)
        return E_INVALIDARG;
    if (!user::XClipboardEnabled())
        return E_FAIL;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return E_FAIL;
    user::XQuietErrorsOf(d);
    HRESULT answer = DRAGDROP_S_CANCEL;
    {
        Drag drag(d, paths, allowedEffects);
        answer = drag.Run(effect);
    }
    user::XQuietErrorsOf(nullptr);
    XCloseDisplay(d);
    return answer;
}

} // namespace win32
