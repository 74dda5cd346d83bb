// The filtering folder scanner: walks one folder (or the drives) and hands out the file
// entries its filter accepts.
#pragma once

#include <windows.h>

#include <string>

class CWOXExplorerFileEntry;
class CWOXFolderScannerFilter;

class CWOXAbstractFolderScanner {
public:
    virtual ~CWOXAbstractFolderScanner() = default;
    // The filter later scans use (not owned); null accepts everything.
    virtual void SetFilter(CWOXFolderScannerFilter* filter) = 0;
    // Starts a scan; the first accepted entry (the caller's), or null. An empty path or "\"
    // lists the drives, whose position goes to *drivePosition.
    virtual CWOXExplorerFileEntry* First(const std::string& path, int* drivePosition) = 0;
    virtual CWOXExplorerFileEntry* Next(int* drivePosition) = 0;
    virtual BOOL FolderExists(const std::string& path) = 0;
};

class CWOXWin32FolderScanner : public CWOXAbstractFolderScanner {
public:
    CWOXWin32FolderScanner() = default;
    ~CWOXWin32FolderScanner() override;
    CWOXWin32FolderScanner(const CWOXWin32FolderScanner&) = delete;
    CWOXWin32FolderScanner& operator=(const CWOXWin32FolderScanner&) = delete;

    void SetFilter(CWOXFolderScannerFilter* filter) override { m_pFilter = filter; }
    CWOXExplorerFileEntry* First(const std::string& path, int* drivePosition) override;
    CWOXExplorerFileEntry* Next(int* drivePosition) override;
    BOOL FolderExists(const std::string& path) override;

private:
    bool IsDriveList() const;
    CWOXExplorerFileEntry* Accepted(WIN32_FIND_DATAA* data);
    CWOXExplorerFileEntry* DriveAt(int index, int* drivePosition);
    void CloseSearch();

    CWOXFolderScannerFilter* m_pFilter = nullptr;
    HANDLE m_find = INVALID_HANDLE_VALUE;
    std::string m_path;
};

// A file entry for one path, or null. Without nameOnly the path is looked up on disk (null
// when it is missing); with it nothing is read and the name comes from the path. "\" is the
// root entry; a mount point is a drive entry.
CWOXExplorerFileEntry* CreateFileEntryForPath(const std::string& path, BOOL nameOnly);
