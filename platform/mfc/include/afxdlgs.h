// The framework's dialogs: CDialog and its data exchange (afxdialog.h, through afxwin.h). The
// system's common dialogs (files, colours, fonts) come with the program's own requesters.
#pragma once

#include "afxwin.h"

#include <commdlg.h>

#include <vector>

// The open and save box of the framework: an Explorer-style box whose hook is this object (its
// window is the hook's child dialog; GetParent() is the box), the notifications turned into the
// virtual handlers below.
class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: pairs of description and pattern separated by "|", ending with "||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;

    // IDOK or IDCANCEL; the box's failures answer IDCANCEL with CommDlgExtendedError set.
    INT_PTR DoModal() override;
    OPENFILENAME& GetOFN() { return m_ofn; }

    CString GetPathName() const;  // the chosen path (the first one of a multi-selection)
    CString GetFileName() const;  // its name
    CString GetFileExt() const;   // its extension without the dot
    CString GetFileTitle() const; // its name without the extension
    CString GetFolderPath() const; // the box's current folder (while it runs)
    // The paths of a multi-selection: null when there is none left.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;
    int GetFileTypeIndex() const { return int(m_ofn.nFilterIndex); }
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }

    OPENFILENAME m_ofn{};

protected:
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}
    // TRUE keeps the box open.
    virtual BOOL OnFileNameOK() { return FALSE; }

    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    CString m_strDefExt;
    std::vector<char> m_fileBuffer;
    char m_fileTitle[MAX_PATH] = {};

private:
    static UINT_PTR CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The framework's colour box over ChooseColorA.
class CColorDialog : public CDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    // IDOK with the colour chosen, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLOR m_cc{};

private:
    COLORREF m_custom[16] = {};
};
