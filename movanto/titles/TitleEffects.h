// The title picture after its two passes: the content rectangle, trimming and cropping with room
// for the effects, removal of premultiplied alpha against the background, and outline, shadow
// and 3D drawn from the title record. Colour bitmaps are 24-bit BI_RGB packed DIBs, alpha planes
// 8-bit BI_RGB of the same size; rows are addressed top-down (row 0 is the top of the picture).
#pragma once

#include "titles/TitleRecord.h"

#include <windows.h>

// Edge flags of FindContentRect.
struct ContentEdges {
    bool left = true, top = true, right = true, bottom = true;
};

// The rectangle left after cutting away the rows and columns made only of `colour` (0x00BBGGRR)
// from the edges asked for (null: all four). An empty picture gives (0, 0, 1, 1) when the right
// and bottom edges were asked for; a bitmap that is not 24-bit BI_RGB with positive size, or
// null bits, gives (0, 0, 0, 0).
void FindContentRect(RECT* out, const BITMAPINFOHEADER* dib, const BYTE* bits, COLORREF colour,
                     const ContentEdges* edges = nullptr);

// New DIBs (memory type 17) of the rectangle's size filled with the background (alpha 0) and the
// overlapping part of the sources copied in; the rectangle may reach beyond them. False for an
// empty rectangle, one equal to the whole picture, or a failure (nothing made).
bool CropTitleBitmaps(BITMAPINFOHEADER** outColour, BITMAPINFOHEADER** outAlpha, const BITMAPINFOHEADER* colour,
                      const BYTE* colourBits, const BITMAPINFOHEADER* alpha, const BYTE* alphaBits,
                      const RECT& rect, COLORREF background);

// Crops the pair to its content plus the room the record's effects need, centred horizontally:
// true when new DIBs were made (the caller frees the old pair).
bool TrimTitleBitmaps(const TitleRecord& record, BITMAPINFOHEADER** outColour, BITMAPINFOHEADER** outAlpha,
                      const BITMAPINFOHEADER* colour, const BYTE* colourBits, const BITMAPINFOHEADER* alpha,
                      const BYTE* alphaBits, COLORREF background);

// Divides the colours by the coverage against the background: by cached tables for black, white
// and (on pictures above 65536 pixels) one grey, else directly. False for invalid bitmaps.
bool RemovePremultiplication(const BITMAPINFOHEADER* colour, BYTE* colourBits, const BITMAPINFOHEADER* alpha,
                             const BYTE* alphaBits, COLORREF background);
// The same by the direct division only (the reference the tables are measured against).
bool RemovePremultiplicationDirect(const BITMAPINFOHEADER* colour, BYTE* colourBits,
                                   const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, COLORREF background);
// How many times a grey table was built since the start (tables for black and white included).
int GetUnpremultiplyTableBuilds();
// Frees the cached tables (program exit).
void FreeUnpremultiplyTables();

// One dilation pass: the border of the destination 0; inside, 255 where the source is not 0,
// else the largest neighbour (smooth: the mean of the non-zero neighbours).
void GrowAlphaByOnePixel(const BITMAPINFOHEADER* destination, BYTE* destinationBits,
                         const BITMAPINFOHEADER* source, const BYTE* sourceBits, bool smooth);

// Outline, shadow and 3D of the record drawn into the pair in place. False when the bitmaps do
// not fit or memory is short (the pair then is unchanged); true also when no effect is on.
bool RenderTitleEffects(const TitleRecord& record, const BITMAPINFOHEADER* colour, BYTE* colourBits,
                        const BITMAPINFOHEADER* alpha, BYTE* alphaBits);

// The first byte of every 24-bit pixel into the 8-bit plane of the same size.
bool CopyFirstChannelToAlpha(const BITMAPINFOHEADER* alpha, BYTE* alphaBits, const BITMAPINFOHEADER* dib,
                             const BYTE* bits);
// Inverts every byte of the pixels inside the rectangle (clipped) of an 8- or 24-bit DIB.
bool InvertBitmapRect(const BITMAPINFOHEADER* dib, BYTE* bits, const RECT& rect);
