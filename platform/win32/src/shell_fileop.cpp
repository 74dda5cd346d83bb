// The shell's file operation over the file layer: deletion (to the freedesktop trash when it may
// be undone), copies and moves with free names on collision, renames.
#include <shellapi.h>

#include "file_uri.h"
#include "win32/errors.h"
#include "win32/messagebox.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif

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


// ---- the freedesktop trash ----------------------------------------------------------------------

bool MakeFolders(const std::string& path) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeTrash() {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/Trash";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/Trash";
}

// The mount point of the volume that holds the path: the last folder up the path on its device.
std::string TopOfVolume(const std::string& path) {
    struct stat item {};
    if (lstat(path.c_str(), &item) != 0)
        return "/";
    std::string top = path;
    while (true) {
        const size_t slash = top.rfind('/');
        const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
        struct stat st {};
        if (parent == top || stat(parent.c_str(), &st) != 0 || st.st_dev != item.st_dev)
            return top == path && !S_ISDIR(item.st_mode) ? parent : top;
        if (parent == "/")
            return "/";
        top = parent;
    }
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Moves the name into the trash at trash (files/ and info/ made as needed).
DWORD TrashInto(const std::string& trash, const std::string& path) {
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info"))
        return ERROR_ACCESS_DENIED;
    const std::string base = BaseName(path);
    char date[32];
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + win32::PercentEncodePath(path) + "\nDeletionDate=" + date + "\n";
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        // The record claims the name; the item follows it.
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return ERROR_ACCESS_DENIED;
        }
        const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        close(fd);
        struct stat st {};
        if (written && lstat((trash + "/files/" + name).c_str(), &st) != 0 &&
            rename(path.c_str(), (trash + "/files/" + name).c_str()) == 0)
            return ERROR_SUCCESS;
        const int why = errno;
        unlink(info.c_str());
        if (written && why == EEXIST)
            continue;
        return why == EXDEV ? ERROR_NOT_SAME_DEVICE : ERROR_ACCESS_DENIED;
    }
    return ERROR_ALREADY_EXISTS;
}

DWORD Trash(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    char* resolvedFolder = realpath(FolderOf(path).c_str(), nullptr);
    if (!resolvedFolder)
        return ERROR_PATH_NOT_FOUND;
    std::string absolute = std::string(resolvedFolder);
    free(resolvedFolder);
    absolute = (absolute == "/" ? "" : absolute) + "/" + BaseName(path);
    const std::string home = HomeTrash();
    MakeFolders(home);
    struct stat homeStat {};
    if (stat(home.c_str(), &homeStat) == 0 && homeStat.st_dev == st.st_dev)
        return TrashInto(home, absolute);
    const std::string top = TopOfVolume(absolute);
    return TrashInto((top == "/" ? "" : top) + "/.Trash-" + std::to_string(getuid()), absolute);
}

// ---- copies and moves ---------------------------------------------------------------------------

void KeepTimes(const std::string& path, const struct stat& from) {
    const timespec times[2] = {from.st_atim, from.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

DWORD CopyTree(const std::string& from, const std::string& to);

DWORD CopyOneFile(const std::string& from, const std::string& to, const struct stat& st) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return ERROR_ACCESS_DENIED;
    }
    std::vector<char> buffer(1 << 16);
    DWORD result = ERROR_SUCCESS;
    while (true) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 || write(out, buffer.data(), size_t(n)) != n) {
            result = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            break;
        }
    }
    fchmod(out, st.st_mode & 07777);
    close(in);
    if (close(out) != 0 && result == ERROR_SUCCESS)
        result = ERROR_WRITE_FAULT;
    if (result != ERROR_SUCCESS) {
        unlink(to.c_str());
        return result;
    }
    KeepTimes(to, st);
    return ERROR_SUCCESS;
}

