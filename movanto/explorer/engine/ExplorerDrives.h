// The drives the explorer lists: the mount points of real file systems that are fixed, network,
// removable or CD/DVD drives, in the order of the mount table.
#pragma once

#include <string>
#include <vector>

namespace explorer {

struct ExplorerDrive {
    std::string root; // the mount point: "/" or "/media/cd" (no trailing '/' but for "/")
    int kind;         // ExplorerEntryKind: 3, 4, 5 or 7
};

// The entry kind of a drive type (GetDriveTypeA); 0 for the types the explorer does not list.
int DriveKindOfType(unsigned driveType);

// The listed drives, read afresh from GetLogicalDriveStringsA.
std::vector<ExplorerDrive> ListDrives();

// The folder a "fs::" or "vb::" location (or a bare path) names, without its prefix, the line
// feeds of the disc scheme and trailing separators; empty for the other schemes.
std::string DrivePlaceOf(const std::string& location);
// True when the location names the drive root (a mount point; "/" holds every path) or a place
// below it.
bool IsLocationOnDrive(const std::string& location, const std::string& root);
// The drive roots of the units a device-change record (DEV_BROADCAST_VOLUME) names, from unit 0
// up; false when the record is null or of another device type.
bool VolumeRootsOfRecord(unsigned long long data, std::vector<std::string>* roots);
// True when the location names the drive root itself.
bool IsDriveLocation(const std::string& location, const std::string& root);

} // namespace explorer
