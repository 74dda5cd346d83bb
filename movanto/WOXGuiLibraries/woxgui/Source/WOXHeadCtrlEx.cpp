#include "WOXHeadCtrlEx.h"

#include "WOXDIB.h"

#include <algorithm>
#include <cstring>

CHeadCtrlEx::CHeadCtrlEx() {
    LOGFONTA font{};
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FF_SWISS | DEFAULT_PITCH;
    std::strcpy(font.lfFaceName, "Arial");
    m_itemFont = ::CreateFontIndirectA(&font);
}

CHeadCtrlEx::~CHeadCtrlEx() {
    if (m_itemFont)
        ::DeleteObject(m_itemFont);
}

void CHeadCtrlEx::SetItemFont(const LOGFONTA& font) {
    HFONT created = ::CreateFontIndirectA(&font);
    if (!created)
        return;
    if (m_itemFont)
        ::DeleteObject(m_itemFont);
    m_itemFont = created;
}

BOOL CHeadCtrlEx::LoadItemBitmap(int resourceId, int leftEdge, int rightEdge, int frameCount) {
    CWOX_DIB dib;
    if (!dib.LoadFromResource(static_cast<UINT>(resourceId) & 0xFFFF))
        return FALSE;
    if (dib.GetBitCount() != 24 && !dib.ConvertDepth(24))
        return FALSE;
    return SetItemBitmap(&dib.GetHeader()->bmiHeader, dib.GetBits(), leftEdge, rightEdge, frameCount);
}

BOOL CHeadCtrlEx::SetItemBitmap(const BITMAPINFOHEADER* header, const void* bits, int leftEdge, int rightEdge,
                                int frameCount) {
    if (frameCount <= 0)
        return FALSE;
    if (!header || !bits) {
        m_systemLook = TRUE;
        m_leftEdge = m_rightEdge = 2;
        m_frameCount = 3;
        return TRUE;
    }
    if (leftEdge < 0 || rightEdge < 0 || leftEdge + rightEdge >= header->biWidth)
        return FALSE;
    auto copy = std::make_unique<CWOX_DIB>();
    if (!copy->LoadFromBitmap(reinterpret_cast<const BITMAPINFO*>(header), static_cast<const uint8_t*>(bits)))
        copy.reset();
    m_itemBitmap = std::move(copy);
    m_systemLook = FALSE;
    m_leftEdge = leftEdge;
    m_rightEdge = rightEdge;
    m_frameCount = frameCount;
    return TRUE;
}

BOOL CHeadCtrlEx::SetColumnState(int item, int state, int stateForAll) {
    const int count = m_hWnd ? GetItemCount() : 0;
    if (item < 0 || item >= count)
        return FALSE;
    if (static_cast<int>(m_itemStates.size()) < count)
        m_itemStates.resize(static_cast<size_t>(count), 0);
    if (stateForAll >= 0) {
        std::fill(m_itemStates.begin(), m_itemStates.end(), stateForAll);
        InvalidateInParent();
    }
    if (m_itemStates[static_cast<size_t>(item)] != state) {
        m_itemStates[static_cast<size_t>(item)] = state;
        InvalidateInParent();
    }
    return TRUE;
}

int CHeadCtrlEx::GetColumnState(int item) const {
    return item >= 0 && item < static_cast<int>(m_itemStates.size()) ? m_itemStates[static_cast<size_t>(item)]
                                                                     : 0;
}

int CHeadCtrlEx::GetTotalWidth() const {
    if (!m_hWnd)
        return 0;
    int total = 0;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        if (GetItem(i, &item))
            total += item.cxy;
    }
    return total;
}

