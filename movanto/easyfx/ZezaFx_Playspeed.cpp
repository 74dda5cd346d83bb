// The playback speed page.
#include "easyfx/ZezaFx_Playspeed.h"

#include "RuViCore/NumericHelpers.h"
#include "core/TextHelpers.h"
#include "dialogs/TimeFormatting.h"
#include "dialogs/FlexReq.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/ViewServices.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "objects/ObjectOperations.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>

namespace {

// The skin file is read by LoadSkin, and without it the page does not load.
constexpr char kSkin[] = "CZezaFx_PlaySpeedSubPage.ini";
// Reverse playback is an object effect switched active or passive, separate from the speed. The
// speeds this page sets are positive, and the sign exists only in the speed edit.
constexpr EffectParamId kReverse = 58;
constexpr UINT IDS_VIDEO_HINT = 9229;
// These run left to right on the page, not in number order. Index i must match
// SpeedRange::labels[i], so sorting the ids would swap the second and third texts.
constexpr UINT kLabels[] = {9130, 9132, 9131, 9133, 9134};
constexpr UINT IDS_REVERSE_WITHOUT_SOUND = 9205, IDS_DELETE_SOUND_NOW = 9206, IDS_CANCEL = 1506;
constexpr char kReverseAnswerKey[] = "TEXT_WHICH_ACTION_ON_AUTO_UNGROUP_AUDIOPLES";

// The template is built in code unless one with this id is already found. The early return lets
// the constructor call this for each page.
void RegisterPlayspeedTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_PLAYSPEED)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 150;
    t.AddItem("Static", "Vitesse de crête", WS_VISIBLE, 8676, 6, 2, 120, 10);
    t.AddItem("Static", "Rapport", WS_VISIBLE, 8669, 6, 16, 60, 10);
    // The labels start empty at x = 100, 130, 160, 190 and 220, because their texts depend on the
    // speed range. EvaluatePartner fills them in.
    for (int i = 0; i < 5; ++i)
        t.AddItem("Static", "", WS_VISIBLE | SS_CENTER, static_cast<int>(kLabels[i]), short(100 + i * 30), 30,
                  28, 10);
    t.AddItem("Static", "Durée", WS_VISIBLE, 8671, 6, 48, 60, 10);
    t.AddItem("Static", "min", WS_VISIBLE, 8680, 230, 48, 20, 10);
    t.AddItem("Button", "Reverse", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              CZezaFxPlayspeedPage::IDC_REVERSE, 6, 66, 80, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, CZezaFxPlayspeedPage::IDC_RESET, 196, 134,
              60, 14);
    win32::RegisterDialogTemplate(IDD_EASYFX_PLAYSPEED, t);
}

} // namespace

// Both ranges are function statics, so the returned reference stays valid. The limits are plain
// factors: EvaluatePartner multiplies them by 100 for the fader, giving 25 to 400 alone and 50 to
// 200 with a partner.
const SpeedRange& PlaybackSpeedRange(bool withPartner) {
    static const SpeedRange alone{0.25f, 4.0f, {"0.25", "1", "2", "3", "4"}};
    static const SpeedRange partnered{0.5f, 2.0f, {"0.5", "0.75", "1.15", "1.5", "2"}};
    return withPartner ? partnered : alone;
}

CZezaFxPlayspeedPage::CZezaFxPlayspeedPage() : CZezaFx_Base_VideoFx(IDD_EASYFX_PLAYSPEED) {
    RegisterPlayspeedTemplate();
    m_cacheLevel = 5;
}

// The controls are registered under their skin names before the description is loaded, and the
// fader is looked up only after that. If either load fails, no listener is attached and the
// time-code edit stays unbound.
bool CZezaFxPlayspeedPage::LoadSkin() {
    if (!CZezaFx_Base_VideoFx::LoadSkin())
        return false;
    RegisterControl("IDC_EASYFX_SPEED_SLIDER", IDC_FADER);
    RegisterControl("IDC_EASYFX_SPEED_LENGTH_EDIT", IDC_LENGTH, &m_lengthEdit);
    RegisterControl("IDC_EASYFX_SPEED_EDIT", IDC_SPEED, &m_speedEdit);
    if (!LoadEasyFxDescription(*this, kSkin))
        return false;
    if (CWOX_Fader* fader = FaderOf(IDC_FADER)) {
        fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
        m_listenedFaders.push_back(fader);
    }
    BindLengthEdit();
    return true;
}

