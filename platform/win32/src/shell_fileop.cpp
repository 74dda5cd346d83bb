// The shell's file operation: FO_DELETE over the file layer, links removed themselves.
#include <shellapi.h>

#include "win32/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DWORD RemoveTree(const std::string& path);

// A folder's contents, then the folder. The listing is opened without following a link, so a
// link swapped in for the folder in the meantime is never walked.
DWORD RemoveFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    DWORD first = ERROR_SUCCESS;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        DWORD r = RemoveTree(path + "/" + e->d_name);
        if (r != ERROR_SUCCESS && first == ERROR_SUCCESS)
            first = r;
    }
    closedir(dir);
    if (first != ERROR_SUCCESS)
        return first;
    if (rmdir(path.c_str()) != 0 && errno != ENOENT)
        return errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

DWORD RemoveTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; // gone counts as removed
    if (S_ISDIR(st.st_mode))
        return RemoveFolder(path);
    // Files, links, FIFOs and the like: the name goes, under the file layer's rules (read-only
    // files and files this process holds without delete sharing stay).
    if (DeleteFileA(path.c_str()))
        return ERROR_SUCCESS;
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : e;
}

} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA op) {
    if (!op)
        return ERROR_INVALID_PARAMETER;
    op->fAnyOperationsAborted = FALSE;
    if (op->wFunc != FO_DELETE || (op->fFlags & FOF_ALLOWUNDO))
        return ERROR_NOT_SUPPORTED;
    if (!op->pFrom)
        return ERROR_INVALID_PARAMETER;
    DWORD first = ERROR_SUCCESS;
    for (const char* name = op->pFrom; *name; name += std::strlen(name) + 1) {
        std::string path = name;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        DWORD r = RemoveTree(path);
        if (r != ERROR_SUCCESS) {
            op->fAnyOperationsAborted = TRUE;
            if (first == ERROR_SUCCESS)
                first = r;
        }
    }
    return static_cast<int>(first);
}
