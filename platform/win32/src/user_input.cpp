// Mouse and keyboard input: injection, routing to the window under the cursor (or the
// capture, or the focus), hit testing, double clicks, mouse tracking, key state.
#include "user_internal.h"

#include "win32/timeapi.h"
#include "win32/userinject.h"

#include <atomic>
#include <cstdlib>

namespace win32::user {
namespace {

// Bit 25 lies among the bits the keystroke lParam keeps reserved (25 to 28), so it clashes neither
// with the extended flag in bit 24 nor with the state flags from bit 29 up.
constexpr LPARAM kNoCharBit = 0x02000000; // a reserved lParam bit: TranslateMessage skips the key
// Milliseconds; TrackMouseEvent uses it when the caller passes HOVER_DEFAULT or 0.
constexpr DWORD kHoverDefault = 400;
// Full width in pixels of the square the cursor may wander in; UpdateTracking allows half of it to
// each side.
constexpr int kHoverSize = 4;

// One instance serves all threads and windows, guarded by UserLock. The one access without the
// lock is GetAsyncKeyState's read of async, which is why SetKey stores atomically.
struct InputState {
    // Indexed by virtual key, updated at the moment of injection. Bit 0x80 means held down, bit
    // 0x01 is the toggle that Caps Lock uses.
    BYTE async[256] = {};
    // Same layout as async, but it follows the messages through SyncKeyStateFromMessage, so it
    // lags behind while input is still queued.
    BYTE sync[256] = {};
    POINT cursor{0, 0};
    // In screen coordinates with right and bottom exclusive; meaningful only while clipped is
    // true.
    RECT clip{};
    bool clipped = false;
    UINT doubleClickTime = 500;
    // Last button press, for double clicks.
    UINT lastButton = 0;
    HWND lastHwnd = nullptr;
    DWORD lastTime = 0;
    POINT lastPt{};
    // False after a double click or once the window is forgotten; the other last fields are then
    // ignored.
    bool lastValid = false;
    // TrackMouseEvent.
    HWND trackHwnd = nullptr;
    // Zero whenever tracking has ended by a leave or by the window's disappearance; otherwise a
    // mix of TME_HOVER, TME_LEAVE and TME_NONCLIENT.
    DWORD trackFlags = 0;
    // The last target of a non-wheel mouse message, used by RouteMouse when no window lies under
    // the cursor.
    HWND lastMouseWindow = nullptr;
    DWORD hoverTime = kHoverDefault;
    // On the NowMs clock; the hover falls due at hoverStart + hoverTime.
    uint64_t hoverStart = 0;
    POINT hoverPt{};
};

// Created on first use and never freed, so it stays valid for code that still runs while static
// objects are being destroyed.
InputState& S() {
    static auto* s = new InputState();
    return *s;
}

// Double-click codes are not listed because it is applied to raw codes, and injection produces
// plain presses only.
bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_XBUTTONDOWN;
}

bool IsMouse(UINT m) {
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}
bool IsWheel(UINT m) {
    return m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL;
}

// Works because both message ranges are laid out alike: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 gives
// 0xA1, WM_NCLBUTTONDOWN.
UINT NcForm(UINT m) {
    return m - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
}

// Holds for the non-client codes too, so it can be applied after NcForm: 0xA1 + 2 is 0xA3,
// WM_NCLBUTTONDBLCLK.
UINT DoubleForm(UINT down) {
    return down + 2;
} // WM_xBUTTONDOWN + 2 = WM_xBUTTONDBLCLK

int ScanOf(UINT vk, bool* extended);

// US keyboard layout: the character a key types.
int CharOf(UINT vk, bool shift, bool caps, bool ctrl) {
    // A result of 0 means that the key types nothing. Letters come first because they alone obey
    // Caps Lock.
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl wins over Shift and Caps Lock: Ctrl+C gives 'C' - 'A' + 1 = 3.
        if (ctrl)
            return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so Shift+A with Caps Lock on types 'a'.
        bool upper = shift != caps;
        return static_cast<int>(upper ? vk : vk - 'A' + 'a');
    }
    // This switch returns in every case, so with Ctrl held no digit or punctuation key reaches the
    // plain tables below.
    if (ctrl) {
        switch (vk) {
        case VK_OEM_4:
            return 0x1B;
        case VK_OEM_5:
            return 0x1C;
        case VK_OEM_6:
            return 0x1D;
        case VK_RETURN:
            return '\n';
        case VK_BACK:
            return 0x7F;
        case VK_SPACE:
            return ' ';
        case VK_ESCAPE:
            return 0x1B;
        default:
            return 0;
        }
    }
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit itself, starting at '0': Shift+2 picks the third character, '@'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<int>(vk);
    }
    // Neither Shift nor Num Lock changes what the numeric pad types here.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<int>('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

// Ties a virtual key to its hardware scan code; the pair of scan and extended is what identifies a
// physical key, since scan codes repeat.
struct ScanEntry {
    UINT vk;
    int scan;
    bool extended;
    const char* name;
};

