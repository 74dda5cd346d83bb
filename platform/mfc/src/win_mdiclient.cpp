// The MDI client window: it holds the MDI children of a frame, makes and destroys them,
// activates one at a time (WM_MDIACTIVATE to the old and the new), maximises, tiles and
// cascades them; and the default handling of MDI frames and children.
#include "win_internal.h"

#include <algorithm>

namespace {

const char kStateProp[] = "afx.mdiclient";

// The active child and whether it is maximised come first (afx::mdi::ActiveChild), where the
// frame reads them.
struct ClientState : afx::mdi::ActiveChild {
    std::vector<HWND> children; // most recently active first
    UINT nextId = AFX_IDM_FIRST_MDICHILD;
    HMENU windowMenu = nullptr;
    int cascade = 0;
};

// Shown by its own style (the frame itself may still be hidden).
bool IsShown(HWND hWnd) {
    return (::GetWindowLongA(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Any window's client state, null for a window that is not an MDI client.
ClientState* StateOf(HWND hClient) {
    return static_cast<ClientState*>(static_cast<void*>(::GetPropA(hClient, kStateProp)));
}

// The client's own procedure finds its state in the window's extra value, which its thread reads
// without the window manager's lock (it is read on every message the client answers).
ClientState* OwnState(HWND hClient) {
    return reinterpret_cast<ClientState*>(::GetWindowLongPtrA(hClient, 0));
}

} // namespace

namespace afx::mdi {
thread_local constinit OwnClient t_ownClients[kOwnClients]{};
thread_local constinit int t_ownClientCount = 0;
} // namespace afx::mdi

namespace {

using afx::mdi::kOwnClients;
using afx::mdi::OwnClient;
using afx::mdi::t_ownClientCount;
using afx::mdi::t_ownClients;

void EnterOwnClient(HWND hClient, ClientState* s) {
    if (t_ownClientCount < kOwnClients)
        t_ownClients[t_ownClientCount++] = OwnClient{hClient, s};
}

void LeaveOwnClient(HWND hClient) {
    for (int i = 0; i < t_ownClientCount; ++i)
        if (t_ownClients[i].hClient == hClient) {
            t_ownClients[i] = t_ownClients[--t_ownClientCount];
            t_ownClients[t_ownClientCount] = OwnClient{};
            return;
        }
}

HWND ClientOf(HWND hChild) {
    HWND hClient = ::GetParent(hChild);
    return hClient && StateOf(hClient) ? hClient : nullptr;
}

void FitMaximized(HWND hClient, HWND hChild) {
    RECT rc;
    ::GetClientRect(hClient, &rc);
    ::SetWindowPos(hChild, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Activate(HWND hClient, ClientState* s, HWND hChild) {
    if (hChild && (!::IsWindow(hChild) ||
                   std::find(s->children.begin(), s->children.end(), hChild) == s->children.end()))
        return;
    HWND hOld = s->active;
    if (hOld == hChild)
        return;
    s->active = hChild;
    // Commands now go to the new child first.
    AfxCommandRouteChanged();
    if (hChild) {
        s->children.erase(std::find(s->children.begin(), s->children.end(), hChild));
        s->children.insert(s->children.begin(), hChild);
    }
    if (hOld && ::IsWindow(hOld)) {
        ::SendMessageA(hOld, WM_NCACTIVATE, FALSE, 0);
        ::SendMessageA(hOld, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld),
                       reinterpret_cast<LPARAM>(hChild));
    }
    if (!hChild || !::IsWindow(hChild))
        return;
    ::SetWindowPos(hChild, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (s->maximized) {
        if (hOld && ::IsWindow(hOld) && ::IsZoomed(hOld))
            ::ShowWindow(hOld, SW_RESTORE);
        ::ShowWindow(hChild, SW_SHOWMAXIMIZED);
        FitMaximized(hClient, hChild);
    }
    ::SendMessageA(hChild, WM_NCACTIVATE, TRUE, 0);
    ::SendMessageA(hChild, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hOld), reinterpret_cast<LPARAM>(hChild));
    // The keyboard follows while the frame is the active window.
    HWND hTop = ::GetAncestor(hClient, GA_ROOT);
    HWND hFocus = ::GetFocus();
    if (::IsWindow(hChild) && (::GetActiveWindow() == hTop || (hFocus && ::IsChild(hTop, hFocus))))
        ::SetFocus(hChild);
}

// Takes a child that is going away out of the list; the next one becomes active.
void Forget(HWND hClient, ClientState* s, HWND hChild) {
    auto it = std::find(s->children.begin(), s->children.end(), hChild);
    if (it == s->children.end())
        return;
    s->children.erase(it);
    if (s->active == hChild) {
        s->active = nullptr;
        AfxCommandRouteChanged();
        HWND next = nullptr;
        for (HWND h : s->children)
            if (::IsWindow(h) && IsShown(h)) {
                next = h;
                break;
            }
        if (next)
            Activate(hClient, s, next);
        else
            s->maximized = false;
    }
}

HWND CreateChild(HWND hClient, ClientState* s, afx::mdi::ChildCreate* mcs) {
    if (!mcs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT rc;
    ::GetClientRect(hClient, &rc);
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    if (x == CW_USEDEFAULT) {
        int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
        x = y = step * (s->cascade++ % 8);
    }
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
        cx = std::max<int>(1, (rc.right - rc.left) * 3 / 4);
        cy = std::max<int>(1, (rc.bottom - rc.top) * 3 / 4);
    }
    DWORD style = (mcs->style & ~(WS_POPUP | WS_VISIBLE | WS_MAXIMIZE)) | WS_CHILD | WS_CLIPSIBLINGS;
    UINT id = s->nextId++;
    HWND hChild = ::CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, hClient,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), mcs->hOwner, mcs);
    if (!hChild)
        return nullptr;
    if (std::find(s->children.begin(), s->children.end(), hChild) == s->children.end())
        s->children.push_back(hChild);
    if (mcs->style & WS_MAXIMIZE)
        s->maximized = true;
    if (mcs->style & WS_VISIBLE) {
        ::ShowWindow(hChild, (mcs->style & WS_MAXIMIZE) || s->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        Activate(hClient, s, hChild);
    }
    return hChild;
}

void Arrange(HWND hClient, ClientState* s, bool tile, bool vertical) {
    std::vector<HWND> shown;
    for (HWND h : s->children)
        if (::IsWindow(h) && IsShown(h) && !::IsIconic(h))
            shown.push_back(h);
    if (shown.empty())
        return;
    if (s->maximized && s->active && ::IsZoomed(s->active))
        ::ShowWindow(s->active, SW_RESTORE);
    s->maximized = false;
    RECT rc;
    ::GetClientRect(hClient, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    int n = static_cast<int>(shown.size());
    if (tile) {
        for (int i = 0; i < n; ++i) {
            if (vertical)
                ::MoveWindow(shown[i], width * i / n, 0, width * (i + 1) / n - width * i / n, height, TRUE);
            else
                ::MoveWindow(shown[i], 0, height * i / n, width, height * (i + 1) / n - height * i / n, TRUE);
        }
    } else {
        int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
        // The least recently active at the back, the active one in front.
        for (int i = n - 1, k = 0; i >= 0; --i, ++k) {
            int offset = step * (k % 8);
            ::SetWindowPos(shown[i], HWND_TOP, offset, offset, std::max(1, width * 3 / 4),
                           std::max(1, height * 3 / 4), SWP_NOACTIVATE);
        }
    }
}

LRESULT CALLBACK ClientProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ClientState* s = OwnState(hWnd);
    // Asked by the frame for every command and idle pass.
    if (message == WM_MDIGETACTIVE && s) {
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = s->active && s->maximized;
        return reinterpret_cast<LRESULT>(s->active);
    }
    switch (message) {
    case WM_NCCREATE: {
        auto* state = new ClientState;
        auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
        if (cs && cs->lpCreateParams) {
            auto* cc = static_cast<afx::mdi::ClientCreate*>(cs->lpCreateParams);
            state->windowMenu = cc->hWindowMenu;
            if (cc->idFirstChild)
                state->nextId = cc->idFirstChild;
        }
        ::SetPropA(hWnd, kStateProp, static_cast<HANDLE>(static_cast<void*>(state)));
        ::SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(state));
        EnterOwnClient(hWnd, state);
        break;
    }
    case WM_NCDESTROY:
        LeaveOwnClient(hWnd);
        ::RemovePropA(hWnd, kStateProp);
        ::SetWindowLongPtrA(hWnd, 0, 0);
        delete s;
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    default:
        break;
    }
    if (!s)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    switch (message) {
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(
            CreateChild(hWnd, s, reinterpret_cast<afx::mdi::ChildCreate*>(lParam)));
    case WM_MDIDESTROY: {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        if (std::find(s->children.begin(), s->children.end(), hChild) == s->children.end())
            return 0;
        Forget(hWnd, s, hChild);
        ::DestroyWindow(hChild);
        return 0;
    }
    case WM_MDIACTIVATE:
        Activate(hWnd, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDINEXT: {
        std::vector<HWND> order;
        for (HWND h : s->children)
            if (::IsWindow(h) && IsShown(h))
                order.push_back(h);
        if (order.size() < 2)
            return 0;
        HWND from = wParam ? reinterpret_cast<HWND>(wParam) : s->active;
        auto it = std::find(order.begin(), order.end(), from);
        if (it == order.end())
            return 0;
        // Next: the one behind goes to the front and the current one to the back, so repeated
        // steps visit every child; previous: the one at the back comes forward.
        HWND target = lParam ? order.back() : order[1];
        Activate(hWnd, s, target);
        if (!lParam) {
            auto old = std::find(s->children.begin(), s->children.end(), from);
            if (old != s->children.end()) {
                s->children.erase(old);
                s->children.push_back(from);
            }
        }
        return 0;
    }
    case WM_MDIMAXIMIZE: {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        if (std::find(s->children.begin(), s->children.end(), hChild) == s->children.end())
            return 0;
        s->maximized = true;
        ::ShowWindow(hChild, SW_SHOWMAXIMIZED);
        FitMaximized(hWnd, hChild);
        Activate(hWnd, s, hChild);
        return 0;
    }
    case WM_MDIRESTORE: {
        HWND hChild = reinterpret_cast<HWND>(wParam);
        if (std::find(s->children.begin(), s->children.end(), hChild) == s->children.end())
            return 0;
        if (hChild == s->active)
            s->maximized = false;
        ::ShowWindow(hChild, SW_RESTORE);
        return 0;
    }
    case WM_MDITILE:
        // Horizontally: rows one above another; vertically (0): columns side by side.
        Arrange(hWnd, s, true, (wParam & MDITILE_HORIZONTAL) == 0);
        return TRUE;
    case WM_MDICASCADE:
        Arrange(hWnd, s, false, false);
        return TRUE;
    case WM_MDIICONARRANGE:
        return 0;
    // Frames here have no menu bar of the system's: there is no frame menu to swap.
    case WM_MDISETMENU:
        if (lParam)
            s->windowMenu = reinterpret_cast<HMENU>(lParam);
        return 0;
    case WM_MDIREFRESHMENU:
        return 0;
    case WM_SETFOCUS:
        if (s->active && ::IsWindow(s->active))
            ::SetFocus(s->active);
        return 0;
    case WM_SIZE:
        if (s->maximized && s->active && ::IsWindow(s->active))
            FitMaximized(hWnd, s->active);
        break;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_DESTROY)
            Forget(hWnd, s, reinterpret_cast<HWND>(lParam));
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

} // namespace

namespace afx::mdi {

LPCTSTR ClientClass() {
    static const LPCTSTR name = [] {
        WNDCLASSA wc{};
        HINSTANCE instance = AfxGetInstanceHandle();
        if (!::GetClassInfoA(instance, "MDIClient", &wc)) {
            wc = WNDCLASSA{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &ClientProc;
            wc.cbWndExtra = sizeof(ClientState*);
            wc.hInstance = instance;
            wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
            wc.lpszClassName = "MDIClient";
            ::RegisterClassA(&wc);
        }
        return "MDIClient";
    }();
    return name;
}

std::vector<HWND> Children(HWND hClient) {
    ClientState* s = hClient ? StateOf(hClient) : nullptr;
    if (!s)
        return {};
    std::vector<HWND> alive;
    for (HWND h : s->children)
        if (::IsWindow(h))
            alive.push_back(h);
    return alive;
}

LRESULT DefFrameProc(HWND hFrame, HWND hClient, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        if (hClient && ::IsWindow(hClient)) {
            ::SetFocus(hClient);
            return 0;
        }
        break;
    case WM_COMMAND:
        // The window-menu entries of the children activate them.
        if (hClient && lParam == 0) {
            if (ClientState* s = StateOf(hClient)) {
                UINT id = LOWORD(wParam);
                for (HWND h : s->children)
                    if (static_cast<UINT>(::GetDlgCtrlID(h)) == id && id >= AFX_IDM_FIRST_MDICHILD) {
                        Activate(hClient, s, h);
                        return 0;
                    }
            }
        }
        break;
    case WM_NCACTIVATE:
        if (hClient) {
            if (ClientState* s = StateOf(hClient); s && s->active && ::IsWindow(s->active))
                ::SendMessageA(s->active, WM_NCACTIVATE, wParam, lParam);
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hFrame, message, wParam, lParam);
}

LRESULT DefChildProc(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hClient = ClientOf(hChild);
    ClientState* s = hClient ? StateOf(hClient) : nullptr;
    if (s) {
        switch (message) {
        case WM_CHILDACTIVATE:
        case WM_SETFOCUS:
            if (s->active != hChild && IsShown(hChild))
                Activate(hClient, s, hChild);
            break;
        case WM_CLOSE:
            ::SendMessageA(hClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hChild), 0);
            return 0;
        case WM_DESTROY:
            Forget(hClient, s, hChild);
            break;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0u) {
            case SC_MAXIMIZE:
                ::SendMessageA(hClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hChild), 0);
                return 0;
            case SC_RESTORE:
                ::SendMessageA(hClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hChild), 0);
                return 0;
            case SC_NEXTWINDOW:
                ::SendMessageA(hClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hChild), 0);
                return 0;
            case SC_PREVWINDOW:
                ::SendMessageA(hClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hChild), 1);
                return 0;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return ::DefWindowProcA(hChild, message, wParam, lParam);
}

} // namespace afx::mdi
