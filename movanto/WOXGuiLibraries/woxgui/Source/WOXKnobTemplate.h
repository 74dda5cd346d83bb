// The template records of the rotary knob and of the up and down arrows, and their readers.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXK_OPT_INIT
#define WOXK_OPT_INIT 0x8u
#define WOXK_OPT_KNOBCOLOR 0x10u
#define WOXK_OPT_NEEDLEREDUCTION 0x20u
#define WOXK_OPT_POSITIONINDICATORDIB 0x40u
#define WOXK_OPT_KNOBDIB 0x80u
#define WOXK_OPT_PIVOTPOINT 0x100u
#endif

#ifndef WOXSP_OPT_SETDIBS
#define WOXSP_OPT_INIT 0x10u
#define WOXSP_OPT_SETDIBS 0x20u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXKnobTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    POINT ptPivot{};
    // The knob control gives these their meaning; every read starts them at 100, 0 and 50.
    int32_t nRange[3] = {0, 0, 0};
    CWOX_DIB* pBackgroundDIB = nullptr;
    CWOX_DIB* pPositionIndicatorDIB = nullptr;
    RECT rcPlacement{};
    RECT rcPositionIndicatorPlacement{};
    RECT rcKnobPlacement{};
    COLORREF crPen = 0;
    COLORREF crDefault = 0;
    int32_t nNeedleReduction = 0;
};

// The six arrow images, in the order of the bitmap, placement and border arrays.
enum WOXSpinButtonImage {
    WOXSP_DEFAULT_UP = 0,
    WOXSP_DEFAULT_DOWN,
    WOXSP_PRESSED_UP,
    WOXSP_PRESSED_DOWN,
    WOXSP_HILITE_UP,
    WOXSP_HILITE_DOWN,
    WOXSP_IMAGE_COUNT
};

// Holds nothing it owns: copied as a whole.
struct WOXSpinButtonTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    RECT rcCorrection{};
    CWOX_DIB* pDIBs[WOXSP_IMAGE_COUNT] = {};
    RECT rcPlacements[WOXSP_IMAGE_COUNT] = {};
    RECT rcBorders[WOXSP_IMAGE_COUNT] = {};
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadKnobTemplate(CWOXIniFileReader* reader, const char* section, WOXKnobTemplate* record,
                      CWOXControlTemplateCacheEntry* entry);
bool ReadSpinButtonTemplate(CWOXIniFileReader* reader, const char* section, WOXSpinButtonTemplate* record,
                            CWOXControlTemplateCacheEntry* entry);

// Register the records' operations under "CWOX_Knob" and "CWOX_SpinButtonCtrl".
bool RegisterKnobTemplateClass();
bool RegisterSpinButtonTemplateClass();
