// The slider pages of the effect area.
#include "easyfx/ZezaFx_Optimize.h"

#include "easyfx/ZezaFx_Templates.h"

#include "RuViCore/NumericHelpers.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "project/AppliedEffectPresets.h"
#include "project/StoredVideoEffects.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kOptimizeSkin[] = "CZezaFx_OptSubPage.ini";
constexpr char kDistortionSkin[] = "CZezaFx_DistortionSubPage.ini";
constexpr char kArtFiltersSkin[] = "CZezaFx_ArtFiltersSubPage.ini";
constexpr char kBrightnessSkin[] = "CZezaFx_BrightnessSubPage.ini";
constexpr char kSharpenSkin[] = "CZezaFx_SharpenSubPage.ini";
constexpr char kVpmSkin[] = "CZezaFx_VPMDummyPage.ini";

constexpr UINT IDS_APPLY_TO_OTHERS_QUESTION = 4492;
constexpr UINT IDS_YES = 1638, IDS_NO = 1940;

// ---- dialog templates ----

using easyfx::Check;
using easyfx::Label;
using easyfx::PageTemplate;
using easyfx::Push;

// A slider row's label and its effect button (shown while the effect is active).
void SliderRow(win32::DialogTemplate& t, int row, UINT label, const char* text, UINT button) {
    // Rows lie 16 units apart from 8 down: row 0 at y 8, row 4 at 72, row 6 at 104. The distortion
    // page fills seven rows this way, which leaves its check boxes the space from 122 on.
    const short y = static_cast<short>(8 + row * 16);
    // The label runs up to the row's fader; the dot is as wide as its glyph.
    Label(t, label, text, 6, y, 100);
    t.AddItem("Static", "\xe2\x97\x8f", 0, static_cast<int>(button), 248, y, 8, 10);
}

// The lookup comes first because the page constructors below all run RegisterEasyFxTemplates
// again. A template already known under the id stays as it is, so pages built later neither
// replace it nor add a second one.
void RegisterOnce(UINT id, const win32::DialogTemplate& t) {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(id)))
        win32::RegisterDialogTemplate(id, t);
}

} // namespace