// Searches take the first match, so the order of rows matters. Scan 42 is listed for VK_SHIFT
// before VK_LSHIFT, and the same goes for Ctrl and Alt. Rows with equal scan codes are otherwise
// told apart by the extended flag: 71 is Num 7 when it is clear and Home when it is set.
const ScanEntry kScans[] = {
    {VK_ESCAPE, 1, false, "Esc"},
    {'1', 2, false, "1"},
    {'2', 3, false, "2"},
    {'3', 4, false, "3"},
    {'4', 5, false, "4"},
    {'5', 6, false, "5"},
    {'6', 7, false, "6"},
    {'7', 8, false, "7"},
    {'8', 9, false, "8"},
    {'9', 10, false, "9"},
    {'0', 11, false, "0"},
    {VK_OEM_MINUS, 12, false, "-"},
    {VK_OEM_PLUS, 13, false, "="},
    {VK_BACK, 14, false, "Backspace"},
    {VK_TAB, 15, false, "Tab"},
    {'Q', 16, false, "Q"},
    {'W', 17, false, "W"},
    {'E', 18, false, "E"},
    {'R', 19, false, "R"},
    {'T', 20, false, "T"},
    {'Y', 21, false, "Y"},
    {'U', 22, false, "U"},
    {'I', 23, false, "I"},
    {'O', 24, false, "O"},
    {'P', 25, false, "P"},
    {VK_OEM_4, 26, false, "["},
    {VK_OEM_6, 27, false, "]"},
    {VK_RETURN, 28, false, "Enter"},
    {VK_CONTROL, 29, false, "Ctrl"},
    {'A', 30, false, "A"},
    {'S', 31, false, "S"},
    {'D', 32, false, "D"},
    {'F', 33, false, "F"},
    {'G', 34, false, "G"},
    {'H', 35, false, "H"},
    {'J', 36, false, "J"},
    {'K', 37, false, "K"},
    {'L', 38, false, "L"},
    {VK_OEM_1, 39, false, ";"},
    {VK_OEM_7, 40, false, "'"},
    {VK_OEM_3, 41, false, "`"},
    {VK_SHIFT, 42, false, "Shift"},
    {VK_OEM_5, 43, false, "\\"},
    {'Z', 44, false, "Z"},
    {'X', 45, false, "X"},
    {'C', 46, false, "C"},
    {'V', 47, false, "V"},
    {'B', 48, false, "B"},
    {'N', 49, false, "N"},
    {'M', 50, false, "M"},
    {VK_OEM_COMMA, 51, false, ","},
    {VK_OEM_PERIOD, 52, false, "."},
    {VK_OEM_2, 53, false, "/"},
    {VK_RSHIFT, 54, false, "Right Shift"},
    {VK_MULTIPLY, 55, false, "Num *"},
    {VK_MENU, 56, false, "Alt"},
    {VK_SPACE, 57, false, "Space"},
    {VK_CAPITAL, 58, false, "Caps Lock"},
    {VK_F1, 59, false, "F1"},
    {VK_F2, 60, false, "F2"},
    {VK_F3, 61, false, "F3"},
    {VK_F4, 62, false, "F4"},
    {VK_F5, 63, false, "F5"},
    {VK_F6, 64, false, "F6"},
    {VK_F7, 65, false, "F7"},
    {VK_F8, 66, false, "F8"},
    {VK_F9, 67, false, "F9"},
    {VK_F10, 68, false, "F10"},
    {VK_NUMLOCK, 69, true, "Num Lock"},
    {VK_SCROLL, 70, false, "Scroll Lock"},
    {VK_NUMPAD7, 71, false, "Num 7"},
    {VK_NUMPAD8, 72, false, "Num 8"},
    {VK_NUMPAD9, 73, false, "Num 9"},
    {VK_SUBTRACT, 74, false, "Num -"},
    {VK_NUMPAD4, 75, false, "Num 4"},
    {VK_NUMPAD5, 76, false, "Num 5"},
    {VK_NUMPAD6, 77, false, "Num 6"},
    {VK_ADD, 78, false, "Num +"},
    {VK_NUMPAD1, 79, false, "Num 1"},
    {VK_NUMPAD2, 80, false, "Num 2"},
    {VK_NUMPAD3, 81, false, "Num 3"},
    {VK_NUMPAD0, 82, false, "Num 0"},
    {VK_DECIMAL, 83, false, "Num Del"},
    {VK_F11, 87, false, "F11"},
    {VK_F12, 88, false, "F12"},
    {VK_HOME, 71, true, "Home"},
    {VK_UP, 72, true, "Up"},
    {VK_PRIOR, 73, true, "Page Up"},
    {VK_LEFT, 75, true, "Left"},
    {VK_RIGHT, 77, true, "Right"},
    {VK_END, 79, true, "End"},
    {VK_DOWN, 80, true, "Down"},
    {VK_NEXT, 81, true, "Page Down"},
    {VK_INSERT, 82, true, "Insert"},
    {VK_DELETE, 83, true, "Delete"},
    {VK_DIVIDE, 53, true, "Num /"},
    {VK_LWIN, 91, true, "Left Windows"},
    {VK_RWIN, 92, true, "Right Windows"},
    {VK_APPS, 93, true, "Application"},
    {VK_LSHIFT, 42, false, "Shift"},
    {VK_LCONTROL, 29, false, "Ctrl"},
    {VK_RCONTROL, 29, true, "Right Ctrl"},
    {VK_LMENU, 56, false, "Alt"},
    {VK_RMENU, 56, true, "Right Alt"},
    {VK_PAUSE, 69, false, "Pause"},
    {VK_SNAPSHOT, 55, true, "Prnt Scrn"},
};

// Returns 0 and a clear extended flag for a key that is not in the table; extended may be null
// when the caller only wants the code.
int ScanOf(UINT vk, bool* extended) {
    for (const ScanEntry& e : kScans)
        if (e.vk == vk) {
            if (extended)
                *extended = e.extended;
            return e.scan;
        }
    if (extended)
        *extended = false;
    return 0;
}

// The generic key of a left/right key.
UINT GenericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// Changed under the user lock; each byte is stored in one atomic step, so that
// GetAsyncKeyState, which audio threads poll, can read it without taking the lock.
void SetKey(BYTE* state, UINT vk, bool down) {
    BYTE b = state[vk];
    // Only the change from up to down flips the toggle, so auto-repeat leaves it alone. From 0x00
    // a press stores 0x81, a repeat keeps 0x81, the release leaves 0x01, and the next press stores
    // 0x80.
    if (down && !(b & 0x80))
        b ^= 0x01; // toggles on each press
    // Relaxed order is enough because each key's byte stands alone and publishes no other data to
    // the reader.
    std::atomic_ref<BYTE>(state[vk]).store(static_cast<BYTE>((b & 0x01) | (down ? 0x80 : 0)),
                                            std::memory_order_relaxed);
}

// Called with the user lock held and takes the queue's mutex inside it. Code that needs both must
// keep that order, or two threads can deadlock.
void PushInput(Window* target, const InputMessage& in, bool coalesce) {
    // The local shared_ptr keeps the queue alive until the wake-up below is done.
    std::shared_ptr<ThreadQueue> q = target->queue;
    if (!q)
        return;
    {
        std::lock_guard<std::mutex> g(q->m);
        // Only the newest entry may be replaced, and only by a move for the same window. Merging
        // across a press or release would change where the button appeared to act.
        if (coalesce && !q->input.empty()) {
            InputMessage& last = q->input.back();
            // The untranslated check leaves alone a move that already has its final form.
            if (!last.translated && last.raw == WM_MOUSEMOVE && last.msg.hwnd == in.msg.hwnd) {
                last = in;
                q->wakeup.Raise();
                return;
            }
        }
        // At 10000 entries it is the arriving message that is dropped. A move merged above has
        // already returned and still gets through.
        if (q->input.size() >= 10000)
            return; // a thread that never reads its input loses the oldest-but-one flood
        q->input.push_back(in);
    }
    // Done after the mutex is released, as in TranslateMessage.
    WakeQueue(*q, IsMouse(in.raw) ? QS_MOUSE : QS_KEY);
}

