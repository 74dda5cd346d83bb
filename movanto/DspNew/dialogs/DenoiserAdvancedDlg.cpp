// "Denoiser - Paramètres avancés": the noise print of the object's sound, the noise level and the
// reduction, and the settings kept beside the print.
#include "DspNew/dialogs/AudioCleaningDlg.h"
#include "DspNew/dialogs/NoiseView.h"

#include "AudioEffects/FxVirtualDenoiser.h"
#include "AudioEffects/SpectralEngine.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "project/ProjectLoader.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace audiocleaning;

namespace {

// The tab order comes from WS_TABSTOP in these styles: kLabel leaves it out, so the keyboard
// passes over the texts.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabel = WS_VISIBLE;
// The noise sample is taken over this many seconds from the play position.
constexpr double kSampleSeconds = 1.0;

// "Du fait du format du matériel audio existant, il est impossible de créer un échantillon de
// bruit utilisable. ..."
constexpr UINT kTextUnusableSound = 287;

// Whether the sample's values can be read as sound for a noise print: an audio kind with sample
// memory behind it (not a container track, a picture or a record without blocks).
bool SoundGivesNoisePrint(const SampleInfo* s) {
    // A null record is refused before its flags are read, so the result can be used without a null
    // test.
    return s && (s->si_Flags & SI_AUDIO_MASK) != 0 && (s->si_Flags & SI_CONTAINER) == 0 &&
           s->si_Blocks.count > 0;
}

// Tells the user when the object's sound cannot give a noise print (false then).
bool CheckSoundForNoisePrint(const SampleInfo* s) {
    // Silent when the sound will do. On a refusal the message has already been shown, so the
    // caller just gives up without a second one.
    if (SoundGivesNoisePrint(s))
        return true;
    RequesterMessageBox(LoadResString(kTextUnusableSound), MB_OK | MB_ICONEXCLAMATION, 0);
    return false;
}
// The noise print's levels (of 16-bit sample values) as fractions of full scale on the gain curve.
constexpr float kPrintToFullScale = 1.0f / 32768.0f;
// The last extraction mode chosen: GUI thread only.
int g_extractMode = 0;

// Builds the dialog's layout in code. A template already found under IDD_DENOISER_ADVANCED ends it
// at once, so opening the dialog again doesn't register it twice.
void RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DENOISER_ADVANCED)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Denoiser - Paramètres avancés";
    t.cx = 330;
    t.cy = 250;
    t.AddItem(
        "Static",
        "Le Denoiser requiert un échantillon du bruit à supprimer. L'échantillon de bruit est extrait du son "
        "original dans l'étape 1. Le bruit est ensuite supprimé au cours de l'étape 2.",
        kLabel, 4797, 8, 4, 314, 20);
    // An etched frame static draws no text of its own, so the heading is added again as label 5073
    // on top of it; step 2 has only the frame.
    t.AddItem("Static", "Étape 1 : sélection de l'échantillon de bruit", WS_VISIBLE | SS_ETCHEDFRAME, 5070, 4,
              26, 200, 150);
    t.AddItem("Static", "Étape 1 : sélection de l'échantillon de bruit", kLabel, 5073, 8, 28, 190, 10);
    t.AddItem("Static", "Buit perturbateur :", kLabel, 4799, 8, 42, 70, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 812, 80, 40, 120, 100);
    t.AddItem("Button", "Lire", kPush, 197, 8, 56, 40, 14);
    t.AddItem("Button", "Défaut", kPush, 664, 52, 56, 40, 14);
    t.AddItem("Static", "Définir par défaut", kLabel, 4802, 96, 58, 100, 10);
    // Owner-drawn, so its painting arrives as WM_DRAWITEM in WindowProc. Its rectangle also places
    // the curve window made by AttachGainCurve.
    t.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, 1104, 8, 74, 192, 30);
    t.AddItem("Static", "Extraire un nouvel échantillon de la piste audio", kLabel, 5072, 8, 108, 190, 10);
    // WS_GROUP starts the radio group here; 5004 follows without it, so choosing one of the two
    // clears the other.
    t.AddItem("Button", "Extraire l'échantillon à la position du curseur de lecture", kRadio | WS_GROUP, 5003,
              8, 120, 192, 10);
    t.AddItem("Button", "Rechercher la position de l'échantillon de bruit", kRadio, 5004, 8, 132, 192, 10);
    t.AddItem("Button", "Précédent", kPush, 401, 8, 144, 44, 12);
    t.AddItem("Button", "Lire", kPush, 399, 54, 144, 44, 12);
    t.AddItem("Button", "Suivant", kPush, 834, 100, 144, 44, 12);
    t.AddItem("Static", "", kLabel, 5076, 146, 146, 56, 10);
    t.AddItem("Button", "Créer échantillon de bruit", kPush, 938, 8, 160, 96, 14);
    t.AddItem("Button", "Enregistrer échantillon de bruit sous...", kPush, 1107, 106, 160, 96, 14);
    t.AddItem("Static", "Étape 2 : suppression du bruit perturbateur", WS_VISIBLE | SS_ETCHEDFRAME, 5071, 208,
              26, 118, 150);
    t.AddItem("Static", "Niveau du bruit", kLabel, 4800, 212, 30, 52, 10);
    t.AddItem("Static", "Réduction du bruit", kLabel, 4801, 268, 30, 56, 10);
    // The gap between the labels at 30 and these edits at 124 is left for the two sliders, which
    // OnInitDialog creates at 42 to 120.
    t.AddItem("Edit", "", kEdit, 1175, 212, 124, 40, 12);
    t.AddItem("Edit", "", kEdit, 1176, 268, 124, 40, 12);
    t.AddItem("Button", "Réinitialiser", kPush, 198, 268, 140, 54, 14);
    t.AddItem("Static", "Échantillon de bruit", kLabel, 4798, 212, 142, 54, 10);
    t.AddItem("Button", "Supprimer uniquement le bruit de l'appareil photo", kCheck, 1112, 8, 180, 314, 10);
    t.AddItem("Button", "Optimisé pour la voix", kCheck, 1113, 8, 192, 314, 10);
    t.AddItem("Button", "Écouter uniquement le bruit supprimé", kCheck, 1111, 8, 204, 314, 10);
    t.AddItem("Button", "STOP", kPush, 1127, 8, 222, 40, 14);
    t.AddItem("Button", "LECTURE", kPush, 1128, 50, 222, 40, 14);
    t.AddItem("Button", "OK", kPush | BS_DEFPUSHBUTTON, IDOK, 212, 230, 54, 14);
    t.AddItem("Button", "Annuler", kPush, IDCANCEL, 270, 230, 54, 14);
    win32::RegisterDialogTemplate(IDD_DENOISER_ADVANCED, t);
}

