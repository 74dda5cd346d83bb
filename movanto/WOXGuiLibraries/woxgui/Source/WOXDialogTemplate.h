// The template of the skinned dialog: background bitmap and its painting, the window shape (a
// region bitmap or a polygon), the caption, and the darkened surface behind the dialog.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXGuiConstants.h"
#include "WOXTemplateValues.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef WOXBDLG_OPT_PREINITGENERIC
#define WOXBDLG_OPT_PREINITGENERIC 0x2u
#define WOXBDLG_OPT_INIT 0x4u
#define WOXBDLG_OPT_BACKGROUNDDIB 0x8u
#define WOXBDLG_OPT_CAPTIONFONT 0x10u
#define WOXBDLG_OPT_CAPTIONBARHEIGHT 0x20u
#define WOXBDLG_OPT_REGIONDIB 0x40u
#define WOXBDLG_OPT_REGIONCORNERS 0x80u
#define WOXBDLG_OPT_REGIONPOINTS 0x100u
#endif

// Characters of the caption path buffer, the NUL included.
constexpr int WOX_CAPTION_PATH_SIZE = 256;

struct WOXDialogCaption {
    DWORD dwFlags = 0;
    DWORD dwReserved1 = 0;
    char szPath[WOX_CAPTION_PATH_SIZE] = {};
    COLORREF crFont = 0;
    COLORREF crInactive = 0;
    COLORREF crBackground = 0;
    DWORD dwReserved2 = 0;
    DWORD dwID = 0;
    int32_t nHeight = 0;
    POINT ptPosition{};
    CWOX_DIB* pDIB = nullptr; // the dialog's background bitmap
    RECT rcArea{};
    WOXBitmapPaintInfo generic;
};

struct WOXBeautyDialogTemplate {
    DWORD dwOptions = 0;
    WOXBitmapPaintInfo background;
    DWORD dwFlags = 0;
    COLORREF crBackground = 0;
    CWOX_DIB* pBackgroundDIB = nullptr;
    RECT rcBackgroundPlacement{};
    WOXDialogCaption caption;
    int32_t nCaptionBarHeight = 0;
    CWOX_DIB* pRegionDIB = nullptr;
    WOXBitmapPaintInfo regionDrawing;
    int32_t nRegionCorners[2] = {0, 0};
    std::vector<WOXRegionPoint> regionPoints; // each copy holds a list of its own
    int32_t nBlendInDuration = 600;
    int32_t nBlendInDelay = 0;
    int32_t nBlendOutDuration = 200;
    int32_t nBlendOutDelay = 0;
    uint8_t nTargetAlpha = 127;
    COLORREF crDarken = RGB(10, 10, 10);
};

// False at once for a null argument or without the name table; otherwise false when the base
// template was not found.
bool ReadBeautyDialogTemplate(CWOXIniFileReader* reader, const char* section, WOXBeautyDialogTemplate* record,
                              CWOXControlTemplateCacheEntry* entry);
// The caption keys under prefix; true when any of flags, path, colours, position, area or the
// generic family was present. A folder and path that do not fit the path buffer leave the path
// unchanged (and do not count).
bool ReadCaptionFromIni(WOXDialogCaption* caption, const char* folder, CWOXIniFileReader* reader,
                        const char* section, const char* prefix);
// Appends the chunks regionPoint0, regionPoint1, ... of section "REGION1" to text, stopping after
// ten missing keys.
void ReadRegionPointsFile(CWOXIniFileReader* reader, std::string* text);

// Registers the record's operations with the template cache under "CWOX_BeautyDialog".
bool RegisterBeautyDialogTemplateClass();
