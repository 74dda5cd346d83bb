// The controller of one explorer: its filters, scanner factory and folder scanner, and the
// hooks through which a program configuration gives its explorer its behaviour. The defaults
// here are neutral.
#pragma once

#include "explorer/engine/CWOXFolderScannerFilter.h"

#include "WOXExplorerListeners.h"

class CWOX_WOXTLCViewItem;

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CWOXExplorerFileEntry;
class CWOXExplorerPathHistory;
class CWOXExplorerScannerFactory;
class CWOXExplorerViewHandler;
class CWOXExplorerWoxtlcFileEntry;
class CWOXExplorerWoxtlcFileList;
class CWOXWin32FolderScanner;
class IScanner;

// Display names of paths, asked by the file list.
class CWOXExplorerAbstractTranslationHandler {
public:
    virtual ~CWOXExplorerAbstractTranslationHandler() = default;
    virtual BOOL Translate(const std::string& path, std::string* text) = 0;
};

class CWOXExplorerConfig : public CWOX_ExplorerConfigListenerAccu, public CWOXExplorerPathHistoryListener {
public:
    CWOXExplorerConfig();
    CWOXExplorerConfig(const CWOXExplorerConfig&) = delete;
    CWOXExplorerConfig& operator=(const CWOXExplorerConfig&) = delete;
    ~CWOXExplorerConfig() override;

    virtual CWOXWin32FolderScanner* GetFolderScanner() { return m_pFolderScanner.get(); }
    // The map entry for the path (made when missing) takes a copy of the filter's listeners,
    // flags, extensions and prefixes.
    virtual BOOL SetFolderFilter(const std::string& path, const CWOXFolderScannerFilter& filter);
    // The filter whose key equals the path; else the first, in key order, whose key begins the
    // path; else null.
    virtual CWOXFolderScannerFilter* FindFolderFilter(const std::string& path);
    virtual CWOXFolderScannerFilter* GetDefaultFilter() { return &m_defaultFilter; }

    virtual CWOXExplorerViewHandler* GetViewHandler() { return m_pViewHandler.get(); }
    // The view handler's view for the location.
    virtual int GetViewForPath(const std::string& location);

    virtual BOOL GetRootName(std::string* name) const;
    virtual BOOL PrepareFillLocation(const std::string& location, std::string* rewritten);
    virtual CWOXExplorerScannerFactory* GetScannerFactory() { return m_pFactory.get(); }
    // The type column of folder entries; empty here.
    virtual void GetFolderTypeText(std::string* text) const;
    virtual int GetCurrentScheme() const { return m_currentScheme; }
    virtual void SetCurrentScheme(int scheme) { m_currentScheme = scheme; }

    // No translation here.
    virtual BOOL TranslatePath(const std::string& path, std::string* text);
    virtual CWOXExplorerAbstractTranslationHandler* GetTranslationHandler() { return m_pTranslation.get(); }
    // Takes the handler over (deleting one it held).
    void SetTranslationHandler(CWOXExplorerAbstractTranslationHandler* handler) {
        m_pTranslation.reset(handler);
    }
    // Kind 1: a handler that asks TranslatePath; else null. The caller owns it.
    virtual CWOXExplorerAbstractTranslationHandler* CreateTranslationHandler(int kind);
    // The text the path combo box shows for a location (MakeExplorerDisplayPath).
    virtual BOOL MakeDisplayPath(std::string* path);

    // Tells the configuration's listeners of the place; a sender that is a history of a group
    // sets the group's path and is announced to the group's other members.
    virtual void OnPathChanged(CWOX_Sender* sender, const std::string& path);

    // Groups of histories that move together: a place or a step of one member is repeated by
    // the others. A history may belong to several groups.
    int AddListGroup();
    BOOL AddToListGroup(int group, CWOXExplorerPathHistory* history);
    int GetListGroupCount() const { return static_cast<int>(m_groups.size()); }
    std::string GetListGroupPath(int group) const;
    void OnHistoryNavigated(CWOX_Sender* sender, const char* path) override;
    void OnHistoryPositionChanged(CWOX_Sender* sender, int age) override;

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

