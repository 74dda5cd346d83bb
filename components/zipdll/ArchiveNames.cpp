/*
 * Decides by string work alone which names match a pattern and which an archive may hold, and
 * builds disk paths from them. Nothing is kept between calls. When extracting, a name must pass
 * IsSafeEntryName before JoinPath and MakeParentFolders use it, since those two check nothing.
 */
#include "ArchiveNames.h"

#include <cerrno>
#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>

namespace zipdll {

void Report(ZipDllCallback callback, void* caller, int32_t action, int32_t error, const std::string& name) {
    if (!callback)
        return;
    ZipDllCallbackInfo info{};
    info.size = int32_t(sizeof info);
    info.caller = caller;
    info.action = action;
    info.error = error;
    // The record starts zeroed and the last byte is not written, so a name cut at 260 bytes still
    // ends in zero.
    strncpy(info.name, name.c_str(), sizeof info.name - 1);
    callback(&info);
}

bool HasWildcards(const std::string& pattern) {
    return pattern.find_first_of("*?") != std::string::npos;
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
    // fnmatch would demand a dot for "*.*", so "README" needs this case.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // a drive letter
    size_t start = 0;
    // Whole components are compared: "a/../b" is refused, "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string JoinPath(const char* folder, const std::string& name) {
    if (!folder || !*folder)
        return name;
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

bool MakeParentFolders(const std::string& path) {
    // Starting at 1 avoids mkdir("") for an absolute path. "out/a/b.txt" makes "out" and "out/a".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace zipdll
