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
// Without a frame cache the frame is asked of the video monitor directly.
void DrawFrameFromCache(ProjektInfo* project, int32_t position);
