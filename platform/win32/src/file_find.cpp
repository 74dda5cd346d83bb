// Folder searches: FindFirstFileA/FindNextFileA/FindClose and Windows name matching.
#include "win32/fileapi.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/timeapi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
std::u32string Decode(const char* s, size_t n) {
    std::u32string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : extra == 3 ? (c & 0x07) : c;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xDC00 + c); // keeps a stray byte distinct from every character
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Upper-case folding for ASCII, Latin-1 and Latin Extended-A, the letters of European names.
char32_t Fold(char32_t c) {
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : c - 1;
        if (c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
            return (c & 1) ? c - 1 : c;
    }
    return c;
}

bool Glob(const std::u32string& p, const std::u32string& n) {
    size_t pi = 0, ni = 0, starP = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == U'?' || Fold(p[pi]) == Fold(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::u32string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

class FindObject : public win32::KernelObject {
public:
    FindObject() : KernelObject(win32::ObjectKind::Find) {}
    std::string folder; // ends with '/'
    std::vector<std::string> names;
    size_t next = 0;
};

FILETIME ToFileTime(const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return win32::TimespecToFileTime(ts);
}

bool Describe(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* d) {
    std::string full = folder + name;
    struct statx sx {};
    if (statx(AT_FDCWD, full.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false; // gone since the folder was read
    // A link shows what it points at, flagged as a reparse point so that walkers skip it.
    const bool link = S_ISLNK(sx.stx_mode);
    struct statx target {};
    if (link && statx(AT_FDCWD, full.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &target) == 0)
        sx = target;
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = win32::FileAttributesFromMode(sx.stx_mode, name.c_str());
    if (link)
        d->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    d->ftCreationTime = ToFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
    d->ftLastAccessTime = ToFileTime(sx.stx_atime);
    d->ftLastWriteTime = ToFileTime(sx.stx_mtime);
    uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size);
    size_t len = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(d->cFileName, name.data(), len);
    d->cFileName[len] = '\0';
    return true;
}

// Fills the next entry that can still be described; false at the end.
bool NextEntry(FindObject* f, WIN32_FIND_DATAA* d) {
    while (f->next < f->names.size()) {
        const std::string& name = f->names[f->next++];
        if (Describe(f->folder, name, d))
            return true;
    }
    return false;
}

} // namespace

namespace win32 {

bool MatchFileNamePattern(const char* pattern, const char* name) {
    if (!pattern || !name)
        return false;
    std::string p = pattern;
    std::u32string n = Decode(name, std::strlen(name));
    if (p == "*" || p == "*.*")
        return true;
    // "x.*" also takes "x"; "x." takes only names without a dot.
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0) {
        std::string stem = p.substr(0, p.size() - 2);
        return Glob(Decode(p.data(), p.size()), n) || Glob(Decode(stem.data(), stem.size()), n);
    }
    if (p.size() >= 2 && p.back() == '.' && p.find_first_not_of('.') != std::string::npos) {
        while (!p.empty() && p.back() == '.')
            p.pop_back();
        if (n.find(U'.') != std::u32string::npos)
            return false;
    }
    return Glob(Decode(p.data(), p.size()), n);
}

} // namespace win32

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string search = fileName;
    size_t slash = search.rfind('/');
    std::string folder = slash == std::string::npos ? "" : search.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? search : search.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string openName = folder.empty() ? "." : folder;
    struct stat st {};
    if (stat(openName.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto* f = new FindObject;
    f->folder = folder;
    if (!HasWildcard(pattern)) {
        // A plain name is looked up as it is written, as every open of it will be.
        struct stat es {};
        if (lstat((folder + pattern).c_str(), &es) != 0) {
            win32::SetLastErrorForPath(errno, (folder + pattern).c_str());
            f->release();
            return INVALID_HANDLE_VALUE;
        }
        f->names.push_back(pattern);
    } else {
        DIR* dir = opendir(openName.c_str());
        if (!dir) {
            DWORD e = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
            f->release();
            SetLastError(e);
            return INVALID_HANDLE_VALUE;
        }
        while (dirent* de = readdir(dir)) {
            if (win32::MatchFileNamePattern(pattern.c_str(), de->d_name))
                f->names.emplace_back(de->d_name);
        }
        closedir(dir);
        // "." and ".." first, then in case-insensitive order, as NTFS lists them.
        auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
        std::sort(f->names.begin(), f->names.end(), [&](const std::string& a, const std::string& b) {
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            std::u32string ua = Decode(a.data(), a.size()), ub = Decode(b.data(), b.size());
            for (size_t i = 0; i < ua.size() && i < ub.size(); ++i) {
                char32_t ca = Fold(ua[i]), cb = Fold(ub[i]);
                if (ca != cb)
                    return ca < cb;
            }
            if (ua.size() != ub.size())
                return ua.size() < ub.size();
            return a < b;
        });
    }
    if (!NextEntry(f, findData)) {
        f->release();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    HANDLE h = win32::MakeHandle(f);
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    auto* f = win32::ObjectFromHandleAs<FindObject>(findFile, win32::ObjectKind::Find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!NextEntry(f, findData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    if (!win32::ObjectFromHandleAs<FindObject>(findFile, win32::ObjectKind::Find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}
