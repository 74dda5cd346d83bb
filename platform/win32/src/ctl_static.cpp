// The "Static" class: texts, filled and framed rectangles, etched lines, bitmaps, owner drawing.
#include "ctl_internal.h"

namespace {

// Paints a static control according to the type bits in its window style, which are read again at
// each paint. StaticProc keeps a StaticState from WM_NCCREATE to WM_NCDESTROY and invalidates the
// window when text, enabled state or image changes. Paint draws rectangles, frames and etched
// lines itself, hands texts to PaintText and bitmaps to PaintBitmap, and lets the parent draw
// owner-drawn controls. The font and image handles are only stored; nothing here deletes them.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

// Turns the style into DrawText flags; types without a branch of their own get left-aligned,
// wrapped text. The background must already be filled, as the text is drawn transparently.
void PaintText(HWND hwnd, HDC hdc, DWORD style, const RECT& rc) {
    UINT type = style & SS_TYPEMASK;
    UINT fmt = 0;
    if (type == SS_CENTER)
        fmt = DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        fmt = DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        fmt = DT_SINGLELINE;
    else
        fmt = DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    // DrawText centres vertically only with DT_SINGLELINE, so wrapping has to go.
    if (style & SS_CENTERIMAGE)
        fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The ellipsis styles are values of a two-bit field, and SS_WORDELLIPSIS has both bits set, so
    // it serves as the mask too.
    switch (style & SS_WORDELLIPSIS) {
    case SS_ENDELLIPSIS:
        fmt |= DT_END_ELLIPSIS;
        break;
    case SS_PATHELLIPSIS:
        fmt |= DT_PATH_ELLIPSIS;
        break;
    case SS_WORDELLIPSIS:
        fmt |= DT_WORD_ELLIPSIS;
        break;
    default:
        break;
    }
    std::string text = win32::ctl::WindowText(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    // Set last, so a disabled control is grey whatever text colour the DC already had.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT r = rc;
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
    SelectObject(hdc, old);
}

// Copies at the bitmap's own size, without scaling. A null handle or one that is no bitmap draws
// nothing and leaves the filled background.
void PaintBitmap(HDC hdc, HBITMAP bmp, DWORD style, const RECT& rc) {
    BITMAP bm{};
    if (!bmp || !GetObjectA(bmp, sizeof bm, &bm))
        return;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem)
        return;
    HGDIOBJ old = SelectObject(mem, bmp);
    int x = 0, y = 0;
    // Centred in both directions: a bitmap 40 wide in a client area of 100 starts at 30, while one
    // 140 wide starts at -20 and loses 20 pixels on each side.
    if (style & SS_CENTERIMAGE) {
        x = (rc.right - bm.bmWidth) / 2;
        y = (rc.bottom - bm.bmHeight) / 2;
    }
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap belongs to the caller and fits in one DC at a time, so it is released before the
    // DC is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void Paint(HWND hwnd, StaticState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    // The type is a number in the low bits, not a set of flags, so it is masked out and compared
    // whole.
    UINT type = style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYRECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        break;
    case SS_WHITERECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
        break;
    case SS_BLACKFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        break;
    case SS_WHITEFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
        break;
    case SS_ETCHEDHORZ:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_RECT);
        break;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        // The structure lives on the stack, which works because SendMessage returns only after the
        // parent has drawn. The background is not filled here, so it is the parent's to paint.
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        break;
    }
    case SS_BITMAP: {
        FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
        PaintBitmap(hdc, reinterpret_cast<HBITMAP>(st ? st->image : nullptr), style, rc);
        break;
    }
    case SS_ICON:
        FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
        break;
    default:
        FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
        PaintText(hwnd, hdc, style, rc);
        break;
    }
    // Drawn after the content so that no fill covers the edge.
    if (style & SS_SUNKEN)
        DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_NCCREATE, so the cases that read the state check it.
    auto* st = win32::ctl::StateOf<StaticState>(hwnd);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new StaticState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<StaticState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure stores the new text first; the repaint then reads it back.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        if (st)
            st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control is transparent to the mouse, and clicks go to the window
        // beneath, usually the parent.
        return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            win32::ctl::NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            win32::ctl::NotifyParent(hwnd, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
        if (!st)
            return 0;
        HANDLE old = st->image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. Both share one slot,
        // and the previous handle is returned so that the caller can free it.
        st->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return st ? reinterpret_cast<LRESULT>(st->image) : 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterStaticClass() {
    WNDCLASSA wc{};
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it STN_DBLCLK.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = StaticProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_STATICA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
