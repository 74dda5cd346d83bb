// The four pages of the audio cleaning dialog and their templates.
#include "DspNew/dialogs/AudioCleaningDlg.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FillRecords.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <win32/dialog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace audiocleaning;

namespace {

constexpr char kCaptionFont[] = "woxgui4_0_caption";
// An auto checkbox has already flipped when BN_CLICKED arrives, so the click handlers read the new
// state with Checked() and pass it to the effect.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kLine = WS_VISIBLE | SS_ETCHEDHORZ;
// TickClipLed runs on this timer. The id matters only within the page's own window, where
// WindowProc compares it with wParam.
constexpr UINT kClipTimer = 1;

// The frame shared by the page templates: 200 dialog units wide, with only the height left to the
// caller. DS_CONTROL lets the Tab key move between the controls of this child dialog and those of
// its parent.
win32::DialogTemplate PageTemplate(short cy) {
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT | WS_CLIPCHILDREN;
    t.cx = 200;
    t.cy = cy;
    return t;
}

// Where the code puts the pages' sliders (dialog units).
const CACPage::SliderPlace kDenoiserSliders[] = {{1102, 4, 18, 190, 12, "IDC_FADE_DECLIPPER"},
                                                 {1101, 4, 72, 190, 12, "IDC_FADE_DENOIS_NR"},
                                                 {1097, 4, 140, 190, 12, "IDC_FADE_DEHISS_NR"}};
// Entry i belongs to band i, as in the slider, edit and label tables below. The four tables have
// to keep the same order, because a band number is the only link between them.
const char* const kBandSkinNames[10] = {"IDC_AC_EQUALIZER_FADER1", "IDC_AC_EQUALIZER_FADER2",
                                        "IDC_AC_EQUALIZER_FADER3", "IDC_AC_EQUALIZER_FADER4",
                                        "IDC_AC_EQUALIZER_FADER5", "IDC_AC_EQUALIZER_FADER6",
                                        "IDC_AC_EQUALIZER_FADER7", "IDC_AC_EQUALIZER_FADER8",
                                        "IDC_AC_EQUALIZER_FADER9", "IDC_AC_EQUALIZER_FADER10"};
// The ids do not rise with the band (band 2 is 1112, band 3 is 1108), so a band has to be looked
// up here and cannot be calculated from its id.
const int kBandSliders[kBands] = {1103, 1105, 1112, 1108, 1110, 1113, 1114, 1117, 1115, 1116};
const int kBandEdits[kBands] = {1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149, 1150};
const int kBandLabels[kBands] = {1151, 1152, 1153, 1154, 1155, 1159, 1160, 1161, 1162, 1163};

// The template leaves gaps for the sliders that CACPage::OnInitDialog adds: 1102 fills 18 to 30,
// 1101 fills 72 to 84 and 1097 fills 140 to 152. Moving a row here means moving kDenoiserSliders
// too. Ids are unique within one page only: 1096 is the declipper's box here and the equaliser's
// on the next page, so a lookup has to go through the page's own window.
void DenoiserTemplate() {
    win32::DialogTemplate t = PageTemplate(190);
    t.AddItem("Button", "Declipper :", kCheck, 1096, 4, 4, 90, 12);
    t.AddItem("Static", "LED", WS_VISIBLE | SS_SUNKEN, 6116, 100, 5, 10, 10);
    t.AddItem("Edit", "", kEdit, 1208, 160, 4, 34, 12);
    t.AddItem("Button", "Obtenir Clip Level", kPush, 1138, 4, 34, 80, 14);
    t.AddItem("Button", "Réinitialiser", kPush, 1210, 144, 34, 50, 14);
    t.AddItem("Static", "", kLine, 4789, 4, 52, 190, 2);
    t.AddItem("Button", "Denoiser :", kCheck, 1094, 4, 58, 90, 12);
    t.AddItem("Edit", "", kEdit, 1204, 160, 58, 34, 12);
    t.AddItem("Static", "Bruits perturbateurs :", kLabel, 4896, 4, 90, 74, 10);
    // For a combo box the height of 100 includes the dropped list, not just the closed field.
    t.AddItem("ComboBox", "", kCombo, 1206, 80, 88, 114, 100);
    t.AddItem("Button", "Avancé...", kPush, 1137, 4, 104, 60, 14);
    t.AddItem("Button", "Réinitialiser", kPush, 1203, 144, 104, 50, 14);
    t.AddItem("Static", "", kLine, 4790, 4, 122, 190, 2);
    t.AddItem("Button", "Dehisser :", kCheck, 1095, 4, 126, 90, 12);
    t.AddItem("Edit", "", kEdit, 1205, 160, 126, 34, 12);
    t.AddItem("Static", "Niveau du bruit :", kLabel, 4897, 4, 158, 74, 10);
    t.AddItem("ComboBox", "", kCombo, 1207, 80, 156, 114, 100);
    t.AddItem("Button", "Réinitialiser", kPush, 1202, 144, 172, 50, 14);
    win32::RegisterDialogTemplate(IDD_AC_DENOISER, t);
}

void EqualiserTemplate() {
    win32::DialogTemplate t = PageTemplate(190);
    t.AddItem("Button", "Égaliseur :", kCheck, 1096, 4, 4, 90, 12);
    t.AddItem("Static", "db", kLabel, 4898, 180, 6, 14, 10);
    for (int i = 0; i < kBands; ++i) {
        // The columns are 19 units apart and 18 wide: band 0 starts at 4, band 9 at 175 and ends
        // at 193, inside the page's 200. The constructor of CACEqualizer uses the same formula for
        // the sliders, so both have to change together to keep a slider between its label and its
        // edit.
        const short x = short(4 + 19 * i);
        t.AddItem("Static", "", kLabel | SS_CENTER, kBandLabels[i], x, 20, 18, 10);
        t.AddItem("Edit", "", kEdit, kBandEdits[i], x, 114, 18, 12);
    }
    t.AddItem("Static", "Préréglages", kLabel, 4784, 4, 134, 54, 10);
    t.AddItem("ComboBox", "", kCombo, 1208, 60, 132, 134, 100);
    t.AddItem("Button", "Associer bandes de fréquence", kCheck, 1118, 4, 152, 140, 12);
    t.AddItem("Button", "Réinitialiser", kPush, 1209, 144, 170, 50, 14);
    t.AddItem("Static", "", kLine, 4789, 4, 128, 190, 2);
    win32::RegisterDialogTemplate(IDD_AC_EQUALIZER, t);
}

// The gap between the edit and the reset button, from 64 to 76, is taken by slider 1102, which the
// constructor of CACCompressor places.
void CompressorTemplate() {
    win32::DialogTemplate t = PageTemplate(120);
    t.AddItem("Button", "Compresseur :", kCheck, 1210, 4, 4, 90, 12);
    t.AddItem("Static", "Fonction :", kLabel, 4798, 4, 24, 54, 10);
    t.AddItem("ComboBox", "", kCombo, 1212, 60, 22, 134, 100);
    t.AddItem("Static", "", kLine, 4789, 4, 40, 190, 2);
    t.AddItem("Static", "Intensité :", kLabel, 4797, 4, 48, 54, 10);
    t.AddItem("Edit", "", kEdit, 1211, 160, 46, 34, 12);
    t.AddItem("Button", "Réinitialiser", kPush, 1213, 144, 84, 50, 14);
    win32::RegisterDialogTemplate(IDD_AC_COMPRESSOR, t);
}

// Two gaps are left for the sliders of CACStereoFX: 62 to 74 for the width (1214) and 92 to 104
// for the balance (1218).
void StereoTemplate() {
    win32::DialogTemplate t = PageTemplate(150);
    t.AddItem("Button", "StéréoFX :", kCheck, 1217, 4, 4, 90, 12);
    t.AddItem("Static", "Préréglages :", kLabel, 4797, 4, 24, 54, 10);
    t.AddItem("ComboBox", "", kCombo, 1216, 60, 22, 134, 100);
    t.AddItem("Static", "", kLine, 4789, 4, 40, 190, 2);
    t.AddItem("Static", "Largeur stéréo :", kLabel, 4798, 4, 48, 70, 10);
    t.AddItem("Edit", "", kEdit, 1215, 160, 46, 34, 12);
    t.AddItem("Static", "Balance :", kLabel, 4799, 4, 80, 54, 10);
    t.AddItem("Static", "à gauche", kLabel, 4800, 4, 110, 40, 10);
    t.AddItem("Edit", "", kEdit, 1219, 46, 108, 34, 12);
    t.AddItem("Static", "à droite", kLabel, 4801, 110, 110, 40, 10);
    t.AddItem("Edit", "", kEdit, 1221, 160, 108, 34, 12);
    t.AddItem("Static", "", kLabel, 4802, 4, 126, 10, 10);
    t.AddItem("Button", "Réinitialiser", kPush, 1220, 144, 128, 50, 14);
    win32::RegisterDialogTemplate(IDD_AC_STEREO, t);
}

// The denoiser template stands for all four: once it is found, the others were registered in the
// same call. The page constructor calls this, so the templates exist before CreatePage needs one,
// and the pages constructed later return at once.
void RegisterPageTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_AC_DENOISER)))
        return;
    DenoiserTemplate();
    EqualiserTemplate();
    CompressorTemplate();
    StereoTemplate();
}

