// Deleting, moving and renaming files; creating and removing folders.
#include "win32/fileapi.h"
#include "win32/errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string FolderOf(const char* path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

void SyncFolderOf(const char* path) {
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void SyncFile(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool IsReadOnlyFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// rename without replacing; false with errno set.
bool RenameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    struct stat st {};
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

} // namespace

BOOL DeleteFileA(LPCSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (lstat(fileName, &st) != 0) {
        win32::SetLastErrorForPath(errno, fileName);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (win32::IsFileOpenWithoutShareDelete(fileName)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(fileName) != 0) {
        win32::SetLastErrorForPath(errno, fileName);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
    if (!existing || !newName || !*existing || !*newName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        SetLastError(ERROR_NOT_SUPPORTED); // nothing runs at the next start here
        return FALSE;
    }
    struct stat src {};
    if (lstat(existing, &src) != 0) {
        win32::SetLastErrorForPath(errno, existing);
        return FALSE;
    }
    if (win32::IsFileOpenWithoutShareDelete(existing)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat dst {};
    const bool targetExists = lstat(newName, &dst) == 0;
    // The same entry spelt another way; a second hard link is a target like any other.
    const bool sameFile =
        targetExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino && src.st_nlink == 1;
    if (targetExists && !sameFile && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // rename() leaves both names of one file alone; the move drops the old name.
        if (unlink(existing) != 0) {
            win32::SetLastErrorForPath(errno, existing);
            return FALSE;
        }
        return TRUE;
    }
    if (targetExists && !sameFile) {
        if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || IsReadOnlyFile(dst)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (win32::IsFileOpenWithoutShareDelete(newName)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    bool moved = replace || sameFile ? rename(existing, newName) == 0 : RenameNoReplace(existing, newName);
    if (moved) {
        if (flags & MOVEFILE_WRITE_THROUGH)
            SyncFolderOf(newName);
        return TRUE;
    }
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno != EXDEV) {
        win32::SetLastErrorForPath(errno, existing);
        return FALSE;
    }
    // Another file system: only files, and only when copying is allowed.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.st_mode)) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    if (!CopyFileExA(existing, newName, nullptr, nullptr, nullptr, replace ? 0 : COPY_FILE_FAIL_IF_EXISTS))
        return FALSE;
    if (flags & MOVEFILE_WRITE_THROUGH) {
        SyncFile(newName);
        SyncFolderOf(newName);
    }
    if (unlink(existing) != 0) {
        // Keep one copy only: the move did not happen.
        int err = errno;
        unlink(newName);
        win32::SetLastErrorForPath(err, existing);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName) {
    return MoveFileExA(existing, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (!pathName || !*pathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(pathName, 0777) != 0) {
        SetLastError(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                     : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                       : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
    if (!pathName || !*pathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat st {};
    if (lstat(pathName, &st) != 0) {
        win32::SetLastErrorForPath(errno, pathName);
        return FALSE;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder goes like a junction: the link, never what it points at.
        struct stat target {};
        if (stat(pathName, &target) != 0 || !S_ISDIR(target.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        if (unlink(pathName) != 0) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        return TRUE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(pathName) != 0) {
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                           : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