// Gives 0 without an effect, which lets ShowParameters and UpdateButtons run with a null denoiser.
float Value(IAudioEffect* e, int32_t index) {
    return e ? e->GetParameterValueById(index) : 0.0f;
}

} // namespace

CDlgDenoisAdv::CDlgDenoisAdv(IAudioEffect* denoiser, PlayListEntry* object, CDlgAudioCleaning* owner)
    : CWOXRuvi_BeautyDialog(IDD_DENOISER_ADVANCED, owner), m_denoiser(denoiser), m_object(object),
      m_owner(owner) {
    // The base constructor only receives the template's number; the template itself has to be
    // registered by the time the window is created from it.
    RegisterTemplate();
}

CDlgDenoisAdv::~CDlgDenoisAdv() = default;

BOOL CDlgDenoisAdv::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Ties the skin's control names to the control numbers. 1102 and 1101 are not in the template:
    // they belong to the sliders created further down.
    for (const auto& n : {std::pair<const char*, int>{"IDC_CB_NOISE_SAMPLE", 812},
                          {"IDC_EDIT_NL", 1175},
                          {"IDC_FADE_DENOIS_NL", 1102},
                          {"IDC_EDIT_NR", 1176},
                          {"IDC_FADE_DENOIS_NR", 1101},
                          {"IDC_IE_STOP", 1127},
                          {"IDC_IE_PLAY", 1128}})
        RegisterControl(n.first, n.second);
    if (LoadDialogDescription("CDlgDenoisAdv.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // Without an effect the dialog still opens after the message, but with no sliders, no curve
    // and an unfilled list.
    if (!m_denoiser) {
        ShowMessage("No effect...", MB_OK);
        return TRUE;
    }
    // The list must be attached to its combo box before FillPrintList puts entries into it.
    if (GetDlgItem(812))
        m_list.SubclassDlgItem(812, this);
    // The two vertical sliders between their labels and their edits.
    const auto makeSlider = [&](int id, short x, int32_t index) {
        // The rectangle is in dialog units like the template, so it lines up with labels and edits
        // once MapDialogRect has turned it into pixels.
        CRect r(x, 42, x + 16, 120);
        MapDialogRect(&r);
        auto f = std::make_unique<CWOX_Fader>();
        if (!f->CreateFader(r, this, id))
            return std::unique_ptr<CWOX_Fader>();
        float lo = 0, hi = 100, def = 50;
        // A failed query or an empty range falls back to 0 to 100, so the slider gets a range of
        // positive length.
        if (!m_denoiser->GetParameterRangeById(index, &lo, &hi, &def) || hi <= lo)
            lo = 0, hi = 100, def = 50;
        // The slider counts whole steps from 0, so the range's low end is taken off. With -60 to 0
        // and a value of -24.5 it has 60 steps and stands at 35, the half being cut.
        // OnFaderPositionChanged adds the low end back.
        f->SetRange(0, static_cast<long>(hi - lo), static_cast<long>(def - lo));
        f->SetPos(static_cast<long>(Value(m_denoiser, index) - lo), false, false);
        // Added after the first SetPos, so placing the slider at its start doesn't call the dialog
        // back.
        f->GetListeners().AddListenerWithMask(static_cast<CWOX_FaderListener*>(this), 1);
        return f;
    };
    // Parameter 0 is the noise level with slider 1102 and edit 1175, parameter 1 the reduction
    // with 1101 and 1176. ShowParameters, OnFaderPositionChanged and OnCommand rely on the same
    // pairing.
    m_level = makeSlider(1102, 228, 0);
    m_reduction = makeSlider(1101, 284, 1);
    AttachGainCurve();
    // The same command follows a print loaded by LoadStoredNoisePrint or learned by
    // CreateNoiseSample.
    m_denoiser->Command(13, nullptr);
    FillPrintList();
    // The print files, the default print and the playing of a found stretch come with the print
    // library: until then their buttons stay disabled.
    g_extractMode = 0;
    ::CheckRadioButton(m_hWnd, 5003, 5004, 5003);
    for (int id : {664, 399, 197})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    ShowParameters();
    // Comes last: it reads the gain curve again after the command and the list filling above, and
    // with extraction mode 0 it leaves the finder's buttons disabled.
    UpdateButtons();
    return TRUE;
}

// Puts a curve window in the place of static 1104. Success shows in m_display being set; on any
// early return it stays null, the static remains visible and PaintNoiseDisplay does the drawing.
// UpdateButtons picks the way to refresh by the same pointer.
void CDlgDenoisAdv::AttachGainCurve() {
    CWnd* area = GetDlgItem(1104);
    if (!area)
        return;
    CRect r;
    // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    area->GetWindowRect(&r);
    ScreenToClient(&r);
    r.DeflateRect(1, 1);
    auto editor = std::make_unique<WR_Freehand>();
    if (!editor->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, r, this, 0, nullptr))
        return; // the static paints the print itself
    // The rate sets the right end of the frequency axis: 48000 gives 24000. Without an object, a
    // sample or a positive rate, 44100 is taken and the axis ends at 22050.
    const int32_t rate = m_object && m_object->ple_Sample && m_object->ple_Sample->si_SampleRate > 0
                             ? m_object->ple_Sample->si_SampleRate
                             : 44100;
    // A gain curve over frequency: 0 .. half the rate, -140 .. -20 dB; the mode box, the wheel,
    // the label strips, the legend, the text block and the markers stay off, the mouse at the pen.
    editor->Setup(nullptr, 0, 0.0f, float(rate) / 2.0f, -140.0f, -20.0f, 0x141414);
    // The print holds levels of 16-bit sample values: shown against full scale.
    editor->SetCurve(0, 1, 0xE060E0, kPrintToFullScale, "", "");
    editor->SetAxis(0, 5, 10, 0x826742, 0x826742, 0);
    editor->SetAxis(1, 7, 10, 0x826742, 0xA58574, 1);
    editor->SetKind(3);
    editor->Refresh(true);
    // Hidden only now that the curve window exists; a hidden static gets no more requests to draw
    // itself.
    area->ShowWindow(SW_HIDE);
    // Must come before LoadGainCurve, which returns at once while m_display is null.
    m_display = std::move(editor);
    LoadGainCurve();
}

