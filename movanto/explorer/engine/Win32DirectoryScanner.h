// The file-system scanner: lists one folder, or the drives when its path is "\".
#pragma once

#include "explorer/engine/IScanner.h"

#include <string>

class Win32DirectoryScanner : public IScanner {
public:
    // A folder path gets a trailing '/' when it lacks one; "\" is the drive list.
    explicit Win32DirectoryScanner(const std::string& path);
    ~Win32DirectoryScanner() override;
    Win32DirectoryScanner(const Win32DirectoryScanner&) = delete;
    Win32DirectoryScanner& operator=(const Win32DirectoryScanner&) = delete;

    IScannerResult* First() override;
    IScannerResult* Next() override;
    IScanner* CreateParentScanner() override;

    void GetPath(std::string* path) const { *path = m_path; }
    // Stores an integer for the owner; answers the previous one.
    int SetUserValue(int value);

private:
    bool IsDriveList() const;
    bool IsFolderPath() const;
    IScannerResult* NextFound(bool first);
    IScannerResult* DriveAt(int index);
    void CloseSearch();

    std::string m_path;
    HANDLE m_find = INVALID_HANDLE_VALUE;
    int m_userValue = 0;
    int m_driveIndex = 0;
};
