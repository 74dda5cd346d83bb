// The track bar ("msctls_trackbar32"): a thumb on a channel between a minimum and a maximum,
// moved by mouse and keys, with ticks and an optional selection range.
#include "ctl_internal.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps one TrackState per window and drives it from TrackProc, which turns mouse, key and TBM_
// messages into changes of position. Run fixes the pixel geometry that PixelOf and ValueAt convert
// through in opposite directions, so painting, hit testing and dragging agree. Position changes
// pass through SetPos, which clamps and repaints without telling anyone; Notify reports moves made
// by hand to the parent as WM_HSCROLL or WM_VSCROLL. The parent's handler runs inside that call
// and may destroy the window, so IsWindow must be asked before the window or its state is used
// again.
struct TrackState {
    int min = 0, max = 100, pos = 0;
    int line = 1, page = 20;
    int selStart = 0, selEnd = 0;
    int freq = 1;
    std::vector<int> tics;
    bool dragging = false;
    bool focused = false;
    int dragOffset = 0;
};

// Odd on purpose of symmetry: with 11 pixels, half rounds down to 5, leaving 5 pixels on each side
// of the centre one.
constexpr int kThumbLength = 11; // along the channel
constexpr int kMargin = 8;

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}
bool Vertical(HWND hwnd) {
    return (StyleOf(hwnd) & TBS_VERT) != 0;
}

// The channel's usable run in pixels along the bar.
void Run(HWND hwnd, int* start, int* length) {
    // The run covers thumb centres, not thumb edges, so the thumb stays inside the margins at both
    // ends. A client 227 wide gives start 8 + 5 = 13 and length 227 - 16 - 11 = 200. The length
    // never falls below 1 because ValueAt divides by it.
    RECT rc;
    GetClientRect(hwnd, &rc);
    int extent = Vertical(hwnd) ? rc.bottom : rc.right;
    *start = kMargin + kThumbLength / 2;
    *length = std::max(1, extent - 2 * kMargin - kThumbLength);
}

// Maps a value to the pixel of the thumb's centre. With start 13, length 200 and the range 0 to
// 100, value 50 lands on 13 + 50 * 200 / 100 = 113. The product is taken in 64 bits so that a wide
// range does not overflow, and an empty range uses a span of 1 instead of dividing by zero.
int PixelOf(HWND hwnd, const TrackState* st, int value) {
    int start = 0, length = 1;
    Run(hwnd, &start, &length);
    int span = std::max(1, st->max - st->min);
    return start + static_cast<int>(static_cast<long long>(value - st->min) * length / span);
}

// The inverse of PixelOf, rounded to the nearest value by adding half the length before dividing.
// With the same numbers, pixel 114 gives (101 * 100 + 100) / 200 = 51. Pixels beyond the run's
// ends are clamped, so a drag past the channel stops at the minimum or maximum.
int ValueAt(HWND hwnd, const TrackState* st, int pixel) {
    int start = 0, length = 1;
    Run(hwnd, &start, &length);
    int span = st->max - st->min;
    long long v = st->min + (static_cast<long long>(pixel - start) * span + length / 2) / length;
    return static_cast<int>(std::clamp<long long>(v, st->min, st->max));
}

// Centred on PixelOf the position: a centre at 113 gives the edges 108 and 119. The far edge is
// the near edge plus the full length, not centre plus half, which would lose a pixel of the odd
// length.
RECT ThumbRect(HWND hwnd, const TrackState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int c = PixelOf(hwnd, st, st->pos);
    if (Vertical(hwnd))
        return RECT{rc.right / 2 - 10, c - kThumbLength / 2, rc.right / 2 + 10,
                    c - kThumbLength / 2 + kThumbLength};
    return RECT{c - kThumbLength / 2, rc.bottom / 2 - 10, c - kThumbLength / 2 + kThumbLength,
                rc.bottom / 2 + 10};
}

RECT ChannelRect(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (Vertical(hwnd))
        return RECT{rc.right / 2 - 2, kMargin, rc.right / 2 + 2, rc.bottom - kMargin};
    return RECT{kMargin, rc.bottom / 2 - 2, rc.right - kMargin, rc.bottom / 2 + 2};
}

// The code travels in the low word and the position in the high word, so only 16 bits of the
// position arrive; a parent with a larger range has to ask with TBM_GETPOS. The bar's own handle
// in lParam tells the parent that this is a control and not its own scroll bar.
void Notify(HWND hwnd, int code, int pos = 0) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    WPARAM w = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos));
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(hwnd));
}

