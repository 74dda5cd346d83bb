// The explorer configuration of one tab of the main screen: the tab's kept state (one of the five
// records written to the settings at the end) chosen by the tab the view belongs to.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/UberDialog.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CWOX_ScrollView;
class CWOX_Sender;
class CWOX_ToolBar;
class CWOXLayoutManager;
class CWOX_UniButton;
class CWndEnclosingCWnd;
class CWOXExplorerMainWindow;

// One window of the explorer's main window that a "cl::" location shows in place of the file
// list: the enclosing window is the control its description places; the page inside it is made
// each time the sub-window is shown and destroyed when it is hidden.
struct SubWindowRecord {
    std::shared_ptr<CWndEnclosingCWnd> enclosingWindow; // none for a name without page
    std::shared_ptr<CWnd> page;
    std::shared_ptr<CWOX_ScrollView> scrollView; // the scrolled pages only
    int templateId = 0;
    std::string dialogName;
    bool enabled = true;
};

namespace explorerv3 {
// The tab of a view control "IDC_FILEMANAGER<n>": the digit n less one (only the last character
// counts); -1 when the name lacks the prefix or n is not 1 to 5.
int TabIndexOfViewControl(const char* name);
// A file list and the window of its view shown or hidden together.
void ShowFileListWindows(CWOXExplorerWoxtlcFileList* list, bool show);
// The rule that places "IDC_STC_EXPALIGNMENTHELPER" against the folder tree gets the offset of
// its right edge (minus the left column and the gap, or 0) and the layout is applied: the list
// and what the helper places start beside the column. False without main window, helper, tree
// or that rule.
bool PlaceBesideLeftColumn(CWOXExplorerMainWindow* main, CWOXExplorerWoxtlcFileList* tree, int offset);
// The main window's control of that name when it has a window; null otherwise.
CWnd* MainWindowControl(CWOXExplorerMainWindow* main, const char* name);
template <class T> T* MainWindowControlOf(CWOXExplorerMainWindow* main, const char* name) {
    return dynamic_cast<T*>(MainWindowControl(main, name));
}
// The name the bar's description gives the button a press came from (a bar without outline
// reports none of its own); empty when the sender is none of the bar's buttons.
std::string PressedBarButtonName(const CWOX_Sender& sender, CWOX_ToolBar* bar);
// The height of a rectangle, and a window's rectangle on the screen (empty without window): what
// the tab bars measure their buttons and sheets by.
inline int HeightOf(const RECT& r) {
    return r.bottom - r.top;
}
inline RECT WindowRectOf(HWND window) {
    RECT r{0, 0, 0, 0};
    if (window)
        ::GetWindowRect(window, &r);
    return r;
}
} // namespace explorerv3

class CExplorerConfigZezaHRTQ : public CExplorerConfigZeza, public UberDialogSubWindowCreationInterface {
public:
    // The tab 0 to 4; the record of that tab (record 0 for a tab out of range).
    explicit CExplorerConfigZezaHRTQ(int tabIndex);
    ~CExplorerConfigZezaHRTQ() override;

    int GetTabIndex() const { return m_tabIndex; }
    int GetViewId() const { return 1391 + m_tabIndex; }
    // Up leads somewhere in the media tab only.
    bool BrowsesUpHere() const override { return GetViewId() == 1391; }
    // The tab is shown: its record is taken into use, so that it is written at the end.
    ExplorerPageState* OnViewShown();

    // The page buttons of the main screen's tabs and the user buttons of the kept state.
    void BuildPages();
    // Takes back the kept state: the folder-tree mark, the active page button and the current
    // location;
    // a location that is empty or gone (ExplorerLocationExists) makes the own button the active one.
    void RestorePageState();
    bool IsFolderTreeShown() const { return m_folderTreeShown; }

