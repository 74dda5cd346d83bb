// Shuttle and jog: one program-wide object advances the play position from the time passed and
// hands it to the arrangement by its mode.
#include "audio/TransportShuttle.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "audio/AudioWindowHooks.h"
#include "audio/Playback.h"
#include "audio/TransportServices.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/MessageDrain.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "RuViCore/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Now() {
    return static_cast<double>(timeGetTime());
}

bool ShiftDown() {
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

void IdleUpdate() {
    audiowindows::RunIdleWork();
}

int32_t Nearest(double v) {
    return RoundToInt(v, 0.5);
}

// The nearest integer, halves away from zero.
double NearestAway(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// Bit 0 of DisplayFlagWord is cleared for the length of the move and the whole word is put back
// afterwards, so a change made to other bits during the move is lost as well.
void MoveCursorWithoutFollow(ProjektInfo* project, double position) {
    const uint32_t saved = DisplayFlagWord;
    DisplayFlagWord &= ~1u;
    MoveTransportCursor(project, Nearest(position));
    DisplayFlagWord = saved;
}

int g_keyboardPeriod = 0; // 0: not read yet; GUI thread only

// Frames per second of a video project; 0 for anything else (no frame steps then).
double FrameRateOf(const ProjektInfo* project) {
    // A null project, a rate of zero or below, NaN and infinity all give 0, so callers need a
    // single test for > 0 before they divide by the result.
    const double fps = project ? project->pi_FrameRate : 0.0;
    return std::isfinite(fps) && fps > 0.0 ? fps : 0.0;
}

// The play line of the frame shown moved: the arrangement's views are redrawn (the views draw the
// line where the shown frame stands).
void RedrawPlayLine(ProjektInfo* project, int32_t, int32_t) {
    RedrawArrangement(project, 0);
}

} // namespace

// --- Helpers of the handling object ------------------------------------------------------

int32_t CTransportShuttleHandling::SampleRate() const {
    // A rate of zero or below in the project counts as unset and gives way to the default rate.
    return m_project && m_project->pi_Periods > 0 ? m_project->pi_Periods : GetDefaultSampleRate();
}

int32_t CTransportShuttleHandling::ProjectLength() const {
    return m_project ? m_project->pi_Size : 0;
}

void CTransportShuttleHandling::SetMasterTempo(double tempo) {
    if (m_project)
        SetMasterTempoAndPitch(m_project, tempo, 0.0, TSPS_RES_FLAG_SWITCH_EFFECT | TSPS_RES_FLAG_KEEP_PITCH);
}

// A preview project is paused through the preview state, while any other project has its playback
// stopped. m_isPreviewProject must therefore be set before a mode switch that leads here.
void CTransportShuttleHandling::StopPlaybackForMode() {
    if (m_isPreviewProject)
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATE_SMARTPREVIEW_PAUSED, false);
    else
        ::StopPlayback();
}

void CTransportShuttleHandling::RestartPlaybackForMode() {
    if (m_isPreviewProject) {
        // The state change carries no position, so the range start marker is moved first and the
        // preview resumes with it in place. The other branch passes the position to StartPlayback
        // itself.
        MoveRangeStartMarker(m_project, Nearest(m_position), 10, 0);
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATE_SMARTPREVIEW_RUNNING, false);
    } else {
        StartPlayback(m_project, 0, 0, Nearest(m_position));
    }
}

// --- CTransportShuttleHandling -------------------------------------------------------------

CTransportShuttleHandling::CTransportShuttleHandling() = default;

CTransportShuttleHandling::~CTransportShuttleHandling() {
    if (m_mode != SHUTTLE_MODE_NONE)
        SwitchMode(m_mode, SHUTTLE_MODE_NONE);
}

// The pending state has to be tested first: GetTargetProject yields null for it, yet the shuttle
// may still be started, since Start resolves the pending preview before it asks for the project.
bool CTransportShuttleHandling::IsAvailable() {
    if (GetPreviewState() == PREVIEW_STATE_PREVIEW_PENDING)
        return true;
    bool preview = false;
    return GetTargetProject(&preview) != nullptr;
}

