// The tree-list control: a child window showing a hierarchy of pool elements as tree rows, a
// grid of cells or a grouped grid, with selection, expansion, sorting, scrolling and hit
// testing, telling every change to its owner window and its listeners.
//
// The unit is split by concern: WOXTreeListCtrl.cpp (creation, fields, styles, options, error
// history, window messages), WOXTreeListCtrlTree.cpp (the element tree), WOXTreeListCtrlNotify.cpp
// (notifications), WOXTreeListCtrlLayout.cpp (layout, geometry, scrolling, the paint pass),
// WOXTreeListCtrlPaint.cpp (painting), WOXTreeListCtrlInput.cpp (mouse, wheel, keys, dragging).
#pragma once

#include "WOXFader.h"
#include "WOXHeadCtrlEx.h"
#include "WOXLabelDlg.h"
#include "WOXMemoryLayer.h"
#include "WOXScrollBar.h"
#include "WOXTreeListBase.h"

#include "core/TimerService.h"

#include <memory>
#include <string>
#include <vector>

// Element state bits.
constexpr UINT TLIS_SHOWN = 0x1;
constexpr UINT TLIS_SELECTED = 0x2;
constexpr UINT TLIS_EXPANDED = 0x4;
constexpr UINT TLIS_MOVABLE = 0x10;
constexpr UINT TLIS_CHECKED = 0x20;
constexpr UINT TLIS_UNCHECKED = 0x40;
constexpr UINT TLIS_MARKED = 0x100;
constexpr UINT TLIS_SETSHOWN = 0x200;
constexpr UINT TLIS_CUSTOMDRAW = 0x400;
constexpr UINT TLIS_WRITABLE = 0x5FB;

// Expand actions.
constexpr UINT TLE_COLLAPSE = 1;
constexpr UINT TLE_EXPAND = 2;
constexpr UINT TLE_TOGGLE = 3;
constexpr UINT TLE_COLLAPSERESET = 0x8000;

// Style bits used by this unit.
constexpr DWORD TLS_MULTISELECT = 0x1;
constexpr DWORD TLS_OWNERBACKGROUND = 0x2;
constexpr DWORD TLS_OWNERDRAW = 0x4;
constexpr DWORD TLS_NODRAGOUT = 0x40;
constexpr DWORD TLS_CHECKBOXES = 0x80;
constexpr DWORD TLS_BUTTONS = 0x8;
constexpr DWORD TLS_LINES = 0x10;
constexpr DWORD TLS_VSCROLL = 0x100;
constexpr DWORD TLS_HSCROLL = 0x200;
constexpr DWORD TLS_HEADER = 0x400;
constexpr DWORD TLS_CHILDRENONDEMAND = 0x800;
constexpr DWORD TLS_WANTKEYS = 0x1000;
constexpr DWORD TLS_KEYNOTIFY = 0x8000;
constexpr DWORD TLS_VARIABLEHEIGHT = 0x10000;
constexpr DWORD TLS_RUBBERBAND = 0x40000;
constexpr DWORD TLS_GRIDDROP = 0x80000;
constexpr DWORD TLS_OWNERCURSOR = 0x200000;
constexpr DWORD TLS_NOCLICKSELECT = 0x400000;
constexpr DWORD TLS_AUTOHIDEBARS = 0x800000;
constexpr DWORD TLS_FULLROWSELECT = 0x1000000;
constexpr DWORD TLS_GRIDDROPMARKER = 0x2000000;
constexpr DWORD TLS_KEEPDROPORDER = 0x4000000;
constexpr DWORD TLS_CACHEDBACKGROUND = 0x8000000;
constexpr DWORD TLS_STANDARDBARS = 0x100000;
constexpr DWORD TLS_SMOOTHSCROLL = 0x20000000;
constexpr DWORD TLS_TOGGLESELECT = 0x40000000;
constexpr DWORD TLS_SYSTEMLOOK = 0x80000000;

