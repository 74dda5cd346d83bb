// The disc host's dialogs in the program's skin: a dialog template whose rules are a plain dialog
// procedure, dressed by its skin description (the caption control in the caption font). Without
// its description the dialog keeps the template's plain look and still works.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <windows.h>

class CDiscSkinnedDialog : public CWOXRuvi_BeautyDialog {
public:
    // state is handed to the procedure with WM_INITDIALOG.
    CDiscSkinnedDialog(UINT templateId, CWnd* parent, const char* skinDescription, DLGPROC procedure,
                       LPARAM state);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const char* m_skin;
    DLGPROC m_procedure;
    LPARAM m_state;
};

// Ends the dialog's modal loop, a skinned one's or a plain one's.
void EndDiscDialog(HWND dialog, int answer);
