// Translucent bands: a rectangle filled with a colour at the alpha of the colour's top byte, as
// the selection and alternate-row bands of the lists are drawn.
#pragma once

#include <windows.h>

// Fills the rectangle with the colour's red, green and blue at the alpha in its top byte:
// blended over what the device context holds while the platform's alpha blend is there (see
// GetAlphaBlendProc), solid at alpha 255 or without it. False for a null device context.
bool FillAlphaBand(HDC dc, const RECT& rect, COLORREF colorWithAlpha);
