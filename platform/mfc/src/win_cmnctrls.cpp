// CHeaderCtrl, CStatusBarCtrl, CSliderCtrl, CDateTimeCtrl and CTabCtrl.
#include "win_internal.h"

#include <afxcmn.h>

#include <vector>

// Wraps the header, status bar, trackbar, date picker, month calendar and tab controls of the
// common controls library. Each Create names the matching window class, and the other methods pack
// their arguments into a message for the control's window, then narrow the reply to the return
// type. The values read and set are held by that window, so it must exist before they are used.
// Convenience overloads convert their arguments and go through the overload that sends the
// message. Header and status bar also take WM_DRAWITEM back from the parent and route it to
// DrawItem.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMonthCalCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

CHeaderCtrl::~CHeaderCtrl() = default;

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CHeaderCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(HDM_GETITEMCOUNT, 0, 0));
}
// The caller sets the mask in HDITEM first; it tells the control which fields to fill.
BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}
BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(
        SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}
// Returns the new item's index, or -1 on failure. A position past the last item appends.
int CHeaderCtrl::InsertItem(int nPos, HDITEM* phdi) {
    return static_cast<int>(
        SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
}
BOOL CHeaderCtrl::DeleteItem(int nPos) {
    return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(nPos), 0));
}
// Moves nothing itself: the control fills the WINDOWPOS that the structure points to, and the
// caller applies it. Both pointers in HDLAYOUT must be set beforehand.
BOOL CHeaderCtrl::Layout(HDLAYOUT* pHeaderLayout) {
    return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout)));
}
// Takes the point in client coordinates, fills in the flags and item, and returns the item's index
// or -1.
int CHeaderCtrl::HitTest(LPHDHITTESTINFO pHeaderHitTestInfo) {
    return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pHeaderHitTestInfo)));
}
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
// For WM_DRAWITEM, lParam carries the DRAWITEMSTRUCT pointer. TRUE marks the message as handled
// even though DrawItem here paints nothing, and pResult is left unwritten. Other messages go on to
// CWnd.
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

CStatusBarCtrl::~CStatusBarCtrl() = default;

BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(STATUSCLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Pane index and drawing type share wParam: the pane takes the low byte and the SBT_ flags lie
// above it. Pane 2 with SBT_NOBORDERS (0x0100) gives 0x0102. With SBT_OWNERDRAW the control treats
// lpszText as an opaque value for the drawing code.
BOOL CStatusBarCtrl::SetText(LPCTSTR lpszText, int nPane, int nType) {
    return static_cast<BOOL>(
        SendMessage(SB_SETTEXT, static_cast<WPARAM>(nPane | nType), reinterpret_cast<LPARAM>(lpszText)));
}
// Asks for the length first, then reads into a buffer of that size. GetTextLength already writes
// pType, so the type is reported for an empty pane too, where the second call is skipped.
CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
    CString text;
    int length = GetTextLength(nPane, pType);
    if (length > 0) {
        GetText(text.GetBufferSetLength(length), nPane, pType);
        // Sets the string's length again from the terminator the control wrote.
        text.ReleaseBuffer();
    }
    return text;
}
// The reply holds the length in its low word and the drawing type in its high word: 0x01000005
// means 5 characters and type 0x0100. This overload has no buffer size to pass on, so lpszText
// must have room for the whole text and its terminator.
int CStatusBarCtrl::GetText(LPTSTR lpszText, int nPane, int* pType) const {
    DWORD result = static_cast<DWORD>(
        SendMessage(SB_GETTEXT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpszText)));
    if (pType)
        *pType = HIWORD(result);
    return LOWORD(result);
}
// Splits the reply as GetText does; the length leaves out the terminator.
int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
    DWORD result = static_cast<DWORD>(SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(nPane), 0));
    if (pType)
        *pType = HIWORD(result);
    return LOWORD(result);
}
// Despite the name, pWidths holds right edges in client coordinates, and -1 stretches a part to
// the window's right border. With {100, 250, -1} the second part runs from 100 to 250, so it is
// 150 wide.
BOOL CStatusBarCtrl::SetParts(int nParts, int* pWidths) {
    return static_cast<BOOL>(
        SendMessage(SB_SETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pWidths)));
}
// Copies at most nParts right edges but returns the number of parts the bar has, so the result can
// exceed what was written.
int CStatusBarCtrl::GetParts(int nParts, int* pParts) const {
    return static_cast<int>(
        SendMessage(SB_GETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pParts)));
}
BOOL CStatusBarCtrl::GetBorders(int* pBorders) const {
    return static_cast<BOOL>(SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(pBorders)));
}
BOOL CStatusBarCtrl::GetBorders(int& nHorz, int& nVert, int& nSpacing) const {
    // The control writes three integers; starting from zero gives the caller defined values if the
    // message fails.
    int borders[3] = {0, 0, 0};
    BOOL result = GetBorders(borders);
    nHorz = borders[0];
    nVert = borders[1];
    nSpacing = borders[2];
    return result;
}
// The new height shows once the bar next handles WM_SIZE.
void CStatusBarCtrl::SetMinHeight(int nMin) {
    SendMessage(SB_SETMINHEIGHT, static_cast<WPARAM>(nMin), 0);
}
// Simple mode shows one text across the whole bar. That text is kept apart from the panes' own,
// which come back when the mode is switched off.
BOOL CStatusBarCtrl::SetSimple(BOOL bSimple) {
    return static_cast<BOOL>(SendMessage(SB_SIMPLE, static_cast<WPARAM>(bSimple), 0));
}
BOOL CStatusBarCtrl::IsSimple() const {
    return static_cast<BOOL>(SendMessage(SB_ISSIMPLE, 0, 0));
}
BOOL CStatusBarCtrl::GetRect(int nPane, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(SB_GETRECT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpRect)));
}
void CStatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
// Handles WM_DRAWITEM the same way as CHeaderCtrl::OnChildNotify.
BOOL CStatusBarCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

CSliderCtrl::~CSliderCtrl() = default;

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CSliderCtrl::GetLineSize() const {
    return static_cast<int>(SendMessage(TBM_GETLINESIZE, 0, 0));
}
// The line size is the step for the arrow keys; the previous one is returned.
int CSliderCtrl::SetLineSize(int nSize) {
    return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize));
}
int CSliderCtrl::GetPageSize() const {
    return static_cast<int>(SendMessage(TBM_GETPAGESIZE, 0, 0));
}
// The page size is the step for Page Up, Page Down and clicks in the channel; the previous one is
// returned.
int CSliderCtrl::SetPageSize(int nSize) {
    return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize));
}
int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMAX, 0, 0));
}
int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMIN, 0, 0));
}
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) {
    SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(bRedraw), nMin);
}
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) {
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
}
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // In two steps: TBM_SETRANGE carries only 16-bit limits.
    SetRangeMin(nMin, FALSE);
    // Only the second step may repaint, so the half-changed range is not drawn. A maximum of
    // 100000 arrives whole here, whereas 16 bits would cut it to 34464.
    SetRangeMax(nMax, bRedraw);
}
void CSliderCtrl::GetSelection(int& nMin, int& nMax) const {
    nMin = static_cast<int>(SendMessage(TBM_GETSELSTART, 0, 0));
    nMax = static_cast<int>(SendMessage(TBM_GETSELEND, 0, 0));
}
// Only the second message redraws. The trackbar needs the TBS_ENABLESELRANGE style to have a
// selection range.
void CSliderCtrl::SetSelection(int nMin, int nMax) {
    SendMessage(TBM_SETSELSTART, FALSE, nMin);
    SendMessage(TBM_SETSELEND, TRUE, nMax);
}
void CSliderCtrl::GetChannelRect(LPRECT lprc) const {
    SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc));
}
void CSliderCtrl::GetThumbRect(LPRECT lprc) const {
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc));
}
int CSliderCtrl::GetPos() const {
    return static_cast<int>(SendMessage(TBM_GETPOS, 0, 0));
}
// The control clamps a position outside its range to the nearest limit, and repaints at once.
void CSliderCtrl::SetPos(int nPos) {
    SendMessage(TBM_SETPOS, TRUE, nPos);
}
// Counts the tics at both ends as well.
UINT CSliderCtrl::GetNumTics() const {
    return static_cast<UINT>(SendMessage(TBM_GETNUMTICS, 0, 0));
}
// nTic counts from zero and leaves out the two end tics; the result is a slider position, or -1
// when there is no such tic.
int CSliderCtrl::GetTic(int nTic) const {
    return static_cast<int>(SendMessage(TBM_GETTIC, static_cast<WPARAM>(nTic), 0));
}
BOOL CSliderCtrl::SetTic(int nTic) {
    return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, nTic));
}
// Takes effect with the TBS_AUTOTICKS style. A frequency of 10 on a range of 0 to 100 marks every
// tenth position.
void CSliderCtrl::SetTicFreq(int nFreq) {
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq), 0);
}
void CSliderCtrl::ClearSel(BOOL bRedraw) {
    SendMessage(TBM_CLEARSEL, static_cast<WPARAM>(bRedraw), 0);
}
void CSliderCtrl::ClearTics(BOOL bRedraw) {
    SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(bRedraw), 0);
}

