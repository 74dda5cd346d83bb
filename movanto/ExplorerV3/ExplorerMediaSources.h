// The explorer's media sources beyond the file system: the media database's tree under "db::"
// and the DVD titles and camcorder clips of disc folders under "vb::".
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDBTSWholeTree;
class CDBSearchResultScanner;
class IScanner;

class ExplorerMediaSources {
public:
    ExplorerMediaSources();
    // The database's tree goes; with the last tree of the program the calling thread's
    // connection to the database ends too.
    ~ExplorerMediaSources();
    ExplorerMediaSources(const ExplorerMediaSources&) = delete;
    ExplorerMediaSources& operator=(const ExplorerMediaSources&) = delete;

    // Logs the calling thread in to the media database and builds its tree, unless there is a
    // tree already or an earlier login of this run failed (a failure is told once, with string
    // 6368, and not tried again). When the database shows fewer than 100 files (or cannot count
    // them), warnFew is called. True only when this call built the tree.
    bool EnsureDatabaseTree(int traceLevel, const std::function<void()>& warnFew);
    // The scanner of the database's root; null while there is no tree.
    IScanner* RootScanner() const;
    // The root's scanner, the tree built (without trace or hint) at the first request; null when
    // the database cannot be reached (its login result in LastDatabaseResult).
    IScanner* CreateDatabaseRootScanner() {
        EnsureDatabaseTree(0, {});
        return RootScanner();
    }
    int32_t LastDatabaseResult() const { return m_lastResult; }
    bool HasDatabaseTree() const { return m_tree != nullptr; }
    // Ends the calling thread's connection to the database; true when there was one.
    static bool LogoutDatabase();
    // A failed login makes the database unavailable for the rest of the run; tests set it back.
    static void SetDatabaseAvailableForTesting(bool available);

    // The result of the last database search, kept as the search dialog's preset.
    CDBSearchResultScanner* SearchScanner() const { return m_search.get(); }
    void KeepSearchScanner(std::unique_ptr<CDBSearchResultScanner> scanner);

    // Starts the photo (audio false) or music scanner program registered under the media
    // database's machine-wide key ("Name" and "Path"), with "/mediascan"; true when it started.
    static bool StartMediaScanner(bool audio);
    // Whether the location is one of the eleven grouping nodes of the database tree
    // ("db::", line feed, kind, line feed, grouping), compared exactly.
    static bool IsDatabaseGroupLocation(const std::string& location);

    // The scanner of the titles or clips of one disc folder.
    static IScanner* CreateDiscScanner(const std::string& folder);
    // Whether the path is the folder of a DVD or camcorder disc.
    static BOOL IsDiscLocation(const std::string& path);

private:
    std::unique_ptr<CDBTSWholeTree> m_tree;
    std::unique_ptr<CDBSearchResultScanner> m_search;
    int32_t m_lastResult = 0;
};