// Chooses the film from the preview state alone. The current arrangement stands in for a missing
// monitor film just in the first two states; with the monitor running or no window, a missing
// monitor film gives null. The preview flag written here ends up in m_isPreviewProject and decides
// how playback is stopped and restarted. It is also true in the play-wave and pending cases, where
// the result is null, so test the pointer before the flag.
ProjektInfo* CTransportShuttleHandling::GetTargetProject(bool* isPreview) {
    const PreviewState s = GetPreviewState();
    TTransportNeighbours& n = TransportNeighbours();
    ProjektInfo* project = nullptr;
    bool preview = true;
    switch (s) {
    case PREVIEW_STATE_NONE:
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
        project = n.getVideoMonitorVIP();
        if (!project)
            project = GetCurrentArrangement();
        preview = false;
        break;
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
    case PREVIEW_STATE_WINDOW_NONE:
        project = n.getVideoMonitorVIP();
        preview = false;
        break;
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PREVIEW_PENDING:
        project = nullptr;
        break;
    default:
        project = n.getPreviewVIP();
        break;
    }
    if (isPreview)
        *isPreview = preview;
    return project;
}

int32_t CTransportShuttleHandling::GetRangeStart() {
    return m_rangeStart > 0 ? m_rangeStart : 0;
}

// An end of zero or below, such as the -1 of ResetRange, means that no range is set. The end is
// then the length of the given project, next that of the shuttle's own project, and last one
// second at the default rate. The end is exclusive: ComputePosition holds the position at one
// sample before it.
int32_t CTransportShuttleHandling::GetRangeEnd(ProjektInfo* project) {
    if (m_rangeEnd > 0)
        return m_rangeEnd;
    if (project)
        return project->pi_Size;
    if (m_project)
        return m_project->pi_Size;
    return GetDefaultSampleRate();
}

// Either pointer may be null. The old range is written out before the new one is read, so a caller
// can keep it and pass it back later to restore it; the two must be different arrays, or the new
// range is overwritten before it is stored.
void CTransportShuttleHandling::SetRange(int32_t old[2], const int32_t range[2]) {
    if (old) {
        old[0] = m_rangeStart;
        old[1] = m_rangeEnd;
    }
    if (range) {
        m_rangeStart = range[0];
        m_rangeEnd = range[1];
    }
}

void CTransportShuttleHandling::ResetRange() {
    m_rangeStart = m_rangeEnd = -1;
}

void CTransportShuttleHandling::GetRange(int32_t out[2]) {
    if (out) {
        out[0] = m_rangeStart;
        out[1] = m_rangeEnd;
    }
}

// The flag is raised around the playback calls that the shuttle makes itself. While it is set,
// WindStop returns without ending the shuttle.
void CTransportShuttleHandling::SetBusy(bool busy) {
    m_busy = busy;
}
bool CTransportShuttleHandling::IsBusy() {
    return m_busy;
}

