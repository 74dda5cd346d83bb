// The configuration's own state and its neutral hooks.
#include "explorer/engine/CWOXExplorerConfig.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/CWOXExplorerViewHandler.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXLibraryFunctions.h"
#include "WOXTLCView.h"
#include "WOXToolBar.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/ExplorerSortOrder.h"

#include <dbt.h>
#include <win32/changenotify.h>

#include <algorithm>
#include <chrono>

// Runs one explorer: builds its main window from a description, finds its file lists by name,
// keeps groups of path histories in step and refreshes lists when watched folders change. While
// the description loads, the designer asks first for a control's object and then for its window,
// and the two steps meet in the list map. A history's move spreads through MoveGroups, while
// OnPathChanged records the group's path. A timer polls the change handles and passes signalled
// folders to RefreshFileList. Groups, map and vector hold plain list pointers, so
// UnregisterFileList must run while the list and its history still exist.
CWOXExplorerConfig::CWOXExplorerConfig()
    : m_pFolderScanner(std::make_unique<CWOXWin32FolderScanner>()),
      m_pViewHandler(std::make_unique<CWOXExplorerViewHandler>()),
      m_pFactory(std::make_unique<CWOXExplorerScannerFactory>(this)) {}

// The window goes first, while the scanner, view handler and factory are still there for whatever
// its teardown calls. StopFolderWatch then takes this object out of WatchTimers; without that a
// later tick would reach a destroyed configuration. Virtual calls made from here run this class's
// versions, since a derived part is already gone.
CWOXExplorerConfig::~CWOXExplorerConfig() {
    DestroyMainWindow();
    StopFolderWatch();
    m_pFolderScanner.reset();
    m_pViewHandler.reset();
    m_pTranslation.reset();
    m_pFactory.reset();
}

namespace {

// Asks its configuration's TranslatePath.
class CWOXExplorerSubPathTranslationHandler : public CWOXExplorerAbstractTranslationHandler {
public:
    explicit CWOXExplorerSubPathTranslationHandler(CWOXExplorerConfig* config) : m_pConfig(config) {}
    BOOL Translate(const std::string& path, std::string* text) override {
        return m_pConfig ? m_pConfig->TranslatePath(path, text) : FALSE;
    }

private:
    // Not owned. The handler goes to the caller of CreateTranslationHandler, so it must not be
    // asked again once the configuration is destroyed.
    CWOXExplorerConfig* m_pConfig;
};

} // namespace

BOOL CWOXExplorerConfig::TranslatePath(const std::string&, std::string*) {
    return FALSE;
}

CWOXExplorerAbstractTranslationHandler* CWOXExplorerConfig::CreateTranslationHandler(int kind) {
    return kind == 1 ? new CWOXExplorerSubPathTranslationHandler(this) : nullptr;
}

BOOL CWOXExplorerConfig::MakeDisplayPath(std::string* path) {
    return MakeExplorerDisplayPath(path);
}

// The result is the new group's index, 0 for the first. Groups are only ever appended, so an index
// stays good for the life of the configuration.
int CWOXExplorerConfig::AddListGroup() {
    m_groups.emplace_back();
    return static_cast<int>(m_groups.size()) - 1;
}

BOOL CWOXExplorerConfig::AddToListGroup(int group, CWOXExplorerPathHistory* history) {
    if (group < 0 || group >= GetListGroupCount() || !history)
        return FALSE;
    std::vector<CWOXExplorerPathHistory*>& members = m_groups[static_cast<size_t>(group)].members;
    if (std::find(members.begin(), members.end(), history) == members.end())
        members.push_back(history);
    history->AddListener(static_cast<CWOXExplorerPathHistoryListener*>(this));
    return TRUE;
}

// The list's history joins first, and that call also checks the index; if it fails, the list is
// not stored either. Members decide who moves together, while lists are what SetGroupRefreshing
// and RestoreGroupPaths work on.
BOOL CWOXExplorerConfig::AddToListGroup(int group, CWOXExplorerWoxtlcFileList* list) {
    if (!list || !AddToListGroup(group, list->GetPathHistory()))
        return FALSE;
    std::vector<CWOXExplorerWoxtlcFileList*>& lists = m_groups[static_cast<size_t>(group)].lists;
    if (std::find(lists.begin(), lists.end(), list) == lists.end())
        lists.push_back(list);
    return TRUE;
}

// The search ends at the first group holding the list, even if a later group holds it too. TRUE
// means such a group was found, not that it contains a tree whose flag was set.
BOOL CWOXExplorerConfig::SetGroupRefreshing(CWOXExplorerWoxtlcFileList* list, BOOL follow) {
    if (!list)
        return FALSE;
    for (ListGroup& group : m_groups) {
        if (std::find(group.lists.begin(), group.lists.end(), list) == group.lists.end())
            continue;
        for (CWOXExplorerWoxtlcFileList* member : group.lists)
            if (member->GetViewMode() == kViewTree)
                member->SetFollowFlag(follow);
        return TRUE;
    }
    return FALSE;
}

