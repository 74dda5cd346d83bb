// Device-change broadcasts: volumes that appear in or leave the mount table reach every top-level
// window of the process as WM_DEVICECHANGE with a DEV_BROADCAST_VOLUME record. A drive's unit is
// its bit in the record's mask: the platform gives each drive root (a mount point) the lowest unit
// not taken when it is first seen and keeps it for the life of the process, so a removed drive is
// named by the unit it had. Drives past the 32nd get no unit and are not announced.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEQUERYREMOVE 0x8001u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#define DBT_DEVTYP_OEM 0x0u
#define DBT_DEVTYP_VOLUME 0x2u
#define DBT_DEVTYP_PORT 0x3u
#define DBT_DEVTYP_DEVICEINTERFACE 0x5u
#define DBTF_MEDIA 0x1u
#define DBTF_NET 0x2u

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
using PDEV_BROADCAST_HDR = DEV_BROADCAST_HDR*;

struct DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;
    WORD dbcv_flags;
};
using PDEV_BROADCAST_VOLUME = DEV_BROADCAST_VOLUME*;

namespace win32 {

// The unit of a drive root ("/" or "/media/cd", a trailing separator ignored), given to it now
// when it has none; -1 once all 32 units are taken.
int DriveUnitOfRoot(const std::string& root);
// The root that holds the unit; empty for a unit never given.
std::string DriveRootOfUnit(int unit);

// What changed between two drive lists: the units of the roots that came and of those that went.
struct DriveChanges {
    DWORD arrived = 0;
    DWORD removed = 0;
};
DriveChanges CompareDriveLists(const std::vector<std::string>& before, const std::vector<std::string>& after);

// Starts the watcher thread once (later calls do nothing): it waits on the mount table (the
// kernel's change event of /proc/self/mountinfo, and a look every 250 ms, which also sees a
// substituted table change) and broadcasts each change from the table as it was at the call. Stopped by StopDeviceChangeWatch or at
// exit. FALSE when the thread cannot start.
BOOL StartDeviceChangeWatch();
void StopDeviceChangeWatch();
BOOL IsDeviceChangeWatchRunning();

} // namespace win32
