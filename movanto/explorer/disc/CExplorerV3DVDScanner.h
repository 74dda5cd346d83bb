// Lists the recordings of a disc or camcorder folder as files: the titles of a DVD-Video folder
// (a title's parts summed), the clips of an AVCHD or Blu-ray STREAM folder, and the clips a
// camcorder's media profile names.
#pragma once

#include "explorer/disc/CAVCHDThumbnail.h"
#include "explorer/engine/IScanner.h"

#include <windows.h>

#include <list>
#include <string>
#include <vector>

class CExplorerV3DVDScannerElement : public IScannerResult, public IFileResultBase {
public:
    enum Kind { kDvdTitle = 1, kAvchdClip = 2, kCamcorderClip = 5 };
    CExplorerV3DVDScannerElement(const std::string& path, int kind);
    ~CExplorerV3DVDScannerElement() override;
    CExplorerV3DVDScannerElement(const CExplorerV3DVDScannerElement&) = delete;
    CExplorerV3DVDScannerElement& operator=(const CExplorerV3DVDScannerElement&) = delete;

    IScanner* CreateScanner() override { return nullptr; }
    const char* GetName() override { return m_name.c_str(); }
    HBITMAP GetThumbnail() override;

    BOOL GetFileSize(uint64_t* size) override;
    BOOL GetFullPath(std::string* path) override;
    BOOL GetLastWriteTime(FILETIME* time) override;
    BOOL IsCDDrive() override { return (m_attributes & FILE_ATTRIBUTE_READONLY) ? TRUE : FALSE; }
    BOOL IsDirectory() override { return (m_attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE; }
    BOOL IsFile() override { return IsDirectory() ? FALSE : TRUE; }
    BOOL IsFixedDrive() override { return TRUE; }
    BOOL IsNetworkDrive() override { return FALSE; }
    BOOL IsRemovableDrive() override { return TRUE; }
    BOOL IsRoot() override { return FALSE; }
    BOOL Exists(BOOL* exists) override {
        *exists = TRUE;
        return TRUE;
    }
    BOOL GetDescription(std::string* text) override;
    BOOL GetComment(std::string*) override { return FALSE; }

    // Adds a reference to the source and releases the one held; TRUE with a source.
    BOOL SetThumbnailSource(IWoxAVCHDThumbnail* source, int index);

    int Kind() const { return m_kind; }
    bool Listed() const { return m_listed; }
    int Title() const { return m_title; }
    const std::vector<std::string>& Parts() const { return m_parts; }
    uint64_t Size() const { return m_size; }
    bool StatusRead() const { return m_statusRead; }

private:
    void CollectParts();

    int m_kind;
    std::string m_name;
    std::string m_path;
    bool m_statusRead = false;
    DWORD m_attributes = 0;
    FILETIME m_modified{};
    int m_title = 0, m_part = 0;
    bool m_listed = false;
    uint64_t m_size = 0;
    std::vector<std::string> m_parts;
    IWoxAVCHDThumbnail* m_thumbnails = nullptr;
    int m_thumbnailIndex = 0;
};

class CExplorerV3DVDScanner : public IScanner {
public:
    explicit CExplorerV3DVDScanner(const std::string& path) : m_path(path) {}
    ~CExplorerV3DVDScanner() override;
    CExplorerV3DVDScanner(const CExplorerV3DVDScanner&) = delete;
    CExplorerV3DVDScanner& operator=(const CExplorerV3DVDScanner&) = delete;

    // Reads the folder's layout into the list unless it holds elements; whether it holds any.
    virtual BOOL Open(const std::string& path);

    IScannerResult* First() override;
    IScannerResult* Next() override;
    IScanner* CreateParentScanner() override { return nullptr; }

private:
    void ClearElements();
    bool OpenDvd(const std::string& folder);
    bool OpenAvchd(const std::string& folder);
    bool OpenCamcorderXml(const std::string& folder);
    void Append(const std::string& path, int kind);

    std::string m_discRoot;
    std::string m_path;
    std::list<CExplorerV3DVDScannerElement*> m_elements;
};
