// The "ScrollBar" class: arrows, a channel and a thumb sized by the page; clicks and drags are
// reported to the owner, which moves the thumb.
#include "ctl_internal.h"

#include <algorithm>
#include <iterator>

namespace {

// Draws a scroll bar and turns mouse and key input into WM_HSCROLL or WM_VSCROLL messages to the
// parent. BarProc holds one BarState per window, made in WM_NCCREATE and deleted in WM_NCDESTROY.
// Measure turns range, page and position into pixel pieces that hit testing, dragging and painting
// share. Input leaves pos alone: a drag changes trackPos, and pos moves when an SBM_ message sets
// it. Paint draws into a cached bitmap and redraws that only when its Look differs.
enum class Hit { None, Back, PageBack, Thumb, PageForward, Forward };

// Measured along the bar's long axis, so the same numbers serve horizontal and vertical bars;
// Piece turns them into rectangles.
struct Geometry {
    int length = 0; // along the bar
    int arrow = 0;  // each arrow's size
    int thumbStart = 0, thumbSize = 0;
    bool operator==(const Geometry&) const = default;
};

// Everything a bar's pixels follow from: its size, pieces, pressed piece, enabled state, the
// channel's colour and the system colours of its buttons, edges and arrows.
struct Look {
    int width = 0, height = 0;
    bool vertical = false, enabled = false;
    Geometry geometry;
    Hit pressed = Hit::None;
    COLORREF channel = 0;
    // Filled in the order of the colour table in Paint, which must have as many entries.
    COLORREF colours[7] = {};
    // Paint reuses the bitmap when this holds, so anything new that affects the pixels must become
    // a member here and be filled in Paint, or an outdated picture is copied.
    bool operator==(const Look&) const = default;
};

// The bar as last painted, in a bitmap of its own: a paint with the same look copies it (a
// bar is painted again with its parent each time the parent is, mostly unchanged).
struct Painted {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The object the DC held at first; Release selects it back so that the bitmap is free to be
    // deleted.
    HGDIOBJ old = nullptr;
    int width = 0, height = 0;
    // False while the bitmap has no finished picture, as just after Ready makes a new one.
    bool valid = false;
    Look look;

    // Painted has no destructor, so its owner must call this. The bitmap is deselected before the
    // DC goes and deleted last; the reset then makes a second call harmless.
    void Release() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
        *this = Painted{};
    }
    // A bitmap of the bar's size that pixels can be copied from to `like`; false when none.
    bool Ready(HDC like, int w, int h) {
        // Same size: the bitmap, look and valid flag stay, which lets Paint skip the drawing.
        if (dc && width == w && height == h)
            return true;
        Release();
        dc = CreateCompatibleDC(like);
        // Made from `like`, not from dc: a new memory DC holds a monochrome bitmap, and one
        // compatible with it would lose the colours.
        bitmap = dc ? CreateCompatibleBitmap(like, w, h) : nullptr;
        if (!bitmap) {
            Release();
            return false;
        }
        old = SelectObject(dc, bitmap);
        width = w;
        height = h;
        return true;
    }
};

struct BarState {
    // The range includes both ends. The SBM_ setters keep pos within min..MaxPos.
    int min = 0, max = 100, pos = 0, trackPos = 0;
    // Zero means no page: the thumb is then as long as the bar is thick, and pos can reach max.
    UINT page = 0;
    bool dragging = false;
    // Distance from the thumb's start to the grabbed point, so the thumb does not jump under the
    // mouse.
    int dragOffset = 0;
    // The arrow or channel part held down; a thumb drag leaves it None and sets dragging instead.
    Hit pressed = Hit::None;
    Painted painted;
};

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}
bool Vertical(HWND hwnd) {
    return (StyleOf(hwnd) & SBS_VERT) != 0;
}

// The highest position whose page still fits: 0..100 with page 10 gives 100 - 9 = 91. Pages 0 and
// 1 give max. It is never below min, which the std::clamp calls rely on.
int MaxPos(const BarState* st) {
    return std::max(st->min, st->max - std::max(static_cast<int>(st->page) - 1, 0));
}

// Takes pos as an argument because painting a drag needs trackPos. A bar 200 long and 16 across,
// range 0..100, page 10, pos 45: arrows 16, channel 168, thumb 168 * 10 / 101 = 16, travel 152,
// thumbStart 16 + 45 * 152 / 91 = 91.
Geometry Measure(HWND hwnd, const BarState* st, int pos) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    Geometry g;
    bool v = Vertical(hwnd);
    g.length = v ? rc.bottom : rc.right;
    int across = v ? rc.right : rc.bottom;
    // A bar too short for two full arrows splits its length between them: 20 long and 16 across
    // gives 10 each and no channel.
    g.arrow = std::min(across, g.length / 2);
    int channel = std::max(0, g.length - 2 * g.arrow);
    int range = st->max - st->min + 1;
    g.thumbSize =
        st->page ? static_cast<int>(static_cast<long long>(channel) * st->page / std::max(range, 1)) : across;
    // At least 8 pixels to grab, unless the channel is shorter; the inner min keeps the lower
    // bound from passing the upper one.
    g.thumbSize = std::clamp(g.thumbSize, std::min(8, channel), channel);
    int travel = channel - g.thumbSize;
    int span = MaxPos(st) - st->min;
    // With no span the thumb rests at the channel's start, which also avoids dividing by zero.
    g.thumbStart =
        g.arrow + (span > 0 ? static_cast<int>(static_cast<long long>(pos - st->min) * travel / span) : 0);
    return g;
}

