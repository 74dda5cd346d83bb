// The nine-part engine: a picture part drawn into an area keeping its corners, with edges and
// centre tiled or stretched, optionally around a fixed-size inner area, through the current
// copy primitive.
#pragma once

#include "WOXBlitOperation.h"

// Draws the record from the source DC (a 32-bit working layer) into dest; premultiplied picks
// the AlphaBlend primitive. False when the record's source rectangle is empty.
bool DrawBitmapGeneric(HDC dst, const RECT& dest, HDC src, const WOXBitmapPaintInfo& record,
                       bool premultiplied);
// The nine-part engine through the current operation.
bool DrawWithBorders(HDC dst, const RECT& dest, HDC src, const WOXBitmapPaintInfo& record);
bool DrawWithBordersTransparent(HDC dst, const RECT& dest, HDC src, const WOXBitmapPaintInfo& record);
bool DrawTiled(HDC dst, const RECT& destPart, HDC src, const RECT& srcPart, int mode,
               const WOXBitmapPaintInfo* record);
bool DrawPartWithInner(HDC dst, const RECT& destPart, HDC src, const RECT& srcPart, const RECT& innerPart,
                       int mode, const WOXBitmapPaintInfo* record);
