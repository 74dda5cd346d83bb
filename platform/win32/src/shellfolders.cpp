// SHGetFolderPath and its siblings over the XDG folders.
#include "win32/shellfolders.h"

#include "win32/errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

enum class FolderKind { Unknown, Virtual, Path };

struct FolderAnswer {
    FolderKind kind = FolderKind::Unknown;
    std::string path;
};

FolderAnswer Path(std::string p) {
    return {FolderKind::Path, std::move(p)};
}

FolderAnswer LookUpFolder(int csidl) {
    using namespace win32;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return Path(XdgUserDir("DESKTOP", "Desktop"));
    case CSIDL_PROGRAMS:
        return Path(XdgDataHome() + "/applications");
    case CSIDL_PERSONAL:
        return Path(XdgUserDir("DOCUMENTS", "Documents"));
    case CSIDL_MYMUSIC:
        return Path(XdgUserDir("MUSIC", "Music"));
    case CSIDL_MYVIDEO:
        return Path(XdgUserDir("VIDEOS", "Videos"));
    case CSIDL_MYPICTURES:
        return Path(XdgUserDir("PICTURES", "Pictures"));
    case CSIDL_TEMPLATES:
        return Path(XdgUserDir("TEMPLATES", "Templates"));
    case CSIDL_APPDATA:
        return Path(XdgConfigHome());
    case CSIDL_LOCAL_APPDATA:
        return Path(XdgDataHome());
    case CSIDL_INTERNET_CACHE:
        return Path(XdgCacheHome());
    case CSIDL_PROFILE:
        return Path(HomeFolder());
    case CSIDL_COMMON_APPDATA:
        return Path(SharedFolder());
    case CSIDL_COMMON_DOCUMENTS:
        return Path(SharedFolder() + "/Public/Documents");
    case CSIDL_COMMON_MUSIC:
        return Path(SharedFolder() + "/Public/Music");
    case CSIDL_COMMON_PICTURES:
        return Path(SharedFolder() + "/Public/Pictures");
    case CSIDL_COMMON_VIDEO:
        return Path(SharedFolder() + "/Public/Videos");
    case CSIDL_COMMON_PROGRAMS:
        return Path("/usr/share/applications");
    case CSIDL_PROGRAM_FILES: {
        // The folder the program's own folder is installed in.
        std::string program = ProgramDataFolder();
        size_t slash = program.rfind('/');
        return Path(slash == std::string::npos || slash == 0 ? std::string("/") : program.substr(0, slash));
    }
    case CSIDL_PROGRAM_FILES_COMMON:
        return Path(SharedFolder() + "/Common Files");
    case CSIDL_WINDOWS:
        return Path("/usr");
    case CSIDL_SYSTEM:
        return Path("/usr/lib");
    case CSIDL_FONTS:
        return Path("/usr/share/fonts");
    case CSIDL_DRIVES:
    case CSIDL_SENDTO:
        return {FolderKind::Virtual, std::string()};
    default:
        return {};
    }
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and its missing parents; the Windows error code of the first failure.
DWORD CreateTree(const std::string& path) {
    if (IsDirectory(path))
        return ERROR_SUCCESS; // the usual case: nothing to make
    std::string partial;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('/', pos + 1);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/" || partial.back() == '/')
            continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return Win32ErrorFromErrno(errno);
    }
    if (!IsDirectory(path))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

HRESULT Answer(const std::string& folder, int csidl, LPSTR path) {
    if (folder.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (csidl & CSIDL_FLAG_CREATE) {
        DWORD err = CreateTree(folder);
        if (err != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(err);
    } else if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && !IsDirectory(folder)) {
        return S_FALSE;
    }
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

} // namespace

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    if (!path)
        return E_INVALIDARG;
    path[0] = '\0';
    FolderAnswer folder = LookUpFolder(csidl & ~CSIDL_FLAG_MASK);
    if (folder.kind == FolderKind::Unknown)
        return E_INVALIDARG;
    if (folder.kind == FolderKind::Virtual)
        return E_FAIL;
    return Answer(folder.path, csidl, path);
}

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
    return SHGetFolderPathA(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT,
                            path) == S_OK;
}

HRESULT SHGetFolderPathAndSubDirA(HWND, int csidl, HANDLE, DWORD, LPCSTR subDir, LPSTR path) {
    if (!path)
        return E_INVALIDARG;
    path[0] = '\0';
    FolderAnswer folder = LookUpFolder(csidl & ~CSIDL_FLAG_MASK);
    if (folder.kind == FolderKind::Unknown)
        return E_INVALIDARG;
    if (folder.kind == FolderKind::Virtual)
        return E_FAIL;
    std::string full = folder.path;
    if (subDir && subDir[0]) {
        if (subDir[0] == '/')
            return E_INVALIDARG;
        std::string sub = subDir;
        while (!sub.empty() && sub.back() == '/')
            sub.pop_back();
        full += "/" + sub;
    }
    HRESULT hr = Answer(full, csidl, path);
    // Unlike SHGetFolderPathA, a missing folder is an error here.
    return hr == S_FALSE ? HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) : hr;
}

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT size, UINT flags) {
    if (!path || !*path || !info || size < sizeof(SHFILEINFOA) || flags != SHGFI_ICONLOCATION)
        return 0;
    struct stat st {};
    if (stat(path, &st) != 0)
        return 0;
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->szDisplayName, S_ISDIR(st.st_mode) ? "folder" : "text-x-generic");
    info->iIcon = 0;
    return 1;
}

int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES*) {
    // The folder gets the default rights of the user (security attributes are not applied here).
    DWORD err = ERROR_SUCCESS;
    std::string folder = path ? path : "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st;
    if (folder.empty() || folder[0] != '/')
        err = ERROR_BAD_PATHNAME;
    else if (folder.size() >= MAX_PATH)
        err = ERROR_FILENAME_EXCED_RANGE;
    else if (stat(folder.c_str(), &st) == 0)
        err = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    else
        err = CreateTree(folder);
    SetLastError(err);
    return static_cast<int>(err);
}