// Without an effect the value reads as 0 and the setter below does nothing, so the pages can be
// refreshed while they have no effect.
float Value(IAudioEffect* e, int32_t index) {
    return e ? e->GetParameterValueById(index) : 0.0f;
}
void SetValue(IAudioEffect* e, int32_t index, float v) {
    if (e)
        e->SetParameterValueById(index, v, true, true);
}
// The 0-to-240 position of a parameter, and a parameter from a position.
long PositionOf(IAudioEffect* e, int32_t index) {
    // A negative result, meaning no position, becomes 0, so a slider is placed at its low end and
    // never below its range.
    const int32_t p = ValueToSliderPosition(e, index, nullptr);
    return p < 0 ? 0 : p;
}
void SetFromPosition(IAudioEffect* e, int32_t index, long position) {
    SliderPositionToValue(e, index, static_cast<int32_t>(position), true, true);
}
// True only for a range with some width. Without an effect the outputs stay as the caller set
// them, but a range that is refused for being empty has already been written to them. A caller
// that goes on after false has to allow for that, as TickClipLed does with its lower end.
bool Range(IAudioEffect* e, int32_t index, float* lo, float* hi, float* def) {
    return e && e->GetParameterRangeById(index, lo, hi, def) && *hi > *lo;
}
// A missing effect counts as off, so its checkbox is shown cleared.
bool IsOn(IAudioEffect* e) {
    return e && e->IsActive(true);
}

} // namespace

// ---- the page base ----

CACPage::CACPage(UINT templateId, const char* skinFile, CDlgAudioCleaning* owner)
    : CWOXRuvi_BeautyDialog(templateId), m_owner(owner), m_templateId(templateId), m_skinFile(skinFile) {
    // Registered here because Create looks the template up by its id, and that can happen as soon
    // as the object is constructed.
    RegisterPageTemplates();
}

CACPage::~CACPage() = default;

// Create sends WM_INITDIALOG before it returns, so OnInitDialog has run by then and the sliders
// and lists exist. The derived constructors therefore have to fill m_sliderPlaces and m_listIds;
// entries added after this call have no effect.
bool CACPage::CreatePage(CWnd* tabs) {
    return Create(m_templateId, tabs) != FALSE;
}

// Null for an unknown id, for a slider that could not be made and for one whose window is gone.
// The pages test the result at each use and go on updating the effect and the edit without the
// slider.
CWOX_Fader* CACPage::Fader(int id) const {
    auto it = m_faders.find(id);
    return it == m_faders.end() || !it->second->GetSafeHwnd() ? nullptr : it->second;
}

// Null when the template has no such control or it could not be subclassed, so the result has to
// be tested as with Fader().
CDsp_ComboBox* CACPage::List(int id) const {
    auto it = m_lists.find(id);
    return it == m_lists.end() ? nullptr : it->second.get();
}

bool CACPage::Checked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
}

