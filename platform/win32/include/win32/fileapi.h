// Files, folders, paths and volumes with the Windows calling conventions over POSIX.
// Paths are native paths taken as given ('/' separates); narrow text is UTF-8.
// Share modes are enforced between this process's handles (and a share-none open also against
// other processes); byte-range locks (open-file-description locks) also hold between processes.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Access rights, share modes, creation dispositions, attributes and flags.
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000u
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000u
#endif
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#ifndef FILE_READ_DATA
#define FILE_READ_DATA 0x0001u
#endif
#ifndef FILE_WRITE_DATA
#define FILE_WRITE_DATA 0x0002u
#endif
#ifndef FILE_APPEND_DATA
#define FILE_APPEND_DATA 0x0004u
#endif
#ifndef FILE_READ_ATTRIBUTES
#define FILE_READ_ATTRIBUTES 0x0080u
#endif
#ifndef FILE_WRITE_ATTRIBUTES
#define FILE_WRITE_ATTRIBUTES 0x0100u
#endif

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_SPARSE_FILE 0x00000200u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800u
#define FILE_ATTRIBUTE_OFFLINE 0x00001000u
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000u
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000u

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define FILE_TYPE_UNKNOWN 0x0000u
#define FILE_TYPE_DISK 0x0001u
#define FILE_TYPE_CHAR 0x0002u
#define FILE_TYPE_PIPE 0x0003u

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u

// ---------------------------------------------------------------------------------------------
// Records.
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

// ---------------------------------------------------------------------------------------------
// Open, read, write, position, size.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Synchronous transfers. With an OVERLAPPED the transfer happens at its offset.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                      DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
DWORD GetFileType(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime);
// The creation time cannot be changed here and is left as it is.
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

// Byte-range locks: mandatory between handles, not re-entrant, released exactly as taken.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh,
                LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);

// ---------------------------------------------------------------------------------------------
// Attributes. READONLY is the owner write bit; HIDDEN means the name starts with '.'; a
// symbolic link shows what it points at with FILE_ATTRIBUTE_REPARSE_POINT added.
DWORD GetFileAttributesA(LPCSTR fileName);
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);

// ---------------------------------------------------------------------------------------------
// Searching folders. Wildcards '*' and '?' match case-insensitively; "*.*" matches every name.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// ---------------------------------------------------------------------------------------------
// Copy, move, delete, folders.
#define PROGRESS_CONTINUE 0u
#define PROGRESS_CANCEL 1u
#define PROGRESS_STOP 2u
#define PROGRESS_QUIET 3u
#define CALLBACK_CHUNK_FINISHED 0x00000000u
#define CALLBACK_STREAM_SWITCH 0x00000001u
#define COPY_FILE_FAIL_IF_EXISTS 0x00000001u
#define COPY_FILE_RESTARTABLE 0x00000002u
#define COPY_FILE_OPEN_SOURCE_FOR_WRITE 0x00000004u
#define COPY_FILE_ALLOW_DECRYPTED_DESTINATION 0x00000008u

typedef DWORD(CALLBACK* LPPROGRESS_ROUTINE)(LARGE_INTEGER totalFileSize, LARGE_INTEGER totalBytesTransferred,
                                            LARGE_INTEGER streamSize, LARGE_INTEGER streamBytesTransferred,
                                            DWORD streamNumber, DWORD callbackReason, HANDLE sourceFile,
                                            HANDLE destinationFile, LPVOID data);

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// A cancelled copy (routine answer or *cancel set) removes the partial target and fails with
// ERROR_REQUEST_ABORTED; PROGRESS_STOP keeps it only with COPY_FILE_RESTARTABLE.
BOOL CopyFileExA(LPCSTR existingFileName, LPCSTR newFileName, LPPROGRESS_ROUTINE progressRoutine, LPVOID data,
                 LPBOOL cancel, DWORD copyFlags);

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL DeleteFileA(LPCSTR fileName);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR pathName);

// ---------------------------------------------------------------------------------------------
// Disks and volumes; a drive is the mount point that holds a path.
#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
#define FILE_UNICODE_ON_DISK 0x00000004u
#define FILE_PERSISTENT_ACLS 0x00000008u
#define FILE_FILE_COMPRESSION 0x00000010u
#define FILE_VOLUME_QUOTAS 0x00000020u
#define FILE_SUPPORTS_SPARSE_FILES 0x00000040u
#define FILE_SUPPORTS_REPARSE_POINTS 0x00000080u
#define FILE_VOLUME_IS_COMPRESSED 0x00008000u
#define FILE_READ_ONLY_VOLUME 0x00080000u
#define FILE_SUPPORTS_HARD_LINKS 0x00400000u

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
UINT GetDriveTypeA(LPCSTR rootPathName);
BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
// The mount points of real file systems, each ending with '/', separated by NULs, ended by two.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);

