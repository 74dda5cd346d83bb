// The scanner interfaces: a scanner hands out the entries of one container one at a time; each
// entry is a scan result, and results with a file name, size and date are file results too.
//
// Every result of First/Next and every scanner of CreateScanner/CreateParentScanner is a new
// object that belongs to the caller. A result keeps no reference to its scanner.
#pragma once

#include <windows.h>

#include <string>

class IScannerResult;

class IScanner {
public:
    // Starts (or restarts) the scan: the first result, or null when the container is empty or
    // cannot be read.
    virtual IScannerResult* First() = 0;
    // The following result, or null at the end.
    virtual IScannerResult* Next() = 0;
    // A scanner for the container one level up, or null.
    virtual IScanner* CreateParentScanner() = 0;
    // The scanner of the result that First/Next would hand out first under this name, when the
    // source can find it without listing the container: true with that scanner in *found (null
    // when no result has the name); false when the container has to be listed to find it.
    virtual bool CreateScannerByName(const std::string& name, IScanner** found) {
        (void)name;
        (void)found;
        return false;
    }
    virtual ~IScanner() = default;
};

class IScannerResult {
public:
    // A scanner for the contents of a container entry, else null.
    virtual IScanner* CreateScanner() = 0;
    // The display name; lives as long as the result.
    virtual const char* GetName() = 0;
    // A ready-made image of the entry, when the source has one.
    virtual HBITMAP GetThumbnail() = 0;
    virtual ~IScannerResult() = default;
};

class IFileResultBase {
public:
    virtual BOOL GetFileSize(uint64_t* size) = 0;
    virtual BOOL GetFullPath(std::string* path) = 0;
    virtual BOOL GetLastWriteTime(FILETIME* time) = 0;
    virtual BOOL IsCDDrive() = 0;
    virtual BOOL IsDirectory() = 0;
    virtual BOOL IsFile() = 0;
    virtual BOOL IsFixedDrive() = 0;
    virtual BOOL IsNetworkDrive() = 0;
    virtual BOOL IsRemovableDrive() = 0;
    virtual BOOL IsRoot() = 0;
    virtual BOOL Exists(BOOL* exists) = 0;
    // The volume name of the medium; TRUE when the source supplies one.
    virtual BOOL GetDescription(std::string* text) = 0;
    // The network-share text of the entry's drive; TRUE when the source supplies one.
    virtual BOOL GetComment(std::string* text) = 0;
    virtual ~IFileResultBase() = default;
};
