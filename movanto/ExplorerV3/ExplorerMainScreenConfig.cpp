/*
 * Runs one of the main screen's five explorer tabs: it builds the page table, supplies the tool
 * bar and sub-windows that the view's description asks for, and turns button presses into
 * locations of the file list. CreateView makes the window, the two custom control callbacks supply
 * its parts, and OnMainWindowCreated arranges the bar, which must exist by then. A user button is
 * three things at once, a control on the bar, a link in the layout's rule chain and a page entry,
 * and the methods that add and remove one keep these in step. What has to outlast the view goes
 * into the tab's ExplorerPageState record through SaveState.
 */
#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerBarButtons.h"
#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerMainPages.h"
#include "ExplorerV3/ExplorerPageLayout.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerSubWindows.h"

#include "ExplorerV3/ExplorerTabPages.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/CWndEnclosingCWnd.h"
#include "explorer/engine/IScanner.h"

#include "core/AppServices.h"
#include "model/RequesterServices.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLabelDlg.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace explorerv3 {

// Reads the tab from the last character of the control name: "IDC_FILEMANAGER3" gives 2. Null,
// another prefix, the bare prefix and a last character outside 1 to 5 give -1.
int TabIndexOfViewControl(const char* name) {
    static constexpr const char kPrefix[] = "IDC_FILEMANAGER";
    // sizeof also counts the closing zero, hence the minus one, which leaves 15 characters to
    // compare.
    const size_t prefix = sizeof kPrefix - 1;
    if (!name || std::strncmp(name, kPrefix, prefix) != 0 || std::strlen(name) <= prefix)
        return -1;
    const char last = name[std::strlen(name) - 1];
    return last >= '1' && last <= '5' ? last - '1' : -1;
}

} // namespace explorerv3

namespace {

// The number of the first user button in the chain. RenumberUserButtons counts down from it, so
// the second one gets 6665.
constexpr int kFirstUserButtonCommand = 6666;
constexpr int kButtonGap = explorerv3::kBarButtonGap; // pixels between two buttons of a chain
// Reported as the id of every sub-window; their real ids are registered with the main window by
// name.
constexpr UINT kOwnControlId = UINT(-666);            // a control the configuration makes itself

using explorerv3::AddChainRule;
using explorerv3::BarLayout;
using explorerv3::ChainOf;
using explorerv3::IsUserButtonName;
using explorerv3::NextOnChain;

} // namespace

// An index outside 0 to 4 falls back to tab 0, so a state record is asked for only for one of the
// five tabs.
CExplorerConfigZezaHRTQ::CExplorerConfigZezaHRTQ(int tabIndex)
    : m_tabIndex(tabIndex >= 0 && tabIndex < 5 ? tabIndex : 0) {
    SetPageState(ExplorerPageStateRecord(m_tabIndex));
    SetupTypeFilters();
}

// Saving needs both a created view and a record marked as used, so a tab that was never built
// leaves its record untouched.
CExplorerConfigZezaHRTQ::~CExplorerConfigZezaHRTQ() {
    if (m_viewCreated && GetPageState() && GetPageState()->used)
        SaveState();
    // Destroying a window on Windows takes its child windows with it, so the sub-windows are taken
    // down first, while the main window still stands.
    DestroySubWindows();
    // The bar's window goes with the main window; the object is this configuration's.
    if (CWnd* main = GetMainWindow(); main && main->GetSafeHwnd())
        main->DestroyWindow();
}

// Sets the mark that the destructor asks for before it saves. The result is null when the tab has
// no record.
ExplorerPageState* CExplorerConfigZezaHRTQ::OnViewShown() {
    ExplorerPageState* state = GetPageState();
    if (state)
        state->used = true;
    return state;
}

// Copies the record into the running view. If the last location is gone, the remembered button
// would mark a page that cannot be shown, so the tab's own button takes its place; the location
// itself is kept.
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
    // The folders the filters were set up with a moment ago serve the first table; a later one reads them
    // anew.
    const std::optional<explorerv3::ContentFolderPaths> folders = TakeSetupFolders();
    // Without a record an empty map stands in for the user's buttons, so the built-in pages are
    // made either way.
    explorerv3::BuildMainScreenPages(&Pages(),
                                     folders ? explorerv3::CurrentMainPageSources(*folders)
                                             : explorerv3::CurrentMainPageSources(),
                                     state ? state->userButtons : std::map<std::string, ExplorerPageInfo>());
}

// The index goes in as it is, counted from 0: the first tab reads
// "explorer/CExplorerV3MainWin_Tab0.ini". The folder part is used again to find the bar's
// description.
std::string CExplorerConfigZezaHRTQ::ViewDescriptionFile(int tabIndex) {
    char name[64];
    std::snprintf(name, sizeof name, "explorer/CExplorerV3MainWin_Tab%i.ini", tabIndex);
    return name;
}

// Finds the lowest id from 101 up that no child of the host uses; ids from 0xE000 on are not given
// out. 0 means none is free, and CreateView gives up on it. Without a host the answer is 101.
UINT CExplorerConfigZezaHRTQ::FirstFreeControlId(HWND host) {
    for (UINT id = 101; id < 0xE000; ++id)
        if (!host || !::GetDlgItem(host, int(id)))
            return id;
    return 0;
}

