// The drop-down window and its container.
#include "WOXDropDownContainer.h"

#include "WOXBeautyDialog.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kFadeTimer = 1;
constexpr UINT kFadeStepMs = 20;
constexpr int kFadeStep = 51; // five steps from transparent to opaque

} // namespace

// ---- the drop-down window ----

BEGIN_MESSAGE_MAP(CWOX_DropDownDialog, CWnd)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWOX_DropDownDialog::~CWOX_DropDownDialog() {
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_dialog;
    m_dialog = nullptr;
}

BOOL CWOX_DropDownDialog::CreateDropDown(CWnd* parent) {
    if (GetSafeHwnd())
        return TRUE;
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_LAYERED, cls, "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1,
                    parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

void CWOX_DropDownDialog::HoldDialog(CWOX_BeautyDialog* dialog) {
    if (dialog == m_dialog)
        return;
    delete m_dialog;
    m_dialog = dialog;
    if (!dialog || !dialog->GetSafeHwnd() || !GetSafeHwnd())
        return;
    if (::GetParent(dialog->m_hWnd) != m_hWnd)
        ::SetParent(dialog->m_hWnd, m_hWnd);
    // The drop-down is named as the dialog it holds.
    char name[256] = {};
    ::GetWindowTextA(dialog->m_hWnd, name, sizeof name);
    SetWindowText(name);
    RECT r{};
    ::GetWindowRect(dialog->m_hWnd, &r);
    ::SetWindowPos(dialog->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(dialog->m_hWnd, SW_SHOWNA);
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWOX_DropDownDialog::ShowAt(POINT at) {
    if (!GetSafeHwnd())
        return;
    KillTimer(kFadeTimer);
    m_alpha = (m_effect & WOX_DROPDOWN_EFFECT_FADE) ? 0 : 255;
    ::SetLayeredWindowAttributes(m_hWnd, 0, m_alpha, LWA_ALPHA);
    SetWindowPos(&CWnd::wndTopMost, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (m_alpha < 255)
        SetTimer(kFadeTimer, kFadeStepMs, nullptr);
}

void CWOX_DropDownDialog::HideDropDown() {
    if (!GetSafeHwnd())
        return;
    KillTimer(kFadeTimer);
    // The keys go back to the window the drop-down stands for.
    HWND focus = ::GetFocus();
    const bool hadKeys =
        ::GetActiveWindow() == m_hWnd || (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)));
    ShowWindow(SW_HIDE);
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER); hadKeys && owner) {
        ::SetActiveWindow(owner);
        ::SetFocus(owner);
    }
}

void CWOX_DropDownDialog::OnTimer(UINT_PTR id) {
    if (id != kFadeTimer)
        return;
    m_alpha = static_cast<BYTE>(std::min(255, m_alpha + kFadeStep));
    ::SetLayeredWindowAttributes(m_hWnd, 0, m_alpha, LWA_ALPHA);
    if (m_alpha == 255)
        KillTimer(kFadeTimer);
}