// The tests run from both ends inwards, so each needs one bound. With the thumb at 91..106, 50 is
// PageBack, 91 is Thumb and 107 is PageForward.
Hit HitAt(HWND hwnd, const BarState* st, int along) {
    Geometry g = Measure(hwnd, st, st->pos);
    if (along < 0 || along >= g.length)
        return Hit::None;
    if (along < g.arrow)
        return Hit::Back;
    if (along >= g.length - g.arrow)
        return Hit::Forward;
    if (along < g.thumbStart)
        return Hit::PageBack;
    if (along < g.thumbStart + g.thumbSize)
        return Hit::Thumb;
    return Hit::PageForward;
}

// The send is synchronous: the parent may move the thumb or destroy the bar before it returns, so
// callers check IsWindow before going on. The position is cut to 16 bits, 70000 arriving as 4464;
// during a drag SBM_GETSCROLLINFO gives the full value in nTrackPos.
void Notify(HWND hwnd, int code, int pos = 0) {
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                     reinterpret_cast<LPARAM>(hwnd));
}

RECT Piece(HWND hwnd, int from, int to) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return Vertical(hwnd) ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
}

// The channel between the arrows and the thumb, then button-face pieces in their raised (or,
// pressed, sunken) edge.
void DrawBar(HDC hdc, HWND hwnd, const Geometry& g, HBRUSH channel, Hit pressed, bool enabled) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    RECT back = Piece(hwnd, 0, g.arrow), fwd = Piece(hwnd, g.length - g.arrow, g.length);
    RECT thumb = Piece(hwnd, g.thumbStart, g.thumbStart + g.thumbSize);
    // The channel shows between the arrows and the thumb; the pieces cover the rest of the bar.
    if (g.arrow <= g.thumbStart && g.thumbStart + g.thumbSize <= g.length - g.arrow) {
        RECT before = Piece(hwnd, g.arrow, g.thumbStart),
             after = Piece(hwnd, g.thumbStart + g.thumbSize, g.length - g.arrow);
        FillRect(hdc, &before, channel);
        FillRect(hdc, &after, channel);
    } else {
        // Taken when the thumb is not inside the channel, as when the range shrinks during a drag
        // and trackPos lies past its new end.
        FillRect(hdc, &rc, channel);
    }
    const bool vertical = Vertical(hwnd);
    win32::ctl::DrawArrowButton(hdc, back, vertical ? 0 : 2, pressed == Hit::Back, enabled);
    win32::ctl::DrawArrowButton(hdc, fwd, vertical ? 1 : 3, pressed == Hit::Forward, enabled);
    DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void Paint(HWND hwnd, BarState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH channel = win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
    const Geometry g = Measure(hwnd, st, st->dragging ? st->trackPos : st->pos);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // Only a solid channel is known by its colour; a patterned one is painted each time.
    LOGBRUSH brush{};
    // GetObjectA returns the bytes written, so a failed call also counts as not solid.
    const bool solid = GetObjectA(channel, sizeof brush, &brush) == sizeof brush && brush.lbStyle == BS_SOLID;
    // Ready comes last, so no bitmap is made for an empty bar or a patterned channel.
    if (!solid || rc.right <= 0 || rc.bottom <= 0 || !st->painted.Ready(hdc, rc.right, rc.bottom)) {
        st->painted.valid = false;
        DrawBar(hdc, hwnd, g, channel, st->pressed, enabled);
        EndPaint(hwnd, &ps);
        return;
    }
    Look look;
    look.width = rc.right;
    look.height = rc.bottom;
    look.vertical = Vertical(hwnd);
    look.enabled = enabled;
    look.geometry = g;
    look.pressed = st->pressed;
    look.channel = brush.lbColor;
    const int colours[] = {COLOR_BTNFACE, COLOR_3DLIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW,
                           COLOR_3DDKSHADOW, COLOR_BTNTEXT, COLOR_GRAYTEXT};
    static_assert(std::size(colours) == std::size(look.colours));
    for (size_t i = 0; i < std::size(colours); ++i)
        look.colours[i] = GetSysColor(colours[i]);
    Painted& painted = st->painted;
    if (!painted.valid || !(painted.look == look)) {
        // The memory DC is not clipped to the update region, so the cached picture is whole even
        // when a small part needs painting.
        DrawBar(painted.dc, hwnd, g, channel, st->pressed, enabled);
        painted.look = look;
        painted.valid = true;
    }
    BitBlt(hdc, 0, 0, rc.right, rc.bottom, painted.dc, 0, 0, SRCCOPY);
    EndPaint(hwnd, &ps);
}