void CACPage::SetChecked(int id, bool on) {
    if (HWND w = ::GetDlgItem(m_hWnd, id))
        ::SendMessageA(w, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CACPage::ShowValue(int editId, float value) {
    char text[32], shown[32] = "";
    // The comparison is made on the text, at two decimals: 3.141 and 3.143 both give "3.14", so
    // going from one to the other leaves the edit alone.
    std::snprintf(text, sizeof text, "%4.2f", value);
    ::GetDlgItemTextA(m_hWnd, editId, shown, sizeof shown);
    if (std::strcmp(text, shown) != 0)
        ::SetDlgItemTextA(m_hWnd, editId, text);
}

// The number is not limited here. The callers either clamp it first or store it and read the
// parameter back to see what the effect accepted.
double CACPage::EditNumber(int editId) const {
    char text[64] = "";
    ::GetDlgItemTextA(m_hWnd, editId, text, sizeof text);
    return ParseNumber(text);
}

BOOL CACPage::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Without an owner the page stays bare: no sliders, no lists, and OnPageInitialised is not
    // called.
    if (!m_owner)
        return FALSE;
    // The names have to be tied to their ids before the description is loaded, so that a slider
    // the skin makes gets the id by which the loop further down finds it.
    for (const SliderPlace& p : m_sliderPlaces)
        if (p.skinName)
            RegisterControl(p.skinName, p.id);
    // A missing description is logged and is not an error: the loop below then makes the sliders
    // itself.
    if (!LoadDialogDescription(m_skinFile.c_str(), TRUE, nullptr, TRUE))
        TraceLog("CACPage: the skin description %s is missing; the page keeps its plain controls.\n",
                 m_skinFile.c_str());
    else
        SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont);
    for (const SliderPlace& p : m_sliderPlaces) {
        // FromHandlePermanent yields only windows that already have a lasting C++ object, and the
        // downcast gives null for anything but a fader. Null therefore means that the skin made no
        // slider under this id.
        CWOX_Fader* fader =
            DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, p.id)));
        if (!fader) {
            // The places are in dialog units. MapDialogRect converts them to pixels with the
            // page's font, which is possible only now that the window exists.
            CRect r(p.x, p.y, p.x + p.cx, p.y + p.cy);
            MapDialogRect(&r);
            auto made = std::make_unique<CWOX_Fader>();
            // A slider that cannot be made is left out of m_faders, so Fader() returns null for
            // it; the vector takes ownership only of those that were made.
            if (!made->CreateFader(r, this, p.id))
                continue;
            fader = made.get();
            m_ownFaders.push_back(std::move(made));
        }
        // A starting range for every slider. OnPageInitialised and the methods that attach the
        // effects set the ranges the pages really work with.
        fader->SetRange(0, kSliderSteps, 0);
        fader->GetListeners().AddListenerWithMask(static_cast<CWOX_FaderListener*>(this), 1);
        // The map only refers to the slider. Those made here are owned by m_ownFaders, and the
        // skin's sliders are not owned by the page.
        m_faders[p.id] = fader;
    }
    for (int id : m_listIds) {
        // The list is kept only when subclassing worked; otherwise the unique_ptr frees it again
        // and List() returns null for the id.
        auto list = std::make_unique<CDsp_ComboBox>();
        if (GetDlgItem(id) && list->SubclassDlgItem(id, this))
            m_lists[id] = std::move(list);
    }
    // This has to come last, because the hooks fetch their sliders with Fader(), which finds
    // nothing before the map is filled.
    OnPageInitialised();
    return TRUE;
}

void CACPage::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    // The pages also move their sliders to show an effect's values. Passing those moves on would
    // write the position, rounded to a step, back into the effect it came from.
    if (!byUser)
        return;
    // The sender is recognised by address. The fader is first converted to its CWOX_ControlBase
    // part, since with several base classes that part can lie at another address than the fader,
    // and comparing the plain pointer could then fail.
    for (const auto& [id, fader] : m_faders)
        if (static_cast<const void*>(static_cast<CWOX_ControlBase*>(fader)) == sender.GetOwner()) {
            OnSlider(id, position);
            return;
        }
}

BOOL CACPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // OK and Cancel skip the page's handler and go to the base, which ends up in OnOK or OnCancel
    // below. Whatever the page does not claim with true goes to the base too.
    if (id != IDOK && id != IDCANCEL && OnPageCommand(id, code))
        return TRUE;
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

BOOL CACPage::PreTranslateMessage(MSG* msg) {
    // Space works as the dialog's play button wherever the focus is on the page. The key is
    // swallowed here, so it neither ticks a focused checkbox nor reaches an edit.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE && m_owner) {
        m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AC_PLAY, BN_CLICKED), 0);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

// Enter and Escape on a page end the dialog.
void CACPage::OnOK() {
    // The command is posted, not sent, so this handler has returned before the dialog starts to
    // close and destroy the page. The base's OnOK is not called, because EndDialog on a modeless
    // page would merely hide it; OnCancel follows the same rule.
    if (m_owner)
        m_owner->PostMessage(WM_COMMAND, IDOK, 0);
}