// Tries the candidates in order: the fixed page of the move view, the last location of the record,
// the first page button of the tab whose location exists, and at last the page of the tab's own
// button. That last one is returned without a check for existence, and the result is empty when
// the button has no page.
std::string CExplorerConfigZezaHRTQ::StartLocation() {
    // The move view has no page buttons of its own: it is the move-and-zoom page.
    constexpr int kMoveView = 1395;
    if (GetViewId() == kMoveView)
        return explorerv3::SubPageLocation("IDC_DIALOG_SM_MOVE_SUB_PAGE");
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

// Runs at most once. The flag is set before the first step that can fail, so a failed attempt is
// not repeated, while a host that has no window is turned away earlier and may be tried again.
BOOL CExplorerConfigZezaHRTQ::CreateView(CWnd* host, const std::string& skinFolder) {
    if (m_viewCreated || !host || !host->GetSafeHwnd())
        return FALSE;
    m_viewCreated = true;
    // Set before the main window is made, because the bar's creation reads the description's
    // folder and file name back.
    SetDescription(skinFolder, ViewDescriptionFile(m_tabIndex));
    const UINT id = FirstFreeControlId(host->GetSafeHwnd());
    if (!id || !CreateMainWindow(host, id, FALSE) || !GetMainWindow())
        return FALSE;
    // The active list is chosen in OnFileListCreated while the window is built, so it can be asked
    // for only now. Without a list or a start location the view still counts as created.
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    const std::string start = StartLocation();
    if (list && !start.empty())
        list->SetExplorerListFolder(start);
    return TRUE;
}

// Opens the page of a button. On false neither the active button nor the list has changed: the
// button has no entry or no location, there is no active list, or the album could not be reached.
bool CExplorerConfigZezaHRTQ::PressPageButton(const std::string& buttonName) {
    auto it = Pages().find(buttonName);
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (it == Pages().end() || it->second.location.empty() || !list)
        return false;
    // The album's page opens only once the album service is connected; the others end that
    // connection.
    if (buttonName == "IDC_BUTTON_ONLINE_ALBUM") {
        // The scanner is made only to see whether the connection comes about and is released at
        // the end of this block.
        std::unique_ptr<IScanner> root(CreateAlbumRootScanner());
        if (!root)
            return false;
    } else {
        CloseAlbumConnection();
    }
    // The new button is recorded and marked before the list navigates, so whatever the navigation
    // calls back into finds it active already.
    m_activeButton = buttonName;
    if (ExplorerPageState* state = GetPageState())
        state->activeButton = buttonName;
    MarkActiveButton();
    list->SetExplorerListFolder(it->second.location); // its navigation shows the page's sub-windows
    return true;
}

// Doubles as the test for a bar: the callbacks that create and destroy controls take a name for
// this tab's tool bar exactly when the result is not empty. A new kind of bar therefore needs a
// row here.
std::string CExplorerConfigZezaHRTQ::ToolBarDescriptionOf(const std::string& controlName) {
    static const std::map<std::string, std::string> kFiles = {
        {"IDC_TOOLBAR_IMPORT", "ToolBarImport.ini"},
        {"IDC_TOOLBAR_IMPORT_1ST_TAB", "ToolBarImport_1st.ini"},
        {"IDC_TOOLBAR_PLUGINS", "ToolBarTransitions.ini"},
        {"IDC_TOOLBAR_TITLES", "ToolBarTitles.ini"},
        {"IDC_TOOLBAR_EFFECTS", "ToolBarEffects.ini"},
        {"IDC_TOOLBAR_MOVE", "ToolBarMove.ini"}};
    auto it = kFiles.find(controlName);
    return it == kFiles.end() ? std::string() : it->second;
}

// Null until the bar has a window and not just an object. Between the two creation callbacks
// m_toolBar is set but has no window yet, and the object can also outlive its window, so code that
// needs the controls asks here.
CWOX_ToolBar* CExplorerConfigZezaHRTQ::GetPageWindow() const {
    return m_toolBar && m_toolBar->GetSafeHwnd() ? m_toolBar.get() : nullptr;
}

// A dynamic_cast of null gives null, so a missing name and a control of another type end in the
// same answer.
CWOX_UniButton* CExplorerConfigZezaHRTQ::BarButton(const std::string& name) const {
    CWOX_ToolBar* bar = GetPageWindow();
    return bar ? dynamic_cast<CWOX_UniButton*>(bar->GetControlByName(name.c_str())) : nullptr;
}

// Looks at each button's own visible bit. IsWindowVisible would also say no as long as any parent
// is hidden, and would then report an empty bar.
std::vector<std::string> CExplorerConfigZezaHRTQ::ShownPageButtons() const {
    std::vector<std::string> shown;
    if (!GetPageWindow())
        return shown;
    for (const std::string& name : explorerv3::TabPageButtons(GetViewId()))
        if (CWOX_UniButton* button = BarButton(name);
            button && (::GetWindowLongA(button->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE))
            shown.push_back(name);
    return shown;
}

// Goes over all page buttons of the tab and not just the new one, so the button checked before
// loses its mark. If the active name is none of them, no mark is left.
void CExplorerConfigZezaHRTQ::MarkActiveButton() {
    if (!GetPageWindow())
        return;
    for (const std::string& name : explorerv3::TabPageButtons(GetViewId()))
        if (CWOX_UniButton* button = BarButton(name))
            button->SetCheck(name == m_activeButton, TRUE);
}

// The first of two steps: here the object behind a named control is made, and
// OnCreateCustomControlWindow then supplies its window. Sub-windows and the tool bar are handled
// here, other names go to the base class. What is handed out through control stays the property of
// this configuration.
bool CExplorerConfigZezaHRTQ::OnCreateCustomControl(const CWOX_Sender& sender,
                                                    const WOXCustomControlInfo& info, CWnd** control) {
    const std::string name = info.pszName ? info.pszName : "";
    if (explorerv3::IsSubWindowName(name)) {
        if (!control)
            return false;
        // The record is built in its place in the map, where the second step finds it again by
        // name.
        SubWindowRecord& record = m_subWindows[name];
        record = MakeSubWindowRecord(name);
        if (record.enclosingWindow)
            record.enclosingWindow->MoveWindow(&info.rcPlacement, FALSE);
        *control = record.enclosingWindow.get();
        return record.enclosingWindow != nullptr;
    }
    if (ToolBarDescriptionOf(name).empty())
        return CExplorerConfigZeza::OnCreateCustomControl(sender, info, control);
    // One bar for each configuration: a second one is refused, as the pointer to the first has
    // already been handed out.
    if (!control || m_toolBar)
        return false;
    m_toolBar = std::make_unique<CWOX_ToolBar>();
    m_toolBarName = name;
    // Chains remembered from an earlier bar would hold pointers to its controls.
    ForgetChains();
    *control = m_toolBar.get();
    return true;
}

// The second step. A sub-window got its window in the first one, so only its handle and id are
// reported, while the tool bar's window is made here.
bool CExplorerConfigZezaHRTQ::OnCreateCustomControlWindow(const CWOX_Sender& sender,
                                                          const WOXCustomControlInfo& info, HWND* window,
                                                          UINT* id) {
    const std::string name = info.pszName ? info.pszName : "";
    if (explorerv3::IsSubWindowName(name)) {
        auto record = m_subWindows.find(name);
        if (record == m_subWindows.end() || !record->second.enclosingWindow || !window || !id)
            return false;
        CWndEnclosingCWnd* enclosing = record->second.enclosingWindow.get();
        *window = enclosing->GetSafeHwnd();
        *id = kOwnControlId;
        // All sub-windows report the same id to the caller, so the name is registered with the
        // window's real control id to tell them apart.
        if (CWOXExplorerMainWindow* main = GetMainWindow())
            main->RegisterControlName(name.c_str(), ::GetDlgCtrlID(enclosing->GetSafeHwnd()));
        return *window != nullptr;
    }
    const std::string file = ToolBarDescriptionOf(name);
    if (file.empty())
        return CExplorerConfigZeza::OnCreateCustomControlWindow(sender, info, window, id);
    if (!m_toolBar || name != m_toolBarName || !GetMainWindow())
        return false;
    // The bar's description lies beside the view's, its templates in the description folder.
    const std::string view = GetDescriptionFileName();
    // Keeps the folder with its slash and changes the file: "explorer/CExplorerV3MainWin_Tab0.ini"
    // leads to "explorer/ToolBarImport.ini" for the import bar. Without a slash the bar's file
    // name stands alone.
    const size_t slash = view.rfind('/');
    const std::string path = (slash == std::string::npos ? std::string() : view.substr(0, slash + 1)) + file;
    ReadToolBarGeometry();
    ReadToolBarBrowseFlag(file);
    m_toolBar->SetContentScrolling(true);
    if (!CreateToolBarWindow(m_toolBar.get(), window, id, GetDescriptionFolder(), path, GetMainWindow(),
                             static_cast<CWOX_ToolBarListener*>(this))) {
        // A bar without a window must not stay behind, since OnCreateCustomControl refuses a new
        // one while m_toolBar is set.
        m_toolBar.reset();
        m_toolBarName.clear();
        return false;
    }
    // Each bar under an id of its own in the main window.
    const UINT own = 4300 + UINT(GetTabIndex());
    ::SetWindowLongPtrA(m_toolBar->GetSafeHwnd(), GWLP_ID, LONG_PTR(own));
    // The caller has to get the changed id too, 4302 for tab 2, as any id reported by the creation
    // no longer fits the window.
    if (id)
        *id = own;
    m_toolBar->MoveWindow(&info.rcPlacement, FALSE);
    return true;
}

void CExplorerConfigZezaHRTQ::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    if (name && (!ToolBarDescriptionOf(name).empty() || explorerv3::IsSubWindowName(name)))
        return; // the bar and the sub-windows are this configuration's
    CExplorerConfigZeza::OnDestroyCustomControl(sender, name);
}

// Brings the new window into its first state. Within the bar's block the order counts: the offered
// buttons are chained first, because each restored user button hangs itself below the end of that
// chain, and the stored layout comes after both, because it finds its controls by name and they
// must exist by then. The marks follow when all buttons are there.
BOOL CExplorerConfigZezaHRTQ::OnMainWindowCreated() {
    const BOOL created = CExplorerConfigZeza::OnMainWindowCreated();
    if (CWOXExplorerMainWindow* main = GetMainWindow())
        for (const char* name : {"IDC_BTN_EXPLIST_VIEW", "IDC_BTN_EXPDETAIL_VIEW",
                                 "IDC_BTN_EXPTHUMBNAIL_VIEW", "IDC_BTN_EXPDIRECTORIES"}) {
            WOXControlDescription info;
            // The answer is -1 for a name the description does not have, so a view may leave out
            // any of these buttons.
            if (main->GetDesigner().GetControlInfo(name, &info) != -1)
                if (auto* button = dynamic_cast<CWOX_UniButton*>(info.pControl))
                    button->GetButtonListeners().AddListenerWithMask(
                        static_cast<CWOX_UniButtonListener*>(this), 0);
        }
    // A list that has no view yet keeps it: its button stands for the list view it will show.
    CWOXExplorerWoxtlcFileList* active = GetActiveFileList();
    UpdateViewButtons(active && active->GetViewMode() < kViewList ? kViewList : -1);
    if (GetPageWindow()) {
        int top = 2;
        std::vector<CWOX_UniButton*> offered;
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
            // Its release toggles its own check mark: the marks are set again after it.
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
            // The offered buttons close up, one below the other.
            RECT r{};
            // GetWindowRect answers in screen coordinates and MoveWindow wants those of the
            // parent, so the rectangle is mapped in between.
            button->GetWindowRect(&r);
            HWND parent = ::GetParent(button->GetSafeHwnd());
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            const int height = r.bottom - r.top;
            button->MoveWindow(r.left, top, r.right - r.left, height, FALSE);
            top += height + kButtonGap;
            offered.push_back(button);
        }
        // The bar goes back to where it was once the main window has its size (the user
        // buttons put back meanwhile keep that place in the record).
        const ExplorerPageState* state = GetPageState();
        // -1 means that no place is waiting. The value has to be taken before RestoreUserButtons:
        // each button it adds scrolls the bar to 0 and saves the state, which would write that 0
        // into the record if no kept place were set.
        m_keptToolBarScrollPos = state && state->scrollPosition > 0 ? state->scrollPosition : -1;
        ChainOfferedButtons(offered);
        RestoreUserButtons();
        RestoreBarLayout();
        MarkActiveButton();
        PlaceTabToolBars();
    }
    const std::string description = GetDescriptionFolder() + GetDescriptionFileName();
    m_browseControlsDistance = explorerv3::ReadIntKey(description, "initialization", "browseControlsDistance",
                                                      m_browseControlsDistance);
    ShowLeftColumn();
    SetupExplorerControls();
    return created;
}

