// The core file layer: thin open/read/write/seek functions over the multimedia file I/O with an
// open-file counter and French failure messages on request, and the file-system queries the
// program makes before it writes (attributes, folders, free space, drive kinds, size limits).
//
// A "drive" here is the mounted file system that holds a path; its root is the mount point
// (ending with '/'). Drive numbers and indexes count the roots of GetLogicalDriveStrings.
#pragma once

#include <windows.h>

#include <cstdint>

class CFile;

// Resource texts of the file layer.
#define IDS_FILE_RENAME_FAILED 1484
#define IDS_FILE_OPEN_FAILED 1485
#define IDS_FILE_WRITE_FAILED 1486
#define IDS_FILE_READ_FAILED 1487
#define IDS_FILE_DELETE_FAILED 1514
#define IDS_BUTTON_CANCEL 1583
#define IDS_FILE_RENAME_EXISTS 1599
#define IDS_FILE_LENGTH_FAILED 1613
#define IDS_FILE_OVERWRITE_QUESTION 1642
#define IDS_BUTTON_OVERWRITE 1643
#define IDS_PATH_IS_CDROM 1645
#define IDS_BUTTON_CONTINUE 3976
#define IDS_DISK_SPACE_LOW 7178

// Origin codes of CoreFileSeek.
#define COREFILE_SEEK_BEGIN 1
#define COREFILE_SEEK_CURRENT 2
#define COREFILE_SEEK_END 3

// Largest file of the file-system kinds (1 FAT, 2 FAT32, 3 NTFS) and of any other.
#define MAXFILESIZE_FAT 0x7F800000LL
#define MAXFILESIZE_FAT32 0xFF000000LL
#define MAXFILESIZE_NTFS 0x10000000000LL
#define MAXFILESIZE_OTHER 0x7F800000LL

// The three times of a file.
struct TFileTimes {
    FILETIME ftCreation;
    FILETIME ftLastAccess;
    FILETIME ftLastWrite;
};