void CACPage::OnCancel() {
    if (m_owner)
        m_owner->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

// ---- noise reduction ----

CACDenoiserDehisser::CACDenoiserDehisser(CDlgAudioCleaning* owner)
    : CACPage(IDD_AC_DENOISER, "CACDenoiserDehisser.ini", owner) {
    // Filled in the constructor because OnInitDialog reads both lists while the page is being
    // created.
    m_sliderPlaces.assign(std::begin(kDenoiserSliders), std::end(kDenoiserSliders));
    m_listIds = {1206, 1207};
}

CACDenoiserDehisser::~CACDenoiserDehisser() = default;

// The state before an effect is attached. SetUpSliders replaces a range as soon as its effect is
// there; a slider without an effect keeps the one set here.
void CACDenoiserDehisser::OnPageInitialised() {
    m_scrollCount = 0;
    if (CWOX_Fader* f = Fader(1101)) {
        f->SetRange(0, 100, 0);
        f->SetPos(0, false, false);
    }
    if (CWOX_Fader* f = Fader(1097)) {
        f->SetRange(0, 100, 50);
        f->SetPos(0, false, false);
    }
    if (CWOX_Fader* f = Fader(1102)) {
        f->SetRange(0, 150, 149);
        f->SetPos(149, false, false);
    }
}

// The sliders use two scales. The declipper's runs in slider steps and is converted through
// PositionOf, while the denoiser's and the dehisser's run in the parameter's own units, so
// position 40 is the value 40. OnSlider has to use the same scale for each when it writes the
// value back.
void CACDenoiserDehisser::SetUpSliders() {
    if (CWOX_Fader* f = Fader(1102); f && m_declipper) {
        f->SetRange(0, kSliderSteps, DefaultToSliderPosition(m_declipper, 2));
        f->SetPos(PositionOf(m_declipper, 2), false, false);
        ShowValue(1208, Value(m_declipper, 2));
    }
    const auto parameterSlider = [&](IAudioEffect* e, int slider, int edit) {
        float lo = 0, hi = 0, def = 0;
        CWOX_Fader* f = Fader(slider);
        // Without a usable range the slider and the edit are left as they are.
        if (!f || !Range(e, 1, &lo, &hi, &def))
            return;
        f->SetRange(static_cast<long>(lo), static_cast<long>(hi), static_cast<long>(def));
        f->SetPos(static_cast<long>(Value(e, 1)), false, false);
        ShowValue(edit, Value(e, 1));
    };
    parameterSlider(m_denoiser, 1101, 1204);
    parameterSlider(m_dehisser, 1097, 1205);
}

// Attaches the effects of the object now shown, or none. The declipper held so far is still called
// below, so this has to run before that effect is released. It is also the way to refresh the page
// after the chain has changed, as OpenAdvanced does.
void CACDenoiserDehisser::SetEffects(IAudioEffect* denoiser, IAudioEffect* dehisser,
                                     IAudioEffect* declipper) {
    // The timer stops before the pointers change, since each tick reads and writes the declipper;
    // it is started again at the end if there is a new one.
    if (m_timer) {
        KillTimer(kClipTimer);
        m_timer = false;
    }
    // Command 3 is the counterpart of the command 2 given further down. It is left out when the
    // same declipper is attached again.
    if (m_declipper && m_declipper != declipper)
        m_declipper->Command(3, nullptr);
    m_denoiser = denoiser;
    m_dehisser = dehisser;
    m_declipper = declipper;
    // While this is false the preset methods called below do not switch their effect on, so merely
    // showing an object does not turn on its denoiser or dehisser.
    m_loaded = false;
    m_scrollCount = 0;
    SetUpSliders();
    SetChecked(1094, IsOn(m_denoiser));
    SetChecked(1095, IsOn(m_dehisser));
    if (m_denoiser)
        m_denoiser->Command(13, nullptr);
    CDsp_ComboBox* prints = List(1206);
    if (prints)
        prints->FillFromEffect(m_denoiser, dspcombo::HasGroupedPresets(m_denoiser));
    // If the effect's state matches no entry, the first one is selected and applied, so that the
    // list and the denoiser agree.
    if (m_denoiser && prints && !prints->Entries().empty() && prints->SelectedPreset() < 0) {
        prints->SelectPreset(0);
        ApplyNoisePrintSelection();
    }
    if (CDsp_ComboBox* list = List(1207))
        list->FillFromEffect(m_dehisser, dspcombo::HasGroupedPresets(m_dehisser));
    if (m_dehisser) {
        // Reapplying the listed preset may overwrite parameter 1, so the object's own value is
        // read first and put back afterwards; slider and edit are then set from what the effect
        // holds.
        const float mix = Value(m_dehisser, 1);
        ApplyDehisserSelection();
        SetValue(m_dehisser, 1, mix);
        if (CWOX_Fader* f = Fader(1097))
            f->SetPos(static_cast<long>(Value(m_dehisser, 1)), false, false);
        ShowValue(1205, Value(m_dehisser, 1));
        RefreshDehisserText();
    }
    SetChecked(1096, IsOn(m_declipper));
    if (m_declipper) {
        // The level is read before parameter 3 is raised and written again after it, so that it
        // comes through unchanged whatever setting parameter 3 does to it.
        const float level = Value(m_declipper, 2);
        if (Value(m_declipper, 3) <= 0.5f)
            SetValue(m_declipper, 3, 1.0f);
        SetValue(m_declipper, 2, level);
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_declipper, 2), false, false);
        ShowValue(1208, Value(m_declipper, 2));
        m_declipper->Command(2, nullptr);
        // A timer needs the window, so a page that has not been created gets none. m_timer is true
        // only when SetTimer succeeded, which keeps KillTimer matched to a running timer. 50 ms
        // means about 20 ticks a second.
        if (GetSafeHwnd())
            m_timer = SetTimer(kClipTimer, 50, nullptr) != 0;
    }
    m_loaded = true;
}

// The one place where this page switches an effect by hand, by preset or by slider, so that the
// effect and its checkbox stay together.
void CACDenoiserDehisser::Switch(IAudioEffect* effect, int check, bool on) {
    if (!effect)
        return;
    // With all effects bypassed, switching one on lifts the bypass of that one only; the others
    // stay bypassed. Switching off leaves the bypass alone.
    if (m_owner && m_owner->BypassAll() && on)
        effect->SetBypass(false);
    effect->SetActive(on);
    // The box shows what the effect reports, not what was asked for, so it clears again if the
    // effect did not switch on.
    SetChecked(check, IsOn(effect));
}

// Switches on at the fourth slider move after SetEffects, so a brief touch leaves the effect off.
// The three sliders share the count: two moves of the denoiser's and two of the dehisser's switch
// on the dehisser, because the fourth move was its own.
void CACDenoiserDehisser::AutoSwitchOn(IAudioEffect* effect, int check) {
    if (m_loaded && effect && !IsOn(effect) && m_scrollCount > 3)
        Switch(effect, check, true);
}

void CACDenoiserDehisser::ApplyNoisePrintSelection() {
    CDsp_ComboBox* prints = List(1206);
    const int preset = prints ? prints->SelectedPreset() : -1;
    if (!m_denoiser || preset < 0)
        return;
    // The preset may change parameter 1, so the slider and the edit are read from the effect
    // again.
    m_denoiser->ApplyPreset(preset, 0, 0);
    if (CWOX_Fader* f = Fader(1101))
        f->SetPos(static_cast<long>(Value(m_denoiser, 1)), false, false);
    ShowValue(1204, Value(m_denoiser, 1));
    if (m_loaded)
        Switch(m_denoiser, 1094, true);
}

void CACDenoiserDehisser::ApplyDehisserSelection() {
    CDsp_ComboBox* list = List(1207);
    if (!m_dehisser || !list)
        return;
    // Turns the list's choice into a preset number. Without groups the choice 2 means preset 3.
    // With groups the number is used as it is, and there 0 is turned away below, just like -1 for
    // no choice.
    int d = list->SelectedPreset();
    if (d >= 0 && !dspcombo::HasGroupedPresets(m_dehisser))
        ++d; // the first preset is not listed
    if (d < 1)
        return;
    // Choosing another noise level changes the preset but keeps parameter 1, which the user sets
    // with the slider.
    const float mix = Value(m_dehisser, 1);
    m_dehisser->ApplyPreset(d, 0, 0);
    SetValue(m_dehisser, 1, mix);
    if (CWOX_Fader* f = Fader(1097))
        f->SetPos(static_cast<long>(Value(m_dehisser, 1)), false, false);
    ShowValue(1205, Value(m_dehisser, 1));
    if (m_loaded)
        Switch(m_dehisser, 1095, true);
}

void CACDenoiserDehisser::RefreshDehisserText() {
    CDsp_ComboBox* list = List(1207);
    if (!m_dehisser || !list)
        return;
    // The reverse of the step in ApplyDehisserSelection: preset 3 selects entry 2. Preset 0, no
    // match and a number beyond the list leave no entry selected.
    const int p = m_dehisser->FindPreset(0);
    if (p > 0 && p - 1 < static_cast<int>(list->Entries().size()))
        list->SelectPreset(p - 1);
    else
        list->ShowNone();
}

