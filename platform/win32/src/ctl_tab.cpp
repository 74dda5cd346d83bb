// The tab control ("SysTabControl32"): one row of tabs along the top edge of a framed display
// area. Tabs are as wide as their text (and image) plus padding, or all of one width with
// TCS_FIXEDWIDTH; the selected tab is drawn two pixels larger on three sides. A left click on
// another tab asks the parent with TCN_SELCHANGING, selects it and tells TCN_SELCHANGE; the
// release sends NM_CLICK. The arrow keys move the selection with the same notifications.
#include "ctl_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFirstTabX = 2;  // left end of the row
constexpr int kRowTop = 2;     // room for the selected tab to rise
constexpr int kPadX = 6;       // text padding on each side of a tab
constexpr int kPadY = 3;       // text padding above and below
constexpr int kMargin = 4;     // display area inside the frame, left, right and bottom
constexpr int kImageGap = 3;   // between an image and the text

struct TabItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState {
    std::vector<TabItem> items;
    int cur = -1;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    int fixedWidth = 0;  // TCM_SETITEMSIZE width (TCS_FIXEDWIDTH)
    int fixedHeight = 0; // TCM_SETITEMSIZE height, 0 = from the font
    int minWidth = 0;    // TCM_SETMINTABWIDTH: no tab is narrower
    bool pressed = false; // the left button went down on a tab
};

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

void ImageSize(const TabState* st, int* cx, int* cy) {
    *cx = *cy = 0;
    if (st->images)
        ImageList_GetIconSize(st->images, cx, cy);
}

int RowHeight(HWND hwnd, const TabState* st) {
    if (st->fixedHeight > 0)
        return st->fixedHeight;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int icx = 0, icy = 0;
    ImageSize(st, &icx, &icy);
    return std::max<int>(tm.tmHeight, icy) + 2 * kPadY;
}

int ItemWidth(HWND hwnd, const TabState* st, const TabItem& item) {
    if ((StyleOf(hwnd) & TCS_FIXEDWIDTH) && st->fixedWidth > 0)
        return st->fixedWidth;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SIZE sz{};
    GetTextExtentPoint32A(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &sz);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int width = sz.cx + 2 * kPadX;
    int icx = 0, icy = 0;
    ImageSize(st, &icx, &icy);
    if (item.image >= 0 && icx > 0)
        width += icx + (item.text.empty() ? 0 : kImageGap);
    return std::max(width, st->minWidth);
}

// The rectangles of all tabs in client coordinates, unselected size.
std::vector<RECT> ItemRects(HWND hwnd, const TabState* st) {
    std::vector<RECT> rects;
    rects.reserve(st->items.size());
    const int height = RowHeight(hwnd, st);
    int x = kFirstTabX;
    for (const TabItem& item : st->items) {
        const int w = ItemWidth(hwnd, st, item);
        rects.push_back(RECT{x, kRowTop, x + w, kRowTop + height});
        x += w;
    }
    return rects;
}

// Where the display frame begins (client y).
int FrameTop(HWND hwnd, const TabState* st) {
    return kRowTop + RowHeight(hwnd, st);
}

void Notify(HWND hwnd, UINT code, LRESULT* answer = nullptr) {
    NMHDR nm{};
    nm.hwndFrom = hwnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.code = code;
    LRESULT r = 0;
    if (HWND parent = GetParent(hwnd))
        r = SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    if (answer)
        *answer = r;
}

// Selection by the user: the parent may refuse it.
void SelectByUser(HWND hwnd, TabState* st, int index) {
    if (index < 0 || index >= static_cast<int>(st->items.size()) || index == st->cur)
        return;
    LRESULT refuse = 0;
    Notify(hwnd, TCN_SELCHANGING, &refuse);
    if (refuse || !IsWindow(hwnd))
        return;
    st->cur = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, TCN_SELCHANGE);
}

int HitTest(HWND hwnd, const TabState* st, POINT pt, UINT* flags) {
    const std::vector<RECT> rects = ItemRects(hwnd, st);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(&rects[i], pt)) {
            if (flags) {
                int icx = 0, icy = 0;
                ImageSize(st, &icx, &icy);
                const bool onIcon = st->items[i].image >= 0 && icx > 0 && pt.x < rects[i].left + kPadX + icx;
                *flags = onIcon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
            }
            return static_cast<int>(i);
        }
    }
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

