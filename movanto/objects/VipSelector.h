// The movie selector: the main-screen panel that lists every open movie (every arrangement shown
// in a document window) with its name, length and thumbnail, brings a movie's window to the front
// on a click, switches to the editing tab on a double click, and shows buttons over the hovered
// entry that open the movie's volume popup or effect menu. GUI thread.
#pragma once

#include "core/ProgramListeners.h"
#include "layout/LayoutWnd.h"
#include "model/Forward.h"
#include "views/MainScreenNameTable.h"

#include "WOXDIB.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTLCViewItem.h"
#include "WOXUniButton.h"

#include <memory>
#include <string>
#include <vector>

#define IDC_VIP_WOXTLC_ID 6560
#define IDC_VS_WOXTLC_PLACE 5720
#define ID_TITLE_EDITOR_VIP 34742
#define ID_OBJECT_VOLUME 34743
#define ID_MASTER_FX_MENU 34744
#define IDC_STC_VIP_NAME 5734
#define ID_VIPSEL_SWITCH_TO_EDITTAB 35294
#define IDS_VIP_SELECTOR_CAPTION 2737

// The description control the list is made for.
constexpr char kVipListControlName[] = "IDC_VIP_WOXTLC";

// One entry: a movie and how it is shown.
class CVipItem : public CWOX_WOXTLCViewItem {
public:
    enum State { kNormal = 0, kHovered = 1, kMarkBefore = 2, kMarkAfter = 3 };
    explicit CVipItem(ProjektInfo* arrangement) : m_arrangement(arrangement) {}
    ProjektInfo* GetArrangement() const { return m_arrangement; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    // The name and length the entry was last drawn with.
    const std::string& GetShownCaption() const { return m_shownCaption; }
    void SetShownCaption(std::string caption) { m_shownCaption = std::move(caption); }

private:
    ProjektInfo* m_arrangement;
    int m_state = kNormal;
    std::string m_shownCaption;
};

class CVipSelectorWOXTLC : public CWOX_WOXTLCBaseListbox {
public:
    // The listeners also hear of each pointer move (the list's cursor query).
    LRESULT HandleCursorQuery(const tagsTLCNItemsData* record) override;
};

// The view modes a description may name ("woxtlcViewMode"); −1 for any other text.
int VipViewModeFromName(const char* name);

class CVipSelector : public CMainScreenNameTableTmpl<CWOXRuvi_BeautyDialog>,
                     public CWOX_WOXTLCBaseListboxListener,
                     public CWOX_UniButtonListener,
                     public IProjectListener {
    DECLARE_DYNCREATE(CVipSelector)
public:
    // A control drawn over the hovered entry, described as "<name>_VIRTUAL".
    struct VirtButton {
        RECT rect{};      // relative to the entry's background
        std::string name; // the real control's name
        CVipSelector* owner = nullptr;
        UINT controlId = 0; // asked once
        CVipItem* currentItem = nullptr;
    };
    struct ItemRectEntry {
        char name[128] = {};
        RECT rect{}; // relative to the entry's background
    };

    CVipSelector();
    ~CVipSelector() override;

    BOOL OnInitDialog() override;

    // Brings the list into line with the open movies (in the order of the program's list) and
    // selects the movie's entry. closing: a movie about to go, treated as closed already.
    void RefreshSelector(ProjektInfo* arrangement, const ProjektInfo* closing = nullptr);
    void UpdateArrangementItem(ProjektInfo* arrangement);
    // The entry's movie after a refresh; null when the entry is gone.
    ProjektInfo* ArrangementOfItem(CWOX_WOXTLCViewItem* item);
    // Selects the entry and brings its movie's window to the front.
    void ActivateItem(CWOX_WOXTLCViewItem* item);

    CVipSelectorWOXTLC* GetList() const { return m_list; }
    std::vector<ProjektInfo*> ListedArrangements() const;
    CVipItem* FindItem(const ProjektInfo* arrangement) const;
    int GetViewMode() const { return m_viewMode; }
    const std::vector<VirtButton>& GetVirtButtons() const { return m_virtButtons; }
    const std::vector<ItemRectEntry>& GetItemRects() const { return m_itemRects; }
    bool HasItemBackground() const { return m_backgrounds[0] != nullptr; }
    // Places the rectangle of the entry's background (or of a button relative to it) in the
    // entry's rectangle.
    RECT PlaceInItem(const RECT& itemRect, int width, int height) const;
    // The entry under the screen point, or null.
    CWOX_WOXTLCViewItem* ItemAtScreen(POINT screen) const;
    // Whether the point (screen) lies on the button over an entry; shows or hides it.
    bool HitTestVirtualButton(VirtButton& button, POINT screen);
    // Switches the main screen to the editing tab when the list's current entry is a movie.
    bool SwitchToEditTabIfMovie();
    // The length an entry shows: the end of the movie's last object in its time format.
    static std::string LengthText(ProjektInfo* arrangement);
    // Redraws the entries whose movie's name or length changed since they were drawn (the
    // movies tell no one of each edit; the program's idle time asks); how many were redrawn.
    int RedrawChangedItems();

    // ---- the designer's notifications ----
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                               CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                     HWND* window, UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                            const RECT& placement, DWORD flags, HWND* window, UINT* id,
                            const void* templateRecord) override;
    void OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                             CWOXControlTemplateCacheEntry* controlTemplates,
                             CWOXControlTemplateCacheEntry* dialogControlTemplates) override;

    // ---- the list's notifications ----
    BOOL OnDrawItem(const CWOX_Sender& sender, HDC dc, const RECT& rect, UINT state,
                    CWOX_WOXTLCViewItem* item) override;
    void OnSelectionChanged(const CWOX_Sender& sender, int cause) override;
    void OnLButtonDown(const CWOX_Sender& sender, POINT point, CWOX_WOXTLCViewItem* item) override;
    BOOL OnContextMenu(const CWOX_Sender& sender, POINT point) override;
    void OnMouseMoved(const CWOX_Sender& sender, LPARAM screenPoint) override;
    BOOL OnMouseMove(const CWOX_Sender& sender, POINT screen) override;

    // ---- the virtual buttons' real controls ----
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;

    // ---- the program's project events ----
    void OnProjectEvent(int op, TProgramEvent event, ProjektInfo* project, void* other) override;

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    afx_msg void OnObjectVolume();
    afx_msg void OnMasterFxMenu();
    afx_msg void OnSwitchToEditTab();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL LoadSelectorSkin();
    void ApplyListLook(CWOXControlTemplateCacheEntry* entry, const char* section,
                       CWOXIniFileReader* description);
    void LoadItemBackgrounds(CWOXControlTemplateCacheEntry* entry, CWOXIniFileReader* reader,
                             const char* section);
    void LoadItemRects(CWOXIniFileReader* reader, const char* section);
    void LoadViewSettings(CWOXIniFileReader* reader, const char* section);
    void FitListToPlaceholder();
    void DrawItemText(HDC dc, const RECT& rect, const char* text, CWOX_WOXTLCViewItem* item, bool name);
    void DrawArrangementThumbnail(HDC dc, const RECT& rect, CVipItem* item);
    void ReleaseBackgrounds();
    CVipItem* CurrentVipItem() const;

    CVipSelectorWOXTLC* m_list = nullptr;
    std::unique_ptr<CWOX_DIB> m_backgrounds[3]; // standard, pressed, hilite
    std::vector<VirtButton> m_virtButtons;
    std::vector<ItemRectEntry> m_itemRects;
    LOGFONT m_itemFont{};
    int m_viewMode = 6;
    int m_hFader = 0;
    int m_vFader = 0;
    COLORREF m_textColour = 0;
    COLORREF m_selectedTextColour = 0;
    COLORREF m_nameColour = static_cast<COLORREF>(-1);
    int m_itemTopOffset = -1;
    COLORREF m_markColour = 0;
    bool m_listening = false;
};

// The layout's movie selector (layout window id 256).
class CVipSelectorLayoutWnd : public CLayoutWndTmpl<CVipSelector, CLayoutWnd> {
    DECLARE_DYNCREATE(CVipSelectorLayoutWnd)
public:
    BOOL CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title) override;
};

// RefreshSelector / UpdateArrangementItem on every selector window of the screen layout.
void RefreshArrangementSelectors(ProjektInfo* arrangement);
void UpdateArrangementSelectors(ProjektInfo* arrangement);
// A freed project leaves every selector at once.
void RegisterSelectorRefreshHooks();