// Makes the rules for a bar whose description brings none: buttons A, B and C give the rules A
// against the sheet, B below A and C below B. User buttons are later hung below the last one.
void CExplorerConfigZezaHRTQ::ChainOfferedButtons(const std::vector<CWOX_UniButton*>& offered) {
    CWOXLayoutManager* layout = BarLayout(GetPageWindow());
    if (!layout || layout->GetLayoutSetCount() > 0 || offered.empty())
        return; // a description with rules of its own keeps them
    // Rules without reference stand against the button's parent (the bar's sheet).
    layout->SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
    CWnd* above = nullptr;
    for (CWOX_UniButton* button : offered) {
        AddChainRule(layout, 0, above, button);
        above = button;
    }
    layout->SelectLayoutSet(0);
}

// Works on tabs 0 and 3 alone; the other tabs keep the rules they have by now.
void CExplorerConfigZezaHRTQ::RestoreBarLayout() {
    const ExplorerPageState* state = GetPageState();
    CWOX_ToolBar* bar = GetPageWindow();
    CWOXLayoutManager* layout = BarLayout(bar);
    if (!state || !layout || (m_tabIndex != 0 && m_tabIndex != 3))
        return;
    // The media tab keeps its bar's arrangement as the record's page layout, the effects tab as
    // its second one.
    const auto& stored = m_tabIndex == 0 ? state->pageLayout : state->secondPageLayout;
    // The stored layout speaks of names, and this turns each one back into a control of the bar
    // now in use.
    const WOXControlFinder find = [bar](const std::string& name) {
        return bar->GetControlByName(name.c_str());
    };
    // Leaves early only when nothing came back and nothing was stored. If a stored layout restores
    // no rule, the bar is laid out anew all the same.
    if (explorerv3::RestorePageLayout(layout, find, stored) == 0 && stored.empty())
        return;
    // The rules may differ now, so chains walked before no longer describe them.
    ForgetChains();
    layout->ApplyLayout();
    bar->LayoutButtons();
}

