// The progress bar ("msctls_progress32"): a position between two bounds, drawn as the filled
// share of the bar (in blocks unless PBS_SMOOTH), left to right or bottom to top.
#include "ctl_internal.h"

#include <algorithm>

namespace {

// Draws a position between two bounds as a filled share of the window and answers the PBM_
// messages that change it. ProgressProc makes the state in WM_NCCREATE and deletes it in
// WM_NCDESTROY. Position changes go through SetPos, which keeps pos inside the bounds and asks for
// a repaint when it moved; range and colour messages ask for one themselves. Paint works from the
// stored numbers and the current window style, and covers the whole client area because
// WM_ERASEBKGND does nothing.
struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

void Paint(HWND hwnd, ProgressState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // CLR_DEFAULT stands for a system brush, which must not be deleted; a brush made for a custom
    // colour is deleted after use.
    HBRUSH back = st->back == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(st->back);
    FillRect(hdc, &rc, back);
    if (st->back != CLR_DEFAULT)
        DeleteObject(back);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const bool vertical = (style & PBS_VERTICAL) != 0;
    RECT inner = rc;
    // Leaves one pixel on each side for the edge drawn at the end.
    InflateRect(&inner, -1, -1);
    // At least 1, so an empty range does not divide by zero.
    const long long span = std::max(1, st->high - st->low);
    const long long extent = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    // The product is taken in 64 bits, since position times pixels can outgrow an int. With bounds
    // 0 and 100, position 50 and 198 pixels, filled is 99.
    int filled = static_cast<int>((static_cast<long long>(st->pos - st->low) * extent) / span);
    if (!(style & PBS_SMOOTH) && filled > 0) {
        // Whole blocks of two thirds of the bar's thickness with a gap of two pixels.
        int thick = vertical ? inner.right - inner.left : inner.bottom - inner.top;
        int block = std::max(2, thick * 2 / 3) + 2;
        // Rounds up, so a small position still fills a whole block. A bar 18 pixels thick has
        // block 14, and 99 becomes (99 + 13) / 14 * 14 = 112; the next line stops the last block
        // at the bar's end.
        filled = (filled + block - 1) / block * block;
        filled = static_cast<int>(std::min<long long>(filled, extent));
    }
    HBRUSH bar = st->bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(st->bar);
    RECT fill = inner;
    if (vertical)
        fill.top = inner.bottom - filled;
    else
        fill.right = inner.left + filled;
    if (filled > 0)
        FillRect(hdc, &fill, bar);
    if (st->bar != CLR_DEFAULT)
        DeleteObject(bar);
    DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(hwnd, &ps);
}

// Sets the position inside the bounds; answers the old one.
int SetPos(HWND hwnd, ProgressState* st, long long pos) {
    int old = st->pos;
    // std::clamp needs its low end not above its high end, so a reversed range pins the position
    // to low.
    st->pos = static_cast<int>(std::clamp<long long>(pos, st->low, std::max(st->low, st->high)));
    if (st->pos != old)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<ProgressState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new ProgressState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<ProgressState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // Taken before the bounds change. Both are cut to 16 bits here, so wider ones come back
        // whole only through PBM_GETRANGE.
        LRESULT old = MAKELONG(static_cast<WORD>(st->low), static_cast<WORD>(st->high));
        if (msg == PBM_SETRANGE) {
            st->low = LOWORD(lParam);
            st->high = HIWORD(lParam);
        } else {
            st->low = static_cast<int>(wParam);
            st->high = static_cast<int>(lParam);
        }
        // Brings the position inside the new bounds: 50 becomes 40 when the range shrinks to
        // 0..40. The repaint after it is needed even if the position stays, because its share of
        // the bar has changed.
        SetPos(hwnd, st, st->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = st->low;
            r->iHigh = st->high;
        }
        return wParam ? st->low : st->high;
    }
    case PBM_SETPOS:
        return SetPos(hwnd, st, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        // Added in 64 bits, so a large delta is clamped by SetPos instead of overflowing.
        return SetPos(hwnd, st, static_cast<long long>(st->pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = st->step;
        st->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // The position wraps to the low bound when a step passes the high one.
        int old = st->pos;
        long long next = static_cast<long long>(st->pos) + st->step;
        // With bounds 0 and 100 and step 10, 95 goes to 105 and on to 5, while 90 stops at 100. A
        // negative step wraps the other way: 5 with step -10 gives -5 and then 95. A step longer
        // than the range can still be outside after this, and SetPos clamps it.
        if (next > st->high)
            next = st->low + (next - st->high);
        if (next < st->low)
            next = st->high - (st->low - next);
        SetPos(hwnd, st, next);
        return old;
    }
    case PBM_GETPOS:
        return st->pos;
    case PBM_SETBARCOLOR: {
        COLORREF old = st->bar;
        st->bar = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = st->back;
        st->back = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterProgressClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = ProgressProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = PROGRESS_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
