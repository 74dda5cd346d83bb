// The program's run on the application object: its start-up and shut-down are the life cycle's
// step tables with the main frame's steps in them, its message loop runs while windows are shown
// on a display, and headless it starts, opens what it was given and ends.
#pragma once

#include "shell/ApplicationLifeCycle.h"
#include "shell/Forward.h"

#include <windows.h>

#include <cstdint>

class CWinApp;
class CMainFrame;

// The movies' document template, which lives with the views: made at the start-up step
// "Document template" for the application, removed at the shut-down.
void SetDocumentTemplateHooks(bool (*registerDocuments)(CWinApp* app), void (*unregisterDocuments)());

// The windows the main screen opens at start beside the main frame: the video monitor, which
// lives with the video preview (null: none is opened).
void SetMainScreenWindowHooks(void (*openVideoMonitor)(bool show));

// The outside checks' picture and window list (MOVANTO_CAPTURE_DIR) answered while a modal dialog
// runs its own loop, where the application's idle time does not come; no command is posted then.
void ServeCheckRequestsInModalLoop();

// Registers the application object's hooks (over the life cycle given, which must outlive the
// run) and the main frame's steps in the step tables.
void InstallApplicationHooks(CApplicationLifeCycle* lifeCycle);
void RemoveApplicationHooks();

// The main frame's first place, before a placement was saved: as wide as the smallest screen the
// program runs on (1024 x 768), which the tool bars' descriptions fit.
constexpr RECT kMainFrameFirstRect{40, 30, 1064, 770};

// The main frame's placement in the settings file (section "MainFrame"): read at start-up,
// written at close unless "SaveLayout"/"SaveLayout" is 0.
struct TMainFramePlacement {
    RECT rect;
    bool maximized;
};
bool ReadMainFramePlacement(TMainFramePlacement* out);
void WriteMainFramePlacement(const TMainFramePlacement& placement);
// The rectangle moved onto the primary monitor's work area when it stands on no monitor (its size
// kept as far as it fits); on a monitor, shrunk to that monitor's work area when it is larger, and
// with `wholly` moved inside it as well. True when it was changed.
bool FitRectToMonitors(RECT* rect, bool wholly = false);

// The main screen: 0 import and recording, 1 editing, 2 disc; 0 without a main frame.
int GetMainScreenMode();
// Switches the screen through the screen layout; an unknown mode gives the editing screen. With
// flag 1 the switch is the screen's tab command (as its click), and the monitor is redrawn.
void SetMainScreenMode(int mode, DWORD flags = 0);
void ShowEditScreen();
void ShowDiscScreen();

// The main frame's services to the other subsystems; each does nothing without a frame.
bool GetMainFrameRect(RECT* out);
void MoveMainFrame(const RECT& rect);
void FocusMainFrame();
BOOL PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
void UpdateMainFrameTitle();
inline void RefreshMainFrameTitle() {
    UpdateMainFrameTitle();
}
void SetInfoText(const char* text);
void LockMainFrameInfoText(bool lock);
void SetMainStatusText(const char* text);
// Closes the frame's open menu and hides its tool tip (command 1186 of the tool bars).
void HideMainFramePopups();
// The arrangement the main frame shows (the active movie's), null without one.
ProjektInfo* GetMainFrameArrangement();
// Switches the arranger's mouse mode (482 "Intelli", 483 "Object", 484 "Rubber" ... 488) and
// answers the mode that was set before. The mode's command goes to the frame, so that the active
// movie switches and redraws; without a movie that takes it the program-wide mode is set alone.
// An unknown mode changes nothing.
int32_t SetArrangerMouseMode(int32_t mode);
// The busy state of the frame (4 around the encoder settings, 0 otherwise).
void SetMainFrameBusy();
void ClearMainFrameBusy();
int GetMainFrameBusy();