void CACDenoiserDehisser::OnSlider(int id, long position) {
    // Counted before the switch, so the move being handled is already included when AutoSwitchOn
    // compares the count.
    ++m_scrollCount;
    switch (id) {
    case 1101:
        SetValue(m_denoiser, 1, static_cast<float>(position));
        // The value is read back after it is set, so the edit shows what the effect holds rather
        // than what the slider asked for.
        ShowValue(1204, Value(m_denoiser, 1));
        AutoSwitchOn(m_denoiser, 1094);
        break;
    case 1097:
        SetValue(m_dehisser, 1, static_cast<float>(position));
        ShowValue(1205, Value(m_dehisser, 1));
        AutoSwitchOn(m_dehisser, 1095);
        break;
    case 1102:
        SetFromPosition(m_declipper, 2, position);
        ShowValue(1208, Value(m_declipper, 2));
        AutoSwitchOn(m_declipper, 1096);
        break;
    default:
        break;
    }
}

// Parameter 14 is treated as a peak that this tick lets fall by 15. With a lower end of -100 and a
// peak of 0 that is not raised again, seven ticks light the lamp and bring it to -15, -30 and so
// on to -90 and then -100, where it is held; the eighth finds it at the lower end and turns the
// lamp off, after about 0.35 seconds.
void CACDenoiserDehisser::TickClipLed() {
    HWND led = ::GetDlgItem(m_hWnd, 6116);
    bool lit = false;
    if (IsOn(m_declipper)) {
        float v = Value(m_declipper, 14), lo = -100, hi = 12, def = -100;
        // A refused range may already have overwritten lo, so it is set to -100 again.
        if (!Range(m_declipper, 14, &lo, &hi, &def))
            lo = -100;
        if (v > lo) {
            lit = true;
            v -= 15;
        }
        SetValue(m_declipper, 14, std::max(v, lo));
    }
    if (led) {
        // The state shown last is kept in the lamp window's user data, so the window is changed
        // and repainted only when the state changes, not at every tick.
        const bool was = ::GetWindowLongPtrA(led, GWLP_USERDATA) != 0;
        if (was != lit) {
            ::SetWindowLongPtrA(led, GWLP_USERDATA, lit ? 1 : 0);
            ::SetWindowTextA(led, lit ? "*" : "");
            ::InvalidateRect(led, nullptr, TRUE);
        }
    }
}

// Runs the advanced dialog directly on the effects the object plays, with a clone of the container
// as the way back. IDCANCEL is also the result when the dialog could not be opened, so the steps
// taken up to then are undone in the same way.
INT_PTR CACDenoiserDehisser::OpenAdvanced() {
    TraceLog("DENOISER ADVANCED BEGIN -->\n");
    INT_PTR result = IDCANCEL;
    PlayListEntry* o = m_owner ? m_owner->CurrentObject() : nullptr;
    IAudioEffect* container = m_owner ? m_owner->ChainEffect(kDenoiserContainer2, false) : nullptr;
    IAudioEffect* chain = m_owner ? m_owner->CurrentChain() : nullptr;
    // Read before the denoiser is switched on for the dialog; afterwards the earlier state could
    // no longer be told.
    const bool wasOn = IsOn(m_denoiser);
    if (container && chain && o) {
        // The container as it is now, for Cancel: the dialog edits the one the object plays.
        TraceLog("BACKUP BEGIN -->\n");
        IAudioEffect* saved = container->Clone(0);
        TraceLog("<-- BACKUP END\n");
        // Without a clone there is nothing for Cancel to go back to, so the denoiser stays null
        // and the dialog is not opened.
        IAudioEffect* denoiser = saved ? m_owner->ChainEffect(kDenoiser, false) : nullptr;
        if (denoiser) {
            denoiser->Command(5, nullptr);
            denoiser->SetActive(true);
            if (denoiser->IsActive(true)) {
                SetChecked(1094, true);
                // The bypass is lifted while the dialog is open and set again afterwards if it was
                // on.
                const bool bypass = m_owner->SetBypassAll(false);
                CDlgDenoisAdv dialog(denoiser, o, m_owner);
                result = dialog.DoModal();
                if (bypass)
                    m_owner->SetBypassAll(true);
            }
        }
        if (saved && result == IDCANCEL) {
            TraceLog("RESTORE BEGIN -->\n");
            // The saved container takes the edited one's place; the edited one is released.
            if (!chain->ReplaceEffect(container, saved, true, 0)) {
                // When the container cannot be exchanged, its settings are copied back from the
                // clone instead. The clone is released only here, since after a successful
                // exchange it is part of the chain.
                container->CopyEffectSettings(saved, 0);
                saved->Release();
            }
            TraceLog("<-- RESTORE END\n");
        } else if (saved) {
            // With OK the edited container stays in the chain, and the clone is no longer needed.
            saved->Release();
        }
    }
    TraceLog("<-- DENOISER ADVANCED END\n");
    if (m_owner) {
        // After a restore m_denoiser may point into the container that was released, so both
        // effects are fetched from the chain again and handed to SetEffects. The declipper was not
        // touched and is passed on as it is.
        IAudioEffect* denoiser = m_owner->ChainEffect(kDenoiser, false);
        IAudioEffect* dehisser = m_owner->ChainEffect(kDehisser, false);
        // The denoiser ends up on if it was on before or the dialog was confirmed. A cancelled
        // dialog leaves it as the restored container has it.
        if (denoiser && (wasOn || result == IDOK))
            denoiser->SetActive(true);
        SetEffects(denoiser, dehisser, m_declipper);
    }
    return result;
}

