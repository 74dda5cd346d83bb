// The standard controls as CWnd classes: CStatic, CButton, CEdit, CListBox, CCheckListBox,
// CComboBox and CScrollBar. Each is a thin layer over the control's messages (win32/commctrl.h); owner-drawn
// controls draw and measure their items in the virtual DrawItem/MeasureItem, reflected from the
// parent.
#pragma once

#include "afxwnd.h"

#include <vector>

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    ~CStatic() override;
    using CWnd::Create;
    // The default id 0xffff is the low word of -1, the customary id of statics that are never
    // looked up by number. Give a real id to a static that has to be found with GetDlgItem.
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID = 0xffff);

    // Answers the icon shown before. The static needs the SS_ICON style, and the caller remains
    // responsible for destroying the icons it created.
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;

    // SS_OWNERDRAW statics.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Receives the owner-draw message that the parent reflects back, and leads to DrawItem above.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    ~CButton() override;
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // A combination of bits: check state, pushed and focus. Comparing it with BST_CHECKED fails as
    // soon as the button has the focus; GetCheck answers the check alone.
    UINT GetState() const;
    // Changes only the pressed look. The parent gets no BN_CLICKED, in contrast to Click.
    void SetState(BOOL bHighlight);
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
    // As if the user clicked the button.
    void Click();

    // BS_OWNERDRAW buttons.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    ~CEdit() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL CanUndo() const;
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    void GetRect(LPRECT lpRect) const;
    // Packs the start in the low word and the end, which is exclusive, in the high word:
    // characters 2 to 4 selected give 0x00050002. Positions above 65535 do not fit; use the
    // overload below for long texts.
    DWORD GetSel() const;
    void GetSel(int& nStartChar, int& nEndChar) const;
    // The line into the buffer (not terminated); the answer is the number of characters.
    int GetLine(int nIndex, LPTSTR lpszBuffer) const;
    // EM_GETLINE reads the buffer's capacity from the buffer's first word. nMaxLength supplies it
    // here; for the form above the caller must have stored it there.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    UINT GetLimitText() const;
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0);
    // -1 stands for the line with the caret. The answer is the index of the line's first
    // character, counted from the start of the text.
    int LineIndex(int nLine = -1) const;
    int LineFromChar(int nIndex = -1) const;
    // Despite its name, nLine is a character index, as EM_LINELENGTH expects. In "ab\r\ncdef"
    // index 4 gives 4 and index 1 gives 2. For line n pass LineIndex(n).
    int LineLength(int nLine = -1) const;
    void LineScroll(int nLines, int nChars = 0);
    // By default the replacement cannot be undone by the user; pass TRUE to allow it. With no
    // selection the text goes in at the caret.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void SetPasswordChar(TCHAR ch);
    TCHAR GetPasswordChar() const;
    void SetRect(LPCRECT lpRect);
    // Like SetRect, but without repainting the control.
    void SetRectNP(LPCRECT lpRect);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    // 0 and -1 select the whole text; a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    int GetFirstVisibleLine() const;
    void SetMargins(UINT nLeft, UINT nRight);
    DWORD GetMargins() const;
    CPoint PosFromChar(UINT nChar) const;
    // Packs two numbers: the character index in the low word and the line index in the high word.
    // Take them apart before use.
    int CharFromPos(CPoint pt) const;
    void EmptyUndoBuffer();
    BOOL Undo();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    ~CListBox() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    void* GetItemDataPtr(int nIndex) const;
    int SetItemDataPtr(int nIndex, void* pData);
    int GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetSel(int nIndex) const;
    // The buffer must hold GetTextLen(nIndex) + 1 characters, as no size is passed. The CString
    // form spares the caller this.
    int GetText(int nIndex, LPTSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemHeight(int nIndex) const;
    // The item nearest the point; bOutside tells whether the point lay outside every item.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
    int GetCaretIndex() const;

    // Single selection.
    int GetCurSel() const;
    // -1 clears the selection and answers LB_ERR even though it succeeded.
    int SetCurSel(int nSelect);
    // Multiple selection.
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, LPINT rgIndex) const;
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);

    int AddString(LPCTSTR lpszItem);
    int DeleteString(UINT nIndex);
    // Inserts exactly at nIndex, or at the end for -1, and does not sort even with LBS_SORT;
    // AddString does.
    int InsertString(int nIndex, LPCTSTR lpszItem);
    void ResetContent();
    // Matches the beginning of an item, ignoring case. The search starts behind nStartAfter and
    // wraps round to the top; -1 searches from the first item.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszItem);

    // Owner-drawn list boxes.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    // Answers -1, 0 or 1 for the order of the two items. A sorted owner-drawn list without
    // LBS_HASSTRINGS has no text to compare and depends on this.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    // -1 asks for the default action, -2 says that the key was fully handled, and an index of 0 or
    // more asks for the default action on that item.
    virtual int VKeyToItem(UINT nKey, UINT nIndex);
    virtual int CharToItem(UINT nKey, UINT nIndex);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A list box with a check box before each item. It is owner-drawn (Create adds
// LBS_OWNERDRAWFIXED | LBS_HASSTRINGS); a click on the box or the space bar changes the check of
// an enabled item and tells the parent with CLBN_CHKCHANGE.
#define CLBN_CHKCHANGE 40
class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    CCheckListBox() = default;
    ~CCheckListBox() override;
    // There is no using declaration for CWnd::Create in this class, so the general form is hidden
    // and creation goes through the one that adds the owner-draw styles.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    // BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE or BS_AUTO3STATE; other styles are refused.
    BOOL SetCheckStyle(UINT nStyle);
    UINT GetCheckStyle() const { return m_nStyle; }
    void SetCheck(int nIndex, int nCheck);
    int GetCheck(int nIndex) const;
    void Enable(int nIndex, BOOL bEnabled = TRUE);
    BOOL IsEnabled(int nIndex) const;
    // Width of the check-box column at the left of each item.
    static int CheckColumnWidth();

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A new record starts unchecked and enabled.
    struct ItemCheck {
        int check = 0;
        BOOL enabled = TRUE;
    };
    void Toggle(int nIndex);
    UINT m_nStyle = BS_AUTOCHECKBOX;
    // Read by item index, so the records must stay in step with the list: after an insertion or
    // deletion that did not shift them, the checks would show on the wrong rows.
    std::vector<ItemCheck> m_checks;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    ~CComboBox() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    // Packed like CEdit::GetSel, with the start in the low word and the end in the high word.
    DWORD GetEditSel() const;
    BOOL LimitText(int nMaxChars);
    BOOL SetEditSel(int nStartChar, int nEndChar);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    void* GetItemDataPtr(int nIndex) const;
    int SetItemDataPtr(int nIndex, void* pData);
    int GetLBText(int nIndex, LPTSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    // Index -1 means the selection field, not a list item.
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemHeight(int nIndex) const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    // In screen coordinates, and available while the list is closed.
    void GetDroppedControlRect(LPRECT lprect) const;
    BOOL GetDroppedState() const;
    void ShowDropDown(BOOL bShowIt = TRUE);

    int AddString(LPCTSTR lpszString);
    int DeleteString(UINT nIndex);
    int InsertString(int nIndex, LPCTSTR lpszString);
    void ResetContent();
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);

    void Clear();
    void Copy();
    void Cut();
    void Paste();

    // Owner-drawn combo boxes.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() = default;
    ~CScrollBar() override;
    using CWnd::Create;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetScrollPos() const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void ShowScrollBar(BOOL bShow = TRUE);
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
    // cbSize and fMask must be set; only the values named in the mask are changed.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    // The highest position the thumb can reach, which is below the maximum when a page size is
    // set: a range of 0 to 99 with a page of 10 gives 90.
    int GetScrollLimit();
};
