#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerMainPages.h"
#include "ExplorerV3/ExplorerPageStore.h"

#include "ExplorerV3/ExplorerTabPages.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <cstdio>
#include <cstring>

namespace explorerv3 {

int TabIndexOfViewControl(const char* name) {
    static constexpr const char kPrefix[] = "IDC_FILEMANAGER";
    const size_t prefix = sizeof kPrefix - 1;
    if (!name || std::strncmp(name, kPrefix, prefix) != 0 || std::strlen(name) <= prefix)
        return -1;
    const char last = name[std::strlen(name) - 1];
    return last >= '1' && last <= '5' ? last - '1' : -1;
}

} // namespace explorerv3

CExplorerConfigZezaHRTQ::CExplorerConfigZezaHRTQ(int tabIndex)
    : m_tabIndex(tabIndex >= 0 && tabIndex < 5 ? tabIndex : 0) {
    SetPageState(ExplorerPageStateRecord(m_tabIndex));
    SetupTypeFilters();
}

CExplorerConfigZezaHRTQ::~CExplorerConfigZezaHRTQ() {
    // The bar's window goes with the main window; the object is this configuration's.
    if (CWnd* main = GetMainWindow(); main && main->GetSafeHwnd())
        main->DestroyWindow();
}

ExplorerPageState* CExplorerConfigZezaHRTQ::OnViewShown() {
    ExplorerPageState* state = GetPageState();
    if (state)
        state->used = true;
    return state;
}

void CExplorerConfigZezaHRTQ::RestorePageState() {
    const ExplorerPageState* state = GetPageState();
    if (!state)
        return;
    m_folderTreeShown = state->pageFlag;
    m_activeButton = state->activeButton;
    SetCurrentLocation(state->lastLocation);
    if (!ExplorerLocationExists(state->lastLocation.c_str()))
        m_activeButton = GetOwnButtonName();
}

void CExplorerConfigZezaHRTQ::BuildPages() {
    const ExplorerPageState* state = GetPageState();
    explorerv3::BuildMainScreenPages(&Pages(), explorerv3::CurrentMainPageSources(),
                                     state ? state->userButtons : std::map<std::string, ExplorerPageInfo>());
}

std::string CExplorerConfigZezaHRTQ::ViewDescriptionFile(int tabIndex) {
    char name[64];
    std::snprintf(name, sizeof name, "explorer/CExplorerV3MainWin_Tab%i.ini", tabIndex);
    return name;
}

UINT CExplorerConfigZezaHRTQ::FirstFreeControlId(HWND host) {
    for (UINT id = 101; id < 0xE000; ++id)
        if (!host || !::GetDlgItem(host, int(id)))
            return id;
    return 0;
}

std::string CExplorerConfigZezaHRTQ::StartLocation() {
    const ExplorerPageState* state = GetPageState();
    if (state && ExplorerLocationExists(state->lastLocation.c_str()))
        return state->lastLocation;
    auto& pages = Pages();
    for (const std::string& name : explorerv3::TabPageButtons(GetViewId())) {
        auto it = pages.find(name);
        if (it != pages.end() && ExplorerLocationExists(it->second.location.c_str()))
            return it->second.location;
    }
    auto own = pages.find(GetOwnButtonName());
    return own != pages.end() ? own->second.location : std::string();
}

BOOL CExplorerConfigZezaHRTQ::CreateView(CWnd* host, const std::string& skinFolder) {
    if (m_viewCreated || !host || !host->GetSafeHwnd())
        return FALSE;
    m_viewCreated = true;
    SetDescription(skinFolder, ViewDescriptionFile(m_tabIndex));
    const UINT id = FirstFreeControlId(host->GetSafeHwnd());
    if (!id || !CreateMainWindow(host, id, FALSE) || !GetMainWindow())
        return FALSE;
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    const std::string start = StartLocation();
    if (list && !start.empty())
        list->SetExplorerListFolder(start);
    return TRUE;
}

bool CExplorerConfigZezaHRTQ::PressPageButton(const std::string& buttonName) {
    auto it = Pages().find(buttonName);
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (it == Pages().end() || it->second.location.empty() || !list)
        return false;
    m_activeButton = buttonName;
    if (ExplorerPageState* state = GetPageState())
        state->activeButton = buttonName;
    MarkActiveButton();
    list->SetExplorerListFolder(it->second.location);
    return true;
}

std::string CExplorerConfigZezaHRTQ::ToolBarDescriptionOf(const std::string& controlName) {
    static const std::map<std::string, std::string> kFiles = {
        {"IDC_TOOLBAR_IMPORT", "ToolBarImport.ini"},        {"IDC_TOOLBAR_IMPORT_1ST_TAB", "ToolBarImport_1st.ini"},
        {"IDC_TOOLBAR_PLUGINS", "ToolBarTransitions.ini"}, {"IDC_TOOLBAR_TITLES", "ToolBarTitles.ini"},
        {"IDC_TOOLBAR_EFFECTS", "ToolBarEffects.ini"},     {"IDC_TOOLBAR_MOVE", "ToolBarMove.ini"}};
    auto it = kFiles.find(controlName);
    return it == kFiles.end() ? std::string() : it->second;
}

CWOX_ToolBar* CExplorerConfigZezaHRTQ::GetPageWindow() const {
    return m_toolBar && m_toolBar->GetSafeHwnd() ? m_toolBar.get() : nullptr;
}

CWOX_UniButton* CExplorerConfigZezaHRTQ::BarButton(const std::string& name) const {
    CWOX_ToolBar* bar = GetPageWindow();
    return bar ? dynamic_cast<CWOX_UniButton*>(bar->GetControlByName(name.c_str())) : nullptr;
}