    // ---- the file lists ----
    // A new line for the list holding the entry (taken over); a folder in the tree counts as
    // having children.
    virtual CWOXExplorerWoxtlcFileEntry*
    CreateListEntry(const std::string& path, CWOXExplorerFileEntry* entry, CWOXExplorerWoxtlcFileList* list);
    // Columns 0, 4, 2, 5, 6 with their widths and titles.
    virtual void SetupFileListColumns(CWOXExplorerWoxtlcFileList* list);
    virtual BOOL GetListEntryText(CWOXExplorerWoxtlcFileEntry* line, std::string* text);
    virtual void OnListEntryDestroyed(CWOXExplorerWoxtlcFileEntry*) {}
    // Announces the place with the list as sender.
    virtual BOOL NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list);
    virtual void OnFileListRefreshed(CWOXExplorerWoxtlcFileList*, const std::string&, int) {}
    virtual void OnFileListViewChanging(CWOXExplorerWoxtlcFileList*, int) {}
    virtual void OnFileListButtonDown(CWOXExplorerWoxtlcFileList*, POINT, CWOX_WOXTLCViewItem*) {}
    virtual BOOL OnFileListButtonUp(CWOXExplorerWoxtlcFileList*, POINT, CWOX_WOXTLCViewItem*,
                                    CWOX_WOXTLCViewItem*) {
        return FALSE;
    }
    virtual void OnFileListMouseMove(CWOXExplorerWoxtlcFileList*, POINT, BOOL) {}
    virtual BOOL OnFileListDragStart(CWOXExplorerWoxtlcFileEntry*) { return TRUE; }
    virtual void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry*, int) {}
    // Makes the list the active one.
    virtual BOOL OnFileListFocused(CWOXExplorerWoxtlcFileList* list) { return SetActiveFileList(list); }
    // FALSE when the list is active already.
    BOOL SetActiveFileList(CWOXExplorerWoxtlcFileList* list);
    CWOXExplorerWoxtlcFileList* GetActiveFileList() const { return m_pActiveList; }

    // ---- the folder watch ----
    // Watches the location's folder with its sub-folders (keep FALSE drops the other watches);
    // a tick a second looks at them. FALSE when no timer could be made.
    virtual BOOL WatchFolder(const std::string& path, BOOL keep);
    // Closes every watch and stops the ticks; FALSE when a close failed.
    virtual BOOL StopFolderWatch();
    // Sets or clears the pause of the ticks; the previous state.
    BOOL SuspendFolderWatch(BOOL suspend);
    BOOL IsFolderWatchSuspended() const { return m_watchSuspended ? TRUE : FALSE; }
    // The watched locations, with their prefix and separator, in handle order.
    std::vector<std::string> GetWatchedLocations() const;
    // One tick: each signalled watch is re-armed and every file list refreshed.
    void OnFolderWatchTick();
    // Refills what the list shows; a refill that took t seconds lets about t ticks pass first.
    virtual BOOL RefreshFileList(CWOXExplorerWoxtlcFileList* list, const std::string& path);
    // The seconds the last refill took (the throttle's state).
    double GetLastRefreshSeconds() const { return m_lastRefreshSeconds; }
    void SetLastRefreshSeconds(double seconds) { m_lastRefreshSeconds = seconds; }
    virtual BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    // The file lists made for this configuration, in the order they were made.
    void RegisterFileList(CWOXExplorerWoxtlcFileList* list);
    void UnregisterFileList(CWOXExplorerWoxtlcFileList* list);
    const std::vector<CWOXExplorerWoxtlcFileList*>& GetFileLists() const { return m_fileLists; }

private:
    struct ListGroup {
        std::vector<CWOXExplorerPathHistory*> members;
        std::string path;
    };
    template <class Step> void MoveGroups(CWOX_Sender* sender, Step&& step);

    std::map<std::string, std::unique_ptr<CWOXFolderScannerFilter>> m_folderFilters;
    std::vector<ListGroup> m_groups;
    bool m_groupSync = false;
    std::unique_ptr<CWOXExplorerAbstractTranslationHandler> m_pTranslation;
    CWOXFolderScannerFilter m_defaultFilter;
    std::unique_ptr<CWOXWin32FolderScanner> m_pFolderScanner;
    std::unique_ptr<CWOXExplorerViewHandler> m_pViewHandler;
    std::unique_ptr<CWOXExplorerScannerFactory> m_pFactory;
    int m_currentScheme = 0;
    CWOXExplorerWoxtlcFileList* m_pActiveList = nullptr;
    std::vector<CWOXExplorerWoxtlcFileList*> m_fileLists;
    std::map<HANDLE, std::string> m_notifications;
    UINT_PTR m_watchTimer = 0;
    bool m_watchSuspended = false;
    double m_lastRefreshSeconds = 0;
};
