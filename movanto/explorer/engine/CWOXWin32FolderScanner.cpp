// Filtered folder and drive scans, and single entries for paths.
#include "explorer/engine/CWOXWin32FolderScanner.h"

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXFolderScannerFilter.h"
#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerPaths.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Walks a folder with the Win32 find functions, or steps through the list of drives, and makes one
// heap entry per hit, which the caller then owns. First sets the path and opens the search; Next
// continues from that state until it answers null, so one scanner runs one scan at a time. Folder
// hits pass the filter, drives do not. CreateFileEntryForPath stands apart from the scan and
// builds a single entry from a path alone.
CWOXExplorerFileEntry* NewDriveEntry(const std::string& root, int kind) {
    CWOXExplorerFileEntry* entry = new (std::nothrow) CWOXExplorerFileEntry(nullptr);
    if (!entry)
        return nullptr;
    entry->SetFolderText(root);
    entry->SetKind(kind);
    return entry;
}

} // namespace

CWOXWin32FolderScanner::~CWOXWin32FolderScanner() {
    CloseSearch();
}

void CWOXWin32FolderScanner::CloseSearch() {
    // Resetting the handle makes repeated calls harmless: First, the end of a scan and the
    // destructor all come through here.
    if (m_find != INVALID_HANDLE_VALUE) {
        FindClose(m_find);
        m_find = INVALID_HANDLE_VALUE;
    }
}

bool CWOXWin32FolderScanner::IsDriveList() const {
    return m_path.empty() || m_path == explorer::kDriveListPath;
}

