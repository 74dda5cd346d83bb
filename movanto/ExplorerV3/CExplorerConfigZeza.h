// The program's own explorer configuration, common to every screen: its page buttons, the type
// filters of the content folders, the images of the list entries, what a click and a double
// click on a line do, and the display names of translated folders.
#pragma once

#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerMediaSources.h"
#include "ExplorerV3/ExplorerMenuRules.h"
#include "ExplorerV3/ExplorerOnlineAlbum.h"
#include "explorer/engine/CWOXExplorerConfig.h"
#include "model/FileLists.h"
#include "views/ExplorerDropPlaces.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CWOXExplorerImageListManager;
class CWOX_ToolBar;
struct WOXControlDescription;

// One page button (and one user button).
struct ExplorerPageInfo {
    std::string tooltip;
    std::string location;
    std::string extra;
    int commandId = -1;
};

// The kept state of one explorer tab.
struct ExplorerPageState {
    int defaultView = 0;
    int scrollPosition = 0;
    std::string activeButton;
    bool pageFlag = false;
    std::string lastLocation;
    std::map<std::string, int> folderViews;
    std::map<std::string, ExplorerPageInfo> userButtons;
    std::map<std::string, std::string> pageLayout;
    bool showAllFiles = false;
    std::string secondLastLocation;
    std::map<std::string, std::string> secondPageLayout;
    int databaseTraceLevel = 0;
    bool used = false; // taken into use by a main-screen explorer this run (only those are saved)
    bool effectViewVisible = true;
    int effectViewSize = -1;
};

// Which operation a click on one of the explorer's own buttons runs.
enum ExplorerButtonOperation {
    kButtonBase = 0, // browse up, previous, next: the base's
    kButtonInternet,
    kButtonOnline,
    kButtonAdd,
    kButtonOneClick,
    kButtonTutorial,
    kButtonEmbeddedBrowser,
    kButtonArranger,
    kButtonPhotoManager,
};
ExplorerButtonOperation ExplorerButtonOperationOf(const std::string& controlName);
// The string resource of a control's tooltip in the main window's table (0: none).
int ExplorerTooltipTextId(const std::string& controlName);
// The string resource the dialog designer's tooltip of one of the extra buttons shows (0: none).
int ExplorerButtonTooltipTextId(const std::string& controlName);

// The entry kind an image is chosen by: 0 the root (or another kind), 1 a drive, 2 a folder, 3 a file.
int IconEntryKind(const CWOXExplorerFileEntry* entry);

class CExplorerConfigZeza : public CWOXExplorerConfig, public CWOX_FolderScannerFilterListener {
public:
    CExplorerConfigZeza();
    ~CExplorerConfigZeza() override;

    void SetPageState(ExplorerPageState* state) { m_pageState = state; }
    ExplorerPageState* GetPageState() const { return m_pageState; }
    const std::string& GetCurrentLocation() const { return m_currentLocation; }
    std::map<std::string, ExplorerPageInfo>& Pages() { return m_pages; }
    const std::map<std::string, ExplorerPageInfo>& Pages() const { return m_pages; }

    // The filters: every file and folder with "showAllFiles"; else the import types and the
    // program's own types, and per content folder its own types.
    void SetupTypeFilters();
    // The content folders SetupTypeFilters read, handed out once (they serve the first page
    // table made right after it); empty when there are none left to hand out.
    std::optional<explorerv3::ContentFolderPaths> TakeSetupFolders() {
        std::optional<explorerv3::ContentFolderPaths> folders = std::move(m_setupFolders);
        m_setupFolders.reset();
        return folders;
    }
    // ".ovq" and the extensions of every import module that appears in file filters.
    static std::vector<std::string> GetImportExtensions();