// Posts instead of sending: the callers hold the user lock, and a window procedure must not run
// under it.
void PostLeave(HWND hwnd, bool nonClient) {
    PostMessageA(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

bool CursorInClient(Window* w, POINT screen) {
    POINT o = ClientOriginOnScreen(w);
    // Only the size of the client rectangle is used, moved to its screen origin. PtInRect leaves
    // out the right and bottom edges, so neighbouring areas never both claim a point.
    RECT c = MakeRect(o.x, o.y, o.x + (w->client.right - w->client.left),
                      o.y + (w->client.bottom - w->client.top));
    return PtInRect(&c, screen) != FALSE;
}

// Mouse leave and hover bookkeeping as the cursor reaches `under` (caller holds the lock).
void UpdateTracking(Window* under, POINT screen) {
    InputState& s = S();
    if (!s.trackHwnd)
        return;
    Window* t = Lookup(s.trackHwnd);
    // The tracked window has gone, so tracking ends without a message.
    if (!t) {
        s.trackHwnd = nullptr;
        s.trackFlags = 0;
        return;
    }
    bool nonClient = (s.trackFlags & TME_NONCLIENT) != 0;
    // The window must itself be the one under the cursor; moving onto one of its children counts
    // as leaving. With TME_NONCLIENT the test is turned round, and entering the client area is
    // what counts as leaving.
    bool inside = under == t && (nonClient ? !CursorInClient(t, screen) : CursorInClient(t, screen));
    // A leave is reported once and ends all tracking, a pending hover included; the window has to
    // call TrackMouseEvent again for more.
    if (!inside && (s.trackFlags & TME_LEAVE)) {
        HWND h = s.trackHwnd;
        s.trackHwnd = nullptr;
        s.trackFlags = 0;
        PostLeave(h, nonClient);
        return;
    }
    // Moving more than 2 pixels on either axis restarts the hover period. With hoverPt.x at 100, x
    // = 102 still counts as resting and 103 starts over.
    if ((s.trackFlags & TME_HOVER) && (std::abs(screen.x - s.hoverPt.x) > kHoverSize / 2 ||
                                       std::abs(screen.y - s.hoverPt.y) > kHoverSize / 2)) {
        s.hoverPt = screen;
        s.hoverStart = NowMs();
    }
}

// Takes a screen point and queues one raw message. The button and key bytes in async must be
// updated beforehand, since wParam is built from them; extra becomes its high word (wheel delta or
// X button number).
void RouteMouse(UINT raw, WPARAM extra, POINT screen, bool wheel) {
    // CurrentMouseKeys below locks again on the same thread, so UserLock has to be recursive.
    Lock l(UserLock());
    InputState& s = S();
    if (s.clipped) {
        // The clip's right and bottom are exclusive, hence the - 1: with right = 800 the cursor
        // stops at 799.
        screen.x = std::max(s.clip.left, std::min(screen.x, s.clip.right - 1));
        screen.y = std::max(s.clip.top, std::min(screen.y, s.clip.bottom - 1));
    }
    s.cursor = screen;
    Window* under = WindowAtPoint(screen, nullptr);
    // Runs whatever the message and even under a capture, because the tracked window can lose the
    // cursor at any step.
    UpdateTracking(under, screen);
    // The target is settled when the message is taken from the queue (a capture taken in the
    // meantime gets it); here it only picks the thread. Wheel messages go to the focus.
    Window* target = nullptr;
    HWND capture = CaptureWindow();
    bool captured = false;
    if (wheel) {
        target = Lookup(FocusWindow());
        if (!target)
            target = under;
    } else if (capture) {
        target = Lookup(capture);
        // A capture whose window no longer exists counts as no capture; the fallback below then
        // applies.
        captured = target != nullptr;
    } else {
        target = under;
    }
    // With no window there, the last one to get mouse input still names a thread.
    // TranslateInputMessage searches again and returns false if there is still nothing at the
    // point.
    if (!target && !wheel)
        target = Lookup(s.lastMouseWindow);
    if (!target || target->isDesktop)
        return;
    // Wheel input is left out because its target is usually the focus window, which may be nowhere
    // near the cursor.
    if (!wheel)
        s.lastMouseWindow = target->handle;
    InputMessage in;
    in.raw = raw;
    in.captured = captured;
    in.msg.hwnd = target->handle;
    in.msg.message = raw;
    WPARAM keys = CurrentMouseKeys();
    // Only wheel and X button messages have a meaning for the high word; for the others wParam is
    // just the MK_ flags.
    in.msg.wParam = wheel || raw == WM_XBUTTONDOWN || raw == WM_XBUTTONUP ? MAKEWPARAM(keys, extra) : keys;
    // Screen coordinates for now; TranslateInputMessage turns them into client coordinates when
    // the hit is in the client area.
    in.msg.lParam = MAKELPARAM(screen.x, screen.y);
    in.msg.time = GetTickCount();
    in.msg.pt = screen;
    in.translated = wheel; // wheel messages carry screen coordinates and need no hit test
    // Moves alone may be merged; every press, release and wheel step keeps its own entry.
    PushInput(target, in, raw == WM_MOUSEMOVE);
}

} // namespace

POINT CursorPos() {
    Lock l(UserLock());
    return S().cursor;
}

// Reads async, the state at injection, not the one that follows the messages. The generic VK_SHIFT
// and VK_CONTROL bytes suffice because InjectKey updates them for the left and right keys too.
DWORD CurrentMouseKeys() {
    Lock l(UserLock());
    const BYTE* a = S().async;
    DWORD k = 0;
    if (a[VK_LBUTTON] & 0x80)
        k |= MK_LBUTTON;
    if (a[VK_RBUTTON] & 0x80)
        k |= MK_RBUTTON;
    if (a[VK_MBUTTON] & 0x80)
        k |= MK_MBUTTON;
    if (a[VK_XBUTTON1] & 0x80)
        k |= MK_XBUTTON1;
    if (a[VK_XBUTTON2] & 0x80)
        k |= MK_XBUTTON2;
    if (a[VK_SHIFT] & 0x80)
        k |= MK_SHIFT;
    if (a[VK_CONTROL] & 0x80)
        k |= MK_CONTROL;
    return k;
}

// Aims a queued keyboard message at the window that has the focus now, since the focus may have
// moved after the injection. With no focus the active window is used, as in InjectKey.
void SettleKeyboardTarget(ThreadQueue& q, InputMessage& in) {
    Lock l(UserLock());
    Window* target = Lookup(FocusWindow());
    const bool toActive = !target;
    if (!target)
        target = Lookup(ActiveWindow());
    // A target owned by another thread cannot be served from this queue, so the message keeps the
    // window it was queued for.
    if (!target || target->threadId != q.threadId)
        return;
    in.msg.hwnd = target->handle;
    const bool key = in.raw == WM_KEYDOWN || in.raw == WM_KEYUP || in.raw == WM_SYSKEYDOWN || in.raw == WM_SYSKEYUP;
    // Characters are only retargeted; the choice between plain and system form below concerns key
    // presses and releases.
    if (!key)
        return;
    // A key made a system key only because nobody had the focus (no Alt, not F10) is an ordinary
    // key for a focus window, and the other way round.
    const bool isSys = in.raw == WM_SYSKEYDOWN || in.raw == WM_SYSKEYUP;
    const bool down = in.raw == WM_KEYDOWN || in.raw == WM_SYSKEYDOWN;
    const bool altContext = (in.msg.lParam & (1 << 29)) != 0; // set for Alt keys without Ctrl
    // Recomputed for the present focus. An 'A' queued while nobody had the focus is WM_SYSKEYDOWN
    // with bit 29 clear; if a window has gained the focus since, all three conditions are false
    // and it becomes WM_KEYDOWN.
    const bool sys = toActive || altContext || in.msg.wParam == VK_F10;
    if (sys != isSys) {
        in.raw = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        in.msg.message = in.raw;
    }
}

// Gives a raw mouse message its final window, code and coordinates. False means that this queue
// must not deliver it: there is no target, it is disabled, or the message moved to another thread.
// It sends messages to windows, so the caller must not hold the user lock or the queue's mutex.
bool TranslateInputMessage(ThreadQueue& q, InputMessage& in) {
    if (!IsMouse(in.raw) || IsWheel(in.raw))
        return true;
    POINT pt = in.msg.pt;
    {
        Lock l(UserLock());
        // Read again, not taken from the queued message, so that a capture set or released while
        // the message waited is honoured.
        HWND capture = CaptureWindow();
        Window* target = capture ? Lookup(capture) : WindowAtPoint(pt, nullptr);
        in.captured = capture && target;
        if (!target || target->isDesktop)
            return false;
        // Disabled top-level windows (the owners of modal dialogs) take no mouse input.
        if (!in.captured && (TopLevelOf(target)->style & WS_DISABLED))
            return false;
        in.msg.hwnd = target->handle;
        // The window under the cursor changed to one of another thread. The message goes to that
        // thread's queue in raw form and is translated there.
        if (target->threadId != q.threadId) {
            PushInput(target, in, false);
            return false;
        }
    }
    // Captured input skips the hit test and counts as client input, even when the cursor is
    // outside the window; its client coordinates may then be negative.
    LRESULT hit = HTCLIENT;
    if (!in.captured) {
        // Windows that answered HTTRANSPARENT are collected so that the next search goes past
        // them; otherwise it would find the same one again.
        std::vector<HWND> skipped;
        for (int tries = 0;; ++tries) {
            // Sent without the user lock, since the window procedure can run arbitrary code and
            // other threads may need the lock meanwhile.
            hit = SendMessageA(in.msg.hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
            // Bounds the search: the 18th answer is taken as it is, even if it is HTTRANSPARENT.
            if (hit != HTTRANSPARENT || tries > 16)
                break;
            // Transparent to the mouse (group boxes, static text): the window below takes it.
            skipped.push_back(in.msg.hwnd);
            // Lives for this round only and is released before the next WM_NCHITTEST is sent.
            Lock l(UserLock());
            Window* below = WindowAtPoint(pt, &skipped);
            if (!below || below->isDesktop)
                return false;
            in.msg.hwnd = below->handle;
            if (below->threadId != q.threadId) {
                InputMessage moved = in;
                PushInput(below, moved, false);
                return false;
            }
        }
        // HTNOWHERE is 0, which is also what sending to a destroyed window yields. Only the
        // vanished window stops here; a live one that answers HTNOWHERE gets its non-client
        // message.
        if (hit == HTNOWHERE && !IsWindow(in.msg.hwnd))
            return false;
    }
    // Kept for AfterInputRemoved, which passes it on with WM_MOUSEACTIVATE and WM_SETCURSOR.
    in.hit = hit;
    UINT m = in.raw;
    if (hit == HTCLIENT) {
        POINT c = pt;
        ScreenToClient(in.msg.hwnd, &c);
        in.msg.lParam = MAKELPARAM(c.x, c.y);
    } else {
        // Non-client messages carry the hit code in wParam in place of the MK_ flags, and screen
        // coordinates in lParam.
        m = NcForm(m);
        in.msg.wParam = static_cast<WPARAM>(hit);
        in.msg.lParam = MAKELPARAM(pt.x, pt.y);
    }
    // Tested on the raw code, because m may already be a non-client code here.
    if (IsButtonDown(in.raw)) {
        Lock l(UserLock());
        InputState& s = S();
        Window* w = Lookup(in.msg.hwnd);
        bool classWants = w && w->cls && (w->cls->style & CS_DBLCLKS);
        // The metrics are the full size of the double-click area, centred on the first press, so
        // half of each applies to either side.
        int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The same button, window, time limit and area are all required. The unsigned difference
        // survives the tick counter's wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
        bool isDouble = s.lastValid && s.lastButton == in.raw && s.lastHwnd == in.msg.hwnd &&
                        in.msg.time - s.lastTime <= s.doubleClickTime && std::abs(pt.x - s.lastPt.x) <= cx &&
                        std::abs(pt.y - s.lastPt.y) <= cy;
        // Non-client presses double for any class, client presses only with CS_DBLCLKS. Where the
        // class does not ask for it, the press is recorded as a new first click.
        if (isDouble && (hit != HTCLIENT || classWants)) {
            m = DoubleForm(m);
            s.lastValid = false; // a third click starts over
        } else {
            s.lastValid = true;
            s.lastButton = in.raw;
            s.lastHwnd = in.msg.hwnd;
            s.lastTime = in.msg.time;
            s.lastPt = pt;
        }
    }
    in.msg.message = m;
    return true;
}

// Does what accompanies a mouse message once it is out of the queue: activation on a press, then
// the cursor shape. Sets eaten when the window activates or refuses but wants the press withheld.
// Needs in.hit and in.captured from TranslateInputMessage, and no lock held, since it sends
// messages.
void AfterInputRemoved(ThreadQueue&, const InputMessage& in, bool* eaten) {
    *eaten = false;
    // While the mouse is captured neither activation nor WM_SETCURSOR takes place.
    if (!IsMouse(in.raw) || IsWheel(in.raw) || in.captured)
        return;
    HWND hwnd = in.msg.hwnd;
    if (IsButtonDown(in.raw)) {
        HWND top;
        {
            Lock l(UserLock());
            Window* w = Lookup(hwnd);
            if (!w)
                return;
            // The handle is copied out so that the lock can end before anything is sent; a Window
            // pointer could dangle after that.
            top = TopLevelOf(w)->handle;
        }
        // Every press on a window other than the active one asks it (and through DefWindowProc its
        // parents): a child of the active window is asked too, so that a view clicked inside its
        // active frame takes the keys back from a sibling that had them.
        if (hwnd != ActiveWindow()) {
            LRESULT r = SendMessageA(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                     MAKELPARAM(static_cast<WORD>(in.hit), static_cast<WORD>(in.raw)));
            // An answer of 0 is none of the MA_ codes, which start at 1, and is taken as consent
            // to activate. IsWindow is asked again because the handler may have destroyed the
            // window, and the last test avoids activating it twice.
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) && IsWindow(top) && top != ActiveWindow())
                ActivateWindow(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                *eaten = true;
        }
    }
    // Checked afresh, since activation may have closed the window. Releases do not ask for a
    // cursor.
    if (IsWindow(hwnd) && (in.raw == WM_MOUSEMOVE || IsButtonDown(in.raw)))
        SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(in.hit), static_cast<WORD>(in.raw)));
}

