// The explorer's own buttons of the main window, the switch of the lists' context menus, the
// view of the current place, and file lists made at run time and placed in a grid.
#include "ExplorerV3/CExplorerConfigZeza.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerMenuRules.h"
#include "ExplorerV3/ExplorerMenus.h"
#include "ExplorerV3/ExplorerServices.h"
#include "core/TextHelpers.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerViewHandler.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "shell/MainFrameApp.h"
#include "views/DocCommands.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXTLCBaseListbox.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kFindOnlineMediaCommand = 34408;
constexpr UINT kFirstTutorialCommand = 33338;
constexpr UINT kPhotoManagerCommand = 34634;
constexpr int kFolderTypeText = 1765;
constexpr UINT kListMenu = 882;
// DynamicListName appends three digits to this prefix, and AddDynamicList registers its lists with
// the designer under the result.
constexpr const char kDynamicListPrefix[] = "XXX_DYNAMIC_ADDED_WOXTLC_";
// The control whose area the grid of ArrangeDynamicLists is measured against: the percentages in
// its rules refer to it.
constexpr const char kListPlaceholder[] = "IDC_STC_WOXTLC_PLACEHOLDER";

// The explorer's own buttons, in the order the main window's listener is registered with them.
constexpr const char* kOwnButtons[] = {"IDC_BTN_EXPONECLICK",  "IDC_BTN_EXPINTERNET",      "IDC_BTN_EXPONLINE",
                                       "IDC_BTN_EXPADD",       "IDC_BTN_EXPTUTORIAL",      "IDC_BTN_EMBEDDED_BROWSER",
                                       "IDC_BTN_EXPARRANGER",  "IDC_BTN_FENMAR"};

} // namespace

// Each name is looked up separately, so a main window that has only some of these buttons gets
// listeners on those and the rest are passed over. The main window's controls have to exist before
// the call.
void CExplorerConfigZeza::ListenToOwnButtons() {
    for (const char* name : kOwnButtons)
        if (auto* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(GetMainWindow(), name))
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
}

void CExplorerConfigZeza::OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    // The static cast only names the base type of the sender's owner; the dynamic cast then finds
    // out whether it is a button and gives null for other controls.
    auto* button = dynamic_cast<CWOX_UniButton*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()));
    const std::string name = button && GetMainWindow() ? ControlNameOf(button) : std::string();
    // An owner that is no button, or a missing main window, arrives here with an empty name. The
    // button is dereferenced further down, so an empty name has to keep mapping to kButtonBase.
    if (ExplorerButtonOperationOf(name) == kButtonBase) {
        CWOXExplorerConfig::OnLButtonUp(sender, flags, point);
        return;
    }
    if (button->IsOnButton(point)) // a release beside the button is no click
        RunExplorerButton(name);
}

// True says that the name belongs to one of the explorer's own buttons, not that its action had an
// effect; false leaves the name to the caller.
bool CExplorerConfigZeza::RunExplorerButton(const std::string& controlName) {
    switch (ExplorerButtonOperationOf(controlName)) {
    case kButtonInternet:
        OnInternetButton();
        return true;
    case kButtonOnline:
        OnOnlineButton();
        return true;
    case kButtonAdd:
        OnAddButton();
        return true;
    case kButtonOneClick:
        OnOneClickButton();
        return true;
    case kButtonTutorial:
        OnTutorialButton();
        return true;
    case kButtonEmbeddedBrowser:
        OnEmbeddedBrowserButton();
        return true;
    case kButtonArranger:
        OnArrangerButton();
        return true;
    case kButtonPhotoManager:
        OnPhotoManagerButton();
        return true;
    case kButtonBase:
        break;
    }
    return false;
}

void CExplorerConfigZeza::OnInternetButton() {
    // The entry is empty until its owner registers it, so it is tested at each click and its
    // absence is noted instead of called.
    if (void (*open)() = ExplorerServices().openInternetPage)
        open();
    else
        NoteAbsentNeighbour("internet page", 0);
}

void CExplorerConfigZeza::OnOnlineButton() {
    PostToMainFrame(WM_COMMAND, kFindOnlineMediaCommand, 0);
}

