// The photo overview: a skinned panel that shows the objects of an arrangement's first track as
// the items of the tree-list control (one item per object, a zoomable grid of equal cells). It
// owns the control, keeps a record per item that mirrors its object, lays the control out inside
// its placeholder, turns zoom steps into item sizes and mirrors the list selection into the
// objects. The multi-line storyboard is its concrete form. GUI thread only.
#pragma once

#include "objects/StoryboardItems.h"

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTreeListBase.h"

#include <windows.h>

#include <cstdint>

#define IDD_FOTO_OVERVIEW 5698
#define IDC_FOV_CONTENT 4945
#define IDC_FOV_ZOOM_FADER 5701
#define IDC_FOV_ZOOM_COMBO 2161
#define IDS_EMPTY_VIP_HINT 5697
// The control's notification message to the panel.
#define WM_FOV_LIST_NOTIFY (WM_USER + 0x305)

// Item texts and states the panel uses.
#define FOV_EMPTY_HINT_TEXT "EMPTY_VIP_HINT"
#define FOV_ITEM_SELECTED 0x2u
#define FOV_ITEM_MOVABLE 0x10u

class CFotoOverViewBase : public CWOXRuvi_BeautyDialog {
public:
    CFotoOverViewBase(UINT templateId, CWnd* parent, ProjektInfo* arrangement);
    ~CFotoOverViewBase() override;

    // Whether the panel still exists (the thumbnail callbacks outlive panels).
    static bool IsLive(const CFotoOverViewBase* panel);
    // A window of the thread became active: the panels inside it (a docked panel gets no
    // activation of its own, its top-level window does) refresh as on their own activation.
    static void RefreshPanelsInside(HWND activated);

    virtual ProjektInfo* GetArrangement();
    virtual void OnSelectionCleared() {}
    virtual void LoadOverviewSkin() {}
    virtual void ComputeBaseItemSize() {}
    virtual void RefreshList(UINT flags);
    virtual void TakeSelectionFromList();
    virtual void DrawListItem(tagsTLCNDrawData*) {}
    virtual void DrawListBackground(tagsTLCNDrawData*) {}
    virtual SIZE MakeItemSize(int32_t width, int32_t height) { return SIZE{width, height}; }
    // The rectangles of an item in the control's client coordinates; false for a null item or
    // without control.
    virtual bool GetItemRects(TreeElement* item, SlideRects* rects);

    BOOL OnInitDialog() override;

    void LayoutContent();
    // Ignored for the current step, 0 or beyond the largest step.
    bool SetZoomStep(int32_t step, bool moveFader);
    SIZE CalcItemSize();
    TreeElement* InsertObjectItem(PlayListEntry* object, int32_t index);
    tOverviewItem* GetItemRecord(TreeElement* item);
    PlayListEntry* GetItemObject(TreeElement* item);
    void RemoveItem(TreeElement* item);
    void RemoveAllItems();
    // The item and its later siblings, with keepHint all but the empty hint.
    void RemoveItemsFrom(TreeElement* first, bool keepHint);
    virtual bool IsEmptyHintItem(TreeElement*) { return false; }
    void ClearListSelection();
    void FindTopItemIndex();
    void RedrawObjectItem(PlayListEntry* object);
    PlayListEntry* ObjectAtPoint(POINT screenPoint);
    int32_t InsertIndexAtPoint(POINT screenPoint);
    void ScrollToObjectAt(int32_t position, int mode);
    void GetVisibleRange(int32_t* start, int32_t* end);
    void UpdateTrackViewRange();

    CWOXTreeListBaseV1_16* GetControl() const { return m_control; }
    const StoryboardZoom& GetZoom() const { return m_zoom; }
    // Which item shows the object (first match), null when none.
    TreeElement* FindObjectItem(const PlayListEntry* object);

protected:
    // The control's events; answers what the control is told.
    virtual LRESULT OnListNotify(UINT code, LPARAM record);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnZoomComboChanged();
    // On activation: media files changed on disk are read again, then the list is repainted.
    void OnActivateRefresh();
    void TearDownControl();
    // The control's item area in its own client coordinates.
    RECT ItemAreaInControl() const;
    // An item's cell in the control's client coordinates.
    RECT ItemCell(TreeElement* item);
    // Calls visit(item) for every item whose cell lies at least partly in the item area, in list
    // order (left to right, row by row). The control's own walk from its first visible item
    // follows its paint pass, which in the grid runs from the last cell back: it would reach
    // only the last cell of the top row.
    template <class Visit>
    void ForEachShownItem(Visit visit) {
        if (!m_control)
            return;
        const RECT area = ItemAreaInControl();
        for (TreeElement* e = m_control->GetChildItem(TLI_ROOT); e; e = m_control->GetNextSiblingItem(e)) {
            const RECT cell = ItemCell(e);
            RECT inside{};
            if (::IntersectRect(&inside, &cell, &area))
                visit(e);
        }
    }

    ProjektInfo* m_arrangement;
    CWOXTreeListBaseV1_16* m_control = nullptr;
    HMODULE m_module = nullptr;
    StoryboardZoom m_zoom{0, 0, 0, 0, 0, 100, 100};
    int32_t m_topIndex = 0;
    COLORREF m_selectedFrameColour = 0;
    COLORREF m_dropFrameColour = 0;
    COLORREF m_placeholderFrameColour = RGB(35, 78, 116);
    COLORREF m_textColour = 0;
    CFont m_listFont; // the list's font, kept while the control shows it
    COLORREF m_selectedTextColour = 0;
    COLORREF m_backgroundColour = 0;
    COLORREF m_selectedItemColour = 0;
    COLORREF m_gridColour = 0;
    COLORREF m_itemColour = 0;
    // The content bitmap's size (both content bitmaps present: cx > 0).
    SIZE m_contentBitmap{0, 0};
    StoryboardSkinRects m_skin;
    StoryboardContentLayout m_layout;
    RECT m_thumbBorders{0, 0, 0, 0};
    double m_thumbAspect = 4.0 / 3.0;
    HFONT m_font = nullptr;
};
