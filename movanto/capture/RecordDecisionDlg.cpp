/*
 * Asks the user for a recording source or a disc copy mode and starts the matching function by
 * sending a WM_COMMAND to the main window. Each dialog turns a button click into a small choice
 * number, stores it in the settings when it closes with OK, and leaves it to the calling function
 * to translate the number into a command id. The dialog templates are built in code and registered
 * by the constructors, so they exist before DoModal needs them. Cancelling sends no command.
 */
#include "capture/RecordDecisionDlg.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include "win32/dialog.h"

namespace {

const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD kText = SS_LEFT | WS_VISIBLE;

} // namespace

// The choice numbers are compared as whole values and cannot be combined. A number without a case
// gives 0, which ChooseRecordingSource takes as nothing to start.
UINT RecordChoiceCommand(int32_t choice) {
    switch (choice) {
    case 1:
        return 33405;
    case 2:
        return 33311;
    case 8:
        return 33192;
    case 16:
        return 34175;
    case 32:
        return 33419;
    case 64:
        return 34377;
    case 128:
        return 35093;
    case 512:
        return 35298;
    default:
        return 0;
    }
}

// Choice 1 has no case of its own and falls to the default, so this function gives a usable
// command for any number.
UINT CopyChoiceCommand(int32_t choice) {
    switch (choice) {
    case 2:
        return 34180;
    case 3:
        return 33405;
    default:
        return 34179;
    }
}

// Maps a button to its choice number. -1 means that the control is not a source button, and
// OnCommand then passes the message on to the base class.
int32_t RecordChoiceOfButton(int id, int32_t before, bool analogueAlternative) {
    switch (id) {
    case IDC_RECDEC_ANALOG:
        return analogueAlternative ? 256 : 1;
    case IDC_RECDEC_DIGITAL:
        // The digital button keeps a more specific digital choice made earlier. With 32 before it
        // stays 32 and starts command 33419; with 1 before it becomes 2 and starts 33311.
        return before == 32 || before == 128 ? before : 2;
    case IDC_RECDEC_AUDIO:
        return 8;
    case IDC_RECDEC_CLOSE_AUDIO:
        return 16;
    case IDC_RECDEC_DV_MPEG:
        return 32;
    case IDC_RECDEC_PLAYOUT:
        return 64;
    case IDC_RECDEC_HDV:
        return 128;
    case IDC_RECDEC_SCREENCAP:
        return 512;
    default:
        return -1;
    }
}

// Each template is registered only if none is found under its id, so calling this from every
// constructor is harmless and a template that already exists takes precedence.
void RegisterDecisionDialogTemplates() {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_RECORD_DECISION))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 330;
        t.cy = 150;
        t.caption = "Sélection de la source d'enregistrement";
        t.AddItem("Static", t.caption, kText, 4284, 7, 4, 300, 10);
        struct Column {
            int button;
            const char* text;
            int description;
            UINT descriptionText;
        } columns[] = {
            {IDC_RECDEC_ANALOG, "Vid. analogique", 1057, 1787},
            {IDC_RECDEC_DIGITAL, "Vid. numérique", 1058, 1786},
            {IDC_RECDEC_AUDIO, "Audio", 1056, 1788},
            {IDC_RECDEC_SCREENCAP, "Écran", 1063, 8151},
        };
        for (int i = 0; i < 4; ++i) {
            // The four columns start at 7, 87, 167 and 247 dialog units. The last one ends at 323,
            // inside the width of 330, so a fifth column would need a wider dialog.
            const short x = static_cast<short>(7 + 80 * i);
            t.AddItem("Button", columns[i].text, kButton, columns[i].button, x, 20, 76, 16);
            t.AddItem("Static", LoadResText(columns[i].descriptionText), kText, columns[i].description, x, 40,
                      76, 50);
        }
        // Created without WS_VISIBLE, so it stays hidden until something shows it. It sits below
        // the digital column, at the same x of 87.
        t.AddItem("Button", "DV au format MPEG", BS_PUSHBUTTON | WS_TABSTOP, IDC_RECDEC_DV_MPEG, 87, 94, 76,
                  14);
        t.AddItem("Button", "Enregistrer DV au format MPEG", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
                  IDC_RECDEC_DV_MPEG_CHECK, 7, 110, 200, 10);
        t.AddItem("Button", "Quitter", kButton, IDCANCEL, 266, 128, 57, 14);
        win32::RegisterDialogTemplate(IDD_RECORD_DECISION, t);
    }
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_COPY_DECISION))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 260;
        t.cy = 130;
        t.caption = "Assistant de copie de disque";
        t.AddItem("Static", t.caption, kText, 4284, 7, 4, 240, 10);
        struct Column {
            int button;
            UINT text;
            int description;
            UINT descriptionText;
        } columns[] = {
            {IDC_COPYDEC_COPY, 5738, 2283, 2286},
            {IDC_COPYDEC_SHRINK, 5739, 2284, 2287},
            {IDC_COPYDEC_ANALOG, 5740, 5736, 5737},
        };
        for (int i = 0; i < 3; ++i) {
            // Columns start at 7, 91 and 175; the last ends at 253 of 260 units.
            const short x = static_cast<short>(7 + 84 * i);
            t.AddItem("Button", LoadResText(columns[i].text), kButton, columns[i].button, x, 20, 78, 16);
            t.AddItem("Static", LoadResText(columns[i].descriptionText), kText, columns[i].description, x, 40,
                      78, 60);
        }
        t.AddItem("Button", "Quitter", kButton, IDCANCEL, 196, 108, 57, 14);
        win32::RegisterDialogTemplate(IDD_COPY_DECISION, t);
    }
}

