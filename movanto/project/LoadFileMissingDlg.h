// The question shown when a media file of a project being loaded cannot be found: retry (after
// inserting a removable disk), skip this file, skip every further missing file, point to the
// file's new place, or stop loading. A skinned dialog of the program; a test (or anything that
// answers for the person) gets it as a requester of its own ("CLoadFileMissingDlg") with the
// dialog's message and buttons.
#pragma once

#include "project/Forward.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>
#include <windows.h>

#include <cstdint>
#include <string>

// Template and controls.
#define IDD_LOAD_FILE_MISSING 5146
#define IDC_MISSING_RETRY 5147
#define IDC_MISSING_SKIP 5148
#define IDC_MISSING_SKIP_ALL 5149
#define IDC_MISSING_DIRECTORY 5150
#define IDC_MISSING_CANCEL 5151
#define IDC_MISSING_MESSAGE 5152

// Texts.
#define IDS_MISSING_FILE_CAPTION 5146
#define IDS_MISSING_BUTTON_RETRY 5147
#define IDS_MISSING_BUTTON_SKIP 5148
#define IDS_MISSING_BUTTON_SKIP_ALL 5149
#define IDS_MISSING_BUTTON_DIRECTORY 5150
#define IDS_MISSING_BUTTON_CANCEL 5151
#define IDS_MISSING_FILE_OF_MOVIE 5153
#define IDS_MISSING_FILE_DIALOG_TITLE 5154
#define IDS_MISSING_FILE_OF_EFFECT 5448
#define IDS_MISSING_FILE_THIRD 8939
#define IDS_MISSING_FILE_FILTER 1540

// The skin descriptions, in the skin folder.
#define LFM_SKIN_DESCRIPTION "CLoadFileMissingDlg.ini"
#define LFM_SKIN_DESCRIPTION_SMALL "CLoadFileMissingDlgSmall.ini"

// The message as the dialog shows it for the flags (LFM_KIND_ bits of PhysicalProjects.h).
void FormatLoadFileMissingText(char* out, size_t outSize, const char* missingPath, int32_t loaded,
                               int32_t total, int flags);

// Registers the dialog's template (id 5146) unless it is registered.
void RegisterLoadFileMissingTemplate();

class CLoadFileMissingDlg : public CWOXRuvi_BeautyDialog {
public:
    // pathBuffer: the caller's MAX_PATH buffer for the chosen file (may be null: no choosing).
    CLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded, int32_t total,
                        ProjektInfo* arrangement, int flags);
    ~CLoadFileMissingDlg() override;

    // Shows the dialog; the choice (an LFM_ code) in *result. Closed without a choice: LFM_CANCEL,
    // LFM_SKIP for the small dialog, which has no "Annuler". Nobody to ask (no display, nothing
    // answering for the person): LFM_SKIP, as retrying unasked would ask for ever.
    INT_PTR DoModalWithResult(HRESULT* result);

    HRESULT GetResult() const { return m_Result; }
    const std::string& GetMessageText() const { return m_Message; }
    // The button ids shown, in their row's order.
    int GetButtons(UINT ids[5]) const;
    // What a button does: the code it stands for is kept and the dialog closes; "Répertoire"
    // asks for the file first and keeps the dialog open when none is chosen. True when closed.
    bool Choose(UINT id);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ChooseDirectory();
    HRESULT ClosedResult() const;

    char* m_PathBuffer;
    std::string m_MissingPath;
    int32_t m_Loaded;
    int32_t m_Total;
    ProjektInfo* m_Arrangement;
    int m_Flags;
    HRESULT m_Result = 0;
    std::string m_Message;
    bool m_Modal = false;
    CStatic m_MessageControl;
    CButton m_Buttons[5];
};

// The dialog for one missing file: one of the LFM_ codes, with the chosen file in pathBuffer for
// LFM_NEW_LOCATION.
HRESULT ShowLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded, int32_t total,
                               ProjektInfo* arrangement, int flags);
// Hands the dialog to the project loader (SetLoadFileMissingHook); the shell calls it at start.
void RegisterLoadFileMissingDialog();