std::vector<std::string> CExplorerConfigZezaHRTQ::ShownPageButtons() const {
    std::vector<std::string> shown;
    if (!GetPageWindow())
        return shown;
    for (const std::string& name : explorerv3::TabPageButtons(GetViewId()))
        if (CWOX_UniButton* button = BarButton(name); button && (::GetWindowLongA(button->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE))
            shown.push_back(name);
    return shown;
}

void CExplorerConfigZezaHRTQ::MarkActiveButton() {
    if (!GetPageWindow())
        return;
    for (const std::string& name : explorerv3::TabPageButtons(GetViewId()))
        if (CWOX_UniButton* button = BarButton(name))
            button->SetCheck(name == m_activeButton, TRUE);
}

bool CExplorerConfigZezaHRTQ::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                    CWnd** control) {
    const std::string name = info.pszName ? info.pszName : "";
    if (ToolBarDescriptionOf(name).empty())
        return CExplorerConfigZeza::OnCreateCustomControl(sender, info, control);
    if (!control || m_toolBar)
        return false;
    m_toolBar = std::make_unique<CWOX_ToolBar>();
    m_toolBarName = name;
    *control = m_toolBar.get();
    return true;
}

bool CExplorerConfigZezaHRTQ::OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                          HWND* window, UINT* id) {
    const std::string name = info.pszName ? info.pszName : "";
    const std::string file = ToolBarDescriptionOf(name);
    if (file.empty())
        return CExplorerConfigZeza::OnCreateCustomControlWindow(sender, info, window, id);
    if (!m_toolBar || name != m_toolBarName || !GetMainWindow())
        return false;
    // The bar's description lies beside the view's, its templates in the description folder.
    const std::string view = GetDescriptionFileName();
    const size_t slash = view.rfind('/');
    const std::string path = (slash == std::string::npos ? std::string() : view.substr(0, slash + 1)) + file;
    if (!CreateToolBarWindow(m_toolBar.get(), window, id, GetDescriptionFolder(), path, GetMainWindow(),
                             static_cast<CWOX_ToolBarListener*>(this))) {
        m_toolBar.reset();
        m_toolBarName.clear();
        return false;
    }
    // Each bar under an id of its own in the main window.
    const UINT own = 4300 + UINT(GetTabIndex());
    ::SetWindowLongPtrA(m_toolBar->GetSafeHwnd(), GWLP_ID, LONG_PTR(own));
    if (id)
        *id = own;
    m_toolBar->MoveWindow(&info.rcPlacement, FALSE);
    return true;
}

void CExplorerConfigZezaHRTQ::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    if (name && !ToolBarDescriptionOf(name).empty())
        return; // the bar is this configuration's
    CExplorerConfigZeza::OnDestroyCustomControl(sender, name);
}

BOOL CExplorerConfigZezaHRTQ::OnMainWindowCreated() {
    const BOOL created = CExplorerConfigZeza::OnMainWindowCreated();
    if (GetPageWindow()) {
        int top = 2;
        for (const std::string& name : explorerv3::TabPageButtons(GetViewId())) {
            CWOX_UniButton* button = BarButton(name);
            if (!button)
                continue;
            auto page = Pages().find(name);
            if (page == Pages().end() || page->second.location.empty()) {
                // Nothing to open here: the button is not offered.
                button->ShowWindow(SW_HIDE);
                continue;
            }
            button->SetWindowText(page->second.tooltip.c_str());
            // The offered buttons close up, one below the other.
            RECT r{};
            button->GetWindowRect(&r);
            HWND parent = ::GetParent(button->GetSafeHwnd());
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            const int height = r.bottom - r.top;
            button->MoveWindow(r.left, top, r.right - r.left, height, FALSE);
            top += height + 2;
        }
        MarkActiveButton();
    }
    return created;
}

void CExplorerConfigZezaHRTQ::woxtbButtonReleased(const CWOX_Sender& sender, std::string name, UINT flags,
                                                  const CPoint* point) {
    CExplorerConfigZeza::woxtbButtonReleased(sender, name, flags, point);
    if (!PressPageButton(name))
        MarkActiveButton();
}

void CExplorerConfigZezaHRTQ::OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) {
    CExplorerConfigZeza::OnFileListCreated(name, list);
    AddToListGroup(0, list);
    if (!GetActiveFileList())
        SetActiveFileList(list);
}

void CExplorerConfigZezaHRTQ::OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string& location,
                                                  int viewMode) {
    CExplorerConfigZeza::OnFileListRefreshed(list, location, viewMode);
    if (list != GetActiveFileList())
        return;
    SetCurrentLocation(location);
    if (ExplorerPageState* state = GetPageState())
        state->lastLocation = location;
}

void CExplorerConfigZezaHRTQ::OnMainWindowSize(CWnd* window, SIZE size) {
    CExplorerConfigZeza::OnMainWindowSize(window, size);
    if (!window || !window->GetSafeHwnd() || size.cx <= 0 || size.cy <= 0)
        return;
    // The bar and the list keep their left and top edges and reach the bottom, the list also
    // the right edge, four pixels in.
    auto stretch = [&](HWND control, bool right) {
        if (!control)
            return;
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, window->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        const int width = right ? size.cx - 4 - r.left : r.right - r.left;
        const int height = size.cy - 4 - r.top;
        ::MoveWindow(control, r.left, r.top, width > 1 ? width : 1, height > 1 ? height : 1, TRUE);
    };
    if (CWOX_ToolBar* bar = GetPageWindow())
        stretch(bar->GetSafeHwnd(), false);
    if (CWOXExplorerWoxtlcFileList* list = GetFileListAt(0))
        stretch(list->GetSafeHwnd(), true);
}
