// The composer's dialog.
#include "wizards/composer/ComposerDialog.h"

#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"
#include "wizards/composer/ComposerStyles.h"

#include <win32/dialog.h>

#include <cstdio>
#include <string>

namespace {

CEmotionControlDlg* g_composer = nullptr; // GUI thread only

// Shown under the buttons that wait for the rendering of the style's loops.
const char kWaiting[] = "La création de la musique n'est pas encore disponible : "
                        "les styles sont listés, rien n'est modifié dans l'arrangement.";

void SetText(HWND dialog, int id, UINT stringId) {
    if (HWND item = ::GetDlgItem(dialog, id))
        ::SetWindowTextA(item, LoadResStringDefault(stringId, ""));
}

} // namespace

BEGIN_MESSAGE_MAP(CEmotionControlDlg, CWOXRuvi_BeautyDialog)
ON_CBN_SELCHANGE(IDC_ECA_STYLES, &CEmotionControlDlg::OnStyleChanged)
END_MESSAGE_MAP()

CEmotionControlDlg::CEmotionControlDlg(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_COMPOSER, parent), m_arrangement(arrangement) {}

CEmotionControlDlg::~CEmotionControlDlg() {
    FreeStyles(m_styles);
    if (g_composer == this)
        g_composer = nullptr;
}

void CEmotionControlDlg::RegisterTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.caption = "Cadenzo";
    t.cx = 300;
    t.cy = 230;
    t.AddItem("Static", "1 Sélectionnez un style", WS_VISIBLE, -1, 8, 6, 140, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_ECA_STYLES, 8, 18,
              140, 120);
    t.AddItem("Static", "2 Ambiances", WS_VISIBLE, -1, 8, 36, 140, 10);
    t.AddItem("ListBox", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL, IDC_ECA_EMOTIONS,
              8, 48, 140, 70);
    t.AddItem("Button", "automatique", WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX, IDC_ECA_AUTO_PREVIEW, 8,
              122, 70, 12);
    t.AddItem("Button", "Préécouter", WS_VISIBLE | WS_DISABLED, IDC_ECA_PREVIEW, 86, 120, 62, 14);
    t.AddItem("Button", "Ajouter une ambiance", WS_VISIBLE | WS_DISABLED, IDC_ECA_ADD_EMOTION, 156, 18, 136,
              14);
    t.AddItem("Button", "Suppr. une ambiance", WS_VISIBLE | WS_DISABLED, IDC_ECA_REMOVE_EMOTION, 156, 36, 136,
              14);
    t.AddItem("Button", "Appliquer uniquement entre les marqueurs de début et de fin",
              WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_BETWEEN_MARKERS, 156, 54,
              136, 20);
    t.AddItem("Button", "Varier uniquement l'ambiance sélectionnée", BS_AUTOCHECKBOX | BS_MULTILINE,
              IDC_ECA_VARY_SELECTED, 156, 76, 136, 20);
    t.AddItem("Button", "Ajustement automatiquement des segments",
              WS_VISIBLE | WS_DISABLED | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_AUTO_ADJUST, 156, 98, 136,
              20);
    t.AddItem("Button", "Appliquer style (aperçu)", WS_VISIBLE | WS_DISABLED | BS_DEFPUSHBUTTON,
              IDC_ECA_CREATE, 156, 120, 136, 14);
    t.AddItem("Static", "00:00:00:00", WS_VISIBLE, IDC_ECA_POS_TEXT, 8, 140, 80, 10);
    t.AddItem("Static", kWaiting, WS_VISIBLE, IDC_ECA_WAITING, 8, 156, 284, 40);
    t.AddItem("Button", "Appliquer", WS_VISIBLE | WS_DISABLED, IDOK, 128, 208, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 184, 208, 50, 14);
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_DISABLED, 57670, 240, 208, 50, 14);
    win32::RegisterDialogTemplate(IDD_COMPOSER, t);
}

BOOL CEmotionControlDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    m_languageIndex = StyleLanguageIndexOf(1036);
    SetText(m_hWnd, IDC_ECA_CREATE, 6033);
    if (HWND box = ::GetDlgItem(m_hWnd, IDC_ECA_AUTO_ADJUST))
        ::SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    FillStyleList();
    return TRUE;
}

void CEmotionControlDlg::FillStyleList() {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    if (!combo)
        return;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    FreeStyles(m_styles);
    char root[MAX_PATH] = {};
    GetComposerStyleRoot(root, sizeof root);
    ScanStyleFolder(root, m_languageIndex, m_styles);
    if (m_styles.empty())
        std::fprintf(stderr, "Didn't found any Styles in directory %s\n", root);
    for (const SStyleInfo* s : m_styles)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->name));
    // The online shop entry waits for the catalogue's suggestion; it is not offered yet.
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
    if (!m_styles.empty()) {
        OnStyleChanged();
        return;
    }
    // The loader hands back one buffer: the button's text is copied before the message is read.
    const std::string button = LoadResStringDefault(1633, "Continuer");
    const std::string question = LoadResStringDefault(6572, "%s");
    char text[1024];
    std::snprintf(text, sizeof text, question.c_str(), button.c_str());
    if (HWND waiting = ::GetDlgItem(m_hWnd, IDC_ECA_WAITING))
        ::SetWindowTextA(waiting, text);
}

void CEmotionControlDlg::OnStyleChanged() {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    if (!combo || !list)
        return;
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const LRESULT selection = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selection < 0 || selection >= static_cast<LRESULT>(m_styles.size()))
        return;
    const SStyleInfo* style = m_styles[static_cast<size_t>(selection)];
    for (const auto& emotion : style->emotions)
        if (emotion.local[0])
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(emotion.local));
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// Nothing can be kept yet: "Appliquer" is greyed and acts as "Annuler" if it is reached anyway.
void CEmotionControlDlg::OnOK() {
    OnCancel();
}

void CEmotionControlDlg::OnCancel() {
    DestroyWindow();
}

void CEmotionControlDlg::PostNcDestroy() {
    CWOXRuvi_BeautyDialog::PostNcDestroy();
    delete this;
}

// A project freed while the composer is open on it takes the dialog with it.
static void ForgetComposerProject(ProjektInfo* project) {
    CloseComposerForProject(project);
}

bool OpenComposer(ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    AddProjektFreedHook(&ForgetComposerProject);
    if (IsComposerOpen()) {
        if (g_composer->GetSafeHwnd())
            g_composer->SetForegroundWindow();
        return false;
    }
    CEmotionControlDlg::RegisterTemplate();
    auto* dialog = new CEmotionControlDlg(arrangement, AfxGetMainWnd());
    if (!dialog->CreateModeless(IDD_COMPOSER, AfxGetMainWnd())) {
        if (dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        else
            delete dialog;
        return false;
    }
    g_composer = dialog;
    dialog->ShowWindow(SW_SHOW);
    return false;
}

bool IsComposerOpen() {
    return g_composer != nullptr;
}

CEmotionControlDlg* GetComposerDialog() {
    return g_composer;
}

void CloseComposer() {
    if (CEmotionControlDlg* dialog = g_composer) {
        g_composer = nullptr;
        if (dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        else
            delete dialog;
    }
}

bool CloseComposerForProject(ProjektInfo* project) {
    const CEmotionControlDlg* open = GetComposerDialog();
    if (!open || open->Arrangement() != project)
        return false;
    CloseComposer();
    return true;
}
