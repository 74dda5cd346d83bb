// The explorer's file list on the GUI library's tree-list list box: list, details, pictures or
// folder tree, its own path history for back and forward, navigation by mouse and keyboard, and
// a configuration that hears of everything the user does in it. Each line is an item that owns
// the file entry it shows.
#pragma once

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"

#include "WOXExplorerListeners.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTLCViewItem.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CWOXExplorerConfig;
class CWOXControlTemplateCacheEntry;
class IScanner;

enum ExplorerViewMode { kViewList = 1, kViewDetails = 2, kViewPictures = 3, kViewTree = 4 };

// A line's mark that its file is used by an arrangement shown in the program.
constexpr UINT kLineUsedInProject = 0x4;

class CWOXExplorerWoxtlcFileEntry : public CWOX_WOXTLCViewItem {
public:
    // Takes the entry over.
    CWOXExplorerWoxtlcFileEntry(CWOXExplorerConfig* config, CWOX_WOXTLCBaseListbox* owner,
                                CWOXExplorerFileEntry* entry);
    ~CWOXExplorerWoxtlcFileEntry() override;

    // The configuration's text; else the root name, a translation, name (with the extension in
    // views 1 and 3) or a drive's volume text.
    void GetText(std::string* out) override;
    BOOL GetColumnText(int column, char* buffer, int size) override;
    // Sizes right-aligned, every other column left-aligned; vertically centred, one line.
    UINT GetColumnFormat(int column) override;
    // An expand button only in the folder tree, for entries known to have children.
    BOOL MayHaveChildren() override;
    // The configuration draws the line's picture (DrawListEntry); TRUE when it did.
    BOOL DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* used) override;

    CWOXExplorerFileEntry* GetEntry() const { return m_entry.get(); }
    CWOX_WOXTLCBaseListbox* GetOwnerList() const { return m_pOwner; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    int GetImageIndex() const { return m_imageIndex; }
    // The configuration's marks of the line (kLineUsedInProject and its own), all clear at first.
    UINT GetLineFlags() const { return m_lineFlags; }
    void SetLineFlags(UINT flags) { m_lineFlags = flags; }

private:
    BOOL Translate(std::string* out);
    // The size and date texts, made again when the entry's facts or the local zone changed.
    const std::string* TimedColumnText(int column);

    // What the size and date texts were made from.
    struct TimedFacts {
        uint64_t size = 0;
        FILETIME written{};
        bool folder = false;
        int kind = -1;
        explorer::LocalZoneStamp zone;
        bool operator==(const TimedFacts&) const;
    };

    CWOXExplorerConfig* m_pConfig;
    CWOX_WOXTLCBaseListbox* m_pOwner;
    std::unique_ptr<CWOXExplorerFileEntry> m_entry;
    std::string m_cached;
    int m_imageIndex = -1;
    UINT m_lineFlags = 0;
    bool m_timedMade = false;
    TimedFacts m_timedFacts;
    std::string m_sizeText, m_dateText;
};

