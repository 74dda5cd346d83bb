// The logging console's window (dialog resource 129, "Logging Console"): shows the record of
// CLoggerControlModel in its controls and feeds what the user changes back into it.
#pragma once

#include "core/LoggerConsole.h"

#include <windows.h>

#include "win32/dialog.h"

#include <string>

class CLoggerControlDialog : public ILoggerControlDialog {
public:
    // The dialog is owned by and centred on `hParent` (the main window); without one, on the
    // window that is active when it opens.
    explicit CLoggerControlDialog(HWND hParent = nullptr);

    // Runs modally over a copy of the record, which is written back only after OK. IDOK,
    // IDCANCEL, or -1 when the dialog cannot be made.
    int DoModal(TLoggerControlData& data) override;

    // The dialog's template (also registered under IDD_LOGGER_CONTROL).
    static const win32::DialogTemplate& GetTemplate();

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnSelChange();
    void OnItemLevelChange();
    void OnOK();
    void ShowItemLevel();
    void SetText(int id, const std::string& text);

    HWND m_hParent;
    HWND m_hDlg = nullptr;
    CLoggerControlModel* m_pModel = nullptr;
    bool m_bUpdating = false; // our own SetDlgItemText, not the user typing
};

// Makes a process-wide CLoggerControlDialog the console's window (SetLoggerControlDialog).
void InstallLoggerControlDialog(HWND hMainWnd = nullptr);