// Advances sync by one message, which is what makes GetKeyState and TranslateMessage see the
// keyboard as it was at that message. Messages have to pass through here in the order they are
// taken.
void SyncKeyStateFromMessage(const MSG& msg) {
    Lock l(UserLock());
    BYTE* sync = S().sync;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        UINT vk = static_cast<UINT>(msg.wParam) & 0xFF;
        SetKey(sync, vk, down);
        // InjectKey puts the generic key into wParam, so the left variant is kept in step with it
        // here.
        if (vk == VK_MENU)
            SetKey(sync, VK_LMENU, down);
        if (vk == VK_SHIFT)
            SetKey(sync, VK_LSHIFT, down);
        if (vk == VK_CONTROL)
            SetKey(sync, VK_LCONTROL, down);
        return;
    }
    default:
        break;
    }
    // Only client and non-client mouse messages say something about buttons; anything else leaves
    // sync untouched.
    if (!IsMouse(msg.message) && !(msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK))
        return;
    // The buttons as they were when the event happened.
    const BYTE* a = S().async;
    for (UINT vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2}) {
        bool down = (a[vk] & 0x80) != 0;
        // In this range wParam holds the MK_ flags. Wheel and X button messages are left out
        // because their wParam also carries a high word.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && !IsWheel(msg.message) &&
            msg.message != WM_XBUTTONDOWN && msg.message != WM_XBUTTONUP) {
            WPARAM k = msg.wParam;
            if (vk == VK_LBUTTON)
                down = (k & MK_LBUTTON) != 0;
            else if (vk == VK_RBUTTON)
                down = (k & MK_RBUTTON) != 0;
            else if (vk == VK_MBUTTON)
                down = (k & MK_MBUTTON) != 0;
        }
        SetKey(sync, vk, down);
    }
    // A non-client press or release names its button itself; the buttons' state now may already
    // hold the release queued behind it.
    switch (msg.message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCLBUTTONUP:
        // A press and a double click both mean held down; only the release clears the key.
        SetKey(sync, VK_LBUTTON, msg.message != WM_NCLBUTTONUP);
        break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCRBUTTONUP:
        SetKey(sync, VK_RBUTTON, msg.message != WM_NCRBUTTONUP);
        break;
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCMBUTTONUP:
        SetKey(sync, VK_MBUTTON, msg.message != WM_NCMBUTTONUP);
        break;
    default:
        break;
    }
}

