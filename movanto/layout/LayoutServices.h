// The monitor and aspect services the layout places windows with: the monitors of the desktop,
// the nearest other monitor, centring on the primary screen and fitting to an aspect ratio.
#pragma once

#include <windows.h>

#include <vector>

// In a namespace of their own: the video and bitmap libraries keep functions of these names for
// their own monitor list, and the shell links both.
namespace screenlayout {

struct LayoutMonitor {
    RECT monitor;
    RECT work;
    bool primary;
};
using LayoutMonitorList = std::vector<LayoutMonitor>;

// The monitors in the system's order, the primary first.
void BuildMonitorList(LayoutMonitorList& list);
// The index of the monitor holding most of rect (-1 when none).
int FindMonitorOfRect(const LayoutMonitorList& list, const RECT& rect);
// Among the monitors other than the one holding rect, the one whose centre lies nearest to its
// centre: its monitor rectangle into out. Out unchanged and false when no monitor holds rect or
// there is no other.
bool FindNearestOtherMonitor(const LayoutMonitorList& list, RECT* out, const RECT& rect);
// The same size centred on the primary screen (0, 0, SM_CXSCREEN, SM_CYSCREEN).
void CenterRectOnScreen(RECT* rect);
// Mode 0: the largest rectangle of the aspect (width / height) inside source, centred in it; sizes
// rounded, at least 1. All zero for an aspect that is not positive or an empty source.
void FitRectToAspect(RECT* out, const RECT& source, double aspect, int mode);

} // namespace screenlayout
