// CScrollView: a view larger than its window, moved with the window's scroll bars.
#include "win_internal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Scrolls a view over a document larger than its window, working in device pixels whatever the map
// mode. SetScrollSizes converts the logical sizes once, and UpdateBars derives the bars, ranges
// and position from them, again after each resize. Bar messages become a distance in OnScroll and
// wheel turns one in DoMouseWheel; both end in OnScrollBy, which limits the move and shifts the
// window. The bars themselves hold the current position, and OnPrepareDC turns it into the drawing
// origin.
IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

// Logical sizes of a map mode to device pixels (as the screen maps them).
CSize ToDevice(int nMapMode, SIZE size) {
    if (nMapMode == MM_TEXT)
        return CSize(size);
    CSize result(size);
    // The screen DC supplies the resolution. Should it be unavailable, the logical size is
    // returned unchanged.
    HDC hdc = ::GetDC(nullptr);
    if (hdc) {
        int saved = ::SaveDC(hdc);
        ::SetMapMode(hdc, nMapMode);
        POINT pt{size.cx, size.cy};
        POINT origin{0, 0};
        ::LPtoDP(hdc, &pt, 1);
        ::LPtoDP(hdc, &origin, 1);
        // Measuring from the mapped origin gives a length, and abs is needed because y grows
        // upwards in the metric modes. In MM_LOENGLISH at 96 dpi, a height of 100 maps to -96 and
        // becomes 96.
        result = CSize(std::abs(pt.x - origin.x), std::abs(pt.y - origin.y));
        ::RestoreDC(hdc, saved);
        ::ReleaseDC(nullptr, hdc);
    }
    return result;
}

} // namespace

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = ToDevice(nMapMode, sizeTotal);
    m_pageDev = ToDevice(nMapMode, sizePage);
    m_lineDev = ToDevice(nMapMode, sizeLine);
    // A page of zero means a tenth of the total, and a line of zero a tenth of the page, so the
    // page must be settled first. A total of 1000 gives 100 and 10.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    // Without a window the sizes are just stored; OnSize sets up the bars later.
    if (m_hWnd) {
        UpdateBars();
        Invalidate(TRUE);
    }
}

