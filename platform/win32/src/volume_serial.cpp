// Volume serial numbers from the file system's own id.
#include "win32/fileapi.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

namespace win32 {

bool VolumeSerialOfId(const std::string& id, DWORD& serial) {
    std::string hex;
    for (char c : id) {
        if (c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        hex += c;
    }
    auto word = [&](size_t at) { return static_cast<DWORD>(std::strtoul(hex.substr(at, 8).c_str(), nullptr, 16)); };
    if (hex.size() == 8) {
        serial = word(0);
    } else if (hex.size() == 16) {
        serial = word(8);
    } else if (hex.size() == 32) {
        serial = word(0) ^ word(8) ^ word(16) ^ word(24);
    } else {
        return false;
    }
    return true;
}

bool VolumeSerialOfSource(const std::string& source, DWORD& serial) {
    if (source.rfind("UUID=", 0) == 0)
        return VolumeSerialOfId(source.substr(5), serial);
    if (source.rfind("/dev/", 0) != 0)
        return false;
    char device[PATH_MAX];
    if (!realpath(source.c_str(), device))
        return false;
    DIR* d = opendir("/dev/disk/by-uuid");
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        const std::string link = std::string("/dev/disk/by-uuid/") + e->d_name;
        if (realpath(link.c_str(), target) && std::strcmp(target, device) == 0) {
            found = VolumeSerialOfId(e->d_name, serial);
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace win32