// Takes one of two ways in. With something playing, the shuttle begins at the play position and at
// the present tempo; otherwise it begins at the cursor with speed 0 and stands still until a speed
// is set. It fails when a mode is already active, so end the running one first.
bool CTransportShuttleHandling::Start(const int32_t* modeOverride, int32_t flags) {
    if (m_mode != SHUTTLE_MODE_NONE || !ResolvePendingPreview())
        return false;
    bool preview = false;
    ProjektInfo* project = GetTargetProject(&preview);
    if (!project)
        return false;
    // A movie closed while the shuttle winds it ends the shuttle first: its steps would go on
    // moving a freed movie.
    static const bool hooked = AddProjektFreedHook([](ProjektInfo* freed) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        if (freed && shuttle.GetProject() == freed) {
            shuttle.Stop();
            shuttle.SetAction(SHUTTLE_ACTION_NONE);
        }
    });
    (void)hooked;
    // The project and its preview flag must be in place before SwitchMode, which uses both to stop
    // or restart playback.
    m_project = project;
    m_isPreviewProject = preview;
    m_stopAtEnds = (flags & SHUTTLE_START_STOP_AT_ENDS) != 0;
    double tempo = 1.0;
    if (!GetMasterTSPSResParams(project, &tempo, nullptr, 0))
        tempo = 1.0;
    // Kept so that Stop, and SetSpeed when it leaves the tempo mode, can put the film's own tempo
    // back.
    m_savedMasterTempo = static_cast<float>(tempo);
    m_startTime = Now();
    if (IsPlayingState()) {
        // The bits of m_allowedModes are 0x1 scrub, 0x2 frame, 0x4 tempo and 0x8 frame with audio.
        // While playing, one of the last three is needed, and tempo goes before frame with audio,
        // which goes before frame: 0xE gives tempo, 0xA gives frame with audio, 0x2 gives frame.
        // An override replaces this choice and is not compared with its own bit.
        if (!(m_allowedModes & 0xE)) {
            m_project = nullptr;
            return false;
        }
        int32_t mode = SHUTTLE_MODE_FRAME;
        if (modeOverride)
            mode = *modeOverride;
        else if (m_allowedModes & 0x4)
            mode = SHUTTLE_MODE_TEMPO;
        else if (m_allowedModes & 0x8)
            mode = SHUTTLE_MODE_FRAME_AUDIO;
        m_speed = m_savedMasterTempo;
        m_offset = 0.0;
        m_position = GetPlayPosition(project);
        return SwitchMode(SHUTTLE_MODE_NONE, mode);
    }
    if (!(m_allowedModes & 0x1)) {
        m_project = nullptr;
        return false;
    }
    m_speed = 0.0;
    m_offset = 0.0;
    m_position = GetCursorPosition(project);
    return SwitchMode(SHUTTLE_MODE_NONE, modeOverride ? *modeOverride : SHUTTLE_MODE_SCRUB);
}

void CTransportShuttleHandling::Stop() {
    // The order matters: leaving frame mode restarts playback, which should already run at the
    // saved tempo, and both calls need m_project, which is therefore cleared last. With no project
    // the tempo call does nothing.
    SetMasterTempo(m_savedMasterTempo);
    if (m_mode != SHUTTLE_MODE_NONE)
        SwitchMode(m_mode, SHUTTLE_MODE_NONE);
    m_project = nullptr;
    m_stopAtEnds = false;
}

bool CTransportShuttleHandling::IsActive() {
    return m_mode != SHUTTLE_MODE_NONE;
}
bool CTransportShuttleHandling::IsFrameDisplayMode() {
    return m_mode == SHUTTLE_MODE_FRAME;
}
bool CTransportShuttleHandling::IsFrameAudioMode() {
    return m_mode == SHUTTLE_MODE_FRAME_AUDIO;
}
ProjektInfo* CTransportShuttleHandling::GetProject() {
    return m_project;
}

bool CTransportShuttleHandling::IsPlayingState() {
    switch (GetPreviewState()) {
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
    case PREVIEW_STATE_SMARTPREVIEW_RUNNING:
        return true;
    default:
        return false;
    }
}

void CTransportShuttleHandling::GetTempoRange(double* minimum, double* maximum) {
    if (minimum)
        *minimum = 0.25;
    if (maximum)
        *maximum = 4.0;
}