// Builds one template per block and hands it to RegisterOnce. The page constructors call this in
// their bodies, after the base class has taken the dialog id. Control ids are unique only within a
// block: 8651 and 8652 are check boxes on the distortion page but a label and a dot on the art
// filters page.
void RegisterEasyFxTemplates() {
    {
        win32::DialogTemplate t = PageTemplate();
        const char* names[] = {"Gamma", "Contraste", "Netteté", "Saturation"};
        // Captions and check boxes are matched by position alone: names[0] goes to kRows[0]
        // (effect 76), names[2] to kRows[2] (effect 26). Reordering kRows means reordering names
        // with it.
        for (int i = 0; i < 4; ++i)
            Check(t, CZezaFx_OptimizeSubPage::kRows[size_t(i)].checkId, names[i], 6, short(8 + i * 16), 70);
        Push(t, CZezaFx_OptimizeSubPage::IDC_AUTO, "Auto", 6, 76, 50);
        Push(t, CZezaFx_OptimizeSubPage::IDC_AUTO_COLOURS, "Couleurs auto", 60, 76, 64);
        Push(t, CZezaFx_OptimizeSubPage::IDC_AUTO_EXPOSURE, "Exposition auto", 128, 76, 64);
        Push(t, CZezaFx_OptimizeSubPage::IDC_APPLY_ALL, "Appliquer à tous", 6, 94, 80);
        Push(t, CZezaFx_OptimizeSubPage::IDC_RESET, "Réinitialiser", 90, 94, 64);
        RegisterOnce(IDD_EASYFX_OPTIMIZE, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        // These label and button ids come back in CZezaFxDistortionPage::DefineSliderEffects, as
        // the second and fifth argument of AddSlider (8630 and 8621 for effect 64). Both places
        // have to change together.
        const struct {
            UINT label;
            const char* text;
            UINT button;
        } rows[] = {{8630, "Lecture", 8621},  {8627, "Whirlpool", 8625},
                    {8629, "Écho", 8634},     {8635, "Oeil de poisson", 8654},
                    {8639, "Mosaïque", 8638}, {8642, "Verre", 8645},
                    {8646, "Grain", 8649}};
        for (int i = 0; i < 7; ++i)
            SliderRow(t, i, rows[i].label, rows[i].text, rows[i].button);
        Check(t, 8650, "Kaléidoscope", 6, 122);
        Check(t, 8651, "Reflet horizontal médian", 100, 122, 110);
        Check(t, 8652, "Reflet vertical médian", 100, 134, 110);
        Push(t, 8617, "Réinitialiser", 196, 134, 60);
        RegisterOnce(IDD_EASYFX_DISTORTION, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        const struct {
            UINT label;
            const char* text;
            UINT button;
        } rows[] = {{8651, "Erosion", 8652},
                    {8655, "Dilatation", 8657},
                    {8658, "Papier gaufré", 8660},
                    {8667, "Colorer", 8669},
                    {8663, "Substitution", 8666}};
        for (int i = 0; i < 5; ++i)
            SliderRow(t, i, rows[i].label, rows[i].text, rows[i].button);
        // The two stepped faders are not in the row table but keep its spacing: 88 is 8 + 5 * 16
        // and 104 is 8 + 6 * 16. Their dots 8671 and 8673 are the controls BuildOfferedItems ties
        // to effects 33 and 36.
        Label(t, 8670, "Déplacer", 6, 88);
        Label(t, 8672, "Quantifier", 6, 104);
        t.AddItem("Static", "\xe2\x97\x8f", 0, 8671, 248, 88, 8, 10);
        t.AddItem("Static", "\xe2\x97\x8f", 0, 8673, 248, 104, 8, 10);
        Check(t, CZezaFxArtFiltersPage::IDC_OUTLINE, "Contour", 6, 122, 50);
        // WS_GROUP on the first radio button alone makes the four one group, so checking one
        // clears the others. A second WS_GROUP among them would allow two outlines at once.
        t.AddItem("Button", "", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 8683, 60, 122, 10, 10);
        t.AddItem("Button", "", WS_VISIBLE | BS_AUTORADIOBUTTON, 8684, 74, 122, 10, 10);
        t.AddItem("Button", "3x3", WS_VISIBLE | BS_AUTORADIOBUTTON, 8685, 60, 134, 30, 10);
        t.AddItem("Button", "5x5", WS_VISIBLE | BS_AUTORADIOBUTTON, 8687, 94, 134, 30, 10);
        Push(t, CZezaFxArtFiltersPage::IDC_RESET, "Réinitialiser", 196, 134, 60);
        RegisterOnce(IDD_EASYFX_ARTFILTERS, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        SliderRow(t, 0, 8903, "Luminosité", 8906);
        SliderRow(t, 1, 8907, "Contraste", 8910);
        SliderRow(t, 2, 8911, "Luminosité sélective (Gamma)", 8918);
        Label(t, 9130, "Préréglage", 6, 62);
        // Without CBS_SORT the list keeps the order in which LoadSkin adds the texts.
        // SelectTonalRange relies on that, since it uses the selected index directly as an index
        // into the value table.
        t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                  CZezaFxBrightnessPage::IDC_TONAL_RANGE, 80, 60, 150, 60);
        Check(t, CZezaFxBrightnessPage::IDC_AUTO_EXPOSURE, "Exposition auto", 6, 80);
        Push(t, CZezaFxBrightnessPage::IDC_RESET, "Réinitialiser", 196, 134, 60);
        RegisterOnce(IDD_EASYFX_BRIGHTNESS, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        Label(t, 8913, "Affiner", 6, 8);
        t.AddItem("Static", "\xe2\x97\x8f", 0, 8919, 248, 8, 8, 10);
        Label(t, 8920, "Appliquer à", 6, 40);
        t.AddItem("Static", "\xe2\x97\x8f", 0, 8923, 248, 40, 8, 10);
        // 9130 and 9133 lie on the same spot, as do 9131 and 9132. RefreshControls shows one of
        // each pair: "Tout" to "Bords" while sharpening, "Surfaces" to "Tout" while softening, and
        // none of the four when neither is on.
        Label(t, 9130, "Surfaces", 80, 56, 40);
        Label(t, 9133, "Tout ", 80, 56, 40);
        Label(t, 9131, "Tout ", 200, 56, 40);
        Label(t, 9132, "Bords", 200, 56, 40);
        Push(t, CZezaFxSharpenPage::IDC_RESET, "Réinitialiser", 196, 134, 60);
        RegisterOnce(IDD_EASYFX_SHARPEN, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        Label(t, 9001, "Gestionnaire de plug-ins vidéo", 6, 8, 200);
        RegisterOnce(IDD_EASYFX_VPM, t);
    }
}

// ---- optimisation page ----

const std::array<CZezaFx_OptimizeSubPage::Row, 4> CZezaFx_OptimizeSubPage::kRows = {{
    {7792, "IDC_EASYFXOPT_GAMMA_COMBO", 7815, "IDC_EASYFXOPT_GAMMA_SLIDER", 7811, "IDC_EASYFXOPT_GAMMA_EDIT",
     76},
    {7794, "IDC_EASYFXOPT_CONTRAST_COMBO", 7816, "IDC_EASYFXOPT_CONTRAST_SLIDER", 7812,
     "IDC_EASYFXOPT_CONTRAST_EDIT", 15},
    {7795, "IDC_EASYFXOPT_SHARPNESS_COMBO", 7817, "IDC_EASYFXOPT_SHARPNESS_SLIDER", 7813,
     "IDC_EASYFXOPT_SHARPNESS_EDIT", 26},
    {7796, "IDC_EASYFXOPT_SATURATION_COMBO", 7818, "IDC_EASYFXOPT_SATURATION_SLIDER", 7814,
     "IDC_EASYFXOPT_SATURATION_EDIT", 13},
}};

CZezaFx_OptimizeSubPage::CZezaFx_OptimizeSubPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_OPTIMIZE) {
    RegisterEasyFxTemplates();
    m_cacheLevel = 4;
}

// Names are registered before the description is loaded, so they are known when it is read. The
// base class's LoadSkin is not called: the four rows come from kRows instead of a
// DefineSliderEffects list. m_edits[i] belongs to kRows[i], which OnSliderMoved and OnValueTyped
// count on.
bool CZezaFx_OptimizeSubPage::LoadSkin() {
    RegisterControl("IDC_EASYFXOPT_RESET", IDC_RESET);
    RegisterControl("IDC_EASYFXOPT_APPLYFORALL", IDC_APPLY_ALL);
    RegisterControl("IDC_EASYFXOPT_AUTO", IDC_AUTO);
    for (size_t i = 0; i < kRows.size(); ++i) {
        RegisterControl(kRows[i].checkName, static_cast<int>(kRows[i].checkId));
        RegisterControl(kRows[i].faderName, static_cast<int>(kRows[i].faderId));
        RegisterControl(kRows[i].editName, static_cast<int>(kRows[i].editId), &m_edits[i]);
    }
    return LoadPageDescription(kOptimizeSkin);
}

// The faders are fetched after the base class has set up the dialog, and a row whose fader does
// not exist is skipped. Range and position are set before the page becomes a listener. 50 is the
// neutral value throughout this page: Reset writes it, and RefreshControls counts a row as changed
// when it differs.
BOOL CZezaFx_OptimizeSubPage::OnInitDialog() {
    const BOOL result = CZezaFx_Base_VideoFx::OnInitDialog();
    for (const Row& row : kRows) {
        if (CWOX_Fader* fader = FaderOf(row.faderId)) {
            fader->SetRange(0, 100, 50);
            fader->SetPos(50, false, false);
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_listenedFaders.push_back(fader);
        }
    }
    RefreshControls();
    return result;
}

// The base class binds first, since RefreshControls reads m_object and m_arrangement. A page that
// is hidden or has no window yet is bound without touching its controls.
void CZezaFx_OptimizeSubPage::BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) {
    CZezaFx_Base_VideoFx::BindObject(arrangement, object, releaseFlag);
    if (IsShown() && GetSafeHwnd())
        RefreshControls();
}

// The result points into kRows itself, not at a copy. OnSliderMoved subtracts kRows.data() from it
// to get the index of the matching edit; for fader 7817 that is 2.
const CZezaFx_OptimizeSubPage::Row* CZezaFx_OptimizeSubPage::RowOfFader(UINT id) const {
    for (const Row& row : kRows)
        if (row.faderId == id)
            return &row;
    return nullptr;
}

// The namespace prefix is essential. The member hides the free function of the same name, and an
// unqualified call would still compile, with the object pointer converted to the bool quiet, and
// would call this method again without end. A write that reports no change makes no commit, and
// quiet leaves the commit to the caller.
void CZezaFx_OptimizeSubPage::SetOptimisationValue(EffectParamId effect, int32_t value, bool quiet) {
    if (easyfx::SetOptimisationValue(effect, value, m_object) && !quiet)
        CommitChange(true);
}

// Runs for each step of a drag. The position is clamped to 0..100 and compared with the stored
// value, so a step that changes nothing neither writes nor draws. A real change is written, shown
// in the edit and previewed at the cursor, and m_dragWritten tells OnSliderReleased that there is
// something to commit.
void CZezaFx_OptimizeSubPage::OnSliderMoved(UINT faderId, long position) {
    const Row* row = RowOfFader(faderId);
    if (!row || !m_object || !m_arrangement)
        return;
    const int32_t value = std::clamp<int32_t>(static_cast<int32_t>(position), 0, 100);
    if (value != easyfx::GetOptimisationValue(row->effect, m_object)) {
        // Written without a change count; the release of the button commits it.
        easyfx::SetOptimisationValue(row->effect, value, m_object);
        m_dragWritten = true;
        m_edits[size_t(row - kRows.data())].SetValue(value, false);
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
    }
    // Done even when the value did not change: a position of 130 is clamped to 100, and the fader
    // has to go back to 100 also when 100 was stored already.
    if (CWOX_Fader* fader = FaderOf(faderId))
        fader->SetPos(value, false, false);
}

// One drag gives one commit however many steps it had, and a press that wrote nothing gives none.
// The fader is checked first, so the flag is not asked for on behalf of a fader that has no row.
void CZezaFx_OptimizeSubPage::OnSliderReleased(UINT faderId) {
    if (RowOfFader(faderId) && TakeDragWritten())
        CommitChange(true);
}

// The edit is found by its window handle, and its index gives the effect.
void CZezaFx_OptimizeSubPage::OnValueTyped(HWND edit, LPARAM value) {
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (m_edits[i].GetSafeHwnd() != edit)
            continue;
        if (m_object && m_arrangement) {
            // Clamped as LPARAM and narrowed afterwards. The other way round, a 64-bit value such
            // as 4294967297 would shrink to 1 instead of being limited to 100.
            const int32_t typed = static_cast<int32_t>(std::clamp<LPARAM>(value, 0, 100));
            if (typed != easyfx::GetOptimisationValue(kRows[i].effect, m_object))
                SetOptimisationValue(kRows[i].effect, typed, false);
            // Read back from the object after the write, so the edit shows what is really stored,
            // for instance 100 after 250 was typed.
            m_edits[i].SetValue(easyfx::GetOptimisationValue(kRows[i].effect, m_object), true);
        }
        return;
    }
}

// Two different searches. With selectedOnly the selected objects of all tracks are taken; without
// it, all objects on the track of the bound object, selected or not. Both leave out the bound
// object and kinds outside EASYFX_EDIT_KINDS. The pointers still belong to the model. Without a
// bound object, or when its track is not found in the second search, the list is empty.
std::vector<PlayListEntry*> CZezaFx_OptimizeSubPage::CollectTargetObjects(bool selectedOnly) {
    std::vector<PlayListEntry*> list;
    if (!m_object || !m_arrangement)
        return list;
    SampleInfo* own = FindTrackOfObjectIn(m_arrangement, m_object);
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t)) {
        if (!selectedOnly && t != own)
            continue;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o == m_object || (selectedOnly && !(o->ple_Flags & PLE_SELECTED)))
                continue;
            if (modelwalk::IsKind(o, EASYFX_EDIT_KINDS))
                list.push_back(o);
        }
    }
    return list;
}

