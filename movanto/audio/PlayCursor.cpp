// The play step: the stamps the device has passed move the play cursor and the picture.
#include "audio/PlayCursor.h"

#include "audio/DirectSoundOutput.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/Snapping.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cmath>

void DrawFrameFromCache(ProjektInfo* project, int32_t position) {
    DrawRealTimeBMPandAvi(project, position, 0);
}

int32_t ComputeAutoScroll(int32_t w, int32_t v, int32_t a, int32_t c, int32_t rangeEnd, bool noPageScroll) {
    if (a < 0 || v <= w)
        return -1;
    if (a < w || a > v) {
        const int32_t page = (v - w) / 10;
        int32_t b = std::max(0, a - page);
        if (a > v && a <= 2 * v - w && v >= b)
            b = v;
        if (c - page < a && a < c + page)
            b = std::max(c, 0);
        return b;
    }
    if (a > w + (v - w) * 3 / 4 && !noPageScroll && (c < w || rangeEnd > v))
        return v;
    return -1;
}

void ProcessPositionQueues(PlayUnit* unit, int32_t removePassed, int32_t noCursor) {
    if (!SampleBase || !unit)
        return;
    const int64_t now = GetEstimatedOutputPosition();
    if (SampleBase->sb_EndOutputSample >= 0 && now > SampleBase->sb_EndOutputSample) {
        EndPlayback(GetCurrentVIP());
        return;
    }
    bool found = false;
    int32_t position = 0;
    {
        std::lock_guard<std::mutex> lock(OutputPositionLock());
        TCountedList& q = SampleBase->sb_PositionQueue;
        int64_t best = INT64_MIN;
        TListNode* n = ListFirst(&q.list);
        while (n) {
            TListNode* next = ListNext(n);
            auto* s = reinterpret_cast<PositionStamp*>(n);
            if (s->ps_OutputCount < now) {
                if (s->ps_OutputCount > best) {
                    best = s->ps_OutputCount;
                    position = s->ps_Position;
                    found = true;
                }
                if (removePassed && unit->pu_State == PU_STATE_RUNNING) {
                    ListRemove(n, &q.count, -1);
                    FreeStamp(n);
                }
            }
            n = next;
        }
        // Meter stamps go to the mixer window, which is not built: passed ones are dropped.
        TCountedList& m = SampleBase->sb_MeterQueue;
        n = ListFirst(&m.list);
        while (n) {
            TListNode* next = ListNext(n);
            if (removePassed && reinterpret_cast<MeterStamp*>(n)->ms_OutputCount < now) {
                ListRemove(n, &m.count, -1);
                FreeStamp(n);
            }
            n = next;
        }
    }
    if (found && !noCursor) {
        PlayUnits[0].pu_PlayPosition = position;
        UpdatePlayCursor(&PlayUnits[0]);
    }
}

void PrepCacheFrame(PlayUnit* unit) {
    const bool playing = IsPlaying(nullptr, 2);
    ProcessPositionQueues(unit, 1, playing ? 0 : 1);
    // The frame cache is not built: nothing is rendered ahead.
}

void UpdatePlayCursor(PlayUnit* unit) {
    if (!unit || !unit->pu_Project)
        return;
    ProjektInfo* p = unit->pu_Project;
    const int32_t a = unit->pu_PlayPosition;
    if (a != unit->pu_LastCursorPosition) {
        if (p->pi_Type == PI_TYPE_ARRANGEMENT && p->pi_View && GetFollowCursorOption() && a >= 0) {
            int32_t track = 0;
            for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t;
                 t = CountedListNext(t), ++track) {
                if (track < unit->pu_FirstTrack || track >= unit->pu_EndTrack)
                    continue;
                for (int v = 0; v < std::min(p->pi_ViewCount, MAX_TRACK_VIEWS); ++v) {
                    TrackViewState* tvs = &t->si_TrackViews[v];
                    const int32_t b = ComputeAutoScroll(tvs->tvs_Start, tvs->tvs_End, a, p->RangeInfo.ri_Left,
                                                        p->RangeInfo.ri_Right, false);
                    if (b >= 0)
                        ScrollViewTo(p, tvs, b, 1);
                }
            }
        }
        unit->pu_LastCursorPosition = a;
        BroadcastPlayPosition(p, a, 0);
    }
    // With DirectSound output the feeder draws while the timer-video flag is set, and the play
    // step otherwise; with waveOut the video clock draws whenever its setting is on.
    const bool timerDraws = unit->pu_UsesDirectSound ? IsTimerVideoFlagSet() : IsVideoClockEnabled();
    if (timerDraws || a == -1 || p->pi_Periods <= 0)
        return;
    const int32_t snapped = SnapProjektPosToFrame(p, a, 0.5);
    const int32_t frame = static_cast<int32_t>(std::lround(snapped * p->pi_FrameRate / p->pi_Periods));
    if (frame != GetLastFrameNumber()) {
        SetLastFrameNumber(frame, 0);
        if (GetDrainedCount() < 2)
            DrawFrameFromCache(p, snapped);
    }
}
