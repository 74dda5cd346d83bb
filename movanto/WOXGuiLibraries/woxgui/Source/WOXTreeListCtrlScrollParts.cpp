// The tree-list control's scroll buttons (parts 7, 8, 9 and 16, repeating on timer 2) and the
// scroll after an expansion that shows the new children.
#include "WOXTreeListCtrl.h"

#include <algorithm>

namespace {
constexpr UINT_PTR kTimerScrollButton = 2;
} // namespace

UINT CWOXTreeListCtrl::ScrollButtonInterval(int repeat) {
    // 600 ms before the first repeat, then 600 / (2 n) for repeat n up to 7, then unchanged.
    if (repeat <= 0)
        return 600;
    return 600u / (2u * static_cast<UINT>(std::min(repeat, 7)));
}

int CWOXTreeListCtrl::ScrollButtonAt(POINT point) const {
    // Checked in this order: up, down, left, right.
    const std::pair<const RECT*, int> buttons[] = {
        {&m_upButton, 2}, {&m_downButton, 4}, {&m_leftButton, 8}, {&m_rightButton, 16}};
    for (const auto& [rect, value] : buttons)
        if (!::IsRectEmpty(rect) && ::PtInRect(rect, point))
            return value;
    return 1;
}

void CWOXTreeListCtrl::RepaintScrollButton(int button) {
    if (!m_hWnd)
        return;
    const RECT* rect = button == 2    ? &m_upButton
                       : button == 4  ? &m_downButton
                       : button == 8  ? &m_leftButton
                       : button == 16 ? &m_rightButton
                                      : nullptr;
    if (rect && !::IsRectEmpty(rect))
        ::InvalidateRect(m_hWnd, rect, FALSE);
}

void CWOXTreeListCtrl::ScrollButtonMouseMove(POINT point) {
    if (m_scrollButtonPressed)
        return;
    const int button = ScrollButtonAt(point);
    if (button == m_scrollButton)
        return;
    RepaintScrollButton(m_scrollButton);
    m_scrollButton = button;
    RepaintScrollButton(button);
}

void CWOXTreeListCtrl::ScrollButtonStep(int button) {
    switch (button) {
    case 2:
        ScrollLines(true, false, 1);
        break;
    case 4:
        ScrollLines(true, true, 1);
        break;
    case 8:
        ScrollLines(false, false, 1);
        break;
    case 16:
        ScrollLines(false, true, 1);
        break;
    default:
        break;
    }
}

bool CWOXTreeListCtrl::PressScrollButton(POINT point) {
    const int button = ScrollButtonAt(point);
    if (button == 1)
        return false;
    m_scrollButton = button;
    m_scrollButtonPressed = TRUE;
    m_repeatCount = 0;
    ScrollButtonStep(button);
    RepaintScrollButton(button);
    SendNotify(TLCN_SCROLLBUTTON, button);
    if (m_hWnd)
        SetTimer(kTimerScrollButton, ScrollButtonInterval(0), nullptr);
    return true;
}

void CWOXTreeListCtrl::ReleaseScrollButton() {
    if (!m_scrollButtonPressed)
        return;
    m_scrollButtonPressed = FALSE;
    RepaintScrollButton(m_scrollButton);
}

void CWOXTreeListCtrl::ScrollButtonTimer() {
    if (!m_scrollButtonPressed) {
        // The press ended: the timer stops and the repeats start over.
        if (m_hWnd)
            KillTimer(kTimerScrollButton);
        m_repeatCount = 0;
        return;
    }
    ScrollButtonStep(m_scrollButton); // repeats tell nobody
    m_repeatCount = std::min(m_repeatCount + 1, 7);
    if (m_hWnd)
        SetTimer(kTimerScrollButton, ScrollButtonInterval(m_repeatCount), nullptr);
}

LRESULT CWOXTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerScrollButton) {
            ScrollButtonTimer();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        ScrollButtonMouseMove(point);
        break;
    case WM_LBUTTONDOWN:
        if (PressScrollButton(point)) {
            ::SetCapture(m_hWnd);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_scrollButtonPressed) {
            ReleaseScrollButton();
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK: {
        // On empty space: the button under the cursor is pressed and released. On an element
        // of rows, the toggle of the input is followed by showing the children it expanded.
        TreeElement* element = HitTest(point.x, point.y, nullptr);
        if (!element && ScrollButtonAt(point) != 1) {
            PressScrollButton(point);
            ReleaseScrollButton();
        }
        if (!element || (m_viewMode != 0 && m_viewMode != 3))
            break;
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (m_hWnd && IsValidTreeElement(element) && (element->state & TLIS_EXPANDED))
            ShowChildren(element);
        return result;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CWOXTreeListCtrl::ShowChildren(TreeElement* element) {
    if (!IsValidTreeElement(element) || element == m_root.get()) {
        RecordError(E_POINTER);
        return FALSE;
    }
    if (!(element->state & TLIS_EXPANDED))
        return FALSE;
    EnsureLayout();
    FindVisibleElements();
    // a: the rows of its children; b: the rows that fit; c: the rows above it.
    TreeElement* after = element;
    while (after && after != m_root.get() && !after->NextSibling())
        after = after->parent;
    const int a = CountRows(element, after && after != m_root.get() ? after->NextSibling() : nullptr);
    const int b = GetVisibleCount();
    const int c = GetDisplayIndex(nullptr, element);
    if (c < 0)
        return FALSE;
    const int wanted = RowHeight(nullptr) * (std::min(a, b) + c - b - 1);
    if (wanted > m_requested.y) {
        SetVScroll(wanted, true);
        RepaintItemArea();
    }
    return TRUE;
}
