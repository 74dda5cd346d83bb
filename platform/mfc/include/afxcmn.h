// The common controls as framework classes: CImageList, CHeaderCtrl, CStatusBarCtrl,
// CToolTipCtrl, CSliderCtrl, CDateTimeCtrl and CTabCtrl.
#pragma once

#include "afxwin.h"

// An image list is not a window, so this class derives from CObject and holds a bare HIMAGELIST.
// The object owns what is attached to it: two wrappers on one handle would both destroy it, and a
// list that must outlive its wrapper has to be taken out with Detach first.
class CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    // Destroys the attached list.
    ~CImageList() override;

    // Null means that no list is attached. The field is public, so a direct assignment also
    // changes which list the destructor will destroy.
    HIMAGELIST m_hImageList = nullptr;
    // Written to answer a null handle for a null object pointer. The test goes through
    // afx::NullSafe because a compiler may assume that this is not null and drop a plain
    // comparison.
    operator HIMAGELIST() const { return afx::NullSafe(this) ? m_hImageList : nullptr; }
    HIMAGELIST GetSafeHandle() const { return afx::NullSafe(this) ? m_hImageList : nullptr; }

    // As usual in MFC, FromHandle may answer a temporary wrapper that must not be kept beyond the
    // current message, while FromHandlePermanent finds only an object already attached to the
    // handle and answers null otherwise.
    static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
    static CImageList* PASCAL FromHandlePermanent(HIMAGELIST hImageList);
    BOOL Attach(HIMAGELIST hImageList);
    // The caller becomes the owner of the returned handle and has to destroy it.
    HIMAGELIST Detach();

    // Images of cx x cy; FALSE for sizes that are not positive.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // The program's bitmap resource cut into images cx wide, crMask transparent; FALSE when the
    // bitmap is missing or narrower than one image.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    // A strip 64 pixels wide with cx 16 gives four images. nGrow is the number of images by which
    // the list enlarges itself when it is full.
    BOOL Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();

    int GetImageCount() const;
    BOOL GetIconSize(int* cx, int* cy) const;
    // With CLR_NONE the masked parts of an image stay transparent when drawn; any solid colour is
    // painted behind them instead.
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    // A bitmap as wide as several images adds them all; the answer is the first index, -1 on
    // failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    // The images after nImage move down by one, so indexes stored elsewhere go stale. To remove
    // several, go from the highest index to the lowest; -1 removes them all.
    BOOL Remove(int nImage);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    // A zero width and height in sz draw the whole image. clrBk and clrFg also accept CLR_NONE and
    // CLR_DEFAULT.
    BOOL DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg, UINT nStyle);
};

// Like the other controls here, this is built in two steps: the constructor makes only the C++
// object, and Create makes the window. Messages sent before Create have no window to go to.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    CHeaderCtrl() = default;
    ~CHeaderCtrl() override;
    using CWnd::Create;
    // Declaring Create here would hide the inherited one under C++ name lookup; the using
    // declaration above keeps both callable.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    // The mask in HDITEM has to be set first, as it selects the fields to be filled. For HDI_TEXT
    // the caller also supplies the buffer and its size in cchTextMax.
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    // A position at or beyond the item count appends. The answer is the new item's index, or -1 on
    // failure.
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    // This computes a placement but does not move the window. The caller passes the available
    // rectangle, gets back a WINDOWPOS to apply, and finds the rectangle reduced by the header's
    // height.
    BOOL Layout(HDLAYOUT* pHeaderLayout);
    int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;

    // HDF_OWNERDRAW items.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Windows sends WM_DRAWITEM to the parent, not to the control. The parent reflects it here,
    // which is how it reaches the virtual DrawItem of a derived class.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatusBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    CStatusBarCtrl() = default;
    ~CStatusBarCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // nType: 0, SBT_NOBORDERS, SBT_POPOUT, SBT_OWNERDRAW.
    BOOL SetText(LPCTSTR lpszText, int nPane, int nType);
    CString GetText(int nPane, int* pType = nullptr) const;
    // There is no size parameter, so the buffer must already hold GetTextLength(nPane) + 1
    // characters.
    int GetText(LPTSTR lpszText, int nPane, int* pType = nullptr) const;
    int GetTextLength(int nPane, int* pType = nullptr) const;
    // Despite its name, pWidths holds right edges in client coordinates, not widths. {100, 180,
    // -1} makes a pane of 100 pixels, one of 80, and a last one that runs to the window's right
    // border.
    BOOL SetParts(int nParts, int* pWidths);
    // Fills at most nParts right edges but answers the real number of panes, so a call with 0 and
    // null just counts them.
    int GetParts(int nParts, int* pParts) const;
    // pBorders must have room for three integers: the horizontal border, the vertical border and
    // the gap between panes. The overload below gives the same three by name.
    BOOL GetBorders(int* pBorders) const;
    BOOL GetBorders(int& nHorz, int& nVert, int& nSpacing) const;
    // The resulting height is nMin plus twice the vertical border: 20 with a border of 2 gives 24.
    // The bar adopts it at its next WM_SIZE.
    void SetMinHeight(int nMin);
    // Simple mode shows a single text across the whole bar. The panes and their texts are kept and
    // come back when it is switched off.
    BOOL SetSimple(BOOL bSimple = TRUE);
    BOOL IsSimple() const;
    BOOL GetRect(int nPane, LPRECT lpRect) const;

    // SBT_OWNERDRAW panes.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A tool is identified by the pair pWnd and nIDTool. Later calls about a tool must pass the same
