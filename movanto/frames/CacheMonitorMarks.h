// What the playback tells the frame cache monitor (CacheMonitor.h, a window above the frames):
// the cache picture at a frame, the caption and the time plots of the render and clock steps.
// The monitor hands in its drawing at start (RegisterCacheMonitor); until then every call does
// nothing and the caption is not set.
#pragma once

#include <windows.h>

#include <cstdint>

struct CacheMonitorMarkHooks {
    void (*update)(int32_t frame);
    bool (*updateTitle)(DWORD now);
    void (*markTime)(COLORREF colour);
    void (*markFrameTime)(int32_t frame, int32_t durationMs, COLORREF colour);
    void (*markClockTick)(bool severalFrames, COLORREF colour);
};
// The table stays the caller's (a static one); null: none.
void SetCacheMonitorMarkHooks(const CacheMonitorMarkHooks* hooks);

// Step 4: the monitor picture at frame f (-1: none); only with "CacheDisplayMode" 0, an open
// monitor and a current arrangement. Any thread: on another than the monitor's, this and the
// marks below are noted and drawn by the monitor's 20 ms timer on its own thread.
void UpdateCacheMonitor(int32_t frame);
// Step 3, at most every 200 ms: the caption with the GPU cache's use. True when it was set.
bool UpdateCacheMonitorTitle(DWORD now);
// The time plots for the play step and the video clock (nothing without an open monitor in the
// plot's mode).
void CacheMonitorMarkTime(COLORREF colour);
void CacheMonitorMarkFrameTime(int32_t frame, int32_t durationMs, COLORREF colour);
void CacheMonitorMarkClockTick(bool severalFrames, COLORREF colour);
