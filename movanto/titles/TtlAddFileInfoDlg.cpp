// The file-information dialog.
#include "titles/TtlAddFileInfoDlg.h"

#include "titles/TitleFiles.h"
#include "titles/TtlEditAudioInfoDlg.h"

#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSkinFile[] = "CTtlAddFileInfoDlg.ini";
constexpr struct {
    int control;
    uint32_t bit;
    const char* text;
} kFields[] = {{IDC_TTL_INFO_TITLE, TTL_INFO_TITLE, "Titre du morceau de musique"},
               {IDC_TTL_INFO_ARTIST, TTL_INFO_ARTIST, "Artiste"},
               {IDC_TTL_INFO_ALBUM, TTL_INFO_ALBUM, "Album"}};

void RegisterFileInfoTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_TTL_ADD_FILE_INFO)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Ajout d'infos de fichier...";
    t.cx = 230;
    t.cy = 120;
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_TTL_INFO_SOURCES, 8, 8,
              214, 80);
    for (int i = 0; i < 3; ++i)
        t.AddItem("Button", kFields[i].text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kFields[i].control, 8,
                  static_cast<short>(28 + i * 14), 214, 12);
    t.AddItem("Button", "Afficher/éditer les infos avancées", WS_VISIBLE | WS_TABSTOP, IDC_TTL_INFO_ADVANCED, 8, 74,
              214, 14);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 90, 98, 64, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 158, 98, 64, 14);
    win32::RegisterDialogTemplate(IDD_TTL_ADD_FILE_INFO, t);
}

bool HasInfo(PlayListEntry* o) {
    char** texts = GetObjectTagTexts(o);
    return texts && ((texts[0] && *texts[0]) || (texts[1] && *texts[1]) || (texts[2] && *texts[2]));
}

std::string FileNameOf(const PlayListEntry* o) {
    const char* path = o->ple_SourceFileName[0] ? o->ple_SourceFileName : o->ple_Name;
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* name = std::max(slash, back);
    return name ? name + 1 : path;
}

} // namespace

namespace ttl {

std::string BuildAudioInfoText(const char* album, const char* artist, const char* title, uint32_t mask) {
    std::string text;
    if ((mask & TTL_INFO_TITLE) && title && *title)
        text = title;
    if ((mask & TTL_INFO_ARTIST) && artist && *artist)
        text += std::string("\n") + "Artiste: " + artist;
    if ((mask & TTL_INFO_ALBUM) && album && *album)
        text += std::string("\n") + "Album: " + album;
    return text;
}

bool IsAudioInfoCandidate(ProjektInfo* a, PlayListEntry* title, PlayListEntry* o, bool overlap) {
    if (!a || !title || !o || o == title || !o->ple_Sample || !(o->ple_Sample->si_Flags & SI_AUDIO_MASK))
        return false;
    if (FindTrackOfObjectIn(a, o) == FindTrackOfObjectIn(a, title) || !HasInfo(o) || GetVideoOfAudioObject(a, o))
        return false;
    if (title->ple_LinkId && o->ple_LinkId == title->ple_LinkId)
        return false;
    return !overlap || (o->ple_StartZeit < title->ple_EndZeit && o->ple_EndZeit > title->ple_StartZeit);
}

std::vector<PlayListEntry*> FindAudioInfoCandidates(ProjektInfo* a, PlayListEntry* title) {
    std::vector<PlayListEntry*> found;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsAudioInfoCandidate(a, title, o, true))
                found.push_back(o);
    return found;
}

} // namespace ttl

CTtlAddFileInfoDlg::CTtlAddFileInfoDlg(ProjektInfo* arrangement, PlayListEntry* title, HWND edit)
    : CWOXRuvi_BeautyDialog(IDD_TTL_ADD_FILE_INFO, nullptr), m_arrangement(arrangement), m_title(title), m_edit(edit) {
    RegisterFileInfoTemplate();
}

BOOL CTtlAddFileInfoDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TTL_FILE_LIST", IDC_TTL_INFO_SOURCES);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) || !SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption"))
        return TRUE;
    if (!m_arrangement || !m_title || !m_edit)
        return TRUE;
    m_candidates = ttl::FindAudioInfoCandidates(m_arrangement, m_title);
    for (PlayListEntry* o : m_candidates)
        SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FileNameOf(o).c_str()));
    if (!m_candidates.empty()) {
        SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_SETCURSEL, 0, 0);
        m_source = m_candidates[0];
    }
    UpdateControls();
    return TRUE;
}

void CTtlAddFileInfoDlg::UpdateControls() {
    char** texts = m_source ? GetObjectTagTexts(m_source) : nullptr;
    const char* values[3] = {texts ? texts[2] : nullptr, texts ? texts[1] : nullptr, texts ? texts[0] : nullptr};
    if (CWnd* advanced = GetDlgItem(IDC_TTL_INFO_ADVANCED))
        advanced->EnableWindow(m_source != nullptr);
    for (int i = 0; i < 3; ++i) {
        CWnd* box = GetDlgItem(kFields[i].control);
        if (!box)
            continue;
        const bool held = values[i] && *values[i];
        box->EnableWindow(held);
        CheckDlgButton(kFields[i].control, held ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL CTtlAddFileInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == IDC_TTL_INFO_SOURCES && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_GETCURSEL, 0, 0);
        m_source = at >= 0 && static_cast<size_t>(at) < m_candidates.size() ? m_candidates[static_cast<size_t>(at)]
                                                                          : nullptr;
        UpdateControls();
        return TRUE;
    }
    if (id == IDC_TTL_INFO_ADVANCED && HIWORD(wParam) == BN_CLICKED) {
        char** texts = m_source ? GetObjectTagTexts(m_source) : nullptr;
        if (!texts)
            return TRUE;
        const auto text = [](const char* t) { return std::string(t ? t : ""); };
        CEditAudioInfoDlg dialog(text(texts[2]), text(texts[0]), text(texts[1]));
        if (dialog.DoModal() == IDOK) {
            ReplaceObjectTagTexts(m_source, dialog.m_album.c_str(), dialog.m_artist.c_str(), dialog.m_title.c_str());
            UpdateControls();
        }
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CTtlAddFileInfoDlg::OnOK() {
    uint32_t mask = 0;
    for (const auto& f : kFields)
        if (IsDlgButtonChecked(f.control) == BST_CHECKED)
            mask |= f.bit;
    if (m_source && mask && m_title && m_edit) {
        // On the music: its start and its length.
        const int32_t length = m_source->ple_EndZeit - m_source->ple_StartZeit;
        m_title->ple_StartZeit = m_source->ple_StartZeit;
        m_title->ple_EndZeit = m_source->ple_StartZeit + length;
        m_title->ple_EndSample = m_title->ple_StartSample + length;
        char** texts = GetObjectTagTexts(m_source);
        const std::string text = ttl::BuildAudioInfoText(texts[0], texts[1], texts[2], mask);
        ReplaceTitleText(m_edit, text.c_str(), true);
    }
    CWOXRuvi_BeautyDialog::OnOK();
}
