// Input of the control: mouse buttons and movement, the wheel, keys, focus, timers, the delayed
// hover notice, rubber-band selection, moving elements by dragging and dragging them out, label
// editing and the notifications of the column header.
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

// OnTimer compares against these two ids and passes any other timer to CWnd.
constexpr UINT kTimerHover = 1;
constexpr UINT kTimerSmooth = 3;
constexpr UINT kHeaderId = 1005;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The high bit of GetKeyState means the key is down. The state is that of the input message being
// handled, not of the keyboard at this instant.
bool KeyHeld(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

BOOL CWOXTreeListCtrl::SetHoverNotification(BOOL enable, UINT delayMs) {
    m_hoverDelay = delayMs;
    // The delay is counted in steps of 100 milliseconds: 250 gives 3 ticks and 0 gives 1. It is at
    // least 1 because HoverTick increments before it compares, and a target of 0 would not be met.
    m_hoverTicks = delayMs / 100 + 1;
    m_hoverEnabled = enable;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Window messages

void CWOXTreeListCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    OnMouseEvent(1, nFlags, POINT{point.x, point.y}, 0);
}

void CWOXTreeListCtrl::OnMouseLeave() {
    m_trackingLeave = false;
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    // The leave message carries neither position nor key state, so the cursor is asked for the one
    // and the flags of the previous event serve as the other.
    OnMouseEvent(2, m_lastKeyFlags, p, 0);
}

void CWOXTreeListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    OnMouseEvent(4, nFlags, POINT{point.x, point.y}, 0);
}
void CWOXTreeListCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    OnMouseEvent(8, nFlags, POINT{point.x, point.y}, 0);
}
void CWOXTreeListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    OnMouseEvent(16, nFlags, POINT{point.x, point.y}, 0);
}
void CWOXTreeListCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    OnMouseEvent(32, nFlags, POINT{point.x, point.y}, 0);
}
void CWOXTreeListCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
    OnMouseEvent(64, nFlags, POINT{point.x, point.y}, 0);
}
void CWOXTreeListCtrl::OnRButtonDblClk(UINT nFlags, CPoint point) {
    OnMouseEvent(128, nFlags, POINT{point.x, point.y}, 0);
}

BOOL CWOXTreeListCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // Unlike the button and move messages, the wheel message gives its point in screen
    // coordinates.
    POINT p{pt.x, pt.y};
    ::ScreenToClient(m_hWnd, &p);
    OnMouseEvent(256, nFlags, p, zDelta);
    return TRUE;
}

LRESULT CWOXTreeListCtrl::OnForwardedWheel(WPARAM wParam, LPARAM) {
    // With the focus here the window gets the wheel message itself, and handling the forwarded one
    // too would scroll twice.
    if (::GetFocus() == m_hWnd)
        return 0;
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    // The whole wParam is taken as the delta; it is not packed with key flags as in WM_MOUSEWHEEL.
    OnMouseEvent(256, m_lastKeyFlags, p, static_cast<int>(wParam));
    return 0;
}

void CWOXTreeListCtrl::OnSetFocus(CWnd* pOldWnd) {
    CWnd::OnSetFocus(pOldWnd);
    SendNotify(TLCN_FOCUS, 1);
}
void CWOXTreeListCtrl::OnKillFocus(CWnd* pNewWnd) {
    CWnd::OnKillFocus(pNewWnd);
    SendNotify(TLCN_FOCUS, 0);
}

void CWOXTreeListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    HandleKey(nChar, false, true, nRepCnt, nFlags);
}
void CWOXTreeListCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    HandleKey(nChar, false, false, nRepCnt, nFlags);
}
void CWOXTreeListCtrl::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    HandleKey(nChar, true, true, nRepCnt, nFlags);
    // System keys go on to CWnd after the control has seen them, so that Alt combinations such as
    // the window menu keep working. Plain keys end in HandleKey.
    CWnd::OnSysKeyDown(nChar, nRepCnt, nFlags);
}
void CWOXTreeListCtrl::OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    HandleKey(nChar, true, false, nRepCnt, nFlags);
    CWnd::OnSysKeyUp(nChar, nRepCnt, nFlags);
}

void CWOXTreeListCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTimerSmooth) {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        const double dt = static_cast<double>(now.QuadPart - m_timer.m_last) * m_timer.m_secondsPerCount;
        // The time stamp is renewed even while smooth scrolling is off. Otherwise the first step
        // after switching it on would cover the whole pause and jump.
        m_timer.m_last = now.QuadPart;
        if (m_style & TLS_SMOOTHSCROLL)
            SmoothScrollStep(dt);
        return;
    }
    if (nIDEvent == kTimerHover) {
        // One timer drives both the scrolling at the edges during a drag and the count towards the
        // hover notice.
        AutoScrollTick();
        HoverTick();
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------------------------------------
// The mouse dispatch

void CWOXTreeListCtrl::OnMouseEvent(UINT type, UINT keyFlags, POINT point, int wheelDelta) {
    // The type is 1 for a move, 2 for leaving, 4, 8 and 16 for left down, up and double click, 32,
    // 64 and 128 for the same on the right, 256 for the wheel. Cases end with break and not
    // return, so that the key flags and point are stored below; OnMouseLeave, OnForwardedWheel and
    // AutoScrollTick read them later.
    switch (type) {
    case 1:
    case 2: {
        if (!m_trackingLeave && m_hWnd) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
        }
        // With no button held a move updates the hover element, during a rubber band it stretches
        // the band, and otherwise it is a drag.
        if (!m_scrollButtonPressed) {
            if (!m_buttonHeld)
                UpdateHover(point);
            else if ((m_style & TLS_RUBBERBAND) && m_bandActive)
                ExtendRubberBand(point);
            else
                DragStep(point, keyFlags);
        }
        POINT screen = point;
        if (m_hWnd)
            ::ClientToScreen(m_hWnd, &screen);
        tagsTLCNItemsData record;
        record.x = screen.x;
        record.y = screen.y;
        // A non-zero answer is taken as a cursor handle and shown; zero leaves the cursor as it
        // is.
        const LRESULT cursor = Notify(TLCN_QUERYCURSOR, reinterpret_cast<LPARAM>(&record), 0);
        if (cursor)
            ::SetCursor(reinterpret_cast<HCURSOR>(cursor));
        break;
    }
    case 4: {
        if (m_hWnd) {
            ::SetCapture(m_hWnd);
            ::SetFocus(m_hWnd);
            // If the focus did not arrive here the press is dropped before any state is set. The
            // capture stays until the button goes up, where case 8 releases it ahead of its own
            // tests.
            if (::GetFocus() != m_hWnd)
                break;
        }
        TreeElement* element = HitTest(point.x, point.y, nullptr);
        m_pressedElement = element;
        if ((m_style & TLS_RUBBERBAND) && !element && ::PtInRect(&m_itemArea, point)) {
            m_bandActive = true;
            // The anchor is kept in content coordinates so that it stays with the elements while
            // the view scrolls: x 50 in an area starting at 10, scrolled by 30, is content x 70.
            const LONG cx = point.x - m_itemArea.left + m_applied.x, cy = point.y - m_itemArea.top + m_applied.y;
            m_band = RECT{cx, cy, cx, cy};
            m_bandOnScreen = false;
        }
        if (element) {
            const POINT content{point.x - m_itemArea.left + m_applied.x, point.y - m_itemArea.top + m_applied.y};
            // A click on the expand button or the check box is used up there. m_buttonHeld stays
            // false, so no drag starts and the release is ignored.
            if (ExpandButtonClick(element, content) || CheckBoxClick(element, content)) {
                m_pressedElement = nullptr;
                break;
            }
            if (!(m_style & TLS_NOCLICKSELECT)) {
                // ClickSelection notifies the owner, who may delete elements. m_removals changes
                // with a removal, so a different count means the pointer may be dangling, and it
                // is dropped instead of used. The same check follows other notifications in this
                // class.
                const uint32_t removals = m_removals;
                ClickSelection(element, keyFlags, 2, true, (element->state & TLIS_SELECTED) != 0);
                if (m_removals != removals)
                    element = m_pressedElement = nullptr;
            }
        }
        // The list is what SelectionHasMovable just below and the later drag work on, so it must
        // match the selection this press has made.
        if (element)
            RebuildSelectionList();
        m_buttonHeld = true;
        m_draggedOut = false;
        // AutoScrollTick scrolls during a drag only with this set, so dragging over elements that
        // cannot move leaves the view still unless TLXS_AUTOSCROLLALWAYS is on.
        m_autoScrollAllowed = SelectionHasMovable() || (m_exStyle & TLXS_AUTOSCROLLALWAYS);
        NotifyElement(TLCN_LBUTTONDOWN, element, 0, &point);
        RepaintItemArea();
        break;
    }
    case 8: {
        if (m_hWnd && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        // The release counts only if case 4 accepted the press; a press used up by a button or
        // refused for lack of focus ends here.
        if (m_scrollButtonPressed || !m_buttonHeld)
            break;
        m_buttonHeld = false;
        m_autoScrollAllowed = false;
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        if ((m_style & TLS_RUBBERBAND) && m_bandActive) {
            EndRubberBand(point);
            break;
        }
        // True means elements were moved. The release is then spent, and neither the button-up
        // notice nor the click selection follows.
        if (Drop(point))
            break;
        RepaintItemArea();
        if (::PtInRect(&m_headerRect, point) && m_hWnd)
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        m_selectionList.count = 0;
        TreeElement* element = HitTest(point.x, point.y, nullptr);
        const uint32_t removals = m_removals;
        NotifyElement(TLCN_LBUTTONUP, element, 0, &point);
        // The listener may have deleted the element, so the point is tested again against the tree
        // as it is now.
        if (m_removals != removals)
            element = HitTest(point.x, point.y, nullptr);
        // The second half of a click: a plain release narrows the selection to this element. The
        // press left a multiple selection whole so that it could be dragged.
        if (!(m_style & TLS_NOCLICKSELECT) && element)
            ClickSelection(element, keyFlags, 2, false, (element->state & TLIS_SELECTED) != 0);
        m_pressedElement = nullptr;
        break;
    }
    case 16: {
        TreeElement* element = HitTest(point.x, point.y, nullptr);
        if (element && (m_viewMode == 0 || m_viewMode == 3)) {
            // Expanding can reach the owner and end in removals. The notice then goes out with a
            // null element rather than a dangling one.
            const uint32_t removals = m_removals;
            Expand(element, TLE_TOGGLE);
            if (m_removals != removals)
                element = nullptr;
        }
        NotifyElement(TLCN_LBUTTONDBLCLK, element, 1, &point);
        break;
    }
    case 32: {
        if (m_hWnd)
            ::SetFocus(m_hWnd);
        TreeElement* element = HitTest(point.x, point.y, nullptr);
        if (element) {
            const uint32_t removals = m_removals;
            // Action 4 marks the right button. A plain right click on a selected element keeps the
            // whole selection, so that a context menu can apply to all of it.
            ClickSelection(element, keyFlags, 4, true, (element->state & TLIS_SELECTED) != 0);
            if (m_removals != removals)
                element = HitTest(point.x, point.y, nullptr);
        }
        RebuildSelectionList();
        RepaintItemArea();
        NotifyElement(TLCN_RBUTTONDOWN, element, 0, &point);
        break;
    }
    case 64:
        RepaintItemArea();
        NotifyElement(TLCN_RBUTTONUP, HitTest(point.x, point.y, nullptr), 0, &point);
        break;
    case 128:
        NotifyElement(TLCN_RBUTTONDBLCLK, HitTest(point.x, point.y, nullptr), 0, &point);
        break;
    case 256: {
        if (m_exStyle & TLXS_WHEELOVERCHILDREN) {
            POINT screen{};
            ::GetCursorPos(&screen);
            HWND under = ::WindowFromPoint(screen);
            // With this style the wheel counts when the cursor is over the control or one of its
            // children; over any other window the turn is ignored, even though the message came
            // here.
            if (under != m_hWnd && !(under && m_hWnd && ::IsChild(m_hWnd, under)))
                break;
        }
        const int lines = WheelLines(wheelDelta, ::GetTickCount());
        // The sign chooses the direction, positive being forward, and flow 2 scrolls sideways
        // instead of vertically.
        if (lines != 0)
            ScrollLines(m_flow != 2, lines > 0, std::abs(lines));
        break;
    }
    default:
        break;
    }
    m_lastKeyFlags = keyFlags;
    m_lastPoint = point;
}

int CWOXTreeListCtrl::WheelLines(int delta, DWORD now) {
    // Wheels with fine steps send less than 120 at a time, so the parts are added up. Three turns
    // of -50 make -150, which gives one line forward and leaves -30 for the next.
    m_wheelRemainder += delta;
    if (std::abs(m_wheelRemainder) < 120)
        return 0;
    // The unsigned difference stays right when the tick count wraps round to zero.
    const long long t = static_cast<long long>(static_cast<DWORD>(now - m_lastWheelTime));
    // Quick turning is sped up: 100 ms after the last step the factor is 140 / 106 = 1, after 4 ms
    // it is 44 / 10 = 4, and at 0 ms it is 6. Dividing by -120 makes a turn towards the user
    // positive.
    const int lines = static_cast<int>((t + 40) / (t + 6)) * (m_wheelRemainder / -120);
    m_wheelRemainder %= 120;
    m_lastWheelTime = now;
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Selection by clicks

void CWOXTreeListCtrl::ClickSelection(TreeElement* element, UINT keyFlags, int action, bool mouseDown,
                                      bool wasSelected) {
    if (!IsValidTreeElement(element))
        return;
    const bool multi = (m_style & TLS_MULTISELECT) != 0;
    const bool ctrl = multi && (keyFlags & MK_CONTROL);
    // Ctrl wins when both keys are held. Without TLS_MULTISELECT neither counts, and the click is
    // treated as plain.
    const bool shift = multi && !ctrl && (keyFlags & MK_SHIFT);
    const bool plain = !ctrl && !shift;
    auto clearAll = [&] { ClearBitRecursive(m_root.get(), TLIS_SELECTED); };
    auto changed = [&] {
        // An element's picture may differ between its selected and normal state, so cached widths
        // no longer hold when such images are in use.
        if (m_normalImages || m_selectedImages)
            ForgetWidths(nullptr);
        RepaintItemArea();
        // The listener may delete the element, so this notice comes last and nothing after it
        // touches the pointer.
        SendNotify(TLCN_SELCHANGED, action);
    };
    // A plain press on a selected element clears nothing, which lets several elements be dragged
    // together. The left release clears them, and the branch below marks the clicked one again.
    if (plain && (!wasSelected || (action == 2 && !mouseDown)))
        clearAll();
    if (!mouseDown) {
        if (wasSelected)
            MarkSelected(element);
        changed();
        return;
    }
    if (shift) {
        // The range starts at the first selected element. It has to be found before clearAll,
        // which would wipe out the very mark that identifies it.
        TreeElement* first = GetFirstSelectedItem();
        if (first && first != element) {
            clearAll();
            SelectRange(first, element);
        }
    }
    // The branch after this tests the raw Ctrl flag, not the ctrl variable, so Ctrl also takes the
    // selection off the one element in a single-selection control.
    if (!wasSelected)
        MarkSelected(element);
    else if ((keyFlags & MK_CONTROL) || (m_style & TLS_TOGGLESELECT))
        element->state &= ~TLIS_SELECTED;
    changed();
}

// Returns true when the click is used up. The point is in content coordinates, the same as
// itemRect, so the caller must already have added the scroll offset.
bool CWOXTreeListCtrl::ExpandButtonClick(TreeElement* element, POINT content) {
    if (!(m_style & TLS_BUTTONS))
        return false;
    bool children = element->ChildCount() > 0;
    // An element without loaded children may still have some to come, so the owner is asked before
    // the click is judged.
    if (!children && (m_style & TLS_CHILDRENONDEMAND)) {
        const uint32_t removals = m_removals;
        children = NotifyElement(TLCN_QUERYHASCHILDREN, element, 0, nullptr) != 0;
        if (m_removals != removals)
            return true; // the element may be gone: the click is spent
    }
    if (!children)
        return false;
    const RECT button{element->itemRect.left, element->itemRect.top, element->itemRect.left + m_buttonWidth,
                      element->itemRect.bottom};
    if (!::PtInRect(&button, content))
        return false;
    Expand(element, TLE_TOGGLE);
    return true;
}

bool CWOXTreeListCtrl::CheckBoxClick(TreeElement* element, POINT content) {
    if (!(m_style & TLS_CHECKBOXES) || !(element->state & (TLIS_CHECKED | TLIS_UNCHECKED)))
        return false;
    // The box sits right of the expand button and is equally wide: an element starting at 20 with
    // a button width of 16 has its button at 20 to 36 and its box at 36 to 52.
    const int left = element->itemRect.left + ((m_style & TLS_BUTTONS) ? m_buttonWidth : 0);
    const RECT box{left, element->itemRect.top, left + m_buttonWidth, element->itemRect.bottom};
    if (!::PtInRect(&box, content))
        return false;
    const uint32_t removals = m_removals;
    NotifyElement(TLCN_BEGINCHECK, element, 0, nullptr);
    // m_checkByMouseEnabled is read after the notice, so a listener that changes it decides this
    // very click. The click is spent even when the box stays as it is.
    if (m_removals != removals || !m_checkByMouseEnabled)
        return true;
    // Flipping both bits swaps checked and unchecked as long as exactly one of them is set. An
    // element with neither was turned away at the top, since it has no box.
    element->state ^= TLIS_CHECKED | TLIS_UNCHECKED;
    element->cachedWidth = -1;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
    NotifyElement(TLCN_CHECKCHANGED, element, 0, nullptr);
    return true;
}

bool CWOXTreeListCtrl::SelectionHasMovable() const {
    // Works on the list from the last RebuildSelectionList, not on the current state bits, so it
    // is as fresh as that call.
    for (INT32 i = 0; i < m_selectionList.count; ++i)
        if (m_selectionList.items[i]->state & TLIS_MOVABLE)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Hover notice and auto-scroll

void CWOXTreeListCtrl::UpdateHover(POINT point) {
    if (!m_hoverEnabled)
        return;
    TreeElement* element = HitTest(point.x, point.y, nullptr);
    if (element == m_hoverElement)
        return;
    // The end of hovering is reported only if its start was: a counter below the target means the
    // element was left before HoverTick announced it.
    if (m_hoverElement && m_hoverCounter >= m_hoverTicks)
        SendNotify(TLCN_HOVER, 0);
    m_hoverElement = element;
    m_hoverCounter = 0;
}

void CWOXTreeListCtrl::HoverTick() {
    if (!m_hoverEnabled || !m_hoverElement)
        return;
    // Comparing for inequality makes the notice go out once. The counter runs on past the target,
    // and further ticks return here until UpdateHover resets it.
    if (++m_hoverCounter != m_hoverTicks)
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // If another window covers the spot, the element is forgotten. Coming back to it then looks
    // like a change to UpdateHover and starts a new count.
    if (m_hWnd && ::WindowFromPoint(cursor) == m_hWnd)
        SendNotify(TLCN_HOVER, reinterpret_cast<LPARAM>(m_hoverElement)); // removal forgets it first
    else
        m_hoverElement = nullptr;
}

void CWOXTreeListCtrl::AutoScrollTick() {
    // Scrolling at the edges needs either a rubber band or a held button whose press allowed it.
    if (!m_hWnd || !((m_autoScrollAllowed && m_buttonHeld) || m_bandActive))
        return;
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    EnsureLayout();
    bool moved = false;
    if (m_flow == 2) {
        const int cell = std::max(1, m_cellWidth);
        int columns = 0;
        for (TreeElement* e = m_root->FirstChild(); e; e = e->NextSibling())
            columns = std::max<int>(columns, e->itemRect.right);
        const int limit = std::max(0, columns - Width(m_itemArea));
        int x = m_requested.x;
        // The speed grows with the distance, one cell for each full 10 pixels beyond the edge: 25
        // pixels out moves 2 cells per tick, and less than 10 moves nothing.
        if (p.x < m_itemArea.left)
            x = std::max(0, x - cell * ((m_itemArea.left - p.x) / 10));
        else if (p.x >= m_itemArea.right)
            x = std::min(limit, x + cell * ((p.x - m_itemArea.right) / 10));
        if (x != m_requested.x) {
            SetHScroll(x, true);
            moved = true;
        }
    } else {
        const int row = m_viewMode == 1 ? std::max(1, m_cellHeight) : std::max(1, RowHeight(nullptr));
        const int area = Height(m_itemArea);
        int limit = std::max(0, m_contentHeight - area);
        // In view mode 1 the last position is counted in whole rows, so the top row is not cut.
        // Content 1000, area 250 and rows of 40 give 1000 - 240 = 760, which is 19 rows, instead
        // of 750.
        if (m_viewMode == 1 && m_contentHeight > area)
            limit = std::max(0, m_contentHeight - area / row * row);
        int y = m_requested.y;
        if (p.y < m_itemArea.top)
            y = std::max(0, y - row * ((m_itemArea.top - p.y) / 10));
        else if (p.y >= m_itemArea.bottom)
            y = std::min(limit, y + row * ((p.y - m_itemArea.bottom) / 10));
        if (y != m_requested.y) {
            SetVScroll(y, true);
            moved = true;
        }
    }
    if (moved) {
        RepaintItemArea();
        // The mouse has not moved but the content has, so the same point now lies over other
        // elements and the free corner must be worked out again.
        if (m_bandActive)
            ExtendRubberBand(m_lastPoint);
    }
}

// ---------------------------------------------------------------------------------------------
// Rubber band

void CWOXTreeListCtrl::ExtendRubberBand(POINT point) {
    // Only the free corner moves; left and top hold the anchor from the press. The band may thus
    // be inverted, and a copy is put in order for the tests so that the anchor is not lost.
    m_band.right = point.x - m_itemArea.left + m_applied.x;
    m_band.bottom = point.y - m_itemArea.top + m_applied.y;
    RECT band = m_band;
    if (band.left > band.right)
        std::swap(band.left, band.right);
    if (band.top > band.bottom)
        std::swap(band.top, band.bottom);
    bool changed = false;
    // The selection bits are written directly below, so what is remembered about the selected
    // elements no longer counts.
    m_knownSelectedValid = false;
    // The tree is walked with a stack of its own instead of recursion. The order is of no
    // importance, as each element is tested against the band by itself.
    std::vector<TreeElement*> stack{m_root.get()};
    while (!stack.empty()) {
        TreeElement* e = stack.back();
        stack.pop_back();
        for (TreeElement* c = e->FirstChild(); c; c = c->NextSibling()) {
            RECT hit{};
            // An empty band meets nothing, so a click on free space without any movement takes the
            // selection off everything.
            const bool inside = ::IntersectRect(&hit, &c->itemRect, &band) != FALSE;
            const UINT before = c->state;
            c->state = inside ? (c->state | TLIS_SELECTED) : (c->state & ~TLIS_SELECTED);
            changed = changed || before != c->state;
            if (c->FirstChild())
                stack.push_back(c);
        }
    }
    // A changed selection needs the item area painted again. With no change the band alone is
    // drawn, straight to the window.
    if (changed) {
        if (m_normalImages || m_selectedImages)
            ForgetWidths(nullptr);
        SendNotify(TLCN_SELCHANGED, 8);
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
    } else if (m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        if (dc) {
            DrawRubberBand(dc);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
}

void CWOXTreeListCtrl::EndRubberBand(POINT point) {
    // The last stretch must come before the band is cleared, as it needs the anchor. It can still
    // change the selection and send a notice.
    ExtendRubberBand(point);
    m_bandActive = false;
    m_bandOnScreen = false;
    m_band = RECT{};
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------
// Dragging

void CWOXTreeListCtrl::SetDragCursor(bool drop) {
    HCURSOR cursor = drop ? m_dropCursor : m_noDropCursor;
    if (cursor)
        ::SetCursor(cursor);
}

void CWOXTreeListCtrl::RemoveDropMarker() {
    // The marker was drawn outside of painting, so repainting is the way to remove it.
    // UpdateWindow does that at once; a repaint left for later would wipe out the next marker too.
    if (!m_dropMarkerShown)
        return;
    m_dropMarkerShown = false;
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

// Two rows (or columns) of dots, every second pixel, in dropMarkerColor, on the screen.
void CWOXTreeListCtrl::DrawDropLine(const RECT& line, bool vertical) {
    // The place is remembered even without a window or DC, and m_dropMarkerShown is what makes
    // RemoveDropMarker act.
    m_dropMarkerRect = line;
    m_dropMarkerShown = true;
    if (!m_hWnd)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    ::IntersectClipRect(dc, m_itemArea.left, m_itemArea.top, m_itemArea.right, m_itemArea.bottom);
    // Vertical lines have their dots on odd y values: a top of 20 gives 21, 23 and so on.
    if (vertical) {
        for (int x = line.left; x < line.left + 2; ++x)
            for (int y = line.top | 1; y < line.bottom; y += 2)
                ::SetPixelV(dc, x, y, m_dropMarkerColor);
    } else {
        for (int y = line.top; y < line.top + 2; ++y)
            for (int x = line.left; x < line.right; x += 2)
                ::SetPixelV(dc, x, y, m_dropMarkerColor);
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CWOXTreeListCtrl::DragStep(POINT point, UINT keyFlags) {
    TreeElement* under = HitTest(point.x, point.y, nullptr);
    const bool sameItem = (m_exStyle & TLXS_NOSAMEITEMDRAG) && under && under == m_pressedElement;
    // A drag counts as going out not just beyond the item area but also inside it, when nothing
    // selected can move or when Shift or Ctrl is held.
    const bool out = !::PtInRect(&m_itemArea, point) || !SelectionHasMovable() ||
                     (keyFlags & (MK_SHIFT | MK_CONTROL));
    if (out) {
        if (m_style & TLS_NODRAGOUT)
            return;
        POINT screen = point;
        if (m_hWnd)
            ::ClientToScreen(m_hWnd, &screen);
        m_selectionList.x = screen.x;
        m_selectionList.y = screen.y;
        // Remembered for Drop, which sends TLCN_DROPOUTSIDE only after a drag has been out at
        // least once.
        m_draggedOut = true;
        if (sameItem)
            return;
        RemoveDropMarker();
        // Without a target Drop moves nothing, so a target from an earlier step inside the area
        // cannot take effect.
        m_dropTarget = nullptr;
        const LRESULT answer = Notify(TLCN_DRAGOUT, reinterpret_cast<LPARAM>(&m_selectionList), 0);
        if (m_style & TLS_OWNERCURSOR) {
            if (answer)
                ::SetCursor(reinterpret_cast<HCURSOR>(answer));
        } else if (m_dropCursor && m_noDropCursor) {
            SetDragCursor(m_notifyMessage > 0);
        }
        return;
    }
    if (sameItem)
        return;
    RemoveDropMarker();
    EnsureLayout();
    const int row = std::max(1, RowHeight(nullptr));
    const int cx = point.x + m_requested.x;
    int cy = point.y + m_requested.y;
    const bool grid = (m_style & (TLS_GRIDDROPMARKER | TLS_GRIDDROP)) != 0;
    // Half a row is taken off so that the line snaps to the nearest gap. With rows of 20, the area
    // at the top and no scrolling, y 35 gives (25 - 1) / 20 = 1, while y 29 gives 18 / 20 = 0, the
    // place before the first row.
    if (!grid)
        cy -= row / 2;
    auto movable = [](TreeElement* e) { return e && (e->state & TLIS_MOVABLE); };
    if (m_flow != 2) {
        if (grid) {
            ShowGridDropMarker(cx, cy);
            return;
        }
        const int f = point.y > m_itemArea.top ? (cy - 1) / row : 0;
        if (f >= 1) {
            TreeElement* target = GetItemAtIndex(nullptr, f);
            // The target is the element to insert before, and it is stored even if it cannot move;
            // Drop tests that again.
            m_dropTarget = target;
            if (movable(target)) {
                const int y = f * row + m_itemArea.top - m_requested.y + 1;
                DrawDropLine(RECT{m_itemArea.left, y, m_itemArea.right, y + 2}, false);
                SetDragCursor(true);
            } else {
                SetDragCursor(false);
            }
        } else {
            m_dropTarget = TLI_FIRST;
            if (movable(m_root->FirstChild()))
                DrawDropLine(RECT{m_itemArea.left, m_itemArea.top, m_itemArea.right, m_itemArea.top + 2}, false);
            SetDragCursor(false);
        }
        return;
    }
    const int cell = std::max(1, m_cellWidth);
    const int f = point.x > m_itemArea.left ? (cx - 1) / cell : 0;
    bool drawn = false;
    if (f == 0) {
        m_dropTarget = TLI_FIRST;
        if (movable(m_root->FirstChild())) {
            DrawDropLine(RECT{m_itemArea.left, m_itemArea.top, m_itemArea.left + 2, m_itemArea.bottom}, true);
            drawn = true;
        }
    } else if (f < CountRows(nullptr, nullptr)) {
        TreeElement* target = GetItemAtIndex(nullptr, f);
        m_dropTarget = target;
        if (movable(target)) {
            const int x = f * cell + m_itemArea.left - m_requested.x + 1;
            DrawDropLine(RECT{x, m_itemArea.top, x + 2, m_itemArea.bottom}, true);
            drawn = true;
        }
    } else {
        // Past the last column there is no element to insert before, so the marker value for the
        // end is used and the line goes behind the last visible element.
        m_dropTarget = TLI_LAST;
        if (TreeElement* last = GetLastVisibleItem()) {
            const int x = last->itemRect.right + m_itemArea.left - m_requested.x;
            DrawDropLine(RECT{x, m_itemArea.top, x + 2, m_itemArea.bottom}, true);
            drawn = true;
        }
    }
    SetDragCursor(drawn);
}

BOOL CWOXTreeListCtrl::ShowGridDropMarker(int x, int y) {
    RemoveDropMarker();
    EnsureLayout();
    const int cell = std::max(1, m_cellWidth);
    const int row = std::max(1, GetItemHeight());
    // Column and row of the cell under the point. With n cells to a row the element index is a + b
    // * n: an area of 300 with cells of 100 has 3 to a row, so column 1 in row 2 is index 7.
    const int a = x > m_itemArea.left ? x / cell : 0;
    int b = y > m_itemArea.top ? y / row : 0;
    const int n = std::max(1, Width(m_itemArea) / cell);
    const int r = CountRows(nullptr, nullptr);
    TreeElement* last = GetLastVisibleItem();
    const int e = last ? last->itemRect.right / cell : a;
    // e is the first free column after the last element. To the right of it in the last row there
    // is nothing to drop on, so the cell one row up is taken instead.
    if (e < a && b >= r - 1)
        b = r - 2;
    // Below the last row the point is treated as being in it.
    if (b >= r && e >= a)
        b = r - 1;
    bool found = false;
    POINT start{};
    if (a == 0 && b == 0) {
        m_dropTarget = TLI_FIRST;
        if (m_root->FirstChild() && (m_root->FirstChild()->state & TLIS_MOVABLE)) {
            start = POINT{m_itemArea.left, m_itemArea.top};
            found = true;
        }
    } else if (b == r - 1 && a == e && last) {
        // The free cell directly after the last element means appending.
        m_dropTarget = TLI_LAST;
        start = POINT{m_itemArea.left + last->itemRect.right - m_requested.x,
                      m_itemArea.top + last->itemRect.top - m_requested.y};
        found = true;
    } else {
        // The step one row up can leave the grid: with a single row of 3, column 2 becomes 2 - 3 =
        // -1, and no element is looked up.
        TreeElement* target = a + b * n >= 0 ? GetItemAtIndex(nullptr, a + b * n) : nullptr;
        m_dropTarget = target;
        if (target && (target->state & TLIS_MOVABLE)) {
            start = POINT{a * cell + m_itemArea.left - m_requested.x, b * row + m_itemArea.top - m_requested.y};
            found = true;
        }
    }
    RECT marker{start.x, start.y, start.x + 1, start.y + row};
    // With no place found the marker goes to the first selected element; if there is none, nothing
    // is drawn and the result is FALSE.
    if (!found) {
        TreeElement* selected = GetFirstSelectedItem();
        RECT r2{};
        if (!selected || !GetItemRect(selected, &r2, FALSE)) {
            SetDragCursor(true);
            return FALSE;
        }
        marker = RECT{r2.left, r2.top, r2.left + 1, r2.bottom};
    }
    m_dropMarkerRect = marker;
    m_dropMarkerShown = true;
    if (m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        if (dc) {
            if (m_exStyle & TLXS_OWNERDROPMARKER) {
                tagsTLCNDrawData record;
                record.hdc = dc;
                record.rect = marker;
                record.element = m_dropTarget;
                SendNotify(TLCN_DRAWDROPMARKER, reinterpret_cast<LPARAM>(&record));
            } else {
                HPEN pen = ::CreatePen(PS_SOLID, 2, m_dropMarkerColor);
                HGDIOBJ old = ::SelectObject(dc, pen);
                ::MoveToEx(dc, marker.left, marker.top, nullptr);
                ::LineTo(dc, marker.left, marker.bottom);
                ::SelectObject(dc, old);
                ::DeleteObject(pen);
            }
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    SetDragCursor(true);
    return TRUE;
}

bool CWOXTreeListCtrl::Drop(POINT point) {
    RemoveDropMarker();
    // Outside the area, or with nothing movable, the owner is told about the drop if DragStep had
    // seen the drag go out. The result is false, so the release goes on as an ordinary click.
    if (!::PtInRect(&m_itemArea, point) || !SelectionHasMovable()) {
        if (m_draggedOut && !(m_style & TLS_NODRAGOUT)) {
            POINT screen = point;
            if (m_hWnd)
                ::ClientToScreen(m_hWnd, &screen);
            m_selectionList.x = screen.x;
            m_selectionList.y = screen.y;
            Notify(TLCN_DROPOUTSIDE, reinterpret_cast<LPARAM>(&m_selectionList), 0);
        }
        return false;
    }
    TreeElement* target = m_dropTarget;
    if (!target || m_selectionList.count <= 0)
        return false;
    // The dragged elements as they were when the drop began: listeners may change the list.
    const std::vector<TreeElement*> dragged(m_selectionList.items, m_selectionList.items + m_selectionList.count);
    const bool marker = target == TLI_FIRST || target == TLI_LAST;
    // TLI_FIRST and TLI_LAST are marker values, not elements, and must not be dereferenced. With
    // them the parent is that of the first dragged element.
    TreeElement* parent = marker ? dragged.front()->parent : target->parent;
    // The target means insert before, but InsertExistingItem is given the element to insert after.
    // Dropping on C in A, B, C gives B, and dropping on A gives TLI_FIRST.
    TreeElement* place = marker ? target : (target->PrevSibling() ? target->PrevSibling() : TLI_FIRST);
    const bool keepOrder = (m_style & (TLS_KEEPDROPORDER | TLS_GRIDDROP)) != 0;
    bool moved = false;
    TreeElement* firstPredecessor = nullptr;
    TreeElement* single = nullptr;
    int movedCount = 0;
    for (TreeElement* e : dragged) {
        if (!parent)
            break;
        // Listeners get the real last element of the top level in place of the end marker.
        TreeElement* shownPlace = place == TLI_LAST ? m_root->LastChild() : place;
        TreeElement* items[2] = {e, shownPlace};
        tagsTLCNItemsData record;
        record.count = 2;
        record.items = items;
        record.extra = reinterpret_cast<INT_PTR>(parent);
        const uint32_t removals = m_removals;
        Notify(TLCN_BEGINMOVEITEM, reinterpret_cast<LPARAM>(&record), 0);
        if (m_removals != removals)
            break; // a listener removed elements: the held ones may be gone
        // For the ends, the first or last sibling of the dragged element must itself be movable.
        // TLI_FIRST can also come from a target without a predecessor; the test on marker sends
        // that case to the target check.
        bool accepted;
        if (place == TLI_FIRST && marker)
            accepted = e->parent && e->parent->FirstChild() && (e->parent->FirstChild()->state & TLIS_MOVABLE);
        else if (place == TLI_LAST)
            accepted = e->parent && e->parent->LastChild() && (e->parent->LastChild()->state & TLIS_MOVABLE);
        else
            accepted = IsValidTreeElement(target) && (target->state & TLIS_MOVABLE);
        // m_dragMoveEnabled is read after the notice, so a listener can hold back this element. An
        // element that is its own place, parent or target is left where it is.
        if (e == place || e == parent || e == target || !accepted || !(e->state & TLIS_MOVABLE) ||
            !m_dragMoveEnabled)
            continue;
        // Never below itself.
        bool inside = false;
        for (TreeElement* p = parent; p; p = p->parent)
            inside = inside || p == e;
        if (inside)
            continue;
        RemoveItem(e);
        // RemoveItem accounts for one step of the counter. Any other total means that listeners
        // removed elements too, and the held parent and place may be gone.
        if (m_removals != removals + 1)
            break;
        if (!InsertExistingItem(e, parent, place))
            continue;
        moved = true;
        ++movedCount;
        TreeElement* predecessor = e->PrevSibling() ? e->PrevSibling() : TLI_FIRST;
        if (!firstPredecessor)
            firstPredecessor = predecessor;
        single = e;
        // The next element goes behind this one, so A and B dropped behind P end as P, A, B.
        // Without this each goes directly behind P, and they end as P, B, A.
        if (keepOrder) {
            place = e;
            target = e->NextSibling() ? e->NextSibling() : TLI_LAST;
        }
    }
    if (moved) {
        // A single element is reported as a pair with its new predecessor. For several, the
        // selection list is sent, with the predecessor of the first one moved in extra.
        if (dragged.size() == 1 && single) {
            TreeElement* items[2] = {single, single->PrevSibling() ? single->PrevSibling() : TLI_FIRST};
            tagsTLCNItemsData record;
            record.count = 2;
            record.items = items;
            Notify(TLCN_ITEMSMOVED, reinterpret_cast<LPARAM>(&record), 0);
        } else {
            RebuildSelectionList();
            m_selectionList.extra = reinterpret_cast<INT_PTR>(firstPredecessor);
            Notify(TLCN_ITEMSMOVED, reinterpret_cast<LPARAM>(&m_selectionList), 0);
        }
    }
    (void)movedCount;
    InvalidateLayout();
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
        ::SendMessageA(m_hWnd, WM_PAINT, 0, 0);
    }
    // Cleared so that the next press cannot drop on a target left from this drag.
    m_dropTarget = nullptr;
    return moved;
}

// ---------------------------------------------------------------------------------------------
// Keys

void CWOXTreeListCtrl::HandleKey(UINT key, bool system, bool down, UINT repeat, UINT flags) {
    // The notice goes out for key down and key up alike and does not depend on TLS_WANTKEYS, which
    // governs only the built-in keys below.
    if (m_style & TLS_KEYNOTIFY) {
        tagsTLCNKeyData record;
        record.flags = (down ? 0x1u : 0x2u) | (system ? 0x4u : 0u);
        record.virtualKey = key;
        record.repeatCount = repeat;
        record.keyFlags = flags;
        SendNotify(TLCN_KEY, reinterpret_cast<LPARAM>(&record));
    }
    if (!down || !(m_style & TLS_WANTKEYS))
        return;
    EnsureLayout();
    // Looked up after the notice, so a selection changed by the owner is the one the key acts on.
    TreeElement* current = GetFirstSelectedItem();
    const bool extend = (m_style & TLS_MULTISELECT) && KeyHeld(VK_SHIFT);
    auto selectShown = [&](TreeElement* e) {
        // Null means that the walk ran past the first or last element; the selection then stays as
        // it is.
        if (!e)
            return;
        SelectItemEx(e, extend);
        EnsureVisible(e);
    };
    auto firstTop = [&] {
        if (TreeElement* first = m_root->FirstChild()) {
            SelectItem(first);
            EnsureVisible(first);
        }
    };
    // Both bounds of 1 are needed: the inner one prevents a division by zero, the outer one keeps
    // the row arithmetic valid when a cell is wider than the area.
    const int perRow = std::max(1, Width(m_itemArea) / std::max(1, m_cellWidth));
    auto back = [&](TreeElement* e, int n) {
        for (int i = 0; i < n && e; ++i)
            e = GetPrevVisibleItem(e);
        return e;
    };
    auto forward = [&](TreeElement* e, int n) {
        for (int i = 0; i < n && e; ++i)
            e = GetNextVisibleItem(e);
        return e;
    };
    switch (key) {
    case VK_BACK:
        // The root is not an element the user sees, so Backspace on a top-level element does
        // nothing.
        if (current && current->parent && current->parent != m_root.get()) {
            TreeElement* parent = current->parent;
            SelectItem(parent);
            EnsureVisible(parent);
            RepaintItemArea();
        }
        break;
    case VK_RETURN:
        if (current)
            Expand(current, TLE_TOGGLE);
        break;
    case VK_SPACE:
        // The keyboard toggles directly. Unlike CheckBoxClick it sends no TLCN_BEGINCHECK and does
        // not look at m_checkByMouseEnabled.
        if ((m_style & TLS_CHECKBOXES) && current && (current->state & (TLIS_CHECKED | TLIS_UNCHECKED))) {
            current->state ^= TLIS_CHECKED | TLIS_UNCHECKED;
            current->cachedWidth = -1;
            if (m_hWnd)
                ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
            NotifyElement(TLCN_CHECKCHANGED, current, 0, nullptr);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        ScrollPage(key == VK_NEXT, nullptr);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!current) {
            firstTop();
        } else {
            TreeElement* from = key == VK_DOWN && extend ? GetRelatedItem(current, 16) : current;
            if (m_viewMode == 1 && m_flow == 1) {
                // In a grid, up and down move by a whole row of cells. If fewer elements are left
                // than that, the walk ends in null and nothing changes.
                selectShown(key == VK_UP ? back(from, perRow) : forward(from, perRow));
            } else {
                TreeElement* next = key == VK_UP ? GetPrevVisibleItem(from) : GetNextVisibleItem(from);
                selectShown(next ? next : from);
            }
        }
        RepaintItemArea();
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        // Outside view mode 1, or with nothing selected, left and right go to the first top-level
        // element.
        if (!current || m_viewMode != 1) {
            firstTop();
        } else {
            TreeElement* from = key == VK_RIGHT && extend ? GetRelatedItem(current, 16) : current;
            if (m_flow == 1) {
                const int index = GetDisplayIndex(nullptr, from);
                // Movement stops at the ends of a row. With 3 cells to a row, Left does nothing at
                // index 3, since 3 % 3 is 0, and Right does nothing at index 5, since 6 % 3 is 0.
                if (key == VK_LEFT && index % perRow != 0)
                    selectShown(GetPrevVisibleItem(from));
                else if (key == VK_RIGHT && (index + 1) % perRow != 0)
                    selectShown(GetNextVisibleItem(from));
            } else {
                const int n = std::max(1, GetVisibleCount());
                TreeElement* found = key == VK_LEFT ? back(from, n) : forward(from, n);
                if (found) {
                    SelectItemEx(found, extend);
                    EnsureVisible(GetFirstSelectedItem());
                }
            }
        }
        RepaintItemArea();
        break;
    }
    case VK_DELETE:
        if (!(m_exStyle & TLXS_NODELETEKEY))
            DeleteSelected();
        break;
    case VK_ADD:
    case VK_SUBTRACT: {
        if (!current)
            break;
        const int h = Height(current->itemRect);
        const int y = m_requested.y + (key == VK_ADD ? h : -h);
        // A step that would pass the end is dropped, not shortened: with content 1000 and area
        // 200, going from 790 by 30 would give 820, beyond 800, so the view stays.
        if (key == VK_ADD ? y <= m_contentHeight - Height(m_itemArea) : y >= 0) {
            SetVScroll(y, true);
            RepaintItemArea();
        }
        break;
    }
    default:
        break;
    }
}

// The selected elements as the rebuilt list holds them are deleted one by one from a copy of
// that list; elements inside a subtree deleted before them went with it.
void CWOXTreeListCtrl::DeleteSelected() {
    RebuildSelectionList();
    // Bit 0x2 is the listener's veto. It is cleared before the notice so that an old value does
    // not count, and again afterwards so that it does not linger in the shared list.
    m_selectionList.flags &= ~0x2;
    const uint32_t removals = m_removals;
    Notify(TLCN_DELETEKEY, reinterpret_cast<LPARAM>(&m_selectionList), 0);
    const bool veto = (m_selectionList.flags & 0x2) != 0;
    m_selectionList.flags &= ~0x2;
    if (veto)
        return;
    if (m_removals != removals)
        RebuildSelectionList(); // the owner changed the tree: take the selection as it is now
    std::vector<TreeElement*> pending(m_selectionArray.begin(), m_selectionArray.end());
    // Only elements without a listed ancestor are deleted. With a parent and its child both
    // selected, deleting the parent takes the child along, and a second delete would use a
    // dangling pointer.
    std::unordered_set<TreeElement*> listed(pending.begin(), pending.end());
    std::vector<TreeElement*> tops;
    for (TreeElement* e : pending) {
        bool below = false;
        for (TreeElement* p = e->parent; p && !below; p = p->parent)
            below = listed.count(p) != 0;
        if (!below)
            tops.push_back(e);
    }
    bool deleted = false;
    for (size_t i = 0; i < tops.size(); ++i) {
        const uint32_t before = m_removals;
        DeleteItem(tops[i]);
        deleted = true;
        // One deletion accounts for one step of the counter.
        if (m_removals != before + 1) {
            // A listener removed elements as well: keep only those still in the tree.
            std::unordered_set<TreeElement*> alive;
            for (TreeElement* e = m_root->FirstChild(); e; e = NextInDisplayOrder(e, true))
                alive.insert(e);
            std::vector<TreeElement*> rest;
            // The remaining pointers are only looked up by value, without being dereferenced,
            // since some may be dangling. The list is then cut behind the current index and
            // refilled, so the loop carries on with the survivors.
            for (size_t j = i + 1; j < tops.size(); ++j)
                if (alive.count(tops[j]))
                    rest.push_back(tops[j]);
            tops.resize(i + 1);
            tops.insert(tops.end(), rest.begin(), rest.end());
        }
    }
    if (deleted)
        RepaintItemArea();
}

// ---------------------------------------------------------------------------------------------
// Label editing

CWOX_LabelDlg* CWOXTreeListCtrl::EditLabel(TreeElement* element, const char* text, const RECT* rect) {
    if (!IsValidTreeElement(element) || !m_hWnd) {
        RecordError(E_POINTER);
        return nullptr;
    }
    // This must come before GetItemRect, because scrolling the element into view changes its
    // rectangle.
    EnsureVisible(element);
    RECT place{};
    if (rect) {
        place = *rect;
    } else {
        GetItemRect(element, &place, FALSE);
        ::OffsetRect(&place, m_itemArea.left, m_itemArea.top);
        // Without a rectangle from the caller the edit field is at most 150 pixels wide, however
        // long the element is.
        place.right = std::min<LONG>(place.right, place.left + 150);
    }
    // An earlier dialog is closed while m_labelDlg still points to it. OnLabelDlgClosed ignores
    // any other dialog, so once the pointer is replaced its text would be lost.
    if (m_labelDlg)
        m_labelDlg->Close(true);
    auto* dlg = new (std::nothrow) CWOX_LabelDlg;
    if (!dlg) {
        RecordError(E_OUTOFMEMORY);
        return nullptr;
    }
    dlg->AddListener(this);
    if (!dlg->Create(element, text ? text : element->text, place, this, WS_CHILD | WS_VISIBLE,
                     WS_EX_CONTROLPARENT)) {
        // A dialog without its window never closes: it goes here.
        dlg->RemoveListener(this);
        delete dlg;
        return nullptr;
    }
    m_labelDlg = dlg;
    m_editedElement = element;
    return dlg;
}

void CWOXTreeListCtrl::OnLabelDlgClosed(const CWOX_Sender& sender) {
    auto* dlg = static_cast<CWOX_LabelDlg*>(sender.GetOwner());
    if (dlg != m_labelDlg)
        return;
    // Both members are cleared before the notice, so a listener may start another edit from inside
    // it without having its state overwritten here.
    m_labelDlg = nullptr;
    TreeElement* element = m_editedElement;
    m_editedElement = nullptr;
    if (dlg->GetState() & CWOX_LabelDlg::kStateCancelled)
        return;
    // The record points into this local string, so the text is valid only during the notification.
    // The element's own text is not changed here; that is left to the listener.
    const std::string text = dlg->GetText();
    tagsTLCNLabelData record;
    record.text = text.c_str();
    record.element = element;
    Notify(TLCN_LABELEDITED, reinterpret_cast<LPARAM>(&record), 0);
}

// ---------------------------------------------------------------------------------------------
// Header notifications

BOOL CWOXTreeListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The id and the window must both match the header; anything else belongs to the base class.
    if (!hdr || hdr->idFrom != kHeaderId || !m_header.m_hWnd || hdr->hwndFrom != m_header.m_hWnd)
        return CWnd::OnNotify(wParam, lParam, pResult);
    auto* nm = reinterpret_cast<NMHEADER*>(lParam);
    auto orderOf = [&](int index) {
        HDITEM item{};
        item.mask = HDI_ORDER;
        // A negative index or a failed query gives -1, which the tests below treat as no column.
        return index >= 0 && m_header.GetItem(index, &item) ? item.iOrder : -1;
    };
    LRESULT result = 0;
    switch (hdr->code) {
    case HDN_BEGINDRAG: {
        const int order = orderOf(nm->iItem);
        // A non-zero result forbids the drag, so the columns in the first two places stay put. The
        // place on screen is tested, not the column index.
        result = order == 0 || order == 1;
        break;
    }
    case HDN_ENDDRAG: {
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        InvalidateLayout();
        if (m_style & TLS_HEADER) {
            const int order = orderOf(nm->iItem);
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(m_header.m_hWnd, &cursor);
            HDHITTESTINFO hit{cursor, 0, -1};
            ::SendMessageA(m_header.m_hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            const int over = orderOf(hit.iItem);
            // A non-zero result makes the header discard the move. Dropping over place 0 or 1 is
            // refused, and so is dropping outside any column, as the hit test then leaves -1,
            // which is below 2.
            result = order == 0 || order == 1 || over < 2;
        }
        break;
    }
    case HDN_BEGINTRACK:
        // The column in the first place cannot be resized: a non-zero result stops the tracking
        // before it starts.
        result = orderOf(nm->iItem) == 0;
        break;
    case HDN_ITEMCLICK:
        if (m_style & TLS_HEADER)
            SendNotify(TLCN_COLUMNCLICK, lParam);
        result = 0;
        break;
    case HDN_ITEMCHANGED:
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
        // A changed header item may have a new width, so the element rectangles must be worked out
        // again before they are next used.
        InvalidateLayout();
        break;
    case HDN_TRACK:
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, &m_itemArea, TRUE);
        break;
    default:
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}
