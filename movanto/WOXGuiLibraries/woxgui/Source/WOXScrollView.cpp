/*
 * Shows a content window through a smaller viewport and scrolls it by moving it to negative
 * coordinates inside that viewport. The view's designer builds the bars and asks the view for the
 * viewport window. A bar's scroll notice moves the content; the position notice that comes back
 * from the content then sets the bars. Size changes of the viewport or content recompute which
 * bars are needed and lay the view out again. The view listens to content it does not own, so it
 * must detach before letting go of it.
 */
#include "WOXScrollView.h"

#include "WOXLayoutManager.h"
#include "WOXLibraryFunctions.h"
#include "WOXScrollBarFactory.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kViewportStyle = 0x56000100; // the view's style and SS_NOTIFY

// With a null parent the result stays in screen coordinates; a missing window gives an empty
// rectangle.
RECT WindowRectIn(HWND window, HWND parent) {
    RECT rc{0, 0, 0, 0};
    if (!window || !::GetWindowRect(window, &rc))
        return RECT{0, 0, 0, 0};
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void ShowBar(CWOX_ScrollBar* bar, bool show) {
    if (bar)
        bar->Show(show ? SW_SHOW : SW_HIDE);
}

} // namespace

CWOX_ScrollView::CWOX_ScrollView(CWnd* parent) {
    const UINT id = parent ? GetUnusedControlID(parent) : 0;
    if (CWnd::CreateEx(WS_EX_CONTROLPARENT, nullptr, WOXSV_WINDOW_NAME, kViewStyle, RECT{0, 0, 10, 10}, parent, id,
                       nullptr))
        SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

CWOX_ScrollView::~CWOX_ScrollView() {
    // Listeners go first, so that destroying the windows below can't call back into a view that is
    // being taken apart.
    static_cast<CWOX_ControlBase&>(m_viewport).RemoveListener(static_cast<CWOXPropertyChangedListener*>(this));
    if (auto* control = dynamic_cast<CWOX_ControlBase*>(m_pContent))
        control->RemoveListener(static_cast<CWOXPropertyChangedListener*>(this));
    if (auto* dialog = dynamic_cast<CWOX_BeautyDialog*>(m_pContent))
        dialog->GetDesigner().RemoveListener(static_cast<CWOX_BeautyDialogDesignerListener*>(this));
    // The content object is not deleted here, but its window is destroyed along with the viewport
    // if it is still a child of it.
    m_pContent = nullptr;
    // The designer's controls (the bars) go before the viewport that may hold some of them.
    for (CWOX_ScrollBar* bar : {m_pHorizontalBar, m_pVerticalBar})
        if (bar)
            bar->RemoveListener(static_cast<CWOX_ScrollBarListener*>(this));
    m_pHorizontalBar = m_pVerticalBar = nullptr;
    GetDesigner().DestroyAllControls();
    if (m_viewport.GetSafeHwnd())
        m_viewport.DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
}

LRESULT CWOX_ScrollView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain child window, not a template dialog.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

bool CWOX_ScrollView::LoadDescription(const ScrollViewDescription* description) {
    if (!description || description->path.empty())
        return false;
    std::string path = description->path;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    // Splits after the last slash and keeps that slash with the folder: "skins\main\view.ini"
    // becomes "skins/main/" and "view.ini". Without a slash the folder stays empty.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The view listens to its own designer from construction on (the dialog base registers it).
    EnsureScrollBarControlFactory();
    // The scroll bar class has to be registered before this call, which sets up the controls that
    // the loop below looks through.
    if (!CWOX_BeautyDialog::LoadDescription(folder.c_str(), file.c_str()))
        return false;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* bar = d ? dynamic_cast<CWOX_ScrollBar*>(d->pControl) : nullptr;
        if (!bar)
            continue;
        // The direction comes from the flags that the bar's Create or the factory's setup
        // recorded. Horizontal is tested first, so a bar with both bits counts as horizontal.
        const DWORD flags = bar->GetFlags();
        if (flags & WOXSB_FLAG_HORIZONTAL)
            m_pHorizontalBar = bar;
        else if (flags & WOXSB_FLAG_VERTICAL)
            m_pVerticalBar = bar;
        else
            continue; // a bar with neither keeps the previous ones
        bar->AddListenerWithMask(static_cast<CWOX_ScrollBarListener*>(this), 0);
    }
    if (description->pContent)
        return SetContent(description->pContent);
    return true;
}

