/*
 * Gathers the properties of a wave project or a media file as plain strings and shows them in a
 * modal dialog whose template is built in code. ShowWaveInfoDialog collects the texts first,
 * copies them into the dialog's members and then runs it; data exchange moves them into the
 * controls. The constructor registers the template, so it exists before the dialog is run.
 */
#include "views/WaveInfoDialog.h"

#include "RuViCore/CoreFile.h"
#include "audio/Riffsupp.h"
#include "model/records/BeatInfoRecord.h"
#include "model/records/ProjektInfo.h"

#include "win32/dialog.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>

namespace {

// A std::string must not be built from a null pointer, so missing texts become empty ones.
const char* Or(const char* text) {
    return text ? text : "";
}

} // namespace

// A project takes precedence: the path is then only shown, the file is not opened, and format and
// length stay empty. The name field is not filled from either source.
WaveInfoFields CollectWaveInfo(ProjektInfo* w, const char* path) {
    WaveInfoFields f;
    f.path = Or(path);
    if (w) {
        double tempo = GetBeatInfoRecordValue(&w->pi_BeatInfo, 0);
        // Written as a negation so that a NaN falls back to the project's own tempo as well as
        // zero and negative values.
        if (!(tempo > 0.0))
            tempo = w->pi_BPM;
        char text[32];
        // Padded to six characters: 120 gives "120.00" and 98.5 gives " 98.50". The text is never
        // empty, so a project's tempo does not turn into dashes below.
        std::snprintf(text, sizeof text, "%6.2f", tempo);
        f.tempo = text;
        f.comment = Or(w->pi_InfoComment);
        f.copyright = Or(w->pi_InfoCopyright);
        f.software = Or(w->pi_InfoSoftware);
        // The length is bounded by the size of the field, so a key text that fills it without a
        // terminator is still read correctly.
        f.key.assign(w->pi_BeatInfo.bi_KeyText, strnlen(w->pi_BeatInfo.bi_KeyText, sizeof w->pi_BeatInfo.bi_KeyText));
    } else if (path && *path) {
        if (HMMIO file = CoreFileOpen(path, MMIO_READ, 0)) {
            WaveInfoTexts texts;
            if (FillWaveInfoTexts(&texts, file)) {
                f.format = texts.format;
                f.length = texts.length;
                f.copyright = texts.copyright;
                f.software = texts.software;
                f.key = texts.key;
                f.tempo = texts.tempo;
                // The name of the file is shown as its comment.
                f.comment = texts.name;
            }
            // Closed whether or not the texts could be read; a failed open never gets here.
            CoreFileClose(file);
        }
    }
    // Path, comment, name, format and length are not in this list and may stay empty.
    for (std::string* text : {&f.key, &f.tempo, &f.copyright, &f.software})
        if (text->empty())
            *text = "---";
    return f;
}

void RegisterWaveInfoTemplate() {
    // Every construction of the dialog comes through here, so a template that is already
    // registered is kept.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_WAVE_INFO)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Propriétés du fichier";
    t.cx = 300;
    t.cy = 160;
    struct Row {
        const char* label;
        int id;
        const char* text;
    };
    // The texts are placeholders that the first data exchange replaces. The array size and the
    // loop bound below must change together.
    static const Row kRows[8] = {{"Fichier :", IDC_WAVE_INFO_PATH, "Chemin"},
                                 {"Durée :", IDC_WAVE_INFO_LENGTH, "0 s"},
                                 {"Format :", IDC_WAVE_INFO_FORMAT, "44100 Hertz, 16 bits, stéréo"},
                                 {"Tempo :", IDC_WAVE_INFO_TEMPO, "120"},
                                 {"Tonalité :", IDC_WAVE_INFO_KEY, "Harmonie"},
                                 {"Commentaire :", IDC_WAVE_INFO_COMMENT, "Commentaire"},
                                 {"Logiciel :", IDC_WAVE_INFO_SOFTWARE, "Logiciel"},
                                 {"Copyright :", IDC_WAVE_INFO_COPYRIGHT, "Copyright"}};
    for (int i = 0; i < 8; ++i) {
        // Rows are 15 dialog units apart: the first is at 8 and the eighth at 113, which leaves
        // room for the name field at 128 and the button at 140.
        const short y = static_cast<short>(8 + i * 15);
        t.AddItem("Static", kRows[i].label, WS_VISIBLE, -1, 8, y, 70, 10);
        t.AddItem("Static", kRows[i].text, WS_VISIBLE | SS_LEFTNOWORDWRAP, kRows[i].id, 80, y, 212, 10);
    }
    // Created without WS_VISIBLE, so it is not seen, but it must exist: DoDataExchange binds
    // m_name to this id, and DDX_Text fails on a missing control.
    t.AddItem("Static", "Nom (toujours vide)", 0, IDC_WAVE_INFO_NAME, 70, 128, 100, 10);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 240, 140, 52, 14);
    win32::RegisterDialogTemplate(IDD_WAVE_INFO, t);
}

BEGIN_MESSAGE_MAP(CWaveInfo, CDialog)
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CWaveInfo::CWaveInfo(CWnd* parent) : CDialog(IDD_WAVE_INFO, parent) {
    RegisterWaveInfoTemplate();
}

// Runs in both directions: members to controls when the dialog opens, and controls to members when
// OK is pressed.
void CWaveInfo::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_WAVE_INFO_PATH, m_path);
    DDX_Text(dx, IDC_WAVE_INFO_COPYRIGHT, m_copyright);
    DDX_Text(dx, IDC_WAVE_INFO_SOFTWARE, m_software);
    DDX_Text(dx, IDC_WAVE_INFO_COMMENT, m_comment);
    DDX_Text(dx, IDC_WAVE_INFO_NAME, m_name);
    DDX_Text(dx, IDC_WAVE_INFO_KEY, m_key);
    DDX_Text(dx, IDC_WAVE_INFO_TEMPO, m_tempo);
    DDX_Text(dx, IDC_WAVE_INFO_FORMAT, m_format);
    DDX_Text(dx, IDC_WAVE_INFO_LENGTH, m_length);
}

void CWaveInfo::OnRButtonUp(UINT flags, CPoint point) {
    CDialog::OnRButtonUp(flags, point);
    // Ends with the same result as the OK button but without going through OnOK, so the controls
    // are not read back into the members.
    EndDialog(IDOK);
}

INT_PTR ShowWaveInfoDialog(ProjektInfo* waveProject, const char* path, int, int) {
    const WaveInfoFields f = CollectWaveInfo(waveProject, path);
    CWaveInfo dialog(AfxGetMainWnd());
    // The members must be set before DoModal, because the dialog's initialisation copies them into
    // the controls.
    dialog.m_path = f.path.c_str();
    dialog.m_copyright = f.copyright.c_str();
    dialog.m_software = f.software.c_str();
    dialog.m_comment = f.comment.c_str();
    dialog.m_name = f.name.c_str();
    dialog.m_key = f.key.c_str();
    dialog.m_tempo = f.tempo.c_str();
    dialog.m_format = f.format.c_str();
    dialog.m_length = f.length.c_str();
    return dialog.DoModal();
}
