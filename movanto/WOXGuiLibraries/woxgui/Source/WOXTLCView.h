// The tree-list view: the layer between an application list box and one tree-list control
// window. It creates the control, keeps the geometry of its parts, owns colours, fonts,
// background pictures and the expand and check-box icons, switches between nine display modes,
// keeps the header's column set as three comma lists, paints the rows the control asks for and
// offers the item-level operations (insertion, traversal, selection, focus movement).
//
// The unit is split by concern: WOXTLCView.cpp (creation, modes, layout, colours, columns,
// icons, templates), WOXTLCViewDraw.cpp (measuring and painting), WOXTLCViewItems.cpp (item
// operations and navigation).
#pragma once

#include "Forward.h"
#include "WOXBlitPaintInfo.h"
#include "WOXTLCViewItem.h"
#include "WOXTreeListBase.h"

#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

class CWOX_WOXTLCBaseListbox;
class CWOXTreeListCtrl;
struct WOXTLCViewTemplate;
struct WOXScrollBarTemplate;

// Makes the control a view creates (the tree-list control's creation function unless a test
// replaces it); returns the previous one. Null restores the default.
using TLCViewControlFactory = CWOXTreeListBase* (*)(CWnd* parent, const RECT& rect);
TLCViewControlFactory SetTLCViewControlFactory(TLCViewControlFactory factory);

// Colour mask bits.
enum : UINT {
    TLCV_COL_TEXT = 0x1,
    TLCV_COL_BKG = 0x2,
    TLCV_COL_CMT = 0x4,
    TLCV_COL_SELBKG = 0x8,
    TLCV_COL_SELTEXT = 0x10,
    TLCV_COL_SELPASSIVE = 0x20,
    TLCV_COL_LINE = 0x40,
    TLCV_COL_FRAMELIGHT = 0x80,
    TLCV_COL_FRAMEDARK = 0x100,
    TLCV_COL_TILETEXTBKG = 0x200,
    TLCV_COL_FOCUS = 0x400,
    TLCV_COL_ALTTEXT = 0x800,
    TLCV_COL_ALTBKG = 0x1000,
    TLCV_COL_HILITETEXT = 0x2000,
};

// Part numbers of the control (and of the view's hit test).
enum : UINT {
    TLCV_PART_WHOLE = 1,
    TLCV_PART_ITEMS = 2,
    TLCV_PART_ITEMAREA = 3,
    TLCV_PART_VSCROLL = 4,
    TLCV_PART_HSCROLL = 5,
    TLCV_PART_HEADER = 6,
    TLCV_PART_7 = 7,
    TLCV_PART_8 = 8,
    TLCV_PART_9 = 9,
    TLCV_PART_16 = 16,
    TLCV_PART_17 = 17,
};

class CWOX_WOXTLCView {
public:
    CWOX_WOXTLCView();
    CWOX_WOXTLCView(const CWOX_WOXTLCView&) = delete;
    CWOX_WOXTLCView& operator=(const CWOX_WOXTLCView&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~CWOX_WOXTLCView();
    virtual BOOL DestroyControl();
    virtual CWOX_LabelDlg* EditLabel(CWOX_WOXTLCViewItem* item, int column);
    virtual void* ReservedQuery() { return nullptr; }
    virtual CWOX_WOXTLCViewItem* MoveFocus(BOOL backwards, BOOL extend, BOOL skipUnselectable);
    virtual CWOX_WOXTLCViewItem* MoveFocusGrid(BOOL backwards, BOOL extend, BOOL skipUnselectable);
    virtual void OnResize();
    virtual HRESULT MeasureItem(tagsTLCNMeasureData* record);
    virtual HRESULT DrawItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item);
    virtual HRESULT DrawBackground(const tagsTLCNDrawData* record);
    virtual DWORD GetStyle();
    virtual DWORD GetExStyle();

