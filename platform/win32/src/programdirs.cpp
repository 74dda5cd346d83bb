// The program's folders: where it is installed, where the user's configuration and the
// machine-wide store live, and the XDG base folders they derive from.
#include "win32/shellfolders.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace movanto_resources {
extern const char kInstallPrefix[];
} // namespace movanto_resources

namespace win32 {
namespace {

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An absolute folder from the environment, or empty.
std::string EnvFolder(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/')
        return std::string();
    return StripTrailingSlashes(v);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string()
                                      : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// The folder holding the CMakeCache.txt above the program, or empty for an installed program.
// The program does not move while it runs, so this is looked up once.
const std::string& BuildTreeRoot() {
    static const std::string root = [] {
        std::string dir = ExecutableFolder();
        while (!dir.empty()) {
            struct stat st;
            if (stat((dir + "/CMakeCache.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode))
                return dir;
            if (dir == "/")
                break;
            size_t slash = dir.rfind('/');
            dir = slash == 0 ? std::string("/") : dir.substr(0, slash);
        }
        return std::string();
    }();
    return root;
}

// The folder the program's files lie under: the parent of the executable's folder when it holds
// share/movanto (bin/ of an installation, or the build tree, which stages the same layout), else
// for a program anywhere in a build tree that tree's root, else the configured install prefix. A
// build-tree run never reads or writes the files of an installation.
std::string ProgramPrefix() {
    std::string exeDir = ExecutableFolder();
    size_t slash = exeDir.rfind('/');
    if (slash != std::string::npos) {
        std::string candidate = slash == 0 ? std::string() : exeDir.substr(0, slash);
        if (IsDirectory(candidate + "/share/movanto"))
            return candidate;
    }
    if (!BuildTreeRoot().empty())
        return BuildTreeRoot();
    return StripTrailingSlashes(movanto_resources::kInstallPrefix);
}

} // namespace

bool RunningFromBuildTree() {
    return !BuildTreeRoot().empty();
}

std::string ProgramDataFolder() {
    std::string fromEnv = EnvFolder("MOVANTO_PROGRAM_DIR");
    if (!fromEnv.empty())
        return fromEnv;
    return ProgramPrefix() + "/share/movanto";
}

std::string ProgramComponentFolder() {
    std::string fromEnv = EnvFolder("MOVANTO_COMPONENT_DIR");
    if (!fromEnv.empty())
        return fromEnv;
    return ProgramPrefix() + "/lib/movanto";
}

std::string ConfigFolder() {
    return XdgConfigHome() + "/movanto";
}

std::string SharedFolder() {
    std::string fromEnv = EnvFolder("MOVANTO_SHARED_DIR");
    if (!fromEnv.empty())
        return fromEnv;
    // A build-tree run keeps its machine-wide data in the build tree, never in the sources.
    if (RunningFromBuildTree())
        return BuildTreeRoot() + "/shared";
    return ProgramDataFolder();
}

bool SharedFolderIsNamed() {
    return !EnvFolder("MOVANTO_SHARED_DIR").empty();
}

std::string HomeFolder() {
    std::string home = EnvFolder("HOME");
    if (!home.empty())
        return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return StripTrailingSlashes(found->pw_dir);
    return "/";
}

namespace {
std::string JoinHome(const char* rest) {
    std::string home = HomeFolder();
    return (home == "/" ? std::string() : home) + "/" + rest;
}
} // namespace

std::string XdgConfigHome() {
    std::string v = EnvFolder("XDG_CONFIG_HOME");
    return v.empty() ? JoinHome(".config") : v;
}

std::string XdgDataHome() {
    std::string v = EnvFolder("XDG_DATA_HOME");
    return v.empty() ? JoinHome(".local/share") : v;
}

std::string XdgCacheHome() {
    std::string v = EnvFolder("XDG_CACHE_HOME");
    return v.empty() ? JoinHome(".cache") : v;
}

namespace {

// The folders of one user-dirs.dirs, by their keys ("XDG_MUSIC_DIR"): the last usable line of
// each. A "$HOME/..." folder keeps what follows $HOME, so that it follows HOME when that changes.
struct UserDirsEntry {
    bool underHome = false;
    std::string path; // the rest after $HOME, or the absolute folder
};
using UserDirsTable = std::map<std::string, UserDirsEntry>;

UserDirsTable ParseUserDirs(std::istream& in) {
    // Lines look like XDG_DOCUMENTS_DIR="$HOME/Documents"; only "$HOME/..." and absolute paths count.
    UserDirsTable table;
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t keyEnd = line.find_first_of(" \t=", start);
        if (keyEnd == std::string::npos)
            continue;
        size_t eq = line.find_first_not_of(" \t", keyEnd);
        if (eq == std::string::npos || line[eq] != '=')
            continue;
        size_t open = line.find('"', eq);
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        std::string value = line.substr(open + 1, close - open - 1);
        std::string expanded;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                expanded += value[++i];
            else
                expanded += value[i];
        }
        const std::string key = line.substr(start, keyEnd - start);
        if (expanded.rfind("$HOME", 0) == 0 && (expanded.size() == 5 || expanded[5] == '/')) {
            std::string rest = StripTrailingSlashes(expanded.substr(5));
            // "$HOME" alone switches the folder off: the fallback applies.
            if (rest.size() > 1)
                table[key] = UserDirsEntry{true, rest};
        } else if (!expanded.empty() && expanded[0] == '/') {
            table[key] = UserDirsEntry{false, StripTrailingSlashes(expanded)};
        }
    }
    return table;
}

// What a read of the file depended on: its path (from HOME and XDG_CONFIG_HOME) and the file as
// stat sees it. A file changed within the clock's granularity of its reading may keep its times,
// so a reading that recent is not trusted again: the next lookup reads the file anew.
struct UserDirsCache {
    bool valid = false;
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    bool trusted = false;
    UserDirsTable table;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Two seconds covers the coarsest file times of the file systems a home folder lives on.
constexpr time_t kRacySeconds = 2;

std::mutex g_userDirsLock;
UserDirsCache g_userDirs;

// The entry for the key from the cached table, reading the file again when anything it depended
// on changed.
std::optional<UserDirsEntry> LookUpUserDir(const std::string& path, const std::string& key) {
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    std::lock_guard<std::mutex> guard(g_userDirsLock);
    UserDirsCache& c = g_userDirs;
    const bool same = c.valid && c.trusted && c.path == path && c.exists == exists &&
                      (!exists || (c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
                                   SameTime(c.modified, st.st_mtim) && SameTime(c.changed, st.st_ctim)));
    if (!same) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        c = UserDirsCache();
        c.valid = true;
        c.path = path;
        c.exists = exists;
        c.trusted = true;
        if (exists) {
            std::ifstream in(path);
            c.table = ParseUserDirs(in);
            c.device = st.st_dev;
            c.inode = st.st_ino;
            c.size = st.st_size;
            c.modified = st.st_mtim;
            c.changed = st.st_ctim;
            c.trusted = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + kRacySeconds < now.tv_sec;
        }
    }
    auto it = c.table.find(key);
    if (it == c.table.end())
        return std::nullopt;
    return it->second;
}

} // namespace

std::string XdgUserDir(const char* name, const char* fallback) {
    const std::optional<UserDirsEntry> entry =
        LookUpUserDir(XdgConfigHome() + "/user-dirs.dirs", std::string("XDG_") + name + "_DIR");
    if (!entry)
        return JoinHome(fallback);
    return entry->underHome ? HomeFolder() + entry->path : entry->path;
}

} // namespace win32
