/*
 * Connects an explorer to the media database and hands out scanners for the database tree and for
 * disc folders. EnsureDatabaseTree logs in and builds the tree, after which RootScanner can
 * answer. Two process-wide atomics are shared by the objects: one blocks further logins after a
 * failure, the other counts trees so that the last holder's destructor logs out. Starting a
 * scanner program and testing a location need neither tree nor login.
 */
#include "ExplorerV3/ExplorerMediaSources.h"

#include "explorer/database/DBExplorerAccess.h"
#include "explorer/database/DBSearch.h"
#include "explorer/disc/CExplorerV3DVDScanner.h"
#include "explorer/disc/DiscFolders.h"

#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"

#include <shellapi.h>
#include "win32/registry.h"

#include <atomic>
#include <new>

namespace {

// Cleared by a failed login: no login is tried again during this run of the program.
std::atomic<bool> g_databaseAvailable{true};
// The trees the explorers built: the connection ends with the last of them.
std::atomic<int> g_trees{0};

// StartMediaScanner picks index 1 for audio and 0 for photos, so the order of the two keys
// matters.
constexpr const char* kScannerKeys[2] = {"Software\\Orvel\\Common\\Database\\ImageScanner\\",
                                         "Software\\Orvel\\Common\\Database\\AudioScanner\\"};

// A string value of at most 260 bytes; false when it is missing or of another type.
bool ReadScannerValue(HKEY key, const char* name, char (&out)[MAX_PATH]) {
    DWORD type = 0;
    DWORD size = sizeof out;
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // Registry strings may be stored without a final zero, so the last byte is forced to zero.
    // Shorter values rely on the caller's zero-filled buffer for their end.
    out[sizeof out - 1] = '\0';
    return true;
}

} // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// types, which the header only declares.
ExplorerMediaSources::ExplorerMediaSources() = default;
ExplorerMediaSources::~ExplorerMediaSources() {
    if (!m_tree)
        return;
    m_search.reset();
    m_tree.reset();
    // fetch_sub returns the count before the decrement, so 1 means that this was the last tree.
    // The logout comes after the resets because the tree works on that connection.
    if (g_trees.fetch_sub(1) == 1)
        LogoutDatabase();
}

bool ExplorerMediaSources::EnsureDatabaseTree(int traceLevel, const std::function<void()>& warnFew) {
    // False also when a tree is already there, so the result does not tell whether the database
    // can be used; CreateDatabaseRootScanner ignores it and asks RootScanner instead.
    if (m_tree || !g_databaseAvailable.load())
        return false;
    const std::string traceFile = std::string(static_cast<const char*>(GetProgramFolder())) + "woxDataBase.log";
    m_tree = dbtree::OpenDatabaseTree(&m_lastResult, traceLevel, traceFile.c_str());
    if (m_lastResult != 0) {
        ShowMessageByID(6368, 0);
        g_databaseAvailable.store(false);
        return false;
    }
    // Result 0 without a tree is not treated as a failed login: the flag stays set and a later
    // call tries again.
    if (!m_tree)
        return false;
    g_trees.fetch_add(1);
    // Counted only for a hint someone gives.
    if (warnFew && dbtree::CountVisibleDatabaseFiles() < 100)
        warnFew();
    return true;
}

IScanner* ExplorerMediaSources::RootScanner() const {
    return m_tree ? m_tree->CreateScanner() : nullptr;
}

bool ExplorerMediaSources::LogoutDatabase() {
    return dbtree::LogoutDatabaseThread();
}

void ExplorerMediaSources::SetDatabaseAvailableForTesting(bool available) {
    g_databaseAvailable.store(available);
}

void ExplorerMediaSources::KeepSearchScanner(std::unique_ptr<CDBSearchResultScanner> scanner) {
    // The scanner kept before is deleted here, so a pointer taken earlier from SearchScanner()
    // ends with this call. Passing null clears the preset.
    m_search = std::move(scanner);
}

bool ExplorerMediaSources::StartMediaScanner(bool audio) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kScannerKeys[audio ? 1 : 0], 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[MAX_PATH] = "";
    char path[MAX_PATH] = "";
    bool started = false;
    // "Name" must exist as a string although its text is not used further; an empty "Path" starts
    // nothing.
    if (ReadScannerValue(key, "Name", name) && ReadScannerValue(key, "Path", path) && path[0]) {
        const HINSTANCE rc = ::ShellExecuteA(nullptr, nullptr, path, "/mediascan", nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success by a value above 32; a file that is not found gives 2, so
        // started stays false.
        started = reinterpret_cast<INT_PTR>(rc) > 32;
    }
    ::RegCloseKey(key);
    return started;
}

bool ExplorerMediaSources::IsDatabaseGroupLocation(const std::string& location) {
    // Pairs of string ids, kind first and grouping second. The texts are loaded at each call, so
    // the comparison follows the loaded resources; a deeper location or an additional line feed at
    // the end does not match.
    static const UINT kGroups[][2] = {{6277, 6268}, {6277, 6271}, {6277, 7206}, {6278, 6268},
                                      {6278, 6271}, {6278, 7208}, {6273, 6275}, {6273, 6279},
                                      {6273, 6271}, {6273, 6274}, {6273, 7209}};
    for (const auto& group : kGroups) {
        const std::string kind = LoadResString(group[0]);
        const std::string grouping = LoadResString(group[1]);
        if (location == "db::\n" + kind + "\n" + grouping)
            return true;
    }
    return false;
}

IScanner* ExplorerMediaSources::CreateDiscScanner(const std::string& folder) {
    // Null when there is no memory for the object; otherwise the caller takes over the new
    // scanner, as no pointer to it is kept here.
    return new (std::nothrow) CExplorerV3DVDScanner(folder);
}

BOOL ExplorerMediaSources::IsDiscLocation(const std::string& path) {
    std::string folder;
    return discfolders::IsDiscFolder(path, &folder);
}
