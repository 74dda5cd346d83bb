// The transport commands: each reads the preview state and acts on the arrangement or steers the
// preview through a state change.
#include "audio/TransportCommands.h"

#include "audio/Playback.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "model/CursorStepping.h"
#include "model/ProjektConstruction.h"
#include "model/TrackQueries.h"
#include "model/records/SampleInfo.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFileHelpers.h"
#include "RuViCore/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Turns play, stop, record, step, jump, slider and file preview requests into work on an
// arrangement or into requests for another preview state. The step and cursor commands act on the
// project passed in while no preview or the arranger is active; otherwise they steer the preview
// and work on the current project. Where a further step depends on the outcome of a request, the
// state is read again. A per-thread flag lets one command be swallowed: the next handler that
// takes it clears it and returns. Keyboard and wheel messages are filtered separately, so that
// arrow keys can drive the shuttle.
thread_local bool t_suppressNext = false;
bool (*g_isShuttleControl)(HWND) = nullptr; // set at start-up

bool IsArrangerClass(PreviewState s) {
    return PreviewStateClass(s) == PREVIEW_STATECLASS_ARRANGER_PLAYBACK;
}

bool IsNoneOrArranger(PreviewState s) {
    return s == PREVIEW_STATE_NONE || IsArrangerClass(s);
}

// States in which the step and cursor commands act on the current arrangement.
bool ActsOnCurrent(PreviewState s) {
    // Only the exclusions are listed, so a state added later counts as acting on the current
    // arrangement until it is entered here.
    switch (s) {
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PREVIEW_PENDING:
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
    case PREVIEW_STATE_WINDOW_NONE:
        return false;
    default:
        return true;
    }
}

bool IsArrangementState(PreviewState s) {
    return s == PREVIEW_STATE_NONE || s == PREVIEW_STATE_ARRANGER_PLAYBACK ||
           s == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING || s == PREVIEW_STATE_WINDOW_NONE;
}

bool IsFilePreview(PreviewState s) {
    return s == PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING ||
           s == PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING;
}

// A plain file of non-zero size (not a folder, not a volume label); no error for missing ones.
bool IsUsableFile(const char* name) {
    if (!name || !*name)
        return false;
    std::error_code ec;
    const std::filesystem::path path(name);
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    // On failure file_size returns the largest possible value, so the size test alone would accept
    // the file; the error code has to be checked as well.
    return !ec && size > 0;
}

bool FileExists(const char* name) {
    std::error_code ec;
    return name && *name && std::filesystem::exists(std::filesystem::path(name), ec);
}

// The range markers in order before playing: an end before the start is exchanged with it;
// while the shuttle loops one frame's sound the range stays as the shuttle set it.
void OrderRangeMarkersForPlay(ProjektInfo* vip) {
    if (GetTransportShuttle().IsFrameAudioMode())
        return;
    TRangeInfo& r = vip->RangeInfo;
    if (r.ri_Right < r.ri_Left)
        std::swap(r.ri_Left, r.ri_Right);
}

void RedrawRangeEnd(ProjektInfo* vip) {
    RedrawArrangement(vip, 0);
}

// Without scrub the cursor takes the position; with it only the views follow.
void SetSliderPosition(ProjektInfo* vip, int32_t position, bool scrub) {
    if (scrub)
        RedrawArrangement(vip, 0);
    else
        MoveRangeStartMarker(vip, position, 10, 0);
}

void StepOn(ProjektInfo* vip, bool forward) {
    if (vip)
        StepCursor(vip, STEP_CURSOR_STEP, forward ? STEP_FORWARD : STEP_BACK, 0, 0);
}

// Stops playback first and moves the marker last, so the requested position is the one that
// stands, whatever the stop did to the marker.
void MoveCursorIn(ProjektInfo* vip, int32_t position) {
    if (!vip)
        return;
    StopPlaybackAndSetMarker(vip, 1);
    MoveRangeStartMarker(vip, position, 10, 0);
}