// Clears each stored reference to the window, so that no leave or hover is reported for it and a
// later press with the same handle value cannot count as its second click.
void ForgetWindowInput(HWND hwnd) {
    Lock l(UserLock());
    InputState& s = S();
    if (s.trackHwnd == hwnd) {
        s.trackHwnd = nullptr;
        s.trackFlags = 0;
    }
    if (s.lastHwnd == hwnd)
        s.lastValid = false;
    if (s.lastMouseWindow == hwnd)
        s.lastMouseWindow = nullptr;
}

// The absolute NowMs time at which this queue's hover falls due, or UINT64_MAX when there is none
// or when the tracked window belongs to another thread.
uint64_t NextHoverDue(const ThreadQueue& q) {
    Lock l(UserLock());
    InputState& s = S();
    if (!s.trackHwnd || !(s.trackFlags & TME_HOVER))
        return UINT64_MAX;
    Window* w = Lookup(s.trackHwnd);
    if (!w || w->threadId != q.threadId)
        return UINT64_MAX;
    return s.hoverStart + s.hoverTime;
}

void CheckHover(ThreadQueue& q) {
    HWND target = nullptr;
    POINT pt{};
    {
        Lock l(UserLock());
        InputState& s = S();
        // The due time is tested again under the lock, because the cursor may have moved and
        // restarted the period in the meantime.
        if (!s.trackHwnd || !(s.trackFlags & TME_HOVER) || NowMs() < s.hoverStart + s.hoverTime)
            return;
        Window* w = Lookup(s.trackHwnd);
        if (!w || w->threadId != q.threadId)
            return;
        target = s.trackHwnd;
        pt = s.cursor;
        // A hover is reported once; leave tracking requested together with it goes on.
        s.trackFlags &= ~TME_HOVER;
        if (!s.trackFlags)
            s.trackHwnd = nullptr;
    }
    // The lock is released by now, which is why handle and point were copied out.
    ScreenToClient(target, &pt);
    PostMessageA(target, WM_MOUSEHOVER, CurrentMouseKeys(), MAKELPARAM(pt.x, pt.y));
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

// ---------------------------------------------------------------------------------------------
// Injection.

namespace win32 {

void InjectMouseMove(int x, int y) {
    RouteMouse(WM_MOUSEMOVE, 0, POINT{x, y}, false);
}

// Updates the tracked button state and queues the press or release, with x and y in screen
// coordinates.
void InjectMouseButton(MouseButton button, bool down, int x, int y) {
    UINT vk = VK_LBUTTON, msgDown = WM_LBUTTONDOWN;
    WPARAM extra = 0;
    switch (button) {
    case MouseButton::Left:
        break;
    case MouseButton::Right:
        vk = VK_RBUTTON;
        msgDown = WM_RBUTTONDOWN;
        break;
    case MouseButton::Middle:
        vk = VK_MBUTTON;
        msgDown = WM_MBUTTONDOWN;
        break;
    case MouseButton::X1:
        vk = VK_XBUTTON1;
        msgDown = WM_XBUTTONDOWN;
        extra = XBUTTON1;
        break;
    case MouseButton::X2:
        vk = VK_XBUTTON2;
        msgDown = WM_XBUTTONDOWN;
        extra = XBUTTON2;
        break;
    }
    // The button happens where the mouse is: move there first.
    POINT now = CursorPos();
    // The separate move lets hover and leave tracking see the new position before the press
    // arrives.
    if (now.x != x || now.y != y)
        RouteMouse(WM_MOUSEMOVE, 0, POINT{x, y}, false);
    {
        Lock l(UserLock());
        // Must come before RouteMouse: a press then carries its own MK_ flag in wParam and a
        // release no longer does.
        SetKey(S().async, vk, down);
    }
    // Each button's release code directly follows its press code: WM_LBUTTONDOWN 0x201,
    // WM_LBUTTONUP 0x202.
    RouteMouse(down ? msgDown : msgDown + 1, extra, POINT{x, y}, false);
}

void InjectWindowPlace(HWND hwnd, int left, int top) {
    PlaceWindowForHost(hwnd, left, top);
}

void InjectWindowSize(HWND hwnd, int width, int height) {
    SizeWindowForHost(hwnd, width, height);
}

void InjectMouseWheel(int delta, int x, int y, bool horizontal) {
    {
        Lock l(UserLock());
        S().cursor = POINT{x, y};
    }
    // The delta is cut to 16 bits so that its sign survives in the high word of wParam: -120
    // becomes 0xFF88.
    RouteMouse(horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)),
               POINT{x, y}, true);
}

