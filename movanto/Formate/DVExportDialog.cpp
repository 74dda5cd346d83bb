/*
 * Shows the DV export settings in a modal dialog and translates between the exporter's flags word
 * and the dialog's controls. Run copies the caller's word into m_flags, OnInitDialog spreads its
 * bits over the option members, and OnOK folds the controls back into the same word. Each click on
 * the smart-render or transfer box goes through UpdateControls, which settles the options that
 * depend on them. The template is built in memory and has to be registered before the dialog
 * opens.
 */
#include "Formate/DVExportDialog.h"

#include "Formate/DVExport.h"

#include <afxwin.h>

#include <mutex>

namespace {

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kMultiLineCheck = BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP;

void BuildTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 312;
    t.cy = 191;
    t.caption = "Paramètres d'exportation DV";
    t.AddItem("Button", "Standard vidéo", BS_GROUPBOX, IDC_STATIC, 7, 7, 298, 36);
    t.AddItem("Button", "PAL (Europe)", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IDC_DV_PAL, 15, 22, 120,
              10);
    t.AddItem("Button", "NTSC (États-Unis)", BS_AUTORADIOBUTTON, IDC_DV_NTSC, 150, 22, 120, 10);
    t.AddItem("Button", "Options Smart Render", BS_GROUPBOX, IDC_STATIC, 7, 48, 298, 102);
    t.AddItem("Button",
              "Rendu des scènes modifiées uniquement. Les scènes non modifiées seront copiées sans perte.\n"
              "Utilisez cette option pour un rendu rapide pendant l'exportation.",
              kMultiLineCheck | WS_GROUP, IDC_DV_SMART_RENDER, 15, 60, 282, 26);
    t.AddItem("Button",
              "Utiliser les références au document original. Pas de création de fichier complet. \n"
              "Recommandé pour les films volumineux, uniquement sur un ordinateur puissant.",
              kMultiLineCheck, IDC_DV_REFERENCES, 15, 88, 282, 26);
    t.AddItem(
        "Button",
        "Transférer après rendu. Au terme de l'exportation, la boîte de dialogue de transfert de données "
        "DV sur un périphérique externe s'ouvrira automatiquement.",
        kMultiLineCheck, IDC_DV_TRANSFER, 15, 116, 282, 26);
    t.AddItem("Button", "Gravure audio", kCheck, IDC_DV_RECORD_AUDIO, 7, 154, 150, 10);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 198, 170, 50, 14);
    t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 255, 170, 50, 14);
    // The loop runs before the covering frame is added, so that last item doesn't receive
    // WS_VISIBLE.
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    // The frame covering the dialog stays hidden.
    t.AddItem("Static", "", SS_LEFT, IDC_DV_FRAME, 0, 0, 312, 191);
    win32::RegisterDialogTemplate(IDD_DV_EXPORT, t);
}

} // namespace

void RegisterDvExportTemplate() {
    // Each dialog constructor comes through here, so the once flag keeps a second dialog from
    // registering the template again.
    static std::once_flag once;
    std::call_once(once, BuildTemplate);
}

void SetDlgItemCheck(HWND window, int id, bool checked) {
    if (HWND item = ::GetDlgItem(window, id))
        ::SendMessageA(item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsDlgItemChecked(HWND window, int id) {
    HWND item = ::GetDlgItem(window, id);
    return item && ::SendMessageA(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void EnableDlgItem(HWND window, int id, bool enable) {
    if (HWND item = ::GetDlgItem(window, id))
        ::EnableWindow(item, enable ? TRUE : FALSE);
}

BEGIN_MESSAGE_MAP(DVExDlg, CDialog)
ON_BN_CLICKED(IDC_DV_SMART_RENDER, &DVExDlg::OnOptionClicked)
ON_BN_CLICKED(IDC_DV_TRANSFER, &DVExDlg::OnOptionClicked)
END_MESSAGE_MAP()

DVExDlg::DVExDlg(CWnd* parent) : CDialog(IDD_DV_EXPORT, parent) {
    RegisterDvExportTemplate();
}

// With a null pointer the dialog starts from m_flags as it stands, and the choice stays there
// after OK.
INT_PTR DVExDlg::Run(uint32_t* flags) {
    if (flags)
        m_flags = *flags;
    const INT_PTR answer = DoModal();
    if (answer == IDOK && flags)
        *flags = m_flags;
    return answer;
}

void DVExDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DV_SMART_RENDER, m_smartRender);
    DDX_Check(pDX, IDC_DV_RECORD_AUDIO, m_recordAudio);
    DDX_Check(pDX, IDC_DV_TRANSFER, m_transfer);
    DDX_Check(pDX, IDC_DV_REFERENCES, m_references);
}

BOOL DVExDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The radio buttons have no DDX entry, so they are set here and read directly in OnOK. For
    // example 0x48 (DVX_NTSC and DVX_SMART_COPY) selects NTSC, ticks smart render and audio, and
    // leaves references and transfer clear.
    CheckRadioButton(IDC_DV_PAL, IDC_DV_NTSC, (m_flags & DVX_NTSC) ? IDC_DV_NTSC : IDC_DV_PAL);
    m_smartRender = (m_flags & DVX_SMART_COPY) ? 1 : 0;
    m_recordAudio = (m_flags & DVX_VIDEO_ONLY) ? 0 : 1;
    m_references = (m_flags & DVX_WHOLE_SEGMENTS) ? 1 : 0;
    m_transfer = (m_flags & DVX_LOCKED_CONTENT) ? 1 : 0;
    UpdateData(FALSE);
    UpdateControls();
    return TRUE;
}

// References need both smart render and transfer, and a transfer forces the sound on. The members
// are corrected along with the enabling, because OnOK reads greyed boxes too and would otherwise
// store a choice that is no longer offered.
void DVExDlg::UpdateControls() {
    HWND dlg = GetSafeHwnd();
    const bool references = m_smartRender && m_transfer;
    EnableDlgItem(dlg, IDC_DV_REFERENCES, references);
    if (!references)
        m_references = 0;
    EnableDlgItem(dlg, IDC_DV_RECORD_AUDIO, !m_transfer);
    if (m_transfer)
        m_recordAudio = 1;
    UpdateData(FALSE);
}

void DVExDlg::OnOptionClicked() {
    // The click has to reach the members first, since UpdateControls ends by writing the members
    // back over the boxes.
    UpdateData(TRUE);
    UpdateControls();
}

void DVExDlg::OnOK() {
    UpdateData(TRUE);
    // Only the named bit changes, so bits the dialog doesn't show survive. For example 0x148 with
    // PAL chosen becomes 0x108, which still carries DVX_WIDE.
    const auto set = [&](uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); };
    set(DVX_NTSC, !IsDlgItemChecked(GetSafeHwnd(), IDC_DV_PAL));
    set(DVX_SMART_COPY, m_smartRender != 0);
    set(DVX_WHOLE_SEGMENTS, m_references != 0);
    set(DVX_LOCKED_CONTENT, m_transfer != 0);
    set(DVX_VIDEO_ONLY, m_recordAudio == 0);
    EndDialog(IDOK);
}

bool RunDvExportDialog(uint32_t* flags) {
    DVExDlg dialog;
    return dialog.Run(flags) == IDOK;
}