void DrawTab(HWND hwnd, HDC hdc, const TabState* st, int index, RECT r) {
    const TabItem& item = st->items[static_cast<size_t>(index)];
    const bool selected = index == st->cur;
    if (StyleOf(hwnd) & TCS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_TAB;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = selected ? ODS_SELECTED : 0;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = static_cast<ULONG_PTR>(item.param);
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (StyleOf(hwnd) & TCS_BUTTONS)
        DrawEdge(hdc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    else
        DrawEdge(hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    RECT content = r;
    content.left += kPadX;
    content.right -= kPadX;
    int icx = 0, icy = 0;
    ImageSize(st, &icx, &icy);
    if (item.image >= 0 && icx > 0) {
        ImageList_Draw(st->images, item.image, hdc, content.left, (content.top + content.bottom - icy) / 2,
                       ILD_TRANSPARENT);
        content.left += icx + kImageGap;
    }
    if (!item.text.empty()) {
        HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &content,
                  DT_SINGLELINE | DT_VCENTER | (item.image >= 0 && icx > 0 ? DT_LEFT : DT_CENTER));
        SelectObject(hdc, old);
    }
    if (selected && GetFocus() == hwnd) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(hdc, &f);
    }
}

void Paint(HWND hwnd, TabState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    const bool buttons = (StyleOf(hwnd) & TCS_BUTTONS) != 0;
    if (!buttons) {
        RECT frame = rc;
        frame.top = FrameTop(hwnd, st);
        DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    const std::vector<RECT> rects = ItemRects(hwnd, st);
    for (size_t i = 0; i < rects.size(); ++i)
        if (static_cast<int>(i) != st->cur)
            DrawTab(hwnd, hdc, st, static_cast<int>(i), rects[i]);
    if (st->cur >= 0 && st->cur < static_cast<int>(rects.size())) {
        RECT r = rects[static_cast<size_t>(st->cur)];
        if (!buttons) {
            InflateRect(&r, 2, 0);
            r.top -= 2;
            r.bottom += 1; // covers the frame's top line under the tab
        }
        DrawTab(hwnd, hdc, st, st->cur, r);
    }
    EndPaint(hwnd, &ps);
}

void CopyItemOut(const TabItem& item, TCITEMA* out) {
    if (out->mask & TCIF_TEXT) {
        if (out->pszText && out->cchTextMax > 0) {
            const size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
            std::memcpy(out->pszText, item.text.data(), n);
            out->pszText[n] = 0;
        }
    }
    if (out->mask & TCIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & TCIF_PARAM)
        out->lParam = item.param;
    if (out->mask & TCIF_STATE)
        out->dwState = item.state & out->dwStateMask;
}

void CopyItemIn(TabItem& item, const TCITEMA* in) {
    if ((in->mask & TCIF_TEXT) && in->pszText)
        item.text = in->pszText;
    if (in->mask & TCIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & TCIF_PARAM)
        item.param = in->lParam;
    if (in->mask & TCIF_STATE)
        item.state = (item.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<TabState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    const int count = st ? static_cast<int>(st->items.size()) : 0;
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new TabState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<TabState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hwnd))
            return 0;
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int hit = HitTest(hwnd, st, pt, nullptr);
        if (hit < 0)
            return 0;
        if (!(StyleOf(hwnd) & TCS_FOCUSNEVER))
            SetFocus(hwnd);
        st->pressed = true;
        SelectByUser(hwnd, st, hit);
        return 0;
    }
    case WM_LBUTTONUP:
        if (st->pressed) {
            st->pressed = false;
            Notify(hwnd, NM_CLICK);
        }
        return 0;
    case WM_RBUTTONUP:
        Notify(hwnd, NM_RCLICK);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_LEFT && st->cur > 0)
            SelectByUser(hwnd, st, st->cur - 1);
        else if (wParam == VK_RIGHT && st->cur + 1 < count)
            SelectByUser(hwnd, st, st->cur + 1);
        else if (wParam == VK_HOME)
            SelectByUser(hwnd, st, 0);
        else if (wParam == VK_END)
            SelectByUser(hwnd, st, count - 1);
        return 0;
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!in || index < 0)
            return -1;
        const int at = std::min(index, count);
        TabItem item;
        CopyItemIn(item, in);
        st->items.insert(st->items.begin() + at, std::move(item));
        if (st->cur < 0)
            st->cur = 0; // the first tab becomes the selection
        else if (st->cur >= at && count > 0)
            ++st->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case TCM_SETITEMA: {
        const int index = static_cast<int>(wParam);
        const auto* in = reinterpret_cast<const TCITEMA*>(lParam);
        if (!in || index < 0 || index >= count)
            return FALSE;
        CopyItemIn(st->items[static_cast<size_t>(index)], in);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMA: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<TCITEMA*>(lParam);
        if (!out || index < 0 || index >= count)
            return FALSE;
        CopyItemOut(st->items[static_cast<size_t>(index)], out);
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return FALSE;
        st->items.erase(st->items.begin() + index);
        if (st->cur == index)
            st->cur = -1;
        else if (st->cur > index)
            --st->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        st->items.clear();
        st->cur = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || index < 0 || index >= count)
            return FALSE;
        *out = ItemRects(hwnd, st)[static_cast<size_t>(index)];
        return TRUE;
    }
    case TCM_GETCURSEL:
        return st->cur;
    case TCM_GETCURFOCUS:
        return st->cur;
    case TCM_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return -1;
        const int previous = st->cur;
        st->cur = index;
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case TCM_SETCURFOCUS:
        SelectByUser(hwnd, st, static_cast<int>(wParam));
        return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        return HitTest(hwnd, st, info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // The display area lies below the row, inside the frame; without TCS_BUTTONS the frame's
        // margin goes round it.
        const int top = FrameTop(hwnd, st);
        const int margin = (StyleOf(hwnd) & TCS_BUTTONS) ? 0 : kMargin;
        const int sign = wParam ? -1 : 1;
        r->left += sign * margin;
        r->right -= sign * margin;
        r->bottom -= sign * margin;
        r->top += sign * (top + margin - 2);
        return 0;
    }
    case TCM_SETITEMSIZE: {
        const LRESULT old = MAKELONG(static_cast<WORD>(st->fixedWidth), static_cast<WORD>(st->fixedHeight));
        st->fixedWidth = static_cast<short>(LOWORD(lParam));
        st->fixedHeight = std::max(0, static_cast<int>(static_cast<short>(HIWORD(lParam))));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_SETMINTABWIDTH: {
        // -1 puts back the default (as narrow as the text and image need).
        const int old = st->minWidth;
        st->minWidth = std::max(0, static_cast<int>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETROWCOUNT:
        return 1;
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = st->images;
        st->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(st->images);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterTabClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = TabProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_TABCONTROLA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
