// The nine-part engine: a picture part drawn into an area keeping its corners, with edges and
// centre tiled or stretched, optionally around a fixed-size inner area, through the copy
// primitive handed to each call (so threads drawing at once never share drawing state).
#pragma once

#include "WOXBlitOperation.h"

// Draws the record from the source DC (a 32-bit working layer) into dest; premultiplied picks
// the AlphaBlend primitive. False when the record's source rectangle is empty.
bool DrawBitmapGeneric(HDC dst, const RECT& dest, HDC src, const WOXBitmapPaintInfo& record,
                       bool premultiplied);
// The nine-part engine through op; each is false without an operation.
bool DrawWithBorders(IWOXGenericBltOperation* op, HDC dst, const RECT& dest, HDC src,
                     const WOXBitmapPaintInfo& record);
bool DrawWithBordersTransparent(IWOXGenericBltOperation* op, HDC dst, const RECT& dest, HDC src,
                                const WOXBitmapPaintInfo& record);
bool DrawTiled(IWOXGenericBltOperation* op, HDC dst, const RECT& destPart, HDC src, const RECT& srcPart,
               int mode, const WOXBitmapPaintInfo* record);
bool DrawPartWithInner(IWOXGenericBltOperation* op, HDC dst, const RECT& destPart, HDC src,
                       const RECT& srcPart, const RECT& innerPart, int mode,
                       const WOXBitmapPaintInfo* record);
