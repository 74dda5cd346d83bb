// The explorer of the TV recorder screen: the recorder shows it beside its video to browse the
// recordings, projects, content folders, the media database and the online album, and drives it
// like a television (arrow keys, Enter, page keys, a remote control). Large thumbnails, two tab
// tool bars (import 1391, effects 1394) in the left column, the recorder's keys and status texts.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CWOX_ToolBar;
class CWOX_UniButton;
class CStringArray;

// What the recorder-screen explorer takes from the TV recorder. The recorder registers its entries
// when it runs; an empty entry answers as a program without recorder (noted beside it).
struct TRecorderServices {
    // The recorder window when it is the current video output (null: none).
    HWND (*activeRecorderWindow)();
    // The recorder shows its status area (no).
    bool (*statusAreaShown)();
    // The recorder's hot-key table takes the key: the message was posted to it (no).
    bool (*postHotKey)(const MSG* message);
    // The id of the recorder's current container (-1: none); 6615 is the music page.
    int (*currentContainerId)();
    // The bottom bar of the current container: a key (VK_PRIOR, VK_NEXT) or a command (4182
    // starts or stops playback); false without bar.
    bool (*bottomBarKey)(UINT message, UINT key);
    bool (*bottomBarCommand)(UINT command);
    // The explorer's location shown in the recorder (not shown).
    void (*showPathText)(const char* text);
    // A status text (mode 4, flags 8) or the status texts cleared (mode 5) (not shown).
    void (*showStatusText)(const char* text, int mode, int flags);
    // The remote control's resource module as the source of resources (true) or the program's
    // own again (false); false when it cannot be selected (the program's own resources serve).
    bool (*selectResourceModule)(bool use);
    // The explorer activated an entry: the recorder plays the playlist around the focused entry
    // (nothing is played: 0).
    int (*playActivatedEntry)();
};
// Replaces the table (null: every entry empty); the table is copied.
void SetRecorderServices(const TRecorderServices* services);
const TRecorderServices& RecorderServices();

namespace explorerv3 {

// The tab tool bars of the recorder screen: view id, control name, description file.
struct RecorderToolBarInfo {
    int viewId;
    const char* controlName;
    const char* descriptionFile;
};
const std::vector<RecorderToolBarInfo>& RecorderToolBars();

// The keys of the description's "initialization" section (a missing or malformed key keeps the
// value given).
struct RecorderLayoutKeys {
    int browseControlsDistance = 5;
    RECT toolbarMargins{0, 5, 0, 5};
    SIZE iconExpansion{0, 0};
};
void ReadRecorderLayoutKeys(const std::string& description, RecorderLayoutKeys* keys);

// The page buttons of the recorder screen, then the user buttons of the record.
struct MainPageSources;
void BuildRecorderPages(std::map<std::string, ExplorerPageInfo>* pages, const MainPageSources& sources,
                        const std::map<std::string, ExplorerPageInfo>& userButtons);

// The scroll bar of a tab tool bar: 0 to the content's height + 10, a page of the bar's window
// height, at the position kept (0 with reset).
struct RecorderScrollRange {
    int minimum, maximum, page, position;
};
RecorderScrollRange RecorderToolBarScrollRange(int contentHeight, int windowHeight, int position, bool reset);
// One arrow of the bar's scroll bar moves the content by the first button's height + 3.
int RecorderScrollStep(int firstButtonHeight, bool less);
// The area a tab tool bar lays its buttons in: the margins taken off and, at the right, the scroll
// bar's width (3 without scroll bar, scrollBarWidth < 0).
RECT RecorderToolBarArea(const RECT& area, const RECT& margins, int scrollBarWidth);

// The text a page button's hover shows: its location without the scheme prefix ("fs::" for a
// location without one); empty for a button without page.
std::string RecorderHoverText(const std::map<std::string, ExplorerPageInfo>& pages, const std::string& button);

// The list view of a location on the recorder screen: 2 on the music page (container 6615), else
// 3; -1 when the recorder has no current container (the easy configuration decides).
int RecorderViewForContainer(int containerId);

// The recorder's list columns: ids "0,4,2,5,6", widths for a list of that client width (0: an
// empty client rectangle).
std::string RecorderColumnIds();
std::string RecorderColumnWidths(int clientWidth);
// The titles as one list of quoted texts: "","Nom","Type","Taille","Modifié".
std::string RecorderColumnTitles(const std::vector<std::string>& titles);

// One line of the focused line's level as CollectPlaylist weighs it.
struct PlaylistCandidate {
    std::string path;
    int icon = -1;
    bool isFile = false;
    bool available = false;
    bool focused = false;
};
// The files around the focused line that the recorder plays: those with the focused line's icon
// that are available files, and, when more than one path is selected, only the selected ones
// (index 0 then); index is the focused file's place in paths (-1: not among them). True when
// index lies within paths.
bool CollectPlaylistPaths(const std::vector<PlaylistCandidate>& level, int focusedIcon,
                          const std::vector<std::string>& selected, std::vector<std::string>* paths, int* index);

} // namespace explorerv3