// The copied groups hold plain pointers, so each list is looked up in m_fileLists before use: one
// destroyed by an earlier step of the walk is skipped. Groups that have no path yet are passed
// over, and the answer is TRUE even when nothing moved.
BOOL CWOXExplorerConfig::RestoreGroupPaths() {
    // A list sent somewhere moves its group: walk copies of what the walk may change.
    const std::vector<ListGroup> groups = m_groups;
    for (const ListGroup& group : groups) {
        if (group.path.empty())
            continue;
        for (CWOXExplorerWoxtlcFileList* list : group.lists)
            if (std::find(m_fileLists.begin(), m_fileLists.end(), list) != m_fileLists.end())
                list->SetExplorerListFolder(group.path);
    }
    return TRUE;
}

// An index out of range and a group that has not been given a path both answer with an empty
// string.
std::string CWOXExplorerConfig::GetListGroupPath(int group) const {
    if (group < 0 || group >= GetListGroupCount())
        return std::string();
    return m_groups[static_cast<size_t>(group)].path;
}

// Repeats a member's move on the other members of every group that holds it; the followers'
// own events do not start another move.
template <class Step> void CWOXExplorerConfig::MoveGroups(CWOX_Sender* sender, Step&& step) {
    // While a move is being repeated, the followers raise the same events and come back here; the
    // flag makes those calls return at once. Without it two members of one group would keep moving
    // each other. It also means a follower's membership in a further group does not carry the move
    // on to that group.
    if (m_groupSync || !sender)
        return;
    m_groupSync = true;
    // The owner serves only as an address to look for among the members. A sender that is no
    // history matches nothing, and no group moves.
    const auto* moved = static_cast<const CWOXExplorerPathHistory*>(sender->GetOwner());
    for (ListGroup& group : m_groups) {
        if (std::find(group.members.begin(), group.members.end(), moved) == group.members.end())
            continue;
        for (CWOXExplorerPathHistory* other : group.members)
            if (other != moved)
                step(other);
    }
    m_groupSync = false;
}

// The text is copied once before the walk, so each follower gets the same place even if the first
// navigation changes the buffer behind the pointer. A null path is passed on as an empty one.
void CWOXExplorerConfig::OnHistoryNavigated(CWOX_Sender* sender, const char* path) {
    const std::string place = path ? path : "";
    MoveGroups(sender, [&](CWOXExplorerPathHistory* other) { other->Navigate(place, GetScannerFactory()); });
}

void CWOXExplorerConfig::OnHistoryPositionChanged(CWOX_Sender* sender, int age) {
    MoveGroups(sender, [&](CWOXExplorerPathHistory* other) { other->SetPosition(age); });
}

void CWOXExplorerConfig::OnPathChanged(CWOX_Sender* sender, const std::string& path) {
    // The listeners are told before the group paths are written, so a listener that asks
    // GetListGroupPath during this call still gets the previous place. They are told even when the
    // sender is null.
    FireConfigPathChanged(sender, path.c_str());
    if (!sender)
        return;
    // A history or a file list of a group sets the group's path. The other lists follow through
    // their histories, once.
    const void* owner = sender->GetOwner();
    for (ListGroup& group : m_groups)
        if (std::find(group.members.begin(), group.members.end(), owner) != group.members.end() ||
            std::find(group.lists.begin(), group.lists.end(), owner) != group.lists.end())
            group.path = path;
}

// An existing filter is overwritten in place rather than replaced, so a pointer obtained earlier
// from FindFolderFilter stays valid and shows the new settings. The address check covers a caller
// who passes back the very filter the map holds.
BOOL CWOXExplorerConfig::SetFolderFilter(const std::string& path, const CWOXFolderScannerFilter& filter) {
    std::unique_ptr<CWOXFolderScannerFilter>& slot = m_folderFilters[path];
    if (!slot)
        slot = std::make_unique<CWOXFolderScannerFilter>();
    if (slot.get() != &filter)
        *slot = filter;
    return TRUE;
}

CWOXFolderScannerFilter* CWOXExplorerConfig::FindFolderFilter(const std::string& path) {
    if (auto it = m_folderFilters.find(path); it != m_folderFilters.end())
        return it->second.get();
    // The prefix test is plain text comparison in key order, and a shorter key sorts before a
    // longer one that starts with it. With the keys "fs::C:" and "fs::C:\Data", the path
    // "fs::C:\Data\Old" gets the filter of "fs::C:", while the path "fs::C:\Data" has already been
    // answered by the exact lookup.
    for (auto& [key, filter] : m_folderFilters)
        if (path.compare(0, key.size(), key) == 0)
            return filter.get();
    return nullptr;
}

