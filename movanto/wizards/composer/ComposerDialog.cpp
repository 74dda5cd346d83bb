// The composer's dialog.
#include "wizards/composer/ComposerDialog.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "wizards/composer/ComposerBridge.h"
#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerRecords.h"
#include "model/ProjektConstruction.h"
#include "wizards/composer/ComposerStyles.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

CEmotionControlDlg* g_composer = nullptr; // GUI thread only

constexpr int kEmotionMax = 6;

// Video, picture, title or video-effect objects: cuts the music's beats can take.
bool HasVisualObjects(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & 0x16010u))
                return true;
    return false;
}

void SetText(HWND dialog, int id, UINT stringId) {
    if (HWND item = ::GetDlgItem(dialog, id))
        ::SetWindowTextA(item, LoadResStringDefault(stringId, ""));
}

} // namespace

BEGIN_MESSAGE_MAP(CEmotionControlDlg, CWOXRuvi_BeautyDialog)
ON_CBN_SELCHANGE(IDC_ECA_STYLES, &CEmotionControlDlg::OnStyleChanged)
ON_BN_CLICKED(IDC_ECA_ADD_EMOTION, &CEmotionControlDlg::OnAddEmotion)
ON_BN_CLICKED(IDC_ECA_REMOVE_EMOTION, &CEmotionControlDlg::OnRemoveEmotion)
ON_BN_CLICKED(IDC_ECA_CREATE, &CEmotionControlDlg::OnCreate)
ON_BN_CLICKED(IDC_ECA_PREVIEW, &CEmotionControlDlg::OnPreview)
ON_BN_CLICKED(IDC_ECA_AUTO_PREVIEW, &CEmotionControlDlg::OnAutoPreview)
ON_LBN_SELCHANGE(IDC_ECA_EMOTIONS, &CEmotionControlDlg::OnEmotionChanged)
ON_BN_CLICKED(IDC_ECA_BETWEEN_MARKERS, &CEmotionControlDlg::OnBetweenMarkers)
ON_BN_CLICKED(IDC_ECA_VARY_SELECTED, &CEmotionControlDlg::OnVarySelected)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEmotionControlDlg::CEmotionControlDlg(ProjektInfo* arrangement, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_COMPOSER, parent), m_arrangement(arrangement) {
    m_bridge = new CECAWrapper(arrangement);
    GetComposerEngine()->AttachBridge(m_bridge, m_bridge);
}

CEmotionControlDlg::~CEmotionControlDlg() {
    // The engine first: it closes the style arrangement through the bridge.
    DestroyComposerEngine();
    delete m_bridge;
    m_bridge = nullptr;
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
    t.AddItem("Button", "automatique", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ECA_AUTO_PREVIEW, 8,
              122, 70, 12);
    t.AddItem("Button", "Préécouter", WS_VISIBLE | WS_TABSTOP, IDC_ECA_PREVIEW, 86, 120, 62, 14);
    t.AddItem("Button", "Ajouter une ambiance", WS_VISIBLE | WS_TABSTOP, IDC_ECA_ADD_EMOTION, 156, 18, 136,
              14);
    t.AddItem("Button", "Suppr. une ambiance", WS_VISIBLE | WS_TABSTOP, IDC_ECA_REMOVE_EMOTION, 156, 36, 136,
              14);
    t.AddItem("Button", "Appliquer uniquement entre les marqueurs de début et de fin",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_BETWEEN_MARKERS, 156, 54, 136,
              20);
    t.AddItem("Button", "Varier uniquement l'ambiance sélectionnée", BS_AUTOCHECKBOX | BS_MULTILINE,
              IDC_ECA_VARY_SELECTED, 156, 76, 136, 20);
    t.AddItem("Button", "Ajustement automatiquement des segments",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, IDC_ECA_AUTO_ADJUST, 156, 98, 136,
              20);
    t.AddItem("Button", "Appliquer style (aperçu)", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
              IDC_ECA_CREATE, 156, 120, 136, 14);
    t.AddItem("Static", "00:00:00:00", WS_VISIBLE, IDC_ECA_POS_TEXT, 8, 140, 80, 10);
    t.AddItem("Static", "", WS_VISIBLE, IDC_ECA_WAITING, 8, 156, 284, 40);
    t.AddItem("Button", "Appliquer", WS_VISIBLE | WS_TABSTOP, IDOK, 128, 208, 50, 14);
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
    ApplySelectedStyle();
    StopPreviewIfPlaying();
    if (m_autoPreview)
        OnPreview();
    SetText(m_hWnd, IDC_ECA_CREATE, 6033);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::ShowWindow(vary, SW_HIDE);
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

const SStyleInfo* CEmotionControlDlg::ChosenStyle() const {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ECA_STYLES);
    if (!combo || m_styles.empty())
        return nullptr;
    const LRESULT selection = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selection < 0)
        return nullptr;
    return m_styles[std::min(static_cast<size_t>(selection), m_styles.size() - 1)];
}

