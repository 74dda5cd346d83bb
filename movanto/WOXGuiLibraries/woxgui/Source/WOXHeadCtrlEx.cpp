#include "WOXHeadCtrlEx.h"

#include "WOXDIB.h"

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
    return item >= 0 && item < static_cast<int>(m_itemStates.size()) ? m_itemStates[static_cast<size_t>(item)] : 0;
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
    ::InvalidateRect(parent, &rc, FALSE);
}

LRESULT CHeadCtrlEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