constexpr DWORD TLXS_NOWINDOWMESSAGES = 0x1;
constexpr DWORD TLXS_LISTENERS = 0x2;
constexpr DWORD TLXS_NOCORNERFILL = 0x4;
constexpr DWORD TLXS_NOVSNAP = 0x8;
constexpr DWORD TLXS_OWNERDROPMARKER = 0x10;
constexpr DWORD TLXS_NODELETEKEY = 0x20;
constexpr DWORD TLXS_REGION = 0x40;
constexpr DWORD TLXS_OWNERREGION = 0x80;
constexpr DWORD TLXS_NOSAMEITEMDRAG = 0x400;
constexpr DWORD TLXS_MARGINHITTEST = 0x800;
constexpr DWORD TLXS_OWNERHITTEST = 0x1000;
constexpr DWORD TLXS_FILLBACKGROUND = 0x2000;
constexpr DWORD TLXS_PAINTFINISHED = 0x20000;
constexpr DWORD TLXS_WHEELOVERCHILDREN = 0x40000;
constexpr DWORD TLXS_NOHSNAP = 0x100000;
constexpr DWORD TLXS_FLOATING = 0x4000;    // the window rectangle includes the bars' extents
constexpr DWORD TLXS_FLOATKEEPH = 0x8000;  // floating: the horizontal bar always shows
constexpr DWORD TLXS_FLOATKEEPV = 0x10000; // floating: the vertical bar always shows
constexpr DWORD TLXS_CORNERREGION = 0x80000; // the window region leaves out the corner between the bars
constexpr DWORD TLXS_CLIPRECORDS = 0x200000;
constexpr DWORD TLXS_OVERLAY = 0x400000;
constexpr DWORD TLXS_AUTOSCROLLALWAYS = 0x1000000;

// The accumulator of the control's listeners; dispatchWord holds the bits of the notifications
// being delivered.
class CWOXTreeListCtrlListenerAccu : public CWOX_ListenerAccu {
public:
    ~CWOXTreeListCtrlListenerAccu() override = default;
    UINT32 GetDispatchWord() const { return m_dispatchWord; }

protected:
    // Delivers a notification to the listeners; the result of the last one reached.
    LRESULT DispatchToListeners(const CWOX_Sender& sender, UINT code, LPARAM value);

private:
    UINT32 m_dispatchWord = 0;
};

