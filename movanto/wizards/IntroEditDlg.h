// The style wizard's intro text: a small dialog with one multi-line edit whose text the wizard
// puts into the intro title of the movie it makes. GUI thread only.
#pragma once

#include "WOXEdit.h"
#include "WOXRuviBeautyDialog.h"

#define IDD_INTRO_EDIT 3748
#define IDC_VSW_INTRO_TEXT_EDIT 3749
#define IDC_IE_DELETE_TEXT 3751

class CIntroEditDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CIntroEditDlg(CWnd* parent = nullptr);
    static void RegisterTemplate();

    // In before DoModal; out after "Appliquer" (1). "Annuler" (2) leaves it as it was given.
    CString m_text;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDeleteText();
    DECLARE_MESSAGE_MAP()

private:
    CWOX_Edit* Edit() const;
};
