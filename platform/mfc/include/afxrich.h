// The rich edit control of the class library, over the platform's "RichEdit20A" of the built-in
// module "RICHED20.DLL" (win32/richedit.h).
#pragma once

#include "afxwin.h"

#include "win32/richedit.h"

// Makes the rich edit control available: loads "RICHED20.DLL" once (kept for the process) and
// registers its class. FALSE when the module is missing.
BOOL AfxInitRichEdit();

class CRichEditCtrl : public CWnd {
public:
    CRichEditCtrl() = default;
    ~CRichEditCtrl() override;
    // The control of the "RichEdit20A" class (AfxInitRichEdit first); FALSE without it.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetSel(long nStartChar, long nEndChar);
    void GetSel(long& nStartChar, long& nEndChar) const;
    // The sizes are set by the callers of the version 2.0 records (84 and 188 bytes).
    DWORD GetSelectionCharFormat(CHARFORMAT2A& cf) const;
    BOOL SetSelectionCharFormat(CHARFORMAT2A& cf);
    DWORD GetDefaultCharFormat(CHARFORMAT2A& cf) const;
    BOOL SetDefaultCharFormat(CHARFORMAT2A& cf);
    DWORD GetParaFormat(PARAFORMAT2& pf) const;
    BOOL SetParaFormat(PARAFORMAT2& pf);
    BOOL SetAutoURLDetect(BOOL enable = TRUE);
    COLORREF SetBackgroundColor(BOOL useSystem, COLORREF colour);
};