    // ---- the left column: the tab's bar or the folder tree ----
    // The folder tree button's check decides what the left column shows.
    void ToggleFolderTree();
    // Shows the folder tree "IDC_WOXTLC1" (while it is wanted and the description has one) or
    // the tab's bar in the left column, hides the other, and places the list beside it.
    void ShowLeftColumn();
    // The rule that places "IDC_STC_EXPALIGNMENTHELPER" against the folder tree spans the left
    // column and the gap (apply) or nothing: the list and the sub-windows placed by the helper
    // start beside the column or at its left edge. Nothing without main window or that rule.
    void AlignLeftColumn(bool apply);
    int GetBrowseControlsDistance() const { return m_browseControlsDistance; }

    // ---- the drive and options combo boxes ----
    // The drive box lists the user's documents and the drives (filled again when it drops down);
    // the options box shows its caption and offers the list menu (882) when it drops down.
    void SetupExplorerControls();
    // The drive box's entries: the documents folder and the drives with their labels.
    const std::vector<std::string>& DriveRoots() const { return m_driveRoots; }
    void OnDriveDropDown() override;
    // The chosen drive (or the documents folder) in the active list.
    void OnDriveSelected(int index) override;
    void OnOptionDropDown() override;
    // The options menu's items enabled or greyed for what the active list shows now.
    void PrepareOptionsMenu(HMENU popup);
    void PrepareListMenu(HMENU popup) override { PrepareOptionsMenu(popup); }
    bool HandleListCommand(unsigned command) override { return HandleOptionCommand(command); }
    // One command of the options menu: the list commands, and the folder shown as a user button.
    bool HandleOptionCommand(unsigned command);

    // The tab's main window from the skin folder's "explorer/CExplorerV3MainWin_Tab<i>.ini", made
    // once as a hidden child of the host under its first free control id (101 and up); its list
    // then opens StartLocation. A view whose window cannot be made stays made and shows nothing.
    BOOL CreateView(CWnd* host, const std::string& skinFolder);
    bool IsViewCreated() const { return m_viewCreated; }
    // The location a new view opens: the kept one while it can be shown, else the first of the
    // tab's page buttons whose page can be shown, else the own button's page (empty: none).
    std::string StartLocation();
    // Opens the page of a button (page or user button) in the active list and makes it the
    // active button; false for an unknown button, one without location or without a list.
    bool PressPageButton(const std::string& buttonName);
    // A bar button whose name begins with "IDC_BTN_EMBEDDED_BROWSER" opens the online catalogue,
    // one beginning with "IDC_BTN_FENMAR" the photo management program; false (nothing run) for
    // other names.
    bool RunBarButton(const std::string& buttonName);
    // The description's file name of a tab's view.
    static std::string ViewDescriptionFile(int tabIndex);
    // The first control id from 101 below 0xE000 that no child of the window uses (0: none).
    static UINT FirstFreeControlId(HWND host);

    // The tab's tool bar of page buttons (null when its description has none).
    CWOX_ToolBar* GetPageWindow() const override;
    // The left column shows the tab's bar or the folder tree again (ShowLeftColumn), then the
    // remembered button is pressed again.
    bool CheckRememberedButton(int viewId) override;
    const std::string& GetToolBarName() const { return m_toolBarName; }
    // The page buttons the tool bar shows, in its description's order.
    std::vector<std::string> ShownPageButtons() const;
    // The tool-bar description file of a tab's bar control ("ToolBarImport.ini" ...); empty for
    // other names.
    static std::string ToolBarDescriptionOf(const std::string& controlName);

