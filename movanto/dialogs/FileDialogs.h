// The program's file boxes (the project folder and the video folder offered as places), the
// multi-selection box, and the folder tools: recursive creation, the folder test and the question
// that offers to create a missing folder.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

#include <WoxFileDialog.h>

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

// Makes RunFileDialogBox the model's file box.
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