// The start is subtracted in 64 bits, so a start of 48000 and an end of 144000 give 96000. An
// unusable object yields 0, a length that TypeLength refuses.
int64_t CZezaFxPlayspeedPage::ObjectLength() const {
    return Usable() ? int64_t{m_object->ple_EndZeit} - m_object->ple_StartZeit : 0;
}

// Does nothing while the edit has no window, so an object may be bound before the skin is loaded;
// LoadSkin binds the edit afterwards. Each new object needs another call, since Init takes its
// arrangement and length.
void CZezaFxPlayspeedPage::BindLengthEdit() {
    if (!m_lengthEdit.GetSafeHwnd())
        return;
    // A drag over a field of the time code commits on release, like leaving the edit.
    m_lengthEdit.Init(m_arrangement, ObjectLength(), SMPTE_FLAG_NOTIFY_RELEASE | SMPTE_FLAG_NO_UNITS,
                      nullptr);
    // The arrangement's time format; without one chosen, the time code at the movie's frame rate.
    if (m_arrangement && !m_arrangement->pi_TimeFormat)
        m_lengthEdit.SetFormat(TF_SMPTE_CURRENT);
}

BOOL CZezaFxPlayspeedPage::OnInitDialog() {
    const BOOL result = CZezaFx_Base_VideoFx::OnInitDialog();
    if (m_hint && m_hint->GetSafeHwnd())
        m_hint->SetWindowText(LoadResText(IDS_VIDEO_HINT).c_str());
    // The partner decides the fader's range, so it is settled before RefreshControls sets the
    // fader's position.
    EvaluatePartner();
    RefreshControls();
    return result;
}

// The gate for the editing methods: it must hold before they read or change m_object. When it
// fails, RefreshControls hides the controls and shows the hint instead.
bool CZezaFxPlayspeedPage::Usable() const {
    return m_arrangement && m_object && modelwalk::IsKind(m_object, SI_VIDEO);
}

// Works out the partner afresh and adapts the fader range and labels to it. m_partner is a plain
// pointer into the movie, so this must run again whenever the object or its grouping changes.
void CZezaFxPlayspeedPage::EvaluatePartner() {
    m_partner = nullptr;
    // Group 0 means ungrouped. Without this test, a video and a sound that are both ungrouped
    // would compare as the same group and count as partners.
    if (m_arrangement && m_object && m_object->ple_Group != 0) {
        PlayListEntry* audio = GetAudioOfVideoObject(m_arrangement, m_object);
        if (audio && audio->ple_Group == m_object->ple_Group)
            m_partner = audio;
    }
    const SpeedRange& range = PlaybackSpeedRange(m_partner != nullptr);
    if (CWOX_Fader* fader = FaderOf(IDC_FADER))
        fader->SetRange(long(range.minimum * 100), long(range.maximum * 100), 100);
    for (size_t i = 0; i < 5; ++i)
        if (CWnd* label = GetSafeHwnd() ? GetDlgItem(static_cast<int>(kLabels[i])) : nullptr)
            label->SetWindowText(range.labels[i]);
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CZezaFxPlayspeedPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    // The base goes first, because the partner and the length are read from the newly bound
    // object.
    CZezaFx_Base_VideoFx::OnObjectBound(arrangement, object);
    EvaluatePartner();
    BindLengthEdit();
}

void CZezaFxPlayspeedPage::OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                                         PlayListEntry* object, intptr_t parameter) {
    // Group changes are handled here and not passed to the base. They matter only for the bound
    // object, whose partner may have appeared or gone.
    if (event == PE_OBJECTS_UNGROUPED || event == PE_OBJECTS_GROUPED) {
        if (object && object == m_object) {
            EvaluatePartner();
            RefreshControls();
        }
        return;
    }
    CZezaFx_Base_VideoFx::OnObjectEvent(op, event, arrangement, object, parameter);
}