int CodeOf(Hit h) {
    switch (h) {
    case Hit::Back:
        return SB_LINEUP;
    case Hit::Forward:
        return SB_LINEDOWN;
    case Hit::PageBack:
        return SB_PAGEUP;
    case Hit::PageForward:
        return SB_PAGEDOWN;
    default:
        return -1;
    }
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<BarState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new BarState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        // The GDI objects go before the state that holds their handles; the cleared pointer then
        // sends later messages to the default procedure.
        st->painted.Release();
        delete st;
        win32::ctl::SetState<BarState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    // Paint covers the whole bar, so erasing first would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        int along = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        Hit h = HitAt(hwnd, st, along);
        if (h == Hit::None)
            return 0;
        // Capture brings the moves and the button release here even when the mouse leaves the bar.
        SetCapture(hwnd);
        if (h == Hit::Thumb) {
            st->dragging = true;
            st->trackPos = st->pos;
            // Grabbing at 95 with the thumb at 91 stores 4. Nothing is sent until the position
            // changes.
            st->dragOffset = along - Measure(hwnd, st, st->pos).thumbStart;
            return 0;
        }
        st->pressed = h;
        // Done before Notify, since the owner may destroy the window during that call.
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CodeOf(h));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            int along = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            Geometry g = Measure(hwnd, st, st->pos);
            int channel = g.length - 2 * g.arrow, travel = std::max(1, channel - g.thumbSize);
            int span = MaxPos(st) - st->min;
            int start = along - st->dragOffset - g.arrow;
            // The inverse of Measure, rounded to nearest. With travel 152, span 91, arrow 16 and
            // offset 4, the mouse at 99 gives start 79 and (79 * 91 + 76) / 152 = 47. The clamp
            // below handles a mouse past either end.
            int v = st->min + static_cast<int>((static_cast<long long>(start) * span + travel / 2) / travel);
            v = std::clamp(v, st->min, MaxPos(st));
            if (v != st->trackPos) {
                st->trackPos = v;
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(hwnd, SB_THUMBTRACK, v);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        // Copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this
        // case; that nested call finds nothing active and returns early.
        bool wasDragging = st->dragging, wasPressed = st->pressed != Hit::None;
        st->dragging = false;
        st->pressed = Hit::None;
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture();
        if (!wasDragging && !wasPressed)
            return 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Capture lost in another way ends the drag without a message, and the thumb is painted at
        // pos again.
        if (msg == WM_LBUTTONUP) {
            if (wasDragging)
                Notify(hwnd, SB_THUMBPOSITION, st->trackPos);
            if (IsWindow(hwnd))
                Notify(hwnd, SB_ENDSCROLL);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int code = -1;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = SB_LINEUP;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return 0;
        }
        Notify(hwnd, code);
        if (IsWindow(hwnd))
            Notify(hwnd, SB_ENDSCROLL);
        return 0;
    }
    // Without this a dialog would take the arrow keys to move the focus.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_GETPOS:
        return st->pos;
    case SBM_SETPOS: {
        int old = st->pos;
        st->pos = std::clamp(static_cast<int>(wParam), st->min, MaxPos(st));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = st->pos;
        st->min = static_cast<int>(wParam);
        st->max = static_cast<int>(lParam);
        // Reversed ends are swapped here, whereas SBM_SETSCROLLINFO collapses them to nMin.
        if (st->max < st->min)
            std::swap(st->min, st->max);
        st->pos = std::clamp(st->pos, st->min, MaxPos(st));
        if (msg == SBM_SETRANGEREDRAW)
            InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = st->min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = st->max;
        return 0;
    case SBM_ENABLE_ARROWS:
        return TRUE;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si || si->cbSize != sizeof(SCROLLINFO))
            return st->pos;
        // Range, page and position go in this order because each is limited by the ones before it.
        if (si->fMask & SIF_RANGE) {
            st->min = si->nMin;
            st->max = std::max(si->nMin, si->nMax);
        }
        if (si->fMask & SIF_PAGE)
            st->page = std::min<UINT>(si->nPage, static_cast<UINT>(st->max - st->min + 1));
        if (si->fMask & SIF_POS)
            st->pos = si->nPos;
        // Clamped even without SIF_POS: raising the page from 10 to 50 on 0..100 lowers the limit
        // from 91 to 51.
        st->pos = std::clamp(st->pos, st->min, MaxPos(st));
        if (wParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return st->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si || si->cbSize != sizeof(SCROLLINFO))
            return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = st->min;
            si->nMax = st->max;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = st->page;
        if (si->fMask & SIF_POS)
            si->nPos = st->pos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = st->dragging ? st->trackPos : st->pos;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterScrollBarClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = BarProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_SCROLLBARA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
