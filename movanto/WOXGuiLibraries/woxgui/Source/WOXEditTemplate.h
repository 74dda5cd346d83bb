// The template records of the skinned edit field and of the rich-text field, and their readers.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXScrollBarTemplate.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXE_OPT_CUSTOMCOLORS
#define WOXE_OPT_CUSTOMCOLORS 0x20u
#define WOXE_OPT_BORDERINDENT 0x80u
#define WOXE_OPT_LEVELDISPLAY 0x200u
#define WOXE_OPT_FONTINDIRECT 0x800u
#define WOXE_OPT_SCROLLBARSIZE 0x10000u
#define WOXE_OPT_WOXSCROLLBARH 0x40000u
#define WOXE_OPT_WOXSCROLLBARV 0x80000u
#define WOXE_OPT_NONCLIENTEDGE 0x100000u
#define WOXE_OPT_BACKGROUND 0x200000u
#endif

#ifndef WOXRE_OPT_INIT
#define WOXRE_OPT_INIT 0x8u
#define WOXRE_OPT_WOXSCROLLBARH 0x20u
#define WOXRE_OPT_WOXSCROLLBARV 0x40u
#define WOXRE_OPT_BACKGROUNDCOLOR 0x80u
#endif

// Copied as a whole.
struct WOXEditTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    DWORD dwExtendedFlags = 0;
    COLORREF crBackground = 0;
    COLORREF crText = 0;
    COLORREF crDialog = 0;
    RECT rcBorder{};
    COLORREF crLevelDisplay = 0;
    COLORREF crLevelBackground = 0;
    int16_t nLevelOffset = 0;
    int16_t nLevelBarHeight = 0;
    LOGFONT font{};
    SIZE szScrollBars{};
    WOXTemplatePart scrollBarH; // template, style, extended style, offset
    WOXTemplatePart scrollBarV;
    RECT rcNonClientEdge{};
    WOXBitmapPaintInfo frame;
    CWOX_DIB* pBackgroundDIB = nullptr;
};

// Copied as a whole.
struct WOXRichEditTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    COLORREF crBackground = 0;
    SIZE szScrollBars{};
    WOXTemplateReference scrollBarH;
    DWORD dwScrollBarHStyle = 0;
    DWORD dwScrollBarHExStyle = 0;
    WOXTemplateReference scrollBarV;
    DWORD dwScrollBarVStyle = 0;
    DWORD dwScrollBarVExStyle = 0;
};

// True when the base and each named scroll-bar template were found; false at once for a null
// argument or without the name table.
bool ReadEditTemplate(CWOXIniFileReader* reader, const char* section, WOXEditTemplate* record,
                      CWOXControlTemplateCacheEntry* entry);
bool ReadRichEditTemplate(CWOXIniFileReader* reader, const char* section, WOXRichEditTemplate* record,
                          CWOXControlTemplateCacheEntry* entry);

// Register the records' operations under "CWOX_Edit" and "CWOX_RichEditCtrlEx".
bool RegisterEditTemplateClass();
bool RegisterRichEditTemplateClass();