// From 0.25 to 4.0, and if bit 0x4 allows it, the speed is reached by changing the tempo of the
// running playback; outside that range the position is computed from the clock instead. With all
// modes allowed, going from 2.0 to 8.0 leaves tempo mode for frame with audio, and going back to
// 2.0 returns to it. Scrub and wind modes never use the tempo.
void CTransportShuttleHandling::SetSpeed(double x) {
    double lo = 0, hi = 0;
    GetTempoRange(&lo, &hi);
    const bool inTempoRange = x >= lo && x <= hi && (m_allowedModes & 0x4);
    switch (m_mode) {
    case SHUTTLE_MODE_SCRUB:
        m_speed = x;
        break;
    case SHUTTLE_MODE_FRAME:
    case SHUTTLE_MODE_FRAME_AUDIO:
        m_speed = x;
        if (inTempoRange) {
            // The tempo is set before the switch because leaving frame mode restarts playback.
            SetMasterTempo(x);
            SwitchMode(m_mode, SHUTTLE_MODE_TEMPO);
        }
        break;
    case SHUTTLE_MODE_TEMPO:
        if (inTempoRange) {
            SetMasterTempo(x);
            m_speed = x;
        } else if (m_allowedModes & 0xA) {
            m_speed = x;
            // In tempo mode ComputePosition leaves m_position and m_startTime alone. Both are
            // renewed here, or the next step would count the whole time spent in tempo mode at the
            // new speed, from an outdated position.
            m_startTime = Now();
            m_position = m_project ? GetPlayPosition(m_project) : 0;
            SetMasterTempo(m_savedMasterTempo);
            SwitchMode(m_mode, (m_allowedModes & 0x8) ? SHUTTLE_MODE_FRAME_AUDIO : SHUTTLE_MODE_FRAME);
        }
        break;
    case SHUTTLE_MODE_WIND: {
        const double old = m_speed;
        m_speed = x;
        // Winding at exactly 1.0 is ordinary playback: reaching that speed starts it at the cursor
        // and leaving it stops it. Setting the same speed again must not restart it, hence the
        // comparison.
        if (old != x) {
            m_busy = true;
            if (old == 1.0)
                ::StopPlayback();
            else if (x == 1.0)
                StartPlayback(m_project, 0, 0, GetCursorPosition(m_project));
            m_busy = false;
        }
        break;
    }
    default:
        break;
    }
    Step();
}

double CTransportShuttleHandling::GetSpeed() {
    return m_speed;
}

void CTransportShuttleHandling::SetOffset(double seconds) {
    m_offset = seconds;
    Step();
}

double CTransportShuttleHandling::GetOffset() {
    return m_offset;
}

void CTransportShuttleHandling::SetPosition(double x) {
    if (m_mode == SHUTTLE_MODE_NONE)
        return;
    // Scrub mode takes the value as it is and leaves the limits to ComputePosition; the other
    // modes limit it to the film here.
    if (m_mode == SHUTTLE_MODE_SCRUB)
        m_position = x;
    else
        m_position = std::clamp(x, 0.0, static_cast<double>(ProjectLength()));
    // Clearing the offset and restarting the clock makes the next step count from exactly this
    // position, without the time that passed before the call.
    m_offset = 0.0;
    m_startTime = Now();
    Step();
}

// While a mode is active this is more than a query: ComputePosition moves m_position on by the
// time passed. Without one, the play position is used in the running states, and a negative play
// position falls back to the cursor.
double CTransportShuttleHandling::GetCurrentPosition() {
    if (IsActive())
        return ComputePosition();
    bool preview = false;
    ProjektInfo* project = GetTargetProject(&preview);
    if (!project)
        return 0.0;
    const PreviewState s = GetPreviewState();
    if (s == PREVIEW_STATE_PREVIEW_PENDING)
        return 0.0;
    if (s == PREVIEW_STATE_ARRANGER_PLAYBACK || s == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING ||
        s == PREVIEW_STATE_WINDOW_NONE || PreviewStateClass(s) == PREVIEW_STATECLASS_RUN) {
        const int32_t p = GetPlayPosition(project);
        return p < 0 ? GetCursorPosition(project) : p;
    }
    return GetCursorPosition(project);
}

double CTransportShuttleHandling::ComputePosition() {
    if (!m_project)
        return 0.0;
    const double rate = SampleRate();
    if (m_mode == SHUTTLE_MODE_SCRUB || m_mode == SHUTTLE_MODE_FRAME || m_mode == SHUTTLE_MODE_FRAME_AUDIO ||
        m_mode == SHUTTLE_MODE_WIND) {
        const double now = Now();
        // Milliseconds times samples per second times speed, scaled by 0.001: 20 ms at 48000 Hz
        // and speed 2 add 1920 samples. m_startTime then moves to now, so frequent calls do not
        // count the same time twice.
        m_position += (now - m_startTime) * rate * m_speed * 0.001;
        const double lo = GetRangeStart();
        const double hi = static_cast<double>(GetRangeEnd(m_project)) - 1.0;
        // The lower limit is applied last, so an empty or reversed range gives its start.
        m_position = std::max(lo, std::min(m_position, hi));
        m_startTime = now;
    }
    // The offset is added to the result and not to m_position, so it does not build up from step
    // to step: 0.5 s at 48000 Hz shifts the result by 24000 samples. This sum is limited to the
    // film, not to the range.
    const double result = m_position + rate * m_offset;
    return std::clamp(result, 0.0, static_cast<double>(std::max(ProjectLength(), 0)));
}