// ---------------------------------------------------------------------------------------------

CDateTimeCtrl::~CDateTimeCtrl() = default;

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}
// GDT_NONE is a normal answer from a picker with DTS_SHOWNONE whose box is unchecked, so it
// differs from GDT_ERROR, returned here for a null pointer.
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME pTimeDest) const {
    if (!pTimeDest)
        return static_cast<DWORD>(GDT_ERROR);
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}
// timeDest is written only for GDT_VALID. Otherwise it keeps its old value, so callers must look
// at the result before using it.
DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
    SYSTEMTIME st{};
    DWORD result = GetTime(&st);
    if (result == GDT_VALID)
        timeDest = CTime(st);
    return result;
}
// A null pointer sends GDT_NONE, which clears the date and needs the DTS_SHOWNONE style.
BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME pTimeNew) {
    return static_cast<BOOL>(
        SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}
// Null means "no date", as in the SYSTEMTIME overload. The cast there is needed because a bare
// nullptr would match both pointer overloads.
BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew) {
    if (!pTimeNew)
        return SetTime(static_cast<LPSYSTEMTIME>(nullptr));
    SYSTEMTIME st{};
    // A time that does not convert leaves the picker as it was.
    if (!pTimeNew->GetAsSystemTime(st)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetTime(&st);
}
BOOL CDateTimeCtrl::SetTime(const CTime& timeNew) {
    return SetTime(&timeNew);
}
// A null format brings back the control's default for its style.
BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat) {
    return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}