// Answers false only when the smart preview can't take the file during arranger playback. In the
// other cases it settles the file and its pending kind first, then picks the state changes by
// whether a preview is open and whether the same file was asked for again.
bool PreviewFileCommand(int command, const char* fileName, PreviewState s) {
    if (IsArrangerClass(s) && s != PREVIEW_STATE_PREVIEW_MONITOR_RUNNING) {
        // While the arrangement plays, the smart preview may play the file in step with it.
        TTransportNeighbours& n = TransportNeighbours();
        ISmartPreview* sp = n.getSmartPreview();
        if (!sp)
            sp = n.createSmartPreview();
        if (!fileName || !sp || !sp->Open(fileName, GetCurrentArrangement(), n.getExplorerViewFlag(), 1))
            return false;
        sp->Start(true, true);
        return true;
    }
    const char* current = GetPreviewFile();
    // A null name means the file already set, so such a call works as a repeat for that file.
    // Names are compared without regard to case.
    const bool same = !fileName || (current && _stricmp(current, fileName) == 0);
    if (!same)
        InOutCacheClear();
    bool pendingKind = command == TRANSPORT_CMD_PREVIEW_FILE_PENDING;
    // The pending command forces the pending kind. Otherwise the kind comes from the new name or,
    // for a null name, from what was stored with the current file.
    if (!pendingKind)
        pendingKind = fileName ? PreviewKindStartsPending(fileName) : GetPreviewFileStartsPending();
    const bool show = pendingKind && (GetBasicSettingFlags() & BASICSETTING_SHOW_PENDING_KIND);
    // Stored before the state requests below, because those carry no file name; a later call for
    // the same file reads the kind back.
    if (fileName) {
        SetPreviewFile(fileName);
        SetPreviewFileStartsPending(pendingKind);
    }
    if (PreviewStateClass(s) == PREVIEW_STATECLASS_NONE) {
        // From idle the pending command passes through the pending class and goes on to run. A
        // plain preview command for a pending kind stops at pending or, when the setting asks for
        // it, shows the file and returns to none.
        if (command == TRANSPORT_CMD_PREVIEW_FILE_PENDING && pendingKind) {
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_PENDING, true);
            RequestPreviewStateChange(PREVIEW_STATECLASS_PENDING, PREVIEW_STATECLASS_RUN, false);
        } else if (show) {
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_SHOW, true);
            RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_NONE, false);
        } else {
            RequestPreviewStateChange(s, pendingKind ? PREVIEW_STATECLASS_PENDING : PREVIEW_STATECLASS_RUN,
                                      false);
        }
        return true;
    }
    if (same) {
        // The same file again works as a toggle: a running preview goes back to pending or none,
        // while a pending or paused one is set running. The monitor and window states are left as
        // they are, yet the call still answers true.
        switch (s) {
        case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
        case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
        case PREVIEW_STATE_SMARTPREVIEW_RUNNING:
            RequestPreviewStateChange(
                s, GetPreviewFileStartsPending() ? PREVIEW_STATE_PREVIEW_PENDING : PREVIEW_STATE_NONE, false);
            break;
        case PREVIEW_STATE_PREVIEW_PENDING:
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_RUN, false);
            break;
        case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
        case PREVIEW_STATE_WINDOW_NONE:
            break;
        default:
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_RUN, false);
            break;
        }
        return true;
    }
    // A different file closes the old preview first; the requests after this start from the state
    // that leaves, not from s.
    RequestPreviewStateChange(s, PREVIEW_STATECLASS_NONE, true);
    const PreviewState now = GetPreviewState();
    // Tested on the state before the close. A preview that was running goes straight on with the
    // new file even if its kind starts pending, while after a pending or paused one such a file
    // waits in pending.
    const bool fromRunning = s == PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING ||
                             s == PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING ||
                             s == PREVIEW_STATE_SMARTPREVIEW_RUNNING ||
                             s == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING || s == PREVIEW_STATE_WINDOW_NONE;
    if (show) {
        RequestPreviewStateChange(now, PREVIEW_STATECLASS_SHOW, true);
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_NONE, false);
    } else if (fromRunning || !pendingKind) {
        RequestPreviewStateChange(now, PREVIEW_STATECLASS_RUN, false);
    } else {
        RequestPreviewStateChange(now, PREVIEW_STATECLASS_PENDING, false);
    }
    return true;
}

} // namespace

