// The tool bar's layout and scrolling: the sheet sized to its buttons inside the viewport, the
// viewport beside the scroll area, the sheet moved within its limits, and the scroll bars'
// notifications passed on once per changed state.
#include "WOXToolBar.h"

#include "WOXLayoutManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFar = 66666; // the bounding box's starting sentinels

RECT WindowRectIn(HWND window, HWND parent) {
    RECT rc{};
    ::GetWindowRect(window, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

bool SameScrollInfo(const SCROLLINFO& a, const SCROLLINFO& b) {
    return a.cbSize == b.cbSize && a.fMask == b.fMask && a.nMin == b.nMin && a.nMax == b.nMax &&
           a.nPage == b.nPage && a.nPos == b.nPos && a.nTrackPos == b.nTrackPos;
}

} // namespace

void CWOX_ToolBar::SizeButtonWindow() {
    if (!m_buttonWindow.GetSafeHwnd())
        return;
    const RECT client = ClientRect();
    m_buttonWindow.SetWindowPos(nullptr, 0, 0, std::max<int>(0, client.right - m_nScrollAreaWidth), client.bottom,
                                SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWOX_ToolBar::LayoutButtons() {
    if (!m_buttonWindow.GetSafeHwnd() || !m_sheet.GetSafeHwnd())
        return;
    RECT box{kFar, kFar, -kFar, -kFar};
    bool any = false;
    POINT sheetOrigin{0, 0}; // the sheet's client origin on the screen
    ::ClientToScreen(m_sheet.GetSafeHwnd(), &sheetOrigin);
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        if (!button || !button->GetSafeHwnd())
            continue;
        if (IsScrollAreaControl(button)) {
            if (::GetParent(button->GetSafeHwnd()) != GetSafeHwnd())
                button->SetParentWindow(this);
            continue;
        }
        if (::GetParent(button->GetSafeHwnd()) != m_sheet.GetSafeHwnd())
            button->SetParentWindow(&m_sheet);
        RECT rc{};
        ::GetWindowRect(button->GetSafeHwnd(), &rc);
        OffsetRect(&rc, -sheetOrigin.x, -sheetOrigin.y);
        box.left = std::min(box.left, rc.left);
        box.top = std::min(box.top, rc.top);
        box.right = std::max(box.right, rc.right);
        box.bottom = std::max(box.bottom, rc.bottom);
        any = true;
    }
    const RECT client = ClientRect();
    int width = client.right, height = client.bottom;
    if (any) {
        width = std::max(width, box.right + WOXTB_SHEET_RIGHT_MARGIN - box.left);
        height = std::max(height, box.bottom + WOXTB_SHEET_BOTTOM_MARGIN - box.top);
    }
    m_sheet.SetWindowPos(nullptr, m_nSheetX, m_nSheetY, width, height, SWP_NOACTIVATE | SWP_NOZORDER);

    PlaceButtonWindow(client);
}

void CWOX_ToolBar::PlaceButtonWindow(const RECT& client) {
    RECT area = client;
    if (FireLayoutScrollArea(ToolBarSender(), &area))
        m_buttonWindow.SetWindowPos(nullptr, area.left, area.top, std::max<int>(0, area.right - area.left),
                                    std::max<int>(0, area.bottom - area.top), SWP_NOACTIVATE | SWP_NOZORDER);
    else
        SizeButtonWindow();
}

void CWOX_ToolBar::OnSize(UINT type, int cx, int cy) {
    CWOX_BeautyDialog::OnSize(type, cx, cy);
    if (m_buttonWindow.GetSafeHwnd()) {
        const RECT client = ClientRect();
        RECT win{};
        GetWindowRect(&win);
        const RECT sheet = GetSheetRect();
        const int winHeight = win.bottom - win.top;
        if (winHeight >= sheet.bottom - sheet.top || win.bottom <= m_rcLastWindow.bottom) {
            PlaceButtonWindow(client);
        } else if (win.bottom > sheet.bottom) {
            // The tool bar grew downwards while the sheet is taller: the sheet's bottom follows it.
            // (The sheet's place is counted in the viewport, which an owner may have moved off the
            // tool bar's corner; it never comes below the viewport's top.)
            const int shift = win.bottom - sheet.bottom;
            RECT inViewport = sheet;
            ::MapWindowPoints(nullptr, m_buttonWindow.GetSafeHwnd(), reinterpret_cast<POINT*>(&inViewport), 2);
            m_nSheetY = std::min(0, static_cast<int>(inViewport.top) + shift);
            m_sheet.SetWindowPos(nullptr, m_nSheetX, m_nSheetY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            m_buttonWindow.SetWindowPos(nullptr, 0, 0, win.right - win.left, winHeight,
                                        SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
        m_rcLastWindow = win;
    }
    LayoutButtons();
}

bool CWOX_ToolBar::Scroll(int dx, int dy) {
    if (!ScrollsContent() || !m_sheet.GetSafeHwnd() || !m_buttonWindow.GetSafeHwnd())
        return false;
    RECT sheet{}, viewport{};
    m_sheet.GetWindowRect(&sheet);
    m_buttonWindow.GetWindowRect(&viewport);
    auto limit = [](int value, int room) {
        if (value >= 0)
            return 0;
        return -value > room ? -room : value;
    };
    const int oldX = m_nSheetX, oldY = m_nSheetY;
    m_nSheetX = limit(m_nSheetX + dx, (sheet.right - sheet.left) - (viewport.right - viewport.left));
    m_nSheetY = limit(m_nSheetY + dy, (sheet.bottom - sheet.top) - (viewport.bottom - viewport.top));
    const bool placed =
        m_sheet.SetWindowPos(nullptr, m_nSheetX, m_nSheetY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER) != FALSE;
    // The buttons that come into the viewport were never drawn where it shows them now.
    if (placed && (m_nSheetX != oldX || m_nSheetY != oldY))
        m_buttonWindow.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return placed;
}

void CWOX_ToolBar::SetScrollAreaControls(const std::vector<std::string>& names) {
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    if (ScrollsContent()) {
        for (const std::string& name : names) {
            WOXControlDescription info;
            if (designer.GetControlInfo(name.c_str(), &info) >= 0 && info.pControl)
                m_scrollAreaControls.insert(info.pControl);
        }
    }
    m_nScrollAreaWidth = 0;
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (!d || !dynamic_cast<CWOX_ScrollBar*>(d->pControl) || !IsScrollAreaControl(d->pControl) ||
            !d->pControl->GetSafeHwnd())
            continue;
        RECT rc{};
        d->pControl->GetClientRect(&rc);
        m_nScrollAreaWidth += rc.right - rc.left;
    }
    LayoutButtons();
}

bool CWOX_ToolBar::IsScrollAreaControl(const CWnd* control) const {
    return control && m_scrollAreaControls.count(control) != 0;
}

CWOX_ScrollBar* CWOX_ToolBar::GetScrollBar() {
    if (!ScrollsContent())
        return nullptr;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (auto* bar = d ? dynamic_cast<CWOX_ScrollBar*>(d->pControl) : nullptr)
            return bar;
    }
    return nullptr;
}

CWOX_UniButton* CWOX_ToolBar::GetFirstVisibleButton(bool horizontal) {
    if (!ScrollsContent() || !GetSafeHwnd())
        return nullptr;
    CWOX_UniButton* found = nullptr;
    int bestTop = kFar;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        if (!button || !button->GetSafeHwnd() || IsScrollAreaControl(button))
            continue;
        const RECT rc = WindowRectIn(button->GetSafeHwnd(), GetSafeHwnd());
        if (horizontal) {
            if (rc.left <= 0 && 0 < rc.right)
                found = button;
        } else if (rc.bottom > 0 && rc.top <= bestTop) {
            bestTop = rc.top;
            found = button;
        }
    }
    return found;
}

RECT CWOX_ToolBar::GetSheetRect() const {
    RECT rc{0, 0, 0, 0};
    if (ScrollsContent() && m_sheet.GetSafeHwnd())
        m_sheet.GetWindowRect(&rc);
    return rc;
}

RECT CWOX_ToolBar::GetButtonWindowRect() const {
    RECT rc{0, 0, 0, 0};
    if (ScrollsContent() && m_buttonWindow.GetSafeHwnd())
        m_buttonWindow.GetWindowRect(&rc);
    return rc;
}

void CWOX_ToolBar::InvalidateAll() {
    for (CWnd* window : {static_cast<CWnd*>(&m_buttonWindow), static_cast<CWnd*>(&m_sheet), static_cast<CWnd*>(this)})
        if (window->GetSafeHwnd())
            window->Invalidate(TRUE);
}

CWnd* CWOX_ToolBar::GetDlgItem(int id) const {
    if (!GetSafeHwnd())
        return nullptr;
    if (HWND child = ::GetDlgItem(GetSafeHwnd(), id))
        return CWnd::FromHandle(child);
    if (ScrollsContent() && m_sheet.GetSafeHwnd())
        if (HWND child = ::GetDlgItem(m_sheet.GetSafeHwnd(), id))
            return CWnd::FromHandle(child);
    return nullptr;
}

void CWOX_ToolBar::OnScrollPositionSet(const CWOX_Sender& /*sender*/, const SCROLLINFO& info) {
    if (SameScrollInfo(info, m_tree.scrollInfo))
        return;
    const SCROLLINFO copy = info;
    m_tree.scrollInfo = info;
    FireScrollPositionSet(ToolBarSender(), &copy);
}

void CWOX_ToolBar::OnUserScroll(const CWOX_Sender& /*sender*/, const SCROLLINFO& info, int action) {
    if (SameScrollInfo(info, m_tree.scrollInfo))
        return;
    m_tree.scrollInfo = info;
    FireScrollBarButtonPressed(ToolBarSender(), action);
}