DWORD CDateTimeCtrl::GetRange(CTime* pMinTime, CTime* pMaxTime) const {
    SYSTEMTIME st[2] = {};
    DWORD result = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(st)));
    // The reply's flags tell which limits are set: st[0] is the lower, st[1] the upper. A limit
    // that is not set leaves the caller's CTime unchanged.
    if (pMinTime && (result & GDTR_MIN))
        *pMinTime = CTime(st[0]);
    if (pMaxTime && (result & GDTR_MAX))
        *pMaxTime = CTime(st[1]);
    return result;
}
CMonthCalCtrl::~CMonthCalCtrl() = default;

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(MONTHCAL_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CMonthCalCtrl::GetCurSel(LPSYSTEMTIME pDateTime) const {
    if (!pDateTime)
        return FALSE;
    return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}
// Takes just the calendar day and sets the time to midnight, so two reads of the same day compare
// equal. On failure refDateTime is untouched.
BOOL CMonthCalCtrl::GetCurSel(CTime& refDateTime) const {
    SYSTEMTIME st{};
    if (!GetCurSel(&st))
        return FALSE;
    refDateTime = CTime(st.wYear, st.wMonth, st.wDay, 0, 0, 0);
    return TRUE;
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* pDateTime) {
    if (!pDateTime)
        return FALSE;
    return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}
// If the time does not convert, the selection stays as it was.
BOOL CMonthCalCtrl::SetCurSel(const CTime& refDateTime) {
    SYSTEMTIME st{};
    if (!refDateTime.GetAsSystemTime(st))
        return FALSE;
    return SetCurSel(&st);
}
// Gives the smallest size that shows one full month, useful for sizing the control after Create.
BOOL CMonthCalCtrl::GetMinReqRect(RECT* pRect) const {
    if (!pRect)
        return FALSE;
    return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(pRect)));
}
// The caller must set cbSize and the point, in client coordinates, before the call.
DWORD CMonthCalCtrl::HitTest(PMCHITTESTINFO pMCHitTest) {
    if (!pMCHitTest)
        return MCHT_NOWHERE;
    return static_cast<DWORD>(SendMessage(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(pMCHitTest)));
}

// Each limit is sent only if given and convertible. With pMinTime null, flags holds GDTR_MAX
// alone, and the control ignores the zeroed st[0].
BOOL CDateTimeCtrl::SetRange(const CTime* pMinTime, const CTime* pMaxTime) {
    SYSTEMTIME st[2] = {};
    WPARAM flags = 0;
    if (pMinTime && pMinTime->GetAsSystemTime(st[0]))
        flags |= GDTR_MIN;
    if (pMaxTime && pMaxTime->GetAsSystemTime(st[1]))
        flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(st)));
}

CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CTabCtrl::GetItemCount() const {
    return static_cast<int>(SendMessage(TCM_GETITEMCOUNT, 0, 0));
}
// The mask picks the fields to read. For text the caller must also supply a buffer and its size in
// pszText and cchTextMax.
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
// The control reads only the fields named in nMask, so the others may hold anything. The
// const_cast is needed because TCITEM also serves for reading text back; an insert does not write
// through pszText. Returns the new tab's index, or -1.
LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam) {
    TCITEM item{};
    item.mask = nMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0);
}
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}
BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem), 0));
}
BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS, 0, 0));
}
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}
int CTabCtrl::GetCurSel() const {
    return static_cast<int>(SendMessage(TCM_GETCURSEL, 0, 0));
}
// Returns the tab selected before, or -1. The control sends no TCN_SELCHANGING or TCN_SELCHANGE
// for this message, so the caller must switch the visible page itself.
int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem), 0));
}
int CTabCtrl::GetCurFocus() const {
    return static_cast<int>(SendMessage(TCM_GETCURFOCUS, 0, 0));
}
// Unlike SetCurSel, this sends the selection notifications when the control lacks TCS_BUTTONS,
// because there moving the focus also selects the tab.
void CTabCtrl::SetCurFocus(int nItem) {
    SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem), 0);
}
int CTabCtrl::GetRowCount() const {
    return static_cast<int>(SendMessage(TCM_GETROWCOUNT, 0, 0));
}
// Returns the tab under the point, or -1, and fills in the flags of pHitTestInfo.
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}
// Converts lpRect in place: TRUE turns a display area into the window rectangle needed around it,
// FALSE turns a window rectangle into the area left for the page.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}
// Width and height travel as 16-bit halves, width low: 80 by 20 is sent as 0x00140050. The
// previous size comes back packed the same way.
CSize CTabCtrl::SetItemSize(CSize size) {
    const LRESULT old = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(static_cast<short>(LOWORD(old)), static_cast<short>(HIWORD(old)));
}
// Returns the previous minimum width; -1 restores the default.
int CTabCtrl::SetMinTabWidth(int cx) {
    return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, cx));
}
CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST, 0, 0)));
}
// Null takes the images off the tabs. The previous list is returned; the control does not destroy
// image lists, so their owner still has to.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}
