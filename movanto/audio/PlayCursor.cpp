// The play step: the stamps the device has passed move the play cursor and the picture.
#include "audio/PlayCursor.h"

#include "audio/DirectSoundOutput.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/PerfStopwatch.h"
#include "core/ServiceSeams.h"
#include "core/ProgramListeners.h"
#include "frames/CacheMonitorMarks.h"
#include "frames/FrameCache.h"
#include "model/ObjectSearch.h"
#include "model/Snapping.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "audio/samples/SaveSampleBase.h"
#include "win32/timeapi.h"
#include "win32/user.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<int (*)(ProjektInfo*, int32_t)> g_preloadPictures{nullptr};
std::atomic<void (*)(ProjektInfo*, int32_t)> g_setPlayPosition{nullptr};
// The measuring points in EPlayStepPoint order. The timer threads read them (the video clock's
// tick, the DirectSound feeder's draw) while the GUI thread may change them.
std::atomic<PlayStepMeasureSlot*> g_measureSlots[3] = {};
std::atomic<int (*)(PlayStepMeasureSlot*)> g_registerRoot{nullptr};
// A stopwatch times one run at a time: a point that another thread is timing (the feeder's and
// the clock's draws may overlap) goes unmeasured, as the engine's own points do.
std::atomic<bool> g_measureBusy[3] = {};
std::atomic<int> g_playStateReaction{0};

void FrameCacheOnPlayState(TProgramEvent event, ProjektInfo* project, void*, intptr_t) {
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    if (event == PE_PLAY_STOPPED) {
        FlushFrameCaches(project);
        // A stopped arrangement has no play position.
        if (auto tell = g_setPlayPosition.load())
            tell(project, -1);
    } else if (event == PE_PLAY_STARTED) {
        const PlayUnit* unit = GetPlayUnitOfProject(project);
        if (unit && unit->pu_Project == project && unit->pu_Kind == PU_KIND_PROJECT)
            PreloadFrameCache(project, unit->pu_SegmentStart);
    }
}

} // namespace

void StartFrameCacheFollowingPlayback() {
    if (!g_playStateReaction.load())
        g_playStateReaction.store(AddProgramEventReaction(PEK_PLAY_STATE, FrameCacheOnPlayState));
}

void StopFrameCacheFollowingPlayback() {
    if (const int id = g_playStateReaction.exchange(0))
        RemoveProgramEventReaction(id);
}

void SetPlayStepVideoServices(const PlayStepVideoServices* services) {
    NoteServiceSeam("SetPlayStepVideoServices", services != nullptr);
    static PlayStepVideoServices given{};
    given = services ? *services : PlayStepVideoServices{};
    NoteServiceTable("SetPlayStepVideoServices", &given);
    g_preloadPictures.store(services ? services->preloadUpcomingPictures : nullptr);
    g_setPlayPosition.store(services ? services->setPlayPosition : nullptr);
    g_registerRoot.store(services ? services->registerRoot : nullptr);
    g_measureSlots[0].store(services ? services->prepCacheFrame : nullptr);
    g_measureSlots[1].store(services ? services->drawCacheFrame : nullptr);
    g_measureSlots[2].store(services ? services->timeFuncVideo : nullptr);
}

CPlayStepMeasure::CPlayStepMeasure(EPlayStepPoint point) {
    const int index = static_cast<int>(point);
    PlayStepMeasureSlot* slot = g_measureSlots[index].load();
    if (!slot || g_measureBusy[index].exchange(true, std::memory_order_acquire))
        return;
    m_busy = &g_measureBusy[index];
    m_watch = slot->load(std::memory_order_acquire);
    if (!m_watch) {
        if (auto registerRoot = g_registerRoot.load())
            registerRoot(slot);
        m_watch = slot->load(std::memory_order_acquire);
    }
    // The tree keeps a stopwatch alive after it leaves the tree, so the run may end there.
    if (m_watch)
        m_watch->Start();
}

CPlayStepMeasure::~CPlayStepMeasure() {
    if (m_watch)
        m_watch->Stop();
    if (m_busy)
        m_busy->store(false, std::memory_order_release);
}

bool IsFrameCacheInUse() {
    return IsOutFrameCacheUsable();
}

void DrawFrameFromCache(ProjektInfo* project, int32_t position) {
    if (IsFrameCacheInUse())
        ShowFrameFromCache(project, position);
    else
        DrawRealTimeBMPandAvi(project, position, 0);
}

