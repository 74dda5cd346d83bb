// The configuration's own state and its neutral hooks.
#include "explorer/engine/CWOXExplorerConfig.h"

#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerSortOrder.h"

CWOXExplorerConfig::CWOXExplorerConfig()
    : m_pFolderScanner(std::make_unique<CWOXWin32FolderScanner>()),
      m_pFactory(std::make_unique<CWOXExplorerScannerFactory>(this)) {}

CWOXExplorerConfig::~CWOXExplorerConfig() {
    m_pFactory.reset();
    m_pFolderScanner.reset();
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
                                       const CWOXExplorerFileEntry* b, const std::string& displayB, int column,
                                       int direction, int nameMode) {
    (void)direction;
    return explorer::CompareExplorerEntries(a, displayA, b, displayB, column, nameMode);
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

BOOL CWOXExplorerConfig::OnDeviceChange(UINT, DWORD_PTR) {
    return FALSE;
}
