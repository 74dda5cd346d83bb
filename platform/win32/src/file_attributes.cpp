// File attributes by name.
#include "win32/fileapi.h"
#include "win32/cddrives.h"
#include "win32/errors.h"
#include "win32/timeapi.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace win32 {

// Answers attribute queries by name from statx and turns a read-only request into a chmod. Both
// queries first swap a name on a listed CD drive for its kept file, then let StatName fetch the
// data and set the last error on failure. The mode and the name together give the flags, and the
// callers add the reparse flag for links.
DWORD FileAttributesFromMode(uint32_t mode, const char* name) {
    DWORD a = 0;
    if (S_ISDIR(mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if (!(mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    if (name) {
        const char* end = name + std::strlen(name);
        // Stopping at name + 1 keeps a lone "/" intact; its base is then empty and never hidden.
        // "/a/.cfg//" is cut to "/a/.cfg", base ".cfg", which is hidden.
        while (end > name + 1 && end[-1] == '/')
            --end;
        const char* base = end;
        while (base > name && base[-1] != '/')
            --base;
        size_t len = static_cast<size_t>(end - base);
        const bool dots = (len == 1 && base[0] == '.') || (len == 2 && base[0] == '.' && base[1] == '.');
        if (len > 0 && base[0] == '.' && !dots)
            a |= FILE_ATTRIBUTE_HIDDEN;
    }
    return a;
}

} // namespace win32

namespace {

FILETIME ToFileTime(const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return win32::TimespecToFileTime(ts);
}

// statx of a name. A link is described by what it points at (as itself when that is gone)
// and flagged, so that callers walking folders can leave links alone, as with junctions.
bool StatName(const char* name, struct statx& sx, bool& link) {
    link = false;
    if (statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        win32::SetLastErrorForPath(errno, name);
        return false;
    }
    if (!S_ISLNK(sx.stx_mode))
        return true;
    link = true;
    // The target is read into its own buffer, so a dangling link leaves the link's own data in sx
    // and the call still succeeds.
    struct statx target {};
    if (statx(AT_FDCWD, name, 0, STATX_BASIC_STATS | STATX_BTIME, &target) == 0)
        sx = target;
    return true;
}

} // namespace

DWORD GetFileAttributesA(LPCSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Must live as long as fileName, which may point into it from here on.
    const std::string onDisc = win32::CdDriveFilePath(fileName);
    if (!onDisc.empty())
        fileName = onDisc.c_str();
    struct statx sx {};
    bool reparse = false;
    if (!StatName(fileName, sx, reparse))
        return INVALID_FILE_ATTRIBUTES;
    // Type and write permission come from a link's target, but hidden is judged by the name passed
    // in.
    DWORD a = win32::FileAttributesFromMode(sx.stx_mode, fileName);
    return reparse ? a | FILE_ATTRIBUTE_REPARSE_POINT : a;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (!fileName || !information || level != GetFileExInfoStandard) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string onDisc = win32::CdDriveFilePath(fileName);
    if (!onDisc.empty())
        fileName = onDisc.c_str();
    struct statx sx {};
    bool reparse = false;
    if (!StatName(fileName, sx, reparse))
        return FALSE;
    auto* d = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(information);
    d->dwFileAttributes = win32::FileAttributesFromMode(sx.stx_mode, fileName);
    if (reparse)
        d->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // Not every filesystem records a birth time; without the mask bit the field means nothing, so
    // the last write time stands in.
    d->ftCreationTime = ToFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
    d->ftLastAccessTime = ToFileTime(sx.stx_atime);
    d->ftLastWriteTime = ToFileTime(sx.stx_mtime);
    uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    // A size of 0x100000005 is stored as high 1, low 5.
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (stat(fileName, &st) != 0) {
        win32::SetLastErrorForPath(errno, fileName);
        return FALSE;
    }
    // Only the read-only bit has a home here; hidden follows the name, the others have none.
    mode_t mode = st.st_mode & 07777;
    // Only the owner's write bit moves: 0644 becomes 0444 with the flag, and 0444 becomes 0644
    // without it.
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    // An unchanged mode skips chmod, so a caller who doesn't own the file still succeeds when
    // nothing needs changing.
    if (wanted != mode && chmod(fileName, wanted) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
