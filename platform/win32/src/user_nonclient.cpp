// The non-client area: frame sizes, hit testing, drawing of frames, captions, menu bars and
// window scroll bars, and the caption's mouse handling (move, size, caption buttons).
#include "user_internal.h"
#include "ctl_internal.h"

#include "win32/messagebox.h"

namespace win32::user {
namespace {

int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

// WS_DLGFRAME without WS_BORDER rules the thick frame out even when WS_THICKFRAME is set. A full
// WS_CAPTION, which holds both bits, keeps it.
bool HasThickFrame(DWORD style, DWORD) {
    return (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}
// The extended style is enough by itself. A window that has it along with a thick frame also
// passes here, so FrameWidth has to ask for the thick frame first.
bool HasDlgFrame(DWORD style, DWORD exStyle) {
    return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
}
// A window that is neither child nor popup gets a border even without WS_BORDER.
bool HasThinFrame(DWORD style) {
    return (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
}

// The order of the tests matters: WS_CAPTION includes WS_BORDER, so a captioned sizable window
// would pass the thin test too. The one width serves all four sides.
int FrameWidth(DWORD style, DWORD exStyle) {
    if (HasThickFrame(style, exStyle))
        return GetSystemMetrics(SM_CXFRAME);
    if (HasDlgFrame(style, exStyle))
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (HasThinFrame(style))
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// WS_CAPTION is two bits, so both must be present; a plain non-zero test would give every bordered
// window a caption.
int CaptionHeight(DWORD style, DWORD exStyle) {
    if ((style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// Where each part of a window lies, worked out afresh from its styles and size on each call of
// LayoutOf. An empty rectangle means the part is absent, and painting and hit testing both rely on
// that.
struct Layout {
    RECT window;  // window coordinates (0,0 at the window's corner)
    RECT caption; // empty without one
    RECT menu;
    RECT client;
    RECT vscroll;
    RECT hscroll;
    int frame = 0;
    // Thickness of the sunken edge inside the frame; it surrounds the client area and the scroll
    // bars together.
    int edge = 0;
    RECT closeBox{}, maxBox{}, minBox{};
};

// Peels the window from the outside in: r is what remains after frame, caption, menu bar, edge and
// scroll bars have each taken their strip. Painting, hit testing and client calculation all use
// this result, which keeps them in agreement. It reads only the style, exStyle, menu and window
// fields, and CalcClientRect depends on that.
Layout LayoutOf(const Window* w) {
    Layout l;
    l.window = MakeRect(0, 0, W(w->window), H(w->window));
    l.frame = FrameWidth(w->style, w->exStyle);
    RECT r = l.window;
    InflateRect(&r, -l.frame, -l.frame);
    int ch = CaptionHeight(w->style, w->exStyle);
    // With a 200x100 window, a frame of 4 and a caption of 19, r is (4,4,196,96), the caption
    // (4,4,196,23), and the rest starts at y 23. A height of 0 leaves the rectangle empty.
    l.caption = MakeRect(r.left, r.top, r.right, r.top + ch);
    r.top += ch;
    // A child window gets no menu bar, whatever its menu field holds.
    bool menu = w->menu && !(w->style & WS_CHILD);
    int mh = menu ? GetSystemMetrics(SM_CYMENU) : 0;
    l.menu = MakeRect(r.left, r.top, r.right, r.top + mh);
    r.top += mh;
    // The client edge wins when both extended styles are set.
    l.edge = (w->exStyle & WS_EX_CLIENTEDGE)   ? GetSystemMetrics(SM_CXEDGE)
             : (w->exStyle & WS_EX_STATICEDGE) ? 1
                                               : 0;
    InflateRect(&r, -l.edge, -l.edge);
    l.vscroll = l.hscroll = MakeRect(0, 0, 0, 0);
    if (w->style & WS_VSCROLL) {
        l.vscroll = MakeRect(r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom);
        r.right = l.vscroll.left;
    }
    if (w->style & WS_HSCROLL) {
        l.hscroll = MakeRect(r.left, r.bottom - GetSystemMetrics(SM_CYHSCROLL), r.right, r.bottom);
        r.bottom = l.hscroll.top;
        // The vertical bar was laid out before the horizontal one took its height, so it is
        // shortened now. In a 100x100 area with bars 16 thick, the vertical bar ends at y 84, the
        // horizontal one at x 84, and the 16x16 corner belongs to neither.
        if (w->style & WS_VSCROLL)
            l.vscroll.bottom = r.bottom;
    }
    // A window smaller than its own trimmings gets a client area of zero size rather than an
    // inverted rectangle.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    l.client = r;
    if (ch > 0) {
        // Buttons are square with a margin of 2 above and below. For a caption 19 high that ends
        // at x 196, bw is 15: close spans 179 to 194, maximise 162 to 177 and minimise 147 to 162,
        // with a gap of 2 only beside close.
        int bw = ch - 4, by = l.caption.top + 2;
        int x = l.caption.right - 2;
        if (w->style & WS_SYSMENU) {
            l.closeBox = MakeRect(x - bw, by, x, by + bw);
            x -= bw + 2;
            // Either style lays out both boxes. NcHitTest then treats the box whose style is
            // missing as plain caption.
            if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                l.maxBox = MakeRect(x - bw, by, x, by + bw);
                x -= bw;
                l.minBox = MakeRect(x - bw, by, x, by + bw);
            }
        }
    }
    return l;
}

// Created on the first call and shared by all later ones, so callers must select it out again but
// not delete it.
HFONT CaptionFont() {
    static HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    return font;
}

void DrawBoxGlyph(HDC hdc, const RECT& box, int which) {
    // The cast is sound because DrawEdge writes to the rectangle only with BF_ADJUST, which is not
    // passed.
    DrawEdge(hdc, const_cast<RECT*>(&box), EDGE_RAISED, BF_RECT | BF_MIDDLE);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(hdc, pen);
    int l = box.left + 4, t = box.top + 3, r = box.right - 4, b = box.bottom - 4;
    switch (which) {
    case 0: // close: a cross
        // Two passes one pixel apart make the strokes two pixels thick. LineTo leaves out its end
        // point, hence the b + 1 to reach row b.
        for (int i = 0; i < 2; ++i) {
            MoveToEx(hdc, l + i, t, nullptr);
            LineTo(hdc, r + i, b + 1);
            MoveToEx(hdc, r - 1 + i, t, nullptr);
            LineTo(hdc, l - 1 + i, b + 1);
        }
        break;
    case 1: // maximise: a window outline
        MoveToEx(hdc, l, t, nullptr);
        LineTo(hdc, r, t);
        // A second line under the first gives the outline a thick top, like a title bar.
        MoveToEx(hdc, l, t + 1, nullptr);
        LineTo(hdc, r, t + 1);
        LineTo(hdc, r, b);
        LineTo(hdc, l, b);
        LineTo(hdc, l, t);
        break;
    case 2: // restore: two outlines
        MoveToEx(hdc, l + 2, t, nullptr);
        LineTo(hdc, r, t);
        LineTo(hdc, r, b - 2);
        MoveToEx(hdc, l, t + 2, nullptr);
        LineTo(hdc, r - 2, t + 2);
        LineTo(hdc, r - 2, b);
        LineTo(hdc, l, b);
        LineTo(hdc, l, t + 2);
        break;
    default: // minimise: a bar
        MoveToEx(hdc, l, b - 1, nullptr);
        LineTo(hdc, r - 1, b - 1);
        MoveToEx(hdc, l, b, nullptr);
        LineTo(hdc, r - 1, b);
        break;
    }
    // The pen has to be out of the device context before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// Paints the track, then the thumb, then the arrow buttons at both ends. It works on the state it
// is handed and looks up no window, so NcPaint can call it without holding the lock.
void DrawScrollBar(HDC hdc, const RECT& r, bool vertical, const ScrollBarState& state) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT thumb = ScrollThumb(state, r, vertical);
    if (!IsRectEmpty(&thumb))
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // The arrow buttons are squares whose side is the thickness of the bar.
    int s = vertical ? W(r) : H(r);
    RECT a = vertical ? MakeRect(r.left, r.top, r.right, r.top + s)
                      : MakeRect(r.left, r.top, r.left + s, r.bottom);
    RECT b = vertical ? MakeRect(r.left, r.bottom - s, r.right, r.bottom)
                      : MakeRect(r.right - s, r.top, r.right, r.bottom);
    // The up and down flags serve the horizontal bar as well, since ESB_DISABLE_LEFT and
    // ESB_DISABLE_RIGHT have the same values.
    const bool backOn = !(state.arrows & ESB_DISABLE_UP), forwardOn = !(state.arrows & ESB_DISABLE_DOWN);
    win32::ctl::DrawArrowButton(hdc, a, vertical ? 0 : 2, false, backOn);
    win32::ctl::DrawArrowButton(hdc, b, vertical ? 1 : 3, false, forwardOn);
}

// Moves or sizes a window with the mouse until the button is released. Headless, it follows
// only the input already queued.
void MoveSizeLoop(HWND hwnd, bool sizing, int edge, POINT start) {
    bool interactive = Host() && Host()->ShowsWindows();
    RECT orig;
    GetWindowRect(hwnd, &orig);
    HWND parent = nullptr;
    {
        // The lock covers only the reading of the parent and is gone before any message is sent,
        // as window procedures run during those sends.
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        // Set only for a child of a real window, because SetWindowPos wants such a child's
        // position in the parent's client coordinates, while the loop reckons in screen
        // coordinates.
        if ((w->style & WS_CHILD) && w->parent && !w->parent->isDesktop)
            parent = w->parent->handle;
    }
    // Capture keeps the mouse messages coming when the pointer leaves the window; losing it is
    // also one of the ways the loop ends.
    SetCapture(hwnd);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    MINMAXINFO mmi;
    GetMinMaxInfo(hwnd, &mmi);
    // Only the corner needs converting, as width and height are the same in both systems. For a
    // move SWP_NOSIZE makes SetWindowPos ignore the size.
    auto place = [&](RECT r) {
        POINT p{r.left, r.top};
        if (parent)
            ScreenToClient(parent, &p);
        SetWindowPos(hwnd, nullptr, p.x, p.y, W(r), H(r),
                     SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
    };
    MSG msg;
    for (;;) {
        // The window procedure runs inside this loop and may destroy the window or give up the
        // capture, so both are checked again for each message.
        if (!TakeModalLoopMessage(&msg, interactive) || GetCapture() != hwnd || !IsWindow(hwnd))
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
            // Every step starts from the original rectangle and the total distance, so rounding or
            // limits met on the way do not add up.
            RECT r = orig;
            if (!sizing) {
                OffsetRect(&r, dx, dy);
                // The window procedure gets a pointer to r and may change it before the window is
                // placed; WM_SIZING below works the same way.
                SendMessageA(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            } else {
                // The dragged side stops at the minimum size and the opposite side stays put. With
                // left 100, right 300, a minimum of 120 and dx 150, left becomes min(250, 180) =
                // 180.
                if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
                    r.left = std::min(r.left + dx, r.right - static_cast<int>(mmi.ptMinTrackSize.x));
                if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
                    r.right = std::max(r.right + dx, r.left + static_cast<int>(mmi.ptMinTrackSize.x));
                if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
                    r.top = std::min(r.top + dy, r.bottom - static_cast<int>(mmi.ptMinTrackSize.y));
                if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
                    r.bottom = std::max(r.bottom + dy, r.top + static_cast<int>(mmi.ptMinTrackSize.y));
                SendMessageA(hwnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
            }
            place(r);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP)
            break;
        // Without a focus window the keys come as system keys; they end the move all the same.
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
            (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
            // Escape puts the original rectangle back; Return keeps the last one placed.
            if (msg.wParam == VK_ESCAPE)
                place(orig);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The capture may have passed to another window by now, and that one must not lose it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Presses a caption button: answers true when the button was released over it.
bool TrackCaptionButton(HWND hwnd, LRESULT hit) {
    bool interactive = Host() && Host()->ShowsWindows();
    SetCapture(hwnd);
    bool inside = true;
    MSG msg;
    for (;;) {
        if (!TakeModalLoopMessage(&msg, interactive) || GetCapture() != hwnd || !IsWindow(hwnd))
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE || msg.message == WM_LBUTTONUP ||
            msg.message == WM_NCLBUTTONUP) {
            Window* w = Lookup(hwnd);
            // Tested again on each move and on the release, so sliding off the button cancels the
            // press and sliding back restores it. msg.pt is in screen coordinates, as NcHitTest
            // expects.
            inside = w && NcHitTest(w, msg.pt) == hit;
            if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP)
                break;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return inside && IsWindow(hwnd);
}

} // namespace

// Gives the bar in window coordinates and answers whether there is one; the rectangle is written
// in both cases.
bool ScrollBarRect(const Window* w, bool vertical, RECT* bar) {
    Layout l = LayoutOf(w);
    *bar = vertical ? l.vscroll : l.hscroll;
    return !IsRectEmpty(bar);
}

// Answers the width of whichever frame the styles call for, dialog and thin ones included, and 0
// for none.
int SizingBorder(DWORD style, DWORD exStyle) {
    return FrameWidth(style, exStyle);
}

// The four members are thicknesses, not a rectangle. The sums repeat those of LayoutOf without
// scroll bars, so a change to one needs the other. Frame 4, caption 19, menu 19 and edge 2 give a
// top of 44 and 6 on the other sides.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    int f = FrameWidth(style, exStyle);
    RECT in = MakeRect(f, f, f, f);
    in.top += CaptionHeight(style, exStyle);
    if (menu)
        in.top += GetSystemMetrics(SM_CYMENU);
    int e = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    in.left += e;
    in.top += e;
    in.right += e;
    in.bottom += e;
    return in;
}

void CalcClientRect(const Window* w, const RECT& window, RECT* client) {
    // A stand-alone Window lets LayoutOf work on a proposed rectangle without touching the real
    // one. It must carry every field LayoutOf reads.
    Window tmp;
    tmp.style = w->style;
    tmp.exStyle = w->exStyle;
    tmp.menu = w->menu;
    tmp.window = window;
    Layout l = LayoutOf(&tmp);
    *client = RectOffset(l.client, window.left, window.top);
}

// Works from a screen point to a hit code. The checks depend on their order: once the client area
// and the outer frame are ruled out, the point lies in the strips between them.
LRESULT NcHitTest(Window* w, POINT screen) {
    RECT wr = WindowRectOnScreen(w);
    if (!PtInRect(&wr, screen))
        return HTNOWHERE;
    // The region is kept relative to the window's corner, so the point is shifted first.
    if (w->hasRegion && !w->region.Contains(POINT{screen.x - wr.left, screen.y - wr.top}))
        return HTNOWHERE;
    Layout l = LayoutOf(w);
    POINT p{screen.x - wr.left, screen.y - wr.top};
    if (PtInRect(&l.client, p))
        return HTCLIENT;
    RECT inner = l.window;
    InflateRect(&inner, -l.frame, -l.frame);
    if (!PtInRect(&inner, p)) {
        // Only a thick frame that is not maximised can be dragged to size.
        if (!HasThickFrame(w->style, w->exStyle) || (w->style & WS_MAXIMIZE))
            return HTBORDER;
        // Corners reach further along the sides than the frame is thick. In a 200x100 window with
        // frame 4 and corner 18, (10,2) is top left, (2,50) left and (2,90) bottom left.
        int corner = GetSystemMetrics(SM_CXSIZE);
        bool left = p.x < corner, right = p.x >= l.window.right - corner;
        bool top = p.y < corner, bottom = p.y >= l.window.bottom - corner;
        if (p.y < l.frame)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= l.window.bottom - l.frame)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < l.frame)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (PtInRect(&l.caption, p)) {
        if (PtInRect(&l.closeBox, p))
            return HTCLOSE;
        if (PtInRect(&l.maxBox, p))
            return (w->style & WS_MAXIMIZEBOX) ? HTMAXBUTTON : HTCAPTION;
        if (PtInRect(&l.minBox, p))
            return (w->style & WS_MINIMIZEBOX) ? HTMINBUTTON : HTCAPTION;
        return HTCAPTION;
    }
    if (PtInRect(&l.menu, p))
        return HTMENU;
    if (PtInRect(&l.vscroll, p))
        return HTVSCROLL;
    if (PtInRect(&l.hscroll, p))
        return HTHSCROLL;
    // The square between the two bars acts as a size grip when the frame is thick.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && p.x >= l.vscroll.left && p.y >= l.hscroll.top)
        return HasThickFrame(w->style, w->exStyle) ? HTBOTTOMRIGHT : HTNOWHERE;
    return HTBORDER;
}

// Copies what it needs under the lock, draws without it, and takes it again only to store the menu
// item rectangles.
void NcPaint(HWND hwnd) {
    Layout l;
    std::string text;
    bool active;
    DWORD style, exStyle;
    HMENU menu = nullptr;
    ScrollBarState hs, vs;
    {
        Lock lock(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        l = LayoutOf(w);
        hs = w->hscroll;
        vs = w->vscroll;
        text = w->text;
        active = w->ncActive;
        style = w->style;
        exStyle = w->exStyle;
        if (!(style & WS_CHILD))
            menu = w->menu;
    }
    if (EqualRect(&l.window, &l.client))
        return; // no frame at all
    // The origin of this device context is the window's corner, so the layout rectangles serve
    // unchanged.
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc)
        return;
    RECT r = l.window;
    if (HasThickFrame(style, exStyle)) {
        // BF_ADJUST shrinks r past the two-pixel edge, which is why the loop starts at 2: a frame
        // of 4 gets two more rings, in the colour of the active state.
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < l.frame; ++i) {
            FrameRect(hdc, &r, GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
            InflateRect(&r, -1, -1);
        }
    } else if (HasDlgFrame(style, exStyle)) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < l.frame; ++i) {
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (l.frame > 0) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    if (!IsRectEmpty(&l.caption)) {
        RECT band = l.caption;
        // The last row of the caption is kept for a separating line in the button face colour.
        band.bottom -= 1;
        FillRect(hdc, &band, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        RECT line = MakeRect(l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom);
        FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNFACE));
        RECT tr = band;
        tr.left += 4;
        // The title stops short of the leftmost button, which is minimise when it exists and close
        // otherwise.
        if (!IsRectEmpty(&l.minBox))
            tr.right = l.minBox.left - 2;
        else if (!IsRectEmpty(&l.closeBox))
            tr.right = l.closeBox.left - 2;
        HGDIOBJ oldFont = SelectObject(hdc, CaptionFont());
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextA(hdc, text.c_str(), -1, &tr,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(hdc, oldFont);
        if (!IsRectEmpty(&l.closeBox))
            DrawBoxGlyph(hdc, l.closeBox, 0);
        if (!IsRectEmpty(&l.maxBox))
            DrawBoxGlyph(hdc, l.maxBox, (style & WS_MAXIMIZE) ? 2 : 1);
        if (!IsRectEmpty(&l.minBox))
            DrawBoxGlyph(hdc, l.minBox, 3);
    }
    if (!IsRectEmpty(&l.menu)) {
        FillRect(hdc, &l.menu, GetSysColorBrush(COLOR_MENU));
        // Kept in window coordinates for NcLButtonDown, which finds the clicked item from these
        // rectangles.
        std::vector<RECT> items;
        int n = menu ? GetMenuItemCount(menu) : 0;
        int x = l.menu.left + 6;
        HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        for (int i = 0; i < n; ++i) {
            char label[256];
            GetMenuStringA(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
            RECT calc = MakeRect(0, 0, 0, 0);
            DrawTextA(hdc, label, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
            // Twelve pixels beyond the text leave six on each side once it is centred; the next
            // item starts where this one ends.
            RECT item = MakeRect(x, l.menu.top, x + W(calc) + 12, l.menu.bottom);
            UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            SetTextColor(hdc, GetSysColor((state & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
            DrawTextA(hdc, label, -1, &item, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            items.push_back(item);
            x = item.right;
        }
        SelectObject(hdc, oldFont);
        // Drawing ran without the lock, so the window is looked up again in case it has gone.
        Lock lock(UserLock());
        if (Window* w = Lookup(hwnd))
            w->menuBarItems = items;
    }
    if (!IsRectEmpty(&l.vscroll))
        DrawScrollBar(hdc, l.vscroll, true, vs);
    if (!IsRectEmpty(&l.hscroll))
        DrawScrollBar(hdc, l.hscroll, false, hs);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT grip = MakeRect(l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom);
        FillRect(hdc, &grip, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (l.edge > 0) {
        // Rebuilds the outline that LayoutOf shrank: the client area grown by the edge, plus the
        // bars inside it. A client right of 178 with edge 2 and a bar of 16 gives 196.
        RECT e = l.client;
        InflateRect(&e, l.edge, l.edge);
        if (!IsRectEmpty(&l.vscroll))
            e.right += W(l.vscroll);
        if (!IsRectEmpty(&l.hscroll))
            e.bottom += H(l.hscroll);
        DrawEdge(hdc, &e, (exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
    }
    ReleaseDC(hwnd, hdc);
}

void NcActivate(HWND hwnd, bool active) {
    bool changed;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        // A hidden window shows nothing: its whole frame is painted, in the state of then, once shown.
        changed = w->ncActive != active && IsVisibleChain(w);
        // Stored even when nothing is painted, and before NcPaint, which reads it to choose the
        // colours.
        w->ncActive = active;
    }
    if (changed)
        NcPaint(hwnd);
}

// Most presses become a WM_SYSCOMMAND sent to the window, so its procedure sees the command before
// HandleSysCommand acts on it. lParam is the screen point and goes along unchanged.
LRESULT NcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
    switch (static_cast<LRESULT>(hit)) {
    case HTCAPTION: {
        // The caption may belong to a child, but activation concerns its top-level window.
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top && ActiveWindow() != top)
            ActivateWindow(top, WA_CLICKACTIVE);
        // HTCAPTION in the low four bits marks a move begun by a caption press; HandleSysCommand
        // tests for it.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        return 0;
    }
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // The hit codes and the WMSZ codes run in the same order, so a shift converts them:
        // HTBOTTOMRIGHT is 17, which gives 17 - 10 + 1 = 8, WMSZ_BOTTOMRIGHT.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
        return 0;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON: {
        if (!TrackCaptionButton(hwnd, static_cast<LRESULT>(hit)))
            return 0;
        UINT cmd = SC_CLOSE;
        if (hit == HTMINBUTTON)
            cmd = SC_MINIMIZE;
        else if (hit == HTMAXBUTTON)
            cmd = IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
        SendMessageA(hwnd, WM_SYSCOMMAND, cmd, lParam);
        return 0;
    }
    case HTVSCROLL:
    case HTHSCROLL:
        TrackWindowScrollBar(hwnd, hit == HTVSCROLL, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case HTMENU: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr;
        GetWindowRect(hwnd, &wr);
        HMENU menu = GetMenu(hwnd);
        std::vector<RECT> items;
        {
            // These are the rectangles of the last NcPaint; a bar not painted yet has no items to
            // hit.
            Lock l(UserLock());
            if (Window* w = Lookup(hwnd))
                items = w->menuBarItems;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            RECT r = RectOffset(items[i], wr.left, wr.top);
            if (!PtInRect(&r, p))
                continue;
            if (HMENU sub = GetSubMenu(menu, static_cast<int>(i))) {
                // Sent before the popup opens, so the window can still enable, grey or check its
                // items.
                SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
                TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left, r.bottom, 0, hwnd,
                               nullptr);
            } else {
                UINT id = GetMenuItemID(menu, static_cast<int>(i));
                UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                // GetMenuItemID answers 0xFFFFFFFF when there is no id to send. The command is
                // posted, so it is handled after this press is done with.
                if (id != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED)))
                    PostMessageA(hwnd, WM_COMMAND, id, 0);
            }
            break;
        }
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT HandleSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The low four bits carry the hit or edge code, not the command: 0xF012 becomes 0xF010,
    // SC_MOVE.
    UINT cmd = static_cast<UINT>(wParam) & 0xFFF0;
    // Moves and sizes start where the button went down (the cursor by keyboard).
    POINT start = lParam ? POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} : CursorPos();
    switch (cmd) {
    case SC_CLOSE:
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    case SC_MOVE:
        // A caption press whose button is up by now (one sent rather than pressed, or already
        // released) has nothing to follow: a loop would take the capture and keep the window on
        // the mouse with no release to end it.
        if ((wParam & 0x0F) == HTCAPTION && !(GetKeyState(VK_LBUTTON) & 0x8000))
            return 0;
        MoveSizeLoop(hwnd, false, 0, start);
        return 0;
    case SC_SIZE: {
        int edge = static_cast<int>(wParam & 0x0F);
        // Needs a real edge code and the button still down. An SC_SIZE with empty low bits gives
        // edge 0 and starts nothing.
        if (edge >= WMSZ_LEFT && edge <= WMSZ_BOTTOMRIGHT && (GetKeyState(VK_LBUTTON) & 0x8000))
            MoveSizeLoop(hwnd, true, edge, start);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace win32::user
