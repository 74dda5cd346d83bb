// The configuration's own state and its neutral hooks.
#include "explorer/engine/CWOXExplorerConfig.h"

#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/CWOXExplorerViewHandler.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXTLCView.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerSortOrder.h"

#include <algorithm>

CWOXExplorerConfig::CWOXExplorerConfig()
    : m_pFolderScanner(std::make_unique<CWOXWin32FolderScanner>()),
      m_pViewHandler(std::make_unique<CWOXExplorerViewHandler>()),
      m_pFactory(std::make_unique<CWOXExplorerScannerFactory>(this)) {}

CWOXExplorerConfig::~CWOXExplorerConfig() {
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

BOOL CWOXExplorerConfig::WatchFolder(const std::string&, BOOL) {
    return FALSE;
}

BOOL CWOXExplorerConfig::StopFolderWatch() {
    return FALSE;
}

BOOL CWOXExplorerConfig::RefreshFileList(CWOXExplorerWoxtlcFileList*, const std::string&) {
    return FALSE;
}

BOOL CWOXExplorerConfig::OnDeviceChange(UINT, DWORD_PTR) {
    return FALSE;
}
