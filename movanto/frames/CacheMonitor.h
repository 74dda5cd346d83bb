// The "Dynamic Frame Cache" monitor: a modeless window that draws the state of the frame caches
// while playback runs (a pixel per frame number in its top half) and time plots of the render
// and clock steps below (by "CacheDisplayMode": 0 standard, 1 frame time, 2 vertical-blank
// sync). One instance at most, reached through a program-wide pointer cleared when it closes.
#pragma once

#include "frames/CacheMonitorMarks.h"
#include "frames/WOXDebugDialog.h"

#include "model/records/Forward.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

#define IDD_CACHE_MONITOR 2475

// Colours of the picture (COLORREF).
#define CACHE_MONITOR_MULTI_OBJECT 0x969696u
#define CACHE_MONITOR_SOURCE_ENTRY 0xFFFF00u
#define CACHE_MONITOR_GPU_ENTRY 0xFF00FFu
#define CACHE_MONITOR_OUT_GENERATION 0x00C800u
#define CACHE_MONITOR_OUT_FRAME 0x00FF00u
#define CACHE_MONITOR_PRELOAD_AHEAD 0x0000FFu
#define CACHE_MONITOR_AHEAD 0x00FF00u
#define CACHE_MONITOR_UPDATE_BAR 0xFFFFFFu
#define CACHE_MONITOR_OVERLOADED 0x3232FFu
#define CACHE_MONITOR_CURRENT 0x00FFFFu
#define CACHE_MONITOR_DSOUND 0xFF00FFu
#define CACHE_MONITOR_WAVEOUT 0x00FFFFu
#define CACHE_MONITOR_WALLCLOCK 0xFFFF00u
#define CACHE_MONITOR_PLAY_UNIT 0x000080u

// What the monitor shows of the layers above; each entry may be null (that element is not drawn).
struct CacheMonitorServices {
    ProjektInfo* (*currentArrangement)();
    // Video objects at the frame of the arrangement.
    int32_t (*videoObjectsAt)(ProjektInfo* arrangement, int32_t frame);
    // The GPU cache of the output device: false when the device has none (display kind 6 only).
    bool (*gpuCache)(ProjektInfo* arrangement, int32_t* capacity, int32_t* freeSlots,
                     int64_t* totalVideoMemory, int64_t* usedVideoMemory);
    // The frame held in a slot of the GPU cache, -1 for an empty slot.
    int32_t (*gpuCacheFrame)(ProjektInfo* arrangement, int32_t slot);
    // Milliseconds since the play position was last updated.
    int32_t (*msSincePositionUpdate)();
    // Frame numbers of the DirectSound and waveOut play positions and of the elapsed wall-clock
    // time (-1: none).
    void (*playPositions)(ProjektInfo* arrangement, int32_t* directSound, int32_t* waveOut,
                          int32_t* wallClock);
    // Frame numbers of the running play units (under the output-position lock); the count.
    int32_t (*playUnitFrames)(int32_t* frames, int32_t max);
    // The active arranger view's window (the space bar starts and stops playback there).
    HWND (*arrangerWindow)();
};
void SetCacheMonitorServices(const CacheMonitorServices* services); // null: none

class CDynamicFrameCache : public CWOX_DebugDialog {
public:
    explicit CDynamicFrameCache(CWnd* parent = nullptr);
    ~CDynamicFrameCache() override;

    // The picture of step 4 (drawn off screen, then copied to the top half).
    void DrawCachePicture(int32_t frame);
    // Clears the whole client area and draws the grid of modes 1 and 2.
    void ClearPlots();
    // Time plots: mode 0 a pixel per call at the milliseconds since the last clear (a span marks
    // every millisecond between the two times), mode 1 a line per frame read, mode 2 a run per
    // video-clock tick.
    void MarkTime(COLORREF colour, DWORD now);
    void MarkTimeSpan(COLORREF colour, DWORD from, DWORD to);
    void MarkFrameTime(int32_t frame, int32_t durationMs, COLORREF colour);
    void MarkClockTick(DWORD now, bool severalFrames, COLORREF colour);
    // The clear time of the plots (tests step it).
    DWORD ClearTime() const { return m_clearTime; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    // Draws what other threads asked for since the last time.
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void DrawGrid(HDC dc, const RECT& client);

    DWORD m_clearTime = 0;
};

// Document command 34259 (and start-up when the debug ini's "status" of dialog 2475 is set):
// makes the monitor when none exists, then gives the focus back to the main frame window.
CDynamicFrameCache* OpenCacheMonitor(CWnd* parent);
// Start-up: the monitor opens when the debug ini says it was open. True when it did.
bool OpenCacheMonitorAtStart(CWnd* parent);
CDynamicFrameCache* GetCacheMonitor();
// The picture, caption and time plots the playback asks for (CacheMonitorMarks.h) are drawn by
// the monitor from here on; the shell calls it at start.
void RegisterCacheMonitor();
void RegisterCacheMonitorTemplate();