// pair that AddTool was given, or the control will not find it.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;
    // A tip window owned by pParentWnd.
    using CWnd::Create;
    // The parent comes first and there is neither a rectangle nor an id, because a tip window
    // sizes and places itself when it is shown.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    void Activate(BOOL bActivate);
    // A tool for the whole client area of pWnd (or lpRectTool with id nIDTool); the text may be
    // LPSTR_TEXTCALLBACK (asked with TTN_NEEDTEXT).
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(TOOLINFO& toolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    int GetToolCount() const;
    void SetDelayTime(UINT nDelay);
    // The time in milliseconds comes first and the TTDT_ selector second. Both are integers, so
    // swapped arguments still compile.
    void SetDelayTime(DWORD dwDuration, int iTime);
    // Mouse messages go to the tool's window, not to the tip. Unless the tool was registered with
    // TTF_SUBCLASS, they must be passed on here, typically from PreTranslateMessage, or no tip
    // appears.
    void RelayEvent(LPMSG lpMsg);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
    // Setting a width also turns on line breaks in the tip text; -1 goes back to a single line of
    // any width. Answers the previous width.
    int SetMaxTipWidth(int iWidth);
    void Pop();
    void Popup();

protected:
    // Turns the pWnd and nIDTool pair into the TOOLINFO that the tool messages take. The identity
    // built here has to stay the same for adding and for finding, or registered tools can no
    // longer be reached.
    void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    ~CSliderCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetLineSize() const;
    int SetLineSize(int nSize);
    int GetPageSize() const;
    int SetPageSize(int nSize);
    int GetRangeMax() const;
    int GetRangeMin() const;
    void GetRange(int& nMin, int& nMax) const;
    // bRedraw is FALSE by default, so several range changes can be made without repainting for
    // each; pass TRUE on the last.
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetSelection(int& nMin, int& nMax) const;
    // The selection range is a marked stretch of the channel, separate from the thumb position,
    // and needs the TBS_ENABLESELRANGE style.
    void SetSelection(int nMin, int nMax);
    void GetChannelRect(LPRECT lprc) const;
    void GetThumbRect(LPRECT lprc) const;
    int GetPos() const;
    void SetPos(int nPos);
    UINT GetNumTics() const;
    int GetTic(int nTic) const;
    BOOL SetTic(int nTic);
    // Takes effect only with TBS_AUTOTICKS. A range of 0 to 100 with a frequency of 10 shows 11
    // tics, both ends included.
    void SetTicFreq(int nFreq);
    void ClearSel(BOOL bRedraw = FALSE);
    void ClearTics(BOOL bRedraw = FALSE);
};

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;
    ~CDateTimeCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // GDT_VALID, GDT_NONE (no date, DTS_SHOWNONE) or GDT_ERROR.
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
    DWORD GetTime(CTime& timeDest) const;
    // Null: no date (DTS_SHOWNONE).
    BOOL SetTime(LPSYSTEMTIME pTimeNew = nullptr);
    // A literal nullptr fits this overload and the SYSTEMTIME one equally well and does not
    // compile. Call SetTime() without an argument to clear the date.
    BOOL SetTime(const CTime* pTimeNew);
    BOOL SetTime(const CTime& timeNew);
    // Null restores the default format that follows the control's style and the user's locale.
    BOOL SetFormat(LPCTSTR pstrFormat);
    // GDTR_MIN / GDTR_MAX of the limits that are set.
    DWORD GetRange(CTime* pMinTime, CTime* pMaxTime) const;
    // A null pointer leaves that end of the range open.
    BOOL SetRange(const CTime* pMinTime, const CTime* pMaxTime);
};

// The month calendar ("SysMonthCal32"): one month with the selected day.
class CMonthCalCtrl : public CWnd {
    DECLARE_DYNAMIC(CMonthCalCtrl)
public:
    CMonthCalCtrl() = default;
    ~CMonthCalCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // For single selection only: a calendar with MCS_MULTISELECT fails this call.
    BOOL GetCurSel(LPSYSTEMTIME pDateTime) const;
    // The selected day at 00:00 local time.
    BOOL GetCurSel(CTime& refDateTime) const;
    BOOL SetCurSel(const SYSTEMTIME* pDateTime);
    BOOL SetCurSel(const CTime& refDateTime);
    // The smallest rectangle that shows the whole month.
    BOOL GetMinReqRect(RECT* pRect) const;
    // The caller sets cbSize and the point, in client coordinates, before the call.
    DWORD HitTest(PMCHITTESTINFO pMCHitTest);
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    ~CProgressCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The ends are 16-bit here: 70000 would arrive as 4464. Use SetRange32 for larger ranges.
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int GetPos() const;
    // Both answer the previous position.
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    // Advances by the amount given to SetStep, 10 if it was never called. Going past the upper end
    // starts again from the lower end rather than stopping there.
    int StepIt();
    COLORREF SetBarColor(COLORREF clrBar);
    COLORREF SetBkColor(COLORREF clrNew);
};