// Copies the four values of the bound object to other objects after a question. The values are
// read before the targets are collected and the question is asked, so what gets written is the
// state at the moment of the click.
void CZezaFx_OptimizeSubPage::ApplyToAll() {
    if (!m_object || !m_arrangement)
        return;
    std::array<int32_t, 4> values{};
    for (size_t i = 0; i < kRows.size(); ++i)
        values[i] = easyfx::GetOptimisationValue(kRows[i].effect, m_object);
    std::vector<PlayListEntry*> list = CollectTargetObjects(true);
    // A selection whose objects all share one link id other than 0 counts like no selection, and
    // the whole track is taken instead. Link ids 7, 7, 7 lead to the track; 7, 7, 0 keep the three
    // selected objects; 0, 0 keep both, because 0 means not linked here.
    const bool oneLinkedSet = !list.empty() && list.front()->ple_LinkId != 0 &&
                              std::all_of(list.begin(), list.end(), [&](PlayListEntry* o) {
                                  return o->ple_LinkId == list.front()->ple_LinkId;
                              });
    if (list.empty() || oneLinkedSet)
        list = CollectTargetObjects(false);
    if (list.empty())
        return;
    char message[512];
    // The resource text itself is the format and receives a single long, the number of targets, so
    // a changed text must keep a placeholder of that type. Output longer than the buffer is cut at
    // 511 characters.
    std::snprintf(message, sizeof message, LoadResText(IDS_APPLY_TO_OTHERS_QUESTION).c_str(),
                  long(list.size()));
    if (AskQuestion(message, IDS_YES, IDS_NO, MB_ICONEXCLAMATION) != 1)
        return;
    for (PlayListEntry* o : list) {
        // The list was made before the question was shown, so membership in an arrangement is
        // checked again for each target, and one without an arrangement is passed over.
        if (!FindArrangementOfObject(o))
            continue;
        for (size_t i = 0; i < kRows.size(); ++i)
            easyfx::SetOptimisationValue(kRows[i].effect, values[i], o);
        o->ple_Flags |= PLE_CHANGED;
    }
    RedrawArrangement(m_arrangement, 1);
}

// The resolved path serves twice: to load the preset, and to recognise it later in the object's
// preset record. The comparisons are for equal strings, so if this path changes, presets recorded
// under the old one no longer count as automatic.
std::string CZezaFx_OptimizeSubPage::AutoColoursPath() {
    return ResolveSkinPath("Default/Plotvane/autofarbe.ifx");
}

std::string CZezaFx_OptimizeSubPage::AutoExposurePath() {
    return ResolveSkinPath("Default/Plotvane/autobelichtung.ifx");
}

// HasAppliedPreset is asked before the record is dereferenced. Any other preset in the image slot
// gives false, which is why Reset and ApplyAutoPreset leave such a preset alone.
bool CZezaFx_OptimizeSubPage::IsAutoPresetApplied() const {
    if (!m_object || !HasAppliedPreset(m_object, PRESET_SLOT_IMAGE))
        return false;
    const std::string& path = GetImageEffectPreset(m_object)->presetPath;
    return path == AutoColoursPath() || path == AutoExposurePath();
}

// Sets the four rows to 50 and takes back a preset only if it is one of the two automatic ones.
// Everything is written through the free function, so the single commit at the end covers it.
void CZezaFx_OptimizeSubPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    for (const Row& row : kRows)
        easyfx::SetOptimisationValue(row.effect, 50, m_object);
    if (IsAutoPresetApplied())
        RevertAppliedPreset(m_object, PRESET_SLOT_IMAGE);
    CommitChange(true);
}

// Uses the object as a work area for reading the preset. Its effects are saved in before, the
// preset is loaded over them and captured in after, then before is put back and after is added on
// top. The user's own settings therefore remain under the preset. Returns whether the preset could
// be loaded.
bool CZezaFx_OptimizeSubPage::ApplyAutoPreset(const std::string& path) {
    if (!m_object || !m_arrangement)
        return false;
    // Has to come ahead of the snapshot. Otherwise before would still contain the earlier
    // automatic preset, and going from colours to exposure would stack the two.
    if (IsAutoPresetApplied())
        RevertAppliedPreset(m_object, PRESET_SLOT_IMAGE);
    const CVideoEffects before(m_object, 0);
    const bool loaded = LoadEffectPresetIntoObject(path.c_str(), m_object);
    const CVideoEffects after(m_object, 0);
    // Runs after a failed load as well, so nothing a broken preset may have left in the object
    // stays there. At this point the object holds its own values again, and the record below is
    // made in that state, before the preset is added.
    before.SetPLEVideoEffects(m_object, false);
    // Only a preset that was read is recorded: a missing file leaves no checked button behind.
    if (loaded && HasExtension(path.c_str(), ".IFX"))
        RememberAppliedPreset(m_object, after, path.c_str(), PRESET_SLOT_IMAGE);
    if (loaded)
        after.AddToPLEVideoEffects(m_object);
    RedrawDirtyTrackViews(m_arrangement);
    CommitChange(true);
    return loaded;
}