int32_t WrapFrameToPlayRange(const PlayUnit* unit, int32_t frame) {
    if (!unit || !unit->pu_Project)
        return -1;
    const ProjektInfo* p = unit->pu_Project;
    // The mix publishes the range from its own thread while playing.
    const int32_t first = VipSamplesToFrames(
        p,
        std::atomic_ref<int32_t>(const_cast<int32_t&>(unit->pu_RangeStart)).load(std::memory_order_relaxed));
    const int32_t last = VipSamplesToFrames(
        p, std::atomic_ref<int32_t>(const_cast<int32_t&>(unit->pu_RangeEnd)).load(std::memory_order_relaxed));
    if (frame <= last)
        return frame;
    if ((GetPlayModeWord(p) & PLAYMODE_STOP_AT_END) || last < first)
        return -1;
    return first + (frame - last - 1) % (last - first + 1);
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

namespace {

// Stamps on their way back to the pool; a full batch goes back at once (under the queue lock
// then, which the producer also holds around the pool).
class StampBatch {
public:
    ~StampBatch() { Flush(); }
    void Add(TListNode* stamp) {
        m_stamps[m_count++] = stamp;
        if (m_count == kSize)
            Flush();
    }
    void Flush() {
        FreeStamps(m_stamps, m_count);
        m_count = 0;
    }

private:
    static constexpr int32_t kSize = 512;
    TListNode* m_stamps[kSize];
    int32_t m_count = 0;
};

} // namespace

namespace {

// The highest levels of the meter stamps passed since the mixer last took them, per track position
// (left, right; -1 none); written by the play step under the output position lock, taken on the GUI
// thread (ordered by the atomics).
constexpr int32_t kPeakTracks = 128;
std::atomic<int32_t> g_passedPeaks[kPeakTracks][2];
std::atomic<bool> g_passedPeaksReady{false};

void KeepPassedPeak(const MeterStamp& stamp) {
    const int32_t track = stamp.ms_Values[0];
    if (track < 0 || track >= kPeakTracks)
        return;
    if (!g_passedPeaksReady.load(std::memory_order_acquire)) {
        for (auto& slot : g_passedPeaks)
            for (auto& v : slot)
                v.store(-1, std::memory_order_relaxed);
        g_passedPeaksReady.store(true, std::memory_order_release);
    }
    for (int c = 0; c < 2; ++c) {
        const int32_t level = stamp.ms_Values[1 + c];
        int32_t held = g_passedPeaks[track][c].load(std::memory_order_relaxed);
        while (level > held &&
               !g_passedPeaks[track][c].compare_exchange_weak(held, level, std::memory_order_relaxed))
            ;
    }
}

} // namespace

int32_t TakePassedMeterPeaks(int32_t* tracks, int32_t* lefts, int32_t* rights, int32_t capacity) {
    if (!g_passedPeaksReady.load(std::memory_order_acquire) || !tracks || !lefts || !rights)
        return 0;
    int32_t n = 0;
    for (int32_t t = 0; t < kPeakTracks && n < capacity; ++t) {
        const int32_t l = g_passedPeaks[t][0].exchange(-1, std::memory_order_relaxed);
        const int32_t r = g_passedPeaks[t][1].exchange(-1, std::memory_order_relaxed);
        if (l < 0 && r < 0)
            continue;
        tracks[n] = t;
        lefts[n] = l < 0 ? 0 : l;
        rights[n] = r < 0 ? 0 : r;
        ++n;
    }
    return n;
}

int32_t PositionQueueCount() {
    return SampleBase
               ? std::atomic_ref<int32_t>(SampleBase->sb_PositionQueue.count).load(std::memory_order_acquire)
               : 0;
}

void ProcessPositionQueues(PlayUnit* unit, int32_t removePassed, int32_t noCursor) {
    if (!SampleBase || !unit)
        return;
    const int64_t now = GetEstimatedOutputPosition();
    const int64_t end = GetEndOutputSample();
    if (end >= 0 && now > end) {
        EndPlayback(GetCurrentVIP());
        return;
    }
    bool found = false;
    int32_t position = 0;
    // Passed stamps are unlinked under the queue lock and given back to the pool a batch at a
    // time, one pool lock per batch: one lock per stamp cost a quarter of the ring buffer's time. A queue in
    // order is walked only up to its first stamp still to come.
    StampBatch spent;
    {
        std::lock_guard<std::mutex> lock(OutputPositionLock());
        const bool drop = removePassed && unit->pu_State == PU_STATE_RUNNING;
        TCountedList& q = SampleBase->sb_PositionQueue;
        const bool inOrder = IsPositionQueueInOrder();
        int64_t best = INT64_MIN;
        int32_t removed = 0;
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
                if (drop) {
                    ListRemove(n, nullptr, -2);
                    ++removed;
                    spent.Add(n);
                }
            } else if (inOrder) {
                break; // the rest is later still
            }
            n = next;
        }
        std::atomic_ref<int32_t>(q.count).fetch_sub(removed, std::memory_order_acq_rel);
        // Passed meter stamps leave their levels for the mixer window, which takes them on the GUI
        // thread (TakePassedMeterPeaks).
        TCountedList& m = SampleBase->sb_MeterQueue;
        removed = 0;
        n = ListFirst(&m.list);
        while (n) {
            TListNode* next = ListNext(n);
            if (removePassed && reinterpret_cast<MeterStamp*>(n)->ms_OutputCount < now) {
                KeepPassedPeak(*reinterpret_cast<MeterStamp*>(n));
                ListRemove(n, nullptr, -2);
                ++removed;
                spent.Add(n);
            }
            n = next;
        }
        __atomic_fetch_sub(&m.count, removed, __ATOMIC_SEQ_CST);
    }
    spent.Flush();
    if (found && !noCursor) {
        PlayUnits[0].pu_PlayPosition = position;
        UpdatePlayCursor(&PlayUnits[0]);
    }
}

