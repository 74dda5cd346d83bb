// The mixer window host: the window classes, the one window procedure that turns messages into
// calls of the control engine (mouse dispatch with synthetic double clicks, auto-repeat timers,
// the wheel, painting), a registry of window entries with the owner's callbacks, keeping the
// window on the desktop, and the mixer state record each arrangement stores. GUI thread only.
#pragma once

#include "NewStyleMixer/nsm_bitmap.h"
#include "RuViCore/CoreLists.h"

#include <windows.h>

#include <cstdint>

struct SCtrlSurface;
struct NSMControlDef;
struct ProjektInfo;

using NSMWindowCallback = void (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using NSMWindowHandler = int (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using NSMValueTipCallback = int (*)(void* info, void* reserved, HWND window, int32_t kind, int32_t query);

struct NSMWindowEntry {
    TListNode node;
    SCtrlSurface* surface;
    HWND window;
    int32_t kind;
    int32_t reserved0;
    int32_t firstRepeatDelay; // 400
    int32_t repeatInterval;   // 100; 0: one step only
    const NSMControlDef* masterTable;
    const NSMControlDef* trackTable;
    int32_t reserved1[2];
    NSMWindowCallback onDestroy;
    NSMWindowCallback onTimer;
    NSMWindowHandler onMenuCommand;
    NSMWindowCallback onControlCommand;
    NSMWindowHandler onKey;
    NSMWindowHandler onKeyUp;
    NSMWindowCallback onSize;
    int (*reservedCallback)();
    void (*afterPaint)(NSMWindowEntry* entry);
    NSMValueTipCallback valueTip;
    NSMBitmapCache bitmaps;
    int32_t reserved2[4];
};

// The mixer state record of slot 0 of a project (72 bytes in the master block's mixer area).
struct NSMStateRecord {
    int32_t flags; // bit 0 valid
    int32_t firstVisible;
    int32_t visiblePlusOne;
    int32_t secondCountPlusOne;
    int32_t collapsed;
    int32_t mixerHeight;
    float zoomY;
    WINDOWPLACEMENT placement;
};
inline constexpr int kNSMStateRecordBytes = 72;
inline constexpr int kNSMPlacementBytes = 44;
// Reads and writes slot 0 field by field (no pointer is stored).
bool NSMReadStateRecord(const ProjektInfo* project, NSMStateRecord* out);
void NSMWriteStateRecord(ProjektInfo* project, const NSMStateRecord& record);

void NSMInitWindowRegistry();
void NSMRegisterWindowClass(int zoom);
HWND NSMCreateMixerWindow(SCtrlSurface* surface, const char* caption, HWND parent);
void NSMRegisterWindow(NSMWindowEntry* entry, int32_t kind, SCtrlSurface* surface);
void NSMUnregisterWindowKind(int32_t kind);
NSMWindowEntry* NSMFindWindowEntry(HWND window);
NSMWindowEntry* NSMFindWindowEntryByKind(int32_t kind);
int32_t NSMGetWindowKind(HWND window);
SCtrlSurface* NSMSurfaceFromWindow(HWND window);
LRESULT CALLBACK NSMWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int NSMCallValueTipHook(void* info, HWND window, void* toolTip, int32_t kind, int32_t query);
// The surface's hover control as a tip: its rectangle in skin coordinates and the help string id
// of its row in the entry's master table (or, for a strip's control, its track table); 0 for none, a meter or
// a drag bar, or a row without help.
int NSMHoverTip(const NSMWindowEntry* entry, RECT* rect, uint32_t* stringId);
// The mixer project's tip for the pointer message the window got: a rest over a described control
// arms the tip, a press or release suspends it. The tool of the mixer's tip is kNSMTipTool.
inline constexpr UINT_PTR kNSMTipTool = 1;
void NSMTrackTip(HWND window, NSMWindowEntry* entry, UINT message);
void NSMSaveMixerState(ProjektInfo* project, int slot);
BOOL NSMFitWindow(ProjektInfo* project, int width, int height, int keepCorner, int kind);
int NSMCheckOnScreen(const RECT* rect);
void NSMUsableDesktop(RECT* out);
void NSMPrimaryScreenRect(RECT* out);
void NSMVirtualScreenRect(RECT* out);
int NSMIsMixerOpen();
HWND NSMGetMixerWindow(ProjektInfo* project);
void NSMSetMixerWindow(HWND window);
void NSMWarning(const char* format, ...);
// The message a press is passed on as: a second press within the double-click time becomes a
// double click (and the memory is cleared).
UINT NSMClickMessage(UINT message, DWORD time);
// The wheel's step code for a delta, the keys held and the stepping bit.
uint32_t NSMWheelCode(int delta, bool shift, bool ctrl, bool stepping);
// The state of the host (repeat, double clicks) cleared.
void NSMResetHostState();