// Derives two of the rows from an analysis of the picture: brightness goes to effect 76, contrast
// to effect 15. Sharpness and saturation keep their values. If the analysis fails, no effect is
// written and nothing is committed, though for a video the cursor may have moved.
bool CZezaFx_OptimizeSubPage::Auto() {
    if (!m_object || !m_arrangement)
        return false;
    int32_t brightness = 0, contrast = 0;
    // A video's frame is read where the cursor stands in it.
    if (modelwalk::IsKind(m_object, SI_VIDEO))
        MoveCursorIntoObject();
    if (!AnalyseObjectPicture(m_arrangement, m_object, &brightness, &contrast))
        return false;
    easyfx::SetOptimisationValue(76, easyfx::OptimisationPageValue(brightness), m_object);
    easyfx::SetOptimisationValue(15, easyfx::OptimisationPageValue(contrast), m_object);
    // Effect 12 has no row on this page; it is the first slider of the brightness page. It is set
    // to the neutral 50 so that it does not add to the brightness just written to effect 76.
    easyfx::SetOptimisationValue(12, 50, m_object);
    CommitChange(true);
    return true;
}

// The rows are tested first, by id alone. For a check box its own state is not read; the toggle
// goes by effect and object. Commands of the faders end here without action, because their
// movements arrive through OnSliderMoved.
BOOL CZezaFx_OptimizeSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    for (const Row& row : kRows) {
        if (row.checkId == id) {
            if (m_object && m_arrangement) {
                easyfx::ToggleOptimisationRow(row.effect, m_object);
                CommitChange(true);
            }
            return TRUE;
        }
        if (row.faderId == id)
            return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_APPLY_ALL:
            ApplyToAll();
            return TRUE;
        case IDC_RESET:
            Reset();
            return TRUE;
        case IDC_AUTO:
            Auto();
            return TRUE;
        case IDC_AUTO_COLOURS:
            ApplyAutoPreset(AutoColoursPath());
            return TRUE;
        case IDC_AUTO_EXPOSURE:
            ApplyAutoPreset(AutoExposurePath());
            return TRUE;
        default:
            break;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

// Shows the state of the object and writes nothing to it. Without a usable object the faders stand
// at 50, the edits are empty and the rows are disabled.
void CZezaFx_OptimizeSubPage::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool usable = m_arrangement && m_object && modelwalk::IsKind(m_object, 0x2010u);
    bool anyChanged = false;
    for (size_t i = 0; i < kRows.size(); ++i) {
        const Row& row = kRows[i];
        bool active = false;
        int32_t value = 50;
        if (usable) {
            // The third row stands for a pair of effects. Values above 50 sharpen through effect
            // 26, values below soften through effect 19, as SetSharpenPosition shows, so its box
            // is checked when either is active.
            active = IsObjectEffectActive(m_object, row.effect, 0) ||
                     (row.effect == 26 && IsObjectEffectActive(m_object, 19, 0));
            value = easyfx::GetOptimisationValue(row.effect, m_object);
        }
        anyChanged = anyChanged || value != 50;
        EnableControl(row.checkId, usable);
        SetChecked(row.checkId, active);
        EnableControl(row.editId, usable);
        if (usable)
            m_edits[i].SetValue(value, false);
        else
            m_edits[i].SetValue(CZezaFxEditIntValue::kEmpty, true);
        EnableControl(row.faderId, usable);
        if (CWOX_Fader* fader = FaderOf(row.faderId); fader && fader->GetPos() != value)
            fader->SetPos(value, false, false);
    }
    // The same two searches as in ApplyToAll; the track is searched only when no other suitable
    // object is selected.
    EnableControl(IDC_APPLY_ALL,
                  usable && (!CollectTargetObjects(true).empty() || !CollectTargetObjects(false).empty()));
    EnableControl(IDC_AUTO, usable);
    const bool bound = m_arrangement && m_object;
    SetChecked(IDC_AUTO_COLOURS, false);
    SetChecked(IDC_AUTO_EXPOSURE, false);
    EnableControl(IDC_AUTO_COLOURS, bound);
    EnableControl(IDC_AUTO_EXPOSURE, bound);
    bool autoPreset = false;
    if (bound && HasAppliedPreset(m_object, PRESET_SLOT_IMAGE)) {
        const std::string& path = GetImageEffectPreset(m_object)->presetPath;
        if (path == AutoColoursPath()) {
            SetChecked(IDC_AUTO_COLOURS, true);
            autoPreset = true;
        } else if (path == AutoExposurePath()) {
            SetChecked(IDC_AUTO_EXPOSURE, true);
            autoPreset = true;
        }
    }
    // An automatic preset leaves the four rows at 50, so the row values alone would keep the
    // button disabled although Reset still has a preset to take back.
    EnableControl(IDC_RESET, usable && (anyChanged || autoPreset));
    CZezaFx_Base_VideoFx::RefreshControls();
}

// ---- distortion page ----

namespace {

// Switches and boxes are paired by index: 8650 with effect 44, 8651 with 43, 8652 with 42.
// ApplyExtrasToObject names the same three effects again and has to follow a change here.
constexpr EffectParamId kDistortionSwitches[] = {44, 43, 42};
constexpr UINT kDistortionBoxes[] = {8650, 8651, 8652};

// The reference is kept in a local so the item lives while it is used. The cast is unchecked and
// relies on SimpleFxItem::Make giving a SimpleFxItem.
bool IsEffectOrCurveOn(PlayListEntry* object, EffectParamId id) {
    EffectItemRef item = SimpleFxItem::Make(object, id);
    return static_cast<SimpleFxItem*>(item.Get())->IsEffectOn();
}

// Takes the reference as a non-const lvalue on purpose: a temporary does not bind to it, so the
// returned item cannot outlive the EffectItemRef that holds it within the same expression.
SimpleFxItem& Item(EffectItemRef& ref) {
    return *static_cast<SimpleFxItem*>(ref.Get());
}

// The target comes first, the source second. The pages pass the other object as target and their
// own m_object as source; swapped, the call would overwrite the object being edited.
void CopyEffects(PlayListEntry* target, PlayListEntry* source, std::initializer_list<EffectParamId> ids) {
    for (EffectParamId id : ids)
        SimpleFxItem::Make(target, id)->CopyFrom(source);
}

} // namespace

CZezaFxDistortionPage::CZezaFxDistortionPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_DISTORTION) {
    RegisterEasyFxTemplates();
    m_cacheLevel = 4;
}