// The tree view (WC_TREEVIEW) with its items addressed by HTREEITEM.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct);
    // nMask decides which of the following arguments count; a value whose TVIF_ bit is missing is
    // ignored.
    HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                         UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    // The item's whole subtree goes with it, so HTREEITEM values kept for its descendants become
    // invalid too.
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    UINT GetCount() const;
    UINT GetIndent() const;
    void SetIndent(UINT nIndent);
    // The number of items that fit completely in the window, which can be larger than GetCount
    // when the tree is short.
    UINT GetVisibleCount() const;
    SHORT GetItemHeight() const;

    // nCode is a TVGN_ relation. The ones that belong to the whole tree, such as TVGN_ROOT and
    // TVGN_CARET, do not need hItem.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetDropHilightItem() const;
    HTREEITEM GetRootItem() const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    // nCode chooses between TVGN_CARET, TVGN_DROPHILITE and TVGN_FIRSTVISIBLE, the three actions
    // that the functions below offer by name.
    BOOL Select(HTREEITEM hItem, UINT nCode);
    BOOL SelectItem(HTREEITEM hItem);
    BOOL SelectDropTarget(HTREEITEM hItem);
    BOOL SelectSetFirstVisible(HTREEITEM hItem);

    // hItem and mask must be filled in first: one names the item, the other selects the fields to
    // fetch.
    BOOL GetItem(TVITEM* pItem) const;
    BOOL SetItem(TVITEM* pItem);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    // Only the bits in nStateMask change. TVIS_BOLD in both arguments makes the item bold; 0 with
    // the mask TVIS_BOLD makes it normal again.
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

    // The point is in client coordinates. Null means that no item was hit, and pFlags then tells
    // where the point lay.
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
    // Sorts the direct children of hItem by text; deeper levels keep their order.
    BOOL SortChildren(HTREEITEM hItem);
    // The callback compares the lParam values of two items, so each child needs an lParam that it
    // can order.
    BOOL SortChildrenCB(LPTVSORTCB pSort);
    BOOL EnsureVisible(HTREEITEM hItem);
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    ~CTabCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    LONG InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetCurSel() const;
    // Answers the previously selected index, or -1. The parent gets no TCN_SELCHANGE, so the
    // caller must switch the page itself.
    int SetCurSel(int nItem);
    int GetCurFocus() const;
    // Without TCS_BUTTONS this also selects the tab and, unlike SetCurSel, sends the parent the
    // selection notifications.
    void SetCurFocus(int nItem);
    int GetRowCount() const;
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    // bLarger FALSE: the display area of a window rectangle; TRUE: the window rectangle of a
    // display area.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    CSize SetItemSize(CSize size);
    // No tab narrower than cx (-1: the default); answers the previous minimum.
    int SetMinTabWidth(int cx);
    CImageList* GetImageList() const;
    // The tab control does not own the list. As the destructor of CImageList destroys its handle,
    // the object passed here must live at least as long as the control uses it.
    CImageList* SetImageList(CImageList* pImageList);
};

// The list view (WC_LISTVIEW) with its items by index and their sub-items by column.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    ~CListCtrl() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    // The -1 defaults mean that no width or sub-item is given, so the control uses its own values.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    CHeaderCtrl* GetHeaderCtrl() const;

    int InsertItem(const LVITEM* pItem);
    // With a sorting style the item may land elsewhere than nItem. Use the returned index for the
    // SetItemText calls that fill the other columns.
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                   LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    // nLen counts the terminating null, so a longer text is cut to nLen - 1 characters.
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // The search begins after nItem, and -1 includes the first item. Passing each answer back in
    // with LVNI_SELECTED visits the selected items until -1 comes back.
    int GetNextItem(int nItem, int nFlags) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    int HitTest(LVHITTESTINFO* pHitTestInfo) const;
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    DWORD GetExtendedStyle() const;
    // Replaces the whole set of extended styles. To add one, combine it with GetExtendedStyle()
    // first, or the others are switched off.
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    // The check box of an item (LVS_EX_CHECKBOXES): TRUE when its state image is the ticked one.
    BOOL GetCheck(int nItem) const;
    // The check is held as a state image, 1 for empty and 2 for ticked, in bits 12 to 15 of the
    // item state; ticked is therefore 0x2000.
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
};
