// The presenter: shows top-level windows through SDL2 when a display is there, keeps them
// headless otherwise, feeds SDL's input back as injected input, and captures windows to PNG.
#pragma once

#include "win32/gdi.h"
#include "win32/types.h"

#include <cstdint>
#include <string>

namespace win32 {

enum class PresenterMode {
    None,     // not started
    Headless, // no display, or MOVANTO_HEADLESS=1: windows exist only as surfaces
    Display,  // every visible top-level window is an SDL window
};

// Starts the presenter once per process (later calls answer the mode already chosen): SDL's
// video is tried unless MOVANTO_HEADLESS is "1" or no display answers, in which case the
// windows stay headless. Never aborts.
PresenterMode StartPresenter();
// Why StartPresenter found no display to show windows on (SDL's reason, or that no display is
// set), empty when it found one or was asked to stay headless.
std::string GetPresenterFailure();
// StartPresenter tells standard error when the display cannot be opened, unless a program that
// says so in its own words turns that off before.
void SetPresenterFailureReport(bool report);
// Closes the SDL windows and removes the window host; windows stay headless afterwards.
void StopPresenter();
PresenterMode GetPresenterMode();

// Waits (at most timeoutMs) until the SDL windows show the current content of the windows'
// surfaces. True at once when headless.
bool FlushPresenter(DWORD timeoutMs = 2000);

// The image of a window with its visible children, each from its own surface, clipped to its
// parent's client area, children above their parent in z-order. Pending painting of the
// calling thread's windows is done first. Null with the last error set for a bad handle.
SurfacePtr ComposeWindow(HWND hwnd);
// ComposeWindow written to a PNG file (opaque RGB). FALSE with the last error set for a bad
// handle or a file that cannot be written.
BOOL CaptureWindow(HWND hwnd, const char* pngPath);
inline BOOL CaptureWindow(HWND hwnd, const std::string& pngPath) {
    return CaptureWindow(hwnd, pngPath.c_str());
}

// ---- Monitors ----
struct MonitorLayoutEntry {
    RECT rect;      // in desktop coordinates
    RECT work;      // work area; empty: the whole rectangle
    DWORD refreshHz; // 0: 60
    char name[32];  // empty: "\\.\DISPLAYn"
};
// The monitors of the process: the layout set here, else the MOVANTO_MONITORS variable (which so
// splits the screen SDL shows windows on; "WxH+X+Y[@Hz]" separated by commas, or
// "l,t,r,b[/l,t,r,b]" edges with an optional work area separated by semicolons; the first the
// primary), else SDL's displays while the presenter shows windows, else one monitor of the
// screen's size. Entries with an empty rectangle are skipped; at most 32 are kept. An empty
// list goes back to the variable, the displays and the screen.
void SetMonitorLayout(const MonitorLayoutEntry* entries, int count);
// Parses the variable's form; false (list untouched) for a malformed text.
bool ParseMonitorLayout(const char* text, MonitorLayoutEntry* entries, int capacity, int* count);
int GetMonitorLayout(MonitorLayoutEntry* entries, int capacity);

// ---- The refresh clock ----
// The primary monitor's refresh rate (60 without one that states it).
DWORD PresenterRefreshHz();
// The vertical blank is the first 1/20 of each refresh period of the monotonic clock.
bool IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz);
// Sleeps until the next blank begins (or, with toEnd, ends).
void WaitForVerticalBlankOnClock(DWORD refreshHz, bool toEnd);

} // namespace win32