// Reads and clears the flag in one call, so one SetCommandSuppression swallows one command on the
// same thread. Handlers call it first; an early return ahead of it would leave the flag set for a
// later command.
bool TakeCommandSuppression() {
    const bool was = t_suppressNext;
    t_suppressNext = false;
    return was;
}

void SetCommandSuppression() {
    t_suppressNext = true;
}

void SetShuttleControlTest(bool (*isShuttleControl)(HWND window)) {
    g_isShuttleControl = isShuttleControl;
}

// Works as play and stop in one: the same call starts from idle, stops a running arrangement, ends
// a file preview, pauses the smart preview and sets a pending or paused preview running.
void TransportPlay(ProjektInfo* vip) {
    if (TakeCommandSuppression())
        return;
    const PreviewState s = GetPreviewState();
    switch (s) {
    case PREVIEW_STATE_NONE:
        if (!vip)
            return;
        OrderRangeMarkersForPlay(vip);
        if (vip->pi_Flags & 0x8u)
            StartRangePlayback(vip);
        else
            StartPlaybackAt(vip, -1);
        break;
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
        StopPlaybackAndSetMarker(vip, 0);
        break;
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
        RequestPreviewStateChange(
            s, GetPreviewFileStartsPending() ? PREVIEW_STATECLASS_PENDING : PREVIEW_STATECLASS_NONE, false);
        break;
    case PREVIEW_STATE_SMARTPREVIEW_RUNNING:
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, false);
        break;
    case PREVIEW_STATE_PREVIEW_PENDING:
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_RUN, false);
        break;
    case PREVIEW_STATE_WINDOW_NONE:
        break;
    default:
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_RUN, false);
        break;
    }
}

void TransportPlayCommand(ProjektInfo* vip) {
    TransportPlay(vip);
}

void TransportStop(ProjektInfo* vip) {
    if (TakeCommandSuppression())
        return;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // The shuttle is ended before the state is read, so the switch works on the state that remains
    // afterwards.
    shuttle.EndShuttleAction();
    shuttle.ClearShiftHeld();
    const PreviewState s = GetPreviewState();
    switch (s) {
    case PREVIEW_STATE_NONE:
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
        StopPlaybackAndSetMarker(vip, (GetBasicSettingFlags() & BASICSETTING_STOP_MOVES_CURSOR) ? 0 : 1);
        break;
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
    case PREVIEW_STATE_SMARTPREVIEW_RUNNING:
        RequestPreviewStateChange(
            s, GetPreviewFileStartsPending() ? PREVIEW_STATECLASS_PENDING : PREVIEW_STATECLASS_NONE, false);
        break;
    default:
        break;
    }
}

void TransportRecord(ProjektInfo*) {
    if (TakeCommandSuppression())
        return;
    RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_NONE, false);
    TransportNeighbours().showRecordChoiceDialog();
}

void TransportStepBack(ProjektInfo* vip) {
    if (TakeCommandSuppression())
        return;
    PreviewState s = GetPreviewState();
    if (IsNoneOrArranger(s)) {
        StepOn(vip, false);
        return;
    }
    const bool smart = s == PREVIEW_STATE_SMARTPREVIEW_RUNNING;
    // A running smart preview is paused for the step and set running again afterwards, so the
    // cursor isn't moved under a playing preview.
    if (smart)
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, true);
    if (smart || s == PREVIEW_STATE_SMARTPREVIEW_PAUSED || ActsOnCurrent(s))
        StepOn(GetCurrentVIP(), false);
    if (smart)
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_RUN, false);
}