// Looks up what leaving one mode for another requires. Scrub and wind can be left for no mode at
// all, and a refused switch returns false with nothing changed. Entering frame mode stops playback
// because the steps draw the pictures themselves; leaving it restarts playback at m_position, even
// when the shuttle ends. Leaving scrub puts the cursor where the shuttle stood.
bool CTransportShuttleHandling::SwitchMode(int32_t from, int32_t to) {
    if (from == to)
        return true;
    enum { kNone, kStop, kRestart, kCursor } effect = kNone;
    switch (from) {
    case SHUTTLE_MODE_NONE:
        effect = to == SHUTTLE_MODE_FRAME ? kStop : kNone;
        break;
    case SHUTTLE_MODE_SCRUB:
        if (to != SHUTTLE_MODE_NONE)
            return false;
        effect = kCursor;
        break;
    case SHUTTLE_MODE_FRAME:
        if (to == SHUTTLE_MODE_SCRUB || to == SHUTTLE_MODE_WIND)
            return false;
        effect = kRestart;
        break;
    case SHUTTLE_MODE_TEMPO:
    case SHUTTLE_MODE_FRAME_AUDIO:
        if (to == SHUTTLE_MODE_SCRUB || to == SHUTTLE_MODE_WIND)
            return false;
        effect = to == SHUTTLE_MODE_FRAME ? kStop : kNone;
        break;
    case SHUTTLE_MODE_WIND:
        if (to != SHUTTLE_MODE_NONE)
            return false;
        effect = kStop;
        break;
    default:
        break;
    }
    m_busy = true;
    switch (effect) {
    case kStop:
        StopPlaybackForMode();
        break;
    case kRestart:
        RestartPlaybackForMode();
        if (m_lastShownFrame >= 0 && m_project)
            RedrawPlayLine(m_project, -1, m_lastShownFrame);
        break;
    case kCursor:
        if (m_project)
            MoveTransportCursor(m_project, Nearest(m_position));
        break;
    case kNone:
        break;
    }
    m_busy = false;
    // The mode changes after the effect has run, so code called from the playback functions still
    // sees the old mode, with the busy flag set.
    m_mode = to;
    return true;
}

void CTransportShuttleHandling::StepFrames(double frames) {
    bool preview = false;
    ProjektInfo* project = m_project ? m_project : GetTargetProject(&preview);
    if (!project)
        return;
    const double fps = FrameRateOf(project);
    if (fps > 0.0) {
        const double rate = project->pi_Periods > 0 ? project->pi_Periods : GetDefaultSampleRate();
        // One frame at 48000 Hz and 25 frames per second is 1920 samples; a negative count steps
        // back.
        SetPosition(GetCurrentPosition() + rate * frames / fps);
    }
}