int CWOXExplorerConfig::GetViewForPath(const std::string& location) {
    return m_pViewHandler ? m_pViewHandler->GetView(location) : 0;
}

BOOL CWOXExplorerConfig::GetRootName(std::string* name) const {
    if (name)
        *name = "Root";
    return TRUE;
}

BOOL CWOXExplorerConfig::PrepareFillLocation(const std::string&, std::string*) {
    return FALSE;
}

void CWOXExplorerConfig::GetFolderTypeText(std::string* text) const {
    if (text)
        text->clear();
}

// The direction has no influence on the result here; it is passed so that an override can use it.
int CWOXExplorerConfig::CompareEntries(const CWOXExplorerFileEntry* a, const std::string& displayA,
                                       const CWOXExplorerFileEntry* b, const std::string& displayB,
                                       int column, int direction, int nameMode) {
    (void)direction;
    return explorer::CompareExplorerEntries(a, displayA, b, displayB, column, nameMode);
}

CWOXExplorerWoxtlcFileEntry* CWOXExplorerConfig::CreateListEntry(const std::string&,
                                                                 CWOXExplorerFileEntry* entry,
                                                                 CWOXExplorerWoxtlcFileList* list) {
    if (entry && list && entry->IsFolder() && list->GetViewMode() == 4)
        entry->SetChildState(1);
    return new CWOXExplorerWoxtlcFileEntry(this, list, entry);
}

void CWOXExplorerConfig::SetupFileListColumns(CWOXExplorerWoxtlcFileList* list) {
    // The three strings run in parallel, matched by position: column 4 is 200 wide and titled
    // "Name", column 2 is 50 wide and titled "Typ". Adding or removing a column means changing all
    // three at the same place.
    if (CWOX_WOXTLCView* view = list ? list->GetView() : nullptr)
        view->SetColumns("0,4,2,5,6", "0,200,50,100,200", "\"\",\"Name\",\"Typ\",\"Größe\",\"geändert am\"");
}

BOOL CWOXExplorerConfig::GetListEntryText(CWOXExplorerWoxtlcFileEntry*, std::string*) {
    return FALSE;
}

// With the list as the sender's owner, OnPathChanged finds it among a group's lists and stores the
// path as that group's path. The sender lives on the stack, so a listener must not keep its
// address.
BOOL CWOXExplorerConfig::NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) {
    CWOX_Sender sender(list, 0);
    OnPathChanged(&sender, path);
    return TRUE;
}

BOOL CWOXExplorerConfig::SetActiveFileList(CWOXExplorerWoxtlcFileList* list) {
    if (list == m_pActiveList)
        return FALSE;
    m_pActiveList = list;
    if (list)
        if (const CWOXExplorerFileEntry* current = list->GetPathHistory()->GetCurrentEntry()) {
            // The sender is the configuration itself, which is a member of no group. Activating a
            // list therefore announces its current place to the listeners but leaves the group
            // paths as they are.
            CWOX_Sender sender(this, 0);
            OnPathChanged(&sender, current->GetLocation());
        }
    return TRUE;
}

IScanner* CWOXExplorerConfig::CreateDiscScanner(const std::string&) {
    return nullptr;
}

BOOL CWOXExplorerConfig::IsDiscLocation(const std::string&, BOOL) {
    return FALSE;
}

namespace {

// The configurations whose watch timer runs, by timer id (all on the GUI thread).
std::map<UINT_PTR, CWOXExplorerConfig*>& WatchTimers() {
    static std::map<UINT_PTR, CWOXExplorerConfig*> timers;
    return timers;
}

// A timer made without a window gives its callback only the id, so the map leads back to the
// configuration. An id that has been erased is ignored, which covers a tick arriving after the
// watch was stopped.
void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = WatchTimers().find(id);
    if (it != WatchTimers().end())
        it->second->OnFolderWatchTick();
}

} // namespace

