// The drive list.
#include "explorer/engine/ExplorerDrives.h"

#include "explorer/engine/ExplorerPaths.h"

#include <windows.h>
#include <dbt.h>

#include <cstdint>

#include <cstring>

namespace explorer {

int DriveKindOfType(unsigned driveType) {
    switch (driveType) {
    case DRIVE_FIXED:
        return kEntryFixedDrive;
    case DRIVE_REMOTE:
        return kEntryNetworkDrive;
    case DRIVE_REMOVABLE:
        return kEntryRemovableDrive;
    case DRIVE_CDROM:
        return kEntryCdDrive;
    default:
        return 0;
    }
}

std::vector<ExplorerDrive> ListDrives() {
    std::vector<ExplorerDrive> drives;
    // The buffer takes the length the platform asks for; the table may grow between the calls.
    std::string buffer;
    DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    for (int attempt = 0; attempt < 4 && needed > 0; ++attempt) {
        buffer.assign(needed + 1, '\0');
        const DWORD got = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (got == 0)
            return drives;
        if (got < buffer.size())
            break;
        needed = got;
        buffer.clear();
    }
    for (const char* p = buffer.c_str(); *p; p += std::strlen(p) + 1) {
        const int kind = DriveKindOfType(GetDriveTypeA(p));
        if (!kind)
            continue;
        std::string root = p;
        while (root.size() > 1 && root.back() == kPathSeparator)
            root.pop_back();
        drives.push_back({root, kind});
    }
    return drives;
}

namespace {

std::string BareFolder(std::string path) {
    while (path.size() > 1 && (path.back() == kPathSeparator || path.back() == '\\' || path.back() == '\n'))
        path.pop_back();
    return path;
}

} // namespace

std::string DrivePlaceOf(const std::string& location) {
    const int scheme = SchemeOf(location);
    if (scheme != kSchemeNone && scheme != kSchemeFileSystem && scheme != kSchemeDisc)
        return std::string();
    std::string place = scheme == kSchemeNone ? location : location.substr(4);
    size_t start = 0;
    while (start < place.size() && place[start] == '\n')
        ++start;
    // A disc location goes on below its folder with line-feed separated titles.
    const size_t end = scheme == kSchemeDisc ? place.find('\n', start) : std::string::npos;
    return BareFolder(place.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool IsLocationOnDrive(const std::string& location, const std::string& root) {
    const std::string place = DrivePlaceOf(location);
    const std::string drive = BareFolder(root);
    if (place.empty() || drive.empty())
        return false;
    if (drive.size() == 1 && drive[0] == kPathSeparator)
        return place[0] == kPathSeparator;
    return place == drive || (place.size() > drive.size() && place.compare(0, drive.size(), drive) == 0 &&
                              place[drive.size()] == kPathSeparator);
}

bool VolumeRootsOfRecord(unsigned long long data, std::vector<std::string>* roots) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(static_cast<uintptr_t>(data));
    if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return false;
    const DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header)->dbcv_unitmask;
    roots->clear();
    for (int unit = 0; unit < 32; ++unit)
        if (mask & (1u << unit))
            if (std::string root = win32::DriveRootOfUnit(unit); !root.empty())
                roots->push_back(std::move(root));
    return true;
}

bool IsDriveLocation(const std::string& location, const std::string& root) {
    const std::string place = DrivePlaceOf(location);
    return !place.empty() && place == BareFolder(root);
}

} // namespace explorer