CPoint CScrollView::GetDeviceScrollPosition() const {
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

// In logical units, so y is negative in the metric modes once scrolled down: 96 pixels at 96 dpi
// read as -100 in MM_LOENGLISH.
CPoint CScrollView::GetScrollPosition() const {
    CPoint pt = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT) {
        HDC hdc = ::GetDC(nullptr);
        if (hdc) {
            int saved = ::SaveDC(hdc);
            ::SetMapMode(hdc, m_nMapMode);
            ::DPtoLP(hdc, &pt, 1);
            ::RestoreDC(hdc, saved);
            ::ReleaseDC(nullptr, hdc);
        }
    }
    return pt;
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::ScrollToPosition(POINT pt) {
    if (m_nMapMode != MM_TEXT) {
        HDC hdc = ::GetDC(nullptr);
        if (hdc) {
            int saved = ::SaveDC(hdc);
            ::SetMapMode(hdc, m_nMapMode);
            ::LPtoDP(hdc, &pt, 1);
            ::RestoreDC(hdc, saved);
            ::ReleaseDC(nullptr, hdc);
        }
        // Bar positions are never negative, while metric y coordinates below the origin are; this
        // accepts what GetScrollPosition returns.
        pt.y = std::abs(pt.y);
    }
    int xMax = GetScrollLimit(SB_HORZ);
    int yMax = GetScrollLimit(SB_VERT);
    pt.x = std::clamp<LONG>(pt.x, 0, std::max(0, xMax));
    pt.y = std::clamp<LONG>(pt.y, 0, std::max(0, yMax));
    ScrollToDevicePosition(pt);
}

void CScrollView::ScrollToDevicePosition(POINT ptDev) {
    int xOrig = GetScrollPos(SB_HORZ);
    SetScrollPos(SB_HORZ, ptDev.x);
    int yOrig = GetScrollPos(SB_VERT);
    SetScrollPos(SB_VERT, ptDev.y);
    // The positions are read back because the bar may have limited them. Moving by the requested
    // distance instead could leave the contents out of step with the bar.
    int dx = xOrig - GetScrollPos(SB_HORZ);
    int dy = yOrig - GetScrollPos(SB_VERT);
    if (dx || dy)
        ScrollWindow(dx, dy);
}

// Adds visible bars back to the client area, so the result does not depend on which bars are
// showing. Otherwise UpdateBars would base its decision on its own previous outcome.
CSize CScrollView::ClientSizeWithoutBars() const {
    CRect client;
    GetClientRect(&client);
    CSize size = client.Size();
    DWORD style = GetStyle();
    if (style & WS_VSCROLL)
        size.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        size.cy += ::GetSystemMetrics(SM_CYHSCROLL);
    return size;
}

void CScrollView::UpdateBars() {
    // Showing or hiding a bar resizes the client area and sends WM_SIZE, which leads back here
    // through OnSize. The flag stops that nested call.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = TRUE;
    CSize client = ClientSizeWithoutBars();
    int sbx = ::GetSystemMetrics(SM_CXVSCROLL), sby = ::GetSystemMetrics(SM_CYHSCROLL);
    // A bar that is needed takes room from the other direction.
    bool needH = m_totalDev.cx > client.cx;
    bool needV = m_totalDev.cy > client.cy;
    // Take a 200 by 200 client, 17 pixel bars and a total of 300 by 195. The horizontal bar is
    // needed and leaves 183 pixels of height, so 195 no longer fits and the vertical bar is needed
    // too.
    if (needH && !needV)
        needV = m_totalDev.cy > client.cy - sby;
    if (needV && !needH)
        needH = m_totalDev.cx > client.cx - sbx;
    CSize visible(std::max(0, client.cx - (needV ? sbx : 0)), std::max(0, client.cy - (needH ? sby : 0)));

    CPoint pos = GetDeviceScrollPosition();
    // Growing the window can leave the old position past the end. With a total of 500 and 183
    // visible, 400 is pulled back to 317; a direction without a bar returns to 0.
    CPoint wanted(needH ? std::clamp<LONG>(pos.x, 0, std::max<LONG>(0, m_totalDev.cx - visible.cx)) : 0,
                  needV ? std::clamp<LONG>(pos.y, 0, std::max<LONG>(0, m_totalDev.cy - visible.cy)) : 0);
    if (wanted != pos)
        ScrollWindow(pos.x - wanted.x, pos.y - wanted.y);

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
    ShowScrollBar(SB_HORZ, needH);
    info.nMin = 0;
    // The range is inclusive, hence the minus one. Windows stops at nMax - nPage + 1, here 499 -
    // 183 + 1 = 317, the same limit as used for the wanted position.
    info.nMax = needH ? m_totalDev.cx - 1 : 0;
    info.nPage = needH ? static_cast<UINT>(visible.cx) : 0;
    info.nPos = wanted.x;
    SetScrollInfo(SB_HORZ, &info, TRUE);
    ShowScrollBar(SB_VERT, needV);
    info.nMax = needV ? m_totalDev.cy - 1 : 0;
    info.nPage = needV ? static_cast<UINT>(visible.cy) : 0;
    info.nPos = wanted.y;
    SetScrollInfo(SB_VERT, &info, TRUE);
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    pDC->SetMapMode(m_nMapMode);
    CPoint origin(0, 0);
    // Scrolled down by 120 pixels, the origin lies 120 above the client area, so drawing code can
    // ignore scrolling. Printing starts from the page origin instead.
    if (!pDC->IsPrinting())
        origin = -GetDeviceScrollPosition();
    pDC->SetViewportOrg(origin);
    CView::OnPrepareDC(pDC, pInfo);
}

// The low byte of nScrollCode is the horizontal code and the high byte the vertical one. The
// handlers put 0xFF in the unused byte, which matches no case and leaves that direction where it
// is.
BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
    auto step = [&](BYTE code, int bar, int current, LONG line, LONG page) {
        switch (code) {
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            // Merely a position beyond any likely end, which OnScrollBy cuts to the limit. Half of
            // INT_MAX leaves room for adding and subtracting positions without overflow.
            return INT_MAX / 2;
        case SB_LINEUP:
            return current - static_cast<int>(line);
        case SB_LINEDOWN:
            return current + static_cast<int>(line);
        case SB_PAGEUP:
            return current - static_cast<int>(page);
        case SB_PAGEDOWN:
            return current + static_cast<int>(page);
        case SB_THUMBTRACK: {
            // The 32-bit track position rather than the 16 bits of the message.
            SCROLLINFO info{};
            if (GetScrollInfo(bar, &info, SIF_TRACKPOS))
                return info.nTrackPos;
            return static_cast<int>(nPos);
        }
        default:
            return current;
        }
    };
    int xOrig = GetScrollPos(SB_HORZ);
    int yOrig = GetScrollPos(SB_VERT);
    int x = step(LOBYTE(nScrollCode), SB_HORZ, xOrig, m_lineDev.cx, m_pageDev.cx);
    int y = step(HIBYTE(nScrollCode), SB_VERT, yOrig, m_lineDev.cy, m_pageDev.cy);
    BOOL bResult = OnScrollBy(CSize(x - xOrig, y - yOrig), bDoScroll);
    if (bResult && bDoScroll)
        UpdateWindow();
    return bResult;
}

