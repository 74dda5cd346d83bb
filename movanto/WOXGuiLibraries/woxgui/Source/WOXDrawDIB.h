// Drawing of the library's bitmaps into device contexts (the CWOX_DIBBase and CWOX_AlphaDIB draw
// operations are declared with the bitmaps) and anti-aliased text drawn with alpha.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXDIB.h"
#include "WOXDIBPixels.h"

// Text in the colour's low bytes, its coverage used as alpha; the format is a DrawText format.
// False for a null DC or font, an empty text or an empty rectangle.
bool DrawTextWithAlpha(HDC dc, const char* text, const RECT& rect, HFONT font, const WOXColour16& colour,
                       UINT format);
