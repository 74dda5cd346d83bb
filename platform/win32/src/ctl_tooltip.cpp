// Tool tips ("tooltips_class32"): tools are windows or rectangles of windows; relayed mouse
// moves start the initial delay, after which the tip shows near the cursor until the mouse
// leaves the tool, a button is pressed or the tip is popped.
#include "ctl_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    bool callback = false;
    std::string text;
    LPARAM data = 0;
};

struct TipState {
    std::vector<Tool> tools;
    int hover = -1; // the tool under the mouse
    int shown = -1; // the tool whose tip is showing
    bool active = true;
    UINT initial = 500;
    std::string showing;
    int maxWidth = -1;
};

constexpr UINT_PTR kShowTimer = 1;

bool Same(const Tool& t, HWND hwnd, UINT_PTR id) {
    return t.hwnd == hwnd && t.id == id;
}

int FindTool(const TipState* st, const TOOLINFOA* ti) {
    for (size_t i = 0; i < st->tools.size(); ++i)
        if (Same(st->tools[i], ti->hwnd, ti->uId))
            return static_cast<int>(i);
    return -1;
}

bool ValidInfo(const TOOLINFOA* ti) {
    return ti && ti->cbSize >= offsetof(TOOLINFOA, lParam);
}

// The tool at a point given in the coordinates of window hwnd.
int ToolAt(const TipState* st, HWND hwnd, POINT pt) {
    for (size_t i = 0; i < st->tools.size(); ++i) {
        const Tool& t = st->tools[i];
        if (t.flags & TTF_IDISHWND) {
            HWND tool = reinterpret_cast<HWND>(t.id);
            POINT s = pt;
            ClientToScreen(hwnd, &s);
            RECT wr;
            if (IsWindow(tool) && GetWindowRect(tool, &wr) && PtInRect(&wr, s))
                return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TextOf(HWND tip, const Tool& t) {
    if (!t.callback)
        return t.text;
    NMTTDISPINFOA di{};
    di.hdr.hwndFrom = tip;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFOA;
    di.uFlags = t.flags;
    di.lParam = t.data;
    di.lpszText = di.szText;
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACKA || IS_INTRESOURCE(di.lpszText))
        return {};
    return di.lpszText == di.szText ? std::string(di.szText, strnlen(di.szText, sizeof di.szText))
                                    : di.lpszText;
}

void Notify(HWND tip, const Tool& t, UINT code) {
    NMHDR nm{tip, t.id, code};
    if (IsWindow(t.hwnd))
        SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
}

void Pop(HWND tip, TipState* st) {
    KillTimer(tip, kShowTimer);
    if (st->shown < 0)
        return;
    Tool t = st->tools[static_cast<size_t>(st->shown)];
    st->shown = -1;
    ShowWindow(tip, SW_HIDE);
    Notify(tip, t, TTN_POP);
}

void Show(HWND tip, TipState* st, int index) {
    if (index < 0 || index >= static_cast<int>(st->tools.size()) || !st->active)
        return;
    Tool t = st->tools[static_cast<size_t>(index)];
    std::string text = TextOf(tip, t);
    if (!IsWindow(tip) || text.empty())
        return;
    st->showing = text;
    SetWindowTextA(tip, text.c_str());
    HDC hdc = GetDC(tip);
    RECT calc{0, 0, st->maxWidth > 0 ? st->maxWidth : 10000, 0};
    if (hdc) {
        HGDIOBJ old = win32::ctl::SelectControlFont(tip, hdc);
        DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &calc,
                  DT_CALCRECT | DT_NOPREFIX | (st->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(hdc, old);
        ReleaseDC(tip, hdc);
    }
    POINT at;
    GetCursorPos(&at);
    st->shown = index;
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y + 20, calc.right + 8, calc.bottom + 4,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    Notify(tip, t, TTN_SHOW);
}

void Relay(HWND tip, TipState* st, const MSG* m) {
    if (!m)
        return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        int at = ToolAt(st, m->hwnd, pt);
        if (at == st->hover)
            return;
        st->hover = at;
        Pop(tip, st);
        if (at >= 0 && st->active)
            SetTimer(tip, kShowTimer, std::max<UINT>(st->initial, 1), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSELEAVE:
        st->hover = m->message == WM_MOUSELEAVE ? -1 : st->hover;
        Pop(tip, st);
        return;
    default:
        return;
    }
}

void Paint(HWND tip, TipState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(tip, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(tip, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ old = win32::ctl::SelectControlFont(tip, hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
    InflateRect(&rc, -4, -2);
    DrawTextA(hdc, st->showing.c_str(), static_cast<int>(st->showing.size()), &rc,
              DT_NOPREFIX | (st->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(hdc, old);
    EndPaint(tip, &ps);
}

void SetText(Tool& t, LPSTR text) {
    t.callback = text == LPSTR_TEXTCALLBACKA;
    t.text = (!text || t.callback || IS_INTRESOURCE(text)) ? std::string() : std::string(text);
}

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<TipState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new TipState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        KillTimer(hwnd, kShowTimer);
        delete st;
        win32::ctl::SetState<TipState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(hwnd, kShowTimer);
            Show(hwnd, st, st->hover);
        }
        return 0;
    case TTM_ACTIVATE:
        st->active = wParam != 0;
        if (!st->active)
            Pop(hwnd, st);
        return 0;
    case TTM_SETDELAYTIME:
        if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC)
            st->initial = static_cast<UINT>(static_cast<int>(LOWORD(lParam)) < 0 ? 500 : LOWORD(lParam));
        return 0;
    case TTM_ADDTOOLA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!ValidInfo(ti) || (!ti->hwnd && !(ti->uFlags & TTF_IDISHWND)))
            return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.data = ti->cbSize >= sizeof(TOOLINFOA) - sizeof(void*) ? ti->lParam : 0;
        SetText(t, ti->lpszText);
        int existing = FindTool(st, ti);
        if (existing >= 0)
            st->tools[static_cast<size_t>(existing)] = t;
        else
            st->tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
        int i = ValidInfo(ti) ? FindTool(st, ti) : -1;
        if (i < 0)
            return 0;
        if (st->shown == i)
            Pop(hwnd, st);
        st->tools.erase(st->tools.begin() + i);
        st->hover = st->hover == i ? -1 : (st->hover > i ? st->hover - 1 : st->hover);
        st->shown = st->shown > i ? st->shown - 1 : st->shown;
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
        int i = ValidInfo(ti) ? FindTool(st, ti) : -1;
        if (i >= 0)
            st->tools[static_cast<size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
        int i = ValidInfo(ti) ? FindTool(st, ti) : -1;
        if (i < 0)
            return 0;
        SetText(st->tools[static_cast<size_t>(i)], ti->lpszText);
        if (st->shown == i)
            Show(hwnd, st, i);
        return 0;
    }
    case TTM_GETTEXTA: {
        // wParam is the buffer's size in characters; the text goes to lpszText.
        auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
        int i = ValidInfo(ti) ? FindTool(st, ti) : -1;
        if (i < 0 || !ti->lpszText || wParam == 0)
            return 0;
        std::string text = st->tools[static_cast<size_t>(i)].text;
        size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(ti->lpszText, text.data(), n);
        ti->lpszText[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(st->tools.size());
    case TTM_GETTOOLINFOA: {
        auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
        int i = ValidInfo(ti) ? FindTool(st, ti) : -1;
        if (i < 0)
            return FALSE;
        const Tool& t = st->tools[static_cast<size_t>(i)];
        ti->uFlags = t.flags;
        ti->rect = t.rect;
        ti->lParam = t.data;
        return TRUE;
    }
    case TTM_HITTESTA: {
        auto* ht = reinterpret_cast<TTHITTESTINFOA*>(lParam);
        if (!ht)
            return FALSE;
        int i = ToolAt(st, ht->hwnd, ht->pt);
        if (i < 0)
            return FALSE;
        const Tool& t = st->tools[static_cast<size_t>(i)];
        if (ht->ti.cbSize >= offsetof(TOOLINFOA, lParam)) {
            ht->ti.hwnd = t.hwnd;
            ht->ti.uId = t.id;
            ht->ti.uFlags = t.flags;
            ht->ti.rect = t.rect;
        }
        return TRUE;
    }
    case TTM_RELAYEVENT:
        Relay(hwnd, st, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        int old = st->maxWidth;
        st->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_POP:
        Pop(hwnd, st);
        return 0;
    case TTM_POPUP:
        KillTimer(hwnd, kShowTimer);
        Show(hwnd, st, st->hover);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterToolTipClass() {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = TipProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLTIPS_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
