// The header control ("SysHeader32"): titled columns side by side; a click on a title and a
// drag of a divider are told to the parent with WM_NOTIFY (changes can be refused). With
// HDS_HOTTRACK the item under the mouse is redrawn in the hot colour as the mouse comes and goes.
#include "ctl_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Column {
    int width = 50;
    std::string text;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM data = 0;
    int image = 0;
};

struct HeaderState {
    std::vector<Column> cols;
    HFONT font = nullptr;
    int tracking = -1; // the column whose right divider is dragged
    int trackStartX = 0, trackStartWidth = 0;
    int pressed = -1;
    // Item indices in display order.
    std::vector<int> order;
    // Column dragging: the item pressed, where, whether the drag started.
    int dragItem = -1;
    int dragStartX = 0;
    bool dragging = false;
    // HDS_HOTTRACK: the item under the mouse, drawn in the hot colour.
    int hot = -1;
};

constexpr int kDragThreshold = 4;

constexpr int kDividerSlop = 3;

int Count(const HeaderState* st) {
    return static_cast<int>(st->cols.size());
}

int PositionOf(const HeaderState* st, int item) {
    auto it = std::find(st->order.begin(), st->order.end(), item);
    return it == st->order.end() ? -1 : static_cast<int>(it - st->order.begin());
}

RECT ItemRect(HWND hwnd, const HeaderState* st, int i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int left = 0;
    for (int k : st->order) {
        if (k == i)
            break;
        left += st->cols[static_cast<size_t>(k)].width;
    }
    return RECT{left, 0, left + st->cols[static_cast<size_t>(i)].width, rc.bottom};
}

// Moves the item to a display position (clamped).
void MoveToPosition(HeaderState* st, int item, int position) {
    int from = PositionOf(st, item);
    if (from < 0)
        return;
    st->order.erase(st->order.begin() + from);
    position = std::clamp(position, 0, static_cast<int>(st->order.size()));
    st->order.insert(st->order.begin() + position, item);
}

// The display position a point at x drops into.
int DropPosition(const HeaderState* st, int x) {
    int left = 0, position = 0;
    for (int k : st->order) {
        int w = st->cols[static_cast<size_t>(k)].width;
        if (x < left + w / 2)
            return position;
        left += w;
        ++position;
    }
    return std::max(0, position - 1);
}

void FillItem(const Column& c, HDITEMA* out) {
    out->pszText = nullptr;
    out->cchTextMax = 0;
    out->cxy = c.width;
    out->fmt = c.fmt;
    out->lParam = c.data;
    out->iImage = c.image;
}

// Sends a header notification; answers the parent's reply (TRUE refuses a "-ING" change).
LRESULT Tell(HWND hwnd, UINT code, int item, HDITEMA* hi = nullptr) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    NMHEADERA nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = code;
    nm.iItem = item;
    nm.pitem = hi;
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Apply(Column& c, const HDITEMA* in) {
    if (in->mask & HDI_WIDTH)
        c.width = std::max(0, in->cxy);
    if ((in->mask & HDI_TEXT) && in->pszText)
        c.text = in->pszText;
    if (in->mask & HDI_FORMAT)
        c.fmt = in->fmt;
    if (in->mask & HDI_LPARAM)
        c.data = in->lParam;
    if (in->mask & HDI_IMAGE)
        c.image = in->iImage;
}

void HitTest(HWND hwnd, const HeaderState* st, HDHITTESTINFO* ht) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    ht->iItem = -1;
    ht->flags = 0;
    if (ht->pt.x < 0) {
        ht->flags = HHT_TOLEFT;
        return;
    }
    if (ht->pt.x >= rc.right) {
        ht->flags = HHT_TORIGHT;
        return;
    }
    int right = 0;
    for (int i : st->order) {
        right += st->cols[static_cast<size_t>(i)].width;
        if (std::abs(ht->pt.x - right) <= kDividerSlop) {
            ht->iItem = i;
            ht->flags = st->cols[static_cast<size_t>(i)].width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
            return;
        }
        if (ht->pt.x < right) {
            ht->iItem = i;
            ht->flags = HHT_ONHEADER;
            return;
        }
    }
    ht->flags = HHT_NOWHERE;
}

