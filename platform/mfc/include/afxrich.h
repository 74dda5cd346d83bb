// The rich edit control of the class library, over the platform's "RichEdit20A" of the built-in
// module "RICHED20.DLL" (win32/richedit.h).
#pragma once

#include "afxwin.h"

#include "win32/richedit.h"
#include "win32/strings.h"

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

    // Streams (SF_RTF or SF_TEXT, with SFF_SELECTION for the selection): characters or bytes
    // taken, 0 with es.dwError set when the stream is refused.
    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);
    // Lays out (and with bDisplay draws) a range; pfr null frees what was laid out. The first
    // character that did not fit.
    long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE);
    BOOL DisplayBand(LPRECT pDisplayRect);
    // Lines are wrapped at lLineWidth twips of the device (0: the control's width, 1: never).
    BOOL SetTargetDevice(HDC hDC, long lLineWidth);
    DWORD SetEventMask(DWORD dwEventMask);
    DWORD GetEventMask() const;
    long GetTextLength() const;
    long GetTextLengthEx(DWORD dwFlags, UINT nCodePage = CP_ACP) const;
    int GetLineCount() const;
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    long LineFromChar(long nIndex) const;
    CPoint PosFromChar(UINT nChar) const;
    int CharFromPos(CPoint pt) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    // The text of a range or of the selection (UTF-8, up to four bytes a character).
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    CString GetSelText() const;
    void SetRect(LPCRECT lpRect);
    void GetRect(LPRECT lpRect) const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void LimitText(long nChars = 0);
};
