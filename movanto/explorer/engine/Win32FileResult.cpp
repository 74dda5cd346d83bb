// Answers of a directory scan result.
#include "explorer/engine/Win32FileResult.h"

#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <cstring>

Win32FileResult::Win32FileResult(const std::string& folder, const WIN32_FIND_DATAA* findData, int kind)
    : m_folder(folder), m_kind(kind) {
    // Zeroed data leave a drive with an empty file name, so GetFullPath yields its mount point
    // alone, and with no attribute bits set.
    if (findData)
        m_findData = *findData;
    else
        std::memset(&m_findData, 0, sizeof m_findData);
}

bool Win32FileResult::IsDrive() const {
    return m_kind == kEntryFixedDrive || m_kind == kEntryNetworkDrive || m_kind == kEntryRemovableDrive ||
           m_kind == kEntryCdDrive;
}

BOOL Win32FileResult::GetFileSize(uint64_t* size) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    if (size)
        *size = (static_cast<uint64_t>(m_findData.nFileSizeHigh) << 32) | m_findData.nFileSizeLow;
    return TRUE;
}

BOOL Win32FileResult::GetFullPath(std::string* path) {
    if (path)
        *path = m_folder + m_findData.cFileName;
    return TRUE;
}

BOOL Win32FileResult::GetLastWriteTime(FILETIME* time) {
    if (time)
        *time = m_findData.ftLastWriteTime;
    return TRUE;
}

BOOL Win32FileResult::IsCDDrive() {
    return m_kind == kEntryCdDrive;
}
BOOL Win32FileResult::IsDirectory() {
    return (m_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}
BOOL Win32FileResult::IsFile() {
    // The drive test is needed because a drive's zeroed attributes lack the directory bit and
    // would otherwise pass for a file.
    return !IsDirectory() && !IsDrive();
}
BOOL Win32FileResult::IsFixedDrive() {
    return m_kind == kEntryFixedDrive;
}
BOOL Win32FileResult::IsNetworkDrive() {
    return m_kind == kEntryNetworkDrive;
}
BOOL Win32FileResult::IsRemovableDrive() {
    return m_kind == kEntryRemovableDrive;
}
BOOL Win32FileResult::IsRoot() {
    return m_kind == kEntryRoot;
}

// Asked again each time: the file may have gone since the folder was read.
BOOL Win32FileResult::Exists(BOOL* exists) {
    // The path is built locally, so a null exists pointer is allowed and the answer still comes
    // back as the return value.
    std::string path;
    GetFullPath(&path);
    const BOOL present = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
    if (exists)
        *exists = present;
    return present;
}

BOOL Win32FileResult::GetDescription(std::string*) {
    return FALSE;
}
BOOL Win32FileResult::GetComment(std::string*) {
    return FALSE;
}

IScanner* Win32FileResult::CreateScanner() {
    if (!IsDirectory())
        return nullptr;
    // With folder "/a/" and entry "b" the new scanner gets "/a/b/". It copies the path, so it can
    // outlive this result.
    return new (std::nothrow)
        Win32DirectoryScanner(m_folder + m_findData.cFileName + explorer::kPathSeparator);
}

const char* Win32FileResult::GetName() {
    // Both pointers refer to this object's own storage. A drive needs the folder text because its
    // file name is empty.
    return IsDrive() ? m_folder.c_str() : m_findData.cFileName;
}

HBITMAP Win32FileResult::GetThumbnail() {
    return nullptr;
}
