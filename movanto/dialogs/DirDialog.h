// The folder dialog: the file box showing folders, with a typed path line that completes folder
// names and makes missing folders, its own OK button, optional information lines with the free
// space of the drive, an extra labelled value and a multi-selection of sub-folders.
#pragma once

#include "dialogs/SortStringArray.h"

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstdint>
#include <string>

// Flags.
#define DIRDLG_PATH_LINE 0x01u   // the path line, with the focus
#define DIRDLG_FILE_TYPES 0x02u  // keep the file-type row
#define DIRDLG_EXTRA_ROW 0x04u   // the extra label and value
#define DIRDLG_INFO_LINE1 0x08u  // the first information line
#define DIRDLG_INFO_LINE2 0x10u  // the second one too
#define DIRDLG_FREE_SPACE 0x20u  // the lines show the free space of the current drive
#define DIRDLG_FREE_KB 0x40u     // counted in KB
#define DIRDLG_FREE_MB 0x80u     // counted in MB
#define DIRDLG_MULTI 0x4000u     // sub-folders may be selected
#define DIRDLG_CREATE 0x8000u    // the start folder is made first

// Controls of the folder dialog beside the box's own.
#define IDC_DIRDLG_PATH 1281
#define IDC_DIRDLG_OK 1282
#define IDC_DIRDLG_EXTRA_LABEL 1283
#define IDC_DIRDLG_EXTRA_VALUE 1284

// The flags with what they imply (0x80 gives 0x40, 0x40 0x20, 0x20 and 0x10 give 8); only the low
// byte, 0x4000 and 0x8000 are kept.
uint16_t CompleteDirDialogFlags(uint32_t flags);
// The "%d" of the text replaced by the free bytes shifted right by 10 per unit step (flags 0x40,
// 0x80), in groups of three digits joined by "."; a text without "%d" is given back as it is.
std::string FormatFreeSpaceLine(const char* text, uint64_t freeBytes, uint32_t flags);
// The nearest existing folder of the path (cut at its last separators); "" when none is left.
std::string NearestExistingFolder(const char* path);

class CDirEdit;

class CDirDialog : public CFileDialog {
public:
    CDirDialog(const char* startFolder, const char* filter, uint32_t flags, CWnd* owner);
    ~CDirDialog() override;

    // Asks the answer hook first (kind "DirDialog", the start folder as text): a path answered is
    // checked as the OK button checks a typed one; 0 runs the dialog.
    INT_PTR DoModal() override;
    // The chosen folder, followed by the first chosen sub-folder when some were selected.
    CString GetFolderPath() const;

    CString m_strOkText = "OK";
    CString m_strTitle;
    CString m_strPathLabel;
    CString m_strInfo1, m_strInfo2;
    CString m_strExtraLabel, m_strExtraValue;
    CSortStringArray m_selected;

    uint16_t GetFlags() const { return m_flags; }
    int GetExtraRows() const { return m_extraRows; }
    // The gap between the box's Cancel and OK buttons, measured when the dialog opens.
    int GetButtonSpacing() const { return m_buttonSpacing; }
    // The OK button's test of a path: true when it was accepted (made when missing and agreed);
    // the folder without its trailing separator goes to accepted.
    bool CheckTypedPath(const std::string& typed, std::string* accepted);

protected:
    void OnInitDone() override;
    void OnFolderChange() override;
    BOOL OnFileNameOK() override { return TRUE; } // only our own OK button ends the dialog
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    friend class CDirEdit;
    void RefreshInfoLines();
    void MoveTo(const std::string& folder);
    void OnOwnOk();
    void CollectSelection();

    uint16_t m_flags;
    int m_extraRows = 0;
    int m_buttonSpacing = 0;
    CString m_strFilterText;
    std::string m_startFolder;
    std::string m_folder; // the current (or chosen) folder, with a trailing separator
    CDirEdit* m_pathLine = nullptr;
    HWND m_okButton = nullptr;
};

// The path line: completes folder names while typing, enters folders, Escape cancels.
class CDirEdit : public CWnd {
public:
    explicit CDirEdit(CDirDialog* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDirDialog* m_owner;
    std::string m_enteredBefore;
};

// The folder dialog with the path line and the path label 200 ("Chemin d'accès :"): 1 and the
// folder in the buffer (MAX_PATH), or 0.
int BrowseForFolder(UINT titleId, char* folder, HWND owner);
// Makes the folder dialog the model's folder choice.
void RegisterFolderDialogServices();
