// The program's rich edit control of version 2.0: a CRichEditCtrl of the class "RichEdit20A" of
// "RICHED20.DLL", exchanging character and paragraph formats with the version 2.0 records.
#pragma once

#include <afxrich.h>

// The module of "RICHED20.DLL", loaded at the first creation and freed at program exit.
struct AFX_RICHEDITEX_STATE {
    HMODULE m_hInstRichEdit20 = nullptr;
    ~AFX_RICHEDITEX_STATE();
};
AFX_RICHEDITEX_STATE* AfxGetRichEditExState();

// The class library's rich edit support, then "RICHED20.DLL" once; TRUE when its handle exists.
BOOL InitRichEdit2();

class CRichEditCtrlEx : public CRichEditCtrl {
public:
    CRichEditCtrlEx() = default;
    ~CRichEditCtrlEx() override;

    // FALSE when the library is missing or the window cannot be made (no window then).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    void SetAutoURLDetect(BOOL enable);
    // The record's size is set to 84 (character) or 188 (paragraph) bytes; the message's result.
    LRESULT SetDefaultCharFormat(CHARFORMAT2& cf);
    LRESULT SetSelectionCharFormat(CHARFORMAT2& cf);
    LRESULT GetDefaultCharFormat(CHARFORMAT2& cf);
    LRESULT GetSelectionCharFormat(CHARFORMAT2& cf);
    LRESULT GetParaFormat(PARAFORMAT2& pf);
    LRESULT SetParaFormat(PARAFORMAT2& pf);
};