void TransportStepForward(ProjektInfo* vip) {
    if (TakeCommandSuppression())
        return;
    const PreviewState s = GetPreviewState();
    if (IsNoneOrArranger(s)) {
        StepOn(vip, true);
        return;
    }
    // A pending preview is paused too, but unlike the smart preview it is not set running again
    // after the step.
    if (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING || s == PREVIEW_STATE_PREVIEW_PENDING)
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, s == PREVIEW_STATE_SMARTPREVIEW_RUNNING);
    if (PreviewStateClass(GetPreviewState()) == PREVIEW_STATECLASS_PAUSED && GetCurrentVIP())
        StepOn(GetCurrentVIP(), true);
    if (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING)
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATE_SMARTPREVIEW_RUNNING, false);
}

void TransportMoveCursor(ProjektInfo* vip, int32_t position) {
    if (TakeCommandSuppression())
        return;
    const PreviewState s = GetPreviewState();
    if (IsNoneOrArranger(s)) {
        MoveCursorIn(vip, position);
        return;
    }
    // A file preview is closed, a smart preview only paused. Neither is resumed here, so playback
    // doesn't carry on from the new position by itself.
    if (IsFilePreview(s))
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_NONE, true);
    else if (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING)
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, true);
    const PreviewState now = GetPreviewState();
    if (now == PREVIEW_STATE_SMARTPREVIEW_RUNNING || now == PREVIEW_STATE_SMARTPREVIEW_PAUSED ||
        ActsOnCurrent(now))
        MoveCursorIn(GetCurrentVIP(), position);
}

void TransportGoToStart(ProjektInfo* vip) {
    TransportMoveCursor(vip, 0);
}

void TransportRangeEndToEnd(ProjektInfo* vip) {
    // The flag is tested before vip so that it is used up even when there is no project.
    if (TakeCommandSuppression() || !vip)
        return;
    vip->RangeInfo.ri_Right = vip->pi_Size;
    RedrawRangeEnd(vip);
}

namespace {

void FastJump(ProjektInfo* vip, int direction) {
    if (TakeCommandSuppression() || !vip || vip->pi_Size <= 0)
        return;
    const TrackViewState* view = GetCurrentTrackView(vip);
    const int64_t page = view ? static_cast<int64_t>(view->tvs_End) - view->tvs_Start : 0;
    // Without a view, or with an empty one, the step is a tenth of the project, and at least 1 so
    // that projects shorter than 10 units still move. With size 10000 and the cursor at 9500, a
    // forward step of 1000 gives 10500, which is limited to 10000.
    const int64_t step = std::max<int64_t>(1, page > 0 ? page * TRANSPORT_FAST_JUMP_PAGES : vip->pi_Size / 10);
    const int64_t target = std::clamp<int64_t>(GetCursorPosition(vip) + direction * step, 0, vip->pi_Size);
    MoveRangeStartMarker(vip, static_cast<int32_t>(target), 10, 0);
}

} // namespace

void TransportFastForward(ProjektInfo* vip) {
    FastJump(vip, 1);
}

void TransportFastRewind(ProjektInfo* vip) {
    FastJump(vip, -1);
}

bool ToggleLoopPlayback(ProjektInfo* vip) {
    if (!vip)
        return false;
    vip->pi_Flags ^= TRANSPORT_LOOP_BIT;
    const bool on = (vip->pi_Flags & TRANSPORT_LOOP_BIT) != 0;
    // The play unit's copy is set from the new state rather than toggled, so both agree afterwards
    // even if they differed before.
    if (PlayUnit* unit = GetPlayUnitOfProject(vip))
        unit->pu_PlayModeCopy = on ? unit->pu_PlayModeCopy | TRANSPORT_LOOP_BIT
                                   : unit->pu_PlayModeCopy & ~TRANSPORT_LOOP_BIT;
    return on;
}

void ShuttleForward(bool fine, bool plain) {
    GetTransportShuttle().WindForward(fine, plain);
}

