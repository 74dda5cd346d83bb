// The style wizard's intro text dialog.
#include "wizards/IntroEditDlg.h"

#include <win32/dialog.h>

// Lets the user edit one text, passed in and out through m_text. OnInitDialog puts it into the
// edit control and OnOK reads it back before the base class closes the dialog. The delete button
// works on the control alone.
BEGIN_MESSAGE_MAP(CIntroEditDlg, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_IE_DELETE_TEXT, &CIntroEditDlg::OnDeleteText)
END_MESSAGE_MAP()

CIntroEditDlg::CIntroEditDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_INTRO_EDIT, parent) {}

void CIntroEditDlg::RegisterTemplate() {
    static bool done = false;
    // Later calls return here, so the template is registered once per process.
    if (done)
        return;
    done = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Éditer le texte d'introduction";
    t.cx = 260; // 390 × 200 pixels
    t.cy = 123;
    win32::RegisterDialogTemplate(IDD_INTRO_EDIT, t);
}

CWOX_Edit* CIntroEditDlg::Edit() const {
    // Null when the control is missing or its window is not attached to a CWOX_Edit object.
    return DYNAMIC_DOWNCAST(CWOX_Edit,
                            CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_VSW_INTRO_TEXT_EDIT)));
}

BOOL CIntroEditDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_VSW_INTRO_TEXT_EDIT", IDC_VSW_INTRO_TEXT_EDIT);
    LoadDialogDescription("CIntroEditDlg.ini");
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // The edit gets the text whatever the skin gave, so that "Appliquer" never hands back less
    // than it was given.
    if (CWOX_Edit* edit = Edit())
        edit->SetText(m_text);
    else if (HWND plain = ::GetDlgItem(m_hWnd, IDC_VSW_INTRO_TEXT_EDIT))
        ::SetWindowTextA(plain, m_text);
    return TRUE;
}

void CIntroEditDlg::OnDeleteText() {
    // m_text is untouched until OnOK, so cancelling after a delete still keeps the old text.
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_VSW_INTRO_TEXT_EDIT))
        ::SetWindowTextA(edit, "");
}

void CIntroEditDlg::OnOK() {
    UpdateData(TRUE);
    if (CWOX_Edit* edit = Edit())
        m_text = edit->GetText();
    CWOXRuvi_BeautyDialog::OnOK();
}
