// The video clock: a multimedia timer that, with the setting "UseMultiMediaTimerForVideoPlayback",
// derives the video frame from the audio position and draws it; and the frame drawing that the
// clock and the DirectSound feeder share.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstdint>

void StartVideoClock();
void StopVideoClock();
// One tick of the clock (the timer's callback calls it).
void TimeFuncVideo();
// The clock forgets the frame it remembered, so that its next tick follows the device again
// (after the frame cache's preload).
void ResetVideoClock();
// Ticks of the clock's timer ended since the program started.
uint32_t VideoClockTickCount();

// Draws the frame of the position into the display mode's output.
void DrawCacheFrame(ProjektInfo* vip, int32_t position);
// Draws the frame at the project's START again (after a stop from the timer thread).
void RedrawCurrentFrame(ProjektInfo* vip);
// Moves START by whole video frames (negative: back), inside the project.
void StepStartMarker(ProjektInfo* vip, int32_t frames);

// Requests of the threads that time the picture (the video clock, the DirectSound feeder) to the
// GUI thread, which owns the windows and the model: each is stored in atomic values and one
// message to the play-host window is outstanding at a time; the GUI thread applies the newest.
// A frame to draw at the position, the play position then noted in the unit.
void RequestCacheFrame(ProjektInfo* vip, int32_t position);
// The frame at START drawn again.
void RequestCurrentFrameRedraw(ProjektInfo* vip);
// START moved by whole frames; the steps of several requests add up.
void RequestStartMarkerStep(ProjektInfo* vip, int32_t frames);
// The cache monitor's picture at the frame.
void RequestCacheMonitorFrame(int32_t frame);
// On the GUI thread (the play-host window's message): applies what was asked for since.
void ApplyPlaybackRequests();
// The window the requests go to; made on the GUI thread before playback starts (null: requests
// are dropped, nothing plays).
void SetPlaybackRequestWindow(HWND window);

// The frame the clock extrapolates while the right mouse button is held: the remembered frame
// plus the frames of the elapsed milliseconds.
int32_t ExtrapolateFrame(int32_t rememberedFrame, double frameRate, uint32_t elapsedMs);
// True when the frame is to be drawn: it lies more than 10 frames behind the last one drawn, or
// after it.
bool VideoClockShouldDraw(int32_t frame, int32_t lastFrame);