// Returns whether the position would change. With bDoScroll FALSE it only answers that and moves
// nothing.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    DWORD style = GetStyle();
    if (!(style & WS_VSCROLL))
        sizeScroll.cy = 0;
    if (!(style & WS_HSCROLL))
        sizeScroll.cx = 0;
    int xOrig = GetScrollPos(SB_HORZ);
    // At 300 with a limit of 317, a request for 50 more yields 317, and the window moves by 17.
    int x = std::clamp(xOrig + static_cast<int>(sizeScroll.cx), 0, std::max(0, GetScrollLimit(SB_HORZ)));
    int yOrig = GetScrollPos(SB_VERT);
    int y = std::clamp(yOrig + static_cast<int>(sizeScroll.cy), 0, std::max(0, GetScrollLimit(SB_VERT)));
    if (x == xOrig && y == yOrig)
        return FALSE;
    if (bDoScroll) {
        ScrollWindow(-(x - xOrig), -(y - yOrig));
        if (x != xOrig)
            SetScrollPos(SB_HORZ, x);
        if (y != yOrig)
            SetScrollPos(SB_VERT, y);
    }
    return TRUE;
}

BOOL CScrollView::DoMouseWheel(UINT, short zDelta, CPoint) {
    DWORD style = GetStyle();
    bool vertical = (style & WS_VSCROLL) != 0;
    bool horizontal = (style & WS_HSCROLL) != 0;
    if (!vertical && !horizontal)
        return FALSE;
    // The default of 3 stands if the system setting cannot be read.
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The wheel moves the view sideways only when there is no vertical bar.
    LONG line = vertical ? m_lineDev.cy : m_lineDev.cx;
    LONG page = vertical ? m_pageDev.cy : m_pageDev.cx;
    int displacement;
    if (lines == WHEEL_PAGESCROLL) {
        displacement = zDelta > 0 ? -static_cast<int>(page) : static_cast<int>(page);
    } else {
        // Turning the wheel away from the user is positive and scrolls up, hence the minus sign.
        // One notch of 120 with 3 lines of 20 pixels gives -60, and a partial turn of 30 gives
        // -15. The wide type keeps the product from overflowing.
        displacement =
            static_cast<int>(-static_cast<long long>(zDelta) * static_cast<int>(lines) * line / WHEEL_DELTA);
        // Never more than a page at a time.
        displacement = std::clamp(displacement, -static_cast<int>(page), static_cast<int>(page));
    }
    BOOL bResult = OnScrollBy(vertical ? CSize(0, displacement) : CSize(displacement, 0), TRUE);
    if (bResult)
        UpdateWindow();
    return bResult;
}

// Works in unscrolled client pixels, so pDC must not carry the mapping set by OnPrepareDC. For a
// 200 by 200 client and a total of 150 by 120, it fills the right strip at full height, then the
// area below only up to x 150, so the two do not overlap.
void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush) {
    CRect rect;
    GetClientRect(&rect);
    rect.left = m_totalDev.cx;
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
    rect.left = 0;
    rect.right = m_totalDev.cx;
    rect.top = m_totalDev.cy;
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
}

void CScrollView::ResizeParentToFit(BOOL bShrinkOnly) {
    CFrameWnd* pFrame = GetParentFrame();
    if (!pFrame)
        return;
    CSize client = ClientSizeWithoutBars();
    // The frame grows or shrinks by what the client area lacks or has to spare, as its borders
    // stay the same. A total of 400 by 300 in a 500 by 250 client gives -100 and 50, or -100 and 0
    // when only shrinking.
    CSize delta(m_totalDev.cx - client.cx, m_totalDev.cy - client.cy);
    if (bShrinkOnly) {
        delta.cx = std::min<LONG>(delta.cx, 0);
        delta.cy = std::min<LONG>(delta.cy, 0);
    }
    if (delta.cx == 0 && delta.cy == 0)
        return;
    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    pFrame->SetWindowPos(nullptr, 0, 0, frameRect.Width() + delta.cx, frameRect.Height() + delta.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // A scroll bar control gets the first chance to handle its own message.
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    // Messages from a scroll bar control that is not this view's horizontal bar are ignored.
    if (pScrollBar != GetScrollBarCtrl(SB_HORZ))
        return;
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    if (pScrollBar != GetScrollBarCtrl(SB_VERT))
        return;
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnMouseWheel(UINT fFlags, short zDelta, CPoint point) {
    return DoMouseWheel(fFlags, zDelta, point);
}
