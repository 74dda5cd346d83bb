// The controller of one explorer: its filters, scanner factory and folder scanner, and the
// hooks through which a program configuration gives its explorer its behaviour. The defaults
// here are neutral.
#pragma once

#include "explorer/engine/CWOXFolderScannerFilter.h"

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXComboBox.h"
#include "WOXExplorerListeners.h"
#include "WOXTLCBaseListbox.h"
#include "WOXToolBarListener.h"
#include "WOXUniButton.h"

class CWOX_WOXTLCViewItem;
class CWOX_WOXTLCDropContainer;
class CWOX_ToolBar;
class CWOXExplorerMainWindow;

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

// The configuration hears the dialog designer that builds its main window, the browse buttons,
// the combo boxes, its lists' histories, and (keeping the library's defaults) its lists and tool
// bar. Register it on an accumulator through the base of the right interface.
class CWOXExplorerConfig : public CWOX_BeautyDialogDesignerListener,
                           public CWOX_UniButtonListener,
                           public CWOX_ComboBoxListener,
                           public CWOX_ExplorerConfigListenerAccu,
                           public CWOXExplorerPathHistoryListener,
                           public CWOX_WOXTLCBaseListboxListener,
                           public CWOX_ToolBarListener {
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
    // A file list joins a group with its history; the group's path is where it sends its lists
    // back (RestoreGroupPaths).
    BOOL AddToListGroup(int group, CWOXExplorerWoxtlcFileList* list);
    // The follow flag of the folder trees of the first group that holds the list; FALSE when
    // none holds it.
    virtual BOOL SetGroupRefreshing(CWOXExplorerWoxtlcFileList* list, BOOL follow);
    // Sends every list of every group back to the group's path.
    virtual BOOL RestoreGroupPaths();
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
    // Draws the line's picture into the cell and sets what it covered; FALSE: no picture.
    virtual BOOL DrawListEntry(CWOXExplorerWoxtlcFileEntry*, HDC, const RECT&, UINT, RECT*) { return FALSE; }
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
    // Lines dragged out of a list: the record holds the dragged lines and the mouse position in
    // screen coordinates. A move writes the cursor resource to show (0: the normal cursor).
    virtual BOOL OnFileListDragOver(CWOX_WOXTLCDropContainer*, UINT* cursor) {
        if (cursor)
            *cursor = 0;
        return TRUE;
    }
    virtual BOOL OnFileListDrop(CWOX_WOXTLCDropContainer*) { return TRUE; }
    virtual void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry*, int) {}
    // Makes the list the active one.
    virtual BOOL OnFileListFocused(CWOXExplorerWoxtlcFileList* list) { return SetActiveFileList(list); }
    // FALSE when the list is active already.
    BOOL SetActiveFileList(CWOXExplorerWoxtlcFileList* list);
    CWOXExplorerWoxtlcFileList* GetActiveFileList() const { return m_pActiveList; }

    // ---- the main window ----
    // The description the main window is built from: the folder followed by the file name.
    void SetDescription(const std::string& folder, const std::string& file) {
        m_descriptionFolder = folder;
        m_descriptionFile = file;
    }
    virtual std::string GetDescriptionFolder() const { return m_descriptionFolder; }
    virtual std::string GetDescriptionFileName() const { return m_descriptionFile; }
    void SetToolBarDescriptionFile(const std::string& file) { m_toolBarDescriptionFile = file; }
    // Prepares, then makes the main window as a child of the parent (its creation loads the
    // description); the answer of OnMainWindowCreated, FALSE when the window was not made.
    virtual BOOL CreateMainWindow(CWnd* parent, UINT id, BOOL visible);
    CWOXExplorerMainWindow* GetMainWindow() const { return m_pMainWindow.get(); }
    // Loads the description into the window and hears its browse buttons and combo boxes;
    // FALSE when it cannot be read or makes no file list.
    virtual BOOL InitMainWindow(CWnd* window);
    virtual void PrepareMainWindow() {}
    virtual BOOL OnMainWindowCreated() { return TRUE; }
    virtual void OnMainWindowShown() {}
    virtual void OnMainWindowSize(CWnd*, SIZE) {}
    virtual void OnMenuItemPopup(CMenu*, UINT, UINT, BOOL) {}
    virtual LRESULT OnToolTipNeedText(UINT, NMHDR*, LRESULT*) { return 0; }
    virtual void OnMainWindowMouseMove(UINT, int, int) {}
    virtual void OnMainWindowKeyDown(UINT, UINT, UINT) {}
    // Asks the first file list (in name order) only.
    virtual BOOL PreTranslateExplorerMessage(MSG* message);

    // The dialog designer's questions while it builds the main window.
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;

    // The file lists by control name. A made list belongs to its window (it deletes itself when
    // the window goes); the map only names it.
    virtual BOOL CreateFileList(const std::string& name, CWOXExplorerWoxtlcFileList** list);
    virtual BOOL CreateFileListWindow(const std::string& name, HWND* window, UINT* id, const std::string& templateName,
                                      CWOXControlTemplateCacheEntry* templateFile);
    virtual BOOL DestroyFileList(const std::string& name);
    virtual void OnFileListCreated(const std::string&, CWOXExplorerWoxtlcFileList*) {}
    CWOXExplorerWoxtlcFileList* GetFileListAt(int index) const;
    CWOXExplorerWoxtlcFileList* GetFileList(const std::string& name) const;
    BOOL IsFileListWindow(const CWnd* window) const;
    const std::string& GetLastListTemplateName() const { return m_lastTemplateName; }

    // The tool bar of "IDC_TOOLBAR_RIDER".
    virtual BOOL CreateToolBar(CWOX_ToolBar** toolBar, CWnd** window, CWOX_Listener* listener);
    virtual BOOL CreateToolBarWindow(CWOX_ToolBar* toolBar, HWND* window, UINT* id, const std::string& folder,
                                     const std::string& file, CWnd* parent, CWOX_Listener* listener);
    CWOX_ToolBar* GetToolBar() const { return m_toolBarOwned ? m_pToolBar : nullptr; }

    // The browse buttons and combo boxes of the main window (nothing here).
    virtual BOOL OnBrowseUp(UINT, CPoint) { return TRUE; }
    virtual BOOL OnBrowsePrevious(UINT, CPoint) { return TRUE; }
    virtual BOOL OnBrowseNext(UINT, CPoint) { return TRUE; }
    virtual void OnDriveSelected(int) {}
    virtual void OnDriveDropDown() {}
    virtual void OnPathSelected(int) {}
    virtual void OnPathDropDown() {}
    virtual void OnOptionSelected(int) {}
    virtual void OnOptionDropDown() {}
    // A release on one of the three browse buttons is its click.
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnComboNotify(const CWOX_Sender& sender) override;
    void OnComboSelChange(const CWOX_Sender& sender, int index) override;
    // The path combo box shows its locations as MakeDisplayPath gives them.
    BOOL GetComboItemText(CWOX_ComboBox* combo, int value, std::string* text) override;
    // The name the main window's designer gives the control; empty when none.
    std::string ControlNameOf(const CWnd* control) const;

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
        std::vector<CWOXExplorerWoxtlcFileList*> lists;
        std::string path;
    };
    template <class Step> void MoveGroups(CWOX_Sender* sender, Step&& step);

    void DestroyMainWindow();

    std::unique_ptr<CWOXExplorerMainWindow> m_pMainWindow;
    std::map<std::string, CWOXExplorerWoxtlcFileList*> m_listMap;
    CWOX_ToolBar* m_pToolBar = nullptr;
    bool m_toolBarOwned = false;
    std::string m_descriptionFolder;
    std::string m_descriptionFile;
    std::string m_toolBarDescriptionFile;
    std::string m_lastTemplateName;
    CWOXControlTemplateCacheEntry* m_pLastTemplateFile = nullptr;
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
