// The base of the program's diagnostic windows: a modeless dialog that remembers its normal
// rectangle and whether it was still open when it was destroyed, in the diagnostic ini
// "woxdbgdlg.ini" of the per-user configuration folder, section "dbgdlg_<dialog id>":
//   placement = "left top right bottom" (the normal rectangle, written when the window goes)
//   status    = 1 when the window was destroyed while open (with its owner, at program end),
//               0 when the person closed it (close box, Enter, Escape, a closing command)
// so that start-up can open again the windows that were open at the last program end.
#pragma once

#include <afxdialog.h>

#include <string>

// Flags of the constructor.
#define WOXDBG_FLAG_KEEP_PLACEMENT 0x1u // restore and save placement and status

class CWOX_DebugDialog : public CDialog {
public:
    // Does not make the window; the subclass creates it modelessly (CreateDebugDialog).
    CWOX_DebugDialog(UINT dialogId, CWnd* parent, UINT flags);
    ~CWOX_DebugDialog() override;

    // Makes the modeless window from the registered template.
    BOOL CreateDebugDialog();
    UINT GetDebugDialogId() const { return m_debugDialogId; }
    const std::string& GetIniPath() const { return m_iniPath; }
    bool WasClosedByUser() const { return m_closedByUser != 0; }

    // The diagnostic ini's folder: the per-user configuration folder (tests point the ini
    // elsewhere with SetDebugIniPath; null restores the default).
    static std::string GetDebugIniPath();
    static void SetDebugIniPath(const char* path);
    static std::string SectionName(UINT dialogId);
    // The value of "status" for the dialog, 0 without an entry.
    static int ReadDebugStatus(UINT dialogId);

protected:
    BOOL OnInitDialog() override;
    // Enter and Escape close the modeless window as the person's close.
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // The person closed the window: closed by the user, then DestroyWindow.
    void Close();

    DECLARE_MESSAGE_MAP()

    void RestorePlacement();
    void SavePlacement();

    UINT m_debugDialogId;
    UINT m_flags;
    std::string m_iniPath;
    int m_closedByUser = 0;
};

// True when the dialog's stored "status" is 0 or missing: the person closed it last time, so it
// is not opened at start-up. The ini is the given file of the diagnostic ini's folder.
bool DebugDialogWasClosed(UINT dialogId, const char* iniFileName);