void CTransportShuttleHandling::Step() {
    const double old = m_position;
    const double now = ComputePosition();
    // The shuttle ends when the position did not move, lies at an edge and the speed does not lead
    // away from it. The upper edge is length - 1 because ComputePosition goes no further: in a
    // film of 48000 samples that is 47999. Ending clears m_project, so nothing may follow but the
    // return.
    if (m_stopAtEnds && old == m_position) {
        const double length = ProjectLength();
        if ((now <= 0 && m_speed <= 0) || (now >= length - 1 && m_speed >= 0)) {
            GetTransportShuttle().EndShuttleAction();
            GetTransportShuttle().ClearShiftHeld();
            return;
        }
    }
    // Playback moves the cursor at this speed, and moving it here as well would interfere.
    if (m_mode == SHUTTLE_MODE_WIND && m_speed == 1.0)
        return;
    if (!m_project)
        return;
    switch (m_mode) {
    case SHUTTLE_MODE_SCRUB:
    case SHUTTLE_MODE_WIND:
        MoveCursorWithoutFollow(m_project, now);
        IdleUpdate();
        break;
    case SHUTTLE_MODE_FRAME: {
        // Despite its name this is a position in samples. Drawing is skipped while the rounded
        // position stays the same.
        const int32_t frame = Nearest(now);
        if (frame != m_lastShownFrame) {
            DrawRealTimeBMPandAvi(m_project, frame, 0);
            RedrawPlayLine(m_project, frame, m_lastShownFrame);
            m_lastShownFrame = frame;
            TransportNeighbours().showStyleWizardPosition(frame);
            IdleUpdate();
        }
        break;
    }
    case SHUTTLE_MODE_FRAME_AUDIO: {
        const double fps = FrameRateOf(m_project);
        if (fps > 0.0) {
            const double rate = SampleRate();
            // Finds the film frame nearest to the position and sets the range to it. At 48000 Hz
            // and 25 frames per second, position 5000 lies at 2.6 frames and so belongs to frame
            // 3: ri_Left becomes 5760 and ri_Right 7679, one before frame 4. Very short frames
            // still get 128 samples.
            const double f = std::floor(now * fps / rate + 0.5);
            const int32_t first = Nearest(f * rate / fps);
            const int32_t next = Nearest((f + 1.0) * rate / fps);
            m_project->RangeInfo.ri_Left = first;
            m_project->RangeInfo.ri_Right = std::max(first + 128, next - 1);
        }
        IdleUpdate();
        break;
    }
    default:
        break;
    }
}

// --- CTransportShuttleButtons --------------------------------------------------------------

CTransportShuttleButtons::CTransportShuttleButtons() = default;

CTransportShuttleButtons::~CTransportShuttleButtons() = default;

void CTransportShuttleButtons::Step() {
    // An arrow-key action lasts as long as its key is held, and this poll notices the release.
    if ((m_action == SHUTTLE_ACTION_LEFT_KEY && !GetAsyncKeyState(VK_LEFT)) ||
        (m_action == SHUTTLE_ACTION_RIGHT_KEY && !GetAsyncKeyState(VK_RIGHT))) {
        if (IsActive()) {
            Stop();
            m_action = SHUTTLE_ACTION_NONE;
        }
        return;
    }
    // An arrow key held for more than 250 ms turns into steady travel at base speed 1 or -1. Zero
    // means that no press is being timed, so this happens once for each press.
    if (m_arrowPressTime != 0.0 && Now() > m_arrowPressTime + 250.0) {
        m_arrowPressTime = 0.0;
        if (m_action == SHUTTLE_ACTION_RIGHT_KEY || m_action == SHUTTLE_ACTION_LEFT_KEY) {
            m_baseSpeed = m_action == SHUTTLE_ACTION_RIGHT_KEY ? 1.0 : -1.0;
            SetSpeed(GetShuttleSpeed());
        }
        return;
    }
    if (m_action == SHUTTLE_ACTION_WIND_REVERSE || m_action == SHUTTLE_ACTION_WIND_FORWARD ||
        m_action == SHUTTLE_ACTION_LEFT_KEY || m_action == SHUTTLE_ACTION_RIGHT_KEY) {
        // With Shift held the speed grows with time, so it is worked out again at each step, and
        // SetSpeed is called just when the result differs.
        const double s = GetShuttleSpeed();
        if (std::fabs(s - GetSpeed()) >= 1e-6)
            SetSpeed(s);
    }
    CTransportShuttleHandling::Step();
}

// The first call that finds Shift down records the time, so the factor starts from its lowest
// value. With base speed 1, an arrow key held for 400 ms at a period of 50 ms is at entry 8 and
// gives 14; a wind button after 300 ms has the factor 4.8, which is rounded to 5.
double CTransportShuttleButtons::GetShuttleSpeed() {
    if (!ShiftDown()) {
        m_shiftHeld = false;
        return QuantizeShuttleSpeed(m_baseSpeed);
    }
    const double now = Now();
    if (!m_shiftHeld)
        m_shiftStartTime = now;
    double factor = 0;
    if (m_action == SHUTTLE_ACTION_LEFT_KEY || m_action == SHUTTLE_ACTION_RIGHT_KEY) {
        int period = GetKeyboardRepeatPeriod();
        if (period <= 0)
            period = 50;
        factor = ShuttleArrowShiftFactor(static_cast<int>((now - m_shiftStartTime) / period));
    } else {
        factor = ShuttleShiftFactor(now - m_shiftStartTime);
    }
    m_shiftHeld = true;
    return QuantizeShuttleSpeed(factor * m_baseSpeed);
}

