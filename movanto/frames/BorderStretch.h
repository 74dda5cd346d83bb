// Skin bitmaps with fixed borders drawn at other sizes: the left and right columns (or top and
// bottom rows) keep their size and only the middle is scaled. A bitmap slot is the place that
// holds the caller's bitmap; on success it holds the new bitmap (the old one is deleted), on
// failure it keeps the bitmap it held and the answer is null.
#pragma once

#include <windows.h>

class CDIB;

// Nothing (null) when enabled is 0 or the slot is null or empty. Only 24-bit bitmaps are copied
// and scaled; any other depth gives a bitmap of the new size without content.
CDIB* StretchDIBWidth(int enabled, CDIB** slot, LONG left, LONG right, LONG newWidth);
CDIB* StretchDIBHeight(int enabled, CDIB** slot, LONG top, LONG bottom, LONG newHeight);
// The height first, then the width on what the first step left in the slot.
CDIB* StretchDIBWithBorders(int enabled, CDIB** slot, LONG left, LONG top, LONG right, LONG bottom,
                            LONG newWidth, LONG newHeight);
