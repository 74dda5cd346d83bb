// The template record of the framed area with a caption (drawn from a bitmap or in plain colour)
// and its reader.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXCOLF_OPT_SETFLAGS
#define WOXCOLF_OPT_SETFLAGS 0x8u
#define WOXCOLF_OPT_GRAPHICS 0x10u
#define WOXCOLF_OPT_GENERICOPTIONS 0x20u
#define WOXCOLF_OPT_FRAMECOLOR 0x40u
#define WOXCOLF_OPT_BKGCOLOR 0x80u
#define WOXCOLF_OPT_TEXTOFFSET 0x100u
#define WOXCOLF_OPT_SETFONT 0x200u
#define WOXCOLF_OPT_CAPTIONHEIGHT 0x400u
#define WOXCOLF_OPT_DRAWTEXTFORMAT 0x800u
#define WOXCOLF_OPT_FRAMEMARGINS 0x1000u
#define WOXCOLF_OPT_TRANSPARENCY 0x4000u
#define WOXCOLF_FLG_GRAPHIC 0x40u
#define WOXCOLF_FLG_GENERICDRAWING 0x80u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXColorFrameTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    CWOX_DIB* pFrameDIB = nullptr;
    RECT rcPlacement{};
    WOXBitmapPaintInfo genericDrawing;
    RECT rcGenericOffset{};
    COLORREF crFrame = 0;
    COLORREF crBackground = 0;
    COLORREF crTransparency = 0;
    int32_t nCaptionHeight = 0;
    LOGFONT font{};
    COLORREF crCaption = 0;
    RECT rcFrameMargins{};
    RECT rcTextOffset{};
    DWORD dwTextFormat = 0;
};

// True when the base template (if named) was found; false at once for a null argument or
// without the name table.
bool ReadColorFrameTemplate(CWOXIniFileReader* reader, const char* section, WOXColorFrameTemplate* record,
                            CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_ColorFrame".
bool RegisterColorFrameTemplateClass();