int CEmotionControlDlg::SelectedEmotion() const {
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    return list ? static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
}

bool CEmotionControlDlg::HasEmotions() const {
    CECAEngine* engine = GetComposerEngine();
    return engine && !engine->Style().emotions.IsEmpty();
}

void CEmotionControlDlg::ApplySelectedStyle() {
    const SStyleInfo* info = ChosenStyle();
    CECAEngine* engine = GetComposerEngine();
    if (!info || !engine)
        return;
    SECAStyle record;
    record.tempo = info->tempo;
    CopyField(record.name, info->name);
    int16_t rank = 0;
    for (const auto& emotion : info->emotions) {
        if (!emotion.base[0])
            continue;
        auto* e = new SECAEmotion;
        e->index = rank++;
        CopyField(e->name, emotion.base);
        CopyField(e->caption, emotion.local[0] ? emotion.local : emotion.base);
        record.emotions.AddTail(e);
    }
    engine->SelectStyle(&record, info->vipPath);
    CStringArray names;
    for (POSITION pos = engine->Style().emotions.GetHeadPosition(); pos;)
        names.Add(CString(engine->Style().emotions.GetNext(pos)->caption));
    if (m_bridge)
        m_bridge->SetEmotionNames(names);
}

void CEmotionControlDlg::StopPreviewIfPlaying() {
    if (!m_previewPlaying)
        return;
    if (m_bridge)
        m_bridge->StopPreview();
    m_previewPlaying = false;
    SetText(m_hWnd, IDC_ECA_PREVIEW, 1974);
}

void CEmotionControlDlg::UpdateRange() {
    if (!m_arrangement)
        return;
    const bool between = ::IsDlgButtonChecked(m_hWnd, IDC_ECA_BETWEEN_MARKERS) == BST_CHECKED;
    if (between) {
        m_rangeStart = std::max(0, GetRangeStartPos(m_arrangement));
        m_rangeEnd = std::max(0, GetRangeEndPos(m_arrangement));
    } else {
        m_rangeStart = 0;
        m_rangeEnd = GetEndOfLastObject(m_arrangement, 1);
    }
}

void CEmotionControlDlg::EmotionLimits(int32_t* minimum, int32_t* maximum) const {
    *minimum = *maximum = -1;
    const SStyleInfo* info = ChosenStyle();
    const int e = SelectedEmotion();
    if (!info || e < 0 || e >= kEmotionMax)
        return;
    const double rate = m_arrangement ? m_arrangement->pi_Periods : 44100;
    const double tempo = info->tempo > 0 ? info->tempo : 90;
    auto samples = [&](int beats) {
        return beats > 0 ? static_cast<int32_t>(std::floor(60.0 / tempo * beats * rate + 0.5)) : -1;
    };
    *minimum = samples(info->limits[e].minBeats);
    *maximum = samples(info->limits[e].maxBeats);
}

void CEmotionControlDlg::OnAddEmotion() {
    m_emotionAdded = true;
    UpdateRange();
    if (!HasEmotions()) {
        ShowMessageByID(6029, MB_OK);
        return;
    }
    const int e = SelectedEmotion();
    if (e < 0) {
        AskQuestion(LoadResStringDefault(6032, ""), 2719, 1583, MB_ICONEXCLAMATION);
        return;
    }
    CECAEngine* engine = GetComposerEngine();
    CECAEmotionList& emotions = engine->Style().emotions;
    POSITION at = emotions.FindIndex(e);
    if (e < kEmotionMax && at && m_bridge) {
        SECAEmotion* emotion = emotions.GetAt(at);
        int32_t position = -1;
        m_bridge->CheckEmotionLength(ChosenStyle(), emotion, m_rangeStart, m_rangeEnd, position);
        m_bridge->AddEmotionMarker(emotion, m_rangeStart, m_rangeEnd, position);
    }
    HWND list = ::GetDlgItem(m_hWnd, IDC_ECA_EMOTIONS);
    const LRESULT count = list ? ::SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    if (count > 0)
        ::SendMessageA(list, LB_SETCURSEL, (e + 1) % count, 0);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::EnableWindow(vary, TRUE);
}

void CEmotionControlDlg::OnRemoveEmotion() {
    if (m_bridge)
        m_bridge->RemoveEmotionMarker(-1);
}