void Paint(HWND hwnd, HeaderState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < Count(st); ++i) {
        SetTextColor(hdc, GetSysColor(i == st->hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
        const Column& c = st->cols[static_cast<size_t>(i)];
        RECT r = ItemRect(hwnd, st, i);
        if (c.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = i == st->pressed ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = r;
            dis.itemData = static_cast<ULONG_PTR>(c.data);
            if (HWND parent = GetParent(hwnd))
                SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        DrawEdge(hdc, &r, i == st->pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT t = r;
        InflateRect(&t, -6, 0);
        UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                               : DT_LEFT;
        DrawTextA(hdc, c.text.c_str(), static_cast<int>(c.text.size()), &t,
                  align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// A new hot item repaints the old and the new item only.
void SetHot(HWND hwnd, HeaderState* st, int item) {
    if (item == st->hot)
        return;
    for (int i : {st->hot, item})
        if (i >= 0 && i < Count(st)) {
            RECT r = ItemRect(hwnd, st, i);
            InvalidateRect(hwnd, &r, TRUE);
        }
    st->hot = item;
    if (item >= 0) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
    }
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<HeaderState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new HeaderState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<HeaderState>(hwnd, nullptr);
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
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        HDHITTESTINFO ht{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
        HitTest(hwnd, st, &ht);
        if (ht.flags == HHT_ONDIVIDER || ht.flags == HHT_ONDIVOPEN) {
            if (msg == WM_LBUTTONDBLCLK) {
                Tell(hwnd, HDN_DIVIDERDBLCLICKA, ht.iItem);
                return 0;
            }
            HDITEMA hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = st->cols[static_cast<size_t>(ht.iItem)].width;
            if (Tell(hwnd, HDN_BEGINTRACKA, ht.iItem, &hi))
                return 0;
            st->tracking = ht.iItem;
            st->trackStartX = ht.pt.x;
            st->trackStartWidth = hi.cxy;
            SetCapture(hwnd);
        } else if (ht.flags == HHT_ONHEADER) {
            if (msg == WM_LBUTTONDBLCLK) {
                Tell(hwnd, HDN_ITEMDBLCLICKA, ht.iItem);
                return 0;
            }
            const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
            if (style & HDS_DRAGDROP) {
                st->dragItem = ht.iItem;
                st->dragStartX = ht.pt.x;
                st->dragging = false;
            }
            if (style & HDS_BUTTONS) {
                st->pressed = ht.iItem;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            if (style & (HDS_BUTTONS | HDS_DRAGDROP))
                SetCapture(hwnd);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        SetHot(hwnd, st, -1);
        return 0;
    case WM_MOUSEMOVE:
        if ((GetWindowLongA(hwnd, GWL_STYLE) & HDS_HOTTRACK) && st->tracking < 0 && !st->dragging) {
            HDHITTESTINFO ht{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
            HitTest(hwnd, st, &ht);
            SetHot(hwnd, st, ht.flags == HHT_ONHEADER ? ht.iItem : -1);
        }
        if (st->dragItem >= 0 && !st->dragging && std::abs(GET_X_LPARAM(lParam) - st->dragStartX) > kDragThreshold) {
            int item = st->dragItem;
            if (Tell(hwnd, HDN_BEGINDRAG, item) || !IsWindow(hwnd)) {
                if (IsWindow(hwnd))
                    st->dragItem = -1; // refused: a plain press
                return 0;
            }
            st->dragging = true;
            st->pressed = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (st->tracking >= 0 && st->tracking < Count(st)) {
            HDITEMA hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = std::max(0, st->trackStartWidth + GET_X_LPARAM(lParam) - st->trackStartX);
            if (Tell(hwnd, HDN_TRACKA, st->tracking, &hi) || !IsWindow(hwnd))
                return 0;
            if (st->tracking >= Count(st) || Tell(hwnd, HDN_ITEMCHANGINGA, st->tracking, &hi) ||
                !IsWindow(hwnd))
                return 0;
            if (st->tracking < Count(st)) {
                st->cols[static_cast<size_t>(st->tracking)].width = hi.cxy;
                InvalidateRect(hwnd, nullptr, TRUE);
                Tell(hwnd, HDN_ITEMCHANGEDA, st->tracking, &hi);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        // Releasing the capture sends WM_CAPTURECHANGED, which forgets the drag: read it first.
        int tracking = st->tracking, pressed = st->pressed, dragItem = st->dragItem;
        bool dragging = st->dragging;
        st->tracking = st->pressed = st->dragItem = -1;
        st->dragging = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        st->tracking = tracking;
        st->pressed = pressed;
        if (dragging && dragItem >= 0 && dragItem < Count(st)) {
            st->pressed = -1;
            HDITEMA hi{};
            hi.mask = HDI_ORDER;
            hi.iOrder = DropPosition(st, GET_X_LPARAM(lParam));
            if (!Tell(hwnd, HDN_ENDDRAG, dragItem, &hi) && IsWindow(hwnd) && dragItem < Count(st))
                MoveToPosition(st, dragItem, hi.iOrder);
            if (IsWindow(hwnd))
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        if (st->tracking >= 0) {
            int item = st->tracking;
            st->tracking = -1;
            if (item < Count(st)) {
                HDITEMA hi{};
                hi.mask = HDI_WIDTH;
                hi.cxy = st->cols[static_cast<size_t>(item)].width;
                Tell(hwnd, HDN_ENDTRACKA, item, &hi);
            }
        } else if (st->pressed >= 0) {
            int item = st->pressed;
            st->pressed = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            HDHITTESTINFO ht{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
            HitTest(hwnd, st, &ht);
            if (ht.iItem == item && ht.flags == HHT_ONHEADER)
                Tell(hwnd, HDN_ITEMCLICKA, item);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        st->tracking = -1;
        st->dragItem = -1;
        st->dragging = false;
        if (st->pressed >= 0) {
            st->pressed = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case HDM_GETITEMCOUNT:
        return Count(st);
    case HDM_INSERTITEMA: {
        auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in)
            return -1;
        int at = std::clamp(static_cast<int>(wParam), 0, Count(st));
        Column c;
        Apply(c, in);
        st->cols.insert(st->cols.begin() + at, std::move(c));
        st->hot = -1;
        for (int& k : st->order)
            if (k >= at)
                ++k;
        int position = (in->mask & HDI_ORDER) ? in->iOrder : PositionOf(st, at + 1) >= 0 ? PositionOf(st, at + 1) : Count(st) - 1;
        position = std::clamp(position, 0, static_cast<int>(st->order.size()));
        st->order.insert(st->order.begin() + position, at);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(st))
            return FALSE;
        st->cols.erase(st->cols.begin() + i);
        st->hot = -1;
        st->order.erase(std::remove(st->order.begin(), st->order.end(), i), st->order.end());
        for (int& k : st->order)
            if (k > i)
                --k;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMA: {
        int i = static_cast<int>(wParam);
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        if (!out || i < 0 || i >= Count(st))
            return FALSE;
        const Column& c = st->cols[static_cast<size_t>(i)];
        char* text = out->pszText;
        int room = out->cchTextMax;
        FillItem(c, out);
        out->iOrder = PositionOf(st, i);
        if ((out->mask & HDI_TEXT) && text && room > 0) {
            size_t n = std::min(c.text.size(), static_cast<size_t>(room) - 1);
            std::memcpy(text, c.text.data(), n);
            text[n] = '\0';
            out->pszText = text;
            out->cchTextMax = room;
        }
        return TRUE;
    }
    case HDM_SETITEMA: {
        int i = static_cast<int>(wParam);
        auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in || i < 0 || i >= Count(st))
            return FALSE;
        HDITEMA copy = *in;
        if (Tell(hwnd, HDN_ITEMCHANGINGA, i, &copy) || !IsWindow(hwnd) || i >= Count(st))
            return FALSE;
        Apply(st->cols[static_cast<size_t>(i)], in);
        if (in->mask & HDI_ORDER)
            MoveToPosition(st, i, in->iOrder);
        InvalidateRect(hwnd, nullptr, TRUE);
        Tell(hwnd, HDN_ITEMCHANGEDA, i, &copy);
        return TRUE;
    }
    case HDM_ORDERTOINDEX: {
        int position = static_cast<int>(wParam);
        if (position < 0 || position >= Count(st))
            return position;
        return st->order[static_cast<size_t>(position)];
    }
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!out || static_cast<int>(wParam) != Count(st))
            return FALSE;
        std::copy(st->order.begin(), st->order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || static_cast<int>(wParam) != Count(st))
            return FALSE;
        // A permutation of the item indices, or nothing changes.
        std::vector<int> order(in, in + Count(st));
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < Count(st); ++k)
            if (sorted[static_cast<size_t>(k)] != k)
                return FALSE;
        st->order = std::move(order);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        if (!lParam || i < 0 || i >= Count(st))
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, st, i);
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* ht = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!ht)
            return -1;
        HitTest(hwnd, st, ht);
        return ht->iItem;
    }
    case HDM_LAYOUT: {
        // Takes the header's strip off the top of the rectangle and says where the header goes.
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        HDC hdc = GetDC(hwnd);
        TEXTMETRICA tm{};
        if (hdc) {
            HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
            GetTextMetricsA(hdc, &tm);
            SelectObject(hdc, old);
            ReleaseDC(hwnd, hdc);
        }
        int h = (GetWindowLongA(hwnd, GWL_STYLE) & HDS_HIDDEN) ? 0 : (tm.tmHeight > 0 ? tm.tmHeight : 16) + 6;
        RECT* r = layout->prc;
        *layout->pwpos = WINDOWPOS{hwnd, nullptr, r->left, r->top, r->right - r->left, h, SWP_NOZORDER};
        r->top += h;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterHeaderClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = HeaderProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_HEADERA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