class CWOXExplorerWoxtlcFileList : public CWOX_WOXTLCBaseListbox,
                                   public CWOXExplorerPathHistoryListener,
                                   public CWOX_ExplorerConfigListener {
public:
    // With deleteOnDestroy the list deletes itself once its window is gone.
    explicit CWOXExplorerWoxtlcFileList(CWOXExplorerConfig* config, BOOL deleteOnDestroy = FALSE);
    ~CWOXExplorerWoxtlcFileList() override;

    // Creates the list box window with its view, then the configuration sets the columns.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // TRUE when the view changed; a list in the folder tree stays there.
    BOOL SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    // Goes to a location: a link to a folder becomes its folder; the history moves there, which
    // fills the list.
    void SetExplorerListFolder(const std::string& location);
    // Fills the list from the location's scanner (or the given one), sorted.
    BOOL FillList(const std::string& location, IScanner* scanner);
    BOOL RefillList();
    // Brings the lines below the line (the top level for null) up to date with the location's
    // scanner: gone entries lose their lines, new ones get lines; open lines below are brought
    // up to date first. TRUE when a line came or went; FALSE for a scheme's root.
    BOOL RefreshItem(CWOX_WOXTLCViewItem* item, const std::string& location);
    // A folder or drive line chosen: the list goes there, the group's trees not following.
    void OnItemSelected(CWOX_WOXTLCViewItem* item);
    // Dresses the view from a section of a description (while descriptions are switched on).
    BOOL ApplyTemplate(CWOXControlTemplateCacheEntry* description, const std::string& section);
    BOOL SetFollowFlag(BOOL follow);
    int SetSortArgument(int argument);
    CWOXExplorerConfig* GetConfiguration() const { return m_pConfig; }
    CWOXExplorerPathHistory* GetPathHistory() { return &m_history; }
    const std::string& GetCurrentLocation() const { return m_location; }
    void SetCurrentLocation(const char* location) {
        if (location)
            m_location = location;
    }
    int GetCurrentScheme() const { return m_scheme; }
    // The paths of the selected lines (folders only), in display order; the count.
    int GetEntryPaths(std::vector<std::string>* paths);
    int GetFolderPaths(std::vector<std::string>* paths);
    CWOX_WOXTLCViewItem* FindItemByPath(const std::string& path);
    // In the folder tree: the lines below the drive line of the root (the line itself stays
    // and is read anew when it opens again). FALSE when no line of the tree shows that drive.
    BOOL ForgetLinesBelowDrive(const std::string& root);
    static CWOXExplorerFileEntry* GetItemEntry(CWOX_WOXTLCViewItem* item);
    BOOL IsDragging() const { return m_dragging; }

    // The list's mouse: a press remembers the line (and navigates in the tree), a move of more
    // than 5 pixels with the button held starts a drag, a release ends it. Press points are
    // screen points, as the control reports them.
    void HandleLButtonDown(POINT point, CWOX_WOXTLCViewItem* item) override;
    void HandleLButtonUp(POINT point, CWOX_WOXTLCViewItem* item) override;
    void TrackMouseMove(POINT screen);
    LRESULT HandleCursorQuery(const tagsTLCNItemsData* record) override;
    void HandleDoubleClick(CWOX_WOXTLCViewItem* item, POINT point) override;
    void HandleKey(const tagsTLCNKeyData* record) override;
    void HandleFocus(BOOL gained) override;
    int CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column, BOOL descending) override;
    // In the folder tree a line is filled the first time it opens.
    void HandleItemExpanded(CWOX_WOXTLCViewItem* item) override;
    // Lines dragged out of the list: the configuration answers the cursor of each move and takes
    // the drop.
    UINT QueryDragCursor(CWOX_WOXTLCDropContainer* container) override;
    LRESULT HandleDropOutside(CWOX_WOXTLCDropContainer* container) override;

    // Its own history's moves fill the list; the configuration's announced place too.
    void OnHistoryNavigated(CWOX_Sender* sender, const char* path) override;
    void OnHistoryPositionChanged(CWOX_Sender* sender, int age) override;
    void OnConfigPathChanged(CWOX_Sender* sender, const char* path) override;

protected:
    void PostNcDestroy() override;

private:
    struct LineTree;
    void ForgetLine(CWOX_WOXTLCViewItem* line);
    void NavigateToEntry(const CWOXExplorerFileEntry* entry);
    BOOL FillTree(const std::string& location, bool rebuild);
    void FillFromHistory(CWOX_Sender* sender);
    BOOL GetPaths(std::vector<std::string>* paths, bool foldersOnly);

    CWOXExplorerConfig* m_pConfig;
    BOOL m_bDeleteOnDestroy;
    std::string m_location;
    int m_viewMode = -1;
    CWOXExplorerPathHistory m_history;
    BOOL m_follow = TRUE;
    CWOX_WOXTLCViewItem* m_dragItem = nullptr;
    BOOL m_dragging = FALSE;
    BOOL m_buttonDown = FALSE;
    POINT m_downPoint{0, 0};
    int m_scheme = 0;
    int m_sortArgument = 1;
    std::set<CWOX_WOXTLCViewItem*> m_filled; // tree lines whose children were read
};