extern "C" {

// ---- File operations ---------------------------------------------------------------------------

// Opens with the mmio flags plus MMIO_DENYNONE. A read-only file asked for writing is opened for
// reading instead (its protection is never changed). report: show text 1485 on failure.
HMMIO CoreFileOpen(const char* fileName, DWORD flags, int report);
// The close result; a null handle shows the internal-error box.
MMRESULT CoreFileClose(HMMIO file);
// Bytes moved, or -1 (invalid buffer, error, or a short transfer met while a message is shown).
// A short read gives the count read (text 1487 with report); a short write gives the count
// written with report (text 1486) and -1 without.
int32_t CoreFileRead(HMMIO file, void* buffer, int32_t count, const char* fileName, int report);
int32_t CoreFileWrite(HMMIO file, const void* buffer, int32_t count, const char* fileName, int report);
// origin 1 begin, 2 current, 3 end: the new position (-1 on error); any other origin gives 0.
int32_t CoreFileSeek(HMMIO file, int32_t offset, int32_t origin);

// One piece of a gathered read: count bytes into buffer.
struct TFileSpan {
    void* buffer;
    int32_t count;
};
// Reads the spans one after another from the 64-bit position on, in one positional system call
// where it can (the file's position is not moved), else by seek and read. Bytes read in all, or
// -1; short reads are reported as CoreFileRead reports them, with the total count.
int32_t CoreFileReadSpansAt(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position,
                            const char* fileName, int report);
int32_t CoreFileReadAt(HMMIO file, void* buffer, int32_t count, int64_t position, const char* fileName,
                       int report);
// Writes the spans one after another from the 64-bit position on, in one positional system call
// where it can (the file's position is not moved), else by seek and write. Bytes written in all,
// or -1; a short write is reported as CoreFileWrite reports it (the total count written with
// report, -1 without).
int32_t CoreFileWriteSpansAt(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position,
                             const char* fileName, int report);

bool CoreFileExists(const char* fileName);
bool CoreFileDelete(const char* fileName, int report);
// -1 on success or when the names are equal ignoring case (nothing done), 0 on failure.
int32_t CoreFileRename(const char* oldName, const char* newName, int report);
// Length in bytes, 0 when the file cannot be opened, -1 (last error ERROR_FILE_TOO_LARGE) for
// a file of 2 GiB and more: use CoreFileGetSize64 for those.
int32_t CoreFileGetSize(const char* fileName);
// Length in bytes, -1 when the file cannot be opened.
int64_t CoreFileGetSize64(const char* fileName);
// Gives the file the new length while the caller keeps its handle (replaced in *file): the
// length, 0 when the file cannot be opened, -1 when the length could not be set or reopening
// failed.
int32_t CoreFileReopen(HMMIO* file, int32_t length, int32_t unused, const char* fileName);
// The open-file counter (successful opens that were not exist tests, minus closes).
int32_t GetOpenFileCount();

int64_t GetFileSize64(const char* fileName); // from the directory entry; -1 when missing
bool IsFileEmpty(const char* fileName);
bool GetFileTimes(const char* fileName, TFileTimes* times);
BOOL CopyFileWithProgress(const char* existingName, const char* newName, LPPROGRESS_ROUTINE progress,
                          void* data, BOOL* cancel, DWORD copyFlags);

// ---- Attributes and folders --------------------------------------------------------------------

DWORD GetPathAttributes(const char* path); // 0 when missing
DWORD IsDirectory(const char* path);       // FILE_ATTRIBUTE_DIRECTORY or 0
DWORD IsReadOnlyPath(const char* path);    // FILE_ATTRIBUTE_READONLY or 0
DWORD IsCompressedPath(const char* path);  // FILE_ATTRIBUTE_COMPRESSED or 0
DWORD IsEncryptedPath(const char* path);   // FILE_ATTRIBUTE_ENCRYPTED or 0
// The path lies on the drive of the system folder.
bool IsOnSystemDrive(const char* path);
// True when the folder holds nothing but "." and "..", or cannot be listed.
bool IsFolderEmpty(const char* folder);
// The MAX_PATH buffer is rewritten as the folder of the path (ending with '/'); one folder level
// is created when missing. True when the folder exists afterwards.
bool CreateFolder(char* pathBuffer);
bool CreateFolderOfFile(const char* filePath, char* folderBuffer);
int EnsureFolderOfFile(const char* filePath, char* folderBuffer);
// Removes the folder with everything below it; failures are ignored. Links are removed, never
// followed.
void DeleteFolderTree(const char* folder);
// True = do not write: the path is on a CD-ROM (text 1645), or the file exists and the user did
// not choose to overwrite it (question 1642).
bool CheckTargetFileWritable(const char* filePath);

// ---- Disks and drives --------------------------------------------------------------------------

int64_t GetDiskFreeBytes(const char* path);         // bytes free for the caller, 0 on failure
int64_t GetDiskFreeBytesOfFolder(const char* path); // -1 on failure
int64_t GetDriveFreeBytes(int32_t driveNumber);     // 1 = the first drive; -1 on failure
// True when the drive of the path has the bytes free; asks the user to free space (text 7178)
// and checks again while "Continuer" is chosen; false when an empty path or cancelled.
bool EnsureDiskSpace(const char* path, int64_t neededBytes);
bool IsCdRomDriveIndex(int32_t driveIndex); // 0 = the first drive
bool IsCdRomPath(const char* path);
bool IsRemovableDrivePath(const char* path);
// For an existing file on a network drive: clears its read-only bit; true when that failed, so
// the file stays write-protected.
bool ClearReadOnlyOnNetworkFile(const char* filePath);
// True for the root of an existing drive (a mount point, with or without its trailing '/') of
// type removable, fixed, remote, CD-ROM or RAM disk. Windows drive letters ("C:") name no drive
// here.
bool IsValidDriveRoot(const char* text);
// The largest file the volume of the path allows, or the configured limit when one is set.
int64_t GetMaxFileSizeForPath(void* unused, const char* path);
// The configured largest file size in megabytes (0: none); the shell sets it at settings load.
void SetConfiguredMaxFileSizeMB(int32_t megabytes);
int32_t GetConfiguredMaxFileSizeMB();

// The root of the drive holding the path (ending with '/'), into a MAX_PATH buffer; false when
// no drive holds it.
bool GetDriveRootOfPath(const char* path, char* rootBuffer);
// The largest file size of a file-system name ("FAT32", "FAT", "NTFS", ...).
int64_t MaxFileSizeForFileSystem(const char* fileSystemName);

} // extern "C"

// 64-bit position and length of a class-library file object: -1 on error.
int64_t CFileSeek64(CFile* file, int64_t distance, DWORD moveMethod);
int64_t CFileGetLength64(CFile* file);
