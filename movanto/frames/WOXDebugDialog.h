// The base of the engine's diagnostic windows: a modeless dialog whose placement, and whether
// it was open, are kept in the debug ini "woxdbgdlg.ini" beside the program, in the section
// "dbgdlg_<dialog id>" (keys "left", "top", "right", "bottom" and "status").
#pragma once

#include <afxdialog.h>

#include <string>

class CWOX_DebugDialog : public CDialog {
public:
    // keepStatus: "status" follows whether the window is open (1 from its creation, 0 once the
    // user closes it), so the program can open it again at the next start.
    CWOX_DebugDialog(UINT dialogId, CWnd* parent, BOOL keepStatus);
    ~CWOX_DebugDialog() override;

    // Makes the modeless window from the registered template and places it where it was last.
    BOOL CreateDebugDialog();
    UINT GetDebugDialogId() const { return m_debugDialogId; }

    // The ini beside the program (tests point it elsewhere; null restores the default).
    static std::string GetDebugIniPath();
    static void SetDebugIniPath(const char* path);
    static std::string SectionName(UINT dialogId);
    // The value of "status" for the dialog, 0 without an entry.
    static int ReadDebugStatus(UINT dialogId);

protected:
    BOOL OnInitDialog() override;
    // OK and Cancel close the modeless window (no modal loop to end).
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // The user closed the window: "status" 0, then DestroyWindow.
    void CloseDebugDialog();

    DECLARE_MESSAGE_MAP()

private:
    void SavePlacement();
    void RestorePlacement();
    void WriteStatus(int status);

    UINT m_debugDialogId;
    BOOL m_keepStatus;
};
