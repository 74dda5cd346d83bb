// One line of an explorer list: a file, a folder, a drive or the root of the folder tree, with
// the texts of the list's columns.
#pragma once

#include "explorer/engine/IScanner.h"

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

class CWOXExplorerConfig;

class CWOXExplorerFileEntryBase {
public:
    CWOXExplorerFileEntryBase() = default;
    CWOXExplorerFileEntryBase(const CWOXExplorerFileEntryBase&) = delete;
    CWOXExplorerFileEntryBase& operator=(const CWOXExplorerFileEntryBase&) = delete;
    virtual ~CWOXExplorerFileEntryBase() = default;

    virtual std::string GetLocation() const = 0;
    // The folder without its trailing '/' ("/" stays; empty for the root entry).
    virtual std::string GetFolder() const = 0;
    // Folder followed by the file name.
    virtual std::string GetPath() const = 0;
    virtual std::string GetFileName() const;
    // With its dot, in lower case; empty when there is none.
    virtual std::string GetExtension() const;
    virtual uint64_t GetSize() const;
    virtual FILETIME GetModificationTime() const;
    virtual WIN32_FIND_DATAA GetFindData() const = 0;
    virtual std::string GetText(int column) const;
    virtual BOOL IsFolder() const;
    virtual BOOL IsFile() const;
    virtual BOOL IsFixedDrive() const { return m_kind == 3; }
    virtual BOOL IsNetworkDrive() const { return m_kind == 4; }
    virtual BOOL IsRemovableDrive() const { return m_kind == 5; }
    virtual BOOL IsRoot() const { return m_kind == 6; }
    virtual BOOL IsCdDrive() const { return m_kind == 7; }
    virtual BOOL IsDrive() const { return m_kind == 3 || m_kind == 4 || m_kind == 5 || m_kind == 7; }
    virtual void SetFlags(int flags) { m_flags = flags; }
    virtual BOOL IsOnNetworkDrive() const { return (m_flags & 1) ? TRUE : FALSE; }
    virtual BOOL HasMark1() const { return (m_flags & 2) ? TRUE : FALSE; }
    virtual BOOL HasMark2() const { return (m_flags & 4) ? TRUE : FALSE; }
    virtual BOOL IsContainer() const { return HasMark1() || IsDrive() || IsFolder() || HasMark2(); }
    // Without probing: the stored child state (drives and the root always have children).
    // Probing looks for a first sub-folder.
    virtual BOOL HasChildren(BOOL probe) = 0;
    virtual std::string GetVolumeText() const = 0;
    // Empties the folder and zeroes the find data; kind, flags and location stay.
    virtual void Reset() = 0;
    virtual BOOL IsSamePath(const std::string& text) const = 0;
    virtual BOOL GetParentLocation(std::string* location) const = 0;

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetFlags() const { return m_flags; }
    BYTE GetChildState() const { return m_childState; }
    void SetChildState(BYTE state) { m_childState = state; }

protected:
    // The find data and the configuration the texts are made from.
    virtual const WIN32_FIND_DATAA& FindData() const = 0;
    virtual const CWOXExplorerConfig* Config() const = 0;
    // The name the source gives (the scan result's), or null.
    virtual const char* SourceName() const = 0;

    int m_kind = 0;
    int m_flags = 0;
    BYTE m_childState = 0;
};

// Adds the configuration that made the entry (not owned; may be null).
template <class Base> class CWOXExplorerHelpers : public Base {
public:
    explicit CWOXExplorerHelpers(CWOXExplorerConfig* config) : m_pConfig(config) {}
    CWOXExplorerConfig* GetConfig() const { return m_pConfig; }

protected:
    const CWOXExplorerConfig* Config() const override { return m_pConfig; }
    CWOXExplorerConfig* m_pConfig;
};

// Final: the list's comparisons and filters call its answers directly.
class CWOXExplorerFileEntry final : public CWOXExplorerHelpers<CWOXExplorerFileEntryBase> {
public:
    explicit CWOXExplorerFileEntry(CWOXExplorerConfig* config);
    ~CWOXExplorerFileEntry() override;

    std::string GetLocation() const override { return m_location; }
    std::string GetFolder() const override;
    std::string GetPath() const override;
    std::string GetFileName() const override { return std::string(GetFileNameView()); }
    // The base's answers, read directly from the find data.
    uint64_t GetSize() const override {
        return (static_cast<uint64_t>(m_findData.nFileSizeHigh) << 32) | m_findData.nFileSizeLow;
    }
    FILETIME GetModificationTime() const override { return m_findData.ftLastWriteTime; }
    BOOL IsFolder() const override {
        return (m_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
    }
    BOOL IsDrive() const override { return m_kind == 3 || m_kind == 4 || m_kind == 5 || m_kind == 7; }
    BOOL IsFile() const override { return !IsFolder() && !IsDrive(); }
    // The file name without a copy: the find data's, or for a drive the last part of its root.
    std::string_view GetFileNameView() const;
    WIN32_FIND_DATAA GetFindData() const override { return m_findData; }
    BOOL HasChildren(BOOL probe) override;
    std::string GetVolumeText() const override { return GetText(7); }
    void Reset() override;
    BOOL IsSamePath(const std::string& text) const override;
    BOOL GetParentLocation(std::string* location) const override;

    // Fills the entry from a file result that is also a scan result, which the entry keeps and
    // deletes. A null location keeps the location text.
    void SetFromFileResult(IFileResultBase* fileResult, const char* location);

    // Direct filling.
    void SetFolderText(const std::string& folder) { m_folder = folder; }
    const std::string& GetFolderText() const { return m_folder; }
    void SetLocation(const std::string& location) { m_location = location; }
    void SetFindData(const WIN32_FIND_DATAA& data) { m_findData = data; }
    IScannerResult* GetScanResult() const { return m_pResult; }

protected:
    const WIN32_FIND_DATAA& FindData() const override { return m_findData; }
    const char* SourceName() const override;

private:
    std::string m_folder;
    std::string m_location;
    WIN32_FIND_DATAA m_findData;
    IScannerResult* m_pResult = nullptr;
};

namespace explorer {
// "1,234,567": the digits of the number with a comma before every group of three from the end.
std::string FormatSizeText(uint64_t size);
// Local date and time of a FILETIME in the user's format ("dd/MM/yyyy HH:mm:ss"); empty when the
// time cannot be shown.
std::string FormatDateText(const FILETIME& time);
// What local times are converted by: the zone's offsets and names as the C library holds them
// (a program that changes TZ calls tzset, which changes them). Texts made under one stamp stand
// while the stamp is the same.
struct LocalZoneStamp {
    long offset = 0;
    int daylight = 0;
    std::array<char, 16> standardName{};
    std::array<char, 16> daylightName{};
    static LocalZoneStamp Now();
    bool operator==(const LocalZoneStamp&) const = default;
};
} // namespace explorer
