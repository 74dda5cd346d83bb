/*
 * Lists the optical drives found in the system's block device folder, with the rights this process
 * has on their device nodes, and reports them to a log file. The Grant functions change no rights:
 * they write what they find, and GrantRunTimeAccessToDrives alone derives its result from it.
 * GrantDriveAccess sets the log file and runs the three in turn. The log path and the two root
 * folders are shared by all threads and copied out under g_mutex, so the lock is not held during
 * file access.
 */
#include "core/DriveAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
// Guarded by g_mutex.
std::string g_logFile;
std::string g_sysBlock = "/sys/class/block";
std::string g_devices = "/dev";

const char kHyphens[] = "-----------------------------------------------------------";

// A file that cannot be opened gives an empty string, so a missing attribute looks like an empty
// one. Trailing blanks go too, as drives pad their model names.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool InGroup(gid_t gid) {
    // The effective group is tested separately because getgroups need not include it. The first
    // call below asks for the count alone, the second fills the list.
    if (getegid() == gid)
        return true;
    int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count), 0);
    count = getgroups(count, groups.data());
    return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

void LogFrame(const char* title, bool enumerating) {
    // Text goes through "%s" because the first argument of DriveAccessLog is a printf format.
    DriveAccessLog("%s", "");
    DriveAccessLog("%s", kHyphens);
    DriveAccessLog("%s", title);
    DriveAccessLog("%s", kHyphens);
    DriveAccessLog("%s", "");
    if (enumerating)
        DriveAccessLog("enumerating CD devices...");
}

void DumpDeviceRights(const OpticalDrive& drive) {
    DriveAccessLog("------------------------- DUMP DEVICE RIGHTS -------------------------");
    // The mask drops the file type bits: a block device's mode 060660 is logged as 0660.
    DriveAccessLog("mode:\t\t%04o", drive.mode & 07777);
    DriveAccessLog("group:\t\t%s%s", drive.group.c_str(), drive.memberOfGroup ? " (member)" : "");
    DriveAccessLog("\tREAD ACCESS %s", drive.readable ? "granted" : "denied");
    DriveAccessLog("\tWRITE ACCESS %s", drive.writable ? "granted" : "denied");
    DriveAccessLog("------------------------------ END DUMP ------------------------------");
}

} // namespace

void SetDriveAccessRoots(const char* sysBlockFolder, const char* deviceFolder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Null or an empty string brings back the system folder.
    g_sysBlock = sysBlockFolder && *sysBlockFolder ? sysBlockFolder : "/sys/class/block";
    g_devices = deviceFolder && *deviceFolder ? deviceFolder : "/dev";
}

std::vector<OpticalDrive> EnumerateOpticalDrives() {
    std::string sysBlock, devices;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        sysBlock = g_sysBlock;
        devices = g_devices;
    }
    std::vector<OpticalDrive> drives;
    DIR* dir = opendir(sysBlock.c_str());
    if (!dir)
        return drives;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // SCSI type 5 is a CD/DVD device; the "sr" nodes are the optical drives.
        const std::string base = sysBlock + "/" + name + "/device/";
        // The name is tested first, so the type file is read just for entries not called "sr...".
        if (name.compare(0, 2, "sr") != 0 && ReadLine(base + "type") != "5")
            continue;
        OpticalDrive drive;
        drive.devicePath = devices + "/" + name;
        drive.name = ReadLine(base + "model");
        struct stat st;
        if (stat(drive.devicePath.c_str(), &st) == 0) {
            drive.mode = st.st_mode;
            // The result of getgrgid points to storage that later calls may overwrite, so the name
            // is copied at once. A group without a name is shown by its number.
            if (struct group* g = getgrgid(st.st_gid))
                drive.group = g->gr_name;
            else
                drive.group = std::to_string(st.st_gid);
            drive.memberOfGroup = InGroup(st.st_gid);
        }
        // access() asks the system instead of working from mode and group, so other grounds for
        // access count as well. A drive whose node is missing stays in the list with both values
        // false.
        drive.readable = access(drive.devicePath.c_str(), R_OK) == 0;
        drive.writable = access(drive.devicePath.c_str(), W_OK) == 0;
        drives.push_back(drive);
    }
    closedir(dir);
    // readdir gives no fixed order, and FillCdromDeviceFilename picks drives by index. The order
    // is that of text, so "/dev/sr10" comes before "/dev/sr2".
    std::sort(drives.begin(), drives.end(),
              [](const OpticalDrive& a, const OpticalDrive& b) { return a.devicePath < b.devicePath; });
    return drives;
}

void SetDriveAccessLogFile(const char* logFile) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An empty path, which null leads to, turns logging off. Longer paths are cut to MAX_PATH
    // characters.
    g_logFile = logFile ? std::string(logFile).substr(0, MAX_PATH) : std::string();
}