// Each line gives the effect, then its control ids and the name of its edit. The label and the dot
// must agree with the rows in RegisterEasyFxTemplates, or the effect is tied to controls the
// template does not have.
void CZezaFxDistortionPage::DefineSliderEffects() {
    AddSlider(64, 8630, 8619, 8620, 8621, "IDC_EASYFX_DIST_MOEDIT");
    AddSlider(16, 8627, 8622, 8623, 8625, "IDC_EASYFX_DIST_WPEDIT");
    AddSlider(59, 8629, 8632, 8633, 8634, "IDC_EASYFX_DIST_ECEDIT");
    AddSlider(17, 8635, 8636, 8637, 8654, "IDC_EASYFX_DIST_FEEDIT");
    AddSlider(24, 8639, 8640, 8641, 8638, "IDC_EASYFX_DIST_MKEDIT");
    AddSlider(18, 8642, 8643, 8644, 8645, "IDC_EASYFX_DIST_LSEDIT");
    AddSlider(20, 8646, 8647, 8648, 8649, "IDC_EASYFX_DIST_SDEDIT");
}

bool CZezaFxDistortionPage::LoadSkin() {
    return CZezaFx_Base_VideoFx::LoadSkin() && LoadPageDescription(kDistortionSkin);
}

// The three switches have no slider, so DefineSliderEffects does not name them and they are added
// to the page's effects here.
void CZezaFxDistortionPage::CollectEffectIds() {
    CZezaFx_Base_VideoFx::CollectEffectIds();
    for (EffectParamId id : kDistortionSwitches)
        m_effectIds.insert(id);
}

void CZezaFxDistortionPage::ApplyExtrasToObject(PlayListEntry* object) {
    CopyEffects(object, m_object, {44, 43, 42});
}

// The reset button borrows the text shared by the slider pages; other ids are passed on unchanged.
bool CZezaFxDistortionPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text, controlId == 8617 ? IDS_EASYFX_RESET_TIP : controlId);
}

void CZezaFxDistortionPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    for (EffectParamId id : kDistortionSwitches)
        SimpleFxItem::Make(m_object, id)->ResetToDefault();
    CommitChange(true);
}

// A clicked box is read after the click, and its new state is written to the effect at its index
// in kDistortionSwitches. Boxes are consumed even without an object, so the base class does not
// see them.
BOOL CZezaFxDistortionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        for (size_t i = 0; i < 3; ++i) {
            if (kDistortionBoxes[i] != id)
                continue;
            if (m_object && m_arrangement) {
                EffectItemRef item = SimpleFxItem::Make(m_object, kDistortionSwitches[i]);
                Item(item).SetEffectOn(IsChecked(id));
                CommitChange(true);
            }
            return TRUE;
        }
        if (id == 8617) {
            Reset();
            return TRUE;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

void CZezaFxDistortionPage::RefreshControls() {
    CZezaFx_Base_VideoFx::RefreshControls();
    if (!GetSafeHwnd())
        return;
    const bool usable = IsBoundToEditable();
    EnableControl(8617, usable);
    ShowControls({8650, 8651, 8652, 9130, 9225, 7047}, usable);
    // usable is tested first, which keeps IsEffectOrCurveOn from being called without an object
    // and shows the boxes unchecked in that case.
    for (size_t i = 0; i < 3; ++i)
        SetChecked(kDistortionBoxes[i], usable && IsEffectOrCurveOn(m_object, kDistortionSwitches[i]));
}

// ---- art filters page ----

namespace {

// Paired by index, in the order of the template: 8683 with effect 50, 8684 with 51, 8685 with 48,
// 8687 with 49. The effect numbers do not rise with the button ids, so sorting one list would
// break the pairs.
constexpr UINT kOutlineRadios[] = {8683, 8684, 8685, 8687};
constexpr EffectParamId kOutlineEffects[] = {50, 51, 48, 49};

} // namespace

CZezaFxArtFiltersPage::CZezaFxArtFiltersPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_ARTFILTERS) {
    RegisterEasyFxTemplates();
    m_cacheLevel = 4;
}

void CZezaFxArtFiltersPage::DefineSliderEffects() {
    AddSlider(21, 8651, 8661, 8653, 8652, "IDC_EASYFX_ART_EREDIT");
    AddSlider(22, 8655, 8624, 8656, 8657, "IDC_EASYFX_ART_DIEDIT");
    AddSlider(23, 8658, 8626, 8659, 8660, "IDC_EASYFX_ART_EMEDIT");
    AddSlider(14, 8667, 8628, 8668, 8669, "IDC_EASYFX_ART_COLEDIT");
    AddSlider(62, 8663, 8627, 8665, 8666, "IDC_EASYFX_ART_SUBSEDIT");
}

// The move and quantise faders choose steps rather than amounts and are not made by AddSlider, so
// they are registered, ranged and listened to here. They are fetched after the description has
// loaded, and a failed load returns before any listener is added.
bool CZezaFxArtFiltersPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin())
        return false;
    RegisterControl("IDC_EASYFX_ART_MOVESLIDER", IDC_MOVE);
    RegisterControl("IDC_EASYFX_ART_QUANTSLIDER", IDC_QUANTISE);
    if (!LoadPageDescription(kArtFiltersSkin))
        return false;
    // Position 0 is the rest position that Reset selects, which leaves four move steps and three
    // quantise steps.
    for (auto [id, maximum] : {std::pair<UINT, long>{IDC_MOVE, 4}, {IDC_QUANTISE, 3}}) {
        if (CWOX_Fader* fader = FaderOf(id)) {
            fader->SetRange(0, maximum, 0);
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_listenedFaders.push_back(fader);
        }
    }
    return true;
}

// One item stands for each stepped fader, 33 for move and 36 for quantise, the same two that
// OnCommand activates. While m_updating is set these entries are left as they are and just the
// base class runs.
void CZezaFxArtFiltersPage::BuildOfferedItems() {
    if (!m_updating) {
        m_offeredItems[SimpleFxItem::Make(m_object, 33)] = 8671;
        m_offeredItems[SimpleFxItem::Make(m_object, 36)] = 8673;
    }
    CZezaFx_Base_VideoFx::BuildOfferedItems();
}

// The same eleven effects as in ApplyExtrasToObject, in another order. An effect added to one list
// is needed in the other too, or it belongs to the page without being copied to other objects.
void CZezaFxArtFiltersPage::CollectEffectIds() {
    CZezaFx_Base_VideoFx::CollectEffectIds();
    for (EffectParamId id : {33, 34, 35, 29, 36, 31, 32, 50, 51, 48, 49})
        m_effectIds.insert(id);
}

void CZezaFxArtFiltersPage::ApplyExtrasToObject(PlayListEntry* object) {
    CopyEffects(object, m_object, {50, 51, 48, 49, 33, 34, 35, 29, 36, 31, 32});
}

bool CZezaFxArtFiltersPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

// For the two stepped faders the step is chosen and previewed at once, and m_dragWritten leaves
// the commit to the release. The call then goes on to the base class for any fader.
void CZezaFxArtFiltersPage::OnSliderMoved(UINT faderId, long position) {
    if (m_object && m_arrangement && (faderId == IDC_MOVE || faderId == IDC_QUANTISE)) {
        if (faderId == IDC_MOVE)
            easyfx::SelectStep(m_object, easyfx::kMoveEffects, position);
        else
            easyfx::SelectStep(m_object, easyfx::kQuantiseEffects, position);
        m_dragWritten = true;
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
    }
    CZezaFx_Base_VideoFx::OnSliderMoved(faderId, position);
}

