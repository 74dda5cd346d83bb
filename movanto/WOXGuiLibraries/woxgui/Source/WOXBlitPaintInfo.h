// How a skin picture is drawn into an area: the part of the picture, its fixed borders and inner
// area, the mode of each edge and of the centre, the transparency colour and the copy's raster
// operation. Skin descriptions read into it; the nine-part drawing executes it.
#pragma once

#include "WOXDIBModes.h"
#include "WOXLibraryFunctions.h"

#include <windows.h>

#include <cstdint>

// centerColor value that draws the centre from the picture instead of filling it.
constexpr COLORREF WOX_CENTER_FROM_PICTURE = 0xFFFFFFFFu;
// The library's transparent colour (magenta).
constexpr COLORREF WOX_TRANSPARENT_MAGENTA = TransparentColour;

struct WOXBitmapPaintInfo {
    uint16_t type = 0;        // kind of paint record; always 0
    uint32_t flags = 0;       // WOXDIB_IMG_FLAG_*
    RECT source{0, 0, 0, 0};  // part of the picture; all zero: the whole picture
    RECT inner{0, 0, 0, 0};   // fixed-size inner area in picture coordinates; all zero: none
    RECT borders{0, 0, 0, 0}; // widths of the left, top, right and bottom borders
    int32_t left = 0;         // edge modes; 0 takes the centre mode
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint16_t center = 0;    // mode of the centre (and of edges whose mode is 0)
    int16_t quality = 1;    // interpolation quality; carried, the DC engine does not use it
    uint32_t ROP = SRCCOPY; // raster operation of the plain copy; 0 means SRCCOPY
    COLORREF transparency = WOX_TRANSPARENT_MAGENTA; // colour that is not drawn
    COLORREF centerColor = WOX_CENTER_FROM_PICTURE;  // otherwise the centre is filled with it
    uint8_t alpha = 255;                             // constant alpha of the per-pixel alpha copy
};

// The record the drawing calls start from: the defaults above with the given centre mode.
inline WOXBitmapPaintInfo MakeDefaultPaintInfo(uint16_t centerMode = WOXDIB_IMG_NOSTRETCH) {
    WOXBitmapPaintInfo info;
    info.center = centerMode;
    return info;
}
