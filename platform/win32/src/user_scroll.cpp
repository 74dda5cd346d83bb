// Scroll bars of windows: their range, page and position, shown and hidden as the range needs,
// drawn in the frame and worked with the mouse; scroll bar controls get the SBM_ messages.
#include "user_internal.h"

namespace win32::user {
namespace {

// Length along the scrolling axis: the height of a vertical bar, the width of a horizontal one. It
// also measures the thumb while dragging.
int Len(const RECT& r, bool vertical) {
    return vertical ? r.bottom - r.top : r.right - r.left;
}

// Highest position the thumb can reach. The last page starts page - 1 before max, so min 0, max 99
// and page 10 give 90. A page of 0 or 1 leaves max itself, and the result is not below min even
// when the page covers the range.
int MaxPos(const ScrollBarState& s) {
    int page = s.page > 0 ? static_cast<int>(s.page) - 1 : 0;
    return std::max(s.min, s.max - page);
}

// Whether the bar has anything to scroll.
bool Needed(const ScrollBarState& s) {
    // The range counts both ends, so 0..99 holds 100 positions: a page of 99 still needs the bar,
    // a page of 100 does not. A page of 0 means no page size was given, and then max above min is
    // enough.
    return s.max > s.min &&
           (s.page == 0 || static_cast<int64_t>(s.page) <= static_cast<int64_t>(s.max) - s.min);
}

// Returns null for any value but SB_VERT and SB_HORZ, SB_BOTH included, so callers must check
// before use.
ScrollBarState* StateOf(Window* w, int bar) {
    if (bar == SB_VERT)
        return &w->vscroll;
    if (bar == SB_HORZ)
        return &w->hscroll;
    return nullptr;
}

DWORD StyleOf(int bar) {
    // Any value other than SB_VERT gives the horizontal style, so the bar must have been checked
    // before.
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// Shows or hides the window's bar; true when the frame changed.
bool SetBarShown(Window* w, int bar, bool show) {
    // Changes nothing but the style bit. Callers hold the user lock here and call FrameChanged
    // after releasing it when this returns true.
    DWORD bit = StyleOf(bar);
    bool has = (w->style & bit) != 0;
    if (has == show)
        return false;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    return true;
}

void FrameChanged(HWND hwnd) {
    // Position, size, z-order and activation stay as they are; SWP_FRAMECHANGED has the client
    // area computed again, which gives or takes the room of the bar. That sends messages to the
    // window, so callers have left the user lock by then.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RedrawFrame(HWND hwnd) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Tells which part of the bar lies under p; bar and p must use the same coordinates. The arrow
// tests come first, so the arrows answer even when there is no thumb.
Part PartAt(const ScrollBarState& s, const RECT& bar, bool vertical, POINT p) {
    if (!PtInRect(&bar, p))
        return Part::None;
    // Arrows are square, as long as the bar is thick. On a vertical bar 16 wide and 232 high,
    // offsets 0 to 15 are the upper arrow and 216 to 231 the lower one.
    int arrow = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    int at = vertical ? p.y - bar.top : p.x - bar.left;
    int len = Len(bar, vertical);
    if (at < arrow)
        return Part::LineUp;
    if (at >= len - arrow)
        return Part::LineDown;
    RECT thumb = ScrollThumb(s, bar, vertical);
    // Without a thumb there is nothing to page through, so a press on the trough has no effect.
    if (IsRectEmpty(&thumb))
        return Part::None;
    if (PtInRect(&thumb, p))
        return Part::Thumb;
    int start = vertical ? thumb.top : thumb.left;
    return (vertical ? p.y : p.x) < start ? Part::PageUp : Part::PageDown;
}

} // namespace

// Thumb rectangle in the coordinates of bar, or an empty one when there is nothing to scroll or no
// room for a thumb. PartAt and the drag loop both rely on it, so hit testing and dragging agree on
// its place.
RECT ScrollThumb(const ScrollBarState& s, const RECT& bar, bool vertical) {
    int arrow = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    int trough = Len(bar, vertical) - 2 * arrow;
    // The thumb is at least 8 long, so a shorter trough could not hold it.
    if (!Needed(s) || trough < 8)
        return MakeRect(0, 0, 0, 0);
    int64_t range = static_cast<int64_t>(s.max) - s.min + 1;
    // The thumb takes the share of the trough that the page takes of the range: trough 200, page
    // 10 and range 0..99 give 20. With no page size it is as long as an arrow. The product is
    // formed in 64 bits because large ranges would overflow an int.
    int size = s.page ? static_cast<int>(trough * static_cast<int64_t>(s.page) / range) : arrow;
    size = std::max(8, std::min(size, trough));
    int span = MaxPos(s) - s.min;
    // The thumb moves over what it leaves free of the trough. With trough 200, size 20, span 90
    // and position 45 the offset is 45 * 180 / 90 = 90, and behind an arrow of 16 the thumb starts
    // at 106.
    int offset =
        span > 0 ? static_cast<int>((static_cast<int64_t>(s.pos) - s.min) * (trough - size) / span) : 0;
    int start = arrow + offset;
    return vertical ? MakeRect(bar.left, bar.top + start, bar.right, bar.top + start + size)
                    : MakeRect(bar.left + start, bar.top, bar.left + start + size, bar.bottom);
}

// The mouse went down on a window scroll bar: sends WM_VSCROLL/WM_HSCROLL as the part asks,
// following a dragged thumb until the button is released.
void TrackWindowScrollBar(HWND hwnd, bool vertical, POINT screen) {
    ScrollBarState state;
    RECT bar;
    RECT wr;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || !ScrollBarRect(w, vertical, &bar))
            return;
        state = vertical ? w->vscroll : w->hscroll;
        wr = WindowRectOnScreen(w);
    }
    // The bar rectangle is relative to the window's corner, so the screen point is moved there
    // too.
    POINT p{screen.x - wr.left, screen.y - wr.top};
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    Part part = PartAt(state, bar, vertical, p);
    WPARAM code = 0;
    switch (part) {
    case Part::None:
        return;
    case Part::LineUp:
        code = SB_LINEUP;
        break;
    case Part::LineDown:
        code = SB_LINEDOWN;
        break;
    case Part::PageUp:
        code = SB_PAGEUP;
        break;
    case Part::PageDown:
        code = SB_PAGEDOWN;
        break;
    case Part::Thumb:
        break;
    }
    // A press on an arrow or the trough gives one step and its end notice at once, without waiting
    // for the button to come up.
    if (part != Part::Thumb) {
        SendMessageA(hwnd, msg, code, 0);
        SendMessageA(hwnd, msg, SB_ENDSCROLL, 0);
        return;
    }
    // Dragging the thumb: positions follow the mouse along the trough.
    RECT thumb = ScrollThumb(state, bar, vertical);
    // Where inside the thumb it was gripped. Taking this off later keeps the thumb from jumping
    // its start to the mouse.
    int grab = vertical ? p.y - thumb.top : p.x - thumb.left;
    int arrow = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    int trough = Len(bar, vertical) - 2 * arrow;
    int size = Len(thumb, vertical);
    int span = MaxPos(state) - state.min;
    // A release without any movement reports the position the drag began with.
    int pos = state.pos;
    bool interactive = Host() && Host()->ShowsWindows();
    // Capture brings mouse messages here even when the pointer leaves the bar. Losing it to
    // another window ends the loop below.
    SetCapture(hwnd);
    MSG m;
    for (;;) {
        // Handlers run during the drag may destroy the window or move the capture, so both are
        // checked again for each message.
        if (!TakeModalLoopMessage(&m, interactive) || GetCapture() != hwnd || !IsWindow(hwnd))
            break;
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
            int at = (vertical ? m.pt.y - wr.top - bar.top : m.pt.x - wr.left - bar.left) - arrow - grab;
            // At least 1, since a thumb that fills the trough would otherwise cause a division by
            // zero. With trough 200, thumb 20 and span 90, a thumb start at 60 gives 60 * 90 / 180
            // = 30 above min.
            int room = std::max(1, trough - size);
            pos = state.min +
                  static_cast<int>(static_cast<int64_t>(std::max(0, std::min(at, room))) * span / room);
            {
                // The window is looked up anew because an earlier message may have destroyed it.
                // trackPos is stored before the message goes out, so its handler can read the full
                // value through GetScrollInfo.
                Lock l(UserLock());
                if (Window* w = Lookup(hwnd))
                    (vertical ? w->vscroll : w->hscroll).trackPos = pos;
            }
            // The message has room for 16 bits of the position: 100000 arrives as 34464. Handlers
            // of larger ranges need SIF_TRACKPOS.
            SendMessageA(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
            continue;
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Capture that has passed to another window is left alone.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // The final position is also sent when the loop ended through lost capture, as long as the
    // window exists.
    if (IsWindow(hwnd)) {
        SendMessageA(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
        SendMessageA(hwnd, msg, SB_ENDSCROLL, 0);
    }
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

// Returns the position after clamping, or 0 on failure, which can't be told from a real position
// 0.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // Two sizes are accepted: the full structure and the shorter one that ends before nTrackPos.
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                             reinterpret_cast<LPARAM>(info)));
    bool frameChanged = false;
    int pos;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return 0;
        ScrollBarState* s = StateOf(w, bar);
        if (!s) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // From now on GetScrollInfo answers for this bar even while it is hidden.
        s->known = true;
        if (info->fMask & SIF_RANGE) {
            s->min = info->nMin;
            // A maximum below the minimum becomes an empty range at the minimum, which keeps max
            // >= min for the calculations above.
            s->max = std::max(info->nMin, info->nMax);
        }
        // Must follow the range, so that a call setting both caps the page by the new range. For
        // 0..99 a page of 500 becomes 100.
        if (info->fMask & SIF_PAGE) {
            int64_t range = static_cast<int64_t>(s->max) - s->min + 1;
            s->page = static_cast<UINT>(std::min<int64_t>(info->nPage, range));
        }
        if (info->fMask & SIF_POS)
            s->pos = info->nPos;
        // Done even without SIF_POS, since a new range or page can leave the old position outside.
        // With range 0..99 and page 10, position 95 becomes 90.
        s->pos = std::max(s->min, std::min(s->pos, MaxPos(*s)));
        // A call that sets just the position never shows or hides the bar. With
        // SIF_DISABLENOSCROLL an unneeded bar keeps its style and has its arrows disabled instead.
        if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
            if (Needed(*s))
                frameChanged = SetBarShown(w, bar, true);
            else if (!(info->fMask & SIF_DISABLENOSCROLL))
                frameChanged = SetBarShown(w, bar, false);
            else
                s->arrows = ESB_DISABLE_BOTH;
            if (Needed(*s))
                s->arrows = 0;
        }
        pos = s->pos;
    }
    // Both calls are made after the lock is released. A changed frame is applied even when redraw
    // is false, as the client area has a new size.
    if (frameChanged)
        FrameChanged(hwnd);
    else if (redraw)
        RedrawFrame(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL)
        return SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    ScrollBarState* s = StateOf(w, bar);
    // A bar that is neither shown nor ever given values counts as absent; a hidden one with values
    // can still be read.
    if (!s || (!s->known && !(w->style & StyleOf(bar)))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s->page;
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    // The shorter structure has no nTrackPos, and writing it would go past the caller's memory.
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s->trackPos;
    return TRUE;
}

// Returns the position before the change, or 0 on failure. The new one is clamped to the range and
// page, so it may differ from what was asked.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    int old;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return 0;
        ScrollBarState* s = StateOf(w, bar);
        if (!s) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = s->pos;
        s->known = true;
        s->pos = std::max(s->min, std::min(pos, MaxPos(*s)));
    }
    if (redraw)
        RedrawFrame(hwnd);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    ScrollBarState* s = StateOf(w, bar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return s->pos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (bar == SB_CTL)
        return SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos),
                            maxPos) != 0;
    // Page and position are not in the mask: the page is kept and the position is clamped to the
    // new range. The bar may be shown or hidden as a result.
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Checked here because the 0 that SetScrollInfo returns on failure may also be a position.
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    if (!minPos || !maxPos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) {
        SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
        return TRUE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    // Both outputs are set to 0 on failure, so callers don't read leftover values.
    if (!GetScrollInfo(hwnd, bar, &si)) {
        *minPos = *maxPos = 0;
        return FALSE;
    }
    *minPos = si.nMin;
    *maxPos = si.nMax;
    return TRUE;
}

// Changes visibility and leaves range, page and position alone. A later SetScrollInfo with a range
// or page decides about visibility again.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) {
        if (!IsWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    bool changed = false;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        // Both bars are switched under one lock, so SB_BOTH leads to a single frame change. A bar
        // already in the wanted state adds nothing.
        if (bar == SB_HORZ || bar == SB_BOTH)
            changed |= SetBarShown(w, SB_HORZ, show != FALSE);
        if (bar == SB_VERT || bar == SB_BOTH)
            changed |= SetBarShown(w, SB_VERT, show != FALSE);
    }
    if (changed)
        FrameChanged(hwnd);
    return TRUE;
}

// Stores the arrow flags as given for one or both bars. SetScrollInfo clears them when a new range
// or page needs the bar.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL)
        return SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (bar == SB_HORZ || bar == SB_BOTH)
            w->hscroll.arrows = arrows;
        if (bar == SB_VERT || bar == SB_BOTH)
            w->vscroll.arrows = arrows;
    }
    RedrawFrame(hwnd);
    return TRUE;
}