    // 48 x 36 large, 16 x 16 small.
    virtual BOOL GetThumbnailSize(SIZE* size, BOOL large);
    // The picture a list's cell among pictures holds (the thumbnail sizes); FALSE: the list keeps
    // its cells as they are.
    virtual BOOL GetListItemSize(SIZE* size, BOOL large) { return GetThumbnailSize(size, large); }
    // The list's cells among pictures grow to hold a picture of that size (never shrink below
    // what the list's skin gives them).
    static void ApplyListItemSize(CWOXExplorerWoxtlcFileList* list, const SIZE& size);
    // The large pictures are drawn into the cell's height keeping the thumbnail's proportions.
    void SetThumbnailsKeepAspect(bool keep) { m_thumbnailsKeepAspect = keep; }
    bool ThumbnailsKeepAspect() const { return m_thumbnailsKeepAspect; }
    // The image lists (null until made by CreateImageLists).
    CWOXExplorerImageListManager* GetImageListManager() const { return m_pImages.get(); }
    // Loads the large and the small strip from the skin files; false when neither loaded.
    BOOL CreateImageLists(HWND owner, const std::string& largeFile, const std::string& smallFile);
    // The large and the small strip from the program's bitmaps of those ids; false when neither
    // holds a picture.
    BOOL CreateImageListsFromBitmaps(HWND owner, UINT largeBitmap, UINT smallBitmap);
    // The image lists InitMainWindow makes: the skin's explorer strips.
    virtual void CreateExplorerImageLists(HWND owner);
    // The image lists from the skin's explorer strips (GetExplorerImagesFile), then the base's
    // set-up of the main window.
    BOOL InitMainWindow(CWnd* window) override;
    // The image of one line, recorded under its path in the image list; -1 without an entry.
    int GetEntryIcon(CWOXExplorerWoxtlcFileEntry* line, BOOL large);
    // Images for every line of the list that does not have them yet.
    void LoadListIcons(CWOXExplorerWoxtlcFileList* list, BOOL large, BOOL small);
    // The image of a file by its name (and a bitmap of its preview when one is asked for).
    int GetFileIcon(const std::string& path, BOOL isFile, int entryKind, BOOL large, HBITMAP* bitmap);

    // The media database's tree under "db::", disc folders' titles and clips under "vb::".
    IScanner* CreateDatabaseRootScanner() override;
    IScanner* CreateDiscScanner(const std::string& folder) override {
        return ExplorerMediaSources::CreateDiscScanner(folder);
    }
    BOOL IsDiscLocation(const std::string& path, BOOL) override { return ExplorerMediaSources::IsDiscLocation(path); }
    int32_t LastDatabaseResult() const { return m_sources.LastDatabaseResult(); }
    // Logs in and builds the database tree when there is none yet (once per run after a failed
    // login); true only when this call built it.
    bool EnsureDatabaseTree();
    // The hint that the database holds few entries yet (suppressible); true.
    virtual bool WarnFewDatabaseEntries();
    // The database search dialog, its result shown in the active list; true when one is shown.
    bool ShowDatabaseSearch();
    // The photo or music scanner program; true when it started.
    bool StartMediaScanner(bool audio) { return ExplorerMediaSources::StartMediaScanner(audio); }
    // Whether the active list shows one of the database tree's grouping nodes (true without a
    // list or a current place).
    bool IsDatabaseGroupLocation();

    // ---- the online album under "oa::" (ExplorerOnlineAlbum.cpp) ----
    // Connected to the album service; when not, the active list shows its place again.
    bool OpenAlbumConnection();
    // False without an album scanner; else whether the logout succeeded (or none was needed).
    bool CloseAlbumConnection();
    // The album's root scanner (the caller's); null when not connected.
    IScanner* CreateAlbumRootScanner() override;
    // The active list shows a place of the connected album.
    bool IsOnlineAlbumActive();
    // The album element behind the line (null: the focused line); null outside the album.
    COAScannerElement* GetAlbumElement(CWOX_WOXTLCViewItem* item);
    // A new album in the container the focused line shows; its name, or empty.
    std::string CreateOnlineAlbum();
    // Asks, then deletes the selected photos; the answer of the last deletion tried.
    bool DeleteOnlineAlbumItems();
    // The files into the album the active list shows.
    void UploadToOnlineAlbum(const std::vector<std::string>& files);
    // The local path of an album photo's line (its downloaded copy); nothing written elsewhere.
    void GetEntryLocalPath(CWOX_WOXTLCViewItem* item, std::string* path);
    // The path a line's file is used by: while the album shows, a photo's local copy; else the
    // line's path (empty without file entry).
    std::string LocalPathOf(CWOX_WOXTLCViewItem* item);
    // The selected lines' paths in display order, album photos by their local copies; false
    // without active list.
    BOOL GetSelectedLocalPaths(std::vector<std::string>* paths);
    ExplorerOnlineAlbum& OnlineAlbum() { return m_album; }
    // A file-system or database place ends the album connection.
    void SetCurrentScheme(int scheme) override;

