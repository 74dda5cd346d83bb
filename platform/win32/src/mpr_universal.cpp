// The network name of a path on a network mount, from the mount table's source.
#include "win32/mpr.h"
#include "win32/errors.h"
#include "win32/fileapi.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets `nfs` on each call, because the two families write their sources differently and
// ShareOfSource must know which form to split.
bool IsNetworkType(const std::string& type, bool& nfs) {
    nfs = type == "nfs" || type == "nfs4";
    return nfs || type == "cifs" || type == "smb3" || type == "smbfs";
}

// "//server/share" of a source, empty when the source has no server or share.
std::string ShareOfSource(const std::string& source, bool nfs) {
    std::string server, share;
    if (nfs) {
        // "nas:/export/data" splits into server "nas" and share "export/data"; the 2 skips the
        // colon and the slash. "nas:/" leaves an empty share, which is refused further down.
        const size_t colon = source.find(":/");
        if (colon == std::string::npos || colon == 0)
            return std::string();
        server = source.substr(0, colon);
        share = source.substr(colon + 2);
    } else {
        std::string s = source;
        for (char& c : s)
            if (c == '\\')
                c = '/';
        if (s.rfind("//", 0) != 0)
            return std::string();
        // The search starts behind the leading "//", so a slash found at 2 means an empty server
        // name.
        const size_t slash = s.find('/', 2);
        if (slash == std::string::npos || slash == 2)
            return std::string();
        server = s.substr(2, slash - 2);
        share = s.substr(slash + 1);
    }
    while (!share.empty() && share.back() == '/')
        share.pop_back();
    if (server.empty() || share.empty() || server.find('/') != std::string::npos)
        return std::string();
    return "//" + server + "/" + share;
}

} // namespace

DWORD WNetGetUniversalNameA(LPCSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD size) {
    if (!localPath || !*localPath || !size)
        return ERROR_INVALID_PARAMETER;
    if (infoLevel != UNIVERSAL_NAME_INFO_LEVEL)
        return ERROR_INVALID_LEVEL;
    // The path need not exist: what exists of it is resolved, the rest kept as written.
    char real[PATH_MAX];
    std::string path = realpath(localPath, real) ? std::string(real) : std::string(localPath);
    // A relative path that realpath could not resolve still lacks its leading slash and ends here.
    if (path.empty() || path[0] != '/')
        return ERROR_NOT_CONNECTED;
    const std::vector<win32::MountEntry> table = win32::ReadMountTable();
    const win32::MountEntry* mount = win32::FindMountForPath(table, path);
    bool nfs = false;
    if (!mount || !IsNetworkType(mount->fsType, nfs))
        return ERROR_NOT_CONNECTED;
    const std::string share = ShareOfSource(mount->source, nfs);
    if (share.empty())
        return ERROR_BAD_DEVICE;
    // With "//nas/vol" mounted at "/mnt/v", the path "/mnt/v/a/b.txt" leaves "/a/b.txt", then
    // "a/b.txt", and the result is "//nas/vol/a/b.txt". A root mount point is itself the slash, so
    // only one character goes.
    std::string below = mount->mountPoint == "/" ? path.substr(1) : path.substr(mount->mountPoint.size());
    while (!below.empty() && below[0] == '/')
        below.erase(0, 1);
    // The caller's own text is looked at, since realpath drops a trailing slash.
    const bool folder = localPath[std::strlen(localPath) - 1] == '/' || below.empty();
    std::string name = share + "/" + below;
    if (folder && name.back() != '/')
        name += '/';
    // One buffer holds the structure and, right behind it, the string with its terminator. A
    // caller with too little room gets the full byte count in `*size` and can call again.
    const DWORD needed = static_cast<DWORD>(sizeof(UNIVERSAL_NAME_INFOA) + name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    auto* info = static_cast<UNIVERSAL_NAME_INFOA*>(buffer);
    char* text = reinterpret_cast<char*>(info + 1);
    std::memcpy(text, name.c_str(), name.size() + 1);
    // The pointer leads into the caller's own buffer, so it holds only while that buffer stays in
    // place; a byte copy of it would still point at the old one.
    info->lpUniversalName = text;
    return NO_ERROR;
}
