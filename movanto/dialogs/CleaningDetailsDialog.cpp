/*
 * Builds the dialog template in code and registers it under the dialog's id, then opens a skinned
 * dialog on it. The constructor stores the text, registers the template and loads the rich edit
 * library; OnInitDialog later applies the skin and copies the stored text into the control.
 */
#include "dialogs/CleaningDetailsDialog.h"

#include "dialogs/RichEditCtrlEx.h"

#include "win32/dialog.h"

void RegisterCleaningDetailsTemplate() {
    // Each dialog constructed calls this, so a template found under the id is left as it is.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_HDC_DETAILS)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Assistant de suppression - Tous les conseils";
    t.cx = 320;
    t.cy = 220;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.AddItem(RICHEDIT_CLASS20A, "",
              WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
              IDC_HDC_DETAILS_TEXT, 7, 24, 306, 170);
    t.AddItem("Button", "Quitter", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 256, 200, 57, 14);
    win32::RegisterDialogTemplate(IDD_HDC_DETAILS, t);
}

CHDCleaningDetailsDlg::CHDCleaningDetailsDlg(const char* text, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_HDC_DETAILS, parent), m_strText(text ? text : "") {
    // The base constructor has run with the id alone; the template has to be registered before a
    // window is created from it.
    RegisterCleaningDetailsTemplate();
    // The text control's window class comes with the rich edit library.
    InitRichEdit2();
}

CHDCleaningDetailsDlg::~CHDCleaningDetailsDlg() = default;

BOOL CHDCleaningDetailsDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("CHDCleaningDetailsDlg.ini", TRUE, nullptr, TRUE))
        return TRUE;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    SetDlgItemText(IDC_HDC_DETAILS_TEXT, m_strText);
    return TRUE;
}