void CTransportShuttleButtons::SetBaseSpeed(double speed) {
    m_baseSpeed = speed;
    SetSpeed(GetShuttleSpeed());
}

void CTransportShuttleButtons::EndShuttleAction() {
    const int32_t action = m_action;
    switch (action) {
    case SHUTTLE_ACTION_SHUTTLE:
    case SHUTTLE_ACTION_WIND_REVERSE:
    case SHUTTLE_ACTION_WIND_FORWARD:
    case SHUTTLE_ACTION_LEFT_KEY:
    case SHUTTLE_ACTION_RIGHT_KEY:
        if (IsActive() && m_action == action) {
            Stop();
            m_action = SHUTTLE_ACTION_NONE;
        }
        break;
    case SHUTTLE_ACTION_JOG:
    case SHUTTLE_ACTION_SLIDER:
        if (IsActive() && m_action == action) {
            // The speed from before the jog or slider has to be put back while the shuttle is
            // still active, since Stop clears the project that SetSpeed works on.
            SetSpeed(m_savedSpeed);
            Stop();
            m_action = SHUTTLE_ACTION_NONE;
        }
        break;
    default:
        break;
    }
}

void CTransportShuttleButtons::Wind(double sign, bool fine, bool plain) {
    double s = (fine ? 0.125 : 1.0) * sign;
    if (m_action == SHUTTLE_ACTION_SHUTTLE && IsActive()) {
        // Examples for forward: 2 becomes 4, up to 128 at most; 0.75 becomes 1 and not 1.5, so
        // that normal speed is not skipped. Against the travel, -8 becomes -4 and so on to -1,
        // after which the next press turns to +1. With fine set, the turn comes at 0.125 instead.
        const double c = GetSpeed() * sign; // the speed seen in the direction of travel
        if (c > 0) {
            double next = 2.0 * c;
            if (c < 1.0 && next > 1.0)
                next = 1.0;
            s = std::min(next, 128.0) * sign;
        } else if (c < -std::fabs(s)) {
            s = c * 0.5 * sign;
            // A true result means that the shuttle has been stopped already, so no new speed may
            // be set.
            if (CheckStopKey())
                return;
        }
    } else {
        // Playback is stopped before Start so that Start takes its cursor branch. Plain then gives
        // scrub mode, which does not stop at the ends; otherwise wind mode is asked for and does.
        if (IsPlaying(nullptr, 0))
            StopPlaybackAndSetMarker(nullptr, 1);
        EndShuttleAction();
        m_shiftHeld = false;
        bool started = false;
        if (plain) {
            started = Start(nullptr, 0);
        } else {
            const int32_t wind = SHUTTLE_MODE_WIND;
            started = Start(&wind, SHUTTLE_START_STOP_AT_ENDS);
        }
        if (started)
            m_action = SHUTTLE_ACTION_SHUTTLE;
    }
    SetSpeed(s);
    char text[128];
    // The resource text serves as the format string, so a translation must keep exactly one
    // floating-point conversion.
    std::snprintf(text, sizeof text, LoadResStringDefault(IDS_SHUTTLE_SPEED_TEXT, "Vitesse : %.2f fois"), s);
    SetMainFrameInfoText(text);
}

void CTransportShuttleButtons::WindForward(bool fine, bool plain) {
    Wind(1.0, fine, plain);
}

void CTransportShuttleButtons::WindBackward(bool fine, bool plain) {
    Wind(-1.0, fine, plain);
}

void CTransportShuttleButtons::WindStop() {
    if (IsActive() && m_action == SHUTTLE_ACTION_SHUTTLE) {
        if (IsBusy())
            return;
        Stop();
        m_action = SHUTTLE_ACTION_NONE;
        SetMainFrameInfoText(" ");
        return;
    }
    if (IsPlaying(nullptr, 0))
        StopPlaybackAndSetMarker(nullptr, 0);
}

