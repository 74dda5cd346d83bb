// The mixer's program-wide state, in one record that only the GUI thread touches: the mixer flags,
// the auto-repeat code of the last mouse message, the last click position, the drawing zoom, the
// font table, the shared knob bitmaps and the drawing resources of the skin controls; and the
// services the engine asks of the program above it (filled at start-up, see nsm_services below).
#pragma once

#include "NewStyleMixer/nsm_bitmap.h"

#include <windows.h>

#include <cstdint>

struct SCtrl;
struct SCtrlSurface;

// NSMMixerFlags bits.
inline constexpr uint32_t NSM_FLAG_KNOB_WARP = 0x01;      // the cursor was just moved onto a knob's tip
inline constexpr uint32_t NSM_FLAG_SKIP_KNOB = 0x02;      // the next knob move is ignored
inline constexpr uint32_t NSM_FLAG_REPORT_MISSING = 0x04; // the next missing bitmap is reported
inline constexpr uint32_t NSM_FLAG_EDIT_COMMIT = 0x10;    // a click elsewhere commits the value editor

// Repeat codes the window's timer turns into ticks.
inline constexpr int32_t NSM_TICK_PAGE_DOWN = 528;
inline constexpr int32_t NSM_TICK_PAGE_UP = 529;
inline constexpr int32_t NSM_TICK_BUTTON = 530;

inline constexpr int kNSMFontSlots = 15;
inline constexpr int kNSMPenSlots = 17;

struct NSMFontSlot {
    int32_t height; // 0 none; negative: follows the zoom; positive: fixed, made once
    HFONT font;
};

struct NSMProgramState {
    uint32_t mixerFlags = 0; // NSMMixerFlags
    int32_t repeatCode = 0;  // NSMRepeatCode
    int32_t lastMouseX = 0;  // NSMLastMouseX, skin coordinates of the last non-move message
    int32_t lastMouseY = 0;  // NSMLastMouseY
    double zoomX = 1.0;      // NSMZoomX
    double zoomY = 1.0;      // NSMZoomY
    NSMFontSlot fonts[kNSMFontSlots] = {};
    LOGFONTA logFont = {};           // the one LOGFONT every slot is made from
    int32_t fontZoom = -1;           // NSMFontZoom: the zoom of the last build, in thousandths
    NSMBitmapCache sharedCache = {}; // the knob bitmaps of every window
    bool sharedCacheReady = false;
    HPEN pens[kNSMPenSlots] = {};
    COLORREF greyedPeakColour = 0x00808080;   // clr_grayedpeak
    COLORREF activeSnapshotText = 0x0000C8FF; // clr_active_snapshot_text
    int32_t zoomedFaderScale = 0;             // percentage below which faders use their small image
    int32_t selectionPaintLevel = 5;
    bool layoutReady = false;     // a layout record exists: controls are painted
    int32_t faderMaxWidth = 150;  // NSMFaderMaxWidth
    int32_t faderMaxHeight = 300; // NSMFaderMaxHeight
};

// The record; GUI thread only.
NSMProgramState& NSMState();

// The zoom as drawing uses it: a zero or non-finite factor counts as 1.0.
double NSMZoomX();
double NSMZoomY();
void NSMSetZoom(double x, double y);

// What the engine asks of the program above it. Every entry may stay null: the engine then
// answers as noted.
struct NSMEngineServices {
    // The user-interface font's face (null: "Arial") and the LOGFONT quality (null: 5).
    const char* (*programFontName)(int flags) = nullptr;
    int (*fontQuality)() = nullptr;
    // The level source of a meter draws into its rectangle (null: the meter draws its own bar).
    void (*drawLevelSource)(SCtrl* meter, void* owner, HDC dc) = nullptr;
    // The in-place value editor (null: a double click opens nothing).
    void (*openEditor)(SCtrl* control) = nullptr;
    void (*endEditor)(SCtrl* surface, bool commit) = nullptr;
    // The window placement check of a drag-bar move (null: every place is taken).
    bool (*placementAllowed)(HWND window, const RECT& rect) = nullptr;
    // The tracks of the arrangement the mixer shows, whose strips containers 103 and 104 hold
    // (null: no strips).
    TListHeader* (*mixerTracks)() = nullptr;
    // The arrangement mixer's background of window background modes 2 and above, composed from
    // its groups (null: the surface's slot 0 at the origin, as mode 0).
    void (*drawPanelBackground)(SCtrlSurface* surface, HDC dc) = nullptr;
};
void SetNSMEngineServices(const NSMEngineServices& services);
const NSMEngineServices& NSMServices();
