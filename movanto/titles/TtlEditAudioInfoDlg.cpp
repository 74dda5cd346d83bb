// The audio information dialog.
#include "titles/TtlEditAudioInfoDlg.h"

#include <win32/dialog.h>

namespace {

// Builds the dialog's template in memory and moves three texts and a check box between members and
// controls. The constructor copies the caller's texts and registers the template, so it exists
// before the dialog can be opened. DoDataExchange serves both directions: it loads the controls at
// the start and stores them back on saving.
constexpr char kSkinFile[] = "CEditAudioInfoDlg.ini";

void RegisterAudioInfoTemplate() {
    // The constructor comes through here for each dialog object, so a template already registered
    // is kept and not built again.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EDIT_AUDIO_INFO)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Édition des infos audio...";
    t.cx = 230;
    t.cy = 110;
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    t.AddItem("Static", "Titre :", WS_VISIBLE, -1, 8, 10, 40, 10);
    t.AddItem("Edit", "", edit, IDC_AUDIO_INFO_TITLE, 50, 8, 172, 14);
    t.AddItem("Static", "Album :", WS_VISIBLE, -1, 8, 28, 40, 10);
    t.AddItem("Edit", "", edit, IDC_AUDIO_INFO_ALBUM, 50, 26, 172, 14);
    t.AddItem("Static", "Artiste :", WS_VISIBLE, -1, 8, 46, 40, 10);
    t.AddItem("Edit", "", edit, IDC_AUDIO_INFO_ARTIST, 50, 44, 172, 14);
    t.AddItem("Button", "Appliquer les modifications au titre", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_AUDIO_INFO_APPLY, 8, 66, 214, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 90, 88, 64, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 158, 88, 64, 14);
    win32::RegisterDialogTemplate(IDD_EDIT_AUDIO_INFO, t);
}

void Exchange(CDataExchange* dx, int id, std::string& value) {
    // DDX_Text works on a CString, so the text passes through a temporary one. It is copied back
    // only when saving; while the controls are being loaded the member stays untouched.
    CString text(value.c_str());
    DDX_Text(dx, id, text);
    if (dx->m_bSaveAndValidate)
        value = text.str();
}

} // namespace

CEditAudioInfoDlg::CEditAudioInfoDlg(const std::string& title, const std::string& album, const std::string& artist,
                                     CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_EDIT_AUDIO_INFO, parent), m_title(title), m_album(album), m_artist(artist) {
    RegisterAudioInfoTemplate();
}

void CEditAudioInfoDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    Exchange(dx, IDC_AUDIO_INFO_TITLE, m_title);
    Exchange(dx, IDC_AUDIO_INFO_ALBUM, m_album);
    Exchange(dx, IDC_AUDIO_INFO_ARTIST, m_artist);
    DDX_Check(dx, IDC_AUDIO_INFO_APPLY, m_applyToTitle);
}

BOOL CEditAudioInfoDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The skin's look is optional here: without it the dialog works as it is.
    if (LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // TRUE leaves the first focus to Windows, which gives it to the first tab stop, here the title
    // edit.
    return TRUE;
}