// TRUE says that the timer runs, not that the folder is watched: a place outside the file system,
// or a folder that cannot be opened, adds no handle and still gives TRUE. With keep FALSE the old
// handles are closed before anything new is tried, so they are gone in those cases too.
BOOL CWOXExplorerConfig::WatchFolder(const std::string& pathIn, BOOL keep) {
    if (!keep) {
        for (auto& [handle, path] : m_notifications)
            FindCloseChangeNotification(handle);
        m_notifications.clear();
    }
    const int scheme = explorer::SchemeOf(pathIn);
    std::string path = pathIn;
    const char separator = (scheme == kSchemeDatabase || scheme == kSchemeAlbum || scheme == kSchemeDisc)
                               ? '\n'
                               : explorer::kPathSeparator;
    if (path.empty() || path.back() != separator)
        path += separator;
    // Strips the scheme prefix for the Windows call. In "fs::C:\Data" the first colon is at index
    // 2, so the text from index 4 on, "C:\Data", is used; in "C:\Data" the first colon is at index
    // 1 and the path stays whole.
    const std::string folder = path.find(':') == 2 ? path.substr(4) : path;
    // Only file-system folders can be watched; the other places give no handle.
    if (scheme == kSchemeNone || scheme == kSchemeFileSystem) {
        // The handle is signalled when a file or folder anywhere below is created, deleted or
        // renamed. A change to a file's contents alone does not signal it, because only the two
        // name filters are set.
        HANDLE handle = FindFirstChangeNotificationA(folder.c_str(), TRUE,
                                                     FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME);
        if (handle != INVALID_HANDLE_VALUE)
            m_notifications[handle] = scheme == kSchemeNone ? "fs::" + path : path;
    }
    // One timer serves all watches, so later calls find it running and add only their handle.
    // Windows chooses the id because there is no window, and the ticks arrive through the message
    // loop of the thread that made the timer.
    if (!m_watchTimer) {
        m_watchTimer = SetTimer(nullptr, 0, 1000, OnWatchTimer);
        if (!m_watchTimer)
            return FALSE;
        WatchTimers()[m_watchTimer] = this;
    }
    return TRUE;
}

// A failed close does not end the loop; the remaining handles are still closed and the failure is
// only reported. The timer is also taken out of WatchTimers, and setting the id to 0 lets the next
// WatchFolder start a new one. A pause set by SuspendFolderWatch stays in force.
BOOL CWOXExplorerConfig::StopFolderWatch() {
    BOOL allClosed = TRUE;
    for (auto& [handle, path] : m_notifications)
        if (!FindCloseChangeNotification(handle))
            allClosed = FALSE;
    m_notifications.clear();
    if (m_watchTimer) {
        KillTimer(nullptr, m_watchTimer);
        WatchTimers().erase(m_watchTimer);
        m_watchTimer = 0;
    }
    return allClosed;
}

BOOL CWOXExplorerConfig::SuspendFolderWatch(BOOL suspend) {
    const BOOL previous = IsFolderWatchSuspended();
    m_watchSuspended = suspend != FALSE;
    return previous;
}

std::vector<std::string> CWOXExplorerConfig::GetWatchedLocations() const {
    std::vector<std::string> out;
    for (const auto& [handle, path] : m_notifications)
        out.push_back(path);
    return out;
}

void CWOXExplorerConfig::OnFolderWatchTick() {
    // During a pause the handles are neither read nor re-armed. One that was signalled meanwhile
    // stays signalled, so the first tick after the pause still sees the change.
    if (m_watchSuspended)
        return;
    // A refresh may change the watches: walk a copy.
    const std::map<HANDLE, std::string> watches = m_notifications;
    for (const auto& [handle, path] : watches) {
        // A refresh earlier in this walk may have closed the handle, so it must still be in the
        // live map before it is waited on. The timeout of 0 makes this a mere look that does not
        // block the GUI.
        if (!m_notifications.count(handle) || WaitForSingleObject(handle, 0) != WAIT_OBJECT_0)
            continue;
        // Re-arming comes before the refresh: a change made while the lists are being refilled
        // then signals the handle again and is seen on the next tick.
        FindNextChangeNotification(handle);
        const std::vector<CWOXExplorerWoxtlcFileList*> lists = m_fileLists;
        for (CWOXExplorerWoxtlcFileList* list : lists)
            if (std::find(m_fileLists.begin(), m_fileLists.end(), list) != m_fileLists.end())
                RefreshFileList(list, path);
    }
}

