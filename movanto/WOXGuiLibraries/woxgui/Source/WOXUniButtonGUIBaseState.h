// The button painter's state block (all its looks), shared by the painter's units.
#pragma once

#include "WOXUniButtonGUIBase.h"

#include <string>

struct CWOX_UniButtonGUIBase::State {
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::vector<WOXColor> colours;
    int textColour = -1; // the entry the last draw entry chose; -1 before the first
    CWOXRect textOffsets;
    CWOXRect lastTextRect;
    uint32_t textFormat = 0;
    uint32_t flags = 0;
    CWOXSize minTextExtent{0, 0};
    CWOXSize maxTextExtent{0, 0};
    int32_t defaultFontHeight = 14;
    WOXFontPtr currentFont;
    LOGFONTA currentLogFont{}; // what the current font was made from
    WOXLogFontPtr fonts[4];    // normal, pushed, disabled, highlighted
    SmartPointer<CWOXMarkupTextDocument> markup;
    std::string markupText; // the text the markup document was made from
    tagsWOXBBorderStyle borderStyle;
    CWOXRect markerRect;
    uint32_t markerStyle = 0;
    uint8_t alpha = 255;
    uint32_t stateWord = 0; // bit 0: the cached drawing is valid
    CWOXRect sourceRects[WOXB_COUNT_DIBS];
    int16_t bitmapIndices[4] = {WOXB_DIB_MOUSEOVER, WOXB_DIB_INVALID, WOXB_DIB_DISABLED, WOXB_DIB_INVALID};
    WOXDIBPtr currentBitmap;
    WOXDIBPtr bitmaps[WOXB_COUNT_DIBS];
    HICON icon = nullptr;
    CWOXRect iconRect;
    int32_t standardBitmapIndex = 0;
    WOXGenericOptionsPtr genericOptions;
};