void CExplorerConfigZezaHRTQ::RestoreUserButtons() {
    const ExplorerPageState* state = GetPageState();
    if (!state)
        return;
    // Saved in chain order from the highest number down.
    std::vector<std::pair<std::string, ExplorerPageInfo>> kept;
    // Copied before any button is added, because AddUserButton ends in SaveState, which rewrites
    // the very map that would be walked here.
    for (auto it = state->userButtons.rbegin(); it != state->userButtons.rend(); ++it)
        kept.emplace_back(it->first, it->second);
    for (auto& [name, info] : kept) {
        // AddUserButton refuses an entry that names another bar, so each one is given to the bar
        // of this view.
        info.extra = m_toolBarName;
        Pages().erase(name); // AddUserButton enters it again with its control
        if (!AddUserButton(name, info))
            Pages()[name] = info; // no control, the page is kept for the next save
    }
}

std::string CExplorerConfigZezaHRTQ::BarControlName(CWnd* control) const {
    return explorerv3::BarControlName(GetPageWindow(), control);
}

// Collects the described controls of the bar once and looks up all the given ones in that list.
// The result has one entry for each control in the same order, with an empty name for one that is
// not described, so callers need no test for null. The pointers lead into the designer's
// descriptions and hold only as long as those stay unchanged.
std::vector<const std::string*>
CExplorerConfigZezaHRTQ::BarControlNames(const std::vector<CWnd*>& controls) const {
    // Static, because the returned pointers to it outlive the call.
    static const std::string kNone;
    std::vector<const std::string*> names(controls.size(), &kNone);
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return names;
    CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
    std::vector<std::pair<const CWnd*, const std::string*>> described;
    described.reserve(static_cast<size_t>(std::max(0, designer.GetControlCount())));
    for (int i = 0; i < designer.GetControlCount(); ++i)
        if (const WOXControlDescription* d = designer.GetControlDescription(i); d && d->pControl)
            described.emplace_back(d->pControl, &d->strName);
    for (size_t i = 0; i < controls.size(); ++i) {
        // The first description of the control names it, as BarControlName finds it.
        const auto it = std::find_if(described.begin(), described.end(),
                                     [&](const auto& entry) { return entry.first == controls[i]; });
        if (it != described.end())
            names[i] = it->second;
    }
    return names;
}

