// What the size, aspect and tool code asks of the video monitor window and of the screen layout
// that holds it. The monitor registers these hooks while it exists; each empty hook answers as
// "no monitor": 0, false, null or an empty rectangle. GUI thread only.
#pragma once

#include <windows.h>

#include <functional>

struct MonitorWindowHooks {
    // The monitor window.
    std::function<HWND()> window;
    // The size of its video area; false (and 0 x 0) when unknown.
    std::function<bool(SIZE* out)> getVideoSize;
    // A screen that sizes the video area itself (the recorder screen): true when it took the size.
    std::function<bool(SIZE size)> onVideoSizeRequest;
    // Whether the recorder screen is active (the arrangement's aspect is then left alone).
    std::function<bool()> isRecorderScreenActive;
    // Full screen, and the layout of the full-screen monitor after a size change.
    std::function<bool()> isFullScreen;
    std::function<void()> refreshFullScreenLayout;
    // The monitor's frame around the video area: the window size minus the video area size.
    std::function<SIZE()> frameExtent;
    // The work area of the display that shows the monitor; false when unknown.
    std::function<bool(RECT* out)> getWorkArea;
    // The transport bar's rectangle in the monitor's client coordinates.
    std::function<bool(RECT* out)> getTransportBarRect;
    // The video rectangle in the monitor's client coordinates, and the left and top borders the
    // tools subtract from it.
    std::function<bool(RECT* out)> getVideoRect;
    std::function<POINT()> borders;
    // The aspect the quadrangle tracker keeps (-1: free).
    std::function<void(double aspect)> setTrackerAspect;
    // The current frame painted again.
    std::function<void()> repaintFrame;

    // --- The screen layout (layout window 2, the monitor) ---
    // Whether a layout manager runs, and whether the monitor is one of its windows.
    std::function<bool()> hasLayoutManager;
    std::function<bool()> isLayoutWindow;
    // The rectangle the active layout holds for the monitor, and storing one (flags 0x12 from the
    // monitor, 2 from the size calculation).
    std::function<bool(RECT* out)> getLayoutRect;
    std::function<void(const RECT& rect, DWORD flags)> setLayoutRect;
    // The layout's trial calculation: its outcome code (2: the candidate does not fit).
    std::function<int()> checkLayout;
    // The active layout applied again (flags 0x811 or 1).
    std::function<void(DWORD flags)> applyLayout;
};

// Null removes the hooks (the monitor is gone).
void SetMonitorWindowHooks(const MonitorWindowHooks* hooks);
// The hooks now in force; every member of an unset table is empty.
const MonitorWindowHooks& GetMonitorWindowHooks();

// The monitor's answers, each "no monitor" when its hook is empty.
HWND MonitorWindowHandle();
bool MonitorExists();
bool GetVideoMonitorSize(SIZE* out);
LONG MonitorVideoWidth();
LONG MonitorVideoHeight();
bool MonitorIsFullScreen();
bool GetMonitorWorkArea(RECT* out);
bool GetMonitorTransportBarRect(RECT* out);
bool MonitorHasLayoutManager();
