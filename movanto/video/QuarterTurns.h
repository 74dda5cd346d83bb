// The mirror and symmetry effects of the built-in chain, and quarter turns of a bitmap region,
// a whole bitmap and a whole video frame.
//
// Bitmaps are bottom-up, uncompressed, 24-bit (B, G, R) or 8-bit, rows padded to 4 bytes;
// rectangles are picture coordinates with y growing downward.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "model/records/EffFlags.h"

#include <windows.h>

#include <cstdint>

struct IWOXVideoAllocator;

// FX_MIRROR_VERT, FX_MIRROR_HORIZ, then one symmetry (FX_SYM_BOTH, or FX_SYM_VERT and FX_SYM_HORIZ
// together, FX_SYM_VERT, FX_SYM_HORIZ); each when switched on and not in the skip set. rect (may
// be null) chooses the kept half of a symmetry. runFlags bit 3: no performance measures.
void DoMirrorSymFX(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                   PlayListEntry* object, const RECT* rect, CEffFlags skip, uint32_t runFlags, uint32_t mode);

// rotation & 3: 0 none (false), 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn
// counter-clockwise. The turned region is written from the destination's first memory row and
// first byte; true when the copy was made.
bool QuarterTurnRegion(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, uint32_t rotation);
bool RotateRegion90CW(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                      const BYTE* srcBits, const RECT* srcRect, uint32_t rotation);
bool RotateRegion180(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                     const BYTE* srcBits, const RECT* srcRect, uint32_t rotation);
bool RotateRegion90CCW(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, uint32_t rotation);

// A new packed bitmap (memory type 17, freed with FreeDIB) of the turned whole source, or null.
BITMAPINFOHEADER* CreateQuarterTurnedDIB(const BITMAPINFOHEADER* header, const BYTE* bits, uint32_t rotation);

// A new frame (one reference) holding the turned picture and alpha, or null. Through the
// allocator (allocatorFile and allocatorLine passed on) when one is given.
IWOXVideoFrame* RotateVideoFrameQuarterTurns(IWOXVideoFrame* frame, uint32_t rotation, IWOXVideoAllocator* allocator,
                                             DWORD frameFlags, const char* allocatorFile, int allocatorLine);