void CExplorerConfigZeza::OnTutorialButton() {
    PostToMainFrame(WM_COMMAND, kFirstTutorialCommand, 0);
}

void CExplorerConfigZeza::OnEmbeddedBrowserButton() {
    ExplorerOpenOnlineCatalogue();
}

void CExplorerConfigZeza::OnPhotoManagerButton() {
    PostToMainFrame(WM_COMMAND, kPhotoManagerCommand, 0);
}

// FALSE is returned for a sender that is not among this configuration's file lists and while
// EnableContextMenus has switched the menus off.
BOOL CExplorerConfigZeza::OnContextMenu(const CWOX_Sender& sender, POINT point) {
    auto* list = dynamic_cast<CWOXExplorerWoxtlcFileList*>(static_cast<CWOX_WOXTLCBaseListbox*>(sender.GetOwner()));
    const std::vector<CWOXExplorerWoxtlcFileList*>& lists = GetFileLists();
    if (!list || std::find(lists.begin(), lists.end(), list) == lists.end() || !ContextMenusEnabled())
        return FALSE;
    OnFileListFocused(list); // the commands act on the list clicked (a folder tree stays passive)
    // A command of 0 means that the menu was dismissed or could not be loaded. The event still
    // counts as handled.
    if (const unsigned command = ShowListMenu(point))
        HandleListCommand(command);
    return TRUE;
}

void CExplorerConfigZeza::PrepareListMenu(HMENU popup) {
    const explorerv3::ExplorerMenuContext context = MenuContext();
    for (int i = 0, count = ::GetMenuItemCount(popup); i < count; ++i) {
        const UINT command = ::GetMenuItemID(popup, i);
        // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu; neither
        // has a command whose state could be set.
        if (command == 0 || command == UINT(-1))
            continue;
        const uint32_t state = explorerv3::ExplorerMenuItemState(command, context);
        // The state has two bits per property: one says whether the rules decide it at all, the
        // other gives the value. An item without kMenuSetEnabled therefore keeps the enabling its
        // menu resource gave it, and the check mark works the same way.
        if (state & explorerv3::kMenuSetEnabled)
            ::EnableMenuItem(popup, command, MF_BYCOMMAND | ((state & explorerv3::kMenuEnabled) ? MF_ENABLED : MF_GRAYED));
        if (state & explorerv3::kMenuSetCheck)
            ::CheckMenuItem(popup, command,
                            MF_BYCOMMAND | ((state & explorerv3::kMenuChecked) ? MF_CHECKED : MF_UNCHECKED));
    }
}

unsigned CExplorerConfigZeza::ShowListMenu(POINT screen) {
    // The initialiser of a static local runs once, on the first call, and the comma expression
    // registers the menus there. It has to stay ahead of LoadMenuA.
    static const bool registered = (RegisterExplorerMenus(), true); // also on screens without the layout window
    (void)registered;
    CWOXExplorerMainWindow* main = GetMainWindow();
    HMENU menu = main && main->GetSafeHwnd() ? ::LoadMenuA(nullptr, MAKEINTRESOURCEA(kListMenu)) : nullptr;
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    unsigned command = 0;
    if (popup) {
        PrepareListMenu(popup);
        // With TPM_RETURNCMD the chosen id comes back as the result and no WM_COMMAND is sent for
        // it, which is why OnContextMenu passes it on itself.
        command = unsigned(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, screen.x, screen.y,
                                            0, main->GetSafeHwnd(), nullptr));
    }
    // Destroying the loaded menu destroys its submenus too, so popup must not be destroyed
    // separately.
    if (menu)
        ::DestroyMenu(menu);
    return command;
}

// Returns the setting before the call, so a caller can switch the menus off for a while and hand
// the result back later to restore it.
bool CExplorerConfigZeza::EnableContextMenus(bool enable) {
    const bool wasOn = !m_contextMenusOff;
    m_contextMenusOff = !enable;
    return wasOn;
}

