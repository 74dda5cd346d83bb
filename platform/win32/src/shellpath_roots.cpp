// The shell's root-aware path functions over mount roots and network shares.
#include "win32/fileapi.h"
#include "win32/shellpath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxPath = 260;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The mount roots, each ending with '/', in the platform's drive order.
std::vector<std::string> MountRoots() {
    std::vector<char> buffer(4096);
    DWORD n = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    std::vector<std::string> roots;
    for (const char* p = buffer.data(); n && *p; p += std::strlen(p) + 1)
        roots.emplace_back(p);
    return roots;
}

// The number of the longest root that holds path, -1 when none does.
int RootOf(const std::vector<std::string>& roots, const std::string& path) {
    int best = -1;
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& r = roots[i];
        const std::string bare = r.size() > 1 ? r.substr(0, r.size() - 1) : r;
        const bool holds = path.compare(0, r.size(), r) == 0 || path == bare;
        if (holds && (best < 0 || r.size() > roots[best].size()))
            best = static_cast<int>(i);
    }
    return best;
}

// The length of "//server/share" at the start of a network path, 0 when it names no share.
size_t ShareLength(const char* path) {
    if (!PathIsUNCA(path))
        return 0;
    size_t i = 2;
    while (path[i] && !IsSeparator(path[i]))
        ++i;
    if (i == 2 || !path[i] || !path[i + 1] || IsSeparator(path[i + 1]))
        return 0;
    ++i;
    while (path[i] && !IsSeparator(path[i]))
        ++i;
    return i;
}

bool IsNativeAbsolute(const char* path) {
    return path && IsSeparator(path[0]) && !IsSeparator(path[1]);
}

// The length of the root of path: its mount root without the closing separator (the whole "/"
// for the file system root), its share, or 0.
size_t RootLength(const char* path) {
    if (PathIsUNCA(path))
        return ShareLength(path);
    if (!IsNativeAbsolute(path))
        return 0;
    const std::vector<std::string> roots = MountRoots();
    const int n = RootOf(roots, path);
    if (n < 0)
        return 1;
    return roots[n].size() > 1 ? roots[n].size() - 1 : 1;
}

} // namespace

BOOL PathStripToRootA(LPSTR path) {
    if (!path)
        return FALSE;
    const size_t n = RootLength(path);
    if (n == 0 && !PathIsUNCServerA(path)) {
        path[0] = '\0';
        return FALSE;
    }
    if (n)
        path[n] = '\0';
    return TRUE;
}

LPSTR PathAddBackslashA(LPSTR path) {
    if (!path)
        return nullptr;
    size_t n = std::strlen(path);
    if (n && IsSeparator(path[n - 1]))
        return path + n;
    if (n + 2 > kMaxPath)
        return nullptr;
    path[n] = '/';
    path[n + 1] = '\0';
    return path + n + 1;
}

BOOL PathIsRootA(LPCSTR path) {
    if (!path || !*path)
        return FALSE;
    if (PathIsUNCA(path)) {
        if (PathIsUNCServerA(path))
            return TRUE;
        const size_t share = ShareLength(path);
        return share && (!path[share] || (IsSeparator(path[share]) && !path[share + 1]));
    }
    if (!IsNativeAbsolute(path))
        return FALSE;
    const std::vector<std::string> roots = MountRoots();
    std::string p = path;
    if (p.size() > 1 && IsSeparator(p.back()))
        p.pop_back();
    if (p == "/")
        return TRUE;
    for (const std::string& r : roots)
        if (r.size() > 1 && r.compare(0, r.size() - 1, p) == 0 && p.size() == r.size() - 1)
            return TRUE;
    return FALSE;
}

LPSTR PathRemoveBackslashA(LPSTR path) {
    if (!path)
        return nullptr;
    const size_t n = std::strlen(path);
    if (n == 0)
        return path;
    // A mount root keeps its closing separator, as a drive root does.
    if (n > 1 && IsSeparator(path[n - 1]) && (PathIsUNCA(path) || !PathIsRootA(path))) {
        path[n - 1] = '\0';
        return path + n - 2;
    }
    return path + n - 1;
}

LPSTR PathFindFileNameA(LPCSTR path) {
    if (!path)
        return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p) && p[1] && !(IsSeparator(p[1])))
            name = p + 1;
    return const_cast<LPSTR>(name);
}

BOOL PathRemoveFileSpecA(LPSTR path) {
    if (!path || !*path || (!PathIsUNCA(path) && PathIsRootA(path)))
        return FALSE; // a mount root stays whole
    const size_t root = RootLength(path);
    size_t n = std::strlen(path);
    if (n > 1 && IsSeparator(path[n - 1]) && n - 1 > root)
        --n; // a closing separator belongs to the last component
    size_t cut = std::string::npos;
    for (size_t i = root; i < n; ++i)
        if (IsSeparator(path[i]))
            cut = i;
    if (cut == std::string::npos) {
        if (root == 0) {
            const bool had = n > 0;
            path[0] = '\0';
            return had;
        }
        // Only the root and one component: the root stays, with its separator for "/".
        const size_t keep = root == 1 ? 1 : root;
        if (std::strlen(path) == keep)
            return FALSE;
        path[keep] = '\0';
        return TRUE;
    }
    path[cut == 0 ? 1 : cut] = '\0';
    return TRUE;
}

BOOL PathAppendA(LPSTR path, LPCSTR more) {
    if (!path || !more)
        return FALSE;
    std::string joined = path;
    while (IsSeparator(*more))
        ++more;
    if (!joined.empty() && !IsSeparator(joined.back()) && *more)
        joined += '/';
    joined += more;
    if (joined.size() >= kMaxPath)
        return FALSE;
    std::memcpy(path, joined.c_str(), joined.size() + 1);
    return TRUE;
}

int PathGetDriveNumberA(LPCSTR path) {
    if (!IsNativeAbsolute(path))
        return -1;
    return RootOf(MountRoots(), path);
}

LPSTR PathBuildRootA(LPSTR root, int drive) {
    if (!root)
        return nullptr;
    root[0] = '\0';
    const std::vector<std::string> roots = MountRoots();
    if (drive < 0 || static_cast<size_t>(drive) >= roots.size() || roots[drive].size() >= kMaxPath)
        return nullptr;
    std::memcpy(root, roots[drive].c_str(), roots[drive].size() + 1);
    return root;
}
