// The mixer's bitmaps: a record per loaded DIB file or off-screen bitmap, the cache that finds
// files by name along a search path and loads each once, and drawing of whole bitmaps, parts,
// stretched and tiled bitmaps under the mixer's zoom, with the colour key or greyed, through the
// bilinear scaler of 24-bit DIBs. GUI thread only; the cache lists change under the list lock.
#pragma once

#include "RuViCore/CoreLists.h"

#include <windows.h>

#include <cstdint>

// Record states.
inline constexpr int32_t NSM_EMPTY = 0;
inline constexpr int32_t NSM_DIB = 1;
inline constexpr int32_t NSM_DIB_KEYED = 2;
inline constexpr int32_t NSM_DEVICE = 3;
inline constexpr int32_t NSM_DIB_AND = 4;
inline constexpr int32_t NSM_DEVICE_UNFILLED = 10;
inline constexpr int32_t NSM_DEVICE_UNFILLED_KEYED = 11;

// Drawing flags.
inline constexpr uint32_t NSM_DRAW_PIXELS = 0x01; // coordinates are window pixels, no zoom
inline constexpr uint32_t NSM_DRAW_KEYED = 0x02;  // leave out the colour key
inline constexpr uint32_t NSM_DRAW_GREY = 0x04;   // draw greyed

inline constexpr COLORREF kNSMDefaultKey = 0x00FF00FF;
// Longest path a bitmap is looked for under.
inline constexpr size_t kNSMPathLimit = 260;

struct NSMBitmap {
    TListNode node;
    int32_t state;
    int32_t userValue;
    char name[260];
    HPALETTE palette;
    HGLOBAL dib;    // the packed DIB: header, colour table, rows
    HBITMAP device; // the off-screen bitmap of states 3, 10, 11
    HGLOBAL header; // header and colour table read first
    int32_t paletteIndices;
    uint16_t backgroundMode;
    int32_t width, height;
    COLORREF colourKey;
};

struct NSMBitmapCache {
    TListHeader* list; // points at `header`
    int32_t count;
    TListHeader header;
    char searchPath[1024]; // folders separated by ";"
};

void NSMInitBitmapCache(NSMBitmapCache* cache, const char* searchPath);
NSMBitmap* NSMNewBitmap();
// The cached record of the name (byte equal), else the file found first along the search path,
// loaded into a new record that stays in the cache also when it could not be loaded. Null when no
// folder holds the file.
NSMBitmap* NSMFindBitmap(NSMBitmapCache* cache, const char* fileName, int32_t userValue);
// The same on the program-wide cache of the knob bitmaps.
NSMBitmap* NSMFindSharedBitmap(const char* fileName, int32_t userValue);
// Loads a DIB file into the record: 1 (state 1), or 0 with the record empty and the reason shown.
int NSMLoadBitmapFile(NSMBitmap* bitmap, const char* path);
void NSMReleaseBitmap(NSMBitmap* bitmap);
void NSMFreeBitmap(NSMBitmapCache* cache, NSMBitmap* bitmap);
void NSMFreeBitmapCache(NSMBitmapCache* cache);
NSMBitmap* NSMSetTransparent(NSMBitmap* bitmap, COLORREF colourKey);
NSMBitmap* NSMNewOffscreenBitmap(NSMBitmapCache* cache, HDC dc, int width, int height, bool unfilled);

void NSMDrawBitmap(NSMBitmap* bitmap, HDC dc, int x, int y, const RECT* clip, uint32_t flags);
void NSMDrawBitmapPart(NSMBitmap* bitmap, HDC dc, int x, int y, const RECT* part, uint32_t flags);
void NSMDrawBitmapStretched(NSMBitmap* bitmap, HDC dc, int x, int y, int left, int right, int srcLeft,
                            int srcRight);
void NSMTileBitmap(NSMBitmap* bitmap, HDC dc, int xStart, int xEnd, int y, const RECT* piece);
NSMBitmap* NSMGrabArea(NSMBitmapCache* cache, HDC dc, const RECT* rect, NSMBitmap* target);
NSMBitmap* NSMComposeOffscreen(NSMBitmapCache* cache, HDC dc, const RECT* rect, NSMBitmap* target,
                               NSMBitmap* source, NSMBitmap* overlay);

// Bottom-up 24-bit rows: the header filled and the bytes allocated (CountedMalloc), or null for
// an empty size (the header then untouched).
uint8_t* NSMInitDIB24(BITMAPINFOHEADER* header, int width, int height);
void NSMInitDIB24Header(const RECT* rect, BITMAPINFOHEADER* header);
// Row bytes of a 24-bit row.
inline int32_t NSMStride24(int32_t width) {
    return int32_t(((int64_t(width) * 24 + 31) / 32) * 4);
}
// Scales the 24-bit source into the width x height region at (dstX, dstY) of the 24-bit
// destination (rows counted from the top). 1 when done; 0 for a missing, compressed or not
// 24-bit source or an empty region (nothing written).
int NSMScaleDIB24(const BITMAPINFOHEADER* srcHeader, const uint8_t* srcBits,
                  const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, int dstX, int dstY, int width,
                  int height, int srcStride);
