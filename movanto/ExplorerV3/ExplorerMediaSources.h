// The explorer's media sources beyond the file system: the media database's tree under "db::"
// and the DVD titles and camcorder clips of disc folders under "vb::".
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class CDBTSWholeTree;
class IScanner;

class ExplorerMediaSources {
public:
    ExplorerMediaSources();
    ~ExplorerMediaSources();

    // The scanner of the database's root, the tree built at the first request; null when the
    // database cannot be reached (its login result in LastDatabaseResult).
    IScanner* CreateDatabaseRootScanner();
    int32_t LastDatabaseResult() const { return m_lastResult; }
    // The scanner of the titles or clips of one disc folder.
    static IScanner* CreateDiscScanner(const std::string& folder);
    // Whether the path is the folder of a DVD or camcorder disc.
    static BOOL IsDiscLocation(const std::string& path);

private:
    std::unique_ptr<CDBTSWholeTree> m_tree;
    int32_t m_lastResult = 0;
};