// The old content is detached before the new one is checked, so a null or windowless argument
// leaves the view without content and answers false.
bool CWOX_ScrollView::SetContent(CWnd* content) {
    if (auto* dialog = dynamic_cast<CWOX_BeautyDialog*>(m_pContent))
        dialog->GetDesigner().RemoveListener(static_cast<CWOX_BeautyDialogDesignerListener*>(this));
    if (auto* control = dynamic_cast<CWOX_ControlBase*>(m_pContent))
        control->RemoveListener(static_cast<CWOXPropertyChangedListener*>(this));
    m_pContent = nullptr;
    if (!content || !content->GetSafeHwnd())
        return false;
    m_pContent = content;
    if (auto* control = dynamic_cast<CWOX_ControlBase*>(content))
        control->AddListenerWithMask(static_cast<CWOXPropertyChangedListener*>(this), 0);
    // If the viewport does not exist yet, OnCreateCustomControl moves the content under it later.
    if (m_viewport.GetSafeHwnd())
        content->SetParent(&m_viewport);
    // Content that is itself a designed dialog also reports to the view, which lets it place the
    // dialog's controls and limit the dialog's position.
    if (auto* dialog = dynamic_cast<CWOX_BeautyDialog*>(content))
        dialog->GetDesigner().AddListenerWithMask(static_cast<CWOX_BeautyDialogDesignerListener*>(this), 0);
    return true;
}

RECT CWOX_ScrollView::ViewportRect() const {
    return m_viewport.GetSafeHwnd() ? WindowRectIn(m_viewport.GetSafeHwnd(), GetSafeHwnd()) : RECT{0, 0, 0, 0};
}

// In viewport coordinates, so content scrolled down by 30 has a top of -30.
RECT CWOX_ScrollView::ContentRect() const {
    if (!m_pContent || !m_pContent->GetSafeHwnd())
        return RECT{0, 0, 0, 0};
    return WindowRectIn(m_pContent->GetSafeHwnd(), m_viewport.GetSafeHwnd());
}

void CWOX_ScrollView::MoveContent(int x, int y) {
    if (m_pContent && m_pContent->GetSafeHwnd())
        m_pContent->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Does nothing without a content window. Sizes are taken from window rectangles, and a missing
// viewport counts as zero in both directions.
void CWOX_ScrollView::UpdateScrollBars(bool relayout) {
    if (!m_pContent || !m_pContent->GetSafeHwnd())
        return;
    RECT content{}, viewport{};
    m_pContent->GetWindowRect(&content);
    if (m_viewport.GetSafeHwnd())
        m_viewport.GetWindowRect(&viewport);
    const int contentW = content.right - content.left, contentH = content.bottom - content.top;
    const int viewW = viewport.right - viewport.left, viewH = viewport.bottom - viewport.top;
    const bool horizontal = viewW < contentW;
    const bool vertical = viewH < contentH;
    ShowBar(m_pHorizontalBar, horizontal);
    ShowBar(m_pVerticalBar, vertical);
    CWOXLayoutManager* layout = GetDesigner().GetLayoutManager();
    if (layout) {
        // Picks the layout by the bars shown: 0 for both, 1 for vertical, 2 for horizontal, 3 for
        // none. Content of 300 by 80 in a viewport of 200 by 100 needs just the horizontal bar and
        // gives 2.
        const BYTE variant = horizontal && vertical ? 0 : vertical ? 1 : horizontal ? 2 : 3;
        layout->SetLayoutVariant(variant);
    }
    auto give = [](CWOX_ScrollBar* bar, int contentExtent, int viewExtent, int offset) {
        SCROLLINFO info{};
        info.cbSize = sizeof(SCROLLINFO);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = contentExtent;
        info.nPage = static_cast<UINT>(std::max(viewExtent, 0));
        // Scrolled content lies at a negative offset while the bar counts upwards, so a left edge
        // 30 before the viewport's becomes position 30.
        info.nPos = std::abs(offset);
        // Setting the position raises the bar's position-set notice, not its scroll notice, so
        // this does not start another scroll.
        bar->SetScrollInfo(&info, TRUE);
    };
    if (horizontal && m_pHorizontalBar)
        give(m_pHorizontalBar, contentW, viewW, content.left - viewport.left);
    if (vertical && m_pVerticalBar)
        give(m_pVerticalBar, contentH, viewH, content.top - viewport.top);
    // The layout is applied last, once the variant is chosen and the bars are shown or hidden.
    if (relayout && layout)
        layout->Apply();
}

void CWOX_ScrollView::ScrollContent(const CWnd* bar, const SCROLLINFO& info) {
    if (!m_pContent || !bar)
        return;
    // The present rectangle supplies the coordinate of the other direction, so scrolling one way
    // keeps the other in place.
    const RECT c = ContentRect();
    if (bar == m_pVerticalBar)
        MoveContent(c.left, -info.nPos);
    else if (bar == m_pHorizontalBar)
        MoveContent(-info.nPos, c.top);
}

void CWOX_ScrollView::OnScroll(const CWOX_Sender& sender, const SCROLLINFO& info, UINT /*action*/) {
    // A bar's sender names the bar itself.
    if (m_pVerticalBar && sender.GetOwner() == static_cast<void*>(m_pVerticalBar))
        ScrollContent(m_pVerticalBar, info);
    else if (m_pHorizontalBar && sender.GetOwner() == static_cast<void*>(m_pHorizontalBar))
        ScrollContent(m_pHorizontalBar, info);
}

bool CWOX_ScrollView::IsOwnedBy(const CWOX_Sender& sender, const CWnd* window) const {
    if (!window || !sender.GetOwner())
        return false;
    // A sender may hold the address of the window object or of its CWOX_ControlBase part. With
    // multiple inheritance these can differ, so both are compared.
    if (sender.GetOwner() == static_cast<const void*>(window))
        return true;
    auto* control = dynamic_cast<const CWOX_ControlBase*>(window);
    return control && sender.GetOwner() == static_cast<const void*>(control);
}

void CWOX_ScrollView::PropertyChanged(const CWOX_Sender& sender, int code) {
    // Moving the content or applying the layout below can raise further notices; the flag drops
    // those that arrive meanwhile, which stops the handler from calling itself.
    if (m_bBusy)
        return;
    m_bBusy = true;
    const bool fromContent = IsOwnedBy(sender, m_pContent);
    const bool fromViewport = IsOwnedBy(sender, &m_viewport);
    // A move changes no size, so the bars get their new position without a new layout.
    if (code == WOX_PROPERTY_POSITION && fromContent) {
        UpdateScrollBars(false);
    } else if (code == WOX_PROPERTY_SIZE && fromViewport) {
        const RECT n = ViewportRect();
        const RECT s = m_rcViewport;
        // Growth is measured against the rectangle kept from the last handled size change, so
        // m_rcViewport may be replaced only after this.
        const int grownH = (n.bottom - n.top) - (s.bottom - s.top);
        const int grownW = (n.right - n.left) - (s.right - s.left);
        if (m_pContent && (grownH > 0 || grownW > 0)) {
            RECT c = ContentRect();
            const int viewportH = n.bottom - n.top, viewportW = n.right - n.left;
            // No gap opens below or right of content scrolled to its end.
            if (grownH > 0 && viewportH < c.bottom - c.top && c.bottom < viewportH)
                OffsetRect(&c, 0, grownH);
            if (grownW > 0 && viewportW < c.right - c.left && c.right < viewportW)
                OffsetRect(&c, grownW, 0);
            MoveContent(c.left, c.top);
        }
        m_rcViewport = n;
        UpdateScrollBars(true);
    } else if (code == WOX_PROPERTY_SIZE && fromContent) {
        UpdateScrollBars(true);
    }
    m_bBusy = false;
}

bool CWOX_ScrollView::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& /*info*/,
                                            CWnd** control) {
    // Only the view's own description names the viewport.
    if (!control || !GetSafeHwnd() || sender.GetOwner() != static_cast<void*>(&GetDesigner()))
        return false;
    // The viewport is created at the first request; a later request gets the same window.
    if (!m_viewport.GetSafeHwnd()) {
        m_nViewportId = GetUnusedControlID(this);
        if (!m_viewport.CreateEx(WS_EX_CONTROLPARENT, "Static", "", kViewportStyle, RECT{0, 0, 10, 10}, this,
                                 m_nViewportId, nullptr))
            return false;
        // The viewport shows the view's background colour (WOXS_USER_BACKGRND).
        m_viewport.SetStyle(WOXS_USER_BACKGRND);
        COLORREF background = GetBackgroundColor();
        if (background == WOXBDLG_NO_COLOR)
            background = ::GetSysColor(COLOR_BTNFACE);
        if (CWOX_StaticGUIBase* painter = m_viewport.GetPainter())
            painter->SetBackgroundColor(WOXColor(GetRValue(background), GetGValue(background), GetBValue(background)));
        static_cast<CWOX_ControlBase&>(m_viewport).AddListenerWithMask(static_cast<CWOXPropertyChangedListener*>(this), 0);
        // Gives the first size notice something to compare with; the viewport still has its small
        // starting size here.
        m_rcViewport = ViewportRect();
        if (m_pContent && m_pContent->GetSafeHwnd())
            m_pContent->SetParent(&m_viewport);
    }
    *control = &m_viewport;
    return true;
}

