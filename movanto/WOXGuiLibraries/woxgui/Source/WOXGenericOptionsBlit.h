// Skin-bitmap blits driven by a painter's blit-option record: onto a device context (always
// transparent), or onto a control surface (a plain copy when the rectangle is the record's
// source size at 0, 0, else the border-and-fill blit).
#pragma once

#include "Forward.h"
#include "WOXBlitPaintInfo.h"
#include "WOXGuiTypes.h"

// The blit request the record describes; side modes 0 take the record's default mode.
WOXBitmapPaintInfo MakePaintInfo(const tagsWOXGUIGenericOptions& options);
// The border-and-fill blit onto dc with the transparency flag forced on.
bool DrawWithOptions(const CWOX_DIBBase& bitmap, HDC dc, const RECT& rect,
                     const tagsWOXGUIGenericOptions& options);
// Onto the surface, whose transparency follows the bitmap's alpha; records the rectangle drawn.
bool DrawByRecipe(const CWOX_DIBBase& bitmap, IWOXMemoryRC* surface, const RECT& rect,
                  tagsWOXGUIGenericOptions& options);
