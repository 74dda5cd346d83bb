// The template record of the level meter with bars and its reader.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXPM_OPT_PREGENERIC
#define WOXPM_OPT_PREGENERIC 0x8u
#define WOXPM_OPT_PREGENERICSTRUCT 0x10u
#define WOXPM_OPT_MAXCOLOR 0x40u
#define WOXPM_OPT_MAXGAPS 0x100u
#define WOXPM_OPT_SETBARS 0x200u
#define WOXPM_OPT_HIGHLOWPOS 0x400u
#define WOXPM_OPT_RECOILPARAMETERS 0x800u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXPeakMeterTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    float fRange = 0.0f;
    CWOX_DIB* pBackgroundDIB = nullptr;
    CWOX_DIB* pLedDIB = nullptr;
    RECT rcPlacement{};
    RECT rcGenericOffset{};
    DWORD dwGenericType = 0;
    WOXBitmapPaintInfo genericStruct;
    COLORREF crMax = 0;
    int16_t nMaxThickness = 0;
    int16_t nMaxGap = 0;
    RECT rcMaxDeflate{};
    int32_t nBarCount = 0;
    int32_t nBarThickness = 0;
    int32_t nBarDistance = 0;
    int32_t nBarOffset = 0;
    COLORREF crBarSeparation = 0;
    int32_t nHeadBuffer = 0;
    int32_t nHighPos = 0;
    int32_t nLowPos = 0;
    int32_t nHighLevel = 0;
    int32_t nLowLevel = 0;
    int32_t nRecoilDelayLevel = 0;
    int32_t nRecoilAccelerationLevel = 0;
    int32_t nRecoilDelayPeak = 0;
    int32_t nRecoilAccelerationPeak = 0;
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadPeakMeterTemplate(CWOXIniFileReader* reader, const char* section, WOXPeakMeterTemplate* record,
                           CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_PeakMeterCtrl".
bool RegisterPeakMeterTemplateClass();