void ShuttleBackward(bool fine, bool plain) {
    GetTransportShuttle().WindBackward(fine, plain);
}

void ShuttleStop() {
    GetTransportShuttle().WindStop();
}

int32_t SliderValueToPosition(ProjektInfo* vip, double value, double minimum, double maximum,
                              int32_t rangeStart, int32_t rangeEnd) {
    if (rangeEnd <= rangeStart) {
        rangeStart = 0;
        rangeEnd = vip ? vip->pi_Size : 0;
    }
    // A slider without travel stands at the start of the range.
    if (!(maximum != minimum) || !std::isfinite(value))
        return rangeStart;
    // Value 25 on a slider from 0 to 100 over the range 1000 to 5000 gives 25 * 4000 / 100 + 1000
    // = 2000. A slider running from 100 down to 0 works too and gives 4000. The range ends are
    // subtracted as doubles so that a wide range can't overflow.
    const double p =
        (value - minimum) * (static_cast<double>(rangeEnd) - rangeStart) / (maximum - minimum) + rangeStart;
    return RoundToInt(p, 0.5);
}

void TransportSetPositionFromSlider(ProjektInfo* vip, double value, double minimum, double maximum,
                                    bool scrub, int32_t rangeStart, int32_t rangeEnd) {
    PreviewState s = GetPreviewState();
    if (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING || s == PREVIEW_STATE_PREVIEW_PENDING)
        RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, false);
    s = GetPreviewState();
    if (IsFilePreview(s))
        return;
    ProjektInfo* target = vip;
    // Outside the arrangement states the slider works on the current project; the one passed in is
    // the fallback when there is none.
    if (!IsArrangementState(s) && GetCurrentVIP())
        target = GetCurrentVIP();
    if (!target)
        return;
    const int32_t position = SliderValueToPosition(target, value, minimum, maximum, rangeStart, rangeEnd);
    // With scrub the call below only redraws, so for the smart preview the start marker has to be
    // set here.
    if (scrub && (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING || s == PREVIEW_STATE_SMARTPREVIEW_PAUSED))
        target->RangeInfo.ri_Left = position;
    SetSliderPosition(target, position, scrub);
}

bool ExecuteTransportCommand(int command, const char* fileName) {
    const PreviewState s = GetPreviewState();
    switch (command) {
    case TRANSPORT_CMD_PREVIEW_SELECTED: {
        // Works as a toggle: an open preview is asked to close and the answer is false, while
        // arranger playback is left untouched.
        if (PreviewStateClass(s) != PREVIEW_STATECLASS_NONE) {
            if (!IsArrangerClass(s))
                RequestPreviewStateChange(s, PREVIEW_STATE_NONE, false);
            return false;
        }
        char path[MAX_PATH + 1] = {};
        TransportNeighbours().getExplorerSelectedFile(path, sizeof path);
        if (IsUsableFile(path))
            return ExecuteTransportCommand(TRANSPORT_CMD_PREVIEW_FILE, path);
        ShowMessageByID(IDS_TRANSPORT_NO_PLAYABLE_FILE, MB_OK);
        return false;
    }
    case TRANSPORT_CMD_END_FILE_PREVIEW: {
        if (IsArrangementState(s))
            return false;
        if (s == PREVIEW_STATE_SMARTPREVIEW_RUNNING) {
            RequestPreviewStateChange(s, PREVIEW_STATE_SMARTPREVIEW_PAUSED, false);
            return true;
        }
        PreviewState target = s;
        if (IsFilePreview(s))
            target = GetPreviewFileStartsPending() ? PREVIEW_STATE_PREVIEW_PENDING : PREVIEW_STATE_NONE;
        else if (s == PREVIEW_STATE_PREVIEW_PENDING)
            target = PREVIEW_STATE_NONE;
        // A file or pending preview goes to none first and from there to its target, so a file
        // whose kind starts pending ends up pending. For a paused smart preview target is still s,
        // and the detour through none is left out.
        if (target != PREVIEW_STATE_SMARTPREVIEW_PAUSED)
            RequestPreviewStateChange(s, PREVIEW_STATE_NONE, target != PREVIEW_STATE_NONE);
        RequestPreviewStateChange(GetPreviewState(), target, false);
        return true;
    }
    case TRANSPORT_CMD_PREVIEW_FILE:
    case TRANSPORT_CMD_PREVIEW_FILE_PENDING:
        return PreviewFileCommand(command, fileName, s);
    case TRANSPORT_CMD_PAUSE:
        if (PreviewStateClass(s) != PREVIEW_STATECLASS_PENDING)
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_PAUSED, false);
        return true;
    case TRANSPORT_CMD_LOAD_PAUSED: {
        // These checks come before any state request, so a bad name leaves an open preview alone.
        if (!fileName || !*fileName || IsArrangerClass(s) || !FileExists(fileName) || !IsUsableFile(fileName))
            return false;
        if (PreviewStateClass(s) != PREVIEW_STATECLASS_NONE)
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_NONE, true);
        // A copy: stopping the preview may run handlers that choose another file.
        const std::string name = fileName;
        SetPreviewFile(name.c_str());
        SetPreviewFileStartsPending(PreviewKindStartsPending(name.c_str()));
        RequestPreviewStateChange(GetPreviewState(), PREVIEW_STATECLASS_PAUSED, false);
        return true;
    }
    case TRANSPORT_CMD_END_PREVIEW:
        if (!IsArrangementState(s))
            RequestPreviewStateChange(s, PREVIEW_STATECLASS_NONE, false);
        return true;
    default:
        return false;
    }
}