// Updates async, then queues a key message in the system's lParam layout. The state changes even
// if no window can take the key. With noChar the key arrives but TranslateMessage makes no
// character from it.
void InjectKey(UINT vk, bool down, bool noChar) {
    vk &= 0xFF;
    Lock l(UserLock());
    InputState& s = S();
    UINT generic = GenericKey(vk);
    // Both must be read before SetKey changes the bytes; wasDown becomes the previous-state bit of
    // lParam.
    bool wasDown = (s.async[generic] & 0x80) != 0;
    bool altBefore = (s.async[VK_MENU] & 0x80) != 0;
    SetKey(s.async, vk, down);
    // A left or right key also updates its generic key, and a generic key also updates its left
    // variant, so that queries for either form agree.
    if (generic != vk)
        SetKey(s.async, generic, down);
    else if (vk == VK_SHIFT)
        SetKey(s.async, VK_LSHIFT, down);
    else if (vk == VK_CONTROL)
        SetKey(s.async, VK_LCONTROL, down);
    else if (vk == VK_MENU)
        SetKey(s.async, VK_LMENU, down);
    bool ctrl = (s.async[VK_CONTROL] & 0x80) != 0;
    // Alt's own press and release count as Alt keys, although its byte may already be clear on
    // release.
    bool alt = generic == VK_MENU ? true : altBefore;
    Window* target = Lookup(FocusWindow());
    // Ctrl+Alt together stay ordinary keys; F10 is a system key even without Alt.
    bool sys = (alt && !ctrl) || generic == VK_F10;
    if (!target) {
        // Without a focus the active window gets the keys as system keys.
        target = Lookup(ActiveWindow());
        sys = true;
    }
    if (!target)
        return;
    bool extended = false;
    // Looked up by the specific key, so that right Ctrl and right Alt get the extended flag that
    // their generic keys lack.
    int scan = ScanOf(vk, &extended);
    // A repeat count of 1 with the scan code in bits 16 to 23. Pressing 'A' (scan 30) in a focused
    // window gives 0x001E0001, and its release adds bits 30 and 31: 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (extended)
        lp |= 1 << 24;
    if (sys && alt)
        lp |= 1 << 29;
    if (wasDown)
        lp |= 1 << 30;
    if (!down)
        lp |= static_cast<LPARAM>(1u << 31);
    if (noChar)
        lp |= kNoCharBit;
    lp = static_cast<LPARAM>(static_cast<DWORD>(lp)); // the 32 bits of the system's lParam
    InputMessage in;
    in.raw = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    in.msg.hwnd = target->handle;
    in.msg.message = in.raw;
    // The message names the generic key; left and right differ only through scan code and extended
    // flag.
    in.msg.wParam = generic;
    in.msg.lParam = lp;
    in.msg.time = GetTickCount();
    in.msg.pt = s.cursor;
    // Keys need no hit test; SettleKeyboardTarget may still move them to another window.
    in.translated = true;
    PushInput(target, in, false);
}