// Writes the speed and redraws the tracks and the picture at the cursor, but does not commit.
// Callers commit themselves, which lets a slider drag write many speeds and commit once.
void CZezaFxPlayspeedPage::SetSpeed(PlayListEntry* object, double speed) {
    if (!object || !modelwalk::IsKind(object, SI_VIDEO) || !m_arrangement)
        return;
    // m_partner belongs to the bound object. Any other object, as handed in by
    // ApplyExtrasToObject, is changed without a partner, or the wrong sound would be stretched.
    SetObjectPlaybackSpeed(object, object == m_object ? m_partner : nullptr, speed, m_arrangement);
    RedrawDirtyTrackViews(m_arrangement);
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

// Carries the bound object's tempo over to another object. The reverse effect is not part of this
// step.
void CZezaFxPlayspeedPage::ApplyExtrasToObject(PlayListEntry* object) {
    if (m_object)
        SetSpeed(object, GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, m_arrangement));
}

bool CZezaFxPlayspeedPage::GetToolTipText(std::string& text, UINT controlId) {
    // The reset button's control id is swapped for the id of its tip text; other ids go to the
    // base unchanged.
    return CZezaFx_Base_VideoFx::GetToolTipText(text,
                                                controlId == IDC_RESET ? IDS_EASYFX_RESET_TIP : controlId);
}

// Splits the signed entry into the reverse effect and a positive speed. Without a partner, 150
// gives 1.5 forwards and -50 gives 0.5 with reverse on.
bool CZezaFxPlayspeedPage::TypeSpeed(LPARAM hundredths) {
    if (!Usable())
        return false;
    double s = double(hundredths) * 0.01;
    // The clamp comes before the sign test, so with a partner 500 becomes 2.0 and -150 becomes 0.5
    // forwards: reverse is not switched on while the sound is attached.
    if (m_partner)
        s = std::clamp(s, 0.5, 2.0);
    if (s == 0.0) {
        RefreshControls(); // no speed of 0: the object would have no length
        return false;
    }
    // The effect is switched and the object flagged as changed only when the direction really
    // differs from the current one.
    if (s >= 0 && IsObjectEffectActive(m_object, kReverse, 0)) {
        SFXSetPassive(m_object, kReverse);
        m_object->ple_Flags |= PLE_CHANGED;
    } else if (s < 0) {
        s = -s;
        if (!IsObjectEffectActive(m_object, kReverse, 0)) {
            SFXSetActive(m_object, kReverse);
            m_object->ple_Flags |= PLE_CHANGED;
        }
    }
    SetSpeed(m_object, s);
    CommitChange(true);
    return true;
}

// The speed is the object's original sample span divided by the wanted length: a span of 96000
// typed as 48000 gives 2.0, typed as 192000 gives 0.5. An unusable object has a span of 0 and is
// refused with the other invalid cases.
bool CZezaFxPlayspeedPage::TypeLength(int64_t length) {
    const double natural =
        Usable() ? double(m_object->ple_OrigEndSample) - m_object->ple_OrigStartSample : 0.0;
    // Leaving the edit calls this even when nothing was typed. Comparing with the current length
    // keeps that from committing a change.
    if (length <= 0 || length == ObjectLength() || !(natural > 0)) {
        RefreshControls(); // the object's length shows again
        return false;
    }
    SetSpeed(m_object, natural / double(length));
    CommitChange(true);
    RefreshControls();
    return true;
}

bool CZezaFxPlayspeedPage::RemovePartnerForReverse() {
    // Reverse playback is for videos without their sound: the user is asked whether the sound
    // goes (or the answer he asked to remember is taken).
    CFlexReq request(AfxGetMainWnd(), 2);
    request.SetTextID(IDS_REVERSE_WITHOUT_SOUND);
    request.SetButtonTextID(0, IDS_DELETE_SOUND_NOW);
    request.SetButtonTextID(1, IDS_CANCEL);
    request.SetCheckMode(2, kReverseAnswerKey);
    request.SetFlags(FLEXREQ_GUI_THREAD);
    // Only result 0, the delete button, goes on; any other answer leaves the sound and its group
    // untouched.
    if (request.DoModal() != 0)
        return false;
    // Kept in a local because ungrouping can come back through OnObjectEvent, where
    // EvaluatePartner clears m_partner before the sound is deleted.
    PlayListEntry* partner = m_partner;
    if (SampleInfo* track = FindTrackOfObjectIn(m_arrangement, partner))
        DoTrackObjectOperation(m_arrangement, track, TrackOperationArgs{}, TOO_UNGROUP);
    DeleteObjectFromProject(m_arrangement, partner);
    EvaluatePartner();
    return m_partner == nullptr;
}

