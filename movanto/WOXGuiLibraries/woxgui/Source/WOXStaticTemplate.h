// The template record of the skinned text and image field and its reader.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXTemplateKeyFamilies.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXS_OPT_PREGENERIC
#define WOXS_OPT_PREGENERIC 0x10u
#define WOXS_OPT_PREGENERICSTRUCT 0x20u
#define WOXS_OPT_BKGCOLOR 0x80u
#define WOXS_OPT_SETFONT 0x100u
#define WOXS_OPT_SETTEXTOFFSET 0x200u
#define WOXS_OPT_DISABLEDCOLOR 0x400u
#define WOXS_OPT_ACTIVECOLOR 0x800u
#define WOXS_OPT_MINTEXTEXT 0x2000u
#define WOXS_OPT_MAXTEXTEXT 0x4000u
#define WOXS_OPT_SETICONDIB 0x10000u
#define WOXS_OPT_SETICONOFFSET 0x20000u
#define WOXS_OPT_SETDRAWTEXTFLAGS 0x40000u
#define WOXS_OPT_SETICONINDEX 0x80000u
#define WOXS_OPT_SETICONANIMATION 0x100000u
#endif
// The steps of a static's creation record and its sizing options.
#ifndef WOXS_OPT_SUBCLASS
#define WOXS_OPT_SUBCLASS 0x1u
#define WOXS_OPT_CREATE 0x2u
#define WOXS_OPT_MOVEWINDOW 0x8u
#define WOXS_OPT_INIT 0x40u
#define WOXS_OPT_SETACTIVE 0x1000u
#define WOXS_OPT_CENTERTOMINEXT 0x8000u
#define WOXS_OPT_STARTICONANIMATION 0x200000u
#define WOXS_OPT_SIZETOMINEXT 0x400000u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXStaticTemplate : WOXTemplateIcon {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    int32_t nTextHeight = 0;
    COLORREF crText = 0;
    CWOX_DIB* pBackgroundDIB = nullptr;
    RECT rcPlacement{};
    RECT rcGenericOffset{};
    DWORD dwGenericType = 0;
    WOXBitmapPaintInfo genericStruct;
    COLORREF crBackground = 0;
    LOGFONT font{};
    RECT rcTextOffset{};
    SIZE szMinTextExtent{};
    SIZE szMaxTextExtent{};
    COLORREF crDisabled = 0;
    COLORREF crActive = 0;
    DWORD dwTextFormat = 0;
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadStaticTemplate(CWOXIniFileReader* reader, const char* section, WOXStaticTemplate* record,
                        CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_Static".
bool RegisterStaticTemplateClass();
