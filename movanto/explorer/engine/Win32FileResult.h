// A scan result of the directory scanner: one folder entry or one drive.
#pragma once

#include "explorer/engine/IScanner.h"

#include <string>

class Win32FileResult : public IFileResultBase, public IScannerResult {
public:
    // The folder (with its trailing '/') for a folder entry, the mount point for a drive; the
    // find data are copied whole (zero for a drive).
    Win32FileResult(const std::string& folder, const WIN32_FIND_DATAA* findData, int kind);
    ~Win32FileResult() override = default;

    BOOL GetFileSize(uint64_t* size) override;
    BOOL GetFullPath(std::string* path) override;
    BOOL GetLastWriteTime(FILETIME* time) override;
    BOOL IsCDDrive() override;
    BOOL IsDirectory() override;
    BOOL IsFile() override;
    BOOL IsFixedDrive() override;
    BOOL IsNetworkDrive() override;
    BOOL IsRemovableDrive() override;
    BOOL IsRoot() override;
    BOOL Exists(BOOL* exists) override;
    BOOL GetDescription(std::string* text) override;
    BOOL GetComment(std::string* text) override;

    IScanner* CreateScanner() override;
    const char* GetName() override;
    HBITMAP GetThumbnail() override;

    int GetKind() const { return m_kind; }

private:
    bool IsDrive() const;

    WIN32_FIND_DATAA m_findData;
    std::string m_folder;
    int m_kind;
};