void DriveAccessLog(const char* format, ...) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        path = g_logFile;
    }
    if (path.empty())
        return;
    // The file is opened and closed for each line, so a line is handed to the system before the
    // call returns. If it cannot be opened, the line is dropped silently.
    FILE* file = fopen(path.c_str(), "a+");
    if (!file)
        return;
    timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[128];
    strftime(stamp, sizeof stamp, "%c", &local);
    // Microseconds are cut to three digits of milliseconds: 45678 is written as 045.
    fprintf(file, "%s.%.3d:   ", stamp, int(now.tv_usec / 1000));
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fputc('\n', file);
    fclose(file);
}

void DriveAccessLogError(const char* function, DWORD error) {
    // Zeroed, and filled to one byte less than its size, so the text is terminated even when the
    // system has no message for the code.
    char text[1025] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text - 1, nullptr);
    if (function)
        DriveAccessLog("%s failed with err %d, %s", function, int(error), text);
    else
        DriveAccessLog("FAILURE: err %d, %s", int(error), text);
}

bool FillCdromDeviceFilename(int deviceIndex, char* path, size_t pathSize) {
    if (!path || pathSize == 0 || deviceIndex < 0)
        return false;
    const std::vector<OpticalDrive> drives = EnumerateOpticalDrives();
    // The >= keeps room for the terminator that strcpy adds: "/dev/sr0" has 8 characters and needs
    // 9 bytes. On failure the path is left untouched. The index counts from 0 in a list made anew
    // on each call.
    if (size_t(deviceIndex) >= drives.size() || drives[size_t(deviceIndex)].devicePath.size() >= pathSize)
        return false;
    strcpy(path, drives[size_t(deviceIndex)].devicePath.c_str());
    return true;
}

BOOL GrantRunTimeAccessToDrives(const char* logFile) {
    if (logFile)
        SetDriveAccessLogFile(logFile);
    LogFrame("---------- begin GrantRunTimeAccessToDrives() -------------", true);
    const std::vector<OpticalDrive> drives = EnumerateOpticalDrives();
    DriveAccessLog("... done");
    // Stays true when no drive is found, so the result is then TRUE. One drive lacking read or
    // write access makes it FALSE, but the rest are still logged.
    bool allUsable = true;
    for (size_t i = 0; i < drives.size(); ++i) {
        const OpticalDrive& drive = drives[i];
        DriveAccessLog("%s", "");
        DriveAccessLog("----- INTERFACE %d -----", int(i + 1));
        DriveAccessLog("%s", "");
        DriveAccessLog("------> device: %s", drive.devicePath.c_str());
        DumpDeviceRights(drive);
        if (!drive.readable || !drive.writable) {
            allUsable = false;
            DriveAccessLog("!!! no read and write access: membership of group \"%s\" needed !!!",
                           drive.group.c_str());
            DriveAccessLogError("access", ERROR_ACCESS_DENIED);
        }
    }
    DriveAccessLog("----------- end GrantRunTimeAccessToDrives() --------------");
    return allUsable ? TRUE : FALSE;
}

BOOL GrantDriveRegistryAccess(const char* logFile) {
    if (logFile)
        SetDriveAccessLogFile(logFile);
    LogFrame("----------- begin GrantDriveRegistryAccess() --------------", true);
    const std::vector<OpticalDrive> drives = EnumerateOpticalDrives();
    for (size_t i = 0; i < drives.size(); ++i) {
        DriveAccessLog("----- DEVICE %d -----", int(i + 1));
        if (!drives[i].name.empty())
            DriveAccessLog("----- %s -----", drives[i].name.c_str());
        DriveAccessLog("no security assigned for device: rights are the device node's, left unchanged");
    }
    DriveAccessLog("---------- end GrantDriveRegistryAccess() -------------");
    return TRUE;
}

BOOL GrantClassAccess(const char* logFile) {
    if (logFile)
        SetDriveAccessLogFile(logFile);
    LogFrame("--------------- begin GrantClassAccess() ------------------", false);
    DriveAccessLog("no security assigned to class: drives connected later get the system's device rules");
    DriveAccessLog("----------- end DumpClassAccess() --------------");
    return TRUE;
}

BOOL GrantDriveAccess(const char* logFile) {
    // Set once here, where null turns logging off. The calls below pass null, which they take as
    // "keep the current file".
    SetDriveAccessLogFile(logFile);
    const BOOL usable = GrantRunTimeAccessToDrives(nullptr);
    // The results of this call and the next are dropped, as both return TRUE whatever they find.
    GrantDriveRegistryAccess(nullptr);
    GrantClassAccess(nullptr);
    return usable;
}