void CEmotionControlDlg::AutomaticPlacement() {
    if (!m_arrangement)
        return;
    UpdateRange();
    int32_t minimum, maximum;
    EmotionLimits(&minimum, &maximum);
    int64_t step = static_cast<int64_t>(90) * m_arrangement->pi_Periods;
    if (minimum > 0 && maximum > 0)
        step = std::clamp<int64_t>(step, minimum, std::max(minimum, maximum));
    if (step <= 0)
        return;
    for (int64_t p = m_rangeStart; p < m_rangeEnd; p += step) {
        MoveRangeStartMarker(m_arrangement, static_cast<int32_t>(p), -1, MCE_NO_LINKED);
        OnAddEmotion();
    }
}

void CEmotionControlDlg::OnCreate() {
    if (!HasEmotions()) {
        ShowMessageByID(6029, MB_OK);
        return;
    }
    if (!m_emotionAdded)
        AutomaticPlacement();
    if (m_bridge)
        m_bridge->ClearComposerTrack();
    CECAEngine* engine = GetComposerEngine();
    if (!engine || !engine->Compose())
        return;
    m_composed = true;
    SetText(m_hWnd, IDC_ECA_CREATE, 6034);
    if (HWND vary = ::GetDlgItem(m_hWnd, IDC_ECA_VARY_SELECTED))
        ::ShowWindow(vary, SW_SHOW);
}

void CEmotionControlDlg::OnPreview() {
    if (m_previewPlaying) {
        StopPreviewIfPlaying();
        return;
    }
    const SStyleInfo* info = ChosenStyle();
    int e = SelectedEmotion();
    if (!info || !m_bridge)
        return;
    if (e < 0 || e >= kEmotionMax)
        e = 0;
    const char* path = info->previews[e];
    if (!path[0])
        return;
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "File %s didn't found for preview\n", path);
        return;
    }
    m_bridge->StartPreview(path);
    m_previewPlaying = true;
    SetText(m_hWnd, IDC_ECA_PREVIEW, 1975);
}

void CEmotionControlDlg::OnAutoPreview() {
    m_autoPreview = ::IsDlgButtonChecked(m_hWnd, IDC_ECA_AUTO_PREVIEW) == BST_CHECKED;
    if (m_autoPreview)
        OnPreview();
}

void CEmotionControlDlg::OnEmotionChanged() {
    const int e = SelectedEmotion();
    if (!m_bridge || e < 0 || e > kEmotionMax)
        return;
    if (m_previewPlaying) {
        StopPreviewIfPlaying();
        OnPreview();
    } else if (m_autoPreview) {
        OnPreview();
    }
}

void CEmotionControlDlg::OnBetweenMarkers() {
    UpdateRange();
}

void CEmotionControlDlg::OnVarySelected() {
    if (m_bridge)
        m_bridge->SetVaryOnlySelected(::IsDlgButtonChecked(m_hWnd, IDC_ECA_VARY_SELECTED) != BST_CHECKED);
}

void CEmotionControlDlg::OnOK() {
    if (HasEmotions()) {
        if (!m_emotionAdded)
            AutomaticPlacement();
        if (!m_composed)
            OnCreate();
        // The picture cuts move onto the music's beats.
        if (m_composed && m_arrangement && HasVisualObjects(m_arrangement) &&
            ::IsDlgButtonChecked(m_hWnd, IDC_ECA_AUTO_ADJUST) == BST_CHECKED)
            transitions::AdaptCutsToBeats(m_arrangement);
    } else {
        ShowMessageByID(6029, MB_OK);
    }
    if (m_bridge)
        m_bridge->RevertComposition(true);
    DestroyWindow();
}

void CEmotionControlDlg::OnCancel() {
    if (m_bridge)
        m_bridge->RevertComposition(false);
    DestroyWindow();
}

void CEmotionControlDlg::OnDestroy() {
    StopPreviewIfPlaying();
    if (m_arrangement && IsOpenArrangement(m_arrangement))
        RedrawArrangement(m_arrangement, 0);
    CWOXRuvi_BeautyDialog::OnDestroy();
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
    // Emotions are placed at the START marker: an arrangement without its range gets the whole.
    if (GetRangeStartPos(arrangement) < 0 || GetRangeEndPos(arrangement) < 0)
        SetRangeMarkers(arrangement, 0, std::max(1, arrangement->pi_Size));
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
        if (dialog->Bridge())
            dialog->Bridge()->RevertComposition(false);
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
    // The arrangement goes: nothing is restored into it.
    if (open->Bridge())
        open->Bridge()->ForgetUser();
    CloseComposer();
    return true;
}
