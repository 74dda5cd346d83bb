// The template records of the hue wheel and of the colour table, and their readers.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXCW_OPT_INIT
#define WOXCW_OPT_INIT 0x4u
#define WOXCW_OPT_RETICLE_GRAPHICS 0x10u
#define WOXCW_OPT_BACKGROUND_COLOR 0x20u
#define WOXCW_OPT_LINE_COLOR 0x40u
#define WOXCW_OPT_RETICLE_OFFSET 0x80u
#define WOXCW_OPT_SET_L_VALUE 0x100u
#endif

#ifndef WOXFTC_OPTION_INIT
#define WOXFTC_OPTION_INIT 0x8u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXColorWheelTemplate {
    CWOX_DIB* pBackgroundDIB = nullptr;
    COLORREF crBackground = 0;
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    RECT rcReticlePlacement{};
    COLORREF crLine = 0;
    int32_t nReticleOffset = 0;
    float fLightness = 1.0f; // 0 to 1
};

// Holds nothing it owns: copied as a whole.
struct WOXFarbTafelTemplate {
    DWORD dwOptions = 0;
    int32_t nControlDefaults[3] = {10, 10, 101}; // no key sets them
    CWOX_DIB* pBackgroundDIB = nullptr;
    RECT rcPlacement{};
    DWORD dwFlags = 0;
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadColorWheelTemplate(CWOXIniFileReader* reader, const char* section, WOXColorWheelTemplate* record,
                            CWOXControlTemplateCacheEntry* entry);
// A base that is not found is passed over: true then as well.
bool ReadFarbTafelTemplate(CWOXIniFileReader* reader, const char* section, WOXFarbTafelTemplate* record,
                           CWOXControlTemplateCacheEntry* entry);

// Register the records' operations under "CWOX_ColorWheel" and "CWOX_FarbTafelCtrl".
bool RegisterColorWheelTemplateClass();
bool RegisterFarbTafelTemplateClass();
