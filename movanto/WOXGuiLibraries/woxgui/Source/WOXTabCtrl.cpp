#include "WOXTabCtrl.h"

#include "WOXControlFactory.h"

void CWOX_TabCtrlListenerAccu::FirePaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) {
    FireEvent<CWOX_TabCtrlListener>(0, [&](CWOX_TabCtrlListener* l) { l->OnPaintTabArea(sender, dc, rect); });
}

IMPLEMENT_DYNAMIC(CWOX_TabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CWOX_TabCtrl, CTabCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWOX_TabCtrl::CWOX_TabCtrl() = default;

CWOX_TabCtrl::~CWOX_TabCtrl() {
    for (auto& button : m_buttons)
        if (button && button->GetSafeHwnd())
            button->DestroyWindow();
}

void CWOX_TabCtrl::SetTabOptions(DWORD options) {
    m_dwOptions = options;
    if (GetSafeHwnd())
        Invalidate();
}

int CWOX_TabCtrl::InsertTab(int index, const char* text) {
    if (!GetSafeHwnd())
        return -1;
    const int at = static_cast<int>(InsertItem(index, text ? text : ""));
    if (at >= 0) {
        if (at <= static_cast<int>(m_buttons.size()))
            m_buttons.insert(m_buttons.begin() + at, nullptr);
        PlaceButtons();
        CheckButtons();
    }
    return at;
}

CWOX_UniButton* CWOX_TabCtrl::CreateTabButton(int index, UINT controlId, const WOXUniButtonTemplate* record) {
    CRect rect;
    if (!GetSafeHwnd() || index < 0 || index >= static_cast<int>(m_buttons.size()) || !GetItemRect(index, &rect))
        return nullptr;
    char text[260] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    GetItem(index, &item);
    auto button = std::make_unique<CWOX_UniButton>();
    if (!button->CreateButton((m_dwOptions & kOptButtonShowsText) ? text : "", 0, rect, this, controlId))
        return nullptr;
    if (record)
        button->ApplyTemplate(record);
    button->GetButtonListeners().AddListenerWithMask(this, 0);
    if (m_dwOptions & kOptButtonShowsText)
        button->SetWindowText(text);
    m_buttons[static_cast<size_t>(index)] = std::move(button);
    CheckButtons();
    return m_buttons[static_cast<size_t>(index)].get();
}

CWOX_UniButton* CWOX_TabCtrl::GetTabButton(int index) const {
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(index)].get();
}

int CWOX_TabCtrl::SetCurSel(int index) {
    const int previous = CTabCtrl::SetCurSel(index);
    CheckButtons();
    return previous;
}

void CWOX_TabCtrl::CheckButtons() {
    if (!GetSafeHwnd())
        return;
    const int current = CTabCtrl::GetCurSel();
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] && m_buttons[i]->GetSafeHwnd())
            m_buttons[i]->SetCheck(static_cast<int>(i) == current);
}

void CWOX_TabCtrl::PlaceButtons() {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        CRect rect;
        if (m_buttons[i] && m_buttons[i]->GetSafeHwnd() && GetItemRect(static_cast<int>(i), &rect))
            m_buttons[i]->MoveWindow(&rect, FALSE);
    }
}

// A click on a button acts as a click on its tab: the parent is asked and told.
void CWOX_TabCtrl::SelectByUser(int index) {
    if (index == CTabCtrl::GetCurSel()) {
        CheckButtons();
        return;
    }
    CWnd* parent = GetParent();
    NMHDR nm{};
    nm.hwndFrom = GetSafeHwnd();
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = TCN_SELCHANGING;
    if (parent && parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm))) {
        CheckButtons(); // refused: the clicked button does not stay checked
        return;
    }
    SetCurSel(index);
    nm.code = TCN_SELCHANGE;
    if (parent)
        parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CWOX_TabCtrl::OnLButtonUp(const CWOX_Sender& sender, UINT, CPoint) {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] && sender.GetOwner() == static_cast<CWOX_ControlBase*>(m_buttons[i].get())) {
            SelectByUser(static_cast<int>(i));
            return;
        }
    }
}

BOOL CWOX_TabCtrl::OnEraseBkgnd(CDC* dc) {
    if (m_dwOptions & kOptSkinnedButtons)
        return TRUE;
    return CTabCtrl::OnEraseBkgnd(dc);
}

void CWOX_TabCtrl::OnPaint() {
    if (!(m_dwOptions & kOptSkinnedButtons)) {
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    m_listeners.FirePaintTabArea(CWOX_Sender(this, static_cast<DWORD>(GetDlgCtrlID())), &dc, rect);
}

LRESULT CWOX_TabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TCM_DELETEITEM: {
        const LRESULT done = CTabCtrl::WindowProc(message, wParam, lParam);
        if (done && wParam < m_buttons.size()) {
            if (m_buttons[wParam] && m_buttons[wParam]->GetSafeHwnd())
                m_buttons[wParam]->DestroyWindow();
            m_buttons.erase(m_buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
            PlaceButtons();
            CheckButtons();
        }
        return done;
    }
    case TCM_DELETEALLITEMS:
        for (auto& button : m_buttons)
            if (button && button->GetSafeHwnd())
                button->DestroyWindow();
        m_buttons.clear();
        break;
    case TCM_SETCURSEL: {
        const LRESULT previous = CTabCtrl::WindowProc(message, wParam, lParam);
        CheckButtons();
        return previous;
    }
    default:
        break;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

namespace {

bool SetupTab(CWnd* object, const WOXControlCreateContext& context) {
    auto* tab = dynamic_cast<CWOX_TabCtrl*>(object);
    if (!tab || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow)
        return tab->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId) != FALSE;
    return PlaceExistingControlWindow(tab, d, false);
}

} // namespace

void RegisterTabControlFactory() {
    RegisterControlClass<CWOX_TabCtrl>("CWOX_TabCtrl", SetupTab);
}
