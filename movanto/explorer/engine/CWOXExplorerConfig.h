// The controller of one explorer: its filters, scanner factory and folder scanner, and the
// hooks through which a program configuration gives its explorer its behaviour. The defaults
// here are neutral.
#pragma once

#include "explorer/engine/CWOXFolderScannerFilter.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>

class CWOXExplorerFileEntry;
class CWOXExplorerScannerFactory;
class CWOXWin32FolderScanner;
class IScanner;

class CWOXExplorerConfig {
public:
    CWOXExplorerConfig();
    CWOXExplorerConfig(const CWOXExplorerConfig&) = delete;
    CWOXExplorerConfig& operator=(const CWOXExplorerConfig&) = delete;
    virtual ~CWOXExplorerConfig();

    virtual CWOXWin32FolderScanner* GetFolderScanner() { return m_pFolderScanner.get(); }
    // The map entry for the path (made when missing) takes a copy of the filter's listeners,
    // flags, extensions and prefixes.
    virtual BOOL SetFolderFilter(const std::string& path, const CWOXFolderScannerFilter& filter);
    // The filter whose key equals the path; else the first, in key order, whose key begins the
    // path; else null.
    virtual CWOXFolderScannerFilter* FindFolderFilter(const std::string& path);
    virtual CWOXFolderScannerFilter* GetDefaultFilter() { return &m_defaultFilter; }

    virtual BOOL GetRootName(std::string* name) const;
    virtual BOOL PrepareFillLocation(const std::string& location, std::string* rewritten);
    virtual CWOXExplorerScannerFactory* GetScannerFactory() { return m_pFactory.get(); }
    // The type column of folder entries; empty here.
    virtual void GetFolderTypeText(std::string* text) const;
    virtual int GetCurrentScheme() const { return m_currentScheme; }
    virtual void SetCurrentScheme(int scheme) { m_currentScheme = scheme; }

    // The order of two lines; see ExplorerSortOrder.h.
    virtual int CompareEntries(const CWOXExplorerFileEntry* a, const std::string& displayA,
                               const CWOXExplorerFileEntry* b, const std::string& displayB, int column,
                               int direction, int nameMode);

    // The sources this configuration does not have answer null.
    virtual IScanner* CreateDatabaseRootScanner() { return nullptr; }
    virtual IScanner* CreateAlbumRootScanner() { return nullptr; }
    virtual IScanner* CreateDiscScanner(const std::string& folder);
    virtual BOOL IsDiscLocation(const std::string& path, BOOL flag);
    virtual IScanner* CreateSixthRootScanner() { return nullptr; }

    // The folder watch is not part of this configuration: FALSE, nothing watched or refreshed.
    virtual BOOL WatchFolder(const std::string& path, BOOL keep);
    virtual BOOL StopFolderWatch();
    virtual BOOL OnDeviceChange(UINT event, DWORD_PTR data);

private:
    std::map<std::string, std::unique_ptr<CWOXFolderScannerFilter>> m_folderFilters;
    CWOXFolderScannerFilter m_defaultFilter;
    std::unique_ptr<CWOXWin32FolderScanner> m_pFolderScanner;
    std::unique_ptr<CWOXExplorerScannerFactory> m_pFactory;
    int m_currentScheme = 0;
};