void CExplorerConfigZeza::EndListProgress() {
    if (void (*end)() = ExplorerServices().progressEnd)
        end();
}

void CExplorerConfigZeza::GetFolderTypeText(std::string* text) const {
    if (!text)
        return;
    const char* loaded = LoadResString(kFolderTypeText);
    *text = loaded ? loaded : "";
}

// Works out the view for the active list's location through the virtual GetViewForPath, so a
// derived screen can decide differently. The result is -1 without a view handler, an active list
// or a location.
int CExplorerConfigZeza::ApplyViewOfCurrentLocation() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!GetViewHandler() || !list)
        return -1;
    std::string location = list->GetCurrentLocation();
    if (location.empty())
        return -1;
    // "fs::C:\Media" has its first colon at index 2 and becomes "C:\Media"; a plain "C:\Media" has
    // it at index 1 and stays whole.
    if (location.find(':') == 2) // a two-letter scheme "xx::"
        location.erase(0, 4);
    return GetViewForPath(location);
}

// ---- the window of the page buttons ----

std::vector<CWOX_ToolBar*> CExplorerConfigZeza::GetPageControlWindows() const {
    if (CWOX_ToolBar* bar = GetPageWindow())
        return {bar};
    return {};
}

// Searches the page windows in the order GetPageControlWindows gives them and stops at the first
// that knows the name, so that order decides between equal names. The window is cleared first and
// stays null when nothing is found.
int CExplorerConfigZeza::GetPageControlInfo(const std::string& name, WOXControlDescription* info, CWnd** window) {
    if (window)
        *window = nullptr;
    if (name.empty())
        return -1;
    for (CWOX_ToolBar* bar : GetPageControlWindows())
        if (const int index = bar ? bar->GetDesigner().GetControlInfo(name.c_str(), info) : -1; index != -1) {
            if (window)
                *window = bar;
            return index;
        }
    return -1;
}

CWnd* CExplorerConfigZeza::GetPageControl(const std::string& name, CWnd** window) {
    WOXControlDescription info;
    CWnd* holder = nullptr;
    // A description without a control object counts as not found, and its window is then withheld
    // as well. The description is read only after a successful lookup, as it may be unfilled
    // otherwise.
    CWnd* control = GetPageControlInfo(name, &info, &holder) != -1 ? info.pControl : nullptr;
    if (window)
        *window = control ? holder : nullptr;
    return control;
}

int CExplorerConfigZeza::GetPageControlId(const std::string& name, CWnd** window) {
    CWnd* control = GetPageControl(name, window);
    // The id is asked of the window, so a control whose window does not exist yet gives -1,
    // although the window argument has then already been set to its holder.
    return control && control->GetSafeHwnd() ? control->GetDlgCtrlID() : -1;
}

// The view id is ignored here; it matters to screens with several tool bars, which override this
// method.
bool CExplorerConfigZeza::CheckRememberedButton(int) {
    if (m_rememberedButton.empty())
        return false;
    auto* button = dynamic_cast<CWOX_UniButton*>(GetPageControl(m_rememberedButton, nullptr));
    if (!button)
        return false;
    button->SetCheck(TRUE, TRUE);
    return true;
}

// ---- file lists made at run time ----

std::string CExplorerConfigZeza::DynamicListName(int index) {
    // The preset digits remain for an index outside 0 to 999, which keeps the name at three
    // digits. Index 7 gives "XXX_DYNAMIC_ADDED_WOXTLC_007".
    char digits[8] = "000";
    if (index >= 0 && index < 1000)
        std::snprintf(digits, sizeof digits, "%03d", index);
    return kDynamicListPrefix + std::string(digits);
}