// Answers true when the message is used up and must not be dispatched. While the recorder is
// active no message is touched.
bool TransportPreTranslateMessage(MSG* msg) {
    if (!msg || IsRecorderActive())
        return false;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    const bool keyboard = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    if (shuttle.IsActive()) {
        // While an arrow key drives the shuttle every keyboard message is swallowed, so the
        // auto-repeat of the held key doesn't reach the normal key handling.
        if (keyboard && (shuttle.GetAction() == SHUTTLE_ACTION_LEFT_KEY ||
                         shuttle.GetAction() == SHUTTLE_ACTION_RIGHT_KEY))
            return true;
    } else if (msg->message == WM_KEYDOWN && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
        const PreviewState s = GetPreviewState();
        if (!IsArrangementState(s)) {
            if (s != PREVIEW_STATE_SMARTPREVIEW_PAUSED)
                RequestPreviewStateChange(s, PREVIEW_STATE_SMARTPREVIEW_PAUSED, false);
            const bool left = msg->wParam == VK_LEFT;
            shuttle.EndShuttleAction();
            shuttle.ClearShiftHeld();
            // The key message is used up even when Start refuses, so it doesn't reach a control
            // after the preview was asked to pause. On success one frame is stepped at once,
            // backwards for the left key, so the press has an effect without delay.
            if (shuttle.Start(nullptr, 0)) {
                shuttle.SetAction(left ? SHUTTLE_ACTION_LEFT_KEY : SHUTTLE_ACTION_RIGHT_KEY);
                shuttle.SetBaseSpeed(0.0);
                shuttle.SetArrowPressTime(static_cast<double>(timeGetTime()));
                shuttle.SetSpeed(shuttle.GetShuttleSpeed());
                shuttle.StepFrames(left ? -1.0 : 1.0);
            }
            return true;
        }
    }
    if (msg->message == WM_MOUSEWHEEL) {
        POINT pt{};
        GetCursorPos(&pt);
        HWND under = WindowFromPoint(pt);
        // Wheel messages normally go to the focused window; forwarding lets a shuttle control
        // under the pointer get them without focus. Until SetShuttleControlTest has supplied a
        // test, the wheel is left alone.
        if (under && g_isShuttleControl && g_isShuttleControl(under))
            return SendMessageA(under, msg->message, msg->wParam, msg->lParam) != 0;
    }
    return false;
}