    // ---- creation, modes, layout ----
    // 0 on success, 1 on failure.
    int Create(CWnd* parent, int left, int top, int right, int bottom, DWORD, DWORD, DWORD,
               const char* skinSection, const char* skinFile);
    // 0 when applied, 1 without record or control.
    int ApplyTemplate(const WOXTLCViewTemplate* tmpl);
    void SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    void SetLayoutKind(int kind);
    void UpdateLayout();
    BOOL SetNotifyTarget(int message, HWND window);
    CWOXTreeListBaseV1_16* GetControl() const { return m_control; }
    CWnd* GetParentWindow() const { return m_parent; }
    void SetParentWindow(CWnd* window);
    void SetOwnerListbox(CWOX_WOXTLCBaseListbox* listbox) { m_listbox = listbox; }
    CWOX_WOXTLCBaseListbox* GetOwnerListbox() const { return m_listbox; }
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_active; }
    void ResetStyleExtras(BOOL keep);
    // Previous pair.
    SIZE SetMinimumSize(int width, int height);

    // ---- colours and fonts ----
    LRESULT SetColours(UINT mask, COLORREF colour);
    // A font an owner chose for the items it draws next through DrawItem (null: the view's own);
    // the owner keeps it alive and sets null again after.
    void SetItemFont(HFONT font) { m_itemFont = font; }
    COLORREF SetBackgroundColour(COLORREF colour);
    COLORREF GetColour(UINT mask) const;
    void SetFont(const LOGFONT* font);
    BOOL GetFont(LOGFONT* out) const;
    struct FontAndFormat {
        LOGFONT font;
        UINT format;
    };
    BOOL GetFontAndFormat(FontAndFormat* out) const;
    void SetHeaderFont(const LOGFONT* font);
    int GetTextHeight() const { return m_textHeight; }

    // ---- columns ----
    void SetColumns(const char* ids, const char* widths, const char* titles);
    // FALSE when the lists could not be built (they are kept) or without header.
    BOOL SaveColumns();
    BOOL RestoreColumns();
    const std::string& GetColumnIds() const { return m_columnIds; }
    const std::string& GetColumnWidths() const { return m_columnWidths; }
    const std::string& GetColumnTitles() const { return m_columnTitles; }
    void SetSortMark(int column, int mark, int markForAll);
    int InsertColumn(int index, const HDITEMA* item);
    int DeleteColumn(int index);
    BOOL GetColumn(int index, HDITEMA* item);
    BOOL GetColumnRect(int index, RECT* out);
    int GetColumnCount();
    BOOL GetHeaderRect(RECT* out);
    CHeadCtrlEx* GetHeader() const { return m_header; }

    // ---- icons, sizes, pictures ----
    void SetExpandIcons(BOOL enable, CImageList* images);
    void SetExpandIconsFromDib(BOOL enable, CWOX_DIB* dib, const RECT& collapsed, const RECT& expanded);
    void SetCheckBoxIcons(BOOL enable, CImageList* images, int viewMode, int x, int y, int alignment);
    BOOL AreCheckBoxesOn() const { return m_checkBoxesOn != 0; }
    void SetThumbnailSize(int width, int height);
    void SetIndent(int pixels);
    void SetItemHeight(SHORT pixels);
    void SetBackgroundPictures(UINT which, CWOX_DIB* source, const RECT* sourceRect,
                               const WOXBitmapPaintInfo* stretch);
    void SetScrollBarTemplate(int vertical, const WOXScrollBarTemplate* tmpl);
    void GetImageRect(RECT* out);
    void GetCheckBoxRect(RECT* out);
    void GetItemOffset(POINT* out, int level, int extra);
    void MeasureText(SIZE* out, const char* text, UINT format);
    void MeasureItemText(SIZE* out, CWOX_WOXTLCViewItem* item, UINT format);
    const RECT& GetTileRect() const { return m_tileRect; }
    const RECT& GetTileTextRect() const { return m_tileTextRect; }
    const RECT& GetPictureBox() const { return m_pictureBox; }

    // ---- items (insertion, traversal, state) ----
    BOOL InsertItem(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, CWOX_WOXTLCViewItem* before);
    BOOL InsertItemAt(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, int index);
    BOOL AddItem(CWOX_WOXTLCViewItem* item);
    BOOL RemoveItem(CWOX_WOXTLCViewItem* item, BOOL detach, BOOL quiet);
    BOOL DeleteItem(CWOX_WOXTLCViewItem* item);
    BOOL DeleteChildren(CWOX_WOXTLCViewItem* item);
    BOOL DeleteAllItems();
    BOOL RemoveAllItems();
    BOOL DeleteSelectedItems();
    CWOX_WOXTLCViewItem* GetNextItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetPrevItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetParentItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetFirstChildItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetNextSiblingItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetPrevSiblingItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetNextVisibleItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetPrevVisibleItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetTopItem();
    CWOX_WOXTLCViewItem* GetLastItem();
    CWOX_WOXTLCViewItem* GetItemByIndex(int index);
    int GetItemIndex(CWOX_WOXTLCViewItem* item);
    int GetItemPosition(CWOX_WOXTLCViewItem* item);
    int GetSelectedIndex();
    CWOX_WOXTLCViewItem* GetFirstSelectedItem();
    CWOX_WOXTLCViewItem* GetNextSelectedItem(CWOX_WOXTLCViewItem* item);
    CWOX_WOXTLCViewItem* GetCurrentItem();
    void SetCurrentItem(CWOX_WOXTLCViewItem* item);
    TreeElement* GetCurrentElement() const { return m_current; }
    int GetItemCount();
    UINT GetItemState(CWOX_WOXTLCViewItem* item);
    BOOL HasChildren(CWOX_WOXTLCViewItem* item);
    BOOL IsExpanded(CWOX_WOXTLCViewItem* item);
    BOOL IsSelected(CWOX_WOXTLCViewItem* item);
    BOOL IsChecked(CWOX_WOXTLCViewItem* item);
    BOOL SetChecked(CWOX_WOXTLCViewItem* item, BOOL checked);
    BOOL IsPartial(CWOX_WOXTLCViewItem* item);
    BOOL SetPartial(CWOX_WOXTLCViewItem* item, BOOL partial);
    BOOL IsHighlighted(CWOX_WOXTLCViewItem* item);
    BOOL SetHighlighted(CWOX_WOXTLCViewItem* item, BOOL highlighted);
    BOOL SetItemHidden(CWOX_WOXTLCViewItem* item, BOOL hide);
    // Direct children with 0x20 (checked) or 0x40; -1 without item.
    int CountCheckedChildren(CWOX_WOXTLCViewItem* item, BOOL checked, int* children);

    // ---- selection, redraw, focus ----
    BOOL SelectItem(TreeElement* element, BOOL select, BOOL extend);
    BOOL SelectItem(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend);
    void SelectAll(BOOL select);
    void RedrawItem(CWOX_WOXTLCViewItem* item);
    void SetRedraw(BOOL on);
    BOOL IsRedrawEnabled() const { return m_redraw != 0; }
    void ExpandItem(CWOX_WOXTLCViewItem* item, BOOL expand, BOOL recursive);
    CWOX_WOXTLCViewItem* MovePage(BOOL down);
    CWOX_WOXTLCViewItem* MoveToEnd(BOOL end, BOOL extend);
    void AutoScrollVertical(BOOL down);
    void AutoScrollHorizontal(BOOL right);
    void EnsureVisible(CWOX_WOXTLCViewItem* item);

    // ---- hit tests, geometry, drag marks ----
    CWOX_WOXTLCViewItem* HitTest(int x, int y);
    int HitTestPart(const POINT* screen);
    BOOL HitTestCheckBox(CWOX_WOXTLCViewItem* item, int x, int y);
    BOOL GetItemRect(CWOX_WOXTLCViewItem* item, RECT* out);
    BOOL GetItemAreaRect(RECT* out);
    BOOL GetTreeWindowRect(RECT* out);
    void ClientToScreen(RECT* rect);
    void ClientToScreen(POINT* point);
    void ScreenToClient(RECT* rect);
    void ScreenToClient(POINT* point);
    void SetInsertionMarks(CWOX_WOXTLCViewItem* below, CWOX_WOXTLCViewItem* above);
    void SetMarkedItem(CWOX_WOXTLCViewItem* item);
    TreeElement* GetMarkBelow() const { return m_markBelow; }
    TreeElement* GetMarkAbove() const { return m_markAbove; }
    const std::vector<CWOX_WOXTLCViewItem*>& GetMarkedItems() const { return m_marked; }
    UINT GetEditedColumn() const { return m_editedColumn; }
    void RecomputeStripSizes();

    static CWOX_WOXTLCViewItem* ItemOf(TreeElement* element);

    // Painting helpers (also used by tests).
    void FillBand(HDC dc, const RECT& rect, COLORREF colour);
    static void DrawDottedHLine(HDC dc, int x1, int x2, int y, COLORREF colour);
    static void DrawDottedVLine(HDC dc, int x, int y1, int y2, COLORREF colour);
    static void DrawFocusFrame(HDC dc, const RECT& rect, COLORREF colour);
    const RECT& GetDirtyRect() const { return m_dirty; }

