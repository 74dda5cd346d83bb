// Keyboard focus, window activation and mouse capture. There is one input desktop: one active
// top-level window, one focus and one capture; GetFocus, GetActiveWindow and GetCapture answer
// them only to the thread that owns the window, as the system does.
#include "user_internal.h"

namespace win32::user {
namespace {

// Tracks the desktop's focus, active window and capture as three handles under UserLock, and turns
// changes to them into messages, hook calls and host notices. A stored handle is looked up before
// use, so one whose window is gone reads as null. SetFocus and ActivateWindow call each other:
// focusing a window first activates its top-level window, and activation gives that window the
// focus if nothing inside it has it. Both store the new handle before sending messages, then read
// the state again, because a message handler can move the focus, activate something else or
// destroy the window.
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;

HWND Valid(HWND h) {
    Lock l(UserLock());
    return Lookup(h) ? h : nullptr;
}

HWND OwnThreadOnly(HWND h) {
    Lock l(UserLock());
    Window* w = Lookup(h);
    return w && w->threadId == CurrentThreadId() ? h : nullptr;
}

// A window counts as within itself. A null or dead handle on either side gives false, so callers
// can pass FocusWindow() or CaptureWindow() straight in.
bool Within(HWND outer, HWND inner) {
    if (!outer || !inner)
        return false;
    Lock l(UserLock());
    Window* o = Lookup(outer);
    Window* i = Lookup(inner);
    return o && i && (o == i || IsDescendant(o, i));
}

// The window to activate when `leaving` stops being active: its owner, else the topmost
// visible, enabled top-level window.
HWND NextToActivate(HWND leaving) {
    Lock l(UserLock());
    Window* w = Lookup(leaving);
    if (w && w->owner && (w->owner->style & WS_VISIBLE) && !(w->owner->style & WS_DISABLED))
        return w->owner->handle;
    // The first child that passes wins, so this relies on the list running from topmost down. The
    // leaving window may still be in it and is skipped by pointer.
    for (Window* t : Desktop()->children) {
        if (t == w || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED) || (t->exStyle & WS_EX_NOACTIVATE))
            continue;
        if ((t->exStyle & WS_EX_TOOLWINDOW) && t->owner)
            continue;
        return t->handle;
    }
    return nullptr;
}

// A window whose owner is shown but disabled: a modal dialog until its owner is enabled again.
bool WaitsForDisabledOwner(Window* w) {
    Lock l(UserLock());
    return Lookup(w->handle) && w->owner && (w->owner->style & WS_VISIBLE) && (w->owner->style & WS_DISABLED);
}

} // namespace

HWND FocusWindow() {
    return Valid(g_focus);
}
HWND ActiveWindow() {
    return Valid(g_active);
}
HWND CaptureWindow() {
    return Valid(g_capture);
}

void ActivateWindow(HWND hwnd, int how) {
    DispatchScope scope;
    if (hwnd) {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        // A child handle stands for its top-level window, so the comparison below and g_active
        // work with top-level handles.
        w = TopLevelOf(w);
        if (w->messageOnly)
            return;
        hwnd = w->handle;
    }
    HWND prev = ActiveWindow();
    if (prev == hwnd)
        return;
    if (hwnd && HasHooks(CurrentQueue(), WH_CBT)) {
        CBTACTIVATESTRUCT cbt{how == WA_CLICKACTIVE, prev};
        // A non-zero hook result vetoes the activation while no state has changed and no message
        // has gone out.
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
            return;
    }
    {
        Lock l(UserLock());
        g_active = hwnd;
    }
    if (prev) {
        SendMessageA(prev, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(prev) ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
        HostActivated(prev, false);
    }
    if (!hwnd) {
        if (FocusWindow())
            SetFocus(nullptr);
        return;
    }
    // The deactivation messages may have led to hwnd being destroyed or another window being
    // activated. Going on would announce an activation that no longer holds.
    if (!Valid(hwnd) || ActiveWindow() != hwnd)
        return;
    // SWP_NOACTIVATE keeps this raise from asking for activation again.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!prev)
        SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(prev));
    HostActivated(hwnd, true);
    // A window that took activation without placing the focus gets it itself.
    HWND focus = FocusWindow();
    // If a dialog put the focus on one of its edit fields during WM_ACTIVATE, Within is true and
    // the field keeps it.
    if (ActiveWindow() == hwnd && !Within(hwnd, focus) && !IsIconic(hwnd))
        SetFocus(hwnd);
}

