// The pixel loops that lay one picture over another: alpha blends, additive mixes, cross-fades
// and fills through an alpha mask, on 24-bit BI_RGB packed bitmaps with optional 8-bit alpha
// planes; and VideoMixPrimitive, the frame-level entry that picks the kernel for an object's mix
// type. Volumes are 0..256 (256 full strength; more counts as 256), alpha bytes 0..255.
// Where IsSse2Enabled(GetProcessorFeatures()) holds and the rectangles cover whole gap-free rows,
// the blend, add and cross-fade hand the frame to SimdPixel, whose rounding is its own.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct TransitionPlugInRecord;

// The scale factor of a volume: floor(v × 65536 / 255), so t(255) = 65536, t(256) = 65793.
inline uint32_t MixScaleFactor(uint32_t volume) {
    return static_cast<uint32_t>((static_cast<uint64_t>(volume) * 65536) / 255);
}

// What VideoMixPrimitive reads of the object being mixed (the render entry's fields).
#define VMC_PREMULTIPLIED 0x200u    // state: premultiplied blends
#define VMC_FULL_VOLUME_ADD 0x2000u // state: full volume for the additive mix
#define VMC_GPU_BOUND 0x1u          // graphics-processor state: to be mixed there
struct VideoMixContext {
    const PlayListEntry* object; // may be null
    uint32_t stateFlags;
    uint32_t gpuFlags;
    RECT placement; // the entry's rectangle in the output
};

HRESULT VideoMixPrimitive(IWOXVideoFrame* destination, IWOXVideoFrame* source, uint32_t volume,
                          int32_t mixType, const VideoMixContext* context, TransitionPlugInRecord* plugIn,
                          IWOXVideoFrame* alphaSource);

// The alpha mix of source over under (a 24-bit source with an 8-bit alpha plane blended
// straight by the kernels, or one without alpha copied at full strength), written into target, a
// frame of under's size and layout whose picture bytes are not yet written: target's picture gets
// exactly what copying under's picture into it and VideoMixPrimitive there would give, in one pass
// over the mixed rectangle. S_FALSE, target untouched, for every other mix (then copy and mix in
// place). Alpha planes and rectangles of the frames are the caller's.
HRESULT VideoMixPrimitiveOnCopy(IWOXVideoFrame* target, IWOXVideoFrame* under, IWOXVideoFrame* source,
                                uint32_t volume, int32_t mixType, const VideoMixContext* context);

// Premultiplied "over": d = s + (d × (2^24 - a × t(v)) >> 24), saturating or wrapping.
bool AlphaMix(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect, const BITMAPINFOHEADER* src,
              const BYTE* srcBits, const RECT& srcRect, const BITMAPINFOHEADER* alpha, const BYTE* alphaBits,
              uint32_t volume, bool saturate);
// The straight blend, rounded to nearest: K = a × t(v), d = (s K + d (base 65536 - K) + 2^23) >> 24.
bool AlphaMixWithAlphaBitmap(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                             const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                             const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, uint32_t volume,
                             uint32_t dstBase, bool premultiplied, bool saturate);
// A 32-bit source (BI_RGB or "RGBA") blended by its fourth byte.
bool AlphaMixFromRGBA(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                      const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect, uint32_t volume);

// One region (cut to both pictures, which must have the same width) in both pictures.
void OverMix24(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src, const BYTE* srcBits,
               const RECT& region, uint32_t volume);
void AddMix24(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src, const BYTE* srcBits,
              const RECT& region);
void AddMix24Scaled(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                    const BYTE* srcBits, const RECT& region, uint32_t volume);
void AddMix24Alpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                   const BYTE* srcBits, const RECT& region, const BITMAPINFOHEADER* alpha,
                   const BYTE* alphaBits);
void AddMix24ScaledAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                         const BYTE* srcBits, const RECT& region, uint32_t volume,
                         const BITMAPINFOHEADER* alpha, const BYTE* alphaBits);
// d = min(255, d + s) on 8-bit pictures (merging alpha planes).
bool AddMix8Bit(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect, const BITMAPINFOHEADER* src,
                const BYTE* srcBits, const RECT& srcRect);

// Weighted sum of two pictures and their alpha planes; *pbDstAlphaActive tells (and is told)
// whether the destination alpha holds valid values. S_OK, 1 when there was nothing to mix,
// E_INVALIDARG, E_FAIL, or VIDEO_MIX_E_CLIPPED when the rectangles do not meet.
#define VIDEO_MIX_E_CLIPPED static_cast<HRESULT>(0x80041002L)
HRESULT CrossFade(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                  const BITMAPINFOHEADER* dstAlpha, BYTE* dstAlphaBits, BOOL* pbDstAlphaActive,
                  uint32_t ulDstVolume, const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                  const BITMAPINFOHEADER* srcAlpha, const BYTE* srcAlphaBits, uint32_t ulSrcVolume);

// Fills through an alpha plane of the destination's size read from its own top-left corner.
bool FillColourThroughAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& rect, COLORREF colour,
                            const BITMAPINFOHEADER* alpha, const BYTE* alphaBits);
bool FillValueThroughAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& rect, BYTE value,
                           const BITMAPINFOHEADER* alpha, const BYTE* alphaBits);
// Scales an alpha plane by the brightness of a 24-bit key picture of its size, with the
// object's luma-key thresholds.
bool LumaKeyAlpha8(const BITMAPINFOHEADER* alpha, BYTE* alphaBits, const BITMAPINFOHEADER* key,
                   const BYTE* keyBits, const PlayListEntry* object, const RECT& rect);