bool CACDenoiserDehisser::OnPageCommand(int id, int code) {
    if (code == CBN_SELCHANGE) {
        if (id == 1206)
            ApplyNoisePrintSelection();
        else if (id == 1207)
            ApplyDehisserSelection();
        return id == 1206 || id == 1207;
    }
    // A typed number takes effect when the edit loses the focus. It is stored, then slider and
    // edit are set from the value read back, so a number the effect limited is replaced by the one
    // it kept. Typing does not switch an effect on here.
    if (code == EN_KILLFOCUS) {
        switch (id) {
        case 1204:
            if (!m_denoiser)
                return true;
            SetValue(m_denoiser, 1, static_cast<float>(EditNumber(1204)));
            if (CWOX_Fader* f = Fader(1101))
                f->SetPos(static_cast<long>(Value(m_denoiser, 1)), false, false);
            ShowValue(1204, Value(m_denoiser, 1));
            return true;
        case 1205:
            if (!m_dehisser)
                return true;
            SetValue(m_dehisser, 1, static_cast<float>(EditNumber(1205)));
            if (CWOX_Fader* f = Fader(1097))
                f->SetPos(static_cast<long>(Value(m_dehisser, 1)), false, false);
            ShowValue(1205, Value(m_dehisser, 1));
            return true;
        case 1208:
            if (!m_declipper)
                return true;
            SetValue(m_declipper, 2, static_cast<float>(EditNumber(1208)));
            if (CWOX_Fader* f = Fader(1102))
                f->SetPos(PositionOf(m_declipper, 2), false, false);
            ShowValue(1208, Value(m_declipper, 2));
            return true;
        default:
            return false;
        }
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case 1094:
        Switch(m_denoiser, 1094, Checked(1094));
        return true;
    case 1095:
        Switch(m_dehisser, 1095, Checked(1095));
        return true;
    case 1096:
        Switch(m_declipper, 1096, Checked(1096));
        return true;
    case 1137:
        OpenAdvanced();
        return true;
    case 1203: {
        if (!m_denoiser)
            return true;
        float lo, hi, def;
        if (Range(m_denoiser, 1, &lo, &hi, &def))
            SetValue(m_denoiser, 1, def);
        int preset = -1;
        m_denoiser->Command(19, &preset);
        if (CDsp_ComboBox* prints = List(1206))
            prints->SelectPreset(preset);
        ApplyNoisePrintSelection();
        // Switching off has to come last, because applying the print above switches the denoiser
        // on once the page is loaded.
        Switch(m_denoiser, 1094, false);
        return true;
    }
    case 1202:
        if (!m_dehisser)
            return true;
        // Without groups preset 0 is not in the list, so the reset takes preset 1, the first one
        // listed. The preset is applied directly and not through ApplyDehisserSelection, which
        // would keep the old value of parameter 1.
        m_dehisser->ApplyPreset(dspcombo::HasGroupedPresets(m_dehisser) ? 0 : 1, 0, 0);
        if (CWOX_Fader* f = Fader(1097))
            f->SetPos(static_cast<long>(Value(m_dehisser, 1)), false, false);
        ShowValue(1205, Value(m_dehisser, 1));
        RefreshDehisserText();
        Switch(m_dehisser, 1095, false);
        return true;
    case 1210:
        if (!m_declipper)
            return true;
        m_declipper->ApplyPreset(0, 0, 0);
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_declipper, 2), false, false);
        ShowValue(1208, Value(m_declipper, 2));
        Switch(m_declipper, 1096, false);
        return true;
    case 1138: {
        if (!m_declipper)
            return true;
        // Any result but 0 counts as failure: the message is shown, and the level and the on/off
        // state stay as they were.
        if (m_declipper->Command(1, nullptr) != 0) {
            const char* text =
                LoadResStringDefault(IDS_AC_CLIP_LEVEL_FAILED, "Error while clipping level analysis!");
            ShowMessage(text && *text ? text : "Error while clipping level analysis!", MB_OK);
            return true;
        }
        // The declipper is switched on after any successful analysis, even when the level found
        // changes nothing below.
        if (m_loaded)
            Switch(m_declipper, 1096, true);
        // Parameter 7 holds the level found. If it is 0.1 or equals the present level, nothing is
        // written; with a level of -3 and a result of -1.5, parameter 2 becomes -1.5 and slider
        // and edit follow.
        const float found = Value(m_declipper, 7), level = Value(m_declipper, 2);
        if (std::fabs(found - 0.1f) <= 1e-6f || std::fabs(found - level) <= 1e-6f)
            return true;
        SetValue(m_declipper, 2, found);
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_declipper, 2), false, false);
        ShowValue(1208, Value(m_declipper, 2));
        return true;
    }
    default:
        return false;
    }
}

LRESULT CACDenoiserDehisser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kClipTimer) {
        TickClipLed();
        return 0;
    }
    // The timer and the declipper are dealt with while the window handle is still valid. The
    // declipper has to exist at this point, unless the page was given null effects before.
    if (message == WM_DESTROY) {
        if (m_timer)
            KillTimer(kClipTimer);
        m_timer = false;
        if (m_declipper)
            m_declipper->Command(3, nullptr);
    }
    return CACPage::WindowProc(message, wParam, lParam);
}

// ---- equaliser ----

CACEqualizer::CACEqualizer(CDlgAudioCleaning* owner) : CACPage(IDD_AC_EQUALIZER, "CACEqualizer.ini", owner) {
    for (int i = 0; i < kBands; ++i)
        m_sliderPlaces.push_back({kBandSliders[i], short(4 + 19 * i), 32, 16, 80, kBandSkinNames[i]});
    m_listIds = {1208};
}

// Band i is parameter i of the equaliser. Without an effect the sliders go to the middle, the
// edits show 0.00 and the labels are empty.
void CACEqualizer::RefreshBands() {
    for (int i = 0; i < kBands; ++i) {
        const long position = m_equaliser ? PositionOf(m_equaliser, i) : kSliderSteps / 2;
        if (CWOX_Fader* f = Fader(kBandSliders[i])) {
            f->SetRange(0, kSliderSteps, kSliderSteps / 2);
            f->SetPos(position, false, false);
        }
        ShowValue(kBandEdits[i], Value(m_equaliser, i));
        // The variable is used both ways: the band number goes in as a float, and the command puts
        // the band's frequency in its place. Only a result of 0 makes it valid for the label.
        float hertz = static_cast<float>(i);
        const bool known = m_equaliser && m_equaliser->Command(1, &hertz) == 0;
        ::SetDlgItemTextA(m_hWnd, kBandLabels[i], known ? BandLabel(hertz).c_str() : "");
    }
}

void CACEqualizer::RefreshListText() {
    CDsp_ComboBox* list = List(1208);
    if (!m_equaliser || !list)
        return;
    // The tolerance has to be set before the search. Band values set by slider step rarely equal a
    // preset's exactly, and this lets FindPreset recognise one that is slightly off.
    m_equaliser->SetPresetTolerance(0.07f);
    list->SelectPreset(m_equaliser->FindPreset(0));
}

void CACEqualizer::SetEffect(IAudioEffect* equaliser) {
    m_loaded = false;
    m_equaliser = equaliser;
    // A linked drag begun on the previous object must not go on with the bands of the new one.
    m_drag = {};
    RefreshBands();
    SetChecked(1096, IsOn(m_equaliser));
    if (CDsp_ComboBox* list = List(1208))
        list->FillFromEffect(m_equaliser, false);
    RefreshListText();
    m_loaded = true;
}