bool CExplorerConfigZeza::AddDynamicList(int count) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    int first = 0;
    // Counts all file lists present, not just those made at run time, and numbering goes on from
    // there: with two lists, a count of 3 makes the names ending in 002, 003 and 004.
    while (GetFileListAt(first))
        ++first;
    for (int i = 0; i < count; ++i) {
        const std::string name = DynamicListName(first + i);
        CWOXExplorerWoxtlcFileList* list = nullptr;
        HWND window = nullptr;
        UINT id = 0;
        if (!CreateFileList(name, &list) || !list)
            continue;
        if (!main || !CreateFileListWindow(name, &window, &id, GetLastListTemplateName(), nullptr)) {
            DestroyFileList(name); // no list without its window
            continue;
        }
        // The designer must know the list by name, because RemoveDynamicLists gets from a rule's
        // control back to its list through that name. The rectangle is empty since the layout
        // rules give the place.
        main->GetDesigner().RegisterOutsideControl(list, "unknown", name.c_str(), "", RECT{0, 0, 0, 0}, window);
    }
    return true;
}

// Takes out layout rules only; the lists and their windows stay, and the layout is not applied
// again here.
bool CExplorerConfigZeza::RemoveDynamicLists() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWOXLayoutManager* layout = main ? main->GetDesigner().GetLayoutManager() : nullptr;
    if (!layout)
        return false;
    const CWOX_BeautyDialogDesigner& designer = main->GetDesigner();
    // Each pass reads the first set from its start and takes the first rule placing a list out of
    // the current set; a rule the current set does not hold is passed over, so that the passes end.
    for (bool removed = true; removed;) {
        removed = false;
        WOXLayoutRule rule;
        for (int i = 0; !removed && layout->ReadRule(0, i, rule); ++i) {
            int index = 0;
            // The position i counts within set 0, while RemoveRule needs the position FindRule
            // reports, so i must not be passed to it. The tests run left to right, and a rule is
            // removed only if its control is a file list and FindRule succeeded.
            removed = GetFileList(designer.GetNameOfControl(rule.pControl)) &&
                      layout->FindRule(rule.pControl, rule.pReference, index) && layout->RemoveRule(index);
        }
    }
    return true;
}

// Fills the grid row by row from the file lists in index order. It only adds rules, so rules from
// an earlier arrangement stay unless they were taken out before.
bool CExplorerConfigZeza::ArrangeDynamicLists(int columns, int rows) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWOXLayoutManager* layout = main ? main->GetDesigner().GetLayoutManager() : nullptr;
    if (!layout || columns < 1 || rows < 1)
        return false;
    std::vector<CWOXExplorerWoxtlcFileList*> lists;
    for (int i = 0; CWOXExplorerWoxtlcFileList* list = GetFileListAt(i); ++i)
        lists.push_back(list);
    // Every cell needs a list; with too few, nothing has been changed yet. Surplus lists are
    // allowed and handled after the grid.
    if (lists.size() < size_t(columns) * size_t(rows))
        return false;
    // The cell's size in percent, kept in single precision; every corner truncated to a whole
    // percent (three columns: 0, 33, 66, 99).
    const float width = float(100.0 / columns), height = float(100.0 / rows);
    auto corner = [](int index, float size) { return int(double(index) * double(size)); };
    CWnd* placeholder = explorerv3::MainWindowControl(main, kListPlaceholder);
    const int set = layout->GetCurrentLayoutSet();
    const UINT horizontal = WOXGUI_PERCENT_WIDTH, vertical = WOXGUI_PERCENT_HEIGHT;
    const DWORD mode = WOXGUI_SIZEX | WOXGUI_SIZEY;
    size_t next = 0;
    // In a grid of 2 columns and 2 rows, the third list (index 2) lands in row 1, column 0, with
    // the corners 0, 50 and 50, 100. Neighbouring cells compute their common edge from the same
    // index, so truncation leaves no gap or overlap between them.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column, ++next)
            layout->AddRule(set, placeholder, lists[next], horizontal, vertical, horizontal, vertical, mode,
                            corner(column, width), corner(row, height), corner(column + 1, width),
                            corner(row + 1, height));
    // Lists beyond the grid get a rectangle with all corners at 0 percent and so take up no room:
    // with five lists in a 2 by 2 grid, this is the fifth.
    for (; next < lists.size(); ++next)
        layout->AddRule(set, placeholder, lists[next], horizontal, vertical, horizontal, vertical, mode, 0, 0, 0, 0);
    layout->ApplyLayout();
    return true;
}
