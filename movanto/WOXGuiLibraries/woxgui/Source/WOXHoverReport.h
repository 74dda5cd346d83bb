// The library-wide hover-report switch: while it is on, knobs and faders post WM_WOX_HOVER to
// their notify window on mouse moves without a drag. The library start-up sets it from the
// library's option word.
#pragma once

#include <windows.h>

// Option bit of the library's start-up options that turns hover reports on.
constexpr DWORD WOXGUI_OPT_HOVERREPORT = 0x4;
constexpr DWORD WOXGUI_OPT_VISTASTYLE = 0x2;

DWORD GetWoxGuiLibraryOptions();
// Read by InitWoxGuiLibrary.
void SetWoxGuiLibraryOptions(DWORD options);

bool GetHoverReportSwitch();
void SetHoverReportSwitch(bool on);