// The names along the layout's chain from its start. A control without description appears as an
// empty name, and without a layout the list is empty.
std::vector<std::string> CExplorerConfigZezaHRTQ::ButtonChain() const {
    std::vector<std::string> chain;
    if (CWOXLayoutManager* layout = BarLayout(GetPageWindow()))
        for (const std::string* name : BarControlNames(ChainOf(layout)))
            chain.push_back(*name);
    return chain;
}

// Takes the lowest number that is free in both places: the page table can hold an entry whose
// control could not be made, as RestoreUserButtons leaves behind, and the bar can hold a control
// without entry. The name is empty when all 100000 are taken.
std::string CExplorerConfigZezaHRTQ::NextUserButtonName() const {
    CWOX_ToolBar* bar = GetPageWindow();
    for (int i = 0; i <= 99999; ++i) {
        const std::string name = explorerv3::UserButtonKey(i);
        if (!Pages().count(name) && !(bar && bar->GetControlByName(name.c_str())))
            return name;
    }
    return {};
}

// Hands out the remembered chain of a set while it still fits the rules and walks it anew
// otherwise. The caller must have selected that set, since ChainOf is not told which one to walk,
// and must have made m_chains large enough. The reference ends with the next change of size of
// m_chains.
std::vector<CWnd*>& CExplorerConfigZezaHRTQ::ChainOfSet(CWOXLayoutManager* layout, int set) {
    RememberedChain& memo = m_chains[size_t(set)];
    // The quick test: a chain that was never walked, an empty one or a changed number of rules
    // calls for a new walk. An equal number can still hide an exchange of rules, hence the look at
    // the last link below.
    bool still = memo.rules >= 0 && !memo.chain.empty() && memo.rules == layout->GetRuleCount(set);
    if (still) {
        // The last link is still the rule that placed it, and nothing hangs below it.
        CWnd* last = memo.chain.back();
        CWnd* before = memo.chain.size() > 1 ? memo.chain[memo.chain.size() - 2] : nullptr;
        int index = 0;
        still = layout->FindRule(last, before, index) && !NextOnChain(layout, last);
    }
    if (!still) {
        memo.chain = ChainOf(layout);
        memo.rules = layout->GetRuleCount(set);
    }
    return memo.chain;
}

// Adds the control, its chain links and the page entry, or none of them when it returns false. The
// bar needs a layout, the name must be a user button's and free both in the page table and on the
// bar, and the info must name this bar or none.
bool CExplorerConfigZezaHRTQ::AddUserButton(const std::string& name, const ExplorerPageInfo& info) {
    CWOX_ToolBar* bar = GetPageWindow();
    CWOXLayoutManager* layout = BarLayout(bar);
    if (!layout || !IsUserButtonName(name) || (!info.extra.empty() && info.extra != m_toolBarName) ||
        Pages().count(name) || bar->GetControlByName(name.c_str()))
        return false;
    CWOX_UniButton* button =
        explorerv3::MakeUserBarButton(bar, name, info.tooltip, static_cast<CWOX_UniButtonListener*>(this));
    if (!button)
        return false;

    // The same flag as in ChainOfferedButtons, so that a first button with nothing above it stands
    // against the bar's sheet.
    if (layout->GetLayoutSetCount() == 0)
        layout->SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
    // The loop below selects one set after the other, so the set in use is noted here and selected
    // again afterwards. With none in use, set 0 takes its part.
    const int kept = layout->GetCurrentLayoutSet();
    const int shown = kept >= 0 ? kept : 0;
    // At least one round, so that a layout without any set gets its first rule in set 0.
    const int sets = std::max(1, layout->GetLayoutSetCount());
    // Remembered chains belong to one layout, and those of another hold foreign controls.
    if (m_chainsOf != layout) {
        m_chains.clear();
        m_chainsOf = layout;
    }
    if (m_chains.size() < size_t(sets))
        m_chains.resize(size_t(sets));
    CWnd* above = nullptr; // the button before the new one in the set in use
    bool chainWalked = true;
    // The button is linked into each set and not just the one in use, or it would have no place
    // after a change of sets.
    for (int set = 0; set < sets; ++set) {
        RememberedChain& memo = m_chains[size_t(set)];
        if (set < layout->GetLayoutSetCount()) {
            layout->SelectLayoutSet(set);
            ChainOfSet(layout, set);
        } else {
            memo = RememberedChain();
        }
        CWnd* last = memo.chain.empty() ? nullptr : memo.chain.back();
        // A button cannot hang below itself. If the walk ends at the new one, it is linked with
        // nothing above it, and the chains are dropped after the loop.
        if (last == button) {
            last = nullptr;
            chainWalked = false;
        }
        AddChainRule(layout, set, last, button);
        if (!last)
            memo.chain.clear();
        memo.chain.push_back(button);
        // Chain and rule count are carried forward together. With the old count ChainOfSet would
        // see a difference and walk the whole chain again for each button that is restored.
        memo.rules = layout->GetRuleCount(set);
        if (set == shown)
            above = last;
    }
    if (!chainWalked)
        ForgetChains(); // the chain led back to the new button: walk it again next time
    layout->SelectLayoutSet(shown);
    // A button added at the end of the chain moves no other: only its own rule is applied, it
    // goes below the button before it in the set in use with that one's size.
    RECT place{kButtonGap, kButtonGap, kButtonGap + 126, kButtonGap + 22};
    // With nothing above, the place stays 126 by 22 pixels at the gap's distance from the corner.
    // Otherwise the upper button's rectangle is shifted by its own height and the gap, so one of
    // 22 pixels moves down by 22 plus the gap.
    if (above && above->GetSafeHwnd()) {
        ::GetWindowRect(above->GetSafeHwnd(), &place);
        ::MapWindowPoints(nullptr, ::GetParent(above->GetSafeHwnd()), reinterpret_cast<POINT*>(&place), 2);
        ::OffsetRect(&place, 0, place.bottom - place.top + kButtonGap);
    }
    button->MoveWindow(&place, FALSE);
    button->Invalidate(FALSE);
    ScrollToolBarTo(0); // the bar shows its first buttons again
    bar->LayoutButtons();

    ExplorerPageInfo page = info;
    // RenumberUserButtons gives a number only to entries that carry this bar's name.
    page.extra = m_toolBarName;
    Pages()[name] = page;
    // The chain just extended saves another walk, unless it was dropped above.
    if (chainWalked && size_t(shown) < m_chains.size())
        RenumberUserButtons(m_chains[size_t(shown)].chain);
    else
        RenumberUserButtons();
    // Saved after the numbering, so that the record gets the new numbers.
    SaveState();
    return true;
}