bool CWOX_ScrollView::OnQueryControlParent(const CWOX_Sender& sender, HWND* parent, UINT* id) {
    // The view's own controls (its bars) stay children of the view; a control that the content's
    // designer sets up goes under the viewport.
    if (!m_viewport.GetSafeHwnd() || sender.GetOwner() == static_cast<void*>(&GetDesigner()))
        return false;
    if (parent)
        *parent = m_viewport.GetSafeHwnd();
    if (id)
        *id = m_nViewportId;
    return true;
}

// Limits the moves of the content window alone; positions of other windows stay as they are.
void CWOX_ScrollView::OnConstrainPosition(const CWOX_Sender& /*sender*/, HWND window, WOXWindowPosition* position) {
    if (!position || !m_pContent || window != m_pContent->GetSafeHwnd())
        return;
    const RECT v = ViewportRect();
    // The inner max stops the far edge from coming inside the limit, and the outer min stops a gap
    // at the start. With v.right at 200 and a width of 300, x -150 becomes -100; with a width of
    // 80 it becomes 120 and then 0. Without a bar for a direction, its coordinate is held at 0.
    position->x = m_pHorizontalBar ? std::min(0, std::max(position->x, static_cast<int>(v.right) - position->cx)) : 0;
    position->y = m_pVerticalBar ? std::min(0, std::max(position->y, static_cast<int>(v.bottom) - position->cy)) : 0;
}
