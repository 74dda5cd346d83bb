// Free space, drive kinds and file-size limits of the core file layer. A drive is the mounted
// file system that holds a path; drive numbers count the roots of GetLogicalDriveStrings.
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers where a path lives, how much room is left there and how large a single file may grow.
// GetDriveRootOfPath turns a path into the mount point that holds it; the drive-type tests, the
// classic free-space fallback and the size limit build on that root through RootOf. Functions that
// take a drive number or index go through DriveRoots instead and pick an entry from that list. The
// one shared state is this limit in megabytes: zero or less means no override, and it is atomic
// because setter and readers may run on different threads.
std::atomic<int32_t> g_configuredMaxFileSizeMB{0};

std::vector<std::string> DriveRoots() {
    std::vector<std::string> roots;
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    if (needed == 0)
        return roots;
    // Zero-filled and one longer than asked for, so the walk below meets an empty string at the
    // end.
    std::vector<char> buffer(needed + 1, '\0');
    if (GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data()) == 0)
        return roots;
    // The roots lie back to back, each with its own terminator, and an empty string ends the list.
    // "/" followed by "/mnt/" gives two entries, the first step being 1 + 1 characters.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        roots.emplace_back(p);
    return roots;
}

// The root of a zero-based drive index, empty when there is no such drive.
std::string DriveRootAt(int32_t index) {
    if (index < 0)
        return {};
    std::vector<std::string> roots = DriveRoots();
    return static_cast<size_t>(index) < roots.size() ? roots[static_cast<size_t>(index)] : std::string();
}

std::string RootOf(const char* path) {
    char root[MAX_PATH];
    return GetDriveRootOfPath(path, root) ? std::string(root) : std::string();
}

// A path without a root, null included, reports DRIVE_NO_ROOT_DIR, so the kind tests below answer
// false for it.
UINT DriveTypeOfPath(const char* path) {
    const std::string root = RootOf(path);
    return root.empty() ? DRIVE_NO_ROOT_DIR : GetDriveTypeA(root.c_str());
}

// Free bytes by the classic query: sectors per cluster x bytes per sector x free clusters.
bool ClassicFreeBytes(const char* root, int64_t& bytes) {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!root || !*root ||
        !GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return false;
    // Widening the first factor makes the whole product 64-bit: 8 sectors x 512 bytes x 2,000,000
    // clusters is 8,192,000,000, which 32 bits cannot hold.
    bytes = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
    return true;
}

bool ExtendedFreeBytes(const char* path, int64_t& bytes) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!path || !*path || !GetDiskFreeSpaceExA(path, &available, &total, &free))
        return false;
    // Takes the bytes available to the caller, which quotas can make smaller than the free total.
    // The cap keeps a huge unsigned value from turning negative in the signed result.
    bytes = static_cast<int64_t>(std::min<uint64_t>(available.QuadPart, INT64_MAX));
    return true;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