// Takes the button out of the layout's chains before the control goes, so that no rule is left
// pointing at it. Names that are not a user button's are ignored, so page buttons cannot be
// removed this way.
void CExplorerConfigZezaHRTQ::RemoveUserButton(const std::string& name) {
    CWOX_ToolBar* bar = GetPageWindow();
    CWOXLayoutManager* layout = BarLayout(bar);
    CWnd* button = bar && IsUserButtonName(name) ? bar->GetControlByName(name.c_str()) : nullptr;
    if (!layout || !button)
        return;
    // The remembered chains still hold this button's pointer.
    ForgetChains();
    explorerv3::TakeOutOfChains(layout, button);
    layout->ApplyLayout();
    // The button may be the one whose menu is being answered: it goes once the message is done.
    button->ShowWindow(SW_HIDE);
    bar->RemoveButton(name.c_str(), true);
    Pages().erase(name);
    // The active button must not name one that is gone, as SaveState looks its page up to decide
    // whether to keep it.
    if (m_activeButton == name)
        m_activeButton.clear();
    ScrollToolBarTo(0);
    bar->LayoutButtons();
    RenumberUserButtons();
    SaveState();
}

// Exchanges the button with its neighbour on the chain, towards the start or away from it. The
// result tells whether anything moved; the layout, the numbers and the record are brought up to
// date in either case.
bool CExplorerConfigZezaHRTQ::MoveUserButton(const std::string& name, bool towardsStart) {
    CWOX_ToolBar* bar = GetPageWindow();
    CWOXLayoutManager* layout = BarLayout(bar);
    CWnd* button = bar && IsUserButtonName(name) ? bar->GetControlByName(name.c_str()) : nullptr;
    if (!layout || !button)
        return false;
    ForgetChains();
    // The page buttons keep their places above the user's own.
    const bool moved = explorerv3::ExchangeOnChains(layout, button, towardsStart, [&](CWnd* other) {
        // On the way up the exchange is allowed only with another user button; on the way down any
        // neighbour will do.
        return !towardsStart || IsUserButtonName(BarControlName(other));
    });
    // Whatever happened, the layout set in use is the one selected and laid out.
    layout->ApplyLayout();
    bar->LayoutButtons();
    bar->InvalidateAll();
    RenumberUserButtons();
    SaveState();
    return moved;
}

// The page entry decides: without one the call fails, while the control on the bar is changed only
// if it is there. The text goes into the tooltip field, which also serves as the button's caption.
bool CExplorerConfigZezaHRTQ::RenameUserButton(const std::string& name, const std::string& text) {
    auto it = Pages().find(name);
    if (!IsUserButtonName(name) || it == Pages().end())
        return false;
    it->second.tooltip = text;
    if (CWOX_UniButton* button = BarButton(name))
        button->SetWindowText(text.c_str());
    SaveState();
    return true;
}

// For callers that have no chain at hand. Without a layout the chain is empty and no number
// changes.
void CExplorerConfigZezaHRTQ::RenumberUserButtons() {
    CWOXLayoutManager* layout = BarLayout(GetPageWindow());
    RenumberUserButtons(layout ? ChainOf(layout) : std::vector<CWnd*>());
}

// Counts down along the chain, so three user buttons get 6666, 6665 and 6664. Going from the
// highest number to the lowest therefore gives the order on the bar, which RestoreUserButtons
// relies on.
void CExplorerConfigZezaHRTQ::RenumberUserButtons(const std::vector<CWnd*>& chain) {
    int number = kFirstUserButtonCommand;
    for (const std::string* control : BarControlNames(chain)) {
        const std::string& name = *control;
        if (!IsUserButtonName(name))
            continue;
        auto it = Pages().find(name);
        if (it != Pages().end() && it->second.extra == m_toolBarName)
            it->second.commandId = number;
        // The number is used up even if the button has no entry of this bar, so the numbers keep
        // to the places in the chain.
        --number;
    }
}

// Only a page with a file list can take a link; there and with a folder given, the new button gets
// the next free name. Otherwise nothing is added and the result is false.
bool CExplorerConfigZezaHRTQ::AddFolderAsUserButton(const std::string& folder, const std::string& text) {
    if (folder.empty() || !IsFileListPage())
        return false;
    ExplorerPageInfo info = explorerv3::FolderLinkPage(folder, text);
    info.extra = m_toolBarName;
    return AddUserButton(NextUserButtonName(), info);
}

