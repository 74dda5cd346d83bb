// Cache files of CD and DVD volumes: one file per volume serial in a common folder named by the
// machine-wide registry key.
#include "core/AccessRights.h"
#include "core/FileRelatedCache.h"
#include "core/LockedWriteThroughCacheFile.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_folderLock;
std::string g_folder; // guarded by g_folderLock; the process-wide buffer of the folder last found

} // namespace

// The key is made writable by its owner only: its "CD-Cache" value decides where files are
// written, so no other local user may point it elsewhere.
HKEY OpenThumbnailCacheKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS)
        return key;
    CSecurityAttributes security(SID_KIND_CREATOR_OWNER, GENERIC_ALL, SET_ACCESS,
                                 SUB_CONTAINERS_AND_OBJECTS_INHERIT);
    security.AddAccess(SID_KIND_LOCAL_USERS, KEY_READ, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, security.GetSecurityAttributes(), &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string FindOrMakeFolder(HKEY key) {
    if (key) {
        char value[MAX_PATH + 1] = {};
        DWORD type = 0;
        DWORD size = MAX_PATH;
        if (RegQueryValueExA(key, "CD-Cache", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && value[0])
            return WithSeparator(value);
    }
    char base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, base)) &&
        FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, base)) && !GetTempPathA(MAX_PATH, base))
        std::strcpy(base, "/tmp/");
    std::string folder = WithSeparator(base);
    for (const char* part : {"Orvel/", "Common/", "CD-Cache/"}) {
        folder += part;
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (key)
            RegSetValueExA(key, "CD-Cache", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           DWORD(folder.size()));
    }
    return folder;
}

bool CDCacheEnabled() {
    HKEY key = OpenThumbnailCacheKey();
    if (!key)
        return false; // no switch to read
    DWORD value = 1;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, "CD-Cache-enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
        value = 1;
        RegSetValueExA(key, "CD-Cache-enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    } else if (type != REG_DWORD || size != sizeof value) {
        value = 1;
    }
    RegCloseKey(key);
    return value != 0;
}

} // namespace

std::string GetCDCacheFolder() {
    HKEY key = OpenThumbnailCacheKey();
    std::string folder = FindOrMakeFolder(key);
    if (key)
        RegCloseKey(key);
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_folder = folder;
    return g_folder;
}

CFileRelatedCacheObjectForCDMedia::CFileRelatedCacheObjectForCDMedia(
    IFileRelatedCacheObjectFileAccessFactory* factory)
    : CFileRelatedCacheObject(factory) {}

BOOL CFileRelatedCacheObjectForCDMedia::GetCDCacheFileName(char* outPath, const char* volumeName) {
    const std::string folder = GetCDCacheFolder();
    if (!CDCacheEnabled() || folder.empty())
        return FALSE;
    const std::string path = folder + (volumeName ? volumeName : "") + "." FRC_FILE_EXTENSION;
    if (path.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(outPath, path.c_str(), path.size() + 1);
    return TRUE;
}

CFileRelatedCacheObjectForCDMedia* GetProcessFileRelatedCache() {
    static CFileRelatedCacheObjectForCDMedia cache(&GetLockedWriteThroughCacheFileFactory());
    return &cache;
}
