// Folder searches: FindFirstFileA/FindNextFileA/FindClose and Windows name matching.
#include "win32/fileapi.h"
#include "win32/cddrives.h"
#include "win32/find_names.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/timeapi.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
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

// A name's characters as code points: bytes of plain ASCII text are their own code points.
inline char32_t CodePoint(char c) {
    return static_cast<unsigned char>(c);
}
inline char32_t CodePoint(char32_t c) {
    return c;
}

template <class C> bool Glob(std::basic_string_view<C> p, std::basic_string_view<C> n) {
    size_t pi = 0, ni = 0, starP = std::basic_string_view<C>::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == C('*')) {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == C('?') || Fold(CodePoint(p[pi])) == Fold(CodePoint(n[ni])))) {
            ++pi;
            ++ni;
        } else if (starP != std::basic_string_view<C>::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == C('*'))
        ++pi;
    return pi == p.size();
}

// Windows name matching of decoded (or plain ASCII) text: "x.*" also takes "x"; "x." takes only
// names without a dot.
template <class C> bool MatchName(std::basic_string_view<C> p, std::basic_string_view<C> n) {
    if (p.size() >= 2 && p[p.size() - 2] == C('.') && p.back() == C('*'))
        return Glob(p, n) || Glob(p.substr(0, p.size() - 2), n);
    if (p.size() >= 2 && p.back() == C('.') && p.find_first_not_of(C('.')) != std::basic_string_view<C>::npos) {
        while (!p.empty() && p.back() == C('.'))
            p.remove_suffix(1);
        if (n.find(C('.')) != std::basic_string_view<C>::npos)
            return false;
    }
    return Glob(p, n);
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

int Rank(const std::string& name) {
    return name == "." ? 0 : name == ".." ? 1 : 2;
}

// A listed name with the kind the folder records for it (DT_*).
struct Listed {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

class FindObject : public win32::KernelObject {
public:
    FindObject() : KernelObject(win32::ObjectKind::Find) {}
    ~FindObject() override {
        if (dirFd >= 0)
            close(dirFd);
    }
    std::string folder; // ends with '/'
    int dirFd = -1;     // the searched folder: each status is read relative to it
    std::vector<Listed> names;
    size_t next = 0;
    size_t current = SIZE_MAX; // the entry answered last
};

FILETIME ToFileTime(const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return win32::TimespecToFileTime(ts);
}

// The status of an entry of the searched folder (through its descriptor: no walk of the path).
bool EntryStatus(const FindObject* f, const std::string& name, int flags, struct statx* sx) {
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (f->dirFd >= 0)
        return statx(f->dirFd, name.c_str(), flags, mask, sx) == 0;
    return statx(AT_FDCWD, (f->folder + name).c_str(), flags, mask, sx) == 0;
}

bool IsHiddenName(const std::string& name) {
    return name.size() > 0 && name[0] == '.' && name != "." && name != "..";
}

bool Describe(const FindObject* f, const std::string& name, WIN32_FIND_DATAA* d) {
    struct statx sx {};
    if (!EntryStatus(f, name, AT_SYMLINK_NOFOLLOW, &sx))
        return false; // gone since the folder was read
    // A link shows what it points at, flagged as a reparse point so that walkers skip it.
    const bool link = S_ISLNK(sx.stx_mode);
    struct statx target {};
    if (link && EntryStatus(f, name, 0, &target))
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
        f->current = f->next++;
        if (Describe(f, f->names[f->current].name, d))
            return true;
    }
    return false;
}

// The next entry with what its listing tells, as Describe would flag it: a status is read only
// for a link (is it a folder?) or where the folder records no kind. False at the end.
bool NextName(FindObject* f, win32::FoundName* found) {
    while (f->next < f->names.size()) {
        f->current = f->next++;
        const Listed& e = f->names[f->current];
        unsigned char type = e.type;
        bool folder = type == DT_DIR;
        bool link = type == DT_LNK;
        bool regular = type == DT_REG;
        if (type == DT_UNKNOWN) {
            struct statx sx {};
            if (!EntryStatus(f, e.name, AT_SYMLINK_NOFOLLOW, &sx))
                continue; // gone since the folder was read
            folder = S_ISDIR(sx.stx_mode);
            link = S_ISLNK(sx.stx_mode);
            regular = S_ISREG(sx.stx_mode);
        }
        if (link) {
            struct statx target {};
            folder = EntryStatus(f, e.name, 0, &target) && S_ISDIR(target.stx_mode);
        }
        size_t len = std::min(e.name.size(), static_cast<size_t>(MAX_PATH - 1));
        std::memcpy(found->name, e.name.data(), len);
        found->name[len] = '\0';
        found->folder = folder;
        found->link = link;
        found->hidden = IsHiddenName(e.name);
        found->regular = regular;
        return true;
    }
    return false;
}

// Lists the search's folder as FindFirstFileA does; null with the last error set when nothing
// can be listed. The first entry is not yet taken.
FindObject* OpenSearch(LPCSTR fileName) {
    std::string search = win32::CdDriveFilePath(fileName);
    if (search.empty())
        search = fileName;
    size_t slash = search.rfind('/');
    std::string folder = slash == std::string::npos ? "" : search.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? search : search.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string openName = folder.empty() ? "." : folder;
    struct stat st {};
    if (stat(openName.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }

    auto* f = new FindObject;
    f->folder = folder;
    f->dirFd = open(openName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!HasWildcard(pattern)) {
        // A plain name is looked up as it is written, as every open of it will be.
        struct stat es {};
        if (lstat((folder + pattern).c_str(), &es) != 0) {
            win32::SetLastErrorForPath(errno, (folder + pattern).c_str());
            f->release();
            return nullptr;
        }
        f->names.push_back({pattern, static_cast<unsigned char>(IFTODT(es.st_mode))});
    } else {
        DIR* dir = opendir(openName.c_str());
        if (!dir) {
            DWORD e = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
            f->release();
            SetLastError(e);
            return nullptr;
        }
        while (dirent* de = readdir(dir)) {
            if (win32::MatchFileNamePattern(pattern.c_str(), de->d_name))
                f->names.push_back({de->d_name, de->d_type});
        }
        closedir(dir);
        // "." and ".." first, then in case-insensitive order, as NTFS lists them.
        if (std::all_of(f->names.begin(), f->names.end(), [](const Listed& e) { return IsAscii(e.name); })) {
            // Plain ASCII names (the common case): their code points are their bytes, so the
            // folded order is that of the bytes with a-z read as A-Z; each name is folded once
            // and only the names' places move while sorting.
            const size_t count = f->names.size();
            std::vector<std::string> folded(count);
            std::vector<int> rank(count);
            std::vector<uint32_t> order(count);
            // The first eight folded bytes as one number in their order (a shorter name padded
            // with zeros, which no name holds): most pairs are told apart by it alone.
            std::vector<uint64_t> head(count);
            for (size_t i = 0; i < count; ++i) {
                const std::string& name = f->names[i].name;
                folded[i].resize(name.size());
                for (size_t k = 0; k < name.size(); ++k)
                    folded[i][k] = static_cast<char>(Fold(static_cast<unsigned char>(name[k])));
                uint64_t h = 0;
                for (size_t k = 0; k < 8; ++k)
                    h = (h << 8) | (k < name.size() ? static_cast<unsigned char>(folded[i][k]) : 0u);
                head[i] = h;
                rank[i] = Rank(name);
                order[i] = static_cast<uint32_t>(i);
            }
            std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                if (rank[a] != rank[b])
                    return rank[a] < rank[b];
                if (head[a] != head[b])
                    return head[a] < head[b];
                if (const int c = folded[a].compare(folded[b]); c != 0)
                    return c < 0;
                return f->names[a].name < f->names[b].name;
            });
            std::vector<Listed> sorted;
            sorted.reserve(count);
            for (uint32_t i : order)
                sorted.push_back(std::move(f->names[i]));
            f->names = std::move(sorted);
            return f;
        }
        // Each name is decoded and folded once.
        struct Keyed {
            int rank;
            std::u32string folded;
            Listed* entry;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(f->names.size());
        for (Listed& e : f->names) {
            std::u32string k = Decode(e.name.data(), e.name.size());
            for (char32_t& c : k)
                c = Fold(c);
            keyed.push_back({Rank(e.name), std::move(k), &e});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (a.folded != b.folded)
                return a.folded < b.folded;
            return a.entry->name < b.entry->name;
        });
        std::vector<Listed> sorted;
        sorted.reserve(keyed.size());
        for (Keyed& k : keyed)
            sorted.push_back(std::move(*k.entry));
        f->names = std::move(sorted);
    }
    return f;
}

} // namespace