// Copies the effect's present print into the curve window. The values go over as they are; the
// factor given to SetCurve scales them, so a level of 327.68 counts as 0.01 of full scale.
void CDlgDenoisAdv::LoadGainCurve() {
    if (!m_display || !m_denoiser)
        return;
    // 4097 values are room for the print of a transform of 8192, by the relation 2 * (count - 1)
    // that PaintNoiseDisplay uses.
    m_gainCurve.assign(4097, 0.0f);
    const int32_t count = ReadEffectFloats(m_denoiser, 11, m_gainCurve.data(), int32_t(m_gainCurve.size()));
    // Fewer than two values make no curve, and the one shown before stays.
    if (count < 2)
        return;
    m_display->ExchangeCurveArray(0, 2, m_gainCurve.data(), count);
    m_display->Invalidate(FALSE);
}

// The print manager reads the folder first, since the combo box is then filled from the effect. An
// effect that is no CVirtualDenoiser, or has no manager, skips the folder and still gets its
// presets listed.
void CDlgDenoisAdv::FillPrintList() {
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(m_denoiser);
    if (CDSP1* manager = denoiser ? denoiser->GetNoisePrintManager() : nullptr)
        manager->FillNoisePrintList(NoisePrintFolder());
    m_list.FillFromEffect(m_denoiser, dspcombo::HasGroupedPresets(m_denoiser));
}