// Moves one band, or with the link option the band and its neighbours, and brings the edits, the
// list and the on/off state into line. A band outside 0 to 9 is ignored.
void CACEqualizer::MoveBand(int band, long position) {
    if (!m_equaliser || band < 0 || band >= kBands)
        return;
    if (!Checked(1118)) {
        // No linked drag is under way any more, so turning the option on later does not continue
        // an old one.
        m_drag.band = -1;
        SetFromPosition(m_equaliser, band, position);
        ShowValue(kBandEdits[band], Value(m_equaliser, band));
    } else {
        // The present positions of all ten bands go into DragLinkedBand, which changes them in
        // place. They come from the sliders; the parameter stands in only where a slider is
        // missing.
        int positions[kBands];
        for (int i = 0; i < kBands; ++i) {
            CWOX_Fader* f = Fader(kBandSliders[i]);
            positions[i] = f ? static_cast<int>(f->GetPos()) : PositionOf(m_equaliser, i);
        }
        DragLinkedBand(m_drag, band, static_cast<int>(position), positions);
        // Only the band and its direct neighbours are written, cut off at the ends: band 4 writes
        // 3 to 5, band 0 writes 0 and 1, band 9 writes 8 and 9.
        for (int j = std::max(band - 1, 0); j <= std::min(band + 1, kBands - 1); ++j) {
            // The moved slider is already where the user has put it, so only its neighbours are
            // set by code.
            if (CWOX_Fader* f = Fader(kBandSliders[j]); f && j != band)
                f->SetPos(positions[j], false, false);
            SetFromPosition(m_equaliser, j, positions[j]);
            ShowValue(kBandEdits[j], Value(m_equaliser, j));
        }
    }
    RefreshListText();
    // The first move is enough to switch on; there is no count of moves as on the noise reduction
    // page.
    if (m_loaded && !IsOn(m_equaliser)) {
        m_equaliser->SetActive(true);
        SetChecked(1096, true);
    }
}

void CACEqualizer::OnSlider(int id, long position) {
    for (int i = 0; i < kBands; ++i)
        if (kBandSliders[i] == id)
            MoveBand(i, position);
}

bool CACEqualizer::OnPageCommand(int id, int code) {
    if (!m_equaliser)
        return false;
    if (code == EN_KILLFOCUS)
        for (int i = 0; i < kBands; ++i)
            if (kBandEdits[i] == id) {
                // These limits apply when the effect cannot be asked for its range; a typed 20
                // then becomes 12.5.
                float lo = -12.5f, hi = 12.5f, def = 0;
                Range(m_equaliser, i, &lo, &hi, &def);
                const double v = std::clamp(EditNumber(id), double(lo), double(hi));
                // The typed number is stored as a slider position, so the edit afterwards shows
                // the value of that step, which can differ a little from what was typed.
                const int p = TypedBandPosition(v, lo, hi);
                SetFromPosition(m_equaliser, i, p);
                if (CWOX_Fader* f = Fader(kBandSliders[i]))
                    f->SetPos(p, false, false);
                ShowValue(id, Value(m_equaliser, i));
                // Unlike on the noise reduction and compressor pages, a typed value also switches
                // the effect on.
                if (m_loaded && !IsOn(m_equaliser)) {
                    m_equaliser->SetActive(true);
                    SetChecked(1096, true);
                }
                RefreshListText();
                return true;
            }
    if (code == CBN_SELCHANGE && id == 1208) {
        CDsp_ComboBox* list = List(1208);
        const int preset = list ? list->SelectedPreset() : -1;
        if (preset < 0)
            return true;
        m_equaliser->ApplyPreset(preset, 0, 0);
        RefreshBands();
        // Preset 0, the one the reset applies, does not switch the equaliser on by being chosen.
        if (m_loaded && preset != 0) {
            m_equaliser->SetActive(true);
            SetChecked(1096, true);
        }
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    if (id == 1096) {
        m_equaliser->SetActive(Checked(1096));
        SetChecked(1096, IsOn(m_equaliser));
        return true;
    }
    if (id == 1209) {
        m_equaliser->ApplyPreset(0, 0, 0);
        RefreshBands();
        // RefreshBands leaves the list alone, so its text is cleared here.
        if (CDsp_ComboBox* list = List(1208))
            list->ShowNone();
        m_equaliser->SetActive(false);
        SetChecked(1096, false);
        return true;
    }
    return false;
}

// ---- compressor ----

CACCompressor::CACCompressor(CDlgAudioCleaning* owner)
    : CACPage(IDD_AC_COMPRESSOR, "CACCompressor.ini", owner) {
    m_sliderPlaces = {{1102, 4, 64, 190, 12, "IDC_FADE_COMP_RATIO"}};
    m_listIds = {1212};
}

void CACCompressor::SelectListEntry() {
    CDsp_ComboBox* list = List(1212);
    if (!m_compressor || !list)
        return;
    // List entry k stands for preset k + 1; preset 0 (no compression) has no entry of its own
    // and shows "Aucun", never the first entry's name.
    const int p = m_compressor->FindPreset(0);
    // With five entries, preset 5 selects entry 4 and preset 6 shows none.
    const int entries = static_cast<int>(list->Entries().size());
    if (p <= 0 || p > entries)
        list->ShowNone();
    else
        list->SelectPreset(p - 1);
}

void CACCompressor::SetEffect(IAudioEffect* compressor) {
    m_compressor = compressor;
    if (CWOX_Fader* f = Fader(1102)) {
        f->SetRange(0, kSliderSteps, DefaultToSliderPosition(compressor, 0));
        f->SetPos(PositionOf(compressor, 0), false, false);
    }
    SetChecked(1210, IsOn(compressor));
    if (CDsp_ComboBox* list = List(1212))
        list->FillFromEffect(compressor, false);
    // The list has to be filled first, because SelectListEntry checks the preset against the
    // number of entries.
    SelectListEntry();
    ShowValue(1211, Value(compressor, 0));
}

void CACCompressor::OnSlider(int id, long position) {
    if (id != 1102 || !m_compressor)
        return;
    SetFromPosition(m_compressor, 0, position);
    ShowValue(1211, Value(m_compressor, 0));
    // m_ready is set once the page is initialised, so the first move by the user already switches
    // the compressor on.
    if (m_ready && !IsOn(m_compressor)) {
        m_compressor->SetActive(true);
        SetChecked(1210, IsOn(m_compressor));
    }
}

bool CACCompressor::OnPageCommand(int id, int code) {
    if (!m_compressor)
        return false;
    if (code == CBN_SELCHANGE && id == 1212) {
        CDsp_ComboBox* list = List(1212);
        // The index in the list is used, not a preset number: the first entry, 0, applies preset
        // 1. Preset 0 can therefore be reached only with the reset button.
        const int k = list ? list->GetCurSel() : -1;
        if (k < 0)
            return true;
        m_compressor->ApplyPreset(k + 1, 0, 0);
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_compressor, 0), false, false);
        ShowValue(1211, Value(m_compressor, 0));
        if (m_ready) {
            m_compressor->SetActive(true);
            SetChecked(1210, true);
        }
        return true;
    }
    if (code == EN_KILLFOCUS && id == 1211) {
        const double typed = EditNumber(1211);
        SetValue(m_compressor, 0, static_cast<float>(typed));
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_compressor, 0), false, false);
        // The edit is rewritten only when the effect kept another number. A typed "3" that was
        // accepted stays "3" and does not become "3.00"; one limited to 2 is replaced by "2.00".
        if (std::fabs(Value(m_compressor, 0) - typed) >= 1e-6)
            ShowValue(1211, Value(m_compressor, 0));
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    if (id == 1210) {
        m_compressor->SetActive(Checked(1210));
        SetChecked(1210, IsOn(m_compressor));
        return true;
    }
    if (id == 1213) {
        m_compressor->ApplyPreset(0, 0, 0);
        // After preset 0 this clears the list's text, as that preset has no entry.
        SelectListEntry();
        if (CWOX_Fader* f = Fader(1102))
            f->SetPos(PositionOf(m_compressor, 0), false, false);
        ShowValue(1211, Value(m_compressor, 0));
        m_compressor->SetActive(false);
        SetChecked(1210, false);
        return true;
    }
    return false;
}

