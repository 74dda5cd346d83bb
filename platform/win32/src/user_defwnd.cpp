// DefWindowProc: the default answers to window messages.
#include "user_internal.h"

#include "win32/messagebox.h"

namespace win32::user {
namespace {

// Gives the default answer to messages that a window procedure passes on. DefWindowProcA asks
// DefWindowCore first and handles what that leaves in one switch, using the helpers here for
// erasing, cursor shapes and control colors. Several answers send a further message to the same
// window or to its parent, so one input can climb a chain of child windows. Window records are
// looked up under UserLock, and the lock is released before this code sends messages or paints.
HWND ParentOf(HWND hwnd) {
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    // Null for top-level windows too, which is where messages handed upward stop.
    if (!w || !(w->style & WS_CHILD) || !w->parent || w->parent->isDesktop)
        return nullptr;
    return w->parent->handle;
}

LRESULT EraseBackground(HWND hwnd, HDC hdc) {
    HBRUSH brush;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || !w->cls)
            return 0;
        brush = w->cls->background;
    }
    // A class without a brush leaves erasing to the program; 0 reports that nothing was erased.
    if (!brush)
        return 0;
    // Class brushes may be given as COLOR_xxx + 1.
    auto value = reinterpret_cast<uintptr_t>(brush);
    // COLOR_WINDOW is 5, so a class gives 6 and gets the brush of color 5. Larger values are taken
    // as real brush handles.
    if (value <= COLOR_MENUBAR + 1)
        brush = GetSysColorBrush(static_cast<int>(value) - 1);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, brush);
    return 1;
}

LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The parent decides first, and its own default asks the parent above it, so the outermost
    // window has the first say. A nonzero answer ends the matter.
    if (HWND parent = ParentOf(hwnd))
        if (SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
    // The hit code is signed: HTERROR is -2 but arrives as 65534 in the low word, and would miss
    // its case without the cast.
    short hit = static_cast<short>(LOWORD(lParam));
    switch (hit) {
    case HTCLIENT: {
        HCURSOR c = nullptr;
        {
            Lock l(UserLock());
            Window* w = Lookup(hwnd);
            if (w && w->cls)
                c = w->cls->cursor;
        }
        if (c) {
            SetCursor(c);
            return TRUE;
        }
        // Without a class cursor the shape stays as the program last set it.
        return FALSE;
    }
    case HTERROR:
        // The high word is the mouse message that caused this one. Beeping only for presses keeps
        // plain moves over a disabled window silent.
        if (HIWORD(lParam) == WM_LBUTTONDOWN || HIWORD(lParam) == WM_RBUTTONDOWN)
            MessageBeep(0);
        return FALSE;
    case HTLEFT:
    case HTRIGHT:
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
    case HTTOP:
    case HTBOTTOM:
        SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
        return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE));
        return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        SetCursor(LoadCursorA(nullptr, IDC_SIZENESW));
        return TRUE;
    default:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
}

LRESULT CtlColor(UINT msg, HDC hdc) {
    bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // Text background and returned brush use the same color, or text would stand in boxes of
    // another shade. Scroll bars get a brush of their own below.
    SetBkColor(hdc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    if (msg == WM_CTLCOLORSCROLLBAR)
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

} // namespace

} // namespace win32::user

using namespace win32;
using namespace win32::user;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A procedure outside the library may have been called straight from the sender's code.
    DispatchScope scope;
    LRESULT r = 0;
    // When this returns true its result is final, so a case below takes effect only for messages
    // it declines.
    if (DefWindowCore(hwnd, msg, wParam, lParam, &r))
        return r;
    switch (msg) {
    case WM_NCCALCSIZE: {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || !lParam)
            return 0;
        RECT* rc = reinterpret_cast<RECT*>(lParam); // rgrc[0] when wParam is TRUE
        RECT client;
        CalcClientRect(w, *rc, &client);
        *rc = client;
        return 0;
    }
    case WM_NCHITTEST: {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return HTNOWHERE;
        // The coordinates are extracted as signed values, because screen positions left of or
        // above the primary monitor are negative.
        return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    }
    case WM_NCPAINT:
        NcPaint(hwnd);
        return 0;
    case WM_NCACTIVATE:
        NcActivate(hwnd, wParam != FALSE);
        // TRUE lets the change of activation go ahead; FALSE would refuse a deactivation.
        return TRUE;
    case WM_NCLBUTTONDOWN:
        return NcLButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption toggles between maximized and restored, but only for
        // windows with a maximize box.
        if (wParam == HTCAPTION) {
            LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
            if (style & WS_MAXIMIZEBOX)
                SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        }
        return 0;
    case WM_NCRBUTTONUP:
        // Non-client mouse messages already carry screen coordinates, so lParam goes on unchanged.
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // This message has client coordinates while WM_CONTEXTMENU takes screen ones: with the
        // client area at (100,50), a click at (10,20) becomes (110,70).
        ClientToScreen(hwnd, &p);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_APPCOMMAND:
        // Unhandled, these go to the parent.
        if (HWND parent = ParentOf(hwnd))
            return SendMessageA(parent, msg, wParam, lParam);
        return 0;
    case WM_NCDESTROY:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair does no drawing of its own but validates the update region; otherwise WM_PAINT
        // would keep coming.
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINT:
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd))
            return 0;
        // The background comes first so that the client content is drawn over it.
        if (lParam & PRF_ERASEBKGND)
            SendMessageA(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT)
            SendMessageA(hwnd, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SETREDRAW: {
        // Redraw off leaves the window shown but not visible to painting.
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return 0;
        // Only the style bit changes. Nothing is repainted when redraw comes back on, so the
        // program has to invalidate the window itself.
        if (wParam)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        // Zero would refuse the end of the session or the opening of the minimized window.
        return TRUE;
    case WM_SYSCOMMAND:
        return HandleSysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Bit 29 is set while Alt is down; system key messages can also arrive without it when no
        // window has the focus.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            // Goes to the root window, so Alt+F4 in a child closes the whole window. Posting lets
            // the key message finish first.
            PostMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt with a character nobody handled beeps; Enter, Space and Escape stay silent.
        if (wParam != VK_RETURN && wParam != VK_SPACE && wParam != VK_ESCAPE)
            MessageBeep(0);
        return 0;
    case WM_SETCURSOR:
        return SetCursorDefault(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (HWND parent = ParentOf(hwnd)) {
            LRESULT pr = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
            // A nonzero answer from the parent decides for the child as well.
            if (pr)
                return pr;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // The high word tells whether the window is minimized, so only the low word is compared.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
            SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGING:
        DefWindowPosChanging(hwnd, reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        DefWindowPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        return 0;
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        EndMenu();
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
        return CtlColor(msg, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLOR:
        return CtlColor(WM_CTLCOLORSTATIC, reinterpret_cast<HDC>(wParam));
    case WM_SETICON: {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return 0;
        HICON old;
        // Any other wParam, ICON_SMALL2 included, means the small icon. The previous icon is
        // returned and not destroyed here.
        if (wParam == ICON_BIG) {
            old = w->iconBig;
            w->iconBig = reinterpret_cast<HICON>(lParam);
        } else {
            old = w->iconSmall;
            w->iconSmall = reinterpret_cast<HICON>(lParam);
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_NOTIFYFORMAT:
        return 1; // NFR_ANSI
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return -1; // the list box does what the key does
    case WM_HELP:
        if (HWND parent = ParentOf(hwnd))
            return SendMessageA(parent, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    DispatchScope scope;
    // The procedure is called directly on the current thread, without passing through
    // SendMessageA.
    return proc(hwnd, msg, wParam, lParam);
}
