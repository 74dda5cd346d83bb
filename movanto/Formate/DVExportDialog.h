// The DV export dialog: the video standard and the smart-render options of the DV writer's flags
// word; and the small control helpers it shares with other dialogs.
#pragma once

#include <afxdialog.h>

#include <cstdint>

#define IDD_DV_EXPORT 897
#define IDC_DV_PAL 234
#define IDC_DV_NTSC 235
#define IDC_DV_SMART_RENDER 1023
#define IDC_DV_RECORD_AUDIO 1024
#define IDC_DV_REFERENCES 1025
#define IDC_DV_TRANSFER 1026
#define IDC_DV_FRAME 1226

class DVExDlg : public CDialog {
public:
    explicit DVExDlg(CWnd* parent = nullptr);
    // The modal answer; the word goes in before the dialog opens and comes back only with OK.
    virtual INT_PTR Run(uint32_t* flags);

    uint32_t m_flags = 0;
    int m_smartRender = 1;
    int m_recordAudio = 1;
    int m_transfer = 1;
    int m_references = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnOptionClicked();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateControls();
};

// True when the user left the dialog with OK (the word then holds the choice).
bool RunDvExportDialog(uint32_t* flags);
// Registers the dialog's template (done by the dialog too).
void RegisterDvExportTemplate();

void SetDlgItemCheck(HWND window, int id, bool checked);
bool IsDlgItemChecked(HWND window, int id);
void EnableDlgItem(HWND window, int id, bool enable);
