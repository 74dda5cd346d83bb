// The screen layout as the rest of the program reaches it: the manager the application holds and
// free functions forwarding to it; each gives a neutral answer while there is no manager.
#pragma once

#include "layout/LayoutTypes.h"

#include <map>

class CLayout;
class CScreenLayoutManager;

// Rectangles of a layout calculation by layout window id (as layout/Layout.h names them).
using tLayoutRectMap = std::map<tLayoutWndID, RECT>;

// The manager of the running application: the one the shell's start-up made (null before it and
// after the exit deleted it).
CScreenLayoutManager* GetScreenLayoutManager();
void SetScreenLayoutManager(CScreenLayoutManager* manager);

uint32_t GetActiveLayoutWindows();
uint32_t GetActiveLayoutOptions();
tLayoutNumber GetActiveLayoutNumber();
void SetActiveLayoutNumber(tLayoutNumber number);
tLayoutNumber GetReturnLayoutNumber();
void SetReturnLayoutNumber(tLayoutNumber number);
bool ResetActiveLayout(const char* name);
bool ResetActiveLayoutToSource();
void ReapplyActiveLayout();
void ApplyLayoutState(uint32_t windows, uint32_t options, DWORD applyFlags, uint32_t maximizeMask,
                      uint32_t restoreMask);
bool HasOtherKindLayout();
void ToggleLayoutKind();
int EnablePositionSaving(int enable);
void StoreWindowRect(tLayoutWndID windowId, const RECT& rect, DWORD flags);
// A trial calculation of the active layout with the rectangles it holds now: nothing is moved or
// stored. The result's third byte is the outcome (LayoutTrialOutcome), 2 when a window would fall
// below its minimum size and the layout would rather become free: the rectangle tried does not
// fit. The calculated rectangles go to the map when one is given. 0 without an active layout.
DWORD CheckLayout(tLayoutRectMap* rects, DWORD flags, CLayout* otherLayout, uint32_t maximizedWindows);
inline int LayoutTrialOutcome(DWORD result) {
    return static_cast<int>((result >> 16) & 0xFF);
}
inline tLayoutNumber LayoutNumberFromInt(int value) {
    return value;
}

// Start-up and exit of the application's manager: made with the initial number, the layouts
// loaded, the GUI library told how to recognise layout windows; deleted (saving the layouts)
// at exit. The shell registers these through its layout creator.
CScreenLayoutManager* CreateApplicationLayoutManager(tLayoutNumber initialNumber);
void DeleteApplicationLayoutManager();
// The same as the shell's start-up and exit steps take them; the start also hooks the GUI
// thread so that every WM_SETFOCUS tells the manager which layout window holds the focus.
bool StartScreenLayout(int initialNumber);
void EndScreenLayout();