// Trees and flat lists take different ways. A tree refreshes only the top-level line that holds
// the changed folder and is not throttled; another list ignores the path and refills its whole
// current folder.
BOOL CWOXExplorerConfig::RefreshFileList(CWOXExplorerWoxtlcFileList* list, const std::string& path) {
    if (!list)
        return FALSE;
    if (list->GetViewMode() == kViewTree) {
        // The drive line holding the changed folder is brought up to date, and with it every
        // open line below it.
        CWOX_WOXTLCViewItem* root = list->GetTopItem();
        const std::string changed = explorer::CompleteLocation(path);
        CWOX_WOXTLCViewItem* drive = nullptr;
        size_t longest = 0;
        for (CWOX_WOXTLCViewItem* line = root ? list->GetFirstChildItem(root) : nullptr; line;
             line = list->GetNextSiblingItem(line)) {
            const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(line);
            const std::string at = entry ? explorer::CompleteLocation(entry->GetLocation()) : std::string();
            // Picks the top-level line whose completed location is the longest beginning of the
            // changed path. For a change in "fs::C:\Data\", a line at "fs::C:\" matches with
            // length 7 and one at "fs::D:\" does not. On equal lengths the earlier line stays, and
            // lines without an entry are skipped.
            if (!at.empty() && changed.compare(0, at.size(), at) == 0 && at.size() > longest) {
                drive = line;
                longest = at.size();
            }
        }
        if (!drive)
            return FALSE;
        // The entry cannot be null here, because a line becomes the drive only after its entry
        // gave a location that is not empty.
        const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(drive);
        if (list->RefreshItem(drive, entry->GetLocation()))
            OnFileListRefreshed(list, std::string(), list->GetViewMode());
        return TRUE;
    }
    // The duration of the last refill is paid off one second per call. After a refill of 2.3
    // seconds the next two calls are skipped (2.3 to 1.3, then 1.3 to 0.3), and the third refills
    // because 0.3 is below 0.5. The count belongs to the configuration, so calls for different
    // lists draw on the same one. A skipped call also answers TRUE.
    if (m_lastRefreshSeconds >= 0.5) {
        m_lastRefreshSeconds -= 1;
        return TRUE;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!list->GetCurrentLocation().empty() && list->RefillList())
        OnFileListRefreshed(list, std::string(), list->GetViewMode());
    m_lastRefreshSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return TRUE;
}

void CWOXExplorerConfig::RegisterFileList(CWOXExplorerWoxtlcFileList* list) {
    if (list && std::find(m_fileLists.begin(), m_fileLists.end(), list) == m_fileLists.end())
        m_fileLists.push_back(list);
}

// Removes every plain pointer the configuration keeps to the list: the vector, the active list,
// the name map and the groups. The list's history leaves the groups as well, since MoveGroups
// would otherwise go on moving it. The history is asked of the list here, so the list must still
// be intact.
void CWOXExplorerConfig::UnregisterFileList(CWOXExplorerWoxtlcFileList* list) {
    m_fileLists.erase(std::remove(m_fileLists.begin(), m_fileLists.end(), list), m_fileLists.end());
    if (m_pActiveList == list)
        m_pActiveList = nullptr;
    for (auto it = m_listMap.begin(); it != m_listMap.end();)
        it = it->second == list ? m_listMap.erase(it) : std::next(it);
    for (ListGroup& group : m_groups) {
        group.lists.erase(std::remove(group.lists.begin(), group.lists.end(), list), group.lists.end());
        if (list)
            group.members.erase(std::remove(group.members.begin(), group.members.end(), list->GetPathHistory()),
                                group.members.end());
    }
}

// ---- the main window ----------------------------------------------------------------------------

namespace {

constexpr char kToolBarName[] = "IDC_TOOLBAR_RIDER";
// Looked for anywhere inside a control's name, so "IDC_WOXTLC_LEFT" also makes a file list. The
// other names must match in full.
constexpr char kListNamePart[] = "IDC_WOXTLC";
constexpr char kBrowseUp[] = "IDC_BTN_EXPBROWSEUP";
constexpr char kBrowsePrevious[] = "IDC_BTN_EXPBROWSEPREV";
constexpr char kBrowseNext[] = "IDC_BTN_EXPBROWSENEXT";
constexpr char kDriveCombo[] = "IDC_CBB_EXPDRIVE";
constexpr char kPathCombo[] = "IDC_CBB_EXPPATH";
constexpr char kOptionsCombo[] = "IDC_CBB_EXPOPTIONS";
constexpr UINT kToolBarControlId = static_cast<UINT>(-666);

// Gives null when the window is missing, the description has no control of that name, or the
// control is of another class. Callers can thus treat each named control as optional.
template <class T> T* NamedControl(CWOXExplorerMainWindow* window, const char* name) {
    if (!window)
        return nullptr;
    WOXControlDescription info;
    if (window->GetDesigner().GetControlInfo(name, &info) == -1)
        return nullptr;
    return dynamic_cast<T*>(info.pControl);
}

} // namespace

// Does nothing at all without a main window. Otherwise the window is destroyed before its object,
// then the lists still in the map, and last the tool bar if OnDestroyCustomControl has not already
// deleted it and cleared the ownership flag.
void CWOXExplorerConfig::DestroyMainWindow() {
    if (!m_pMainWindow)
        return;
    if (m_pMainWindow->GetSafeHwnd())
        m_pMainWindow->DestroyWindow();
    m_pMainWindow.reset();
    // Lists whose windows never came are still the map's.
    const std::map<std::string, CWOXExplorerWoxtlcFileList*> left = m_listMap;
    for (const auto& [name, list] : left)
        DestroyFileList(name);
    if (m_toolBarOwned) {
        delete m_pToolBar;
        m_pToolBar = nullptr;
        m_toolBarOwned = false;
    }
}

