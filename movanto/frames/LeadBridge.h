// Packed bitmaps as pictures of the colour-effect library: a 24-bit picture, with its 8-bit
// alpha plane packed in as the fourth byte when asked, copied into a new picture handle, and
// copied back (alpha into the plane) when the library is done with it.
#pragma once

#include <windows.h>

struct LeadBitmapHandle;

// A new handle with a copy of the picture (bottom-up or top-down as the header says); with
// withAlpha and a plane of the picture's size, 32 bits with the plane's byte fourth. Null for
// pictures other than uncompressed 24-bit ones, a plane of another size, or no memory.
LeadBitmapHandle* DibToLeadBitmap(const BITMAPINFOHEADER* header, const BYTE* bits,
                                  const BITMAPINFOHEADER* alphaHeader, const BYTE* alphaBits, bool withAlpha);
// Copies the handle's pixels into the 24-bit bits of its size (and, for a 32-bit handle, its
// fourth bytes into the plane when one is given), then frees the handle (null accepted).
void LeadBitmapToDib(BYTE* bits, const BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                     LeadBitmapHandle* handle);
// A new packed bitmap (header without colour table, then the handle's rows as they lie) holding
// the handle's pixels, allocated under memory type 17 (free it with FreePictureDIB); its size in
// bytes goes to *size when asked. The handle stays the caller's. Null for a handle without pixels
// or no memory.
BITMAPINFOHEADER* LeadBitmapToPackedDIB(const LeadBitmapHandle* handle, int32_t* size);