DWORD CopyTree(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(PATH_MAX + 1, '\0');
        const ssize_t n = readlink(from.c_str(), target.data(), PATH_MAX);
        if (n < 0)
            return ERROR_ACCESS_DENIED;
        unlink(to.c_str());
        return symlink(target.data(), to.c_str()) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? CopyOneFile(from, to, st) : ERROR_NOT_SUPPORTED;
    if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST)
        return ERROR_ACCESS_DENIED;
    DIR* dir = opendir(from.c_str());
    if (!dir)
        return ERROR_ACCESS_DENIED;
    DWORD first = ERROR_SUCCESS;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const DWORD r = CopyTree(from + "/" + e->d_name, to + "/" + e->d_name);
        if (r != ERROR_SUCCESS && first == ERROR_SUCCESS)
            first = r;
    }
    closedir(dir);
    chmod(to.c_str(), st.st_mode & 07777);
    KeepTimes(to, st);
    return first;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string out(resolved);
    free(resolved);
    return out;
}

// "name - Copie.ext", "name - Copie (2).ext", ... in the target's folder: the first that is free.
std::string FreeCopyName(const std::string& target, bool folder) {
    const std::string dir = FolderOf(target), base = BaseName(target);
    const size_t dot = folder ? std::string::npos : base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    for (int n = 1;; ++n) {
        const std::string name = stem + " - Copie" + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ext;
        const std::string candidate = (dir == "/" ? "" : dir) + "/" + name;
        if (!Exists(candidate))
            return candidate;
    }
}

std::vector<std::string> NameList(LPCSTR list) {
    std::vector<std::string> names;
    if (!list)
        return names;
    for (const char* name = list; *name; name += std::strlen(name) + 1) {
        std::string path = name;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        names.push_back(path);
    }
    return names;
}

