#include "dialogs/RichEditCtrlEx.h"

#include "core/Logger.h"

AFX_RICHEDITEX_STATE::~AFX_RICHEDITEX_STATE() {
    if (m_hInstRichEdit20)
        FreeLibrary(m_hInstRichEdit20);
    m_hInstRichEdit20 = nullptr;
}

AFX_RICHEDITEX_STATE* AfxGetRichEditExState() {
    static AFX_RICHEDITEX_STATE state;
    return &state;
}

BOOL InitRichEdit2() {
    if (!AfxInitRichEdit())
        return FALSE;
    AFX_RICHEDITEX_STATE* state = AfxGetRichEditExState();
    if (!state->m_hInstRichEdit20)
        state->m_hInstRichEdit20 = LoadLibraryA(RICHEDIT_DLL20);
    return state->m_hInstRichEdit20 != nullptr;
}

CRichEditCtrlEx::~CRichEditCtrlEx() {
    DestroyWindow();
}

BOOL CRichEditCtrlEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!InitRichEdit2()) {
        GlobalLogPrintf(3, "rich edit: %s is missing", RICHEDIT_DLL20);
        return FALSE;
    }
    return CWnd::Create(RICHEDIT_CLASS20A, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CRichEditCtrlEx::SetAutoURLDetect(BOOL enable) {
    SendMessage(EM_AUTOURLDETECT, enable, 0);
}

LRESULT CRichEditCtrlEx::SetDefaultCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof(CHARFORMAT2);
    return SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}
LRESULT CRichEditCtrlEx::SetSelectionCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof(CHARFORMAT2);
    return SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}
LRESULT CRichEditCtrlEx::GetDefaultCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof(CHARFORMAT2);
    return SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}
LRESULT CRichEditCtrlEx::GetSelectionCharFormat(CHARFORMAT2& cf) {
    cf.cbSize = sizeof(CHARFORMAT2);
    return SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}
LRESULT CRichEditCtrlEx::GetParaFormat(PARAFORMAT2& pf) {
    pf.cbSize = sizeof(PARAFORMAT2);
    return SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}
LRESULT CRichEditCtrlEx::SetParaFormat(PARAFORMAT2& pf) {
    pf.cbSize = sizeof(PARAFORMAT2);
    return SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}