class CWOXTreeListCtrl : public CWOXTreeListBaseV1_16,
                         public CWOXTreeListCtrlListenerAccu,
                         public CWOX_LabelDlgListener {
public:
    CWOXTreeListCtrl(HWND notifyWindow, const char* backgroundFile, const char* pressedFile, DWORD style,
                     COLORREF textColor, COLORREF bkColor, UINT imageListId, UINT dropCursorId,
                     UINT noDropCursorId);
    ~CWOXTreeListCtrl() override;

    // ---- interface: CWOXTreeListBase ----
    BOOL SetSubItemTextCallback(TLCSubItemTextCallback callback) override;
    INT_PTR Reserved47() override { return 0; }
    BOOL InsertColumn(int position, LPARAM columnKey) override;
    BOOL SetPartRect(UINT part, const RECT* rect) override;
    BOOL SetBackgroundBitmap(const BITMAPINFOHEADER* source, const void* bits, BOOL pressed) override;
    BOOL SetHoverNotification(BOOL enable, UINT delayMs) override;
    BOOL GetItem(TVITEMA* item) override;
    BOOL SetItem(TVITEMA* item) override;
    BOOL GetItemRect(TreeElement* element, RECT* rect, BOOL ignored) override;
    int GetCount() override { return m_elementCount; }
    int GetIndent() override { return m_indent; }
    BOOL SetIndent(int pixels) override;
    INT_PTR Reserved58() override { return 0; }
    void Reserved59(INT_PTR) override {}
    TreeElement* GetNextItem(TreeElement* element, UINT code) override;
    TreeElement* GetChildItem(TreeElement* element) override;
    TreeElement* GetNextSiblingItem(TreeElement* element) override;
    TreeElement* GetPrevSiblingItem(TreeElement* element) override;
    TreeElement* GetParentItem(TreeElement* element) override;
    TreeElement* GetFirstVisibleItem() override;
    TreeElement* GetNextVisibleItem(TreeElement* element) override;
    TreeElement* GetPrevVisibleItem(TreeElement* element) override;
    TreeElement* GetFirstSelectedItem() override;
    TreeElement* GetRootItem() override;
    BOOL GetItemText(std::string* out, TreeElement* element) override;
    ULONG_PTR GetItemData(TreeElement* element) override;
    BOOL SetItemText(TreeElement* element, const char* text) override;
    BOOL SetItemData(TreeElement* element, ULONG_PTR value) override;
    BOOL ItemHasChildren(TreeElement* element) override;
    int GetVisibleCount() override;
    COLORREF GetBkColor() override { return m_bkColor; }
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF GetTextColor() override { return m_textColor; }
    COLORREF SetTextColor(COLORREF color) override;
    COLORREF GetSelectionColor() override { return m_selectionColor; }
    COLORREF SetSelectionColor(COLORREF color) override;
    int GetItemHeight() override { return RowHeight(nullptr); }
    int SetItemHeight(SHORT height) override;
    int GetSelectedCount() override;
    TreeElement* GetNextSelectedItem(TreeElement* element) override;
    using CWnd::SetFont;
    BOOL SetFont(CFont* font) override;
    BOOL SetStyle(DWORD style) override;
    DWORD GetStyle() override { return m_style; }
    BOOL SetOptions(const tagsTLCOptions* options) override;
    BOOL GetOptions(tagsTLCOptions* options) override;
    BOOL GetItemImage(TreeElement* element, int* image, int* selectedImage) override;
    BOOL SetItemImage(TreeElement* element, int image, int selectedImage) override;
    UINT SetItemState(TreeElement* element, UINT state) override;
    UINT GetItemState(TreeElement* element) override;
    UINT ChangeItemState(TreeElement* element, UINT set, UINT clear) override;
    BOOL SetHeaderTextColor(COLORREF color) override;
    BOOL DeleteItem(TreeElement* element) override;
    BOOL DeleteAllItems() override;
    BOOL RemoveItem(TreeElement* element) override;
    BOOL Expand(TreeElement* element, UINT action) override { return ExpandEx(element, action, FALSE); }
    BOOL ExpandEx(TreeElement* element, UINT action, BOOL recursive) override;
    TreeElement* InsertExistingItem(TreeElement* element, TreeElement* parent, TreeElement* after) override;
    TreeElement* InsertItem(const char* text, ULONG_PTR data, TreeElement* parent,
                            TreeElement* after) override;
    TreeElement* InsertDataItem(ULONG_PTR data, TreeElement* parent, TreeElement* after) override;
    TreeElement* InsertTextItem(const char* text, TreeElement* parent, TreeElement* after) override;
    TreeElement* InsertItemWithState(const char* text, ULONG_PTR data, UINT state, TreeElement* parent,
                                     TreeElement* after) override;
    TreeElement* InsertDataItemWithState(ULONG_PTR data, UINT state, TreeElement* parent,
                                         TreeElement* after) override;
    TreeElement* InsertTextItemWithState(const char* text, UINT state, TreeElement* parent,
                                         TreeElement* after) override;
    INT_PTR Reserved109(INT_PTR, INT_PTR, INT_PTR) override { return 0; }
    BOOL SelectItem(TreeElement* element) override { return SelectItemEx(element, false); }
    BOOL SetFirstVisibleItem(TreeElement* element) override;
    TreeElement* HitTest(int x, int y, BOOL* outsidePicture) override;
    BOOL EnsureVisible(TreeElement* element) override { return EnsureVisibleEx(element, FALSE); }
    int GetColumnsWidth(int count) override;
    CImageList* GetImageList(int kind) override;
    CImageList* SetImageList(CImageList* list, int kind) override;
    BOOL SetViewMode(int mode) override {
        SetViewModeEx(mode, FALSE);
        return TRUE;
    }
    int GetViewMode() override { return m_viewMode; }
    BOOL SetCellSize(SIZE* previous, int width, int height) override;
    BOOL SetCellSizeAlt(SIZE* previous, int width, int height) override {
        return SetCellSize(previous, width, height);
    }
    BOOL GetCellSize(SIZE* size) override;
    int SetFlow(int flow) override;
    int GetFlow() override { return m_flow; }
    BOOL SetImageSize(SIZE* previous, BOOL large, int width, int height) override;
    BOOL GetImageSize(SIZE* size, BOOL large) override;
    BOOL SortChildren(TreeElement* element, BOOL ascending, BOOL recursive) override {
        return SortChildrenEx(element, ascending, recursive, 0);
    }
    BOOL SortChildrenByColumn(TreeElement* element, LPARAM columnKey, BOOL ascending,
                              BOOL recursive) override {
        return SortChildrenByColumnEx(element, columnKey, ascending, recursive, nullptr);
    }
    HRESULT GetLastError(int index) override;
    INT_PTR Reserved129(INT_PTR, INT_PTR) override { return 0; }
    INT_PTR Reserved130() override { return 0; }
    INT_PTR Reserved131(INT_PTR, INT_PTR, INT_PTR) override { return 0; }
    BOOL SetNotifyTarget(int message, HWND window) override;
    INT_PTR Reserved133(INT_PTR, INT_PTR) override { return 0; }
    CHeadCtrlEx* GetHeaderCtrl() override;
    INT_PTR Reserved135(INT_PTR) override { return 0; }
    BOOL GetModuleInfo(tagsTLCModuleInfo* info) override;
    INT_PTR Reserved137(INT_PTR, INT_PTR) override { return 0; }
    BOOL EnableCheckByMouse(BOOL enable) override;
    BOOL EnableDragMove(BOOL enable) override;
    BOOL SetFontIndirect(const LOGFONTA* font) override;
    int SetViewModeEx(int mode, BOOL force) override;
    BOOL RedrawItem(TreeElement* element) override;
    BOOL SortChildrenEx(TreeElement* element, BOOL ascending, BOOL recursive, INT_PTR ignored) override;
    BOOL SortChildrenByColumnEx(TreeElement* element, LPARAM columnKey, BOOL ascending, BOOL recursive,
                                TLCCompareFunc compare) override;
    int GetScrollButton(BOOL* pressed, RECT* rect) override;

    // ---- versions 1.1 to 1.16 ----
    CWOX_LabelDlg* EditLabel(TreeElement* element, const char* text, const RECT* rect) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    UINT GetTextFormat() override { return m_textFormat; }
    UINT SetTextFormat(UINT flags) override;
    BOOL SetExStyle(DWORD exStyle) override;
    DWORD GetExStyle() override { return m_exStyle; }
    tagsTLCNBaseMessageData* GetNotifyData() override { return &m_notifyData; }
    CWOX_ScrollBar* GetScrollBar(int which) override;
    BOOL HideHeader(BOOL hide) override;
    DWORD ChangeFaderStyle(BOOL horizontal, BOOL second, DWORD set, DWORD clear) override;
    DWORD GetFaderStyle(BOOL horizontal, BOOL second) override;
    BOOL ShowGridDropMarker(int x, int y) override;
    BOOL GetPartRect(UINT part, RECT* rect) override;
    BOOL SetCornerSize(SIZE size) override;
    BOOL GetCornerSize(SIZE* size) override;
    BOOL GetPaintPosition(int* rowIndex, int* depth) override;
    COLORREF SetMarkedTextColor(COLORREF color) override;
    COLORREF GetMarkedTextColor() override { return m_markedTextColor; }
    BOOL SetItemMargins(TreeElement* element, const RECT* margins) override;
    BOOL GetItemContentRect(TreeElement* element, RECT* rect) override;
    BOOL SetItemMarginsFromClip(TreeElement* element, const RECT* clip) override;
    TreeElement* GetLastVisibleItem() override;
    BOOL ResetItemHeights(TreeElement* element) override;
    BOOL SetScrollPosition(POINT point, BOOL redraw) override;
    // The control's own requested positions.
    POINT GetScrollPosition() override { return POINT{m_requested.x, m_requested.y}; }
    BOOL GetContentSize(SIZE* size) override;
    using CWnd::CalcWindowRect;
    BOOL CalcWindowRect(RECT* rect) override;
    BOOL EnsureVisibleEx(TreeElement* element, BOOL smooth) override;
    BOOL RemoveItemQuiet(TreeElement* element) override;
    BOOL SetItemCustomDraw(TreeElement* element, INT_PTR ignored, BOOL on) override;

    // ---- the control's own ----
    virtual TreeElement* GetRelatedItem(TreeElement* element, UINT relation);
    virtual BOOL RefreshBackground();

    // ---- used by the layout, painting and input ----
    // SelectItem; extend keeps the other selected elements (multiple selection only).
    BOOL SelectItemEx(TreeElement* element, bool extend);
    // Selects every element between the two ends in display order.
    void SelectRange(TreeElement* from, TreeElement* to);
    void RebuildSelectionList();
    // Sets the selection bit, keeping the list of known selected elements.
    void MarkSelected(TreeElement* element);
    const tagsTLCNItemsData& GetSelectionList() const { return m_selectionList; }
    // The number of the pass that is painting the elements, 0 outside one. What a row's painter
    // reads from other windows (the header's columns) holds for the whole pass.
    uint32_t GetPaintPass() const { return m_paintPass; }
    int CountRows(TreeElement* start, TreeElement* stop);
    int GetDisplayIndex(TreeElement* start, TreeElement* element);
    TreeElement* GetItemAtIndex(TreeElement* start, int index);
    int RowHeight(TreeElement* element);
    // Runs the layout (and the scroll state) when stale.
    void EnsureLayout();
    void InvalidateLayout();
    // Forgets the measured widths of the elements below (and of) one element, or of all.
    void ForgetWidths(TreeElement* below);
    bool IsLayoutValid() const { return m_layoutValid; }
    // The paint pass without a device context: finds firstVisible, partlyVisible, lastVisible.
    void FindVisibleElements();
    TreeElement* GetPartlyVisibleItem() { return m_partlyVisible; }
    void SetHScroll(int x, bool smooth);
    void SetVScroll(int y, bool smooth);
    POINT GetAppliedOffset() const { return m_applied; }
    // One smooth-scroll step for dt seconds since the last (timer 3 measures dt).
    void SmoothScrollStep(double dt);
    void ScrollLines(bool vertical, bool forward, int count);
    void ScrollPage(bool down, CWOX_ScrollBar* bar);
    // After an expansion by mouse: scrolls down so that the element's children come into view.
    BOOL ShowChildren(TreeElement* element);
    // Scroll buttons: the button at a window point (1 none, 2 up, 4 down, 8 left, 16 right); a
    // move without a press follows the mouse; a press makes one step, tells the owner
    // (notification 32) and repeats on timer 2 until the release.
    int ScrollButtonAt(POINT point) const;
    void ScrollButtonMouseMove(POINT point);
    bool PressScrollButton(POINT point);
    void ReleaseScrollButton();
    void ScrollButtonTimer();
    // The wait before the repeat after `repeat` repeats: 600, 300, 150, 100, 75, 60, 50, 42 ms.
    static UINT ScrollButtonInterval(int repeat);
    // Sends a notification to the owner window and, with extended 0x2, to the listeners.
    LRESULT SendNotify(UINT code, LPARAM value);
    // The general notifier: only with a notify message and window; stores the extra value.
    LRESULT Notify(UINT code, LPARAM value, INT32 extra);
    // An items record for one element, with its point.
    LRESULT NotifyElement(UINT code, TreeElement* element, INT32 extra, const POINT* clientPoint);
    TreeElement* GetRoot() const { return m_root.get(); }
    void RecordError(HRESULT code);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The scroll buttons see the mouse first: a press on one is theirs; timer 2 repeats it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The child windows: pictures, header, standard bars or faders, moved to their parts.
    void ArrangeChildWindows();
    CWOX_Fader* GetFader(bool horizontal) const { return (horizontal ? m_horizontalFader : m_verticalFader).get(); }
    CWOX_DIB* GetBackgroundPicture() const { return m_backgroundPicture.get(); }
    CWOX_DIB* GetPressedPicture() const { return m_pressedPicture.get(); }
    // ---- painting ----
    // Draws the whole window (background, overlays, content) into dc, clipped to paintRect;
    // WM_PAINT does it off screen and copies the result in one blit.
    void PaintWindow(HDC dc, const RECT& paintRect);
    // Asks the owner to draw one text of an element marked for custom drawing (notification
    // 43); true when it did.
    bool CustomDrawText(TreeElement* element, int column, HDC dc, const char* text, const RECT& rect,
                        UINT format);
    // Breaks text into lines no wider than the rectangle (long words cut onto the next line or
    // ended in ".."), dropping lines that do not fit its height.
    std::string WrapLabel(HDC dc, const RECT& rect, const char* text, bool cutWords);
    // One picture of an image list through an icon, at the size given.
    bool DrawListImage(HDC dc, CImageList* list, int index, int x, int y, int width, int height);
    bool GetLabelOverflow() const { return m_labelOverflow; }

    // ---- input ----
    // The mouse event record of the dispatch: type 1 move, 2 leave, 4 left down, 8 left up,
    // 16 left double click, 32 right down, 64 right up, 128 right double click, 256 wheel.
    void OnMouseEvent(UINT type, UINT keyFlags, POINT point, int wheelDelta);
    // The wheel step with t milliseconds since the last one: the lines scrolled (signed; 0 when
    // the remainder is still below one notch).
    int WheelLines(int delta, DWORD now);
    bool IsRubberBandActive() const { return m_bandActive; }
    TreeElement* GetDropTarget() const { return m_dropTarget; }
    bool IsDropMarkerShown() const { return m_dropMarkerShown; }
    const RECT& GetDropMarkerRect() const { return m_dropMarkerRect; }

protected:
    void OnLabelDlgClosed(const CWOX_Sender& sender) override;
    // The faders' events (the control listens to its faders through m_faderEvents).
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser);
    void OnFaderMouseEvent(const CWOX_Sender& sender, int code, long value);
    bool OnFaderWheel(const CWOX_Sender& sender, int delta);
    void OnFaderValueSet(const CWOX_Sender& sender, long value);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg LRESULT OnForwardedWheel(WPARAM, LPARAM);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()