// Here the two stepped faders do not reach the base class: their drag is committed on the spot,
// and the other faders are left to the base class.
void CZezaFxArtFiltersPage::OnSliderReleased(UINT faderId) {
    if (faderId == IDC_MOVE || faderId == IDC_QUANTISE) {
        if (TakeDragWritten())
            CommitChange(true);
    } else {
        CZezaFx_Base_VideoFx::OnSliderReleased(faderId);
    }
}

// Writes all four outline effects, on or off, from the radio buttons. With radioMode the buttons
// alone decide. Without it they count only while the box is checked: box off and 8685 selected
// turns all four off, yet 8685 stays selected for the next time the box is checked.
void CZezaFxArtFiltersPage::ApplyOutline(bool radioMode) {
    if (!m_object)
        return;
    const bool box = IsChecked(IDC_OUTLINE);
    for (size_t i = 0; i < 4; ++i) {
        const bool on = IsChecked(kOutlineRadios[i]) && (radioMode || box);
        EffectItemRef item = SimpleFxItem::Make(m_object, kOutlineEffects[i]);
        Item(item).SetEffectOn(on);
    }
    if (m_arrangement)
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

void CZezaFxArtFiltersPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    for (EffectParamId id : kOutlineEffects) {
        EffectItemRef item = SimpleFxItem::Make(m_object, id);
        Item(item).SetEffectOn(false);
    }
    easyfx::SelectStep(m_object, easyfx::kMoveEffects, 0);
    easyfx::SelectStep(m_object, easyfx::kQuantiseEffects, 0);
    CommitChange(true);
}

// The fader, the dot and the label of a stepped effect lead to the same item, whatever the
// notification code.
BOOL CZezaFxArtFiltersPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_MOVE || id == 8671 || id == 8670) {
        ActivateEffectItem(SimpleFxItem::Make(m_object, 33), true, false);
        return TRUE;
    }
    if (id == IDC_QUANTISE || id == 8673 || id == 8672) {
        ActivateEffectItem(SimpleFxItem::Make(m_object, 36), true, false);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        if (id == IDC_OUTLINE) {
            // Checking the box with no radio button selected would turn nothing on, so the first
            // one, 8683 with effect 50, is selected before ApplyOutline reads the buttons.
            if (IsChecked(IDC_OUTLINE) && std::none_of(std::begin(kOutlineRadios), std::end(kOutlineRadios),
                                                       [&](UINT r) { return IsChecked(r); }))
                SetChecked(8683, true);
            ApplyOutline(false);
            return TRUE;
        }
        if (std::find(std::begin(kOutlineRadios), std::end(kOutlineRadios), id) != std::end(kOutlineRadios)) {
            // The buttons are set by hand so that exactly the clicked one is on when ApplyOutline
            // reads them. The box is checked along with them, since choosing a kind of outline
            // also switches the outline on.
            for (UINT r : kOutlineRadios)
                SetChecked(r, r == id);
            SetChecked(IDC_OUTLINE, true);
            ApplyOutline(true);
            CommitChange(true);
            return TRUE;
        }
        if (id == IDC_RESET) {
            Reset();
            return TRUE;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

void CZezaFxArtFiltersPage::RefreshControls() {
    CZezaFx_Base_VideoFx::RefreshControls();
    if (!GetSafeHwnd())
        return;
    const bool usable = IsBoundToEditable();
    if (usable) {
        bool any = false;
        for (size_t i = 0; i < 4; ++i) {
            const bool on = IsEffectOrCurveOn(m_object, kOutlineEffects[i]);
            SetChecked(kOutlineRadios[i], on);
            any = any || on;
        }
        // The box has no effect of its own; it is checked when at least one of the four outline
        // effects is on.
        SetChecked(IDC_OUTLINE, any);
        if (CWOX_Fader* fader = FaderOf(IDC_MOVE))
            fader->SetPos(easyfx::StepPosition(m_object, easyfx::kMoveEffects), false, false);
        if (CWOX_Fader* fader = FaderOf(IDC_QUANTISE))
            fader->SetPos(easyfx::StepPosition(m_object, easyfx::kQuantiseEffects), false, false);
    }
    EnableControl(IDC_RESET, usable);
    ShowControls({IDC_MOVE, IDC_QUANTISE, 8683, 8685, 8684,        8687, 9225, 7047, 8670,
                  9129,     9130,         9131, 9132, 9133,        9134, 9135, 9136, 9137,
                  9138,     225,          197,  8672, IDC_OUTLINE, 9226, 9227},
                 usable);
}

// ---- brightness page ----

CZezaFxBrightnessPage::CZezaFxBrightnessPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_BRIGHTNESS) {
    RegisterEasyFxTemplates();
    m_cacheLevel = 4;
}

// Effects 76 and 15 are also rows of the optimisation page, and its Auto writes effect 12. Both
// pages edit the same values of the object, not copies.
void CZezaFxBrightnessPage::DefineSliderEffects() {
    AddSlider(12, 8903, 8904, 8905, 8906, "IDC_EASYFX_BRT_BRTEDIT");
    AddSlider(15, 8907, 8908, 8909, 8910, "IDC_EASYFX_BRT_CONEDIT");
    AddSlider(76, 8911, 8914, 8916, 8918, "IDC_EASYFX_BRT_GAMMAEDIT");
}

bool CZezaFxBrightnessPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin() || !LoadPageDescription(kBrightnessSkin))
        return false;
    // The four texts, 3272 to 3275, become entries 0 to 3 and must stay in the order of
    // easyfx::kTonalRangeValues. The text is a temporary, which is enough because the combo box
    // copies it during the call.
    if (CWnd* combo = GetDlgItem(IDC_TONAL_RANGE))
        for (UINT s = 3272; s <= 3275; ++s)
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResText(s).c_str()));
    return true;
}

void CZezaFxBrightnessPage::CollectEffectIds() {
    CZezaFx_Base_VideoFx::CollectEffectIds();
    m_effectIds.insert(92);
}

void CZezaFxBrightnessPage::ApplyExtrasToObject(PlayListEntry* object) {
    CopyEffects(object, m_object, {75, 92});
}

bool CZezaFxBrightnessPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

void CZezaFxBrightnessPage::SelectTonalRange(int index) {
    if (!m_object || !m_arrangement)
        return;
    // CB_GETCURSEL gives -1 when nothing is selected. The bounds are tested while the index is
    // still signed, since as size_t it would be a huge number.
    if (index >= 0 && index < int(easyfx::kTonalRangeValues.size()))
        SFXSetValue(m_object, 75, easyfx::kTonalRangeValues[size_t(index)], 0);
    CommitChange(true);
}

// Effect 92 is made passive before the values change and becomes active again once 93 and 94 are
// passive and at 0. Its own value is written last. Switching off touches effect 92 alone.
void CZezaFxBrightnessPage::SetAutoExposure(bool on) {
    if (!m_object || !m_arrangement)
        return;
    SFXSetPassive(m_object, 92);
    if (on) {
        SFXSetValue(m_object, 92, 0, 0);
        SFXSetPassive(m_object, 94);
        SFXSetValue(m_object, 94, 0, 0);
        SFXSetPassive(m_object, 93);
        SFXSetValue(m_object, 93, 0, 0);
        SFXSetActive(m_object, 92);
        SFXSetValue(m_object, 92, 65538, 0);
    } else {
        SFXSetValue(m_object, 92, 0, 0);
    }
    CommitChange(true);
}