// Brings the tab's record up to date and does nothing without one. It also runs in the middle of
// OnMainWindowCreated, through each restored user button, so it must not rely on a finished view.
void CExplorerConfigZezaHRTQ::SaveState() {
    ExplorerPageState* state = GetPageState();
    if (!state)
        return;
    explorerv3::PutUserButtonsForSaving(Pages(), state->userButtons); // it takes the user's own
    // The pressed button is kept while its page is the one shown (the drives' page always).
    if (m_activeButton != "IDC_BUTTON_DRIVES") {
        // The button's location has to equal the current one exactly: after a step from "fs::/v/"
        // into "fs::/v/a" no button is saved as pressed.
        auto page = Pages().find(m_activeButton);
        const std::string shown = page == Pages().end() ? std::string() : page->second.location;
        state->activeButton =
            !m_activeButton.empty() && shown == GetCurrentLocation() ? m_activeButton : std::string();
    } else {
        state->activeButton = m_activeButton;
    }
    // An online album is never where the tab starts.
    if (GetCurrentLocation().compare(0, 4, "oa::") != 0)
        state->lastLocation = GetCurrentLocation();
    state->pageFlag = m_folderTreeShown;
    // The bar's place as last shown (its window may be gone already when the view closes).
    if (m_toolBar)
        state->scrollPosition = m_keptToolBarScrollPos >= 0 ? m_keptToolBarScrollPos : m_toolBarScrollPos;
}

// A press is tried as a command button first and as a page button after that. If no page opens,
// the marks are set again, so that they go on showing the page that is still open.
void CExplorerConfigZezaHRTQ::woxtbButtonPressed(const CWOX_Sender& sender, std::string name, UINT flags,
                                                 const CPoint* point) {
    CExplorerConfigZeza::woxtbButtonPressed(sender, name, flags, point);
    // A bar without outline names no button: the sender's control is looked up in the bar.
    std::string page = name;
    // A name found through the sender wins over the one handed in, which stays in use when the
    // lookup gives nothing.
    if (std::string own = explorerv3::PressedBarButtonName(sender, GetPageWindow()); !own.empty())
        page = own;
    if (RunBarButton(page))
        return;
    if (!PressPageButton(page))
        MarkActiveButton();
}

// rfind with position 0 tests how the name begins, so any name that starts this way runs the
// command, whatever follows. True means the press is answered and no page is to be opened.
bool CExplorerConfigZezaHRTQ::RunBarButton(const std::string& buttonName) {
    if (buttonName.rfind("IDC_BTN_EMBEDDED_BROWSER", 0) == 0)
        OnEmbeddedBrowserButton();
    else if (buttonName.rfind("IDC_BTN_FENMAR", 0) == 0)
        OnPhotoManagerButton();
    else
        return false;
    return true;
}

void CExplorerConfigZezaHRTQ::woxtbButtonReleased(const CWOX_Sender& sender, std::string name, UINT flags,
                                                  const CPoint* point) {
    CExplorerConfigZeza::woxtbButtonReleased(sender, name, flags, point);
    // The release has toggled the button's own mark by now, so the marks are set after the base
    // class has run.
    MarkActiveButton();
}

// The first list that is not the folder tree becomes the active one; lists created later leave it
// in place.
void CExplorerConfigZezaHRTQ::OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) {
    CExplorerConfigZeza::OnFileListCreated(name, list);
    AddToListGroup(0, list);
    if (name == "IDC_WOXTLC1") {
        list->SetViewMode(kViewTree); // the folder tree follows the list, it is never the active one
        return;
    }
    if (!GetActiveFileList())
        SetActiveFileList(list);
}

// Follows the active list alone, so a refill of the folder tree does not change the location. The
// place noted here is also written to the record, where StartLocation looks for it first on most
// tabs.
void CExplorerConfigZezaHRTQ::OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list,
                                                  const std::string& location, int viewMode) {
    CExplorerConfigZeza::OnFileListRefreshed(list, location, viewMode);
    if (list != GetActiveFileList())
        return;
    // A refill after the folder changed on disk names no location: the list stays where it is.
    const std::string place = location.empty() && list ? list->GetCurrentLocation() : location;
    if (place.empty() || IsShownHostFolder(place))
        return; // a host's list filled from its folder: the host's location stays the one shown
    SetCurrentLocation(place);
    if (ExplorerPageState* state = GetPageState())
        state->lastLocation = place;
}

