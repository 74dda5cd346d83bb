// The explorer configuration's side of the media database: the login at the first database
// place, the hint on a nearly empty database, the search dialog and its result in the list, and
// whether the list shows one of the tree's grouping nodes.
#include "ExplorerV3/CExplorerConfigZeza.h"

#include "explorer/database/CDBSearchDlg.h"
#include "explorer/database/DBSearch.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "shell/UsageCounters.h"

#include <memory>

IScanner* CExplorerConfigZeza::CreateDatabaseRootScanner() {
    EnsureDatabaseTree();
    return m_sources.RootScanner();
}

bool CExplorerConfigZeza::EnsureDatabaseTree() {
    return m_sources.EnsureDatabaseTree(m_pageState ? m_pageState->databaseTraceLevel : 0,
                                        [this] { WarnFewDatabaseEntries(); });
}

bool CExplorerConfigZeza::WarnFewDatabaseEntries() {
    ShowNoticeRemembered(LoadResString(6369), 2719, TRUE, "TEXT_DONT_SHOW_TOO_LITTLE_DATABASE_ENTRIES",
                         GetMainWindow(), 0);
    return true;
}

bool CExplorerConfigZeza::ShowDatabaseSearch() {
    CDBSearchDlg dialog(GetMainWindow());
    dialog.RestoreFromScanner(m_sources.SearchScanner());
    if (dialog.DoModal() != IDOK)
        return false;
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count("DB_Explorer_search", "DATABASE", 0, 1, 1);
    std::unique_ptr<CDBSearchResultScanner> result(dialog.TakeScanner());
    if (!result)
        return false;
    CDBSearchResultScanner* scanner = result.get();
    // Kept as the next search's preset even when it finds nothing.
    m_sources.KeepSearchScanner(std::move(result));
    if (std::unique_ptr<IScannerResult> first{scanner->First()}; !first) {
        ShowMessageByID(6342, 0);
        return false;
    }
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list)
        return false;
    list->FillList("", scanner);
    SetCurrentScheme(0);
    if (CWOXExplorerMainWindow* window = GetMainWindow()) {
        WOXControlDescription path;
        if (window->GetDesigner().GetControlInfo("IDC_CBB_EXPPATH", &path) != -1 && path.pControl &&
            path.pControl->GetSafeHwnd())
            ::SetWindowTextA(path.pControl->GetSafeHwnd(), LoadResString(6441));
    }
    return true;
}

bool CExplorerConfigZeza::IsDatabaseGroupLocation() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    CWOXExplorerFileEntry* current = list ? list->GetPathHistory()->GetCurrentEntry() : nullptr;
    return !current || ExplorerMediaSources::IsDatabaseGroupLocation(current->GetPath());
}