    // ---- list events ----
    void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int how) override;
    BOOL OnFileListButtonUp(CWOXExplorerWoxtlcFileList* list, POINT point, CWOX_WOXTLCViewItem* item,
                            CWOX_WOXTLCViewItem* other) override;
    void OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string& location, int viewMode) override;
    // Going to pictures: every line gets its large and small picture, and the cells the item size.
    void OnFileListViewChanging(CWOXExplorerWoxtlcFileList* list, int mode) override;
    void OnListEntryDestroyed(CWOXExplorerWoxtlcFileEntry* line) override;
    // The line's picture from the image lists (small at the left, large centred among pictures);
    // a line whose file a shown arrangement uses gets a red square at the top-left corner: 4 x 4
    // in the list and details views, 8 x 8 among pictures. TRUE when anything was drawn.
    BOOL DrawListEntry(CWOXExplorerWoxtlcFileEntry* line, HDC dc, const RECT& cell, UINT flags,
                       RECT* used) override;
    // Marks the lines of every file list whose files shown arrangements use, clears the others'
    // marks and repaints the lists; on the program's import and disc screens nothing happens.
    void RefreshUsedMarks();
    BOOL OnFileListFocused(CWOXExplorerWoxtlcFileList* list) override;
    BOOL NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) override;
    BOOL GetRootName(std::string* name) const override;
    // The display name from the folder's "translation.ini"; sets the active list's sort mode.
    BOOL TranslatePath(const std::string& path, std::string* text) override;
    // The folder filters' question: hidden and system files, links to files, the program's rule.
    BOOL OnFilterEntry(void* sender, const char* folder, const char* fileName) override;
    // A folder link is named without its extension; other lines keep the list's own text.
    BOOL GetListEntryText(CWOXExplorerWoxtlcFileEntry* line, std::string* text) override;
    // By name, size or type a folder link sorts after the folders and before the files.
    int CompareEntries(const CWOXExplorerFileEntry* a, const std::string& displayA, const CWOXExplorerFileEntry* b,
                       const std::string& displayB, int column, int direction, int nameMode) override;
    // An existing file that is no movie project, disc project, ".LMS", album or movie file.
    static BOOL IsInsertableMediaFile(const std::string& path);
    // A link file (".lnk", ".desktop") whose target is a folder: its target in *target.
    static BOOL ResolveFolderLink(const CWOXExplorerFileEntry* entry, std::string* target);
    // folder + name is a link file whose target is an existing file (not a folder).
    static BOOL IsFileLink(const std::string& folder, const std::string& name);

    // A file inserted by a double click: its folder becomes the first of the recent locations.
    virtual void OnEntryActivated(CWOXExplorerWoxtlcFileEntry* line);
    // A path to open in place of the entry's own (empty here).
    virtual std::string GetActivationLocation(CWOXExplorerWoxtlcFileEntry*) { return {}; }
    // Whether the entry's file can be reached now.
    virtual BOOL EnsureEntryAvailable(CWOXExplorerFileEntry* entry, BOOL fetch);
    // Tells of entries whose media are not reachable, in order: a file on a network drive, a
    // removable medium or a disc not inserted is named with its share or volume; before each
    // entry but the last the user may stop ("Non"). Entries on other drives say nothing. TRUE.
    BOOL ReportMissingMedia(const std::vector<CWOXExplorerFileEntry*>& entries);
    // Starts the transport's preview of the file (an effect's preview picture in its place).
    BOOL PreviewFile(const std::string& path, BOOL quiet, CWOXExplorerWoxtlcFileEntry* line);
    // Inserts the file into the current arrangement at the play cursor (projects are opened).
    static BOOL InsertFileAtPlayCursor(const std::string& path, BOOL appendPastPreview);

    CWOXExplorerWoxtlcFileEntry* GetLastOpenedEntry() const { return m_lastOpenedEntry; }

    // ---- lines dragged onto the arranger (ExplorerDragDrop.cpp) ----
    // Starts the drag feedback of the views for the line's file; false for a line without file.
    virtual BOOL BeginDrag(CWOXExplorerWoxtlcFileEntry* line, BOOL flag);
    BOOL OnFileListDragStart(CWOXExplorerWoxtlcFileEntry* line) override;
    // Over a view that takes the file the feedback follows; over one that does not, the refusing
    // cursor; outside the program's views nothing.
    BOOL OnFileListDragOver(CWOX_WOXTLCDropContainer* record, UINT* cursor) override;
    // The dragged files into the arrangement under the point, at its track and time; a window
    // without arrangement gets them as a file drop.
    BOOL OnFileListDrop(CWOX_WOXTLCDropContainer* record) override;
    // Exactly one file, of a kind IsDropTargetKind accepts.
    static BOOL IsSingleSpecialFile(const CStringArray& files, const CFileTypeArray& kinds);
    // Kinds 104, 204, 206 and 207; kind 45 for a file of the plug-in folders.
    static BOOL IsDropTargetKind(const std::string& path, int kind);
    // 0 none, 1 over a view that refuses, 2 over a view that takes the drag, 3 outside the views.
    int GetDragState() const { return m_dragState; }

    // ---- commands of the menus and keys ----
    // The paths of the active list's selected lines (false without active list).
    virtual BOOL GetSelectedPaths(std::vector<std::string>* paths);
    // What the menu rules look at, taken from the active list now.
    explorerv3::ExplorerMenuContext MenuContext();
    // Carries out one command of the menus (copy, paste, delete, new folder, rename is the
    // list's, view modes, select all); FALSE when it names nothing this configuration does or
    // its rule greys it now.
    BOOL DispatchCommand(unsigned command);
    // The add button: the selected file lines of every file list (folders and unselected lines
    // are left out), in list order, and their insertion at the play cursor; the count inserted.
    std::vector<std::string> GetAddButtonFiles() const;
    int OnAddButton();
    // The browse row: one folder up in the active list, only while the media tab (1391) is the
    // layout window's view (false otherwise, or when the current place has no parent); one step
    // back or forward in the active list's history (false when it cannot go that way).
    bool BrowseUp();
    bool BrowsePrevious();
    bool BrowseNext();
    BOOL OnBrowseUp(UINT flags, CPoint point) override;
    BOOL OnBrowsePrevious(UINT flags, CPoint point) override;
    BOOL OnBrowseNext(UINT flags, CPoint point) override;
    // ---- the path box and the browse buttons (ExplorerPathBox.cpp) ----
    // The path box follows the active list (a list given must be the active one): with a
    // location it is filled again from the recent locations (the location put first of them
    // when remembered); its text shows the list's current place; back and forward are greyed at
    // the ends of the history and up where there is no parent. Nothing without the path box.
    virtual void NavigateTo(CWOXExplorerWoxtlcFileList* list, const char* location, bool remember);
    // The history moved: the base's groups follow, then the path box and the browse buttons.
    void OnHistoryNavigated(CWOX_Sender* sender, const char* path) override;
    // A step back or forward is also announced as the list's new place.
    void OnHistoryPositionChanged(CWOX_Sender* sender, int age) override;
    // The path box drops down: the entries whose locations are gone leave it.
    void OnPathDropDown() override;
    // A location chosen in the path box opens in the active list.
    void OnPathSelected(int index) override;
    // A place typed into the path box opens in the active list; one that is not an existing
    // folder is answered with a message and changes nothing. False when nothing was opened.
    bool GoToTypedLocation(const std::string& typed);
    // The text the path box shows for the current place (empty: none).
    const std::string& GetPathBoxText() const { return m_pathBoxText; }
    // Whether the up button leads anywhere on this screen (the media tab only).
    virtual bool BrowsesUpHere() const;
    // The keys of the lists: Backspace goes up, Delete deletes, Ctrl+A selects everything,
    // the keypad's plus and minus go to the main window's key hook; Enter in the path box opens
    // what was typed. An edit with the focus keeps its keys.
    BOOL PreTranslateExplorerMessage(MSG* message) override;

    // Drives that came or went: the base's tree forgets a removed drive's lines, then the volume
    // is followed (ExplorerDeviceChanges.h) and the explorer's layout window hears the message.
    BOOL OnDeviceChange(UINT event, DWORD_PTR data) override;
    // The folder watch paused on request of the program (our own pastes are not refreshed twice).
    BOOL SetFolderWatchSuspended(BOOL suspend);

    // ---- the explorer's own buttons and small operations (ExplorerSmallOperations.cpp) ----
    // A release on one of the explorer's own buttons (ExplorerButtonOperationOf) is its click and
    // runs its operation; the other buttons are the base's (browse up, previous, next).
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    // Runs the operation of the button of that name; false when the name is none of the
    // explorer's own buttons (nothing is run).
    bool RunExplorerButton(const std::string& controlName);
    // The program's internet page (nothing opens in a program without online services).
    virtual void OnInternetButton();
    // The online media catalogue's search for media of the project: document command 34408,
    // posted to the main frame.
    virtual void OnOnlineButton();
    virtual void OnOneClickButton() {}
    // The first tutorial video: command 33338, posted to the main frame when there is one.
    virtual void OnTutorialButton();
    // The online media catalogue (ExplorerOpenOnlineCatalogue).
    virtual void OnEmbeddedBrowserButton();
    virtual void OnArrangerButton() {}
    // The photo management program (its start, or the offer of its download): command 34634,
    // posted to the main frame when there is one.
    virtual void OnPhotoManagerButton();

    // The list menu (882) of a right click on one of the file lists, at the point on the screen,
    // unless the lists' context menus are switched off; the chosen command is carried out.
    BOOL OnContextMenu(const CWOX_Sender& sender, POINT point) override;
    // The list menu's items enabled, greyed and checked for what the active list shows now.
    virtual void PrepareListMenu(HMENU popup);
    // One command chosen in the list menu; false when nothing was done.
    virtual bool HandleListCommand(unsigned command) { return DispatchCommand(command) != FALSE; }
    // Shows the list menu at the point on the screen over the main window; the chosen command (0:
    // none).
    unsigned ShowListMenu(POINT screen);
    // Switches the context menus of the file lists on (true) or off; whether they were on before,
    // which the caller hands back afterwards to restore the state.
    bool EnableContextMenus(bool enable);
    bool ContextMenusEnabled() const { return !m_contextMenusOff; }
    // A running progress of the lists (the status bar's) ends.
    void EndListProgress();
    // The type column's text of folders: "Dossier".
    void GetFolderTypeText(std::string* text) const override;
    // The view the active list's place keeps (its scheme "xx::" taken off before the look-up); -1
    // without view handler, active list or place.
    int ApplyViewOfCurrentLocation();

    // ---- the window of the page buttons ----
    // The window holding the page buttons (none here: each screen has its own bars).
    virtual CWOX_ToolBar* GetPageWindow() const { return nullptr; }
    // The windows whose controls are page controls, in the order they are asked: the page window.
    virtual std::vector<CWOX_ToolBar*> GetPageControlWindows() const;
    // The page control of that name and, in *window (may be null), the window holding it: the
    // first window that knows the name answers. Null when none does.
    virtual CWnd* GetPageControl(const std::string& name, CWnd** window);
    virtual CWnd* FindPageControl(const std::string& name) { return GetPageControl(name, nullptr); }
    // The control id of the named page control (-1: none).
    virtual int GetPageControlId(const std::string& name, CWnd** window);
    // The description of the named page control in its window's designer into *info (may be
    // null); its index there, or -1.
    virtual int GetPageControlInfo(const std::string& name, WOXControlDescription* info, CWnd** window);
    // Presses the remembered page button of the page window again (checked and redrawn); the
    // view id is for the screens. False without remembered name or page window, or when the
    // control is no skinned button.
    virtual bool CheckRememberedButton(int viewId);
    void SetRememberedButton(const std::string& name) { m_rememberedButton = name; }
    const std::string& GetRememberedButton() const { return m_rememberedButton; }

    // ---- file lists made at run time inside the main window ----
    // The name of the dynamically added list of that index: "XXX_DYNAMIC_ADDED_WOXTLC_" and the
    // index in three digits ("000" for an index of four or more digits).
    static std::string DynamicListName(int index);
    // Makes count further lists with their windows, numbered on from the lists there are; each is
    // known to the main window's designer by its name, so that rules can place it. A list that
    // cannot be made is skipped (its number is not used again). True.
    virtual bool AddDynamicList(int count);
    // Takes every layout rule that places one of the file lists out of the current layout set.
    // False without layout manager.
    virtual bool RemoveDynamicLists();
    // Places the lists, in name order, in a grid of columns x rows cells over the control
    // "IDC_STC_WOXTLC_PLACEHOLDER" (the main window itself without one), row by row, in whole
    // percents of it; lists beyond the grid get a rectangle of no size. False without layout
    // manager, for fewer than one column or row, or with fewer lists than cells.
    virtual bool ArrangeDynamicLists(int columns, int rows);