void OnWindowHidden(Window* w) {
    HWND hwnd = w->handle;
    if (Within(hwnd, CaptureWindow()))
        ReleaseCapture();
    HWND focus = FocusWindow();
    if (Within(hwnd, focus)) {
        HWND parent = nullptr;
        {
            Lock l(UserLock());
            if ((w->style & WS_CHILD) && w->parent && !w->parent->isDesktop && IsVisibleChain(w->parent))
                parent = w->parent->handle;
        }
        // The active top-level window takes neither branch: its focus moves with the activation
        // below or is dropped by the last check.
        if (parent)
            SetFocus(parent);
        else if (!IsTopLevel(w) || ActiveWindow() != hwnd)
            SetFocus(nullptr);
    }
    // With no window to take over while its owner is still disabled (a modal dialog hides before
    // its owner is enabled again), the hidden window stays active, as the system keeps it, so
    // that whoever ends the dialog hands the activation back to the owner; its focus goes.
    if (ActiveWindow() == hwnd) {
        HWND next = NextToActivate(hwnd);
        if (next || !WaitsForDisabledOwner(w))
            ActivateWindow(next, WA_ACTIVE);
    }
    // Focus can still be inside, for example when SetFocus refused a disabled parent or the window
    // stayed active for its disabled owner.
    if (Within(hwnd, FocusWindow()))
        SetFocus(nullptr);
}

void ResetFocusState() {
    Lock l(UserLock());
    g_focus = g_active = g_capture = nullptr;
}

// Compares handles for equality and does no lookup, so it also works once the window has left the
// table. Descendants are not covered; each needs its own call.
void OnWindowDestroyed(HWND hwnd) {
    Lock l(UserLock());
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_active == hwnd)
        g_active = nullptr;
    if (g_capture == hwnd) {
        g_capture = nullptr;
        HostCapture(nullptr);
    }
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

// Null is returned both for a refusal and when nothing had the focus before, so the result alone
// does not tell them apart.
HWND SetFocus(HWND hwnd) {
    DispatchScope scope;
    HWND prev = FocusWindow();
    if (!hwnd) {
        if (HasHooks(CurrentQueue(), WH_CBT) &&
            CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(prev)))
            return nullptr;
        {
            Lock l(UserLock());
            g_focus = nullptr;
        }
        if (prev)
            SendMessageA(prev, WM_KILLFOCUS, 0, 0);
        return prev;
    }
    HWND top;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return nullptr;
        // A window in a minimised or disabled chain cannot take the focus.
        for (Window* c = w; c && !c->isDesktop; c = c->parent) {
            // An enabled edit field in a disabled panel passes on the first step and is refused on
            // the second. The walk ends after the first window without WS_CHILD, so an owner's
            // state does not count.
            if (c->style & (WS_MINIMIZE | WS_DISABLED))
                return nullptr;
            if (!(c->style & WS_CHILD))
                break;
        }
        top = TopLevelOf(w)->handle;
    }
    if (hwnd == prev)
        return prev;
    if (HasHooks(CurrentQueue(), WH_CBT) &&
        CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(prev)))
        return nullptr;
    if (ActiveWindow() != top) {
        ActivateWindow(top, WA_ACTIVE);
        if (ActiveWindow() != top || !IsWindow(hwnd))
            return nullptr;
        // Activation may have moved the focus. For a field in an inactive dialog, ActivateWindow
        // usually focuses the dialog first, so the dialog is now the window that must get
        // WM_KILLFOCUS.
        prev = FocusWindow();
        if (prev == hwnd)
            return prev;
    }
    {
        Lock l(UserLock());
        g_focus = hwnd;
    }
    if (prev)
        SendMessageA(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // If the WM_KILLFOCUS handler moved the focus on, WM_SETFOCUS would be untrue for hwnd and is
    // not sent.
    if (FocusWindow() != hwnd)
        return prev;
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    return prev;
}

HWND GetFocus() {
    return OwnThreadOnly(g_focus);
}

HWND SetActiveWindow(HWND hwnd) {
    HWND prev = ActiveWindow();
    if (hwnd) {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return nullptr;
        // A child is rejected here, while SetForegroundWindow passes it on and activates its
        // top-level window.
        if ((w->style & WS_CHILD) || w->messageOnly) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    ActivateWindow(hwnd, WA_ACTIVE);
    return prev;
}

HWND GetActiveWindow() {
    return OwnThreadOnly(g_active);
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ActivateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() {
    return ActiveWindow();
}

HWND SetCapture(HWND hwnd) {
    HWND prev = CaptureWindow();
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd == prev)
        return prev;
    {
        Lock l(UserLock());
        // Stored before WM_CAPTURECHANGED goes out, so the old holder's handler already finds the
        // new state.
        g_capture = hwnd;
    }
    if (prev)
        SendMessageA(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    HostCapture(hwnd);
    return prev;
}

BOOL ReleaseCapture() {
    HWND prev = CaptureWindow();
    {
        Lock l(UserLock());
        g_capture = nullptr;
    }
    if (prev) {
        SendMessageA(prev, WM_CAPTURECHANGED, 0, 0);
        HostCapture(nullptr);
    }
    return TRUE;
}

HWND GetCapture() {
    return OwnThreadOnly(g_capture);
}

BOOL FlashWindow(HWND hwnd, BOOL) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return ActiveWindow() == hwnd ? TRUE : FALSE;
}

BOOL LockSetForegroundWindow(UINT) {
    return TRUE;
}
BOOL AllowSetForegroundWindow(DWORD) {
    return TRUE;
}
