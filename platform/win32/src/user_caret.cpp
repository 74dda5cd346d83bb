// The caret: one per thread, drawn by inverting the pixels under it on its window's surface,
// blinking while the thread waits for messages.
#include "user_internal.h"

namespace win32::user {
namespace {

// Draws and blinks a caret kept in its thread's queue by inverting pixels, so a second inversion
// restores what was there. The caret shows while hideCount is 0, and drawn tells whether its
// pixels are inverted right now. Moving, hiding or destroying it through the API therefore undraws
// it first, while the old position and size are still known. The blink time is shared by all
// threads.
UINT g_blinkTime = 530;

// Inverts the caret's rectangle on the surface (caller holds the lock).
void Invert(Caret& c) {
    Window* w = Lookup(c.hwnd);
    if (!w)
        return;
    ResizeSurface(w);
    POINT o = ClientOriginInWindow(w);
    // Clipped to the client area: a caret at x = -1 with width 2 inverts one column and leaves the
    // frame alone.
    RECT client = MakeRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
    RECT r = RectIntersect(MakeRect(c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height), client);
    if (RectEmpty(r))
        return;
    Surface& s = *w->surface;
    const auto pixels = LockPixels(s); // inside the window manager's lock, as the lock order says
    for (int y = r.top + o.y; y < r.bottom + o.y && y < s.height(); ++y) {
        uint32_t* row = s.row(y);
        // Flips the low 24 bits and keeps the top byte of each pixel.
        for (int x = r.left + o.x; x < r.right + o.x && x < s.width(); ++x)
            row[x] ^= 0x00FFFFFFu;
    }
    s.touch();
}

void Toggle(Caret& c) {
    HWND h;
    {
        Lock l(UserLock());
        Invert(c);
        c.drawn = !c.drawn;
        h = c.hwnd;
    }
    // Runs after the lock is released, hence the copy of the handle above.
    NotifyPainted(h);
}

void Undraw(Caret& c) {
    if (c.drawn)
        Toggle(c);
}

// Finds the calling thread's caret; a null hwnd accepts whichever window it belongs to.
Caret* OwnCaret(HWND hwnd) {
    ThreadQueue* q = CurrentQueueIfAny();
    if (!q || !q->caret.hwnd)
        return nullptr;
    if (hwnd && q->caret.hwnd != hwnd)
        return nullptr;
    return &q->caret;
}

} // namespace

void BlinkCaret(ThreadQueue& q) {
    Caret& c = q.caret;
    if (!c.hwnd || c.hideCount > 0 || NowMs() < c.nextBlink)
        return;
    Toggle(c);
    // Set at each toggle, so with the default the caret is on for 530 ms and then off for 530 ms.
    c.nextBlink = NowMs() + g_blinkTime;
}

// UINT64_MAX stands for no blink due, so it loses to a real deadline when the earliest is picked.
uint64_t NextCaretBlink(const ThreadQueue& q) {
    const Caret& c = q.caret;
    if (!c.hwnd || c.hideCount > 0)
        return UINT64_MAX;
    return c.nextBlink;
}

void DestroyCaretOf(ThreadQueue& q, HWND hwnd) {
    if (q.caret.hwnd == hwnd)
        q.caret = Caret();
}

// Pairs with ShowCaretAfterPaint by counting. A caret the program hid once goes from 1 to 2 and
// back to 1, and so stays hidden after the paint.
void HideCaretForPaint(HWND hwnd) {
    if (Caret* c = OwnCaret(hwnd)) {
        Undraw(*c);
        c->hideCount++;
    }
}

void ShowCaretAfterPaint(HWND hwnd) {
    if (Caret* c = OwnCaret(hwnd)) {
        if (c->hideCount > 0 && --c->hideCount == 0) {
            Toggle(*c);
            c->nextBlink = NowMs() + g_blinkTime;
        }
    }
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // A thread has a single caret slot, so the old caret is undrawn before its state is
    // overwritten.
    DestroyCaret();
    Caret& c = CurrentQueue().caret;
    c.hwnd = hwnd;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    // A new caret starts hidden and needs one ShowCaret to appear.
    c.hideCount = 1;
    c.drawn = false;
    return TRUE;
}

BOOL DestroyCaret() {
    Caret* c = OwnCaret(nullptr);
    if (!c) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Undraw(*c);
    *c = Caret();
    return TRUE;
}

// Undoes one HideCaret: after two hides, the first call only lowers the count and the second
// draws. Showing a caret that is already visible fails.
BOOL ShowCaret(HWND hwnd) {
    Caret* c = OwnCaret(hwnd);
    if (!c || c->hideCount == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (--c->hideCount == 0) {
        Toggle(*c);
        c->nextBlink = NowMs() + g_blinkTime;
        WakeQueue(CurrentQueue(), QS_TIMER);
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    Caret* c = OwnCaret(hwnd);
    if (!c) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Undraw(*c);
    c->hideCount++;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Caret* c = OwnCaret(nullptr);
    if (!c) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // An unchanged position leaves the blink phase undisturbed.
    if (c->pos.x == x && c->pos.y == y)
        return TRUE;
    // Must come before pos changes, since Invert uses pos to find the pixels to restore.
    Undraw(*c);
    c->pos = POINT{x, y};
    if (c->hideCount == 0) { // shown at once at its new place, then blinking from there
        Toggle(*c);
        c->nextBlink = NowMs() + g_blinkTime;
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    Caret* c = OwnCaret(nullptr);
    if (!c || !point) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *point = c->pos;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    return g_blinkTime;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
    // Zero brings back the default. A blink already scheduled keeps its time, and the new interval
    // counts from the next toggle.
    g_blinkTime = milliseconds ? milliseconds : 530;
    return TRUE;
}
