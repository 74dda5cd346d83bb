// Access to the CD and DVD drives for grabbing audio CDs and burning discs.
//
// The program never widens device rights: on this system the optical drives belong to a group
// (usually "cdrom") that the administrator gives to users. The grant therefore checks and reports:
// it finds every optical drive, tells whether the user can read and write it and, when not, which
// group would give that access — traced into the optional log file, in the log's line form.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct OpticalDrive {
    std::string devicePath; // "/dev/sr0"
    std::string name;       // the drive's model, when the system tells it
    std::string group;      // owning group of the device node
    unsigned mode = 0;      // permission bits of the device node
    bool readable = false;  // the user may read it
    bool writable = false;  // the user may write it
    bool memberOfGroup = false;
};

// Where the drives are looked for; the defaults are the system's ("/sys/class/block", "/dev").
void SetDriveAccessRoots(const char* sysBlockFolder, const char* deviceFolder);
// The optical drives of the system, in the order of their names.
std::vector<OpticalDrive> EnumerateOpticalDrives();

// Sets the log file, then runs the three steps in order. TRUE when every drive found can be
// read and written by the user (also when there is none).
BOOL GrantDriveAccess(const char* logFile);
// Checks the device node of every drive and logs its rights.
BOOL GrantRunTimeAccessToDrives(const char* logFile);
// Stored per-device rights: the system keeps none for the program to change; logged as such.
BOOL GrantDriveRegistryAccess(const char* logFile);
// Rights of drives connected later follow the system's device rules; logged as such.
BOOL GrantClassAccess(const char* logFile);
// The device path of the drive with the index (0 = first) into path; false when there is none.
bool FillCdromDeviceFilename(int deviceIndex, char* path, size_t pathSize);

// The log: nothing while no file is set (null or empty); each line is appended with the local
// time ("%c"), the milliseconds and three blanks before the message.
void SetDriveAccessLogFile(const char* logFile);
void DriveAccessLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%s failed with err %d, %s" (or "FAILURE: err %d, %s" without a function name).
void DriveAccessLogError(const char* function, DWORD error);