    void OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) override;
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;
    // The buttons take their captions from the page table; the remembered button is marked.
    BOOL OnMainWindowCreated() override;
    // A press on a page button of the tab's bar opens its page (every bar reports presses; only
    // an outline bar reports releases); after a release the marks follow the page shown.
    void woxtbButtonPressed(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;
    void woxtbButtonReleased(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;
    void OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string& location, int viewMode) override;
    // The file list fills the main window below its row of browse buttons.
    void OnMainWindowSize(CWnd* window, SIZE size) override;
    const std::string& GetActiveButton() const { return m_activeButton; }

    // ---- user buttons (the user's own links to folders) on the tab's bar ----
    // The offered buttons of the bar stand in a chain of placement rules in every layout set of
    // the bar's layout manager, each one below the one before it; the user buttons follow.
    // A new button below the last of the chain in every set, with the caption info.tooltip;
    // false without bar, for a name without the user-button prefix, a name in use or a button
    // that cannot be made. info.extra names the bar (empty: this tab's bar).
    bool AddUserButton(const std::string& name, const ExplorerPageInfo& info);
    // Takes a user button out of every chain (the one below it moves up) and off the bar; its
    // page goes. Other names are left alone.
    void RemoveUserButton(const std::string& name);
    // Exchanges a user button with the user button above it (towardsStart) or with the control
    // below it in every layout set; the layout set in use stays selected and the layout is
    // applied whatever the answer. False without bar or button, or when the control above is no
    // user button; a button at the end of its chain stays and the answer is true.
    bool MoveUserButton(const std::string& name, bool towardsStart);
    // A new caption for a user button (its page's tooltip); false for an unknown one.
    bool RenameUserButton(const std::string& name, const std::string& text);
    // The user buttons on the chain of the layout set in use get 6666, 6665, ... in chain order.
    void RenumberUserButtons();
    // The lowest free "IDC_USER_BUTTON_<n>" (no page and no control of that name).
    std::string NextUserButtonName() const;
    // A folder of the user's as a new user button: the text is the folder's last element when
    // none is given; false as AddUserButton.
    bool AddFolderAsUserButton(const std::string& folder, const std::string& text);
    // The controls on the chain of the layout set in use, from the first.
    std::vector<std::string> ButtonChain() const;
    // ---- scrolling the tab's bar ----
    // The bar's scroll bar spans its sheet (0 to the sheet's height + 10, a page of the bar's
    // height) at the position kept, or at the top with reset; the sheet follows the position.
    // False without bar or scroll bar.
    bool UpdateToolBarScrollRange(bool reset);
    // Every bar of the configuration: its scroll range, and its tool tips while the program's
    // option shows tool tips.
    void PlaceTabToolBars();
    // An arrow of the bar's scroll bar: the sheet moves by the height of the first button in
    // view and the gap, down for less and up for more, within its limits; the scroll bar follows.
    void OnToolBarScrollButton(bool less);
    // The scroll bar reached a position: the sheet moves there.
    void OnToolBarScrolled(int position);
    // The bar lays out its scroll area: the scroll bar spans the area's height and shows while
    // the sheet is taller than the area, else it hides (autoHideToolbarScrollbar) and the sheet
    // goes back to the top; the area loses the description's margins and, at its right, the
    // scroll bar's width (3 without one).
    bool OnToolBarLayout(RECT* area);
    // The position of the bar's scroll bar as the sheet shows it (0 at the top).
    int GetToolBarScrollPos() const { return m_toolBarScrollPos; }
    // Scrolls the bar so that its position is the given one (within its limits).
    void ScrollToolBarTo(int position);
    const RECT& GetToolBarMargins() const { return m_toolbarMargins; }
    bool AutoHidesToolBarScrollBar() const { return m_autoHideToolbarScrollbar; }
    void woxtbScrollBarButtonPressed(const CWOX_Sender& sender, int value) override;
    bool woxtbLayoutScrollArea(const CWOX_Sender& sender, RECT* area) override;
    void woxtbScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info) override;
    // Whether an event comes from the tab's bar or an arrow of its scroll bar.
    bool IsTabBarSender(const CWOX_Sender& sender) const;

    // ---- tabs whose bar goes without the browse controls ----
    // The description's control templates name, under "toolBarsWithNoBrowseControls", the bar
    // descriptions that show no browse row: the tab's bar of that file then has none. Nothing
    // changes without description, template file or key.
    void ReadToolBarBrowseFlag(const std::string& toolBarFile);
    // Whether the list of names (any separators) holds the file name as a whole name.
    static bool ListNamesFile(const std::string& list, const std::string& file);
    bool HasBrowseControls() const { return m_hasBrowseControls; }
    // False while the tab's bar goes without the browse controls: the file-list commands of the
    // menus are greyed and the browse row stays hidden on file locations.
    bool IsFileListPage() const { return !GetPageWindow() || m_hasBrowseControls; }

    // ---- the view buttons and the view menu ----
    // The three view buttons of the main window share one place: the one of the mode is shown
    // (-1: the active list's mode; another mode puts the list into list view). Without an active
    // list none is shown.
    void UpdateViewButtons(int mode);
    // The view menu (8855) for the active list: its mode's item marked, the DVD media item only
    // for a disc location; false (nothing shown) without a list place.
    bool PrepareViewMenu(HMENU popup);
    // Shows the view menu beside the cursor and carries out the command chosen.
    void ShowViewMenu();
    void OnFileListViewChanging(CWOXExplorerWoxtlcFileList* list, int mode) override;
    // A click on a view button opens the view menu; a page button's release leaves the active
    // page's button the marked one.
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;

    // ---- sub-windows ("cl::" locations) ----
    // A "cl::" location shows the sub-windows it names in place of the file list (in the layout
    // set it asks for; names without a sub-window hide everything); any other location brings the
    // list back into the main window, shows it and hides every sub-window.
    void ShowLocation(const std::string& location);
    // ShowLocation of the location the configuration shows now.
    void RefreshLocation() { ShowLocation(GetCurrentLocation()); }
    // Tells the pages shown now that they became active or inactive.
    void SetSubWindowsActive(bool active);
    // The sub-windows shown now that hold a page, in name order.
    std::vector<std::string> ShownSubPages() const;
    const std::map<std::string, SubWindowRecord>& SubWindows() const { return m_subWindows; }
    const std::set<std::string>& ShownSubWindows() const { return m_shownSubWindows; }
    // Shows or hides the browse controls of the main window (up, drive, options, path, tree).
    void ShowBrowseControls(bool show);
    // A "cl::" location the description knows as one sub-window shows as that window's name.
    BOOL MakeDisplayPath(std::string* path) override;
    // A "cl::" location with an inner location fills the list from the inner one.
    BOOL PrepareFillLocation(const std::string& location, std::string* rewritten) override;
    // The place goes to the base (its inner location when it has one) and is shown.
    BOOL NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) override;
    // A place the list reached (by the history too): the page of this tab that shows it is shown.
    void OnPathChanged(CWOX_Sender* sender, const std::string& path) override;
    // The place is the folder the sub-window location shown now lists (its inner location).
    bool IsShownHostFolder(const std::string& place) const;

    // The title and fade hosts borrow the file list "IDC_WOXTLC2": false without it (or host).
    bool CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outControlId) override;
    bool ShowSubWindow(CWnd* host, bool show) override;
    bool ReleaseSubWindow() override;
    bool ActivateSubWindow(bool) override { return true; }
    // The tab's user buttons into its record, in chain order (read back at the next start).
    void SaveState();
    // A right click on a button of the bar: the database's menu (6371) for its button, none for
    // "BUTTON_NO_" names, the button menu (949) for the others, whose link commands are greyed
    // unless the button is a user button; the chosen command is carried out.
    void woxtbRightButtonDown(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;
    void ShowButtonContextMenu(const std::string& name);
    // One command of the button menu; false for a command it does not know.
    bool HandleButtonCommand(unsigned command, const std::string& name);
    // Asks for a folder ("Créer lien") and makes it a user button; false when none was chosen.
    bool CreateLinkWithDialog();
    // The bar's label editor closed: a user button takes the text.
    void woxtbLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog, CWOX_UniButton* button) override;
    // ---- the mouse over the bar's buttons ----
    // The mouse moving onto another button of the bar: OnToolBarButtonHover for it.
    bool woxtbPreTranslateMessage(MSG* message) override;
    // The folder a page button stands for goes to the folder help, and the folder (shortened) or,
    // for a page without one, the button's tip to the status line. Nothing for an unknown name.
    void OnToolBarButtonHover(const std::string& buttonName);
    // The folder (without scheme) and status text OnToolBarButtonHover shows for a page location
    // and tip: a sub-window place stands for its inner folder, one without a folder for the tip.
    static void HoverTexts(const std::string& location, const std::string& tip, std::string* folder,
                           std::string* fullLocation, std::string* status);
    // The name of the button that stands for a location of the user's own.
    static const char* GetOwnButtonName() { return "IDC_BUTTON_MYOWN"; }