BOOL CWOXExplorerConfig::CreateMainWindow(CWnd* parent, UINT id, BOOL visible) {
    PrepareMainWindow();
    DestroyMainWindow();
    // The member must be set before Create runs. The description is loaded during creation, and
    // OnCreateCustomControl and CreateFileListWindow look for the window in m_pMainWindow; with a
    // null there no list would be made.
    m_pMainWindow = std::make_unique<CWOXExplorerMainWindow>(this, FALSE);
    if (!m_pMainWindow->Create(parent, id, visible)) {
        // Creation may have stopped halfway, so the full teardown runs to remove lists and a tool
        // bar that were already made.
        DestroyMainWindow();
        return FALSE;
    }
    return OnMainWindowCreated();
}

BOOL CWOXExplorerConfig::InitMainWindow(CWnd* window) {
    auto* main = dynamic_cast<CWOXExplorerMainWindow*>(window);
    if (!main)
        return FALSE;
    // Must come before LoadDescription: the designer asks its listeners for the file lists and the
    // tool bar while it loads, and nobody would answer otherwise.
    main->GetDesigner().AddListenerWithMask(static_cast<CWOX_BeautyDialogDesignerListener*>(this), 0);
    if (!main->LoadDescription(m_descriptionFolder.c_str(), m_descriptionFile.c_str()))
        return FALSE;
    // An explorer shows its places in lists: a description without one makes no main window.
    if (m_listMap.empty())
        return FALSE;
    // The buttons and combo boxes exist only after the description is loaded, so they are hooked
    // up last. A description may leave out any of them.
    for (const char* name : {kBrowseUp, kBrowsePrevious, kBrowseNext})
        if (auto* button = NamedControl<CWOX_UniButton>(main, name))
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
    for (const char* name : {kDriveCombo, kPathCombo, kOptionsCombo})
        if (auto* combo = NamedControl<CWOX_ComboBox>(main, name))
            combo->AddListenerWithMask(static_cast<CWOX_ComboBoxListener*>(this), 0);
    return TRUE;
}

// First of two steps: only the object is made here. For a list, the entry CreateFileList puts in
// the map is how OnCreateCustomControlWindow recognises the name; for the tool bar it is the
// ownership flag. A name already in the map is not made again.
bool CWOXExplorerConfig::OnCreateCustomControl(const CWOX_Sender&, const WOXCustomControlInfo& info, CWnd** control) {
    const std::string name = info.pszName ? info.pszName : "";
    if (name.find(kListNamePart) != std::string::npos && !m_listMap.count(name) &&
        dynamic_cast<CWOXExplorerMainWindow*>(m_pMainWindow.get())) {
        // The list's window is made when the designer asks for it next.
        CWOXExplorerWoxtlcFileList* list = nullptr;
        if (!CreateFileList(name, &list) || !control)
            return false;
        *control = list;
        return true;
    }
    if (name == kToolBarName) {
        CWOX_ToolBar* bar = nullptr;
        if (CreateToolBar(&bar, control, static_cast<CWOX_BeautyDialogDesignerListener*>(this))) {
            m_toolBarOwned = true;
            return true;
        }
    }
    return false;
}

bool CWOXExplorerConfig::OnCreateCustomControlWindow(const CWOX_Sender&, const WOXCustomControlInfo& info,
                                                     HWND* window, UINT* id) {
    const std::string name = info.pszName ? info.pszName : "";
    if (!m_listMap.count(name)) {
        if (name != kToolBarName || !m_toolBarOwned)
            return false;
        return CreateToolBarWindow(m_pToolBar, window, id, m_descriptionFolder, m_toolBarDescriptionFile,
                                   m_pMainWindow.get(), static_cast<CWOX_ToolBarListener*>(this)) != FALSE;
    }
    // Remembered before the window is made, so the OnFileListCreated hook can already read the
    // name through GetLastListTemplateName.
    m_lastTemplateName = info.pszTemplate ? info.pszTemplate : "";
    m_pLastTemplateFile = info.pTemplateEntry;
    if (!CreateFileListWindow(name, window, id, m_lastTemplateName, m_pLastTemplateFile))
        return false;
    // The list takes the place the description gives it.
    if (CWOXExplorerWoxtlcFileList* list = GetFileList(name))
        list->MoveWindow(&info.rcPlacement, FALSE);
    return true;
}

void CWOXExplorerConfig::OnDestroyCustomControl(const CWOX_Sender&, const char* nameText) {
    const std::string name = nameText ? nameText : "";
    if (name == kToolBarName && m_toolBarOwned) {
        // The members are cleared before the delete, so GetToolBar answers null while the bar is
        // being torn down and DestroyMainWindow does not delete it a second time.
        CWOX_ToolBar* bar = m_pToolBar;
        m_pToolBar = nullptr;
        m_toolBarOwned = false;
        delete bar;
    } else if (m_listMap.count(name)) {
        DestroyFileList(name);
    }
}