namespace win32 {

bool MatchFileNamePattern(const char* pattern, const char* name) {
    if (!pattern || !name)
        return false;
    const std::string_view p = pattern;
    if (p == "*" || p == "*.*")
        return true;
    const std::string_view n = name;
    if (IsAscii(p) && IsAscii(n))
        return MatchName(p, n); // no decoding: the bytes are the code points
    const std::u32string dp = Decode(p.data(), p.size());
    const std::u32string dn = Decode(n.data(), n.size());
    return MatchName(std::u32string_view(dp), std::u32string_view(dn));
}

} // namespace win32

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FindObject* f = OpenSearch(fileName);
    if (!f)
        return INVALID_HANDLE_VALUE;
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

namespace win32 {

HANDLE FindFirstName(LPCSTR fileName, FoundName* found) {
    if (!fileName || !found) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FindObject* f = OpenSearch(fileName);
    if (!f)
        return INVALID_HANDLE_VALUE;
    if (!NextName(f, found)) {
        f->release();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    HANDLE h = MakeHandle(f);
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextName(HANDLE findFile, FoundName* found) {
    auto* f = ObjectFromHandleAs<FindObject>(findFile, ObjectKind::Find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!found) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!NextName(f, found)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL DescribeFoundName(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    auto* f = ObjectFromHandleAs<FindObject>(findFile, ObjectKind::Find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData || f->current >= f->names.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Describe(f, f->names[f->current].name, findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

} // namespace win32