extern "C" {

// Resolves the path to an existing folder, looks that up in the mount table and writes the mount
// point with a closing slash. With a file system mounted at /mnt/data, "/mnt/data/new/a.txt" gives
// "/mnt/data/" even before "new" exists. rootBuffer must hold MAX_PATH characters and stays
// untouched when the result is false.
bool GetDriveRootOfPath(const char* path, char* rootBuffer) {
    if (!path || !*path || !rootBuffer)
        return false;
    std::string absolute = path;
    // The test for an absolute path and the search for the last slash below know the forward slash
    // alone.
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    if (absolute[0] != '/') {
        char current[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, current);
        // A return of MAX_PATH or more is the size that would have been needed, not a length that
        // was written.
        if (n == 0 || n >= MAX_PATH)
            return false;
        absolute = std::string(current) + "/" + absolute;
    }
    // A path about to be written need not exist yet: its nearest existing folder tells.
    char* resolved = nullptr;
    // realpath also follows symbolic links, so the answer is the drive of the link's target. Given
    // a null buffer it allocates the result, which is freed below once copied.
    while (!(resolved = realpath(absolute.c_str(), nullptr))) {
        const size_t slash = absolute.find_last_of('/');
        if (slash == std::string::npos || absolute == "/")
            return false;
        // Cutting at the leading slash keeps that slash: "/new" becomes "/" and not an empty
        // string, and a failure on "/" itself ends the loop.
        absolute.erase(slash == 0 ? 1 : slash);
    }
    const std::string real = resolved;
    std::free(resolved);
    const std::vector<win32::MountEntry> table = win32::ReadMountTable();
    const win32::MountEntry* mount = win32::FindMountForPath(table, real);
    if (!mount)
        return false;
    std::string root = mount->mountPoint;
    // The root mount "/" already ends in a slash and must not get a second one.
    if (root.empty() || root.back() != '/')
        root += '/';
    if (root.size() >= MAX_PATH)
        return false;
    std::strcpy(rootBuffer, root.c_str());
    return true;
}

// Asks for the path itself first and falls back to the root of its drive. Failure gives 0, not -1,
// so EnsureDiskSpace treats an unknown drive as a full one.
int64_t GetDiskFreeBytes(const char* path) {
    int64_t bytes = 0;
    if (ExtendedFreeBytes(path, bytes))
        return bytes;
    if (!path || !*path)
        return 0;
    const std::string root = RootOf(path);
    return ClassicFreeBytes(root.c_str(), bytes) ? bytes : 0;
}

// Queries the folder part, so the file itself need not exist. Failure gives -1 here, which lets a
// caller tell a full drive from a failed query.
int64_t GetDiskFreeBytesOfFolder(const char* path) {
    if (!path || !*path || corefile::IsUnusablePath(path))
        return -1;
    char folder[MAX_PATH];
    GetFolderOfPath(path, folder);
    int64_t bytes = 0;
    // A bare file name has no folder part and is measured in the current folder.
    if (ExtendedFreeBytes(*folder ? folder : ".", bytes))
        return bytes;
    const std::string root = RootOf(path);
    return ClassicFreeBytes(root.c_str(), bytes) ? bytes : -1;
}

// Numbers start at 1: drive 1 is entry 0 of the root list, while 0 or a number past the end finds
// no root and gives -1. The classic query decides whether the drive answers at all; the extended
// figure is preferred when both succeed.
int64_t GetDriveFreeBytes(int32_t driveNumber) {
    const std::string root = DriveRootAt(driveNumber - 1);
    int64_t classic = 0;
    if (!ClassicFreeBytes(root.c_str(), classic))
        return -1;
    int64_t extended = 0;
    return ExtendedFreeBytes(root.c_str(), extended) ? extended : classic;
}

// Measures again after each confirmation, so the loop ends when the space suffices or the user
// gives up. A failed measurement counts as 0 free bytes and therefore asks for any positive need.
bool EnsureDiskSpace(const char* path, int64_t neededBytes) {
    if (!path || !*path)
        return false;
    for (;;) {
        const int64_t free = GetDiskFreeBytes(path);
        if (free >= neededBytes)
            return true;
        char freeText[256];
        char neededText[256];
        // A failed format leaves an empty text, so the message never reads an unset buffer.
        if (FormatByteSize(free, sizeof(freeText), freeText, 100.0, 1) < 0)
            freeText[0] = '\0';
        if (FormatByteSize(neededBytes, sizeof(neededText), neededText, 100.0, 1) < 0)
            neededText[0] = '\0';
        const std::string text =
            corefile::FormatResourceText(IDS_DISK_SPACE_LOW, path[0], freeText, neededText);
        // The user may free space meanwhile and ask for another look.
        if (AskQuestion(text.c_str(), IDS_BUTTON_CONTINUE, IDS_BUTTON_CANCEL, MB_ICONEXCLAMATION) != 1)
            return false;
    }
}

// Takes a zero-based index, unlike GetDriveFreeBytes, whose numbers start at 1.
bool IsCdRomDriveIndex(int32_t driveIndex) {
    const std::string root = DriveRootAt(driveIndex);
    return !root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_CDROM;
}

bool IsCdRomPath(const char* path) {
    return DriveTypeOfPath(path) == DRIVE_CDROM;
}
bool IsRemovableDrivePath(const char* path) {
    return DriveTypeOfPath(path) == DRIVE_REMOVABLE;
}

// True means that the attribute change was tried and failed. A file that is not on a network
// drive, is missing or is not read-only gives false, as does a successful change.
bool ClearReadOnlyOnNetworkFile(const char* filePath) {
    if (DriveTypeOfPath(filePath) != DRIVE_REMOTE || !CoreFileExists(filePath))
        return false;
    const DWORD attributes = GetFileAttributesA(filePath);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return SetFileAttributesA(filePath, attributes & ~FILE_ATTRIBUTE_READONLY) == FALSE;
}

// Accepts a root with or without its closing slash: "/mnt/usb" and "/mnt/usb/" both match the
// entry "/mnt/usb/". A folder below a root does not match, and the comparison is case-sensitive.
bool IsValidDriveRoot(const char* text) {
    if (!text || !*text)
        return false;
    std::string asked = text;
    if (asked.size() > 1 && asked.back() == '/')
        asked.pop_back();
    for (const std::string& root : DriveRoots()) {
        std::string bare = root;
        if (bare.size() > 1 && bare.back() == '/')
            bare.pop_back();
        if (bare == asked) {
            const UINT type = GetDriveTypeA(root.c_str());
            // The range leaves out DRIVE_UNKNOWN and DRIVE_NO_ROOT_DIR, which lie below
            // DRIVE_REMOVABLE.
            return type >= DRIVE_REMOVABLE && type <= DRIVE_RAMDISK;
        }
    }
    return false;
}

// Matches the upper-cased name from the specific to the general. FAT32 has to be tested before FAT
// because it contains it: "fat32" takes the first branch, "FAT16" the second, and "exfat" passes
// both and ends at the NTFS limit.
int64_t MaxFileSizeForFileSystem(const char* fileSystemName) {
    std::string name = fileSystemName ? fileSystemName : "";
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Contains(name, "FAT32"))
        return MAXFILESIZE_FAT32;
    // exFAT holds files far beyond the FAT limits.
    if (Contains(name, "FAT") && name != "EXFAT")
        return MAXFILESIZE_FAT;
    // A volume that names no file system, and the CD file system, keep the old cautious limit.
    if (name.empty() || name == "CDFS")
        return MAXFILESIZE_OTHER;
    // Every other file system of this system (the native ones, overlay and other container
    // layers, network and FUSE file systems) holds files beyond 4 GiB; where one does not, the
    // write itself fails and the copy is undone.
    return MAXFILESIZE_NTFS;
}

// A configured limit above zero wins over the file system, without checking that the path's drive
// exists. A null path gives 0, and a drive that cannot be identified gets MAXFILESIZE_OTHER.
int64_t GetMaxFileSizeForPath(void* unused, const char* path) {
    (void)unused;
    if (!path)
        return 0;
    const int32_t configured = g_configuredMaxFileSizeMB.load();
    // Widened before multiplying: 2048 MB is 2,147,483,648 bytes, one more than int32_t can hold.
    if (configured > 0)
        return static_cast<int64_t>(configured) * 1048576;
    const std::string root = RootOf(path);
    char fileSystem[64] = "";
    if (root.empty() || !GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                               fileSystem, sizeof(fileSystem)))
        return MAXFILESIZE_OTHER;
    return MaxFileSizeForFileSystem(fileSystem);
}

void SetConfiguredMaxFileSizeMB(int32_t megabytes) {
    g_configuredMaxFileSizeMB.store(megabytes);
}
int32_t GetConfiguredMaxFileSizeMB() {
    return g_configuredMaxFileSizeMB.load();
}

} // extern "C"
