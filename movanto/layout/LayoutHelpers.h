// Geometry and text helpers of the screen layout.
#pragma once

#include "layout/LayoutTypes.h"

class CWnd;

// The client rectangle of a window whose window rectangle rect is (in place); nothing without a
// window or rectangle.
void WindowToClientRect(CWnd* window, RECT* rect);
// The client rectangle expanded to the window rectangle of the same window (CalcWindowRect).
void ClientToWindowRect(CWnd* window, RECT* rect);
// Moves rect from its monitor onto the monitor of reference, keeping its relative place on the work
// area; true when it was moved.
bool MapRectToMonitor(const RECT* reference, RECT* rect);
bool GetMonitorInfoCopy(HMONITOR monitor, MONITORINFO* out);
void RemoveCharacter(char* text, char character);
// Removes all blanks and turns every comma into a blank.
void NormalizeListSeparators(char* text);