private:
    friend class TreeListTestAccess;
    TreeElement* Resolve(TreeElement* element) const; // TLI_ROOT to the root
    TreeElement* LinkNew(TreeElement* element, TreeElement* parent, TreeElement* after, const char* text,
                         ULONG_PTR data);
    bool Unlink(TreeElement* element);
    void DeleteSubtree(TreeElement* element);
    // keepKnownSelected: the removal took no selected element out of the tree and freed none.
    void AfterRemoval(bool notify, bool keepKnownSelected = false);
    // Whether unlinking the element leaves the list of known selected elements valid.
    bool KeepsKnownSelection(const TreeElement* element) const;
    // Whether the walk in display order from the root reaches the element (it is in this tree and
    // every ancestor is expanded).
    bool ReachedInDisplayOrder(const TreeElement* element) const;
    void ClearBitRecursive(TreeElement* element, UINT bits);
    TreeElement* NextInDisplayOrder(TreeElement* element, bool enterCollapsed) const;
    void ExpandElement(TreeElement* element, UINT action, bool recursive,
                       std::vector<TreeElement*>* collected, std::vector<UINT>* actions);
    void ClampVerticalAfterCollapse();
    void SortList(TreeElement* parent, const std::vector<TreeElement*>& sorted);
    void SortRecursive(TreeElement* element, bool ascending, bool recursive);
    void RepaintItemArea();
    void LayoutPass();
    int RowWidth(TreeElement* element, int depth);
    // As RowWidth, with the header's total width (or -1 without a header) taken once a pass.
    int RowWidth(TreeElement* element, int depth, int headerWidth);
    int HeaderWidthForRows();
    int ClampPosition(int value, bool vertical) const;
    void ApplyOffset(int x, int y);
    void CreateHeader();
    void PositionHeader();
    bool HitElement(TreeElement* element, POINT content, BOOL* outsidePicture);
    TreeElement* HitSearch(TreeElement* parent, POINT content, BOOL* outsidePicture);
    int TextWidth(const char* text);

    // Rows of the last mode-0 layout pass in display order (tops and bottoms increase): the
    // queries find the rows at a position without walking the tree.
    std::vector<TreeElement*> m_rows;
    size_t FirstRowReaching(int contentY) const; // first row whose bottom is at least the y
    HDC m_measureDC = nullptr;
    HGDIOBJ m_measureOldFont = nullptr;

    HWND m_notifyWindow;
    int m_notifyMessage = -1;
    DWORD m_style;
    DWORD m_exStyle = 0;
    std::string m_backgroundFile;
    std::string m_pressedFile;
    std::unique_ptr<TreeElement> m_root;
    int m_elementCount = 0;
    TLCSubItemTextCallback m_subItemTextCallback = nullptr;
    RECT m_windowRect{}, m_savedWindowRect{}, m_itemArea{}, m_headerRect{}, m_horizontalBarRect{},
        m_verticalBarRect{}, m_upButton{}, m_downButton{}, m_leftButton{}, m_rightButton{}, m_regionRect{},
        m_floatingExtents{};
    SIZE m_cornerSize{20, 20};
    CImageList* m_normalImages = nullptr;
    CImageList* m_selectedImages = nullptr;
    CImageList* m_buttonImages = nullptr;
    UINT m_imageListId;
    int m_buttonWidth = 20;
    int m_indent = 10;
    int m_itemHeight = -1;
    int m_cellWidth = 64, m_cellHeight = 64;
    int m_largeImageWidth = 32, m_largeImageHeight = 32;
    int m_smallImageWidth = 16, m_smallImageHeight = 16;
    COLORREF m_bkColor, m_textColor, m_markedTextColor, m_selectionColor;
    COLORREF m_lineColor = RGB(255, 255, 255);
    COLORREF m_dropMarkerColor = 0x6464FF;
    HFONT m_font = nullptr;
    int m_fontHeight = 0;
    UINT m_textFormat = 0x800;
    int m_viewMode = 0;
    int m_flow = 1;
    CHeadCtrlEx m_header;
    CWOX_ScrollBar m_verticalScrollBar;
    CWOX_ScrollBar m_horizontalScrollBar;
    void CreateStandardBars();
    void UpdateScrollBars();
    BOOL m_headerHidden = FALSE;
    DWORD m_faderStyles[2][2] = {{0x4028, 0}, {0x4029, 0}};
    int m_scrollButton = 1;
    BOOL m_scrollButtonPressed = FALSE;
    int m_repeatCount = 0;
    void ScrollButtonStep(int button);
    void RepaintScrollButton(int button);
    BOOL m_hoverEnabled = FALSE;
    UINT m_hoverDelay = 0;
    POINT m_requested{0, 0};
    POINT m_applied{0, 0};
    int m_contentWidth = -1, m_contentHeight = -1;
    bool m_layoutValid = false;
    bool m_scrollBarsValid = false;
    bool m_inLayout = false;
    TreeElement* m_firstVisible = nullptr;
    TreeElement* m_partlyVisible = nullptr;
    TreeElement* m_lastVisible = nullptr;
    TreeElement* m_pressedElement = nullptr;
    TreeElement* m_dropTarget = nullptr;
    int m_rowIndex = -1;
    int m_paintDepth = 255;
    uint32_t m_paintPass = 0;
    uint32_t m_paintPasses = 0;
    CWOXHighPerformanceTimer m_timer;
    tagsTLCNItemsData m_selectionList;
    std::vector<TreeElement*> m_selectionArray;
    BOOL m_dragMoveEnabled = TRUE;
    BOOL m_checkByMouseEnabled = TRUE;
    tagsTLCNBaseMessageData m_notifyData;
    HRESULT m_errorHistory[10] = {};
    bool m_inPreTranslate = false;
    // Pictures and faders.
    std::unique_ptr<CWOX_DIB> m_backgroundPicture, m_pressedPicture;
    std::unique_ptr<CWOX_DIB> m_ownerBarPictures[2][2]; // [vertical, horizontal][normal, pressed]
    std::unique_ptr<CWOX_DIB> m_faderPictures[2][2];    // cut from the window's pictures
    std::unique_ptr<CWOX_Fader> m_verticalFader, m_horizontalFader;
    struct FaderEvents : CWOX_FaderListener {
        explicit FaderEvents(CWOXTreeListCtrl* c) : control(c) {}
        void OnFaderPositionChanged(const CWOX_Sender& s, long p, bool u) override {
            control->OnFaderPositionChanged(s, p, u);
        }
        void OnFaderMouseEvent(const CWOX_Sender& s, int c, long v) override { control->OnFaderMouseEvent(s, c, v); }
        bool OnFaderWheel(const CWOX_Sender& s, int d) override { return control->OnFaderWheel(s, d); }
        void OnFaderValueSet(const CWOX_Sender& s, long v) override { control->OnFaderValueSet(s, v); }
        CWOXTreeListCtrl* control;
    } m_faderEvents{this};
    int m_pagePosition = 0; // the remembered page position (style 0x10000000)
    bool m_arranging = false;
    SIZE m_extents{0, 0}; // floating mode: the horizontal bar's height (cy), the vertical bar's width (cx)
    void LoadPictures();
    void DrawOwnerBarPictures();
    CWOX_Fader* MakeFader(bool horizontal);
    void DropFader(std::unique_ptr<CWOX_Fader>& fader);
    void UpdateFaders();
    RECT FloatingWindowRect() const;
    void UpdateFloatingExtents();
    void RefreshWindowRectFromWindow();
    void ApplyWindowRegion(int oldWidth, int oldHeight, int width, int height);
    SIZE m_lastClientSize{-1, -1};
    CWOX_LabelDlg* m_labelDlg = nullptr;
    TreeElement* m_editedElement = nullptr;

    // ---- painting ----
    void PaintBackgroundLayer(HDC dc, const RECT& area);
    void PaintOverlayLayer(HDC dc, const RECT& area);
    void PaintContentLayer(HDC dc, const RECT& area);
    void PaintElements(HDC dc);
    void DrawRow(HDC dc, TreeElement* element, int depth);
    void DrawCell(HDC dc, TreeElement* element);
    UINT RecordFlags(TreeElement* element, RECT* rect) const;
    CImageList* ButtonImages();
    void DrawRubberBand(HDC dc);
    HDC m_offscreenDC = nullptr;
    HBITMAP m_offscreenBitmap = nullptr;
    HGDIOBJ m_offscreenOld = nullptr;
    SIZE m_offscreenSize{0, 0};
    std::unique_ptr<CWOXDCLayer> m_backgroundLayer;
    bool m_backgroundStale = true;
    HRGN m_paintRegion = nullptr;
    bool m_labelOverflow = false;
    UINT m_paintRowFlags = 0;
    std::unique_ptr<CImageList> m_defaultButtonImages;
    bool m_defaultButtonsTried = false;
    // Counts removals and deletions: code that sends notifications while holding elements
    // checks it before touching them again.
    uint32_t m_removals = 0;
    // While valid, every selected element is in this list (some may have lost the bit since):
    // clearing the selection and listing a single one need no walk of the tree.
    std::vector<TreeElement*> m_knownSelected;
    bool m_knownSelectedValid = true; // an empty tree has no selected element
    uint32_t m_editRemovals = 0; // m_removals when the label editor opened

    // ---- input ----
    void ClickSelection(TreeElement* element, UINT keyFlags, int action, bool mouseDown, bool wasSelected);
    bool ExpandButtonClick(TreeElement* element, POINT content);
    bool CheckBoxClick(TreeElement* element, POINT content);
    void UpdateHover(POINT point);
    void HoverTick();
    void AutoScrollTick();
    void ExtendRubberBand(POINT point);
    void EndRubberBand(POINT point);
    void DragStep(POINT point, UINT keyFlags);
    bool Drop(POINT point);
    void RemoveDropMarker();
    void DrawDropLine(const RECT& line, bool vertical);
    void SetDragCursor(bool drop);
    bool SelectionHasMovable() const;
    void HandleKey(UINT key, bool system, bool down, UINT repeat, UINT flags);
    void DeleteSelected();
    UINT m_lastKeyFlags = 0;
    POINT m_lastPoint{0, 0};
    bool m_buttonHeld = false;
    bool m_draggedOut = false;
    POINT m_pressPoint{0, 0};
    bool m_dragStarted = false; // the pointer left the drag threshold around the press point
    bool m_trackingLeave = false;
    bool m_autoScrollAllowed = false;
    int m_wheelRemainder = 0;
    DWORD m_lastWheelTime = 0;
    UINT m_hoverTicks = 1;
    TreeElement* m_hoverElement = nullptr;
    UINT m_hoverCounter = 0;
    bool m_bandActive = false;
    RECT m_band{};
    RECT m_bandDrawn{};
    bool m_bandOnScreen = false;
    bool m_dropMarkerShown = false;
    RECT m_dropMarkerRect{};
    HCURSOR m_dropCursor = nullptr;
    HCURSOR m_noDropCursor = nullptr;
};