// ---------------------------------------------------------------------------------------------
// Paths.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);
// The temporary folder, ending with '/': TMPDIR, TMP or TEMP, else the user's own folder
// "/tmp/movanto-<uid>" (0700); 0 when no private folder can be had.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
// Identity for existing paths (there are no short names here).
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength);
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);
// The program file (/proc/self/exe) for a null module or the program's own handle, else the
// file of the loaded shared object; a short buffer gets a truncated name and the buffer size.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// ---------------------------------------------------------------------------------------------
// Generic names.
#define CreateFile CreateFileA
#define GetFileAttributes GetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define SetFileAttributes SetFileAttributesA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define CopyFile CopyFileA
#define CopyFileEx CopyFileExA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define DeleteFile DeleteFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
#define GetDriveType GetDriveTypeA
#define GetVolumeInformation GetVolumeInformationA
#define GetLogicalDriveStrings GetLogicalDriveStringsA
#define GetFullPathName GetFullPathNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetLongPathName GetLongPathNameA
#define GetShortPathName GetShortPathNameA
#ifndef GetModuleFileName
#define GetModuleFileName GetModuleFileNameA
#endif

// ---------------------------------------------------------------------------------------------
// Layer helpers shared by the file units and their tests.
namespace win32 {

// Sets the last error for a failed call on a path: ENOENT gives ERROR_PATH_NOT_FOUND when the
// folder of the path is missing, ERROR_FILE_NOT_FOUND otherwise. Returns the code.
DWORD SetLastErrorForPath(int err, const char* path);

// True when a handle of this process has the file open without FILE_SHARE_DELETE, so that it
// may not be deleted or renamed.
bool IsFileOpenWithoutShareDelete(const char* path);

// The attributes a file shows: DIRECTORY from the mode, READONLY from a missing owner write
// bit, HIDDEN for a name starting with '.', ARCHIVE for other files.
DWORD FileAttributesFromMode(uint32_t mode, const char* name);

// The volume serial number made from the two words of a file system id (statfs f_fsid).
DWORD VolumeSerialFromFsid(int32_t first, int32_t second);

// Windows name matching: '*' and '?' (one character), case-insensitive, with the DOS rules
// that "x.*" also matches "x" and "x." matches only names without a dot.
bool MatchFileNamePattern(const char* pattern, const char* name);

// One line of /proc/self/mountinfo.
struct MountEntry {
    std::string mountPoint; // decoded, without trailing '/' except for "/"
    std::string fsType;
    std::string source;
    bool readOnly = false;
    // Not listed: the process root, whose folder is no mount point here (a chroot, some
    // containers). A fixed drive; its file system comes from statfs.
    bool processRoot = false;
};
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// The mount table of this process, in mount order; the process root comes first when no listed
// mount holds "/".
std::vector<MountEntry> ReadMountTable();
// Tests read the given mountinfo text in place of /proc/self/mountinfo; null restores it.
void SetMountInfoForTesting(const char* text);
// Tests read the mountinfo file at the path in its place (read anew on every query, so a test
// may change it); null restores it. A program started by a test takes the file named by the
// environment variable MOVANTO_MOUNTINFO. A listed mount over a folder makes that folder a drive
// of the mount's kind (iso9660 a CD-ROM, nfs4 a network drive, vfat a FAT32 volume, ...); a
// source "LABEL=name" gives it a volume label.
void SetMountInfoFileForTesting(const char* path);
// The drive roots GetLogicalDriveStringsA lists ("/" and mount points with a trailing '/'), in
// the mount table's order: folders holding real file systems.
std::vector<std::string> LogicalDriveRoots();
// The entry whose mount point holds the (absolute, resolved) path; null when none does.
const MountEntry* FindMountForPath(const std::vector<MountEntry>& table, const std::string& path);
// DRIVE_CDROM, DRIVE_REMOVABLE, DRIVE_REMOTE, DRIVE_RAMDISK or DRIVE_FIXED for a mount.
UINT DriveTypeOfMount(const MountEntry& mount);
// False for kernel and virtual file systems (proc, sysfs, cgroup, devpts, ...).
bool IsRealFileSystem(const MountEntry& mount);
// The serial number of a volume from its file system's own id, which a re-mount keeps: the id of
// a source "UUID=..." (a substituted table names it so) or the one udev lists for the source's
// device under /dev/disk/by-uuid. FAT's "ABCD-1234" is the 32 bits 0xABCD1234; 16 hex digits
// (NTFS) give their low 32 bits; a longer UUID is folded into 32 bits by XOR of its four 32-bit
// words (big-endian, dashes ignored). False when the source has no such id.
bool VolumeSerialOfSource(const std::string& source, DWORD& serial);
// The folding above for the text of an id; false for a text that is no hexadecimal id.
bool VolumeSerialOfId(const std::string& id, DWORD& serial);

} // namespace win32