// Clamps and repaints only on a real change. The upper bound is raised to the minimum when the
// range is inverted, which happens between a TBM_SETRANGEMIN and the TBM_SETRANGEMAX that follows
// it, because std::clamp requires ordered bounds.
void SetPos(HWND hwnd, TrackState* st, int pos) {
    pos = std::clamp(pos, st->min, std::max(st->min, st->max));
    if (pos != st->pos) {
        st->pos = pos;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// A move made by the person: position first, then the notification, then TB_ENDTRACK.
void UserMove(HWND hwnd, TrackState* st, int pos, int code) {
    // The position is stored before the parent hears, so a handler that asks TBM_GETPOS reads the
    // new value. The notification goes out even when the clamp left the position where it was.
    SetPos(hwnd, st, pos);
    Notify(hwnd, code);
    if (IsWindow(hwnd))
        Notify(hwnd, TB_ENDTRACK);
}

void Paint(HWND hwnd, TrackState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    RECT ch = ChannelRect(hwnd);
    FillRect(hdc, &ch, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(hdc, &ch, EDGE_SUNKEN, BF_RECT);
    DWORD style = StyleOf(hwnd);
    if (!(style & TBS_NOTICKS)) {
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        // Ticks begin 2 pixels beyond the thumb, which reaches 10 from the middle, and are 3
        // pixels long since LineTo leaves out its end point.
        auto tick = [&](int value) {
            int p = PixelOf(hwnd, st, value);
            if (Vertical(hwnd)) {
                MoveToEx(hdc, rc.right / 2 + 12, p, nullptr);
                LineTo(hdc, rc.right / 2 + 15, p);
            } else {
                MoveToEx(hdc, p, rc.bottom / 2 + 12, nullptr);
                LineTo(hdc, p, rc.bottom / 2 + 15);
            }
        };
        // The ends are drawn here unconditionally, so the automatic ticks run strictly between
        // them: 0 to 100 with a frequency of 25 adds 25, 50 and 75. TBM_GETNUMTICS must count by
        // the same rule.
        tick(st->min);
        tick(st->max);
        if (style & TBS_AUTOTICKS)
            for (int v = st->min + st->freq; st->freq > 0 && v < st->max; v += st->freq)
                tick(v);
        for (int v : st->tics)
            tick(v);
        // The old pen goes back before EndPaint gives up the device context.
        SelectObject(hdc, oldPen);
    }
    // Drawn last so that the thumb covers the channel. The focus rectangle depends on the thumb
    // being shown as well.
    if (!(style & TBS_NOTHUMB)) {
        RECT th = ThumbRect(hwnd, st);
        FillRect(hdc, &th, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &th, EDGE_RAISED, BF_RECT);
        if (st->focused) {
            RECT f = rc;
            InflateRect(&f, -1, -1);
            DrawFocusRect(hdc, &f);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK TrackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and take the
    // default path; the cases below rely on a non-null pointer.
    auto* st = win32::ctl::StateOf<TrackState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new TrackState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        // The slot is cleared after the delete so that a later message cannot pick up the freed
        // state.
        delete st;
        win32::ctl::SetState<TrackState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so claiming the erase as done avoids a
        // flicker.
        return 1;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move between controls and WM_KEYDOWN
        // would not see them.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        st->focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        // SetFocus runs focus handlers before it returns, and one of them may destroy the bar
        // along with its state.
        SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT th = ThumbRect(hwnd, st);
        int along = Vertical(hwnd) ? pt.y : pt.x;
        if (PtInRect(&th, pt)) {
            st->dragging = true;
            // Remembers how far from the thumb's centre it was gripped, so the thumb does not jump
            // on the first move. With the centre at 113 and a press at 116 the offset is 3; a move
            // to 136 is then read as pixel 133, which is value 60.
            st->dragOffset = along - PixelOf(hwnd, st, st->pos);
            SetCapture(hwnd);
            return 0;
        }
        int thumb = PixelOf(hwnd, st, st->pos);
        // A press beside the thumb moves one page toward the pointer, not straight to it.
        if (along < thumb)
            UserMove(hwnd, st, st->pos - st->page, TB_PAGEUP);
        else
            UserMove(hwnd, st, st->pos + st->page, TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            int along = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            int v = ValueAt(hwnd, st, along - st->dragOffset);
            // Several pixels can map to one value, so the parent is told only when the value
            // changes.
            if (v != st->pos) {
                SetPos(hwnd, st, v);
                Notify(hwnd, TB_THUMBTRACK, st->pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->dragging) {
            // The drag ends before the capture is released, because ReleaseCapture brings
            // WM_CAPTURECHANGED back into this procedure.
            st->dragging = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            Notify(hwnd, TB_THUMBPOSITION, st->pos);
            if (IsWindow(hwnd))
                Notify(hwnd, TB_ENDTRACK);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends the drag silently: the thumb keeps its last
        // position.
        st->dragging = false;
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            UserMove(hwnd, st, st->pos - st->line, TB_LINEUP);
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            UserMove(hwnd, st, st->pos + st->line, TB_LINEDOWN);
            return 0;
        case VK_PRIOR:
            UserMove(hwnd, st, st->pos - st->page, TB_PAGEUP);
            return 0;
        case VK_NEXT:
            UserMove(hwnd, st, st->pos + st->page, TB_PAGEDOWN);
            return 0;
        case VK_HOME:
            UserMove(hwnd, st, st->min, TB_TOP);
            return 0;
        case VK_END:
            UserMove(hwnd, st, st->max, TB_BOTTOM);
            return 0;
        default:
            return 0;
        }
    case TBM_GETPOS:
        return st->pos;
    case TBM_SETPOS:
        SetPos(hwnd, st, static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return st->min;
    case TBM_GETRANGEMAX:
        return st->max;
    case TBM_SETRANGE:
        // Both limits are signed 16-bit halves, so a low word of 0xFFF6 is -10. Wider limits need
        // the two separate messages.
        st->min = static_cast<SHORT>(LOWORD(lParam));
        st->max = static_cast<SHORT>(HIWORD(lParam));
        // Pulls the position back into the new range. SetPos repaints only if the position moved,
        // but the thumb and ticks shift with the range anyway, hence the separate invalidation.
        SetPos(hwnd, st, st->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        st->min = static_cast<int>(lParam);
        SetPos(hwnd, st, st->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMAX:
        st->max = static_cast<int>(lParam);
        SetPos(hwnd, st, st->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETTIC:
        // A tick on or outside an end is refused; the ends already have ticks of their own.
        if (static_cast<int>(lParam) <= st->min || static_cast<int>(lParam) >= st->max)
            return FALSE;
        st->tics.push_back(static_cast<int>(lParam));
        // Kept sorted so that TBM_GETTIC indexes ascend by value. Duplicates are kept and counted.
        std::sort(st->tics.begin(), st->tics.end());
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TBM_GETTIC:
        // Indexes only the ticks set by TBM_SETTIC, not the ends or the automatic ones.
        return static_cast<size_t>(wParam) < st->tics.size() ? st->tics[wParam] : -1;
    case TBM_CLEARTICS:
        st->tics.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_GETNUMTICS: {
        if (StyleOf(hwnd) & TBS_NOTICKS)
            return 0;
        // Counts the two ends, the ticks set by hand and the automatic ones. For 0 to 100 with a
        // frequency of 25 that is 2 + 99 / 25 = 5; subtracting 1 keeps a tick that would fall on
        // the maximum from being counted twice.
        int n = 2 + static_cast<int>(st->tics.size());
        if ((StyleOf(hwnd) & TBS_AUTOTICKS) && st->freq > 0 && st->max > st->min)
            n += (st->max - st->min - 1) / st->freq;
        return n;
    }
    case TBM_SETTICFREQ:
        // At least 1, since the loop in Paint advances by this amount.
        st->freq = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE: {
        int old = st->page;
        st->page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return st->page;
    case TBM_SETLINESIZE: {
        int old = st->line;
        st->line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return st->line;
    case TBM_SETSEL:
        // Signed halves again, start in the low word and end in the high word.
        st->selStart = static_cast<SHORT>(LOWORD(lParam));
        st->selEnd = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    case TBM_SETSELSTART:
        st->selStart = static_cast<int>(lParam);
        return 0;
    case TBM_SETSELEND:
        st->selEnd = static_cast<int>(lParam);
        return 0;
    case TBM_GETSELSTART:
        return st->selStart;
    case TBM_GETSELEND:
        return st->selEnd;
    case TBM_CLEARSEL:
        st->selStart = st->selEnd = 0;
        return 0;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, st);
        return 0;
    // A vertical bar reports its channel as if it lay horizontally: left and right carry the
    // channel's top and bottom, top and bottom its left and right.
    case TBM_GETCHANNELRECT:
        if (lParam) {
            RECT ch = ChannelRect(hwnd);
            if (Vertical(hwnd))
                ch = RECT{ch.top, ch.left, ch.bottom, ch.right};
            *reinterpret_cast<RECT*>(lParam) = ch;
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

// Must run before a window of the class is created. CS_GLOBALCLASS lets other modules in the
// process use the class, and the extra bytes give each window room for one pointer. Without
// CS_DBLCLKS, a quick second click arrives as another WM_LBUTTONDOWN and pages again.
void RegisterTrackBarClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = TrackProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = TRACKBAR_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