// Effect 92 is cleared with the same two calls as in SetAutoExposure(false). They are repeated
// here because that method commits, and a reset should make one commit.
void CZezaFxBrightnessPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    SFXSetPassive(m_object, 75);
    SFXSetPassive(m_object, 92);
    SFXSetValue(m_object, 92, 0, 0);
    CommitChange(true);
}

BOOL CZezaFxBrightnessPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_TONAL_RANGE && code == CBN_SELCHANGE) {
        SelectTonalRange(static_cast<int>(GetDlgItem(IDC_TONAL_RANGE)->SendMessage(CB_GETCURSEL)));
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_AUTO_EXPOSURE) {
        SetAutoExposure(IsChecked(IDC_AUTO_EXPOSURE));
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_RESET) {
        Reset();
        return TRUE;
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

void CZezaFxBrightnessPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = IsBoundToEditable();
        EnableControl(IDC_RESET, usable);
        ShowControls({IDC_AUTO_EXPOSURE, IDC_TONAL_RANGE, 9130, 9225}, usable);
        // The box stands for a combination: 92 active with 93 and 94 both inactive. That is the
        // state SetAutoExposure(true) leaves behind; if it did not make 93 and 94 passive, the box
        // could come up unchecked right after being checked.
        SetChecked(IDC_AUTO_EXPOSURE, m_object && IsObjectEffectActive(m_object, 92, 0) &&
                                          !IsObjectEffectActive(m_object, 93, 0) &&
                                          !IsObjectEffectActive(m_object, 94, 0));
        // CB_SETCURSEL sends no CBN_SELCHANGE, so showing the stored value does not come back
        // through OnCommand as a choice of the user.
        if (m_object)
            if (CWnd* combo = GetDlgItem(IDC_TONAL_RANGE))
                combo->SendMessage(CB_SETCURSEL, WPARAM(easyfx::TonalRangeIndex(m_object->ple_FXValues[75])));
    }
    CZezaFx_Base_VideoFx::RefreshControls();
}

// ---- sharpness page ----

CZezaFxSharpenPage::CZezaFxSharpenPage()
    : CZezaFx_Base_VideoFx(IDD_EASYFX_SHARPEN), m_sharpen(SimpleFxItem::Make(nullptr, 26)),
      m_soften(SimpleFxItem::Make(nullptr, 19)) {
    RegisterEasyFxTemplates();
    m_cacheLevel = 4;
}

bool CZezaFxSharpenPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin())
        return false;
    RegisterControl("IDC_EASYFX_SHA_SHAEDIT", IDC_SHARPEN_EDIT, &m_sharpenEdit);
    RegisterControl("IDC_EASYFX_SHA_PROPEDIT", IDC_APPLY_EDIT, &m_applyEdit);
    if (!LoadPageDescription(kSharpenSkin))
        return false;
    // Just the sharpen fader gets its range here. That of the apply fader is set in
    // RefreshControls, because its default position depends on whether the object is sharpened or
    // softened.
    for (UINT id : {UINT(IDC_SHARPEN_FADER), UINT(IDC_APPLY_FADER)}) {
        if (CWOX_Fader* fader = FaderOf(id)) {
            if (id == IDC_SHARPEN_FADER)
                fader->SetRange(0, 100, 50);
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_listenedFaders.push_back(fader);
        }
    }
    return true;
}

// The two items are created without an object and live as long as the page, so they must be
// pointed at each newly bound object. This happens ahead of the base class, so whatever it does
// there already finds them on the new object.
void CZezaFxSharpenPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    m_sharpen->SetObject(object);
    m_soften->SetObject(object);
    CZezaFx_Base_VideoFx::OnObjectBound(arrangement, object);
}

// Sharpening (26) and softening (19) share the dot 8919 because one slider drives both.
void CZezaFxSharpenPage::BuildOfferedItems() {
    if (!m_updating) {
        m_offeredItems[SimpleFxItem::Make(m_object, 26)] = 8919;
        m_offeredItems[SimpleFxItem::Make(m_object, 19)] = 8919;
        m_offeredItems[SimpleFxItem::Make(m_object, 74)] = 8923;
    }
    CZezaFx_Base_VideoFx::BuildOfferedItems();
}

void CZezaFxSharpenPage::CollectEffectIds() {
    CZezaFx_Base_VideoFx::CollectEffectIds();
    for (EffectParamId id : {26, 19, 74})
        m_effectIds.insert(id);
}

void CZezaFxSharpenPage::ApplyExtrasToObject(PlayListEntry* object) {
    CopyEffects(object, m_object, {26, 19, 74});
}