// ---- stereo effects ----

CACStereoFX::CACStereoFX(CDlgAudioCleaning* owner) : CACPage(IDD_AC_STEREO, "CACStereoFX.ini", owner) {
    m_sliderPlaces = {{1214, 4, 62, 190, 12, "IDC_FADE_STEREO_WIDTH"},
                      {1218, 4, 92, 190, 12, "IDC_FADE_BALANCE"}};
    m_listIds = {1216};
}

// Places the balance slider from the two levels, parameters 27 and 30. Without an effect it stands
// in the middle, at 50.
void CACStereoFX::ShowBalance() {
    int position = 50;
    if (m_effect) {
        // Only the upper limits are used, and 6 stands in for one the effect cannot supply.
        float l = Value(m_effect, 27), r = Value(m_effect, 30), lo, lmax = 6, rmax = 6, def;
        Range(m_effect, 27, &lo, &lmax, &def);
        Range(m_effect, 30, &lo, &rmax, &def);
        // The levels are passed by address and may be adjusted, so both are written back and the
        // effect matches the balance shown.
        position = BalanceFromLevels(&l, &r, lmax, rmax);
        SetValue(m_effect, 27, l);
        SetValue(m_effect, 30, r);
    }
    if (CWOX_Fader* f = Fader(1218))
        f->SetPos(position, false, false);
    ShowValue(1219, Value(m_effect, 27));
    ShowValue(1221, Value(m_effect, 30));
}

void CACStereoFX::RefreshListText() {
    CDsp_ComboBox* list = List(1216);
    if (!m_effect || !list)
        return;
    list->SelectPreset(m_effect->FindPreset(0));
}

void CACStereoFX::SetEffect(IAudioEffect* effect) {
    m_effect = effect;
    if (CWOX_Fader* f = Fader(1214)) {
        f->SetRange(0, kSliderSteps, DefaultToSliderPosition(effect, 13));
        f->SetPos(PositionOf(effect, 13), false, false);
    }
    // The range comes before ShowBalance, which sets a position between 0 and 100.
    if (CWOX_Fader* f = Fader(1218))
        f->SetRange(0, 100, 50);
    SetChecked(1217, IsOn(effect));
    if (CDsp_ComboBox* list = List(1216))
        list->FillFromEffect(effect, false);
    ShowValue(1215, Value(effect, 13));
    ShowBalance();
    RefreshListText();
}

void CACStereoFX::OnSlider(int id, long position) {
    if (!m_effect)
        return;
    if (id == 1214) {
        SetFromPosition(m_effect, 13, position);
        ShowValue(1215, Value(m_effect, 13));
    } else if (id == 1218) {
        // One balance position yields both levels, and they are stored together so that the pair
        // always describes one position.
        float l = 0, r = 0;
        LevelsFromBalance(static_cast<int>(position), &l, &r);
        SetValue(m_effect, 27, l);
        SetValue(m_effect, 30, r);
        ShowValue(1219, Value(m_effect, 27));
        ShowValue(1221, Value(m_effect, 30));
    } else {
        return;
    }
    // Clears the list first; RefreshListText at the end names a preset again if the new values
    // match one.
    if (CDsp_ComboBox* list = List(1216))
        list->ShowNone();
    if (m_ready && !IsOn(m_effect)) {
        m_effect->SetActive(true);
        SetChecked(1217, IsOn(m_effect));
    }
    RefreshListText();
}

bool CACStereoFX::OnPageCommand(int id, int code) {
    if (!m_effect)
        return false;
    if (code == CBN_SELCHANGE && id == 1216) {
        CDsp_ComboBox* list = List(1216);
        const int preset = list ? list->SelectedPreset() : -1;
        if (preset < 0)
            return true;
        m_effect->ApplyPreset(preset, 0, 0);
        if (CWOX_Fader* f = Fader(1214))
            f->SetPos(PositionOf(m_effect, 13), false, false);
        ShowValue(1215, Value(m_effect, 13));
        ShowBalance();
        if (m_ready && preset != 0) {
            m_effect->SetActive(true);
            SetChecked(1217, true);
        }
        RefreshListText();
        return true;
    }
    if (code == EN_KILLFOCUS) {
        if (id == 1215) {
            SetValue(m_effect, 13, static_cast<float>(EditNumber(1215)));
            if (CWOX_Fader* f = Fader(1214))
                f->SetPos(PositionOf(m_effect, 13), false, false);
            ShowValue(1215, Value(m_effect, 13));
        } else if (id == 1219 || id == 1221) {
            // Limited to -50 to 6: a typed 10 becomes 6 and -80 becomes -50.
            const float level = static_cast<float>(std::clamp(EditNumber(id), -50.0, 6.0));
            SetValue(m_effect, id == 1219 ? 27 : 30, level);
            // The other side goes to 0, so the typed level alone decides the balance. ShowBalance
            // then derives the slider position from the pair and refreshes both edits.
            SetValue(m_effect, id == 1219 ? 30 : 27, 0.0f);
            ShowBalance();
        } else {
            return false;
        }
        RefreshListText();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    if (id == 1217) {
        m_effect->SetActive(Checked(1217));
        SetChecked(1217, IsOn(m_effect));
        return true;
    }
    if (id == 1220) {
        m_effect->ApplyPreset(0, 0, 0);
        if (CWOX_Fader* f = Fader(1214))
            f->SetPos(PositionOf(m_effect, 13), false, false);
        ShowValue(1215, Value(m_effect, 13));
        ShowBalance();
        if (CDsp_ComboBox* list = List(1216))
            list->ShowNone();
        // Reset also switches the effect off, as it does on the other pages.
        m_effect->SetActive(false);
        SetChecked(1217, false);
        return true;
    }
    return false;
}
