// The template record of the skinned slider and its reader.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXF_OPT_PREGENERIC
#define WOXF_OPT_PREGENERIC 0x10u
#define WOXF_OPT_PREGENERICSTRUCT 0x20u
#define WOXF_OPT_BKGDIB 0x100u
#define WOXF_OPT_BKGDEF 0x200u
#define WOXF_OPT_THUMBDIB 0x400u
#define WOXF_OPT_THUMBDEF 0x800u
#define WOXF_OPT_THUMBDIS 0x1000u
#define WOXF_OPT_THUMBMARGINS 0x2000u
#define WOXF_OPT_PREGENERICSTRUCT_THUMB 0x4000u
#define WOXF_OPT_POSITIONINDICATORDIB 0x8000u
#define WOXF_OPT_PREGENERICSTRUCT_INDICATOR 0x10000u
#define WOXF_OPT_THUMBAREAS 0x20000u
#define WOXF_OPT_MINTHUMBSIZE 0x40000u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXFaderTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    RECT rcGenericOffset{};
    DWORD dwGenericType = 0;
    WOXBitmapPaintInfo genericBackground;
    WOXBitmapPaintInfo genericThumb;
    WOXBitmapPaintInfo genericIndicator;
    CWOX_DIB* pBackgroundDIB = nullptr;
    CWOX_DIB* pBackgroundDefaultDIB = nullptr;
    CWOX_DIB* pThumbDIB = nullptr;
    CWOX_DIB* pThumbDefaultDIB = nullptr;
    CWOX_DIB* pThumbDisabledDIB = nullptr;
    CWOX_DIB* pPositionIndicatorDIB = nullptr;
    RECT rcBackgroundPlacement{};
    RECT rcBackgroundDefaultPlacement{};
    RECT rcThumbPlacement{};
    RECT rcThumbDefaultPlacement{};
    RECT rcThumbDisabledPlacement{};
    RECT rcPositionIndicatorPlacement{};
    RECT rcThumbMargins{};
    RECT rcThumbAreas{};
    int32_t nMinThumbSize = 0;
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadFaderTemplate(CWOXIniFileReader* reader, const char* section, WOXFaderTemplate* record,
                       CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_Fader".
bool RegisterFaderTemplateClass();