private:
    int m_tabIndex;
    bool m_folderTreeShown = false;
    int m_browseControlsDistance = 5; // pixels between the left column and the list
    std::string m_hoveredButton;       // the bar's button the mouse is over (empty: none)
    std::vector<std::string> m_driveRoots; // the drive box's entries in order
    void FillDriveCombo();
    std::string m_activeButton;
    bool m_viewCreated = false;
    std::unique_ptr<CWOX_ToolBar> m_toolBar;
    std::string m_toolBarName;
    int m_toolBarScrollPos = 0;           // the bar's scroll position (0: at the top)
    int m_keptToolBarScrollPos = -1;      // the record's, until the main window first has a size
    bool m_autoHideToolbarScrollbar = true;
    RECT m_toolbarMargins{0, 5, 0, 5};    // inside the bar, around its buttons' viewport
    bool m_hasBrowseControls = true;
    // Reads the bar geometry of the description's "initialization" section.
    void ReadToolBarGeometry();
    std::map<std::string, SubWindowRecord> m_subWindows; // one per "IDC_DIALOG_" control
    std::set<std::string> m_shownSubWindows;
    // The record of a dialog name: its enclosing window (for names with a page) and scroll view.
    SubWindowRecord MakeSubWindowRecord(const std::string& name);
    // A new page object for a dialog name (empty for names without page).
    std::shared_ptr<CWnd> CreateSubWindowPage(const std::string& name);
    // Destroys the record's page window and lets the page go; the enclosing window stays.
    void DropSubWindowPage(SubWindowRecord& record);
    // Makes and shows a fresh page in the record's enclosing window.
    void ShowSubWindowPage(SubWindowRecord& record);
    // The shown sub-windows take the list's place in a main window of that size.
    void PlaceSubWindows(SIZE size);
    void DestroySubWindows();
    // The chain of each layout set of the bar as last walked or extended here, with the number of
    // rules the set held then: adding at the end walks a set again only when its rules changed
    // since (the count, or the last link no longer the chain's end).
    struct RememberedChain {
        int rules = -1;
        std::vector<CWnd*> chain;
    };
    const CWOXLayoutManager* m_chainsOf = nullptr;
    std::vector<RememberedChain> m_chains;
    // The chain of the layout set in use (set), as remembered while still true, else walked.
    std::vector<CWnd*>& ChainOfSet(CWOXLayoutManager* layout, int set);
    void ForgetChains() { m_chains.clear(); }
    // Marks the active button on the bar and clears the others.
    void MarkActiveButton();
    CWOX_UniButton* BarButton(const std::string& name) const;
    // Links the offered buttons into the chain (when the bar's description gave none) and puts
    // the record's user buttons back below them.
    void ChainOfferedButtons(const std::vector<CWOX_UniButton*>& offered);
    void RestoreUserButtons();
    // The bar's stored arrangement (media and effects tabs), when the record holds one.
    void RestoreBarLayout();
    // The name of a control of the bar (empty for none).
    std::string BarControlName(CWnd* control) const;
    // The names of the given controls of the bar, in their order (empty for a control it lacks);
    // they live as long as the bar's descriptions.
    std::vector<const std::string*> BarControlNames(const std::vector<CWnd*>& controls) const;
    // RenumberUserButtons for the chain of the layout set in use as already walked.
    void RenumberUserButtons(const std::vector<CWnd*>& chain);
};