bool CTransportShuttleButtons::CheckStopKey() {
    HWND frame = GetMainFrameHwnd();
    if (!frame)
        return false;
    std::vector<MSG> taken;
    MSG msg;
    // The key messages are all collected before any is handled, because TranslateMessage posts
    // character messages in the same range, which this loop would otherwise pick up again. If a
    // stop key is among them, the whole batch is dropped; if not, they are passed on in their
    // order.
    while (PeekMessageKeepingQuit(&msg, frame, WM_KEYFIRST, WM_KEYLAST))
        taken.push_back(msg);
    for (const MSG& m : taken) {
        if (m.wParam == 75 || m.wParam == 107) {
            WindStop();
            return true;
        }
    }
    for (MSG& m : taken) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return false;
}

CTransportShuttleButtons& GetTransportShuttle() {
    static CTransportShuttleButtons shuttle;
    return shuttle;
}

// The steps grow with the speed: 0.01 below 0.1, 0.1 below 0.5, 0.25 below 2, 0.5 below 5, then
// whole numbers. The size is rounded and the sign put back, so both directions match: 1.3 gives
// 1.25 and -3.3 gives -3.5.
double QuantizeShuttleSpeed(double x) {
    const double a = std::fabs(x);
    double q;
    if (a < 0.1)
        q = NearestAway(a * 100.0) * 0.01;
    else if (a < 0.5)
        q = NearestAway(a * 10.0) * 0.1;
    else if (a < 2.0)
        q = NearestAway(a * 4.0) * 0.25;
    else if (a < 5.0)
        q = NearestAway(a * 2.0) * 0.5;
    else
        q = NearestAway(a);
    return x < 0 ? -q : q;
}

int ShuttleArrowShiftFactor(int periods) {
    static const int kFactors[46] = {5,  6,  7,  8,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                     22, 23, 24, 25, 26, 27, 29, 30, 35, 40, 45, 50, 50, 50, 50, 50,
                                     50, 65, 70, 75, 75, 75, 75, 75, 85, 90, 90, 90, 95, 100};
    // The limit 45 is the last index of the table and must change with it. A negative count gives
    // 5, and 45 periods or more give 100.
    return kFactors[std::clamp(periods, 0, 45)];
}

double ShuttleShiftFactor(double msHeld) {
    // The factor rises evenly from 2 to 30 over three seconds: 1500 ms give 16.
    return std::clamp(msHeld * 0.009333333333333332 + 2.0, 2.0, 30.0);
}

int GetKeyboardRepeatPeriod() {
    if (g_keyboardPeriod)
        return g_keyboardPeriod;
    int period = 35;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Keyboard", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char text[32] = {};
        // One byte less than the buffer is offered, so a text stored without its terminator still
        // ends in a zero for strtol.
        DWORD size = sizeof text - 1;
        DWORD type = 0;
        if (RegQueryValueExA(key, "KeyboardSpeed", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS) {
            int s = -1;
            if (type == REG_DWORD && size >= 4) {
                DWORD v = 0;
                std::memcpy(&v, text, 4);
                s = v <= 31 ? static_cast<int>(v) : -1;
            } else if (type == REG_SZ) {
                char* end = nullptr;
                const long v = std::strtol(text, &end, 10);
                s = (end != text && v >= 0 && v <= 31) ? static_cast<int>(v) : -1;
            }
            if (s >= 0)
                period = Nearest(1000.0 / (s * 28.0 / 31.0 + 2.0));
        }
        RegCloseKey(key);
    }
    g_keyboardPeriod = period;
    return period;
}

void ResetKeyboardRepeatPeriod() {
    g_keyboardPeriod = 0;
}

void MoveTransportCursor(ProjektInfo* project, int32_t position) {
    // A true result from MoveRangeStartMarker ends the work here; the lines below set the range
    // start directly and then need their own redraw.
    if (!project || MoveRangeStartMarker(project, position, 10, 0))
        return;
    // A film another writer made may lack START: the cursor is then the range's start alone, as
    // the cursor steps have it.
    project->RangeInfo.ri_Left = std::clamp(position, 0, std::max(project->pi_Size, 0));
    RedrawArrangement(project, 0);
}
