// The status bar ("msctls_statusbar32"): a strip along the parent's bottom edge split into
// parts with texts, or one simple text.
#include "ctl_internal.h"

#include "win32/errors.h"

#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shows a row of text parts, or one simple text in their place, in a strip along the parent's
// edge. StatusProc keeps a StatusState from WM_NCCREATE to WM_NCDESTROY, and the SB_ messages
// change it and invalidate the bar. Paint gets each rectangle from PartRect, which works from the
// stored right edges, and passes it to DrawPart. Reposition sizes the bar from its font height
// when the window is created.
struct Part {
    int right = -1; // -1: to the end
    std::string text;
    UINT type = 0;
};

struct StatusState {
    // Never empty: it starts with one part and SB_SETPARTS refuses a count below 1, so parts[0]
    // can be used without a check.
    std::vector<Part> parts{Part{}};
    // Kept apart from the parts, so switching modes loses neither text.
    Part simple;
    bool isSimple = false;
    HFONT font = nullptr;
    int minHeight = 0;
};

constexpr int kMaxParts = 256;

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Text height plus 6, so a 16-pixel font gives 22; 16 also stands in when no metrics can be read.
// A larger minHeight wins.
int BarHeight(HWND hwnd, StatusState* st) {
    HDC hdc = GetDC(hwnd);
    TEXTMETRICA tm{};
    if (hdc) {
        HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
        GetTextMetricsA(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(hwnd, hdc);
    }
    return std::max((tm.tmHeight > 0 ? tm.tmHeight : 16) + 6, st->minHeight);
}

// Lies along the parent's bottom edge, full width, unless told not to.
void Reposition(HWND hwnd, StatusState* st) {
    DWORD style = StyleOf(hwnd);
    HWND parent = GetParent(hwnd);
    if (!parent || (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)))
        return;
    RECT pr;
    GetClientRect(parent, &pr);
    int h = BarHeight(hwnd, st);
    // CCS_BOTTOM contains the CCS_TOP bit, so both low bits are compared; testing the one bit
    // would put bottom bars at the top.
    bool top = (style & 3u) == CCS_TOP;
    SetWindowPos(hwnd, nullptr, 0, top ? 0 : pr.bottom - h, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Right edges 100, 200 and -1 in a bar 300 wide give 0..100, 102..200 and 202..300. Simple mode
// ignores the index and uses the full width.
RECT PartRect(HWND hwnd, const StatusState* st, size_t i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (st->isSimple)
        return RECT{0, 2, rc.right, rc.bottom};
    int left = i == 0 ? 0 : st->parts[i - 1].right + 2;
    int right = st->parts[i].right < 0 ? rc.right : std::min(static_cast<int>(rc.right), st->parts[i].right);
    // A part beyond the bar's end gets zero width, not a negative one: at 150 wide the third part
    // above becomes 202..202.
    return RECT{left, 2, std::max(left, right), rc.bottom};
}

// The rectangle is taken by value because it is shrunk for the text. The border comes first, so
// owner-drawn parts have it too.
void DrawPart(HWND hwnd, HDC hdc, const Part& p, RECT r, UINT ctlId, UINT index) {
    if (!(p.type & SBT_NOBORDERS))
        DrawEdge(hdc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    if (p.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = ctlId;
        dis.itemID = index;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = 0;
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, ctlId, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    InflateRect(&r, -3, -1);
    // Tabs split the text: left, centred, right.
    std::string segs[3];
    size_t seg = 0;
    // "a\tb\tc" fills all three segments, and "a\t\tc" leaves the middle one empty. From the third
    // tab on, tabs stay in the last segment as characters.
    for (char c : p.text) {
        if (c == '\t' && seg < 2)
            ++seg;
        else
            segs[seg] += c;
    }
    UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int k = 0; k < 3; ++k)
        if (!segs[k].empty()) {
            // Each segment is aligned within the whole part, so long ones can overlap.
            RECT t = r;
            DrawTextA(hdc, segs[k].c_str(), static_cast<int>(segs[k].size()), &t,
                      align[k] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
}

void Paint(HWND hwnd, StatusState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    UINT id = static_cast<UINT>(GetDlgCtrlID(hwnd));
    if (st->isSimple)
        DrawPart(hwnd, hdc, st->simple, PartRect(hwnd, st, 0), id, SB_SIMPLEID);
    else
        for (size_t i = 0; i < st->parts.size(); ++i)
            DrawPart(hwnd, hdc, st->parts[i], PartRect(hwnd, st, i), id, static_cast<UINT>(i));
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// Only the low byte is the index; SB_SETTEXTA keeps drawing flags in the byte above. Null means no
// such part. The pointer goes into the vector, so it must not be kept across SB_SETPARTS.
Part* PartOf(StatusState* st, WPARAM wParam) {
    UINT index = LOBYTE(wParam);
    if (index == SB_SIMPLEID)
        return &st->simple;
    return index < st->parts.size() ? &st->parts[index] : nullptr;
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<StatusState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* s = new StatusState;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The name may be a resource number instead of a pointer, and that must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->parts[0].text = cs->lpszName;
        win32::ctl::SetState(hwnd, s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
        Reposition(hwnd, st);
        return 0;
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<StatusState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        return 0;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_SETTEXT:
        // The window text doubles as the first part's text; the default procedure gets it too, so
        // that GetWindowText agrees.
        st->parts[0].text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case SB_SETTEXTA: {
        Part* p = PartOf(st, wParam);
        if (!p)
            return FALSE;
        // With wParam 0x0101 the part is 1 and the type 0x0100, which is SBT_NOBORDERS.
        p->type = static_cast<UINT>(wParam) & 0xFF00u;
        // For an owner-drawn part lParam is the application's own value, not a string, so it is
        // not read as one.
        p->text = lParam && !(p->type & SBT_OWNERDRAW) ? reinterpret_cast<const char*>(lParam) : "";
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        Part* p = PartOf(st, wParam);
        if (!p)
            return 0;
        // The message carries no buffer size: the caller must have room for the text and its
        // terminator, which SB_GETTEXTLENGTHA lets it find out first.
        if (msg == SB_GETTEXTA && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), p->text.c_str(), p->text.size() + 1);
        // Length in the low word, type in the high: five characters without borders give
        // 0x01000005.
        return MAKELRESULT(static_cast<WORD>(p->text.size()), static_cast<WORD>(p->type));
    }
    case SB_SETPARTS: {
        int n = static_cast<int>(wParam);
        if (n <= 0 || n > kMaxParts || !lParam)
            return FALSE;
        const int* rights = reinterpret_cast<const int*>(lParam);
        // Parts that remain keep their text and type, added ones start empty, and those past n are
        // lost.
        st->parts.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            st->parts[static_cast<size_t>(i)].right = rights[i];
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        int n = static_cast<int>(st->parts.size());
        // Copies at most wParam edges but returns the full count, so a call with a null lParam
        // tells how large an array is needed.
        if (lParam)
            for (int i = 0; i < std::min(n, static_cast<int>(wParam)); ++i)
                reinterpret_cast<int*>(lParam)[i] = st->parts[static_cast<size_t>(i)].right;
        return n;
    }
    case SB_GETBORDERS:
        if (!lParam)
            return FALSE;
        // These must match PartRect: no margin at the left, 2 pixels above, 2 between parts.
        reinterpret_cast<int*>(lParam)[0] = 0;
        reinterpret_cast<int*>(lParam)[1] = 2;
        reinterpret_cast<int*>(lParam)[2] = 2;
        return TRUE;
    case SB_SETMINHEIGHT:
        st->minHeight = static_cast<int>(wParam);
        return 0;
    case SB_SIMPLE:
        st->isSimple = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE:
        return st->isSimple ? TRUE : FALSE;
    case SB_GETRECT: {
        size_t i = static_cast<size_t>(wParam);
        // In simple mode any index is accepted and yields the whole strip.
        if (!lParam || (!st->isSimple && i >= st->parts.size()))
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = PartRect(hwnd, st, st->isSimple ? 0 : i);
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterStatusBarClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = StatusProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = STATUSCLASSNAMEA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl

// The classes are registered the first time any class name is looked up: nothing to do here.
void InitCommonControls() {}

// Only a null pointer or a wrong size fails; the requested class flags are not looked at.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE; // every class of the layer is registered on first use
}
