#include "afxrich.h"

#include <mutex>

BOOL AfxInitRichEdit() {
    static std::mutex lock;
    static HMODULE module = nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (!module)
        module = LoadLibraryA(RICHEDIT_DLL20);
    if (!module)
        return FALSE;
    using Init = BOOL (*)();
    auto init =
        reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(module, "RichEdit20Init")));
    return init && init();
}

CRichEditCtrl::~CRichEditCtrl() {
    DestroyWindow();
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!AfxInitRichEdit())
        return FALSE;
    return CWnd::Create(RICHEDIT_CLASS20A, nullptr, dwStyle, rect, pParentWnd, nID);
}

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
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& pf) const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& pf) {
    return ::SendMessageA(m_hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)) != 0;
}
BOOL CRichEditCtrl::SetAutoURLDetect(BOOL enable) {
    return ::SendMessageA(m_hWnd, EM_AUTOURLDETECT, enable, 0) == 0;
}
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystem, COLORREF colour) {
    return static_cast<COLORREF>(
        ::SendMessageA(m_hWnd, EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(colour)));
}
