// The play cursor that follows what the device has played: the position queues, the cursor and
// the views' auto-scroll, and the video frame of the play position.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

struct PlayUnit;

void PrepCacheFrame(PlayUnit* unit);
void ProcessPositionQueues(PlayUnit* unit, int32_t removePassed, int32_t noCursor);
void UpdatePlayCursor(PlayUnit* unit);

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

// What the play step asks of the video engine, which lies above the audio engine: the read-ahead
// of photo objects about to start (1 when the pass ran). Registered by the shell; without it no
// picture is prepared ahead.
struct PlayStepVideoServices {
    int (*preloadUpcomingPictures)(ProjektInfo* arrangement, int32_t position);
};
void SetPlayStepVideoServices(const PlayStepVideoServices* services); // null: none

// The output frame cache follows arranger playback: once the first buffers are queued it is
// preloaded from the start position, and playback's stop flushes it. Registered once at start-up
// (a play-state reaction); the stop call removes it.
void StartFrameCacheFollowingPlayback();
void StopFrameCacheFollowingPlayback();

// A frame the play step prepares, kept inside the unit's range: past the frame of the range end
// it goes on from the frame of the range start, or is -1 when the arrangement stops at the end
// (play-mode bit 0x08).
int32_t WrapFrameToPlayRange(const PlayUnit* unit, int32_t frame);