BOOL CWOXExplorerConfig::CreateFileList(const std::string& name, CWOXExplorerWoxtlcFileList** out) {
    auto* list = new (std::nothrow) CWOXExplorerWoxtlcFileList(this, TRUE);
    if (!list)
        return FALSE;
    // An older list under the same name is destroyed before the map entry is overwritten;
    // afterwards it could no longer be reached by name.
    if (CWOXExplorerWoxtlcFileList* old = GetFileList(name); old && old != list)
        DestroyFileList(name);
    m_listMap[name] = list;
    list->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    if (out)
        *out = list;
    return TRUE;
}

// Needs CreateFileList to have run for the name and the main window to exist. When it fails, the
// list stays in the map without a window, and DestroyFileList later deletes it directly.
BOOL CWOXExplorerConfig::CreateFileListWindow(const std::string& name, HWND* window, UINT* id,
                                              const std::string& templateName,
                                              CWOXControlTemplateCacheEntry* templateFile) {
    CWOXExplorerWoxtlcFileList* list = GetFileList(name);
    if (!list || !m_pMainWindow || !m_pMainWindow->GetSafeHwnd())
        return FALSE;
    const UINT controlId = GetFreeControlId(m_pMainWindow->GetSafeHwnd());
    if (!controlId || !list->Create(RECT{0, 0, 1, 1}, m_pMainWindow.get(), controlId))
        return FALSE;
    if (window)
        *window = list->GetSafeHwnd();
    if (id)
        *id = controlId;
    list->ApplyTemplate(templateFile, templateName);
    list->GetPathHistory()->AddListener(static_cast<CWOXExplorerPathHistoryListener*>(this));
    // The first list window brings two groups, with indexes 0 and 1, into being. This happens
    // before OnFileListCreated, so that hook can put the list straight into one of them.
    if (m_groups.empty()) {
        AddListGroup();
        AddListGroup();
    }
    OnFileListCreated(name, list);
    return TRUE;
}

BOOL CWOXExplorerConfig::DestroyFileList(const std::string& name) {
    auto it = m_listMap.find(name);
    if (it == m_listMap.end() || !it->second)
        return FALSE;
    CWOXExplorerWoxtlcFileList* list = it->second;
    // The entry goes before the window does. If destroying the window leads back here or to
    // OnDestroyCustomControl with the same name, nothing is found and the list is not destroyed
    // twice.
    m_listMap.erase(it);
    // The designer forgets the control, so that nothing reaches the list once it is gone.
    if (m_pMainWindow) {
        CWOX_BeautyDialogDesigner& designer = m_pMainWindow->GetDesigner();
        for (int i = 0; i < designer.GetControlCount(); ++i)
            if (WOXControlDescription* d = designer.GetControlDescription(i); d && d->strName == name) {
                d->pControl = nullptr;
                d->hWnd = nullptr;
            }
    }
    // A list with a window goes with it (it deletes itself); one without is deleted here.
    if (list->GetSafeHwnd())
        list->DestroyWindow();
    else
        delete list;
    return TRUE;
}

CWOXExplorerWoxtlcFileList* CWOXExplorerConfig::GetFileList(const std::string& name) const {
    auto it = m_listMap.find(name);
    return it == m_listMap.end() ? nullptr : it->second;
}

// The index follows the map's name order, not the order of creation, so adding or removing a list
// can shift the others.
CWOXExplorerWoxtlcFileList* CWOXExplorerConfig::GetFileListAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_listMap.size()))
        return nullptr;
    return std::next(m_listMap.begin(), index)->second;
}

// Compared with the window of the control inside each list's view, not with the list's own window.
BOOL CWOXExplorerConfig::IsFileListWindow(const CWnd* window) const {
    const HWND handle = window ? window->GetSafeHwnd() : nullptr;
    for (const auto& [name, list] : m_listMap) {
        const CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
        const CWnd* control = view ? view->GetControl() : nullptr;
        const HWND own = control ? control->GetSafeHwnd() : nullptr;
        if (own == handle)
            return TRUE;
    }
    return FALSE;
}

BOOL CWOXExplorerConfig::PreTranslateExplorerMessage(MSG* message) {
    CWOXExplorerWoxtlcFileList* first = GetFileListAt(0);
    CWnd* control = first && first->GetView() ? first->GetView()->GetControl() : nullptr;
    if (!control || !control->GetSafeHwnd())
        return FALSE;
    return control->PreTranslateMessage(message);
}

