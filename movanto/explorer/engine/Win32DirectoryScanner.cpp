// Folder and drive-list scans over the platform's folder search and mount table.
#include "explorer/engine/Win32DirectoryScanner.h"

#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32FileResult.h"

#include <cstring>
#include <new>

Win32DirectoryScanner::Win32DirectoryScanner(const std::string& path) : m_path(path) {
    // The drive-list path must stay exactly as given, because IsDriveList compares the whole
    // string and an added separator would turn it into a folder path.
    if (m_path != explorer::kDriveListPath)
        m_path = explorer::WithSeparator(m_path);
}

Win32DirectoryScanner::~Win32DirectoryScanner() {
    CloseSearch();
}

void Win32DirectoryScanner::CloseSearch() {
    // Resetting the handle makes a second call harmless, so the destructor can follow a Next that
    // has already closed the search at the end of the folder.
    if (m_find != INVALID_HANDLE_VALUE) {
        FindClose(m_find);
        m_find = INVALID_HANDLE_VALUE;
    }
}

bool Win32DirectoryScanner::IsDriveList() const {
    return m_path == explorer::kDriveListPath;
}

bool Win32DirectoryScanner::IsFolderPath() const {
    return !m_path.empty() && !IsDriveList() && m_path.back() == explorer::kPathSeparator;
}

int Win32DirectoryScanner::SetUserValue(int value) {
    const int previous = m_userValue;
    m_userValue = value;
    return previous;
}

// First opens a new search and Next continues it. At the end the handle is closed and marked
// invalid, so further Next calls return null until First runs again.
IScannerResult* Win32DirectoryScanner::NextFound(bool first) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    if (first) {
        CloseSearch();
        m_find = FindFirstFileA((m_path + "*.*").c_str(), &data);
        if (m_find == INVALID_HANDLE_VALUE)
            return nullptr;
    } else {
        if (m_find == INVALID_HANDLE_VALUE)
            return nullptr;
        if (!FindNextFileA(m_find, &data)) {
            CloseSearch();
            return nullptr;
        }
    }
    // This is a loop because two such entries can follow each other; a folder holding nothing else
    // ends here with null.
    while (explorer::IsDotEntry(data.cFileName)) {
        if (!FindNextFileA(m_find, &data)) {
            CloseSearch();
            return nullptr;
        }
    }
    const int kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kEntryFolder : kEntryFile;
    return new (std::nothrow) Win32FileResult(m_path, &data, kind);
}

IScannerResult* Win32DirectoryScanner::DriveAt(int index) {
    const std::vector<explorer::ExplorerDrive> drives = explorer::ListDrives();
    if (index < 0 || static_cast<size_t>(index) >= drives.size())
        return nullptr;
    // The index moves only when a drive exists there, so Next calls past the end keep trying the
    // same place. The drive list is read anew on each call.
    m_driveIndex = index;
    return new (std::nothrow) Win32FileResult(drives[static_cast<size_t>(index)].root, nullptr,
                                              drives[static_cast<size_t>(index)].kind);
}

IScannerResult* Win32DirectoryScanner::First() {
    if (IsDriveList())
        return DriveAt(0);
    if (!IsFolderPath())
        return nullptr;
    return NextFound(true);
}

IScannerResult* Win32DirectoryScanner::Next() {
    if (IsDriveList())
        return DriveAt(m_driveIndex + 1);
    if (!IsFolderPath())
        return nullptr;
    return NextFound(false);
}

IScanner* Win32DirectoryScanner::CreateParentScanner() {
    // A drive root and the drive list have no parent.
    if (IsDriveList() || !IsFolderPath() || explorer::IsDriveRoot(m_path))
        return nullptr;
    // Without this check, size() - 2 would wrap around for a one-character path.
    if (m_path.size() < 2)
        return nullptr;
    // The search starts before the trailing separator. For "/a/b/" it starts at index 3 and finds
    // the one at 2, giving "/a", which the constructor turns into "/a/".
    const size_t cut = m_path.rfind(explorer::kPathSeparator, m_path.size() - 2);
    if (cut == std::string::npos)
        return nullptr;
    // A cut at the first character keeps the root folder.
    return new (std::nothrow) Win32DirectoryScanner(cut == 0 ? std::string("/") : m_path.substr(0, cut));
}