class CExplorerConfigZezaVCR : public CExplorerConfigZeza {
public:
    // The first of the explorer records (shared with the main screen's first tab), the description
    // "CExplorerV3MainWin_VCR.ini" of the skin's "vcr" folder.
    CExplorerConfigZezaVCR();
    ~CExplorerConfigZezaVCR() override;

    // ---- what the recorder screen changes ----
    BOOL GetThumbnailSize(SIZE* size, BOOL large) override;
    // The easy configuration's sizes, not applied: the recorder's list keeps the cells its
    // description gives it, and the thumbnails keep their aspect in them.
    BOOL GetListItemSize(SIZE* size, BOOL large) override;
    static int GetIconBitmapId(bool large) { return large ? 7102 : 7103; }
    // The pictures of files, folders and drives from the recorder's bitmaps (GetIconBitmapId) in
    // its thumbnail sizes, read from the remote control's resources while the recorder offers them.
    void CreateExplorerImageLists(HWND owner) override;
    // The hint about few database entries is not given on this screen: true.
    bool WarnFewDatabaseEntries() override { return true; }
    int GetViewForPath(const std::string& location) override;
    void BuildPages();
    BOOL InitMainWindow(CWnd* window) override;
    void PrepareMainWindow() override { BuildPages(); }
    BOOL OnMainWindowCreated() override;
    void OnMainWindowShown() override;
    void OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) override;
    // The easy opening of the line, then the recorder plays what it now offers.
    void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int how) override;
    BOOL NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) override;
    // The location shown in the recorder, then the easy body.
    void NavigateTo(CWOXExplorerWoxtlcFileList* list, const char* location, bool remember) override;
    // The recorder's hot keys go to it; Enter opens the focused file; the mouse is told to the
    // recorder; the page keys go to its bottom bar; then the easy keys.
    BOOL PreTranslateExplorerMessage(MSG* message) override;
    // Space starts or stops playback, the page keys go to the recorder's bottom bar; other keys
    // do nothing on this screen.
    void OnKeyDown(UINT key);
    void OnMainWindowKeyDown(UINT key, UINT, UINT) override { OnKeyDown(key); }
    // The line under the point (in the list's client coordinates) shows its status text in the
    // recorder's status line; outside the lines the status texts are cleared once.
    void OnListMouseMove(CWOXExplorerWoxtlcFileList* list, POINT point);
    void OnFileListMouseMove(CWOXExplorerWoxtlcFileList* list, POINT screen, BOOL dragging) override;

    // ---- the tab tool bars' listener ----
    // An arrow of a bar's scroll bar moves its content by the first button's height and 3 pixels.
    void OnToolBarScrollButton(CWOX_ToolBar* bar, bool less);
    // The bar's scroll bar reached a position: the content follows.
    void OnToolBarScrolled(CWOX_ToolBar* bar, int position);
    // The bar lays out its buttons: its scroll bar shows while they do not fit; the area loses
    // the margins and the scroll bar's width.
    bool OnToolBarLayout(CWOX_ToolBar* bar, RECT* area);
    // The folder a bar's button stands for, in the folder help and the status line.
    void OnToolBarButtonHover(const std::string& buttonName);
    void woxtbScrollBarButtonPressed(const CWOX_Sender& sender, int value) override;
    bool woxtbLayoutScrollArea(const CWOX_Sender& sender, RECT* area) override;
    void woxtbScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info) override;
    bool woxtbPreTranslateMessage(MSG* message) override;

    // Drives that came or went: the lists follow the volume (the main screen's explorer window
    // hears the change itself).
    BOOL OnDeviceChange(UINT event, DWORD_PTR data) override;

    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;
    // The press before a click of the database button logs in to the database; the folder tree
    // button shows the tree in the left column.
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void woxtbButtonPressed(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;

    // ---- the left column ----
    CWOX_ToolBar* GetToolBar(int viewId) const;
    CWOX_ToolBar* GetPageWindow() const override { return m_pageWindow; }
    // The page controls are those of the two tab tool bars (1391 first), then of the page window.
    std::vector<CWOX_ToolBar*> GetPageControlWindows() const override;
    // Shows the tool bar of the view (-1, 0: the current one) or the folder tree (ShowLeftColumn).
    bool CheckRememberedButton(int viewId) override;
    // Shows the tool bar of the view (-1, 0: the current one) or the folder tree, and places the
    // file list beside the column.
    void ShowLeftColumn(int viewId);
    void ToggleFolderTree();
    bool IsFolderTreeShown() const { return m_folderTreeShown; }
    // The bar's scroll bar spans its content (UpdateToolBarScrollRange); false without bar or
    // scroll bar.
    bool UpdateToolBarScrollRange(CWOX_ToolBar* bar, bool reset);
    void PlaceTabToolBars();
    int GetToolBarScrollPos() const { return m_toolBarScrollPos; }
    const explorerv3::RecorderLayoutKeys& LayoutKeys() const { return m_keys; }
    // A page button of a tool bar opens its page in the active list.
    bool PressPageButton(const std::string& name);
    // ---- user buttons (the user's own links) at the end of a bar's chain of buttons ----
    // A new button on the bar info.extra names (empty: the import bar), below the chain's last
    // button, its page info; false without bar or layout, for a name without the user-button
    // prefix or in use, or when the button cannot be made.
    bool AddUserButton(const std::string& name, const ExplorerPageInfo& info);
    // A user button of the shown bar only ("IDC_USER_BUTTON_"): out of the chain (the one below
    // moves up) and off the bar, its page goes; false for other names or without shown bar.
    bool RemoveUserButton(const std::string& name);
    // Exchanges a user button of the shown bar with the button above it (towardsStart) or below
    // it; false when it has no such neighbour.
    bool MoveUserButton(const std::string& name, bool towardsStart);
    // A folder as a new user button of the shown bar, named by its last element.
    bool AddFolderAsUserButton(const std::string& folder);
    // The lowest free "IDC_USER_BUTTON_<n>".
    std::string NextUserButtonName() const;
    // The buttons of a bar in chain order, from the first.
    std::vector<std::string> ButtonChain(int viewId) const;
    // The button menu of a bar's page button (949; 6371 for the database button): remove, move,
    // rename a user button, a new link to a folder.
    void woxtbRightButtonDown(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;
    void woxtbLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog, CWOX_UniButton* button) override;
    bool HandleButtonCommand(unsigned command, const std::string& name);
    // The last record's state back: the active button's page, or the kept location.
    void RestoreRecorderState();
    // The active button, the location shown, the left column, the user buttons, the two bars'
    // arrangements ("align", "secondalign") and the bar's scroll position into the record (also
    // when the configuration goes).
    void SaveRecorderState();

    // ---- what the recorder asks ----
    bool SelectNextEntry(bool viaKey) { return MoveSelection(VK_RIGHT, true, viaKey); }
    bool SelectPreviousEntry(bool viaKey) { return MoveSelection(VK_LEFT, false, viaKey); }
    bool SelectEntryAbove() { return MoveSelection(VK_UP, false, true); }
    bool SelectEntryBelow() { return MoveSelection(VK_DOWN, true, true); }
    // Opens the focused line: a file as a double click does, a folder, drive or database node in
    // the list.
    bool ActivateFocusedEntry();
    void ShowRecorderLocation(const std::string& location);
    void SelectEntryByPath(const std::string& path);
    void SetThumbnailView(bool large);
    bool IsThumbnailView() const { return m_thumbnailView; }
    bool CollectPlaylist(CStringArray* paths, int* index, int* icon);
    void ApplyRecorderColumns();
    std::string GetRecorderLocation();
    bool CanBrowseBack() { return CanBrowse(false); }
    bool CanBrowseForward() { return CanBrowse(true); }
    void SelectFirstSibling();

private:
    bool MoveSelection(UINT key, bool forward, bool viaKey);
    // The bar whose control name (its description's) is given; null: none of the two.
    CWOX_ToolBar* ToolBarNamed(const std::string& controlName) const;
    // The offered buttons of each bar close up and stand in a chain; the record's user buttons
    // follow them.
    void ChainBarButtons();
    void RestoreUserButtons();
    // The two bars' kept arrangements and the shown bar's scroll position from the record.
    void RestoreBarLayouts();
    // The user buttons of every bar are numbered in chain order (their command ids), the order
    // they are saved in.
    void RenumberUserButtons();
    // The lists take the tree-list look their description's "template" names (the recorder's
    // list its cells for the large thumbnails).
    void ApplyListTemplates();
    // The tab tool bar an event comes from (the bar or an arrow of its scroll bar); null: none.
    CWOX_ToolBar* BarOfSender(const CWOX_Sender& sender) const;
    std::string m_hoveredButton;
    bool CanBrowse(bool forward);
    // The lines of the focused line's level, from its parent's first child.
    std::vector<CWOX_WOXTLCViewItem*> FocusedLevel();
    void AlignFileList(bool apply);

    bool m_thumbnailView = false;
    int m_toolBarScrollPos = 0;
    std::map<int, std::unique_ptr<CWOX_ToolBar>> m_toolBars;
    CWOX_ToolBar* m_pageWindow = nullptr;
    bool m_folderTreeShown = false;
    explorerv3::RecorderLayoutKeys m_keys;
    CWOX_UniButton* m_databaseButton = nullptr;
    std::string m_activeButton;
    int m_hoverGroup = -1, m_hoverIndex = -1;
    bool m_hoverTextShown = false;
};

// The recorder screen of the command line ("--screen vcr"): a window of its own holding the
// recorder's explorer; its title shows the explorer's location while no recorder does. False when
// it could not be made (there is no display, or the description does not load).
bool OpenRecorderExplorerScreen();
// What the recorder screen's explorer keeps goes into its record now: before the records are
// written at the end, while the screen is still open.
void SaveRecorderExplorerScreenState();
void CloseRecorderExplorerScreen();
// The explorer of the recorder screen shown now (null: none).
CExplorerConfigZezaVCR* RecorderExplorerConfig();