BOOL CWOX_DropDownDialog::PreTranslateMessage(MSG* msg) {
    // Escape closes the drop-down when the keys are on the window itself (the held dialog hears
    // them first when they are on one of its controls).
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        HideDropDown();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CWOX_DropDownDialog::OnSetFocus(CWnd*) {
    // The keys go to the held dialog.
    if (m_dialog && m_dialog->GetSafeHwnd())
        ::SetFocus(m_dialog->m_hWnd);
}

void CWOX_DropDownDialog::OnClose() {
    // Closing a drop-down hides it; its container deletes it.
    HideDropDown();
}

void CWOX_DropDownDialog::OnDestroy() {
    KillTimer(kFadeTimer);
    if (m_dialog && m_dialog->GetSafeHwnd())
        m_dialog->DestroyWindow();
    CWnd::OnDestroy();
}

// ---- the container ----

CWOX_DropDownContainer::~CWOX_DropDownContainer() {
    SetOpener(nullptr);
    if (m_window) {
        CWOX_Sender sender(this, 0);
        FireEvent<CWOX_DropDownContainerListener>(
            3, [&](CWOX_DropDownContainerListener* l) { l->OnDropDownDialogGoing(&sender); });
        if (CWOX_BeautyDialog* dialog = m_window->GetDialog())
            dialog->GetDesigner().RemoveListener(static_cast<CWOX_BeautyDialogDesignerListener*>(this));
    }
    delete m_window;
    m_window = nullptr;
}

bool CWOX_DropDownContainer::Init(CWnd* parent, int32_t value, bool createWindow) {
    if (!parent)
        return false;
    m_parent = parent;
    m_value = value;
    return !createWindow || MakeWindow();
}

bool CWOX_DropDownContainer::MakeWindow() {
    if (!m_window)
        m_window = new CWOX_DropDownDialog();
    m_window->SetShowEffect(m_effect);
    return m_window->CreateDropDown(m_parent) != FALSE;
}

bool CWOX_DropDownContainer::SetOpener(CWOX_DropDownContainerOpener* opener) {
    if (m_opener)
        m_opener->RemoveListener(static_cast<IWOX_DropDownContainerOpenerListener*>(this));
    m_opener = nullptr;
    if (!opener)
        return false;
    opener->AddListenerWithMask(static_cast<IWOX_DropDownContainerOpenerListener*>(this), 0);
    m_opener = opener;
    return true;
}

CWOX_DropDownContainerOpener* CWOX_DropDownContainer::DetachOpener() {
    CWOX_DropDownContainerOpener* old = m_opener;
    m_opener = nullptr;
    return old;
}

bool CWOX_DropDownContainer::SetDialog(CWOX_BeautyDialog* dialog) {
    if (!dialog || ((!m_window || !m_window->GetSafeHwnd()) && !MakeWindow()))
        return false;
    m_window->HoldDialog(dialog);
    dialog->GetDesigner().AddListenerWithMask(static_cast<CWOX_BeautyDialogDesignerListener*>(this), 0);
    m_window->HideDropDown();
    return true;
}

void CWOX_DropDownContainer::MapCommand(std::pair<int32_t, int32_t> codeAndNotification, UINT controlId) {
    m_commands[{controlId, codeAndNotification.second}] = codeAndNotification.first;
}

void CWOX_DropDownContainer::SetShowEffect(uint32_t effect) {
    m_effect = effect;
    if (m_window)
        m_window->SetShowEffect(effect);
}

bool CWOX_DropDownContainer::IsDroppedDown() const {
    return m_window && m_window->GetSafeHwnd() && ::IsWindowVisible(m_window->m_hWnd);
}

POINT CWOX_DropDownContainer::PlaceBeside(const RECT& o, SIZE d, int side, int distance, SIZE screen) {
    POINT at{};
    switch (side) {
    case 0:
        at = {o.left - distance - d.cx, o.top};
        break;
    case 1:
        at = {o.right + distance, o.top};
        break;
    case 2:
        at = {o.left, o.top - distance - d.cy};
        break;
    case 4:
        at = {o.right - d.cx, o.top - distance - d.cy};
        break;
    case 16:
        at = {o.right - d.cx, o.bottom + distance};
        break;
    default:
        at = {o.left, o.bottom + distance};
        break;
    }
    at.x = std::max<LONG>(0, std::min<LONG>(at.x, screen.cx - d.cx));
    at.y = std::max<LONG>(0, std::min<LONG>(at.y, screen.cy - d.cy));
    return at;
}

void CWOX_DropDownContainer::ShowDropDown(bool show) {
    if (!m_window || !m_window->GetSafeHwnd())
        return;
    if (!show) {
        m_window->HideDropDown();
        CWOX_Sender sender(this, 0);
        FireEvent<CWOX_DropDownContainerListener>(
            2, [&](CWOX_DropDownContainerListener* l) { l->OnDropDownHidden(&sender); });
        return;
    }
    RECT opener{};
    if (m_opener)
        m_opener->GetOpenerWindowRect(&opener);
    RECT own{};
    ::GetWindowRect(m_window->m_hWnd, &own);
    const SIZE size{own.right - own.left, own.bottom - own.top};
    const SIZE screen{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    m_window->ShowAt(PlaceBeside(opener, size, m_side, m_distance, screen));
}

void CWOX_DropDownContainer::OnOpenerPressed(CWOX_Sender*, int32_t) {
    if (IsDroppedDown())
        return;
    ShowDropDown(true);
    CWOX_Sender sender(this, 0);
    FireEvent<CWOX_DropDownContainerListener>(
        1, [&](CWOX_DropDownContainerListener* l) { l->OnDropDownShown(&sender, m_value); });
}

bool CWOX_DropDownContainer::FireCommand(int32_t code) {
    bool all = true;
    CWOX_Sender sender(this, 0);
    FireEvent<CWOX_DropDownContainerListener>(
        0, [&](CWOX_DropDownContainerListener* l) { all = l->OnDropDownCommand(&sender, code) && all; });
    return all;
}

bool CWOX_DropDownContainer::OnDialogMessage(const CWOX_Sender&, UINT message, WPARAM wParam, LPARAM,
                                             LRESULT* result) {
    if (message != WM_COMMAND)
        return false;
    const auto found = m_commands.find({LOWORD(wParam), static_cast<int32_t>(HIWORD(wParam))});
    if (found == m_commands.end())
        return false;
    FireCommand(found->second);
    if (result)
        *result = 0;
    return true;
}
