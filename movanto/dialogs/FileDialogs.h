// The program's file boxes (the project folder and the video folder offered as places), the
// multi-selection box, and the folder tools: recursive creation, the folder test and the question
// that offers to create a missing folder.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

#include <WoxFileDialog.h>

#include <string>
#include <vector>

// Title ids that open an open box in RunFileDialogID; every other id opens a save box.
bool IsOpenBoxTitle(UINT titleId);
// Bits of RunFileDialogID's flags that choose the box (removed before the flags reach it).
#define FILE_DIALOG_FORCE_SAVE 0x20000000u
#define FILE_DIALOG_FORCE_OPEN 0x40000000u // wins over FILE_DIALOG_FORCE_SAVE

// 1 when the user chose a file: outPath (MAX_PATH) gets the path, folder (MAX_PATH) its folder
// with a trailing separator, name (MAX_PATH, may be null) its name. Without a name buffer a
// folder text that is no folder is split into the start folder and the proposed name. 0 when
// cancelled, without a folder buffer, or when the chosen path has 260 characters or more (refused,
// never cut); the buffers then stay as they were. filter: "|" between descriptions and patterns.
int RunFileDialog(char* outPath, UINT titleId, char* folder, char* name, const char* filter, BOOL open,
                  DWORD ofnFlags, HWND owner);
// The same with the filter from a string resource and the box chosen by the title (and flags).
// Registered as the model's file box, so every caller below the dialogs reaches it.
int RunFileDialogBox(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags);
// An open box with multi-selection: 1 and every chosen path appended to paths, or 0.
int RunFileDialogMulti(CStringArray& paths, const char* title, const char* startFolder, const char* name,
                       const char* filter, DWORD ofnFlags);
// The remembered filter index of the open and save boxes (1-based; 0 until one was chosen).
DWORD GetRememberedFilterIndex();

// TRUE when the folder exists afterwards: made with its missing parents. FALSE for a missing path
// or one of 260 characters or more.
BOOL CreateDirectoryRecursive(const char* path, LPSECURITY_ATTRIBUTES security);
// Non-zero for an existing folder or the root; a trailing separator is ignored.
int IsDirectoryPath(const char* path);
// 1 when the folder exists, or when the user agreed to create it and it was made; a failure is
// shown with the message 1625. 0 otherwise.
int AskCreateFolder(const char* path, LPSECURITY_ATTRIBUTES security);

// The preset file box: an open box without the read-only box at the folder with the proposed name;
// TRUE with the chosen path in outPath (MAX_PATH).
BOOL RunPresetFileBox(char* outPath, HWND owner, const char* title, const char* folder, const char* name,
                      const char* filter);

// Makes RunFileDialogBox the model's file box, and RunPresetFileBox its preset box.
void RegisterFileDialogServices();

// The file box that also takes more chosen names than its record's buffer holds: while the user
// chooses, the folder and the list of names are caught in buffers of their own, and the box's
// report of a buffer too small counts as a confirmation.
class CNelkFileDialog : public CWoxFileDialog {
public:
    using CWoxFileDialog::CWoxFileDialog;
    INT_PTR DoModal() override;
    // The first chosen name (the record's buffer, or the caught list); null when there is none.
    virtual const char* GetFirstSelection();
    // The whole path of the name at pos, which moves to the next name (null after the last one).
    virtual CString GetNextSelection(const char*& pos);

protected:
    BOOL OnInitDialog() override;
    void OnFileNameChange() override;

private:
    std::vector<char> m_folderBuffer;
    std::vector<char> m_nameList;
    bool m_converted = false;
};

#define OFN_EX_DESCRIPTION 0x1000000u // a save box with the description row
#define IDC_NELK_DESCRIPTION_LABEL 0x04A2
#define IDC_NELK_DESCRIPTION 0x04A3
constexpr int kFileDescriptionSize = 260;

// The description of a file: the first "ISBJ" text of its "INFO" list; "" when there is none.
std::string ReadFileDescription(const char* path);

// The file box with a description row under the file-type row: it shows the description of the
// selected file and, in a save box, offers the given one for editing.
class CNelkFileDialogEx : public CNelkFileDialog {
public:
    CNelkFileDialogEx(BOOL bOpenFileDialog, LPCTSTR lpszFileName, DWORD dwFlags, LPCTSTR lpszFilter,
                      const char* description, CWnd* pParentWnd);
    const std::string& GetDescription() const { return m_description; }
    bool HasDescriptionRow() const { return m_bOpenFileDialog || (m_ofn.Flags & OFN_EX_DESCRIPTION); }
    // The first pattern of the chosen filter without "*" and "."; "" for "*".
    std::string GetFilterExtension() const;

    // The box's frame closing: the label goes, the edited text (trailing blanks removed) becomes
    // the description, the field goes.
    virtual void OnHelperDestroy();
    // The box's frame resized: the field follows the file-name field's position and width.
    virtual void OnHelperSize();

protected:
    BOOL OnInitDialog() override;
    void OnFileNameChange() override;
    BOOL OnFileNameOK() override;

private:
    void TakeEditedText();
    std::string m_description, m_original, m_label;
    HWND m_edit = nullptr, m_labelWnd = nullptr;
};

// The box with the description row: description (kFileDescriptionSize, may be null) receives the
// edited text on success. 1 when the user chose a file.
int RunFileDialogEx(char* outPath, UINT titleId, char* folder, char* name, const char* filter, BOOL open,
                    DWORD ofnFlags, char* description, HWND owner);
int RunFileDialogExID(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD ofnFlags,
                      char* description, HWND owner);
// An open box with the description row, a literal title and a filter index of its own.
bool RunDescriptionFileDialog(char* outPath, const char* title, char* folder, char* name, const char* filter);