// Encodes one code point as UTF-8 and queues it as characters, with no key messages and no change
// to the key state. Values above 0x10FFFF are ignored.
void InjectChar(UINT cp) {
    char bytes[4];
    int n = 0;
    if (cp < 0x80) {
        bytes[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogates are not characters and have no UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return;
        // Four bits, then six, then six: U+20AC becomes E2 82 AC.
        bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        return;
    }
    // Held across the loop below, so that input injected by another thread cannot slip between the
    // bytes of one character.
    Lock l(UserLock());
    Window* target = Lookup(FocusWindow());
    if (!target)
        target = Lookup(ActiveWindow());
    if (!target)
        return;
    // Narrow windows receive the UTF-8 bytes of a character one WM_CHAR each.
    for (int i = 0; i < n; ++i) {
        InputMessage in;
        in.raw = WM_CHAR;
        in.msg.hwnd = target->handle;
        in.msg.message = WM_CHAR;
        // The cast to BYTE prevents sign extension where char is signed; 0xE2 would otherwise turn
        // into a huge wParam.
        in.msg.wParam = static_cast<BYTE>(bytes[i]);
        in.msg.lParam = 1;
        in.msg.time = GetTickCount();
        in.msg.pt = S().cursor;
        in.translated = true;
        PushInput(target, in, false);
    }
}

void InjectText(const char* utf8) {
    if (!utf8)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        if (*p < 0x80) {
            // Characters that have a key are typed as real key strokes, so the window sees key
            // messages too; their characters appear only once TranslateMessage runs. 'A' gives
            // 0x141: Shift down, key 0x41 down and up, Shift up.
            SHORT scan = VkKeyScanA(static_cast<CHAR>(*p));
            // No key types this character without Ctrl. One example is '\n', since Enter alone
            // yields '\r'.
            if (scan == -1) {
                InjectChar(*p);
            } else {
                bool shift = (scan & 0x100) != 0;
                UINT vk = static_cast<UINT>(scan & 0xFF);
                if (shift)
                    InjectKey(VK_SHIFT, true);
                InjectKey(vk, true);
                InjectKey(vk, false);
                if (shift)
                    InjectKey(VK_SHIFT, false);
            }
            ++p;
            continue;
        }
        // Decode one UTF-8 sequence; malformed bytes are skipped.
        UINT cp = 0;
        int more = 0;
        // The lead byte's high bits give the number of continuation bytes, and its remaining bits
        // start the code point.
        if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            more = 3;
        } else {
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            // The offending byte is not consumed, so it is examined again as the start of a
            // character. The terminating zero fails this test too, which keeps a cut-off sequence
            // from running past the end.
            if ((p[0] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        if (ok)
            InjectChar(cp);
    }
}

// Queues a move, a press and a release at a client point; the window handles them only when its
// thread reads its messages.
void InjectClick(HWND hwnd, int clientX, int clientY, MouseButton button) {
    POINT p{clientX, clientY};
    if (!ClientToScreen(hwnd, &p))
        return;
    InjectMouseMove(p.x, p.y);
    InjectMouseButton(button, true, p.x, p.y);
    InjectMouseButton(button, false, p.x, p.y);
}

void PumpPendingMessages() {
    MSG msg;
    // Bounded, so a window that never validates itself cannot hang a test.
    for (int i = 0; i < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT has been removed by the peek, so it is raised again for the loop that is
            // meant to end on it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Releases all keys and buttons and drops tracking, clipping and click history, but keeps the
// cursor position and the double-click time.
void ResetInputState() {
    {
        Lock l(UserLock());
        InputState& s = S();
        POINT cursor = s.cursor;
        UINT dbl = s.doubleClickTime;
        s = InputState();
        s.cursor = cursor;
        s.doubleClickTime = dbl;
    }
    ResetFocusState();
    HostCapture(nullptr);
}

} // namespace win32

// ---------------------------------------------------------------------------------------------
// Key state and translation.

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return (m == WM_KEYUP || m == WM_SYSKEYUP) ? TRUE : FALSE;
    if (msg->lParam & kNoCharBit)
        return TRUE;
    bool shift, caps, ctrl, alt;
    {
        Lock l(UserLock());
        // Uses sync, not async: by now async may already hold the release of a Shift that was down
        // when this key was pressed. It relies on SyncKeyStateFromMessage having seen the message
        // first.
        const BYTE* k = S().sync;
        shift = (k[VK_SHIFT] & 0x80) != 0;
        caps = (k[VK_CAPITAL] & 0x01) != 0;
        ctrl = (k[VK_CONTROL] & 0x80) != 0;
        alt = (k[VK_MENU] & 0x80) != 0;
    }
    // This layout has no characters on Ctrl+Alt, so such a key types nothing.
    if (ctrl && alt)
        return TRUE;
    int ch = CharOf(static_cast<UINT>(msg->wParam) & 0xFF, shift, caps, ctrl);
    if (!ch)
        return TRUE;
    std::shared_ptr<ThreadQueue> q;
    {
        Lock l(UserLock());
        Window* w = Lookup(msg->hwnd);
        if (!w)
            return TRUE;
        // Copied under the lock, so that the queue outlives the window if that is destroyed before
        // the push below.
        q = w->queue;
    }
    // The character inherits window, lParam, time and position from its key message.
    MSG c = *msg;
    c.message = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    c.wParam = static_cast<WPARAM>(ch);
    {
        // The character comes next, before anything else that is queued.
        std::lock_guard<std::mutex> g(q->m);
        q->posted.push_front(c);
    }
    WakeQueue(*q, QS_POSTMESSAGE);
    return TRUE;
}

// Bit 15 makes the result negative while the key is down and bit 0 is the toggle. Reflects the
// messages taken so far, not input still waiting.
SHORT GetKeyState(int vk) {
    Lock l(UserLock());
    BYTE b = S().sync[vk & 0xFF];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    // Reports the state at injection, ahead of the queue. The low bit of the result stays 0.
    const BYTE b = std::atomic_ref<BYTE>(S().async[vk & 0xFF]).load(std::memory_order_relaxed);
    return static_cast<SHORT>((b & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE state) {
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's buffer must hold 256 bytes, one per virtual key.
    Lock l(UserLock());
    memcpy(state, S().sync, 256);
    return TRUE;
}

BOOL SetKeyboardState(PBYTE state) {
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    // Affects GetKeyState and character translation only. GetAsyncKeyState and the MK_ flags of
    // new mouse input read async, which stays as it is.
    memcpy(S().sync, state, 256);
    return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        return static_cast<UINT>(ScanOf(code, nullptr));
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        // Extended keys are skipped, so scan 75 gives VK_NUMPAD4 and not VK_LEFT; a code that is
        // not found gives 0.
        for (const ScanEntry& e : kScans)
            if (e.scan == static_cast<int>(code) && !e.extended)
                return mapType == MAPVK_VSC_TO_VK ? GenericKey(e.vk) : e.vk;
        return 0;
    case MAPVK_VK_TO_CHAR: {
        int c = CharOf(code, false, false, false);
        // Letters map to their capital, whereas CharOf without Shift returns the small one.
        if (code >= 'A' && code <= 'Z')
            c = static_cast<int>(code);
        return static_cast<UINT>(c);
    }
    default:
        return 0;
    }
}

// The inverse of CharOf without Ctrl: the key in the low byte, 0x100 added if Shift is needed, -1
// if no key types the character. '!' gives 0x131.
SHORT VkKeyScanA(CHAR ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<SHORT>(0x100 | c);
    for (UINT vk = 1; vk < 256; ++vk) {
        // The numeric pad would otherwise win for '+', '*' and others, as its codes come before
        // the punctuation keys.
        if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)
            continue;
        if (CharOf(vk, false, false, false) == c)
            return static_cast<SHORT>(vk);
        if (CharOf(vk, true, false, false) == c)
            return static_cast<SHORT>(0x100 | vk);
    }
    return -1;
}

int GetKeyNameTextA(LONG lParam, LPSTR name, int size) {
    if (!name || size <= 0)
        return 0;
    // The same lParam layout as InjectKey builds: 0x01470000 means scan 71 with the extended flag
    // and gives "Home", without the flag "Num 7".
    int scan = (lParam >> 16) & 0xFF;
    bool extended = (lParam >> 24) & 1;
    for (const ScanEntry& e : kScans) {
        if (e.scan == scan && e.extended == extended) {
            // A long name is cut to leave room for the terminator, which the returned length does
            // not count.
            int n = std::min(static_cast<int>(strlen(e.name)), size - 1);
            memcpy(name, e.name, static_cast<size_t>(n));
            name[n] = '\0';
            return n;
        }
    }
    name[0] = '\0';
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Mouse tracking and synthesised input.

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    InputState& s = S();
    // A query only fills in the caller's structure and needs no valid window.
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = s.trackHwnd ? s.trackFlags : 0;
        tme->hwndTrack = s.trackHwnd;
        tme->dwHoverTime = s.hoverTime;
        return TRUE;
    }
    Window* w = LookupOrFail(tme->hwndTrack);
    if (!w)
        return FALSE;
    DWORD flags = tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (tme->dwFlags & TME_CANCEL) {
        if (s.trackHwnd == tme->hwndTrack) {
            // Cancels just the kinds named in the call; tracking ends when neither hover nor leave
            // remains.
            s.trackFlags &= ~(flags & (TME_HOVER | TME_LEAVE));
            if (!(s.trackFlags & (TME_HOVER | TME_LEAVE)))
                s.trackHwnd = nullptr;
        }
        return TRUE;
    }
    bool nonClient = (flags & TME_NONCLIENT) != 0;
    Window* under = WindowAtPoint(s.cursor, nullptr);
    // The same test as in UpdateTracking, so a request is accepted only in a state that the next
    // mouse move would also accept.
    bool inside = under == w && (nonClient ? !CursorInClient(w, s.cursor) : CursorInClient(w, s.cursor));
    if (!inside) {
        // Not over the window (any more): the leave is reported at once.
        if (flags & TME_LEAVE)
            PostLeave(tme->hwndTrack, nonClient);
        return TRUE;
    }
    // One window is tracked at a time, and a request from another one replaces it. Repeated
    // requests from the same window add up, so hover and leave may be asked for in separate calls.
    if (s.trackHwnd != tme->hwndTrack)
        s.trackFlags = 0;
    s.trackHwnd = tme->hwndTrack;
    s.trackFlags |= flags;
    if (flags & TME_HOVER) {
        s.hoverTime =
            tme->dwHoverTime == HOVER_DEFAULT || tme->dwHoverTime == 0 ? kHoverDefault : tme->dwHoverTime;
        s.hoverStart = NowMs();
        s.hoverPt = s.cursor;
        // The due time has just changed, so the window's thread is woken to take it into account.
        WakeQueue(*w->queue, QS_TIMER);
    }
    return TRUE;
}

UINT GetDoubleClickTime() {
    Lock l(UserLock());
    return S().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT milliseconds) {
    Lock l(UserLock());
    // Zero restores the default of 500 ms.
    S().doubleClickTime = milliseconds ? milliseconds : 500;
    return TRUE;
}

BOOL DragDetect(HWND hwnd, POINT point) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT start = point;
    // Converted to screen coordinates because msg.pt, compared below, is in them too.
    ClientToScreen(hwnd, &start);
    int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
    bool interactive = Host() && Host()->ShowsWindows();
    // Keeps the moves coming to this window once the cursor leaves it.
    SetCapture(hwnd);
    BOOL dragged = FALSE;
    MSG msg;
    for (;;) {
        // Without visible windows only mouse messages are taken and others stay queued; a filter
        // of 0 and 0 takes everything, so that the program stays live during the wait. No message
        // ends the wait as not dragged.
        if (!TakeModalLoopMessage(&msg, interactive, interactive ? 0 : WM_MOUSEFIRST,
                                  interactive ? 0 : WM_MOUSELAST))
            break;
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP || msg.message == WM_NCLBUTTONUP)
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            // Half the drag metric applies to each side of the start and must be exceeded, not
            // just reached.
            if (std::abs(msg.pt.x - start.x) > dx / 2 || std::abs(msg.pt.y - start.y) > dy / 2) {
                dragged = TRUE;
                break;
            }
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        // Other mouse messages are swallowed while waiting; everything else is dispatched as
        // usual.
        if (!(msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Dispatched handlers may have passed the capture to another window, which must then keep it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return dragged;
}

UINT SendInput(UINT count, LPINPUT inputs, int size) {
    // The size guards against a caller built with another INPUT layout, for which the array steps
    // would be wrong.
    if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (UINT i = 0; i < count; ++i) {
        const INPUT& in = inputs[i];
        if (in.type == INPUT_KEYBOARD) {
            const KEYBDINPUT& k = in.ki;
            bool up = (k.dwFlags & KEYEVENTF_KEYUP) != 0;
            if (k.dwFlags & KEYEVENTF_UNICODE) {
                // The press yields the character, so the matching release has nothing to add.
                if (!up)
                    win32::InjectChar(k.wScan);
                continue;
            }
            UINT vk = k.wVk;
            // A scan code that is not in the table maps to 0, and the event is then skipped.
            if (k.dwFlags & KEYEVENTF_SCANCODE)
                vk = MapVirtualKeyA(k.wScan, MAPVK_VSC_TO_VK_EX);
            if (vk)
                win32::InjectKey(vk, !up);
            continue;
        }
        if (in.type != INPUT_MOUSE)
            continue;
        const MOUSEINPUT& m = in.mi;
        POINT p = CursorPos();
        if (m.dwFlags & MOUSEEVENTF_MOVE) {
            if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                // Absolute positions span 0 to 65535 over the whole screen: 32768 on a width of
                // 1920 gives 960. The 64-bit product cannot overflow.
                p.x = static_cast<LONG>((static_cast<int64_t>(m.dx) * ScreenWidth()) / 65536);
                p.y = static_cast<LONG>((static_cast<int64_t>(m.dy) * ScreenHeight()) / 65536);
            } else {
                p.x += m.dx;
                p.y += m.dy;
            }
            // The move goes first, so buttons and wheel in the same event act at the new position
            // p.
            win32::InjectMouseMove(p.x, p.y);
        }
        using win32::MouseButton;
        struct {
            DWORD flag;
            MouseButton b;
            bool down;
        } const buttons[] = {{MOUSEEVENTF_LEFTDOWN, MouseButton::Left, true},
                             {MOUSEEVENTF_LEFTUP, MouseButton::Left, false},
                             {MOUSEEVENTF_RIGHTDOWN, MouseButton::Right, true},
                             {MOUSEEVENTF_RIGHTUP, MouseButton::Right, false},
                             {MOUSEEVENTF_MIDDLEDOWN, MouseButton::Middle, true},
                             {MOUSEEVENTF_MIDDLEUP, MouseButton::Middle, false}};
        for (const auto& b : buttons)
            if (m.dwFlags & b.flag)
                win32::InjectMouseButton(b.b, b.down, p.x, p.y);
        if (m.dwFlags & (MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP)) {
            MouseButton b = (m.mouseData & XBUTTON2) ? MouseButton::X2 : MouseButton::X1;
            win32::InjectMouseButton(b, (m.dwFlags & MOUSEEVENTF_XDOWN) != 0, p.x, p.y);
        }
        if (m.dwFlags & MOUSEEVENTF_WHEEL)
            win32::InjectMouseWheel(static_cast<int>(static_cast<int32_t>(m.mouseData)), p.x, p.y, false);
        if (m.dwFlags & MOUSEEVENTF_HWHEEL)
            win32::InjectMouseWheel(static_cast<int>(static_cast<int32_t>(m.mouseData)), p.x, p.y, true);
    }
    return count;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
    // The scan code argument is ignored; InjectKey derives it from the virtual key.
    win32::InjectKey(vk, !(flags & KEYEVENTF_KEYUP));
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The cast back to signed keeps relative moves to the left or upwards negative.
    in.mi.dx = static_cast<LONG>(dx);
    in.mi.dy = static_cast<LONG>(dy);
    in.mi.mouseData = data;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}

BOOL ClipCursor(const RECT* rect) {
    Lock l(UserLock());
    InputState& s = S();
    if (!rect) {
        s.clipped = false;
        return TRUE;
    }
    RECT screen = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
    // Limited to the screen, so the cursor cannot be confined to a place that is not visible. The
    // cursor itself is not moved here; the next routed mouse input applies the limit.
    RECT r = RectIntersect(*rect, screen);
    // An area wholly off the screen lifts the confinement; clamping to an empty rectangle would
    // have no valid result.
    if (RectEmpty(r)) {
        s.clipped = false;
        return TRUE;
    }
    s.clip = r;
    s.clipped = true;
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    InputState& s = S();
    *rect = s.clipped ? s.clip : MakeRect(0, 0, ScreenWidth(), ScreenHeight());
    return TRUE;
}
