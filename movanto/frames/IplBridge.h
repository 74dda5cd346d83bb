// Packed bitmaps as image-library images: a picture (optionally with its 8-bit alpha plane, then
// combined into a 32-bit temporary) wrapped with a region of interest, and the release that
// splits a combined temporary back into picture and plane.
#pragma once

#include "frames/bm_lpbi.h"

struct IplImage;

// Null for a null header or sizes not above 0. An alpha plane or an 8-bit picture needs the
// out temporary, which the caller hands back to ReleaseIplImage. Bits null: behind the header.
IplImage* TranslateBitmapToIplImage(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                                    BYTE* alphaBits, const RECT& region, BITMAPINFOHEADER** temporary);
IplImage* TranslateWholeBitmap(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                               BYTE* alphaBits, BITMAPINFOHEADER** temporary);
// Splits a combined temporary into the given picture and plane (when both are given), frees
// the temporary, deletes the region and releases the header; the caller's bits stay theirs.
void ReleaseIplImage(IplImage* image, BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                     BYTE* alphaBits, BITMAPINFOHEADER* temporary);

// A plane of bytes: data, bytes per row, rows and the step between rows.
struct TPlaneDescriptor {
    const BYTE* data;
    LONG bytesPerRow;
    LONG rows;
    LONG rowStep;
};
// True when every byte is 0 or there are no rows.
bool IsPlaneEmpty(const TPlaneDescriptor& plane);
