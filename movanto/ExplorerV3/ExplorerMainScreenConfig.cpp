#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerMainPages.h"
#include "ExplorerV3/ExplorerPageStore.h"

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