// ---- The source choice ----

CRecordDecisionDlg::CRecordDecisionDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_RECORD_DECISION, parent) {
    RegisterDecisionDialogTemplates();
}

BOOL CRecordDecisionDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!AfxGetMainWnd())
        return FALSE;
    if (LoadDialogDescription("CRecordDecisionDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // The stored choice is loaded before any click, because the digital button looks at it to
    // decide whether 32 or 128 is kept. Only 32 ticks the box.
    m_choice = CAppServices::ReadSettingInt("AudioVideo Record", "RecMode", 0);
    SafeCheckDlgButton(this, IDC_RECDEC_DV_MPEG_CHECK, m_choice == 32);
    // Hides these controls where the dialog has them; an id that is not present is passed over.
    for (int id : {6351, 6421, 6420, 1251})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(SW_HIDE);
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

BOOL CRecordDecisionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        // The check box changes the choice but leaves the dialog open. Ticking it and then
        // pressing the digital button gives 32; clearing it gives 2, whatever the choice was
        // before.
        if (id == IDC_RECDEC_DV_MPEG_CHECK) {
            m_choice = SafeIsDlgButtonChecked(this, IDC_RECDEC_DV_MPEG_CHECK) ? 32 : 2;
            return TRUE;
        }
        const bool alternative = SafeIsDlgButtonChecked(this, IDC_RECDEC_ANALOG_ALT) != 0;
        const int32_t choice = RecordChoiceOfButton(id, m_choice, alternative);
        // The choice must be set before OnOK, which writes it to the settings.
        if (choice >= 0) {
            m_choice = choice;
            OnOK();
            return TRUE;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// The choice is a member of the dialog object, so it can still be read after the base class has
// closed the window. A cancelled dialog does not come through here and leaves the stored value as
// it was.
void CRecordDecisionDlg::OnOK() {
    CWOXRuvi_BeautyDialog::OnOK();
    CAppServices::WriteSettingInt("AudioVideo Record", "RecMode", m_choice);
}

void ChooseRecordingSource() {
    CRecordDecisionDlg dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    const UINT command = RecordChoiceCommand(dialog.Choice());
    CWnd* main = AfxGetMainWnd();
    // The main window is fetched anew after the dialog and may be missing or have no handle, in
    // which case the choice is just logged.
    if (!command || !main || !main->GetSafeHwnd()) {
        GlobalLogPrintfOwnLevel("recording source %d starts nothing", static_cast<int>(dialog.Choice()));
        return;
    }
    // SendMessage returns only when the main window has handled the command, so the dialog object
    // lives until then, though its window is already closed.
    main->SendMessage(WM_COMMAND, command, 0);
}

// ---- The copy choice ----

CCopyDecisionDlg::CCopyDecisionDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_COPY_DECISION, parent) {
    RegisterDecisionDialogTemplates();
}

BOOL CCopyDecisionDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!AfxGetMainWnd())
        return FALSE;
    if (LoadDialogDescription("CCopyDecisionDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // The captions are set after the dialog description has been loaded, so these texts are the
    // ones that remain.
    SafeSetDlgItemText(this, IDC_COPYDEC_COPY, LoadResText(5738).c_str());
    SafeSetDlgItemText(this, IDC_COPYDEC_SHRINK, LoadResText(5739).c_str());
    SafeSetDlgItemText(this, IDC_COPYDEC_ANALOG, LoadResText(5740).c_str());
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

// This handler and the next two set the number first and close second, since OnOK stores it. The
// numbers 1, 2 and 3 lead to the commands 34179, 34180 and 33405.
void CCopyDecisionDlg::ChooseCopy() {
    m_choice = 1;
    OnOK();
}
void CCopyDecisionDlg::ChooseShrink() {
    m_choice = 2;
    OnOK();
}
void CCopyDecisionDlg::ChooseAnalogueCopy() {
    m_choice = 3;
    OnOK();
}

// Only clicks on the three choice buttons are handled here; everything else, Cancel included, goes
// to the base class.
BOOL CCopyDecisionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam)) {
        case IDC_COPYDEC_COPY:
            ChooseCopy();
            return TRUE;
        case IDC_COPYDEC_SHRINK:
            ChooseShrink();
            return TRUE;
        case IDC_COPYDEC_ANALOG:
            ChooseAnalogueCopy();
            return TRUE;
        default:
            break;
        }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CCopyDecisionDlg::OnOK() {
    CWOXRuvi_BeautyDialog::OnOK();
    CAppServices::WriteSettingInt("Disc", "CopyMode", m_choice);
}

void ChooseDiscCopyMode() {
    CCopyDecisionDlg dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    // The command needs no test for 0, because CopyChoiceCommand has none to give. Choice 3 sends
    // 33405, the command that recording choice 1 also starts.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        main->SendMessage(WM_COMMAND, CopyChoiceCommand(dialog.Choice()), 0);
}
