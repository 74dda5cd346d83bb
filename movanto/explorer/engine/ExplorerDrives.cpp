// The drive list.
#include "explorer/engine/ExplorerDrives.h"

#include "explorer/engine/ExplorerPaths.h"

#include <windows.h>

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

} // namespace explorer