protected:
    void SetCurrentLocation(const std::string& location) { m_currentLocation = location; }

private:
    ExplorerPageState* m_pageState = nullptr;
    std::map<std::string, ExplorerPageInfo> m_pages;
    std::string m_currentLocation;
    CWOXExplorerWoxtlcFileEntry* m_lastOpenedEntry = nullptr;
    std::optional<explorerv3::ContentFolderPaths> m_setupFolders; // see TakeSetupFolders
    CWOXFolderScannerFilter m_folderFilter;
    std::unique_ptr<CWOXExplorerImageListManager> m_pImages;
    std::map<const CWOXExplorerWoxtlcFileEntry*, int> m_loaded; // bit 0 small, bit 1 large image
    bool m_thumbnailsKeepAspect = false;
    bool m_contextMenusOff = false; // the file lists' context menus are suppressed
    std::string m_rememberedButton; // the page button CheckRememberedButton presses again
    ExplorerMediaSources m_sources;
    ExplorerOnlineAlbum m_album;
    bool m_reshowingAfterAlbum = false;
    std::unique_ptr<views::IFileDragHandler> m_dragObject;
    int m_dragState = 0;
    bool m_draggedOut = false; // the running drag left the program as a file drag
    std::string m_pathBoxText; // what the path box shows for the current place
    // The list whose path history is the sender's owner (null: none of ours).
    CWOXExplorerWoxtlcFileList* ListOfHistorySender(const CWOX_Sender* sender) const;
    // The location the path box's entry stands for (empty: none).
    std::string PathBoxLocation(int index) const;
    // Opens the location in the active list when it can be shown; false otherwise.
    bool OpenInActiveList(const std::string& location);
    // Tells the person the place is not there and shows the current place in the box again.
    void AnswerMissingPlace(const std::string& text);
    // The configuration hears the clicks of the explorer's own buttons the main window has.
    void ListenToOwnButtons();
};
