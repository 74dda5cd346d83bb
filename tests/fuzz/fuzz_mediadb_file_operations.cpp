// The catalogue following copies, moves, renames and deletions from generated path pairs, and
// folder records written from generated paths, on a database of its own (an embedded engine below
// a temporary folder, a few recorded files): never a fault or an exception left unhandled; every
// result is 0 or a failure code, a refused path 0x8000000B; every folder's text still begins with
// its parent's.
#include "DBAccess.h"
#include "DBAccessMap.h"
#include "DBDirectory.h"
#include "FileOperations.h"
#include "WriteStatement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_sandbox;
std::string g_tree; // "<sandbox>/tree/"
const char* const kSeeds[] = {"A/x.avi", "A/B/y.avi", "AB/z.avi", "A/B/C/O'Brien.jpg", "Vacances/2024/clip.avi"};

[[noreturn]] void Fail(const char* what, const std::string& from = "", const std::string& to = "", int rc = 0) {
    std::fprintf(stderr, "%s: %s -> %s (0x%08x)\n", what, from.c_str(), to.c_str(), static_cast<unsigned>(rc));
    // The abort runs no exit handler: the sandbox goes here.
    std::error_code ec;
    if (!g_sandbox.empty())
        fs::remove_all(g_sandbox, ec);
    std::abort();
}

void Finish() {
    WOXDBLogout();
    std::error_code ec;
    fs::remove_all(g_sandbox, ec);
}

// The seed files on disk and in the catalogue (again, after generated deletions took them).
void Record() {
    IWOXDBWrite* write = nullptr;
    if (CreateWrite(&write) != 0)
        Fail("no write statement");
    for (const char* seed : kSeeds) {
        const std::string path = g_tree + seed;
        write->SetPath(path.c_str());
        write->Execute();
    }
    write->Commit();
    write->Release();
}

bool Start() {
    char pattern[] = "/tmp/movanto-fuzz-mediadb-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return false;
    g_sandbox = dir;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "state", "shared"})
        fs::create_directories(g_sandbox / sub);
    setenv("HOME", (g_sandbox / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_sandbox / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_sandbox / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_sandbox / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (g_sandbox / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_sandbox / "runtime").c_str(), 1);
    setenv("MOVANTO_SHARED_DIR", (g_sandbox / "shared").c_str(), 1);
    setenv("MOVANTO_HEADLESS", "1", 1);
    g_tree = (g_sandbox / "tree").string() + "/";
    for (const char* seed : kSeeds) {
        const fs::path file = g_tree + seed;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << seed;
    }
    std::atexit(Finish);
    if (CDBAccess::Login(0, nullptr, 0) != 0)
        return false;
    Record();
    return true;
}

// Folders whose text does not begin with their parent's.
int BrokenParents() {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT COUNT(*) FROM T_Directory C JOIN T_Directory P ON P.C_DirectoryID=C.C_RefParentDirID "
                "WHERE C.C_Directory NOT STARTING WITH P.C_Directory");
    int n = -1;
    if (st->Fetch())
        st->Get(1, n);
    st.reset();
    tr->Commit();
    return n;
}

// A path below the tree from the bytes: names of the seeds, separators, quotes, dots and now and
// then a byte as it came; a trailing '/' makes it a folder.
std::string PathOf(const uint8_t* data, size_t size) {
    static const char* const kParts[] = {"A", "B", "AB", "C", "x.avi", "y.avi", "z.avi", "O'Brien.jpg", "/", "..",
                                         "Vacances", "2024", "clip.avi", "a", "new", "."};
    std::string path = g_tree;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b >= 0xF0) {
            path += static_cast<char>(b);
            continue;
        }
        if (path.back() != '/' && b % 3 != 0)
            path += '/';
        path += kParts[b % (sizeof kParts / sizeof kParts[0])];
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    if (!started)
        Fail("the catalogue could not be made");
    static unsigned runs = 0;
    if (++runs % 64 == 0)
        Record();
    if (size < 2)
        return 0;
    const size_t split = 1 + data[1] % (size - 1);
    const std::string from = PathOf(data + 2, split > 2 ? split - 2 : 0);
    const std::string to = PathOf(data + split, size - split);
    const int mode = data[0] % 4;
    int32_t rc = 0;
    if (mode == 3) {
        // A folder record of the path, written with its missing parents.
        woxdba::CDBDirectory* folder = nullptr;
        try {
            folder = new woxdba::CDBDirectory(from.c_str());
        } catch (const IBPP::Exception& e) {
            if (e.EngineCode() != static_cast<int>(0x8000000Bu))
                Fail("a folder path refused with another code", from, "", e.EngineCode());
        }
        if (folder) {
            folder->AddRef();
            rc = folder->Commit();
            folder->Release();
        }
    } else {
        try {
            rc = woxdba::ReflectFileOperation(from.c_str(), mode == 2 ? nullptr : to.c_str(), mode);
        } catch (...) {
            Fail("an exception left the call", from, to);
        }
    }
    if (rc > 0)
        Fail("a positive result", from, to, rc);
    if (BrokenParents() != 0)
        Fail("a folder's text no longer begins with its parent's", from, to, rc);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A folder moved below another and below itself, copied; a file copied, renamed, moved over
    // another; a folder deleted; a new folder recorded.
    static const char* const seeds[] = {"\x01\x03\x10\x18\x12\x18\x10\x18", "\x01\x03\x10\x18\x10\x11\x13\x18",
                                        "\x04\x03\x10\x18\x1A\x18\x10\x18", "\x04\x04\x10\x11\x25\x12\x2E",
                                        "\x01\x03\x12\x16\x12\x34",         "\x01\x03\x10\x34\x12\x16",
                                        "\x02\x04\x10\x11\x18\x10",         "\x03\x05\x1A\x1B\x1E\x18\x10"};
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
