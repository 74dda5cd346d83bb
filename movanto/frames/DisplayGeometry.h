// The monitors of the desktop: a list of up to 32 entries filled through DirectDraw's device
// enumeration (a desktop spanned wider than twice its height is split into two halves), the
// monitor of a rectangle, work areas, the nearest other monitor, the screen rectangles, the wait
// for the vertical blank and the question that confirms the video output's monitor.
#pragma once

#include <com/guid.h>
#include <windows.h>

#include <cstdint>

#define MONITOR_LIST_MAX 32

struct MonitorList {
    int32_t count;
    int32_t primary; // -1 when none
    RECT monitorRect[MONITOR_LIST_MAX];
    RECT workRect[MONITOR_LIST_MAX];
    char deviceName[MONITOR_LIST_MAX][32];
    HMONITOR monitor[MONITOR_LIST_MAX];
    GUID* deviceId[MONITOR_LIST_MAX]; // null for the primary display device
    int32_t hasOverlay[MONITOR_LIST_MAX];
    int32_t overlaysMax[MONITOR_LIST_MAX];
    int32_t overlaysInUse[MONITOR_LIST_MAX];
    int32_t wide[MONITOR_LIST_MAX]; // width / height of the monitor rectangle is at least 2
};

void ResetMonitorList(MonitorList* list);
// Enters one monitor (nothing when the list is full or the rectangle empty) and splits it when
// it is more than twice as wide as high; false when it was not entered.
bool AddMonitorToList(MonitorList* list, const RECT& monitorRect, const RECT& workRect, const char* name,
                      HMONITOR monitor, GUID* deviceId, bool primary);
// Fills the list; 0.
int EnumerateMonitors(MonitorList* list);
int FindMonitorIndex(const MonitorList* list, const RECT& rect);
// The monitor rectangle, with useWork clipped to the work rectangle; (-1, -1, -1, -1) for a bad
// index.
RECT GetMonitorRect(const MonitorList* list, int index, bool useWork);
// Null when the rectangle is on no monitor of the list; else a pointer to a static rectangle.
const RECT* GetMonitorRectForRect(const MonitorList* list, const RECT& rect, bool useWork);
// The work-clipped rectangle of the other monitor nearest to the rectangle's; false when none.
bool FindNearestOtherMonitor(const MonitorList* list, const RECT& rect, RECT* out);
void GetScreenRect(RECT* out);
void GetWorkAreaRect(RECT* out);
void CentreRectOnScreen(RECT* rect);

// The work area of the main window's monitor (list null: enumerated now). With an out rectangle
// the area is returned and nothing moves; without one the main window is moved into the area
// when it differs. True when the window filled the area already; false without a main window or
// when it stands on no monitor of the list.
bool FitMainFrameToMonitor(const MonitorList* list, RECT* out);
// The same for the video output window: placed into its monitor's work area when the rectangles
// differ, or always with the force flag; the area is returned through out when given. False
// without a video output window.
bool FitVideoWindowToMonitor(const MonitorList* list, RECT* out, bool force);
// The video output window's placement and rectangle, registered by the display modes.
using TPlaceVideoOutputWindow = void (*)(const RECT& rect);
using TGetVideoOutputWindowRect = bool (*)(RECT* out);
void SetVideoOutputWindowPlacement(TPlaceVideoOutputWindow place, TGetVideoOutputWindowRect getRect);

// "UseVBIWaitForVideoPlayback" (section "Video") and the wait a display device offers; without
// one registered the wait returns at once.
void SetUseVerticalBlankWait(bool use);
void SetVerticalBlankWaiter(void (*waiter)());
void WaitForVerticalBlank(bool onlyIfEnabled);

// The program's two-button question (text, first and second button text resources, icon
// style) → 1 for the first button, else 0; registered by the requesters.
using TAskQuestion = int (*)(const char* text, UINT firstButton, UINT secondButton, UINT style);
void SetAskQuestion(TAskQuestion ask);
// True when the user chooses "Continuer" for showing the video output on the main window's
// monitor; false without a requester.
bool ConfirmVideoOutputDisplay();

#define IDS_VIDEO_OUTPUT_CANCEL 3975
#define IDS_VIDEO_OUTPUT_CONTINUE 3976
#define IDS_VIDEO_OUTPUT_QUESTION 3977