// Flips the effect according to the object's own state, not the box. The box is an auto checkbox
// and has already changed by the time this runs, which is why a refusal has to refresh it.
void CZezaFxPlayspeedPage::ToggleReverse() {
    if (!Usable())
        return;
    if (m_partner && !RemovePartnerForReverse()) {
        RefreshControls(); // the box shows the unchanged state again
        return;
    }
    if (IsObjectEffectActive(m_object, kReverse, 0))
        SFXSetPassive(m_object, kReverse);
    else
        SFXSetActive(m_object, kReverse);
    m_object->ple_Flags |= PLE_CHANGED;
    CommitChange(true);
}

// Only the speed returns to 1.0; the reverse effect stays as it is.
void CZezaFxPlayspeedPage::Reset() {
    if (!Usable())
        return;
    SetSpeed(m_object, 1.0);
    CommitChange(true);
}

void CZezaFxPlayspeedPage::OnSliderMoved(UINT faderId, long position) {
    if (faderId == IDC_FADER && Usable()) {
        // The fader counts in hundredths, so position 150 is a speed of 1.5. The speed is written
        // live during the drag, and m_dragWritten leaves the commit to the release.
        SetSpeed(m_object, double(position) / 100.0);
        m_dragWritten = true;
    }
    CZezaFx_Base_VideoFx::OnSliderMoved(faderId, position);
}

void CZezaFxPlayspeedPage::OnSliderReleased(UINT faderId) {
    // A release without a written move commits nothing.
    if (faderId == IDC_FADER && TakeDragWritten())
        CommitChange(true);
}

void CZezaFxPlayspeedPage::OnValueTyped(HWND edit, LPARAM value) {
    if (edit == m_speedEdit.GetSafeHwnd())
        TypeSpeed(value);
    else
        CZezaFx_Base_VideoFx::OnValueTyped(edit, value);
}

BOOL CZezaFxPlayspeedPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The typed length takes effect when the edit loses the focus, not at each keystroke.
    if (id == IDC_LENGTH && code == EN_KILLFOCUS) {
        if (m_lengthEdit.GetSafeHwnd())
            TypeLength(m_lengthEdit.GetPosition());
        return TRUE;
    }
    if (id == IDC_LENGTH && code == EN_CHANGE)
        return TRUE; // its changes while typing are its own
    // The others reach the edit itself (its focus selects the whole time code).
    if (code == BN_CLICKED && id == IDC_REVERSE) {
        ToggleReverse();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_RESET) {
        Reset();
        return TRUE;
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}

void CZezaFxPlayspeedPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = Usable();
        ShowControls({IDC_LENGTH, IDC_FADER, IDC_SPEED}, usable);
        EnableControl(IDC_RESET, usable);
        ShowControls({IDC_REVERSE, 8669, 9130, 9131, 9132, 9133, 9134, 8671, 8680}, usable);
        EnableControl(IDC_REVERSE, usable);
        double x = m_object ? GetPLETSPSFactor(m_object, TSPS_FACTOR_TEMPO, m_arrangement) : 1.0;
        // The fader gets the speed without its sign, so it is set before x is negated. Reversed at
        // 1.5, the fader stands at 150 and the edit shows -1.5.
        if (CWOX_Fader* fader = FaderOf(IDC_FADER))
            fader->SetPos(static_cast<long>(100.0 * x), false, false);
        const bool reverse = m_object && IsObjectEffectActive(m_object, kReverse, 0);
        if (reverse)
            x = -x;
        m_speedEdit.SetValue(static_cast<float>(x), false);
        // While the user is in the time-code edit, its text is left alone, or a refresh would
        // overwrite what is being typed.
        if (m_lengthEdit.GetSafeHwnd() && ::GetFocus() != m_lengthEdit.GetSafeHwnd())
            m_lengthEdit.SetPosition(ObjectLength());
        SetChecked(IDC_REVERSE, reverse);
    }
    CZezaFx_Base_VideoFx::RefreshControls();
    if (m_hint && m_hint->GetSafeHwnd())
        m_hint->ShowWindow(Usable() ? SW_HIDE : SW_SHOW);
}
