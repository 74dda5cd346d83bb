// The play cursor that follows what the device has played: the position queues, the cursor and
// the views' auto-scroll, and the video frame of the play position.
#pragma once

#include "audio/Forward.h"

#include <atomic>
#include <cstdint>

class CPerfStopwatch;

struct PlayUnit;

void PrepCacheFrame(PlayUnit* unit);
void ProcessPositionQueues(PlayUnit* unit, int32_t removePassed, int32_t noCursor);
void UpdatePlayCursor(PlayUnit* unit);
// Told of every new play position of a wave project (GUI thread), for a view that follows it;
// null: none.
using WavePlayFollower = void (*)(ProjektInfo* project, int32_t position);
void SetWavePlayFollower(WavePlayFollower follower);
// The stamps in the position queue: one atomic read, on any thread (the queue changes under the
// output-position lock with atomic counts); 0 without the sample base.
int32_t PositionQueueCount();
// The highest levels of the meter stamps played since the last take, one row per track position
// that had stamps (at most capacity rows); GUI thread. Returns the rows written.
int32_t TakePassedMeterPeaks(int32_t* tracks, int32_t* lefts, int32_t* rights, int32_t capacity);

// Where a view showing [first, last] scrolls for the play position: the new first position, or
// -1 when it stays. cursor is the play cursor, rangeEnd the end of the marked range.
int32_t ComputeAutoScroll(int32_t first, int32_t last, int32_t position, int32_t cursor, int32_t rangeEnd,
                          bool noPageScroll);

// The setting "UseMultiMediaTimerForVideoPlayback": the video clock (VideoClock.cpp) draws the
// picture of waveOut output in place of the play step.
bool IsVideoClockEnabled();
// The output frame cache is in use: "UseDynamicFrameCache" is on (no display mode offers a
// frame queue that could refuse cached frames).
bool IsFrameCacheInUse();
// With the frame cache in use the cached frame of the position is shown (a missing one counts as
// an overload and the newest is shown); otherwise the frame is rendered and painted directly.
void DrawFrameFromCache(ProjektInfo* project, int32_t position);

// A measuring point of the video engine's measuring tree: its stopwatch once registered, else null.
using PlayStepMeasureSlot = std::atomic<CPerfStopwatch*>;

// What the play step asks of the video engine, which lies above the audio engine. Registered by
// the shell; each member may be null, and then what it serves is left out.
// - preloadUpcomingPictures: the read-ahead of photo objects about to start (1 when the pass
//   ran); without it no picture is prepared ahead.
// - setPlayPosition: the engine keeps each arrangement's play position; the play step tells it
//   the unit's position every step, and a stop tells it -1.
// - prepCacheFrame, drawCacheFrame, timeFuncVideo: the measuring points of a render ahead into
//   the frame cache, of the cached-frame draw and of the video clock's tick; registerRoot makes a
//   point a root of the tree the first time it is timed. Without a slot nothing is timed.
struct PlayStepVideoServices {
    int (*preloadUpcomingPictures)(ProjektInfo* arrangement, int32_t position);
    void (*setPlayPosition)(ProjektInfo* arrangement, int32_t position);
    PlayStepMeasureSlot* prepCacheFrame;
    PlayStepMeasureSlot* drawCacheFrame;
    PlayStepMeasureSlot* timeFuncVideo;
    int (*registerRoot)(PlayStepMeasureSlot* slot);
};
void SetPlayStepVideoServices(const PlayStepVideoServices* services); // null: none

// The measuring points of the play-step services, in their order there.
enum class EPlayStepPoint { PrepCacheFrame, DrawCacheFrame, TimeFuncVideo };

// Times one run of a point handed down with the play-step services, from construction to
// destruction. The point is registered first when its slot is still empty; nothing is timed
// without a slot, nor while another thread times the same point.
class CPlayStepMeasure {
public:
    explicit CPlayStepMeasure(EPlayStepPoint point);
    ~CPlayStepMeasure();
    CPlayStepMeasure(const CPlayStepMeasure&) = delete;
    CPlayStepMeasure& operator=(const CPlayStepMeasure&) = delete;

private:
    CPerfStopwatch* m_watch = nullptr;
    std::atomic<bool>* m_busy = nullptr;
};

// The output frame cache follows arranger playback: once the first buffers are queued it is
// preloaded from the start position, and playback's stop flushes it. Registered once at start-up
// (a play-state reaction); the stop call removes it.
void StartFrameCacheFollowingPlayback();
void StopFrameCacheFollowingPlayback();

// A frame the play step prepares, kept inside the unit's range: past the frame of the range end
// it goes on from the frame of the range start, or is -1 when the arrangement stops at the end
// (play-mode bit 0x08).
int32_t WrapFrameToPlayRange(const PlayUnit* unit, int32_t frame);
