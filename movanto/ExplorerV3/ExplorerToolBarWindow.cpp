#include "ExplorerV3/ExplorerToolBarWindow.h"

#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"

#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <cstring>

namespace {

constexpr UINT kToolBarTemplate = 48391;

struct TabButton {
    const char* name;
    int view;
    UINT caption; // 0: no caption
};
// The captions: "Médias", "Transitions", "Titre", "Effets", "Déplacer", none, the internet movies.
constexpr TabButton kTabButtons[] = {
    {"IDC_BUTTON_IMPORT", 1391, 2538}, {"IDC_BUTTON_PLUGINS", 1392, 5816}, {"IDC_BUTTON_TITLES", 1393, 5815},
    {"IDC_BUTTON_EFFECTS", 1394, 2540}, {"IDC_BUTTON_MOVE", 1395, 7822},   {"IDC_BTN_EXPONLINE", 1396, 0},
    {"IDC_BTN_EXPINTERNET", 1397, 6022},
};

// A caption shows its "&" instead of taking it as a mnemonic.
std::string Shown(const char* text) {
    std::string shown;
    for (const char* c = text; *c; ++c) {
        shown += *c;
        if (*c == '&')
            shown += '&';
    }
    return shown;
}

CWOX_UniButton* ButtonOf(CWnd* window, int id) {
    HWND h = window && window->GetSafeHwnd() ? ::GetDlgItem(window->GetSafeHwnd(), id) : nullptr;
    return h ? dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

} // namespace

CExplorerToolBarWindowHRTQ::CExplorerToolBarWindowHRTQ(CExplorerLayoutWindowHRTQ* owner)
    : CWOXRuvi_BeautyDialog(kToolBarTemplate), m_owner(owner) {}

CExplorerToolBarWindowHRTQ::~CExplorerToolBarWindowHRTQ() {
    if (GetSafeHwnd())
        DestroyWindow();
}

int CExplorerToolBarWindowHRTQ::ViewOfTabButton(const char* name) {
    if (!name)
        return 0;
    for (const TabButton& tab : kTabButtons)
        if (std::strcmp(tab.name, name) == 0)
            return tab.view;
    return 0;
}

BOOL CExplorerToolBarWindowHRTQ::Create(CWnd* parent, UINT controlId, const std::string& skinFolder) {
    if (!parent || !parent->GetSafeHwnd() || GetSafeHwnd())
        return FALSE;
    win32::DialogTemplate strip;
    strip.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    strip.cx = 5;
    strip.cy = 5;
    win32::RegisterDialogTemplate(kToolBarTemplate, strip);
    if (!CreateModeless(kToolBarTemplate, parent) || !GetSafeHwnd())
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWLP_ID, LONG_PTR(controlId));
    SetWindowText("ToolBarWindow");
    // The described buttons take the ids of their views.
    for (const TabButton& tab : kTabButtons)
        RegisterControlName(tab.name, tab.view);
    if (!LoadDialogDescription(kSkinFile, TRUE, skinFolder.empty() ? nullptr : skinFolder.c_str(), TRUE)) {
        DestroyWindow();
        return FALSE;
    }
    const std::string description = ResolveSkinFolder(skinFolder.empty() ? nullptr : skinFolder.c_str()) + kSkinFile;
    auto metric = [&](const char* key, int current) {
        return explorerv3::ReadIntKey(description, "initialization", key, current);
    };
    m_tabButtonWidth = metric("tabButtonWidth", m_tabButtonWidth);
    m_tabButtonSpace = metric("tabButtonSpace", m_tabButtonSpace);
    m_tabLeftSpace = metric("tabLeftSpace", m_tabLeftSpace);
    m_tabRightSpace = metric("tabRightSpace", m_tabRightSpace);
    PlaceTabButtons();
    for (const TabButton& tab : kTabButtons)
        if (CWOX_UniButton* button = ButtonOf(this, tab.view)) {
            char caption[128] = "";
            if (tab.caption)
                ::LoadStringA(nullptr, tab.caption, caption, sizeof caption);
            button->SetWindowText(Shown(caption).c_str());
        }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CExplorerToolBarWindowHRTQ::PlaceTabButtons() {
    if (m_tabButtonWidth <= 0)
        return; // a description without a usable width keeps its own places
    int left = m_tabLeftSpace;
    for (const TabButton& tab : kTabButtons) {
        if (tab.view > 1395)
            break;
        CWOX_UniButton* button = ButtonOf(this, tab.view);
        if (!button)
            continue;
        RECT r{};
        ::GetWindowRect(button->GetSafeHwnd(), &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        button->MoveWindow(left, r.top, m_tabButtonWidth, r.bottom - r.top, FALSE);
        left += m_tabButtonWidth + m_tabButtonSpace;
    }
}

std::string CExplorerToolBarWindowHRTQ::GetFirstPageButton(int viewId) const {
    CExplorerConfigZezaHRTQ* config = m_owner ? m_owner->GetViewConfig(viewId) : nullptr;
    CWOX_ToolBar* bar = config ? config->GetPageWindow() : nullptr;
    if (!bar)
        return {};
    CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        if (!button || d->strType != "CWOX_UniButton" || !button->GetCheck())
            continue;
        const std::string& name = d->strName;
        if (name.compare(0, 10, "IDC_BUTTON") == 0 && name.find("_ALIGNMENT") != std::string::npos)
            continue; // a heading
        if (config->Pages().count(name))
            return name;
    }
    return {};
}

int CExplorerToolBarWindowHRTQ::CheckTabButton(int viewId, bool click) {
    if (viewId == -1)
        return -1;
    CWOX_UniButton* button = ButtonOf(this, viewId);
    if (!button)
        return 0;
    if (!click) {
        button->SetCheck(TRUE, TRUE);
        return 1;
    }
    RECT r{};
    button->GetClientRect(&r);
    const LPARAM centre = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
    button->SendMessage(WM_LBUTTONUP, 0, centre);
    return 1;
}

LRESULT CExplorerToolBarWindowHRTQ::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && m_owner) {
        const int id = LOWORD(wParam);
        for (const TabButton& tab : kTabButtons)
            if (tab.view == id) {
                m_owner->ActivateView(id);
                return 0;
            }
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}