namespace {

constexpr COLORREF kRenderStartColour = 0x0000FF;
constexpr COLORREF kRenderEndColour = 0x00FF00;

// Renders missing frames ahead of the last one shown into the frame cache: at most
// "NumberOfReLoadFrames" a step, looking at most "MaxFrameCaches" frames ahead, and none once the
// cache holds that many.
void PrepareFramesAhead(PlayUnit* unit, ProjektInfo* p) {
    const int32_t lookAhead = SaveSampleBase.ssb_MaxFrameCaches;
    const int32_t shown = GetLastFrameNumber();
    if (GetOutFrameCacheCount() >= lookAhead || shown < 0)
        return;
    int32_t prepared = 0;
    for (int32_t i = 0; prepared < SaveSampleBase.ssb_NumberOfReLoadFrames && i < lookAhead; ++i) {
        const int32_t frame = WrapFrameToPlayRange(unit, shown + i);
        if (frame < 0)
            break;
        const int32_t position = VipFramesToSamples(p, frame);
        if (FindOutFrame(p, position))
            continue;
        // The monitor's time plot shows each render's start and end.
        CacheMonitorMarkTime(kRenderStartColour);
        const DWORD started = timeGetTime();
        {
            CPlayStepMeasure measure(EPlayStepPoint::PrepCacheFrame);
            RenderFrameIntoCache(p, position);
        }
        CacheMonitorMarkTime(kRenderEndColour);
        CacheMonitorMarkFrameTime(frame, static_cast<int32_t>(timeGetTime() - started), kRenderEndColour);
        ++prepared;
        if (SaveSampleBase.ssb_CursorDrawMode == 1)
            ProcessPositionQueues(unit, 1, 0);
        // A slow cache stops at a frame where objects overlap, unless keypad minus is held.
        if (IsCacheOverloaded(p) && CountVideoObjectsAtPos(p, position) > 1 &&
            !(GetAsyncKeyState(VK_SUBTRACT) & 0x8000))
            break;
    }
    UpdateCacheMonitorTitle(timeGetTime());
}

} // namespace

void PrepCacheFrame(PlayUnit* unit) {
    const bool playing = IsPlaying(nullptr, 2);
    ProcessPositionQueues(unit, 1, playing ? 0 : 1);
    if (!playing || !unit || !unit->pu_Project || unit->pu_Project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    ProjektInfo* p = unit->pu_Project;
    if (auto tell = g_setPlayPosition.load())
        tell(p, unit->pu_PlayPosition);
    if (unit->pu_PlayPosition >= 0) {
        if (auto preload = g_preloadPictures.load())
            preload(p, unit->pu_PlayPosition);
    }
    if (IsFrameCacheInUse())
        PrepareFramesAhead(unit, p);
}

namespace {

WavePlayFollower g_wavePlayFollower = nullptr; // set at start-up

} // namespace

void SetWavePlayFollower(WavePlayFollower follower) {
    g_wavePlayFollower = follower;
    NoteServiceSeam("SetWavePlayFollower", follower != nullptr);
}

void UpdatePlayCursor(PlayUnit* unit) {
    if (!unit || !unit->pu_Project)
        return;
    ProjektInfo* p = unit->pu_Project;
    const int32_t a = unit->pu_PlayPosition;
    if (a != unit->pu_LastCursorPosition) {
        bool scrolled = false;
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
                    if (b >= 0) {
                        ScrollViewTo(p, tvs, b, 1);
                        scrolled = true;
                    }
                }
            }
        }
        // The play cursor is an inverted line: the old one is inverted back unless a scroll has
        // drawn the view anew meanwhile.
        if (p->pi_Type == PI_TYPE_ARRANGEMENT && p->pi_View)
            MoveCursorLine(p, a, scrolled ? -1 : unit->pu_LastCursorPosition);
        unit->pu_LastCursorPosition = a;
        BroadcastPlayPosition(p, a, 0);
        if (g_wavePlayFollower && p->pi_Type == PI_TYPE_WAVE && a >= 0)
            g_wavePlayFollower(p, a);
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
        if (IsTimerVideoFlagSet() || GetDrainedCount() < 2)
            DrawFrameFromCache(p, snapped);
    }
}
