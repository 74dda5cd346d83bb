#include "ExplorerV3/ExplorerMediaSources.h"

#include "explorer/database/DBExplorerAccess.h"
#include "explorer/disc/CExplorerV3DVDScanner.h"
#include "explorer/disc/DiscFolders.h"

#include <new>

ExplorerMediaSources::ExplorerMediaSources() = default;
ExplorerMediaSources::~ExplorerMediaSources() = default;

IScanner* ExplorerMediaSources::CreateDatabaseRootScanner() {
    if (!m_tree) {
        m_tree = dbtree::OpenDatabaseTree(&m_lastResult);
        if (!m_tree)
            return nullptr;
    }
    return m_tree->CreateScanner();
}

IScanner* ExplorerMediaSources::CreateDiscScanner(const std::string& folder) {
    return new (std::nothrow) CExplorerV3DVDScanner(folder);
}

BOOL ExplorerMediaSources::IsDiscLocation(const std::string& path) {
    std::string folder;
    return discfolders::IsDiscFolder(path, &folder);
}
