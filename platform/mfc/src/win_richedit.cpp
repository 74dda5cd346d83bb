/*
 * Drives a Windows rich edit control by turning method calls into window messages. AfxInitRichEdit
 * has to succeed before a control can be created, and Create sees to that itself. Apart from the
 * text reading calls, the methods send one message each and hand back its result, keeping no copy
 * of the control's state. GetSelText builds on GetSel and GetTextRange, which in turn limits its
 * range with GetTextLength.
 */
#include "afxrich.h"

#include <algorithm>
#include <mutex>
#include <string>

BOOL AfxInitRichEdit() {
    // Guards the static module handle and also the initialisation call, so threads creating
    // controls at the same time take turns.
    static std::mutex lock;
    static HMODULE module = nullptr;
    std::lock_guard<std::mutex> g(lock);
    // A failed load leaves the handle null, so the next call tries again. Once loaded, the library
    // is never released here.
    if (!module)
        module = LoadLibraryA(RICHEDIT_DLL20);
    if (!module)
        return FALSE;
    using Init = BOOL (*)();
    // The step through void (*)() is a conversion that compilers accept without a function type
    // mismatch warning.
    auto init =
        reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(module, "RichEdit20Init")));
    // Runs on each call, not just the first; a missing export gives FALSE.
    return init && init();
}

CRichEditCtrl::~CRichEditCtrl() {
    // Done here while the object is still a CRichEditCtrl; in the base destructor, virtual calls
    // would no longer reach this class.
    DestroyWindow();
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The window class comes from the rich edit library, so creating the window without it would
    // fail.
    if (!AfxInitRichEdit())
        return FALSE;
    return CWnd::Create(RICHEDIT_CLASS20A, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The pair 0, -1 selects the whole text.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
    CHARRANGE r{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    ::SendMessageA(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE r{0, 0};
    ::SendMessageA(m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    nStartChar = r.cpMin;
    nEndChar = r.cpMax;
}
// The caller must set cf.cbSize beforehand, as nothing here fills it in. The result is the mask of
// attributes that are uniform over the selection.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2A& cf) const {
    return static_cast<DWORD>(
        ::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2A& cf) {
    return ::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)) != 0;
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2A& cf) const {
    return static_cast<DWORD>(
        ::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2A& cf) {
    return ::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)) != 0;
}
// As with the character formats, pf.cbSize is the caller's to set.
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& pf) const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& pf) {
    return ::SendMessageA(m_hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)) != 0;
}
BOOL CRichEditCtrl::SetAutoURLDetect(BOOL enable) {
    // This message answers zero on success, hence the reversed test compared with the other
    // setters.
    return ::SendMessageA(m_hWnd, EM_AUTOURLDETECT, enable, 0) == 0;
}
// A nonzero useSystem makes the control ignore colour. The previous background colour is returned.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystem, COLORREF colour) {
    return static_cast<COLORREF>(
        ::SendMessageA(m_hWnd, EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(colour)));
}

// The callback in es runs before this returns, so es and its cookie need to live only for the
// call. Callback errors end up in es.dwError.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(::SendMessageA(m_hWnd, EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(::SendMessageA(m_hWnd, EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
// Returns the index just past the last character that fitted, which is where the next page starts.
// A null pfr frees the formatting data the control caches, and belongs at the end of a print run.
long CRichEditCtrl::FormatRange(FORMATRANGE* pfr, BOOL bDisplay) {
    return static_cast<long>(::SendMessageA(m_hWnd, EM_FORMATRANGE, static_cast<WPARAM>(bDisplay), reinterpret_cast<LPARAM>(pfr)));
}
BOOL CRichEditCtrl::DisplayBand(LPRECT pDisplayRect) {
    return ::SendMessageA(m_hWnd, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(pDisplayRect)) != 0;
}
BOOL CRichEditCtrl::SetTargetDevice(HDC hDC, long lLineWidth) {
    return ::SendMessageA(m_hWnd, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(hDC), static_cast<LPARAM>(lLineWidth)) != 0;
}
// Replaces the whole mask and returns the old one; to add an event, combine it with GetEventMask.
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
}
DWORD CRichEditCtrl::GetEventMask() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETEVENTMASK, 0, 0));
}
long CRichEditCtrl::GetTextLength() const {
    return GetTextLengthEx(GTL_DEFAULT);
}
long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT nCodePage) const {
    GETTEXTLENGTHEX g{dwFlags, nCodePage};
    return static_cast<long>(::SendMessageA(m_hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
}
int CRichEditCtrl::GetLineCount() const {
    return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0));
}
int CRichEditCtrl::LineIndex(int nLine) const {
    return static_cast<int>(::SendMessageA(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0));
}
// Despite the parameter name, EM_LINELENGTH expects a character index; for line n, pass
// LineIndex(n).
int CRichEditCtrl::LineLength(int nLine) const {
    return static_cast<int>(::SendMessageA(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine), 0));
}
long CRichEditCtrl::LineFromChar(long nIndex) const {
    return static_cast<long>(::SendMessageA(m_hWnd, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(nIndex)));
}
CPoint CRichEditCtrl::PosFromChar(UINT nChar) const {
    POINTL p{0, 0};
    ::SendMessageA(m_hWnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), static_cast<LPARAM>(nChar));
    return CPoint(static_cast<int>(p.x), static_cast<int>(p.y));
}
int CRichEditCtrl::CharFromPos(CPoint pt) const {
    // Rich edit takes a pointer to the point here, unlike the plain edit control with its packed
    // coordinates.
    POINTL p{pt.x, pt.y};
    return static_cast<int>(::SendMessageA(m_hWnd, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
}
void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    ::SendMessageA(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
    const long length = GetTextLength();
    // A negative or too large end means the end of the text. With 10 characters, the range 4 to -1
    // becomes 4 to 10, and a start of 12 is cut to 10, giving an empty range.
    const int last = (nLast < 0 || nLast > length) ? static_cast<int>(length) : nLast;
    const int first = std::clamp(nFirst, 0, last);
    // Allows four bytes for each character plus the terminator, since one character can take
    // several bytes in a multibyte code page: 6 characters get 25 bytes.
    std::string buffer(static_cast<size_t>(last - first) * 4 + 1, '\0');
    TEXTRANGEA tr{{first, last}, buffer.data()};
    const int n = static_cast<int>(::SendMessageA(m_hWnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)));
    refString = CString(buffer.c_str());
    return n;
}
CString CRichEditCtrl::GetSelText() const {
    long first = 0, last = 0;
    GetSel(first, last);
    CString s;
    // An end beyond the text length is cut back by GetTextRange.
    GetTextRange(static_cast<int>(first), static_cast<int>(last), s);
    return s;
}
void CRichEditCtrl::SetRect(LPCRECT lpRect) {
    ::SendMessageA(m_hWnd, EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}
void CRichEditCtrl::GetRect(LPRECT lpRect) const {
    ::SendMessageA(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
    return ::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0) != 0;
}
void CRichEditCtrl::LimitText(long nChars) {
    ::SendMessageA(m_hWnd, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(nChars));
}