void CHeadCtrlEx::InvalidateInParent() {
    if (!m_hWnd)
        return;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    // Not the header itself again: it would ask its parent once more, for ever.
    ::RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void CHeadCtrlEx::PaintItems(CDC* dc, int dx, int dy) {
    if (!m_hWnd || !dc)
        return;
    POINT cursor{};
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    if (::GetCursorPos(&cursor) && !::PtInRect(&window, cursor))
        m_hotItem = -1;
    const int count = static_cast<int>(::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
    RECT kept{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const int index =
            static_cast<int>(::SendMessageA(m_hWnd, HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0));
        RECT r{};
        if (!::SendMessageA(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&r)))
            continue;
        ::OffsetRect(&r, dx, dy);
        if (r.right > kept.right)
            kept = r;
        if (r.right <= r.left || !::RectVisible(dc->GetSafeHdc(), &r))
            continue;
        DRAWITEMSTRUCT record{};
        record.CtlType = ODT_HEADER;
        record.CtlID = static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
        record.itemID = static_cast<UINT>(index);
        record.itemAction = ODA_DRAWENTIRE;
        record.hwndItem = m_hWnd;
        record.hDC = dc->GetSafeHdc();
        record.rcItem = r;
        DrawItem(&record);
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (m_fillRemainder && kept.right < client.right) {
        const RECT rest{kept.right, kept.top, client.right, kept.bottom};
        DrawItemBackground(dc, rest, 0);
    }
}

void CHeadCtrlEx::DrawItem(LPDRAWITEMSTRUCT record) {
    if (!record || !m_hWnd)
        return;
    const int index = static_cast<int>(record->itemID);
    if (index < 0 || index >= GetItemCount())
        return;
    char text[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    GetItem(index, &item);
    int state = GetColumnState(index);
    if (static_cast<unsigned>(state) > static_cast<unsigned>(m_frameCount - 1))
        state = m_frameCount - 1;
    if (m_pressedItem != -1 && index == m_pressedItem)
        state = m_pressedState;
    else if (m_pressedItem == -1 && index == m_hotItem && m_hotState != -1)
        state = m_hotState;
    CDC* dc = CDC::FromHandle(record->hDC);
    const RECT rect = record->rcItem;
    DrawItemBackground(dc, rect, state);
    if (rect.right - rect.left <= 10)
        return;
    RECT textRect{rect.left + m_leftEdge, rect.top, rect.right - m_rightEdge, rect.bottom};
    HDC hdc = record->hDC;
    HGDIOBJ oldFont = ::SelectObject(hdc, m_itemFont);
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    const bool arrow = m_systemLook && (state == 1 || state == 2);
    if (arrow)
        textRect.right -= 10;
    const COLORREF oldColor = ::GetTextColor(hdc);
    if (m_shadowEnabled) {
        RECT shadow = textRect;
        ::OffsetRect(&shadow, 1, 1);
        ::SetTextColor(hdc, m_shadowColor);
        ::DrawTextA(hdc, text, -1, &shadow, m_textFormat);
    }
    ::SetTextColor(hdc, m_textColor);
    ::DrawTextA(hdc, text, -1, &textRect, m_textFormat);
    if (arrow) {
        RECT measured = textRect;
        ::DrawTextA(hdc, text, -1, &measured, m_textFormat | DT_CALCRECT);
        DrawSortArrow(hdc, std::min(measured.right, textRect.right) + 2,
                      measured.top + (measured.bottom - measured.top) / 2, state == 1);
    }
    ::SetTextColor(hdc, oldColor);
    ::SetBkMode(hdc, oldMode);
    ::SelectObject(hdc, oldFont);
}

void CHeadCtrlEx::DrawSortArrow(HDC dc, int x, int y, bool down) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    const POINT downward[3] = {{x, y}, {x + 8, y}, {x + 4, y + 4}};
    const POINT upward[3] = {{x, y + 4}, {x + 8, y + 4}, {x + 4, y}};
    ::Polygon(dc, down ? downward : upward, 3);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

void CHeadCtrlEx::DrawItemBackground(CDC* dc, const RECT& rect, int state) {
    if (!dc)
        return;
    HDC hdc = dc->GetSafeHdc();
    if (m_itemBitmap && !m_itemBitmap->IsEmpty()) {
        const int height = m_itemBitmap->GetAbsHeight();
        const int h = height / std::max(1, m_frameCount);
        // A state outside the frames has no band inside the picture: nothing is read.
        if (state < 0 || state >= m_frameCount || h <= 0)
            return;
        const bool bottomUp = m_itemBitmap->GetHeight() > 0;
        const int ySrc = bottomUp ? height - h * (state + 1) : h * state;
        const BITMAPINFO* info = m_itemBitmap->GetHeader();
        const void* bits = m_itemBitmap->GetBits();
        const int W = rect.right - rect.left, H = rect.bottom - rect.top;
        const int L = m_leftEdge, R = m_rightEdge, B = m_itemBitmap->GetWidth();
        const int oldMode = ::SetStretchBltMode(hdc, COLORONCOLOR);
        auto copy = [&](int xDst, int wDst, int xSrc, int wSrc) {
            if (wDst > 0 && wSrc > 0)
                ::StretchDIBits(hdc, xDst, rect.top, wDst, H, xSrc, ySrc, wSrc, h, bits, info, DIB_RGB_COLORS,
                                SRCCOPY);
        };
        if (W > L + R) {
            copy(rect.left, L, 0, L);
            copy(rect.right - R, R, B - R, R);
            copy(rect.left + L, W - L - R, L, B - L - R);
        } else if (L + R > 0) {
            const int l = W * L / (L + R), r = W * R / (L + R);
            copy(rect.left, l, 0, l);
            copy(rect.right - r, r, B - r, r);
        }
        ::SetStretchBltMode(hdc, oldMode);
        return;
    }
    if (m_systemLook) {
        RECT r = rect;
        ::FillRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
        return;
    }
    HPEN separator = ::CreatePen(PS_SOLID, 1, m_separatorColor);
    HPEN bottom = ::CreatePen(PS_SOLID, 1, m_bottomLineColor);
    HGDIOBJ old = ::SelectObject(hdc, separator);
    ::MoveToEx(hdc, rect.right, rect.top, nullptr);
    ::LineTo(hdc, rect.right, rect.bottom);
    ::SelectObject(hdc, bottom);
    ::MoveToEx(hdc, rect.left, rect.bottom - 1, nullptr);
    ::LineTo(hdc, rect.right, rect.bottom - 1);
    ::SelectObject(hdc, old);
    ::DeleteObject(separator);
    ::DeleteObject(bottom);
}

LRESULT CHeadCtrlEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE: {
        HDHITTESTINFO ht{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
        ::SendMessageA(m_hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
        m_hotItem = (ht.flags & HHT_ONDIVOPEN) ? -1 : ht.iItem;
        break;
    }
    case WM_LBUTTONDOWN:
        m_pressedItem = m_hotItem;
        break;
    case WM_LBUTTONUP: {
        LRESULT result = CHeaderCtrl::DefWindowProc(message, wParam, lParam);
        m_pressedItem = -1;
        return result;
    }
    case WM_RBUTTONUP: {
        HWND parent = ::GetParent(m_hWnd);
        if (!parent)
            break;
        RECT rc{};
        ::GetWindowRect(m_hWnd, &rc);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
        const int x = static_cast<short>(GET_X_LPARAM(lParam) + rc.left);
        const int y = static_cast<short>(GET_Y_LPARAM(lParam) + rc.top);
        return ::SendMessageA(parent, WM_RBUTTONUP, wParam, MAKELPARAM(x, y));
    }
    case WM_KEYDOWN:
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageA(parent, WM_KEYDOWN, wParam, lParam);
        break;
    default:
        break;
    }
    if (message == WM_PAINT) {
        // The parent paints the items: the window only validates its area.
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        InvalidateInParent();
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return CHeaderCtrl::DefWindowProc(message, wParam, lParam);
}