// Fits the controls to the new client size. A size of 0, as a minimized window reports it, is
// passed over, or the controls would shrink to one pixel.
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
        // In a window 400 high, a control with its top at 30 gets 400 - 4 - 30 = 366 pixels. The
        // result turns negative when the window ends before the control begins, so the move below
        // uses at least 1.
        const int width = right ? size.cx - 4 - r.left : r.right - r.left;
        const int height = size.cy - 4 - r.top;
        ::MoveWindow(control, r.left, r.top, width > 1 ? width : 1, height > 1 ? height : 1, TRUE);
    };
    if (CWOX_ToolBar* bar = GetPageWindow()) {
        stretch(bar->GetSafeHwnd(), false);
        // The bar may not reach the stored place at its present size. The wish stays until the
        // position arrived at equals it, and is tried again with each change of size.
        if (m_keptToolBarScrollPos >= 0) {
            ScrollToolBarTo(m_keptToolBarScrollPos);
            if (m_toolBarScrollPos == m_keptToolBarScrollPos)
                m_keptToolBarScrollPos = -1; // reached; a bar still too large keeps it for later
        }
    }
    if (CWOXExplorerWoxtlcFileList* tree = GetFileList("IDC_WOXTLC1"))
        stretch(tree->GetSafeHwnd(), false);
    // The view buttons keep to the right edge, the path box reaches them.
    int viewLeft = -1;
    // Each button is set against the right edge and keeps its top. viewLeft ends as the left edge
    // of the last one found; -1 means there was none, and the path box then keeps its width.
    for (const char* name : {"IDC_BTN_EXPLIST_VIEW", "IDC_BTN_EXPDETAIL_VIEW", "IDC_BTN_EXPTHUMBNAIL_VIEW"}) {
        WOXControlDescription info;
        HWND button = nullptr;
        if (GetMainWindow()->GetDesigner().GetControlInfo(name, &info) != -1 && info.pControl)
            button = info.pControl->GetSafeHwnd();
        if (!button)
            continue;
        RECT r{};
        ::GetWindowRect(button, &r);
        ::MapWindowPoints(nullptr, window->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        viewLeft = size.cx - 4 - (r.right - r.left);
        ::MoveWindow(button, viewLeft, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    WOXControlDescription path;
    // In a window 500 wide with a button of 24, viewLeft is 500 - 4 - 24 = 472, and the path box
    // ends at 468.
    if (viewLeft > 0 && GetMainWindow()->GetDesigner().GetControlInfo("IDC_CBB_EXPPATH", &path) != -1 &&
        path.pControl && path.pControl->GetSafeHwnd()) {
        RECT r{};
        ::GetWindowRect(path.pControl->GetSafeHwnd(), &r);
        ::MapWindowPoints(nullptr, window->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(path.pControl->GetSafeHwnd(), r.left, r.top, std::max<int>(1, viewLeft - 4 - r.left),
                     r.bottom - r.top, TRUE);
    }
    if (CWOXExplorerWoxtlcFileList* list = GetFileList("IDC_WOXTLC2")) {
        // Only a list that is a direct child of the main window is stretched; one that sits in
        // another parent is left alone here.
        if (::GetParent(list->GetSafeHwnd()) == window->GetSafeHwnd())
            stretch(list->GetSafeHwnd(), true);
    }
    PlaceSubWindows(size);
}

void CExplorerConfigZezaHRTQ::woxtbRightButtonDown(const CWOX_Sender& sender, std::string name, UINT flags,
                                                   const CPoint* point) {
    CExplorerConfigZeza::woxtbRightButtonDown(sender, name, flags, point);
    ShowButtonContextMenu(name);
}

// Shows the menu of a named bar button and hands the choice on. An empty name, names that begin
// with the ten characters "BUTTON_NO_" and scheme 4 get no menu.
void CExplorerConfigZezaHRTQ::ShowButtonContextMenu(const std::string& name) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar || name.empty() || name.compare(0, 10, "BUTTON_NO_") == 0 || GetCurrentScheme() == 4)
        return;
    // A link can be added only from a page with a file list, as AddFolderAsUserButton also
    // demands, so the menu is told whether there is one.
    const bool listPage = GetActiveFileList() != nullptr && IsFileListPage();
    const unsigned command = explorerv3::TrackBarButtonMenu(
        name, listPage, GetMainWindow() ? GetMainWindow()->GetSafeHwnd() : bar->GetSafeHwnd());
    HandleButtonCommand(command, name);
}

// The result tells whether the command is known here and not whether it succeeded: moving a button
// that has no neighbour to change with still answers true.
bool CExplorerConfigZezaHRTQ::HandleButtonCommand(unsigned command, const std::string& name) {
    switch (command) {
    case 0:
        return true;
    case 33413:
        // This only starts the editing. The new text arrives later in woxtbLabelEditDone, which
        // renames the button.
        if (IsUserButtonName(name) && GetPageWindow())
            GetPageWindow()->EditButtonLabel(name.c_str());
        return true;
    case 33414:
        RemoveUserButton(name);
        return true;
    case 33418:
        CreateLinkWithDialog();
        return true;
    case 34232:
        MoveUserButton(name, true);
        return true;
    case 34233:
        MoveUserButton(name, false);
        return true;
    case 6372:
        ShowDatabaseSearch();
        return true;
    case 6373:
    case 6374:
        // Both commands start the scanner and differ in the flag, true for 6374, and in the
        // message shown when it does not start.
        if (!StartMediaScanner(command == 6374))
            ShowMessageByID(command == 6374 ? 6419 : 6418, 0);
        return true;
    case 33623:
    case 34375:
    case 33587:
    case 33588:
    case 35111:
        return true; // the shell's properties and path entry are not offered here
    default:
        return false;
    }
}

// The choice starts at the folder the active list shows. An empty answer adds nothing and gives
// false, as does a page without file list.
bool CExplorerConfigZezaHRTQ::CreateLinkWithDialog() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    const std::string folder =
        explorerv3::ChooseLinkFolder(list ? list->GetCurrentLocation() : std::string(),
                                     GetMainWindow() ? GetMainWindow()->GetSafeHwnd() : nullptr);
    return !folder.empty() && AddFolderAsUserButton(folder, "");
}

// The edited control is turned back into its name first. RenameUserButton refuses names that are
// not a user button's, so editing any other label changes neither a page nor the record here.
void CExplorerConfigZezaHRTQ::woxtbLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog,
                                                 CWOX_UniButton* button) {
    CExplorerConfigZeza::woxtbLabelEditDone(sender, dialog, button);
    if (dialog && button)
        RenameUserButton(BarControlName(button), dialog->GetText());
}
