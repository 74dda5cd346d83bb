/*
 * Lets a plain dialog procedure drive a skinned dialog by passing it WM_INITDIALOG, after the skin
 * is loaded, and each WM_COMMAND.
 */
#include "disc/DiscSkinnedDialog.h"

#include "core/Logger.h"

CDiscSkinnedDialog::CDiscSkinnedDialog(UINT templateId, CWnd* parent, const char* skinDescription,
                                       DLGPROC procedure, LPARAM state)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_skin(skinDescription), m_procedure(procedure), m_state(state) {}

BOOL CDiscSkinnedDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription(m_skin, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    else
        TraceLog("disc dialog: the skin description %s did not load\n", m_skin);
    return static_cast<BOOL>(m_procedure(m_hWnd, WM_INITDIALOG, 0, m_state));
}

BOOL CDiscSkinnedDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A command the procedure answers with FALSE goes on to the base class.
    if (m_procedure(m_hWnd, WM_COMMAND, wParam, lParam))
        return TRUE;
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void EndDiscDialog(HWND dialog, int answer) {
    // Only a window with a permanent CWnd is found here; otherwise the cast yields null and the
    // plain call ends the dialog.
    if (auto* skinned = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog)))
        skinned->EndDialog(answer);
    else
        ::EndDialog(dialog, answer);
}
