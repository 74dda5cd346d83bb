// The cleaning assistant's dialog of all remarks: a read-only rich edit with the collected text
// and one "Quitter" button.
#pragma once

#include "WOXRuviBeautyDialog.h"

#define IDD_HDC_DETAILS 5343
#define IDC_HDC_DETAILS_TEXT 5329

// Registers the dialog's template (once).
void RegisterCleaningDetailsTemplate();

class CHDCleaningDetailsDlg : public CWOXRuvi_BeautyDialog {
public:
    CHDCleaningDetailsDlg(const char* text, CWnd* parent = nullptr);
    ~CHDCleaningDetailsDlg() override;
    // Without its skin description the dialog stays bare and shows no text.
    BOOL OnInitDialog() override;

    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
};