protected:
    void AutoScrollAlongFlow(int flow, bool forward);
    // Check-box set of one view mode.
    struct CheckBoxSet {
        HICON checked = nullptr, unchecked = nullptr, partial = nullptr;
        RECT rect{};
        int alignment = 6;
    };

    void ApplyModeStyle(DWORD style, bool direct);
    void ComputeTileGeometry();
    void ReadSkinColours(const char* section, const char* file);
    void GrowStripFor(CWOX_WOXTLCViewItem* item, SIZE* cell);
    void DestroyCheckBoxSets();
    int CheckBoxWidth() const;
    TreeElement* ElementOf(CWOX_WOXTLCViewItem* item) const;
    TreeElement* NextDepthFirst(TreeElement* e) const;
    TreeElement* PrevDepthFirst(TreeElement* e) const;
    TreeElement* FirstTop() const;
    TreeElement* LastSelectedElement() const;
    void Unite(const RECT& r);
    void Redraw();

    // Painters.
    void DrawRowItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item, bool columns);
    // The header's columns as a row is painted with them: the name column's rectangle and the
    // columns from the third position on, in order, in control coordinates.
    struct HeaderColumn {
        int id;
        RECT rect;
    };
    struct ColumnLayout {
        uint32_t pass = 0; // the control's paint pass it was read in; 0: read for one row
        int count = 0;
        RECT nameColumn{};
        bool ordered = false; // the header gave its order
        // Shared with the rows drawing from it: a painter that reads the layout anew while a
        // row goes through the columns gets new ones and leaves the row's alone.
        std::shared_ptr<std::vector<HeaderColumn>> columns;
    };
    const ColumnLayout& ReadColumnLayout();
    void DrawTileItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item);
    void DrawStripItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item);
    int DrawTreeIndent(HDC dc, const RECT& r, CWOX_WOXTLCViewItem* item, int x);
    int DrawCheckBox(HDC dc, int x, int top, int right, int bottom, BOOL checked, BOOL partly);
    void DrawPolygon(HDC dc, const POINT* points, int count, HBRUSH brush);
    void DrawRowMarks(HDC dc, const RECT& rect, CWOX_WOXTLCViewItem* item, int textStart);
    void DrawPictureMarks(HDC dc, CWOX_WOXTLCViewItem* item, const RECT& picture);
    void BeginDirty();
    void ReportDirty(TreeElement* element);

    CWnd* m_parent = nullptr;
    CWOX_WOXTLCBaseListbox* m_listbox = nullptr;
    CWOX_DIB* m_standardPicture = nullptr;
    CWOX_DIB* m_pressedPicture = nullptr;
    CWOX_DIB* m_highlightPicture = nullptr;
    WOXBitmapPaintInfo* m_stretch = nullptr;
    RECT m_pictureSource{}; // part of the pictures drawn; all zero: the whole picture
    CWOXTreeListBaseV1_16* m_control = nullptr;
    CWOXTreeListCtrl* m_paintingControl = nullptr; // m_control when it numbers its paint passes
    ColumnLayout m_columnLayout;
    CHeadCtrlEx* m_header = nullptr;
    RECT m_whole{}, m_itemArea{}, m_vScroll{}, m_hScroll{}, m_headerRect{}, m_itemAreaRelative{};
    RECT m_part7{}, m_part8{}, m_part9{}, m_part16{}, m_part17{};
    int m_indent = 15;
    int m_checkBoxSpacing = 2;
    int m_imageSpacing = 3;
    int m_lineHeight = 17;
    RECT m_pictureBox{0, 0, 92, 92};
    int m_textHeight = 0;
    UINT m_defaultFormat = 0;
    DWORD m_style = 0;
    int m_viewMode = 1;
    UINT m_redraw = 1;
    int m_minWidth = 0, m_minHeight = 0;
    std::string m_columnIds, m_columnWidths, m_columnTitles;
    COLORREF m_colours[14];
    HFONT m_font = nullptr;
    HFONT m_itemFont = nullptr;
    LOGFONT m_logFont{};
    tagsTLCOptions m_headerOptions;
    BOOL m_active = FALSE;
    int m_checkBoxesOn = 0;
    CheckBoxSet m_checkSets[9];
    HICON m_collapsedIcon = nullptr, m_expandedIcon = nullptr;
    RECT m_expandRect{};
    TreeElement* m_current = nullptr;
    TreeElement* m_markBelow = nullptr;
    TreeElement* m_markAbove = nullptr;
    std::vector<CWOX_WOXTLCViewItem*> m_marked;
    RECT m_dirty{};
    UINT m_editedColumn = 0;
    RECT m_tileTextRect{}, m_tileRect{};
    int m_tilePadding = 4;
    int m_columnTextMargin = 3;
    int m_pendingSortColumn = -1, m_pendingSortMark = 0, m_pendingSortAll = -1;
    bool m_dirtyTracking = false;
};

// One entry of the three column lists.
struct TLCViewColumn {
    int id = 0;
    int width = 0;
    std::string title; // at most 255 characters
};
// Reads the parallel lists: ids and widths as decimal numbers separated by ",", titles each in
// double quotes separated by "," between closing and opening quote. The walk stops at the end of
// the shortest list; without a further separator the rest of a list is its last entry.
std::vector<TLCViewColumn> ParseTLCColumnLists(const char* ids, const char* widths, const char* titles);
// A skin colour value: up to four decimal numbers separated by "," (red, green, blue, alpha),
// missing ones 0; with alpha its low byte goes into the top byte, 0 meaning 255.
COLORREF ParseTLCViewColour(const char* text, bool withAlpha);
void ParseTLCViewColourNumbers(const char* text, long out[4]);

// The index of a colour mask bit in the table (bits in table order 0x1 ... 0x2000); -1 for none.
int TLCViewColourIndex(UINT bit);