// Makes the entry of the found data; answers it when accepted, else deletes it and answers null.
CWOXExplorerFileEntry* CWOXWin32FolderScanner::Accepted(WIN32_FIND_DATAA* data) {
    std::unique_ptr<CWOXExplorerFileEntry> entry(new (std::nothrow) CWOXExplorerFileEntry(nullptr));
    if (!entry)
        return nullptr;
    entry->SetFolderText(m_path);
    entry->SetFindData(*data);
    // Folder, find data and kind must be set before the filter is asked, since it judges by the
    // entry's kind and names.
    entry->SetKind((data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kEntryFolder : kEntryFile);
    if (m_pFilter && !m_pFilter->Accept(entry.get()))
        return nullptr;
    return entry.release();
}

CWOXExplorerFileEntry* CWOXWin32FolderScanner::DriveAt(int index, int* drivePosition) {
    // The drives are listed anew for each step, so the position is an index into the current list,
    // and a drive that comes or goes during the walk shifts what follows.
    const std::vector<explorer::ExplorerDrive> drives = explorer::ListDrives();
    if (index < 0 || static_cast<size_t>(index) >= drives.size())
        return nullptr;
    if (drivePosition)
        *drivePosition = index;
    const explorer::ExplorerDrive& drive = drives[static_cast<size_t>(index)];
    return NewDriveEntry(drive.root, drive.kind);
}

CWOXExplorerFileEntry* CWOXWin32FolderScanner::First(const std::string& path, int* drivePosition) {
    // A scan left unfinished still holds its find handle, which would leak when m_find is
    // overwritten.
    CloseSearch();
    m_path = path;
    if (IsDriveList())
        return DriveAt(0, drivePosition);
    // The separator is added once here because m_path serves both as the search pattern's start
    // and as the folder text of each entry.
    m_path = explorer::WithSeparator(m_path);
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    m_find = FindFirstFileA((m_path + "*.*").c_str(), &data);
    if (m_find == INVALID_HANDLE_VALUE)
        return nullptr;
    // The first hit may be a dot entry or be refused by the filter; the search then goes on in
    // Next, so null means nothing in the folder was accepted.
    if (!explorer::IsDotEntry(data.cFileName))
        if (CWOXExplorerFileEntry* entry = Accepted(&data))
            return entry;
    return Next(drivePosition);
}

CWOXExplorerFileEntry* CWOXWin32FolderScanner::Next(int* drivePosition) {
    if (IsDriveList()) {
        if (!drivePosition)
            return nullptr; // the drive list needs the caller's position
        // With three drives, position 0 leads to 1 and then 2; the step to 3 answers null and
        // leaves the position at 2.
        return DriveAt(*drivePosition + 1, drivePosition);
    }
    if (m_find == INVALID_HANDLE_VALUE)
        return nullptr;
    WIN32_FIND_DATAA data;
    for (;;) {
        std::memset(&data, 0, sizeof data);
        if (!FindNextFileA(m_find, &data)) {
            // Closed at the end already, so the folder is not held until the next scan, and
            // further calls answer null.
            CloseSearch();
            return nullptr;
        }
        if (explorer::IsDotEntry(data.cFileName))
            continue;
        if (CWOXExplorerFileEntry* entry = Accepted(&data))
            return entry;
    }
}

BOOL CWOXWin32FolderScanner::FolderExists(const std::string& path) {
    WIN32_FIND_DATAA data;
    // Uses a handle of its own, so a scan in progress keeps its place.
    HANDLE find = FindFirstFileA((explorer::WithSeparator(path) + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    return TRUE;
}

CWOXExplorerFileEntry* CreateFileEntryForPath(const std::string& path, BOOL nameOnly) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    std::string bare = path;
    // Trailing separators would leave no name to split off, so "C:\Data\" becomes "C:\Data"; the
    // size test keeps a lone "\" intact.
    while (bare.size() > 1 && bare.back() == explorer::kPathSeparator)
        bare.pop_back();
    // A drive root is no entry of a folder search: only its type is asked.
    const bool driveRoot = path != explorer::kDriveListPath && explorer::IsDriveRoot(bare);
    if (!nameOnly && path != explorer::kDriveListPath && !driveRoot) {
        // The path's own facts: a name with '*' or '?' is a name here, not a pattern to search.
        WIN32_FILE_ATTRIBUTE_DATA facts{};
        if (!GetFileAttributesExA(bare.c_str(), GetFileExInfoStandard, &facts))
            return nullptr;
        data.dwFileAttributes = facts.dwFileAttributes;
        data.ftCreationTime = facts.ftCreationTime;
        data.ftLastAccessTime = facts.ftLastAccessTime;
        data.ftLastWriteTime = facts.ftLastWriteTime;
        data.nFileSizeHigh = facts.nFileSizeHigh;
        data.nFileSizeLow = facts.nFileSizeLow;
        const explorer::PathParts parts = explorer::SplitPath(bare);
        // The zeroed buffer and the one byte held back keep the name terminated; a longer name is
        // cut.
        std::strncpy(data.cFileName, (parts.name + parts.extension).c_str(), sizeof data.cFileName - 1);
    }
    std::unique_ptr<CWOXExplorerFileEntry> entry(new (std::nothrow) CWOXExplorerFileEntry(nullptr));
    if (!entry)
        return nullptr;
    if (path == explorer::kDriveListPath) {
        std::memset(&data, 0, sizeof data);
        entry->SetKind(kEntryRoot);
        entry->SetFolderText(explorer::kDriveListPath);
        return entry.release();
    }
    if (driveRoot) {
        std::memset(&data, 0, sizeof data);
        const int kind = explorer::DriveKindOfType(GetDriveTypeA(bare.c_str()));
        // A drive type that maps to kind 0 is shown as a root entry instead.
        entry->SetKind(kind ? kind : kEntryRoot);
        entry->SetFolderText(bare);
    } else {
        const explorer::PathParts parts = explorer::SplitPath(bare);
        // With nameOnly the attributes are still zero, so the entry becomes a file even when the
        // path names a folder.
        entry->SetKind((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kEntryFolder : kEntryFile);
        entry->SetFolderText(parts.folder);
        if (nameOnly) {
            const std::string name = parts.name + parts.extension;
            std::strncpy(data.cFileName, name.c_str(), sizeof data.cFileName - 1);
        }
    }
    entry->SetFindData(data);
    const std::string drive = explorer::DriveOfPath(bare);
    // Flag 1 marks an entry on a network drive; this is asked for nameOnly entries too.
    if (!drive.empty() && GetDriveTypeA(explorer::WithSeparator(drive).c_str()) == DRIVE_REMOTE)
        entry->SetFlags(1);
    return entry.release();
}
