// The configuration's own state and its neutral hooks.
#include "explorer/engine/CWOXExplorerConfig.h"

#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/CWOXExplorerViewHandler.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXTLCView.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/ExplorerSortOrder.h"

#include <dbt.h>
#include <win32/changenotify.h>

#include <algorithm>
#include <chrono>

CWOXExplorerConfig::CWOXExplorerConfig()
    : m_pFolderScanner(std::make_unique<CWOXWin32FolderScanner>()),
      m_pViewHandler(std::make_unique<CWOXExplorerViewHandler>()),
      m_pFactory(std::make_unique<CWOXExplorerScannerFactory>(this)) {}

CWOXExplorerConfig::~CWOXExplorerConfig() {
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
    history->AddListener(this);
    return TRUE;
}

std::string CWOXExplorerConfig::GetListGroupPath(int group) const {
    if (group < 0 || group >= GetListGroupCount())
        return std::string();
    return m_groups[static_cast<size_t>(group)].path;
}

// Repeats a member's move on the other members of every group that holds it; the followers'
// own events do not start another move.
template <class Step> void CWOXExplorerConfig::MoveGroups(CWOX_Sender* sender, Step&& step) {
    if (m_groupSync || !sender)
        return;
    m_groupSync = true;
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

void CWOXExplorerConfig::OnHistoryNavigated(CWOX_Sender* sender, const char* path) {
    const std::string place = path ? path : "";
    MoveGroups(sender, [&](CWOXExplorerPathHistory* other) { other->Navigate(place, GetScannerFactory()); });
}

void CWOXExplorerConfig::OnHistoryPositionChanged(CWOX_Sender* sender, int age) {
    MoveGroups(sender, [&](CWOXExplorerPathHistory* other) { other->SetPosition(age); });
}

void CWOXExplorerConfig::OnPathChanged(CWOX_Sender* sender, const std::string& path) {
    FireConfigPathChanged(sender, path.c_str());
    if (!sender)
        return;
    const void* owner = sender->GetOwner();
    for (ListGroup& group : m_groups)
        if (std::find(group.members.begin(), group.members.end(), owner) != group.members.end())
            group.path = path;
}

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
    if (CWOX_WOXTLCView* view = list ? list->GetView() : nullptr)
        view->SetColumns("0,4,2,5,6", "0,200,50,100,200", "\"\",\"Name\",\"Typ\",\"Größe\",\"geändert am\"");
}

BOOL CWOXExplorerConfig::GetListEntryText(CWOXExplorerWoxtlcFileEntry*, std::string*) {
    return FALSE;
}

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

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = WatchTimers().find(id);
    if (it != WatchTimers().end())
        it->second->OnFolderWatchTick();
}

} // namespace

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
    const std::string folder = path.find(':') == 2 ? path.substr(4) : path;
    // Only file-system folders can be watched; the other places give no handle.
    if (scheme == kSchemeNone || scheme == kSchemeFileSystem) {
        HANDLE handle = FindFirstChangeNotificationA(folder.c_str(), TRUE,
                                                     FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME);
        if (handle != INVALID_HANDLE_VALUE)
            m_notifications[handle] = scheme == kSchemeNone ? "fs::" + path : path;
    }
    if (!m_watchTimer) {
        m_watchTimer = SetTimer(nullptr, 0, 1000, OnWatchTimer);
        if (!m_watchTimer)
            return FALSE;
        WatchTimers()[m_watchTimer] = this;
    }
    return TRUE;
}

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
    if (m_watchSuspended)
        return;
    // A refresh may change the watches: walk a copy.
    const std::map<HANDLE, std::string> watches = m_notifications;
    for (const auto& [handle, path] : watches) {
        if (!m_notifications.count(handle) || WaitForSingleObject(handle, 0) != WAIT_OBJECT_0)
            continue;
        FindNextChangeNotification(handle);
        const std::vector<CWOXExplorerWoxtlcFileList*> lists = m_fileLists;
        for (CWOXExplorerWoxtlcFileList* list : lists)
            if (std::find(m_fileLists.begin(), m_fileLists.end(), list) != m_fileLists.end())
                RefreshFileList(list, path);
    }
}

BOOL CWOXExplorerConfig::RefreshFileList(CWOXExplorerWoxtlcFileList* list, const std::string&) {
    if (!list)
        return FALSE;
    if (list->GetViewMode() == kViewTree)
        return FALSE; // the folder tree follows the disk when it is opened again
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

void CWOXExplorerConfig::UnregisterFileList(CWOXExplorerWoxtlcFileList* list) {
    m_fileLists.erase(std::remove(m_fileLists.begin(), m_fileLists.end(), list), m_fileLists.end());
    if (m_pActiveList == list)
        m_pActiveList = nullptr;
}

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