// Makes the object only and leaves m_toolBarOwned alone. The caller sets that flag, and until then
// GetToolBar answers null. An owned earlier bar is deleted first, and a listener that is no
// designer listener is simply not registered.
BOOL CWOXExplorerConfig::CreateToolBar(CWOX_ToolBar** toolBar, CWnd** window, CWOX_Listener* listener) {
    if (!toolBar || !window)
        return FALSE;
    auto* bar = new (std::nothrow) CWOX_ToolBar;
    if (!bar)
        return FALSE;
    if (m_toolBarOwned && m_pToolBar != bar)
        delete m_pToolBar;
    m_pToolBar = bar;
    *toolBar = bar;
    *window = bar;
    if (auto* designerListener = dynamic_cast<CWOX_BeautyDialogDesignerListener*>(listener))
        bar->GetDesigner().AddListenerWithMask(designerListener, 0);
    return TRUE;
}

// If the bar's window cannot be made, the id and window outputs are left untouched. The listener
// is optional here too and is added only if it is a tool bar listener.
BOOL CWOXExplorerConfig::CreateToolBarWindow(CWOX_ToolBar* toolBar, HWND* window, UINT* id, const std::string& folder,
                                             const std::string& file, CWnd* parent, CWOX_Listener* listener) {
    if (!toolBar || !toolBar->Create(folder.c_str(), file.c_str(), parent))
        return FALSE;
    if (id)
        *id = kToolBarControlId;
    if (window)
        *window = toolBar->GetSafeHwnd();
    toolBar->ShowWindow(SW_SHOW);
    toolBar->SetScrollAreaControls({"IDC_SCROLLBAR_BACK_FORWARD"});
    if (auto* barListener = dynamic_cast<CWOX_ToolBarListener*>(listener))
        toolBar->AddListenerWithMask(barListener, 0);
    return TRUE;
}

std::string CWOXExplorerConfig::ControlNameOf(const CWnd* control) const {
    if (!m_pMainWindow || !control)
        return std::string();
    return m_pMainWindow->GetDesigner().GetNameOfControl(control);
}

void CWOXExplorerConfig::OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    // A button's sender names its control base.
    auto* button = dynamic_cast<CWOX_UniButton*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()));
    if (!button || !m_pMainWindow || !button->IsOnButton(point))
        return; // a release beside the button is no click
    const std::string name = ControlNameOf(button);
    if (name == kBrowseUp)
        OnBrowseUp(flags, point);
    else if (name == kBrowsePrevious)
        OnBrowsePrevious(flags, point);
    else if (name == kBrowseNext)
        OnBrowseNext(flags, point);
}

// Here the sender's owner is the combo box itself, so one cast is enough, unlike for the buttons.
// A combo box with another name is ignored.
void CWOXExplorerConfig::OnComboNotify(const CWOX_Sender& sender) {
    const std::string name = ControlNameOf(static_cast<CWOX_ComboBox*>(sender.GetOwner()));
    if (name == kDriveCombo)
        OnDriveDropDown();
    else if (name == kPathCombo)
        OnPathDropDown();
    else if (name == kOptionsCombo)
        OnOptionDropDown();
}

void CWOXExplorerConfig::OnComboSelChange(const CWOX_Sender& sender, int index) {
    const std::string name = ControlNameOf(static_cast<CWOX_ComboBox*>(sender.GetOwner()));
    if (name == kDriveCombo)
        OnDriveSelected(index);
    else if (name == kPathCombo)
        OnPathSelected(index);
    else if (name == kOptionsCombo)
        OnOptionSelected(index);
}

// Rewrites the text in place, and only for the path combo box. For other combo boxes FALSE is
// returned and the text is left as it was.
BOOL CWOXExplorerConfig::GetComboItemText(CWOX_ComboBox* combo, int, std::string* text) {
    if (!combo || !text || combo != NamedControl<CWOX_ComboBox>(m_pMainWindow.get(), kPathCombo))
        return FALSE;
    return MakeDisplayPath(text);
}

// Acts only once a removal is complete and the record names volumes; FALSE also means that no tree
// list is registered. Of several trees the one registered last is used, and it drops the lines
// below each removed drive.
BOOL CWOXExplorerConfig::OnDeviceChange(UINT event, DWORD_PTR data) {
    std::vector<std::string> roots;
    if (event != DBT_DEVICEREMOVECOMPLETE || !explorer::VolumeRootsOfRecord(data, &roots))
        return FALSE;
    CWOXExplorerWoxtlcFileList* tree = nullptr;
    for (CWOXExplorerWoxtlcFileList* list : m_fileLists)
        if (list && list->GetViewMode() == kViewTree)
            tree = list;
    if (!tree)
        return FALSE;
    for (const std::string& root : roots)
        tree->ForgetLinesBelowDrive(root);
    return TRUE;
}