bool AskReplace(HWND owner, const std::string& target) {
    const std::string text = "Le fichier \"" + target + "\" existe déjà. Remplacer ?";
    return MessageBoxA(owner, text.c_str(), "Confirmer le remplacement", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

using Mappings = std::vector<std::pair<std::string, std::string>>;

// One item of a copy or a move; *done receives the name it now has.
DWORD CopyOrMoveOne(const SHFILEOPSTRUCTA& op, const std::string& from, std::string target, bool move,
                    std::string* done) {
    if (!Exists(from))
        return ERROR_FILE_NOT_FOUND;
    const bool folder = IsFolder(from);
    const std::string canonicalFrom = Canonical(from);
    if (folder && (Canonical(FolderOf(target)) + "/").rfind(canonicalFrom + "/", 0) == 0 &&
        Canonical(FolderOf(target)) != FolderOf(canonicalFrom))
        return ERROR_INVALID_PARAMETER; // a folder into itself
    if (Exists(target)) {
        const bool ontoItself = Canonical(target) == canonicalFrom;
        if (ontoItself && move)
            return ERROR_SUCCESS; // nothing to move
        if (ontoItself || (op.fFlags & FOF_RENAMEONCOLLISION)) {
            target = FreeCopyName(target, folder);
        } else if (!(op.fFlags & FOF_NOCONFIRMATION) && !AskReplace(op.hwnd, target)) {
            return ERROR_CANCELLED;
        } else if (IsFolder(target) != folder) {
            const DWORD r = RemoveTree(target);
            if (r != ERROR_SUCCESS)
                return r;
        }
    }
    DWORD r = ERROR_SUCCESS;
    if (move) {
        if (rename(from.c_str(), target.c_str()) != 0) {
            if (errno != EXDEV && errno != ENOTEMPTY && errno != EEXIST)
                return ERROR_ACCESS_DENIED;
            r = CopyTree(from, target);
            if (r == ERROR_SUCCESS)
                r = RemoveTree(from);
        }
    } else {
        r = CopyTree(from, target);
    }
    if (r == ERROR_SUCCESS)
        *done = target;
    return r;
}

} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA op) {
    if (!op)
        return ERROR_INVALID_PARAMETER;
    op->fAnyOperationsAborted = FALSE;
    if (op->fFlags & FOF_WANTMAPPINGHANDLE)
        op->hNameMappings = nullptr;
    const std::vector<std::string> from = NameList(op->pFrom);
    if (from.empty())
        return ERROR_INVALID_PARAMETER;
    Mappings made;
    DWORD first = ERROR_SUCCESS;
    auto note = [&](DWORD r) {
        if (r != ERROR_SUCCESS) {
            op->fAnyOperationsAborted = TRUE;
            if (first == ERROR_SUCCESS)
                first = r;
        }
    };
    switch (op->wFunc) {
    case FO_DELETE:
        for (const std::string& path : from) {
            const DWORD r = (op->fFlags & FOF_ALLOWUNDO) ? Trash(path) : RemoveTree(path);
            if (r == ERROR_SUCCESS)
                made.emplace_back(path, std::string());
            note(r);
        }
        break;
    case FO_COPY:
    case FO_MOVE: {
        const std::vector<std::string> to = NameList(op->pTo);
        const bool multi = (op->fFlags & FOF_MULTIDESTFILES) != 0;
        if (to.empty() || (multi && to.size() != from.size()))
            return ERROR_INVALID_PARAMETER;
        // Several names into a folder that does not exist yet: the folder is made.
        if (!multi && from.size() > 1 && !IsFolder(to[0]) && !MakeFolders(to[0]))
            return ERROR_PATH_NOT_FOUND;
        for (size_t i = 0; i < from.size(); ++i) {
            std::string target = multi ? to[i] : to[0];
            if (!multi && IsFolder(target))
                target = (target == "/" ? "" : target) + "/" + BaseName(from[i]);
            std::string done;
            const DWORD r = CopyOrMoveOne(*op, from[i], target, op->wFunc == FO_MOVE, &done);
            if (r == ERROR_SUCCESS && !done.empty())
                made.emplace_back(from[i], done);
            note(r);
        }
        break;
    }
    case FO_RENAME: {
        const std::vector<std::string> to = NameList(op->pTo);
        if (from.size() != 1 || to.size() != 1)
            return ERROR_INVALID_PARAMETER;
        if (!Exists(from[0]))
            note(ERROR_FILE_NOT_FOUND);
        else if (Exists(to[0]) && Canonical(to[0]) != Canonical(from[0]))
            note(ERROR_ALREADY_EXISTS);
        else if (rename(from[0].c_str(), to[0].c_str()) != 0)
            note(ERROR_ACCESS_DENIED);
        else
            made.emplace_back(from[0], to[0]);
        break;
    }
    default:
        return ERROR_NOT_SUPPORTED;
    }
    if ((op->fFlags & FOF_WANTMAPPINGHANDLE) && !made.empty()) {
        auto* list = new SHNAMEMAPPINGLISTA{};
        list->uNumberOfMappings = static_cast<UINT>(made.size());
        list->lpSHNameMapping = new SHNAMEMAPPINGA[made.size()];
        for (size_t i = 0; i < made.size(); ++i) {
            auto copy = [](const std::string& text) {
                char* out = new char[text.size() + 1];
                std::memcpy(out, text.c_str(), text.size() + 1);
                return out;
            };
            list->lpSHNameMapping[i] = {copy(made[i].first), copy(made[i].second),
                                        static_cast<int>(made[i].first.size()),
                                        static_cast<int>(made[i].second.size())};
        }
        op->hNameMappings = list;
    }
    return static_cast<int>(first);
}

void SHFreeNameMappings(LPVOID mappings) {
    auto* list = static_cast<LPSHNAMEMAPPINGLISTA>(mappings);
    if (!list)
        return;
    for (UINT i = 0; i < list->uNumberOfMappings; ++i) {
        delete[] list->lpSHNameMapping[i].pszOldPath;
        delete[] list->lpSHNameMapping[i].pszNewPath;
    }
    delete[] list->lpSHNameMapping;
    delete list;
}

std::string win32::PercentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