bool CZezaFxSharpenPage::GetToolTipText(std::string& text, UINT controlId) {
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

int32_t CZezaFxSharpenPage::GetSharpenPosition() {
    const int32_t at = GetClampedCursorPosition();
    const double up = Sharpen().GetFaderPosition(at, 50), down = Soften().GetFaderPosition(at, 50);
    double s = 50;
    // With a curve on either effect the values at the cursor decide, and sharpen is looked at
    // first. Without curves the switched-on state decides, and soften is tested last, so it wins
    // if both are on.
    if (Sharpen().HasCurve() || Soften().HasCurve()) {
        s = up > 0 ? up + 50 : down > 0 ? 50 - down : 50;
    } else {
        if (Sharpen().IsEffectOn())
            s = up + 50;
        if (Soften().IsEffectOn())
            s = 50 - down;
    }
    return static_cast<int32_t>(s);
}

// The reverse of GetSharpenPosition. Position 70 gives d = 20 and e = -20, position 20 gives d =
// -30 and e = 30. With a curve on either effect both are written at the cursor; otherwise the
// opposite effect is reset, so that no more than one remains, and 50 resets both.
void CZezaFxSharpenPage::SetSharpenPosition(int32_t p) {
    const int32_t at = GetClampedCursorPosition();
    const double d = p - 50, e = 50 - p;
    if (Sharpen().HasCurve() || Soften().HasCurve()) {
        Sharpen().SetFromFader(at, d, 50, true);
        Soften().SetFromFader(at, e, 50, true);
    } else if (p > 50) {
        Soften().ResetToDefault();
        Sharpen().SetFromFader(at, d, 50, false);
    } else if (p == 50) {
        Sharpen().ResetToDefault();
        Soften().ResetToDefault();
    } else {
        Sharpen().ResetToDefault();
        Soften().SetFromFader(at, e, 50, false);
    }
}

// An inactive effect 74 stands for the default end of the range: 50 when softening, 0 when
// sharpening. These are just the positions at which SetApplyPosition makes it passive. With
// neither effect on the position is 0.
int32_t CZezaFxSharpenPage::GetApplyPosition() {
    if (!m_object)
        return 0;
    const bool range = IsObjectEffectActive(m_object, 74, 0) != 0;
    if (Soften().IsEffectOn()) {
        if (!range)
            return 50;
    } else if (!Sharpen().IsEffectOn() || !range) {
        return 0;
    }
    return easyfx::ApplyRangeFromValue(SFXGetValue(m_object, 74, nullptr));
}

// Positions over 50 go to the end of the value range, 32767 when softening and -32768 when
// sharpening. Effect 74 is active only away from the default: softening at 50 makes it passive,
// sharpening at 20 makes it active. With neither effect on it is passive too.
void CZezaFxSharpenPage::SetApplyPosition(int32_t p) {
    if (!m_object)
        return;
    const bool soften = Soften().IsEffectOn(), sharpen = Sharpen().IsEffectOn();
    int32_t value = 32767;
    if (soften)
        value = p > 50 ? 32767 : easyfx::ApplyRangeToValue(p);
    else if (sharpen)
        value = p > 50 ? -32768 : easyfx::ApplyRangeToValue(p);
    SFXSetValue(m_object, 74, value, 0);
    if ((soften && p != 50) || (sharpen && p != 0))
        SFXSetActive(m_object, 74);
    else
        SFXSetPassive(m_object, 74);
}

// The position is read once before anything is written, because it is computed from both effects
// and the first write would alter it. At 70 sharpen receives 20 and soften -20. Unlike
// SetSharpenPosition, this passes true as the last argument even when there is no curve yet.
bool CZezaFxSharpenPage::StoreValuesAtCursor() {
    if (!IsBoundToEditable())
        return false;
    const int32_t s = GetSharpenPosition(), at = GetClampedCursorPosition();
    Sharpen().SetFromFader(at, s - 50, 50, true);
    Soften().SetFromFader(at, 50 - s, 50, true);
    return true;
}

void CZezaFxSharpenPage::OnSliderMoved(UINT faderId, long position) {
    if (!m_object || !m_arrangement)
        return;
    if (faderId == IDC_SHARPEN_FADER) {
        if (position != GetSharpenPosition())
            SetSharpenPosition(static_cast<int32_t>(position));
    } else if (faderId == IDC_APPLY_FADER) {
        SetApplyPosition(static_cast<int32_t>(position));
    } else {
        return;
    }
    m_dragWritten = true;
    // Needed during the drag already: crossing 50 swaps sharpen for soften, and with it the end
    // labels and the default of the apply fader.
    RefreshControls();
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

void CZezaFxSharpenPage::OnSliderReleased(UINT faderId) {
    if ((faderId == IDC_SHARPEN_FADER || faderId == IDC_APPLY_FADER) && TakeDragWritten())
        CommitChange(true);
}

void CZezaFxSharpenPage::OnValueTyped(HWND edit, LPARAM value) {
    if (!m_object || !m_arrangement)
        return;
    if (edit == m_sharpenEdit.GetSafeHwnd()) {
        const int32_t typed = static_cast<int32_t>(std::clamp<LPARAM>(value, 0, 100));
        if (typed != GetSharpenPosition())
            SetSharpenPosition(typed);
    } else if (edit == m_applyEdit.GetSafeHwnd()) {
        // Not limited to 0..50 here; SetApplyPosition handles values above 50 itself. The lower
        // bound is one above the smallest int32_t, so the number can still be negated without
        // overflow.
        SetApplyPosition(static_cast<int32_t>(std::clamp<LPARAM>(value, INT32_MIN + 1, INT32_MAX)));
    } else {
        return;
    }
    RefreshControls();
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
    // Typing has no release event as a drag does, so the change is committed at once.
    CommitChange(true);
}

// Effect 74 is given its default value as well as being made passive, so no old range is waiting
// when the effect is switched on again.
void CZezaFxSharpenPage::Reset() {
    if (!m_object || !m_arrangement)
        return;
    ResetSliderEffects();
    Sharpen().ResetToDefault();
    Soften().ResetToDefault();
    SFXSetValue(m_object, 74, GetSFXDefaultValue(74, 0), 0);
    SFXSetPassive(m_object, 74);
    CommitChange(true);
}

BOOL CZezaFxSharpenPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_SHARPEN_FADER || id == IDC_SHARPEN_EDIT || id == 8919 ||
        (id == 8913 && code == STN_CLICKED)) {
        // One slider, two effects: soften is activated if it is on, and sharpen otherwise, which
        // includes the neutral position where neither is on.
        ActivateEffectItem(SimpleFxItem::Make(m_object, Soften().IsEffectOn() ? 19 : 26), true, false);
        return TRUE;
    }
    if (id == IDC_RESET && code == BN_CLICKED) {
        Reset();
        return TRUE;
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

void CZezaFxSharpenPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = IsBoundToEditable();
        const int32_t s = GetSharpenPosition();
        m_sharpenEdit.SetValue(s, false);
        if (CWOX_Fader* fader = FaderOf(IDC_SHARPEN_FADER))
            fader->SetPos(s, false, false);
        const bool sharpen = Sharpen().IsEffectOn(), soften = Soften().IsEffectOn();
        const int32_t a = GetApplyPosition();
        if (CWOX_Fader* fader = FaderOf(IDC_APPLY_FADER)) {
            // The default is the end at which effect 74 is passive, 0 for sharpen and 50 for
            // soften. With neither on the previous default is kept.
            fader->SetRange(0, 50, sharpen ? 0 : soften ? 50 : fader->GetDefaultPos());
            fader->SetPos(a, false, false);
        }
        m_applyEdit.SetValue(a, false);
        EnableControl(IDC_RESET, usable);
        // The order of these calls matters. This one treats the end labels like the other
        // controls; the calls after it then narrow them down to the pair that fits the active
        // effect, or hide all four.
        ShowControls({IDC_SHARPEN_FADER, IDC_APPLY_FADER, IDC_SHARPEN_EDIT, IDC_APPLY_EDIT, 9130, 9131, 9132,
                      8837, 8913, 8920},
                     usable);
        ShowControls({9133, 9132}, usable && sharpen);
        ShowControls({9130, 9131}, usable && !sharpen && soften);
        if (!sharpen && !soften)
            ShowControls({9130, 9131, 9132, 9133}, false);
    }
    CZezaFx_Base_VideoFx::RefreshControls();
}

// ---- placeholder of the video plug-in manager ----

CZezaFxVideoPluginManagerDummy::CZezaFxVideoPluginManagerDummy() : CNonModalObjectDialog(IDD_EASYFX_VPM) {
    RegisterEasyFxTemplates();
}

void CZezaFxVideoPluginManagerDummy::Activate(bool active) {
    if (active) {
        ProjektInfo* arrangement = GetCurrentArrangement();
        (void)(arrangement ? GetCurrentObject(arrangement) : nullptr); // looked up, never bound
    }
}

// This page does not derive from the slider pages' base class, so it passes itself to the free
// loader in place of LoadPageDescription.
bool CZezaFxVideoPluginManagerDummy::LoadSkin() {
    return LoadEasyFxDescription(*this, kVpmSkin);
}

// The control id doubles as the id of the text. A control without a text gives false, so no empty
// tip is reported.
bool CZezaFxVideoPluginManagerDummy::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId);
    return !text.empty();
}