bool CDlgDenoisAdv::LoadStoredNoisePrint(const std::string& name) {
    // The namespace has to be spelled out: this method has the same name and would hide the free
    // function. On failure nothing in the dialog is refreshed.
    if (!audiocleaning::LoadStoredNoisePrint(m_denoiser, NoisePrintFolder(), name))
        return false;
    m_denoiser->Command(13, nullptr);
    ShowParameters();
    UpdateButtons();
    return true;
}

LRESULT CDlgDenoisAdv::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // For WM_DRAWITEM wParam is the control's number. Only the noise display is painted here;
    // other owner-drawn controls go on to the base class.
    if (message == WM_DRAWITEM && wParam == 1104 && lParam) {
        PaintNoiseDisplay(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// Draws the print when there is no curve window. The black ground is filled first, so each early
// return below leaves an empty black field instead of old pixels.
void CDlgDenoisAdv::PaintNoiseDisplay(const DRAWITEMSTRUCT& item) {
    const RECT& r = item.rcItem;
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(item.hDC, &r, black);
    ::DeleteObject(black);
    if (!m_denoiser)
        return;
    // The noise print the denoiser holds, on a linear frequency axis and a dB level axis.
    std::vector<float> print(4097, 0.0f);
    const int32_t count = ReadEffectFloats(m_denoiser, 11, print.data(), static_cast<int32_t>(print.size()));
    if (count < 2)
        return;
    int32_t n = 2048;
    // If the effect gives no usable transform length, it is worked out from the number of values:
    // 1025 values belong to a length of 2048.
    if (m_denoiser->Command(10, &n) != 0 || n < 2)
        n = 2 * (count - 1);
    float lowest = 0, highest = 0;
    // Finds the smallest and largest positive level. Zeros and non-finite values are passed over
    // because a dB axis has no place for them, and a lowest of 0 means none found yet. The values
    // 0, 4, 2, 9 give 2 and 9.
    for (int32_t i = 0; i < count; ++i)
        if (std::isfinite(print[static_cast<size_t>(i)]) && print[static_cast<size_t>(i)] > 0) {
            lowest =
                lowest > 0 ? std::min(lowest, print[static_cast<size_t>(i)]) : print[static_cast<size_t>(i)];
            highest = std::max(highest, print[static_cast<size_t>(i)]);
        }
    // No positive level at all, so there is nothing to scale the axis by.
    if (!(highest > 0))
        return;
    spectral::SpectrumRect view;
    view.left = static_cast<int16_t>(r.left);
    view.top = static_cast<int16_t>(r.top);
    view.right = static_cast<int16_t>(r.right);
    view.bottom = static_cast<int16_t>(r.bottom);
    spectral::SpectralParamBlock block;
    // Limited to what the values can cover: a length of 4096 with only 1025 values is cut to 2048,
    // so the painter isn't told of more bins than the array has.
    block.fftLength = std::min(n, 2 * (count - 1));
    block.frequencyAxis = 1;
    block.levelAxis = 2;
    block.curveSelection = 1;
    spectral::NoiseViewCurves curves;
    // Points into the local vector, which has to live until PaintNoiseView has returned.
    curves.input = print.data();
    curves.count = count;
    curves.smin = lowest;
    curves.smax = highest;
    spectral::SpectrumAxes axes;
    spectral::PaintNoiseView(item.hDC, view, view.left, view.right, block, curves, &axes);
}

// Brings both edits and both sliders in line with the effect, which holds the real values. Writing
// the edits doesn't lead back into OnCommand's edit branch, as that one waits for a lost focus.
void CDlgDenoisAdv::ShowParameters() {
    for (int32_t index : {0, 1}) {
        char text[32];
        std::snprintf(text, sizeof text, "%4.2f", Value(m_denoiser, index));
        SetDlgItemText(index == 0 ? 1175 : 1176, text);
        float lo = 0, hi = 100, def = 50;
        if (m_denoiser)
            m_denoiser->GetParameterRangeById(index, &lo, &hi, &def);
        // A slider that could not be created is null; its edit then still works alone.
        if (CWOX_Fader* f = index == 0 ? m_level.get() : m_reduction.get())
            f->SetPos(static_cast<long>(Value(m_denoiser, index) - lo), false, false);
    }
}

// Refreshes all that depends on the print, the taken sample, the extraction mode and the finder,
// so it is called after a change to any of them.
void CDlgDenoisAdv::UpdateButtons() {
    if (m_display)
        LoadGainCurve();
    else if (CWnd* w = GetDlgItem(1104))
        w->Invalidate(FALSE);
    // There is something to save only after CreateNoiseSample has succeeded once.
    if (CWnd* w = GetDlgItem(1107))
        w->EnableWindow(m_takenSample ? TRUE : FALSE);
    // The finder's buttons work in the search mode; "Précédent" when a stretch lies before.
    if (CWnd* w = GetDlgItem(834))
        w->EnableWindow(g_extractMode == 1 && m_object ? TRUE : FALSE);
    // An index of 0 is the first stretch and a negative one means no search yet; neither has a
    // stretch before it.
    if (CWnd* w = GetDlgItem(401))
        w->EnableWindow(g_extractMode == 1 && m_finder.GetCurrentIndex() > 0 ? TRUE : FALSE);
    // The check boxes follow parameters 12, 26 and 27, with anything above 0.5 counting as on.
    // CheckDlgButton sends no click, so OnCommand doesn't write the values back.
    for (const auto& [id, index] : {std::pair<int, int32_t>{1111, 12}, {1112, 26}, {1113, 27}})
        ::CheckDlgButton(m_hWnd, id, Value(m_denoiser, index) > 0.5f ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgDenoisAdv::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    // Positions set by the program, as in ShowParameters, must not be written back: the slider's
    // whole steps would cut the fraction off the value.
    if (!byUser || !m_denoiser)
        return;
    for (const auto& [fader, index] : {std::pair<CWOX_Fader*, int32_t>{m_level.get(), 0},
                                       std::pair<CWOX_Fader*, int32_t>{m_reduction.get(), 1}}) {
        // The sender's owner is compared as a plain address, so the slider is first cast to
        // CWOX_ControlBase: with several base classes that part may lie at another address than
        // the slider itself.
        if (!fader || static_cast<const void*>(static_cast<CWOX_ControlBase*>(fader)) != sender.GetOwner())
            continue;
        float lo = 0, hi = 100, def = 50;
        m_denoiser->GetParameterRangeById(index, &lo, &hi, &def);
        // Undoes the shift made for the slider: with a low end of -60, position 35 sets -25.
        m_denoiser->SetParameterValueById(index, lo + static_cast<float>(position), true, true);
        char text[32];
        // The edit shows the value read back from the effect, not the one sent to it.
        std::snprintf(text, sizeof text, "%4.2f", Value(m_denoiser, index));
        SetDlgItemText(index == 0 ? 1175 : 1176, text);
    }
}

void CDlgDenoisAdv::ShowStretch() {
    char text[64] = "";
    const spectral::NoiseStretch* s = m_finder.GetCurrent();
    const int32_t rate = m_object && m_object->ple_Sample && m_object->ple_Sample->si_SampleRate > 0
                             ? m_object->ple_Sample->si_SampleRate
                             : 44100;
    // Turns sample frames into seconds. The last frame belongs to the stretch, hence the + 1:
    // frames 44100 to 88199 at 44100 Hz read "1.00 - 2.00 s". Without a stretch the text is
    // cleared.
    if (s)
        std::snprintf(text, sizeof text, "%.2f - %.2f s", s->first / double(rate),
                      (s->last + 1) / double(rate));
    SetDlgItemText(5076, text);
    // The finder may have moved, which decides whether "Précédent" is enabled.
    UpdateButtons();
}

// A negative finder index means that no search has run: the object's range is then scanned and
// `last` plays no part. Later calls move within the stretches found, to the next one or straight
// to the last. The user is told when there is none.
bool CDlgDenoisAdv::FindNextNoiseStretch(bool last) {
    if (!m_object)
        return false;
    bool found;
    BeginWaitCursor();
    if (m_finder.GetCurrentIndex() < 0) {
        if (!m_object->ple_Sample || !CheckSoundForNoisePrint(m_object->ple_Sample))
            return false;
        spectral::NoiseScanRange range;
        // The scan starts only if a range could be worked out for the object; without an owner
        // this is tried with a null arrangement.
        found =
            spectral::NoiseScanRangeOfObject(m_object, m_owner ? m_owner->Arrangement() : nullptr, &range) &&
            m_finder.Start(range, 500, 5, true);
        EndWaitCursor();
        if (!found)
            RequesterMessageBox(LoadResString(2071), MB_OK | MB_ICONINFORMATION, 0);
    } else {
        found = last ? m_finder.Last() : m_finder.Next();
        EndWaitCursor();
        if (!found)
            RequesterMessageBox("No more objects...", MB_OK, 0);
    }
    ShowStretch();
    return found;
}

// Writes two files side by side, the sound as WAV and the denoiser's settings as nsa. The taken
// sound is kept as a record with a start and a length, so it is read from that record only now.
bool CDlgDenoisAdv::SaveNoiseSampleAs() {
    if (!m_takenSample || !m_denoiser)
        return false;
    char folder[MAX_PATH], name[MAX_PATH] = "PrivateNoisePrintSample.WAV", path[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s", NoisePrintFolder().c_str());
    if (!RunFileDialogID(path, 1543, folder, name, 1518, 0))
        return false;
    // Has to come before the settings' name is made, which relies on an extension of exactly three
    // letters: "Hum.WAV" loses three characters and becomes "Hum.nsa".
    SetFileExtension(path, "WAV", true);
    std::string settings = path;
    settings = settings.substr(0, settings.size() - 3) + "nsa";
    // The settings are written only after the wave succeeded; a failure of either gives the same
    // message.
    if (!WriteNoisePrintWave(m_takenSample, m_takenStart, m_takenFrames, path) ||
        StoreNoiseSettingsAt(m_denoiser, settings) != NoiseSettingsResult::Written) {
        RequesterMessage(LoadResString(2072));
        return false;
    }
    // Reads the folder again, so a print saved there can appear in the list.
    FillPrintList();
    return true;
}

bool CDlgDenoisAdv::FindPreviousNoiseStretch(bool first) {
    // The same limit as for the button in UpdateButtons: with no search yet, or at the first
    // stretch, nothing moves and no message appears.
    if (m_finder.GetCurrentIndex() <= 0)
        return false;
    const bool moved = first ? m_finder.First() : m_finder.Previous();
    ShowStretch();
    return moved;
}

// Teaches the denoiser a new print, either from the finder's current stretch or from the sound at
// the play position. The m_taken fields change only after the print was learned, so a failed try
// keeps the earlier sample for SaveNoiseSampleAs.
bool CDlgDenoisAdv::CreateNoiseSample() {
    PlayListEntry* o = m_object;
    SampleInfo* sample = o ? o->ple_Sample : nullptr;
    if (!sample || !m_denoiser)
        return false;
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(m_denoiser);
    // The effect's kind is tested first, so the message about the sound appears only for an effect
    // that could learn from it.
    if (!denoiser || !CheckSoundForNoisePrint(sample))
        return false;
    // In the search mode the print is the found stretch (none found: nothing to take).
    if (g_extractMode == 1) {
        const spectral::NoiseStretch* s = m_finder.GetCurrent();
        if (!s)
            return false;
        // Both ends belong to the stretch: 1000 to 1499 is 500 frames. Widening to 64 bits before
        // subtracting keeps the difference from overflowing.
        if (!denoiser->LearnNoisePrintAt(sample, s->first, int64_t{s->last} - s->first + 1)) {
            TraceLog("CDlgDenoisAdv: no noise sample was taken from the stretch at %d.\n", s->first);
            return false;
        }
        m_takenSample = sample;
        m_takenStart = s->first;
        m_takenFrames = int64_t{s->last} - s->first + 1;
        m_denoiser->Command(13, nullptr);
        m_list.FillFromEffect(m_denoiser, dspcombo::HasGroupedPresets(m_denoiser));
        // Now that a sample is taken, this enables the button for saving it and shows the new
        // print.
        UpdateButtons();
        return true;
    }
    ProjektInfo* a = m_owner ? m_owner->Arrangement() : nullptr;
    // The play position on the timeline, as a frame of the object's sample.
    int32_t at = a ? GetPlayPosition(a) : o->ple_StartZeit;
    // The object covers its start but not its end. A play position outside it falls back to the
    // object's start, as does a missing arrangement.
    if (at < o->ple_StartZeit || at >= o->ple_EndZeit)
        at = o->ple_StartZeit;
    // Timeline and sample advance frame by frame together: with a start sample of 5000 and an
    // object at 20000, position 21500 is frame 6500.
    const int64_t start = int64_t{o->ple_StartSample} + (at - o->ple_StartZeit);
    const int32_t rate = sample->si_SampleRate > 0 ? sample->si_SampleRate : 44100;
    // Cut short at the object's end: from 21500 in an object ending at 30000 only 8500 frames are
    // taken, not the full 44100 of a second.
    const int64_t frames =
        std::min<int64_t>(static_cast<int64_t>(rate * kSampleSeconds), o->ple_EndZeit - at);
    if (!denoiser->LearnNoisePrintAt(sample, start, frames)) {
        TraceLog("CDlgDenoisAdv: no noise sample was taken at %d.\n", at);
        return false;
    }
    m_takenSample = sample;
    m_takenStart = start;
    m_takenFrames = frames;
    m_denoiser->Command(13, nullptr);
    m_list.FillFromEffect(m_denoiser, dspcombo::HasGroupedPresets(m_denoiser));
    UpdateButtons();
    return true;
}

// Each branch needs the effect; without one, every command goes to the base class, the transport
// buttons included.
BOOL CDlgDenoisAdv::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // A typed value is taken when the edit loses the focus, not at each key. ShowParameters then
    // replaces the text with what the effect holds and moves the slider along.
    if (m_denoiser && code == EN_KILLFOCUS && (id == 1175 || id == 1176)) {
        char text[64] = "";
        GetDlgItemText(id, text, sizeof text);
        m_denoiser->SetParameterValueById(id == 1175 ? 0 : 1, static_cast<float>(ParseNumber(text)), true,
                                          true);
        ShowParameters();
        return TRUE;
    }
    if (m_denoiser && code == CBN_SELCHANGE && id == 812) {
        const int preset = m_list.SelectedPreset();
        // A negative number means that no preset is selected.
        if (preset >= 0) {
            // The preset comes first, then the stored print of the same name on top. A preset
            // without a stored print is no error: the result is ignored and the display is
            // refreshed either way.
            m_denoiser->ApplyPreset(preset, 0, 0);
            // A print of the folder brings its sound and settings.
            const char* name = m_denoiser->GetPresetName(preset, 0);
            LoadStoredNoisePrint(name ? name : "");
            ShowParameters();
            UpdateButtons();
        }
        return TRUE;
    }
    if (code == BN_CLICKED && m_denoiser) {
        switch (id) {
        case 1111:
        case 1112:
        case 1113:
            m_denoiser->SetParameterValueById(id == 1111   ? 12
                                              : id == 1112 ? 26
                                                           : 27,
                                              IsDlgButtonChecked(id) == BST_CHECKED ? 1.0f : 0.0f, true,
                                              true);
            return TRUE;
        case 5003:
        case 5004:
            // An automatic radio button has already switched when its click arrives, so reading
            // 5004 alone gives the new mode.
            g_extractMode = IsDlgButtonChecked(5004) == BST_CHECKED ? 1 : 0;
            UpdateButtons();
            return TRUE;
        case 938:
            CreateNoiseSample();
            return TRUE;
        case 1107:
            SaveNoiseSampleAs();
            return TRUE;
        case 834:
            // GetKeyState is negative while the key is down: with Shift this jumps to the last
            // stretch, and "Précédent" to the first.
            FindNextNoiseStretch(::GetKeyState(VK_SHIFT) < 0);
            return TRUE;
        case 401:
            FindPreviousNoiseStretch(::GetKeyState(VK_SHIFT) < 0);
            return TRUE;
        case 198: {
            int preset = -1;
            // Command 19 supplies the default print's preset number, as in OnOK. If it fails or
            // gives a negative number, the parameters are reset instead.
            if (m_denoiser->Command(19, &preset) != 0 || preset < 0)
                m_denoiser->ResetParameters();
            else
                m_list.SelectPreset(preset);
            ShowParameters();
            UpdateButtons();
            return TRUE;
        }
        case 1127:
            if (m_owner) {
                // SendMessage returns only after the owner has handled the command, so the stop is
                // done before the return to the start.
                m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AC_STOP, BN_CLICKED), 0);
                m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AC_HOME, BN_CLICKED), 0);
            }
            return TRUE;
        case 1128:
            if (m_owner)
                m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AC_PLAY, BN_CLICKED), 0);
            return TRUE;
        default:
            break;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CDlgDenoisAdv::OnOK() {
    if (m_denoiser) {
        // Listening to the removed noise alone serves the work in this dialog; left on, it would
        // remain in the object's sound after closing.
        m_denoiser->SetParameterValueById(12, 0.0f, true, true);
        int defaultPrint = -1;
        // Settings are stored only when the selected print is the default one. Otherwise the
        // result is NoName without a try; in either case the outcome only goes to the log and the
        // dialog closes.
        const bool isDefault = m_denoiser->Command(19, &defaultPrint) == 0 && defaultPrint >= 0 &&
                               defaultPrint == m_list.SelectedPreset();
        std::string path;
        const NoiseSettingsResult r = !isDefault ? NoiseSettingsResult::NoName
                                                 : StoreNoiseSettings(m_denoiser, NoisePrintFolder(), &path);
        if (r == NoiseSettingsResult::Written)
            TraceLog("CDlgDenoisAdv: the settings are kept in %s.\n", path.c_str());
        else
            TraceLog("CDlgDenoisAdv: the settings were not kept (%d).\n", static_cast<int>(r));
    }
    CWOXRuvi_BeautyDialog::OnOK();
}

void CDlgDenoisAdv::OnCancel() {
    if (m_denoiser)
        m_denoiser->SetParameterValueById(12, 0.0f, true, true);
    CWOXRuvi_BeautyDialog::OnCancel();
}
