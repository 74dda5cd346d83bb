/*
 * Mixes bottom-up DIB pictures on the CPU, chiefly 24-bit colour with 8-bit alpha planes.
 * VideoMixPrimitive works on whole frames: it checks formats, cuts the source's content rectangle
 * to the destination and picks a pixel routine by mix type. The pixel routines share one pattern:
 * helpers check the headers and clip the rectangles, row addresses are derived from them, and a
 * loop or an SSE2 routine then writes into the destination. Volumes run from 0 to 256, and the
 * finer weights are fixed-point numbers in which 2^24 stands for one. VideoMixPrimitiveOnCopy
 * writes an alpha mix into a separate target and declines, with that target untouched, whatever it
 * does not handle.
 */
#include "video/MixPrimitives.h"

#include "audio/samples/ProcessorFeatures.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "imaging/CompositionKernels.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/SimdPixel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kUnit[] = "MixPrimitives.cpp";

// Takes a signed 64-bit value so that negative and oversized intermediate results reach the clamp
// intact before the cut to a byte.
inline uint8_t Sat(int64_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Callers compute 256 - v or subtract a weight built from v, so a volume above 256 would turn the
// other picture's share negative.
inline uint32_t ClampVolume(uint32_t v) {
    return v > 256 ? 256 : v;
}

// A null header is refused here, so callers may pass one unchecked. The height must be positive,
// which rules out top-down pictures; the row arithmetic below counts from the bottom and depends
// on that.
bool IsPlain(const BITMAPINFOHEADER* h, WORD bits) {
    return h && h->biCompression == BI_RGB && h->biBitCount == bits && h->biWidth > 0 && h->biHeight > 0;
}

bool IsRgbaSource(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 32 && (h->biCompression == BI_RGB || h->biCompression == FOURCC_RGBA) &&
           h->biWidth > 0 && h->biHeight > 0;
}

bool UseSse2() {
    return IsSse2Enabled(GetProcessorFeatures());
}

// Rows of a rectangle in a bottom-up picture: the first byte of its bottom row and the stride.
struct Rows {
    BYTE* first;
    int64_t stride;
    BYTE* Row(int64_t i) const { return first + stride * i; }
};

// Rectangles count rows from the top while memory starts at the bottom row. In a picture 100 rows
// high, a rectangle with bottom 30 starts at memory row 70, and Row(0) is its lowest line. The
// const is cast away so one type serves both pictures; rows made from a source must only be read.
Rows RowsOf(const BITMAPINFOHEADER* h, const BYTE* bits, const RECT& r) {
    const int64_t stride = GetDIBStride(h);
    return {const_cast<BYTE*>(bits) + stride * (h->biHeight - r.bottom) +
                static_cast<int64_t>(r.left) * (h->biBitCount / 8),
            stride};
}

RECT Whole(const BITMAPINFOHEADER* h) {
    return {0, 0, h->biWidth, h->biHeight};
}

// Rectangles that merely touch give false, and out then holds an empty or inverted rectangle that
// must not be used.
bool Intersect(RECT* out, const RECT& a, const RECT& b) {
    out->left = std::max(a.left, b.left);
    out->top = std::max(a.top, b.top);
    out->right = std::min(a.right, b.right);
    out->bottom = std::min(a.bottom, b.bottom);
    return out->left < out->right && out->top < out->bottom;
}

// True when the rectangle leaves no pixel of the picture outside it, so CrossFade can skip
// clearing before a copy.
bool Covers(const RECT& r, const BITMAPINFOHEADER* h) {
    return r.left <= 0 && r.top <= 0 && r.right >= h->biWidth && r.bottom >= h->biHeight;
}

// The alpha rows of a clipped source rectangle: an alpha of the source's size is addressed with
// the source rectangle, one of the size of the requested rectangle cut to the source relative to
// that rectangle. False for any other size.
bool AlphaRows(const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, const BITMAPINFOHEADER* src,
               const RECT& requested, const RECT& clipped, Rows* out) {
    // The test for the source's size comes first, so an alpha that fits both descriptions is
    // addressed with source coordinates.
    if (alpha->biWidth == src->biWidth && alpha->biHeight == src->biHeight) {
        *out = RowsOf(alpha, alphaBits, clipped);
        return true;
    }
    // A request from -10 to 90 on a wide enough source is cut to 0 to 90, so the alpha must be 90
    // wide, not 100.
    RECT cut;
    if (!Intersect(&cut, requested, Whole(src)) || alpha->biWidth != cut.right - cut.left ||
        alpha->biHeight != cut.bottom - cut.top)
        return false;
    // The clipped rectangle may have lost more at the destination's edge; subtracting the cut's
    // corner keeps each alpha pixel under its own source pixel.
    const RECT relative{clipped.left - cut.left, clipped.top - cut.top, clipped.right - cut.left,
                        clipped.bottom - cut.top};
    *out = RowsOf(alpha, alphaBits, relative);
    return true;
}

// The common part of the two straight and premultiplied blends: checks, clipping, rows.
struct BlendSetup {
    // Width and height come from the clipped destination rectangle but drive the loops over all
    // three planes, so both rectangles must have the same size after clipping.
    RECT dr, sr;
    Rows d, s, a;
    int32_t width, height;
};

bool PrepareBlend(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                  const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                  const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, uint32_t volume, BlendSetup* out) {
    // Volume 0 counts as nothing to do and gives false, just like a missing buffer; callers cannot
    // tell the two apart.
    if (!dst || !dstBits || !src || !srcBits || !alpha || !alphaBits || volume == 0)
        return false;
    if (!IsPlain(dst, 24) || !IsPlain(src, 24) || !IsPlain(alpha, 8))
        return false;
    out->dr = dstRect;
    out->sr = srcRect;
    // Clipping has to precede the row addresses, since RowsOf does no bounds check of its own.
    if (!ClipBlitRects(dst, &out->dr, src, &out->sr))
        return false;
    out->d = RowsOf(dst, dstBits, out->dr);
    out->s = RowsOf(src, srcBits, out->sr);
    if (!AlphaRows(alpha, alphaBits, src, srcRect, out->sr, &out->a)) {
        TraceLog("%s(%ld) AlphaMix failed to GetBits for source alpha bitmap\n", kUnit, __LINE__);
        return false;
    }
    out->width = out->dr.right - out->dr.left;
    out->height = out->dr.bottom - out->dr.top;
    return true;
}

// Whether the straight blend of base 256 hands these rectangles to SimdPixel's blend (whole gap-free
// rows from the left edge).
bool TakesSse2Blend(const BlendSetup& b, const BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src,
                    const BITMAPINFOHEADER* alpha) {
    // The SSE2 routines receive a width and a height but no stride, so rows must follow one
    // another without padding. A width divisible by 4 ensures this for both depths: 4 pixels take
    // 12 colour bytes and 4 alpha bytes, whereas 6 pixels take 18 bytes padded to 20.
    return UseSse2() && b.dr.left == 0 && b.sr.left == 0 && b.d.stride == b.s.stride &&
           b.width == dst->biWidth && alpha->biWidth == src->biWidth && b.width % 4 == 0;
}

// The region of the one-region kernels, cut to both pictures of the same width; false when
// nothing is left or the pictures cannot share one row length.
bool PrepareRegion(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                   const BYTE* srcBits, const RECT& region, RECT* out) {
    // Widths must match, but heights may differ: the region is then cut to the shorter picture,
    // and RowsOf uses each picture's own height, so rows still pair up from the top.
    if (!dstBits || !srcBits || !IsPlain(dst, 24) || !IsPlain(src, 24) || dst->biWidth != src->biWidth)
        return false;
    RECT both;
    return Intersect(&both, Whole(dst), Whole(src)) && Intersect(out, region, both);
}

// The alpha plane of the additive mixes: the same region in its own rows.
bool RegionAlpha(const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, const RECT& r, Rows* out) {
    // Only the right and bottom edges are tested because PrepareRegion has already made left and
    // top non-negative. The alpha plane may be larger than the pictures.
    if (!IsPlain(alpha, 8) || !alphaBits || r.right > alpha->biWidth || r.bottom > alpha->biHeight)
        return false;
    *out = RowsOf(alpha, alphaBits, r);
    return true;
}

// Calls op with the destination byte, the source byte and the pixel's alpha, and stores the result
// in the destination. The three colour bytes of a pixel share one alpha value. Without an alpha
// plane op gets 0, so such an op must ignore its third argument; op also has to saturate, since
// the result is stored as a byte.
template <typename Op>
void EachByteOfRegion(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                      const BYTE* srcBits, const RECT& r, const Rows* alpha, Op op) {
    const Rows d = RowsOf(dst, dstBits, r), s = RowsOf(src, srcBits, r);
    const int32_t w = r.right - r.left;
    for (int32_t y = 0; y < r.bottom - r.top; ++y) {
        BYTE* dp = d.Row(y);
        const BYTE* sp = s.Row(y);
        const BYTE* ap = alpha ? alpha->Row(y) : nullptr;
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dp[3 * x + c] = op(dp[3 * x + c], sp[3 * x + c], ap ? ap[x] : 0);
    }
}

} // namespace

// Blend for a source whose colours are already multiplied by their alpha: the source is added
// unscaled, and volume only sets how much of the destination is taken away. Where alpha and source
// are both 0, the destination byte stays as it was.
bool AlphaMix(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect, const BITMAPINFOHEADER* src,
              const BYTE* srcBits, const RECT& srcRect, const BITMAPINFOHEADER* alpha, const BYTE* alphaBits,
              uint32_t volume, bool saturate) {
    BlendSetup b;
    if (!PrepareBlend(dst, dstBits, dstRect, src, srcBits, srcRect, alpha, alphaBits, volume, &b))
        return false;
    const uint64_t t = MixScaleFactor(ClampVolume(volume));
    for (int32_t y = 0; y < b.height; ++y) {
        BYTE* d = b.d.Row(y);
        const BYTE* s = b.s.Row(y);
        const BYTE* a = b.a.Row(y);
        for (int32_t x = 0; x < b.width; ++x) {
            // The destination's remaining share out of 2^24. The arithmetic is unsigned, so a[x] *
            // t must not exceed 2^24 or the share would wrap to a huge number; the clamped volume
            // keeps t down.
            const uint64_t j = (uint64_t{1} << 24) - a[x] * t;
            for (int c = 0; c < 3; ++c) {
                const uint64_t v = s[3 * x + c] + ((d[3 * x + c] * j) >> 24);
                // Without saturate the sum keeps only its low eight bits, so 300 is stored as 44
                // instead of 255.
                d[3 * x + c] = saturate ? Sat(static_cast<int64_t>(v)) : static_cast<BYTE>(v);
            }
        }
    }
    return true;
}

// Premultiplied sources go to AlphaMix, where dstBase plays no part. Straight sources take one of
// three routes: SSE2 for gap-free rows, the blend kernel for other rectangles at base 256, and the
// scalar loop for other bases. The saturate argument matters only to the premultiplied route.
bool AlphaMixWithAlphaBitmap(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                             const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                             const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, uint32_t volume,
                             uint32_t dstBase, bool premultiplied, bool saturate) {
    if (premultiplied)
        return AlphaMix(dst, dstBits, dstRect, src, srcBits, srcRect, alpha, alphaBits, volume, saturate);
    BlendSetup b;
    if (!PrepareBlend(dst, dstBits, dstRect, src, srcBits, srcRect, alpha, alphaBits, volume, &b))
        return false;
    const uint32_t v = ClampVolume(volume);
    // Base 256 is tested here and not in TakesSse2Blend; the SSE2 routines are not given dstBase,
    // so another base must not reach them.
    if (dstBase == 256 && TakesSse2Blend(b, dst, src, alpha)) {
        if (v == 256)
            AlphaBlendSSE2(b.d.first, b.s.first, b.a.first, b.width, b.height);
        else
            AlphaBlendVolumeSSE2(b.d.first, b.s.first, b.a.first, b.width, b.height, v);
        return true;
    }
    const int64_t t = MixScaleFactor(v);
    if (dstBase == 256) {
        // The weights of both pictures sum to 2^24: the blend kernels give these bytes exactly.
        BlendThroughAlpha24(b.d.first, b.d.stride, b.s.first, b.s.stride, b.a.first, b.a.stride, b.width, b.height,
                            static_cast<uint32_t>(t));
        return true;
    }
    // Scales the base to the 2^24 range, so a base of 128 halves the destination where alpha is 0:
    // 200 becomes 100.
    const int64_t base = static_cast<int64_t>(dstBase) * 65536;
    for (int32_t y = 0; y < b.height; ++y) {
        BYTE* d = b.d.Row(y);
        const BYTE* s = b.s.Row(y);
        const BYTE* a = b.a.Row(y);
        for (int32_t x = 0; x < b.width; ++x) {
            // With a base below 256, w turns negative once the source's weight passes it, which is
            // why the weights are signed and the result goes through Sat. Adding 2^23 before the
            // shift rounds to the nearest value.
            const int64_t k = a[x] * t, w = base - k;
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = Sat((s[3 * x + c] * k + d[3 * x + c] * w + (int64_t{1} << 23)) >> 24);
        }
    }
    return true;
}

// Puts the mix of source over under into target, leaving under unchanged. S_FALSE is returned
// before the first write, so a caller can still copy under and mix in place. S_OK means the whole
// target bitmap has been filled; the target frame's rectangle is not set here.
HRESULT VideoMixPrimitiveOnCopy(IWOXVideoFrame* target, IWOXVideoFrame* under, IWOXVideoFrame* source,
                                uint32_t volume, int32_t mixType, const VideoMixContext* context) {
    if (!target || !under || !source || mixType != VIDEO_MIX_ALPHA)
        return S_FALSE;
    if (context && (context->gpuFlags & VMC_GPU_BOUND || context->stateFlags & VMC_PREMULTIPLIED))
        return S_FALSE;
    BITMAPINFOHEADER* th = target->GetBitmapInfo();
    BYTE* tb = target->GetBits();
    BITMAPINFOHEADER* uh = under->GetBitmapInfo();
    BYTE* ub = under->GetBits();
    BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    const BYTE* sb = source->GetBits();
    const BITMAPINFOHEADER* mh = source->GetAlphaBitmapInfo();
    const BYTE* mb = source->GetAlphaBits();
    if (!mh || !mb)
        mh = nullptr, mb = nullptr;
    // Target and lower picture must agree in size and stride because one set of byte offsets
    // serves both in the copies below.
    if (!tb || !ub || !sb || !IsPlain(th, 24) || !IsPlain(uh, 24) || !IsPlain(sh, 24) ||
        (mh && !IsPlain(mh, 8)) || th->biWidth != uh->biWidth || th->biHeight != uh->biHeight ||
        GetDIBStride(th) != GetDIBStride(uh))
        return S_FALSE;
    const uint32_t v = ClampVolume(volume);
    RECT content{}, region, r;
    source->GetRect(&content);
    if (!Intersect(&region, content, Whole(uh)))
        return S_FALSE;
    BlendSetup b;
    // A rectangle that AlphaMixWithAlphaBitmap would give to SSE2 is refused, so the choice
    // between this route and the in-place one does not change the pixels. Volume 0 also ends here,
    // because PrepareBlend rejects it.
    if (mh) {
        // The straight blend of base 256 through the kernels (not SimdPixel's rounding).
        if (!PrepareBlend(uh, ub, region, sh, sb, region, mh, mb, v, &b) || TakesSse2Blend(b, uh, sh, mh))
            return S_FALSE;
        r = b.dr;
    } else if (v != 256 || !PrepareRegion(uh, ub, sh, sb, region, &r)) {
        // Only the opaque layer at full strength: its rectangle is a plain copy.
        return S_FALSE;
    }
    // The rows above and below the rectangle and the bytes beside it (row padding included) as
    // they are below.
    const int64_t stride = GetDIBStride(uh);
    // Limits in memory rows, counted from the bottom. With height 100, top 10 and bottom 30, low
    // is 70 and high is 90: rows 0 to 69 and 90 to 99 are copied whole, and rows 70 to 89 only
    // beside the rectangle.
    const int64_t low = uh->biHeight - r.bottom, high = uh->biHeight - r.top;
    std::memcpy(tb, ub, static_cast<size_t>(stride * low));
    std::memcpy(tb + stride * high, ub + stride * high, static_cast<size_t>(stride * (uh->biHeight - high)));
    const int64_t left = 3 * int64_t{r.left}, right = 3 * int64_t{r.right};
    for (int64_t y = low; y < high; ++y) {
        std::memcpy(tb + stride * y, ub + stride * y, static_cast<size_t>(left));
        std::memcpy(tb + stride * y + right, ub + stride * y + right, static_cast<size_t>(stride - right));
    }
    // The copies above left exactly this rectangle unwritten, so the blend or copy that follows
    // must cover all of it or old target pixels would remain.
    const Rows t = RowsOf(th, tb, r);
    if (mh) {
        BlendThroughAlphaOver24(t.first, t.stride, b.d.first, b.d.stride, b.s.first, b.s.stride, b.a.first,
                                b.a.stride, b.width, b.height, MixScaleFactor(v));
    } else {
        const Rows s = RowsOf(sh, sb, r);
        for (int64_t y = 0; y < r.bottom - r.top; ++y)
            std::memcpy(t.Row(y), s.Row(y), static_cast<size_t>(right - left));
    }
    return S_OK;
}

// Straight blend that takes its alpha from the fourth byte of each source pixel, so no separate
// plane is needed. Only the three colour bytes are written, to a 24-bit destination.
bool AlphaMixFromRGBA(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                      const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                      uint32_t volume) {
    if (!dst || !dstBits || !src || !srcBits || volume == 0 || !IsPlain(dst, 24) || !IsRgbaSource(src))
        return false;
    RECT dr = dstRect, sr = srcRect;
    if (!ClipBlitRects(dst, &dr, src, &sr))
        return false;
    const Rows d = RowsOf(dst, dstBits, dr), s = RowsOf(src, srcBits, sr);
    const int64_t t = MixScaleFactor(ClampVolume(volume));
    for (int32_t y = 0; y < dr.bottom - dr.top; ++y) {
        BYTE* dp = d.Row(y);
        const BYTE* sp = s.Row(y);
        for (int32_t x = 0; x < dr.right - dr.left; ++x) {
            // Both weights sum to 2^24, so a pixel with alpha 0 gives back the destination byte
            // exactly, even with the rounding term.
            const int64_t k = sp[4 * x + 3] * t, w = (int64_t{1} << 24) - k;
            for (int c = 0; c < 3; ++c)
                dp[3 * x + c] = Sat((sp[4 * x + c] * k + dp[3 * x + c] * w + (int64_t{1} << 23)) >> 24);
        }
    }
    return true;
}

// Adds the source at full strength to a destination reduced to 256 - volume parts of 256. At
// volume 64 a destination byte of 200 shrinks to 150, and a source byte of 30 brings it to 180.
// Nothing here scales the source by the volume.
void OverMix24(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src, const BYTE* srcBits,
               const RECT& region, uint32_t volume) {
    RECT r;
    // Only the low 16 bits are tested for zero, so 0x10000 also draws nothing, although clamping
    // would have made it 256.
    if ((volume & 0xFFFF) == 0 || !PrepareRegion(dst, dstBits, src, srcBits, region, &r))
        return;
    const int64_t v = ClampVolume(volume);
    if (v == 256) {
        const Rows d = RowsOf(dst, dstBits, r), s = RowsOf(src, srcBits, r);
        const int64_t rowBytes = 3 * static_cast<int64_t>(r.right - r.left), rows = r.bottom - r.top;
        // Equality means the region spans the full width and rows have no padding. The source has
        // the same width and so the same stride, which lets one copy take the whole block.
        if (rowBytes == d.stride)
            std::memcpy(d.first, s.first, rowBytes * rows);
        else
            for (int64_t y = 0; y < rows; ++y)
                std::memcpy(d.Row(y), s.Row(y), rowBytes);
        return;
    }
    EachByteOfRegion(dst, dstBits, src, srcBits, r, nullptr,
                     [v](int64_t d, int64_t s, int64_t) { return Sat(s + ((d * (256 - v)) >> 8)); });
}

// Adds the source to the destination and stops at 255, so 200 + 100 gives 255.
void AddMix24(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src, const BYTE* srcBits,
              const RECT& region) {
    RECT r;
    if (!PrepareRegion(dst, dstBits, src, srcBits, region, &r))
        return;
    const Rows d = RowsOf(dst, dstBits, r);
    // A region row as long as the stride must start at the left edge and have no padding, which
    // the SSE2 routine needs because it gets no stride.
    if (UseSse2() && 3 * static_cast<int64_t>(r.right - r.left) == d.stride) {
        AddBytesSSE2(d.first, RowsOf(src, srcBits, r).first, r.right - r.left, r.bottom - r.top);
        return;
    }
    EachByteOfRegion(dst, dstBits, src, srcBits, r, nullptr,
                     [](int64_t d, int64_t s, int64_t) { return Sat(d + s); });
}

// Volumes from 256 up become the unscaled addition. Below that each source byte is scaled and
// rounded down first: at volume 128 a byte of 101 adds 50.
void AddMix24Scaled(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                    const BYTE* srcBits, const RECT& region, uint32_t volume) {
    if (volume >= 256) {
        AddMix24(dst, dstBits, src, srcBits, region);
        return;
    }
    RECT r;
    if (!PrepareRegion(dst, dstBits, src, srcBits, region, &r))
        return;
    const int64_t v = volume;
    EachByteOfRegion(dst, dstBits, src, srcBits, r, nullptr,
                     [v](int64_t d, int64_t s, int64_t) { return Sat(d + ((v * s) >> 8)); });
}

// A missing alpha plane means a fully opaque source, so the plain addition is used. A plane that
// is present but unsuitable in format or too small for the region makes the call do nothing.
void AddMix24Alpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                   const BYTE* srcBits, const RECT& region, const BITMAPINFOHEADER* alpha,
                   const BYTE* alphaBits) {
    if (!alpha || !alphaBits) {
        AddMix24(dst, dstBits, src, srcBits, region);
        return;
    }
    RECT r;
    Rows a;
    if (!PrepareRegion(dst, dstBits, src, srcBits, region, &r) || !RegionAlpha(alpha, alphaBits, r, &a))
        return;
    // Division by 255 lets alpha 255 add the full source byte, while alpha 128 adds 100 of a byte
    // of 200.
    EachByteOfRegion(dst, dstBits, src, srcBits, r, &a,
                     [](int64_t d, int64_t s, int64_t al) { return Sat(d + al * s / 255); });
}

// Sends full volume and missing alpha to the simpler routines, so the loop below runs only when
// both factors matter.
void AddMix24ScaledAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* src,
                         const BYTE* srcBits, const RECT& region, uint32_t volume,
                         const BITMAPINFOHEADER* alpha, const BYTE* alphaBits) {
    if (volume == 0)
        return;
    if (volume >= 256) {
        AddMix24Alpha(dst, dstBits, src, srcBits, region, alpha, alphaBits);
        return;
    }
    if (!alpha || !alphaBits) {
        AddMix24Scaled(dst, dstBits, src, srcBits, region, volume);
        return;
    }
    RECT r;
    Rows a;
    if (!PrepareRegion(dst, dstBits, src, srcBits, region, &r) || !RegionAlpha(alpha, alphaBits, r, &a))
        return;
    const int64_t v = volume;
    // The divisor 65280 is 255 * 256, the top of the alpha range times full volume. It divides
    // once, after both products, so only one rounding loss occurs: volume 128, alpha 255 and
    // source 200 add exactly 100.
    EachByteOfRegion(dst, dstBits, src, srcBits, r, &a,
                     [v](int64_t d, int64_t s, int64_t al) { return Sat(d + v * al * s / 65280); });
}

// Saturating addition for 8-bit planes. Source and destination rectangles may lie at different
// places, and the result is false when clipping leaves nothing.
bool AddMix8Bit(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect, const BITMAPINFOHEADER* src,
                const BYTE* srcBits, const RECT& srcRect) {
    if (!dstBits || !srcBits || !IsPlain(dst, 8) || !IsPlain(src, 8))
        return false;
    RECT dr = dstRect, sr = srcRect;
    if (!ClipBlitRects(dst, &dr, src, &sr))
        return false;
    const Rows d = RowsOf(dst, dstBits, dr), s = RowsOf(src, srcBits, sr);
    for (int32_t y = 0; y < dr.bottom - dr.top; ++y)
        for (int32_t x = 0; x < dr.right - dr.left; ++x)
            d.Row(y)[x] = Sat(d.Row(y)[x] + s.Row(y)[x]);
    return true;
}

// Fades the source into the destination in place, each side weighted by its own volume and, where
// present, its own alpha plane. A destination volume above 255 leaves everything as it is, and
// otherwise a source volume above 255 becomes a copy; both return S_FALSE. S_OK means that pixels
// were really mixed.
HRESULT CrossFade(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& dstRect,
                  const BITMAPINFOHEADER* dstAlpha, BYTE* dstAlphaBits, BOOL* pbDstAlphaActive,
                  uint32_t ulDstVolume, const BITMAPINFOHEADER* src, const BYTE* srcBits, const RECT& srcRect,
                  const BITMAPINFOHEADER* srcAlpha, const BYTE* srcAlphaBits, uint32_t ulSrcVolume) {
    if (!dst || !dstBits || !src || !srcBits)
        return E_INVALIDARG;
    bool srcA = srcAlpha && srcAlphaBits;
    bool dstA = dstAlpha && dstAlphaBits;
    if (!pbDstAlphaActive)
        TraceLog(
            "%s(%ld) CrossFade:  dest alpha channel may be lost because 0==pbDstAlphaActive and we assume "
            "dest alpha channel is blank/black (false==*pbDstAlphaActive)\n",
            kUnit, __LINE__);
    // The flag says whether the destination's alpha plane holds real content. If it does not, the
    // plane is kept only when the source brings alpha, to receive the result, and the old picture
    // then counts as opaque.
    const bool dstValid = pbDstAlphaActive && *pbDstAlphaActive;
    if (!dstValid)
        dstA = dstA && srcA;
    RECT dr = dstRect, sr = srcRect;
    if (!ClipBlitRects(dst, &dr, src, &sr))
        return VIDEO_MIX_E_CLIPPED;
    if (dst->biWidth <= 0 || dst->biHeight <= 0 || src->biWidth <= 0 || src->biHeight <= 0 ||
        !IsRowDIBCompression(dst->biCompression) || !IsRowDIBCompression(src->biCompression)) {
        TraceLog("%s(%ld) CrossFade failed to GetBits for source or dest bitmap\n", kUnit, __LINE__);
        return E_FAIL;
    }
    // An alpha plane of the wrong size is ignored rather than treated as an error, and the fade
    // goes on as if that side had none.
    if (srcA && (srcAlpha->biWidth != src->biWidth || srcAlpha->biHeight != src->biHeight))
        srcA = false;
    if (dstA && (dstAlpha->biWidth != dst->biWidth || dstAlpha->biHeight != dst->biHeight))
        dstA = false;
    uint32_t dv = ulDstVolume, sv = ulSrcVolume;
    // The destination is tested first, so it wins when both volumes are above 255.
    if (dv > 255)
        return S_FALSE;
    if (sv > 255) {
        auto* d = const_cast<BITMAPINFOHEADER*>(dst);
        // The picture is replaced, not mixed, so whatever lies outside the copied rectangle is
        // cleared first. This route comes before the 24-bit test, so other uncompressed row
        // formats can still be copied.
        if (!Covers(dr, dst))
            ClearBitmap(d, dstBits, nullptr);
        if (!CopyBitmap(d, dstBits, dr.left, dr.top, const_cast<BITMAPINFOHEADER*>(src), srcBits, &sr))
            return E_FAIL;
        if (srcA && dstA) {
            auto* da = const_cast<BITMAPINFOHEADER*>(dstAlpha);
            if (!Covers(dr, dstAlpha))
                ClearBitmap(da, dstAlphaBits, nullptr);
            // The flag is raised only after the alpha copy succeeds. A failed alpha copy does not
            // change the return value, because the picture itself is already in place.
            if (CopyBitmap(da, dstAlphaBits, dr.left, dr.top, const_cast<BITMAPINFOHEADER*>(srcAlpha),
                           srcAlphaBits, &sr) &&
                pbDstAlphaActive)
                *pbDstAlphaActive = TRUE;
        }
        return S_FALSE;
    }
    if (!IsPlain(dst, 24) || !IsPlain(src, 24) || (srcA && !IsPlain(srcAlpha, 8)) ||
        (dstA && !IsPlain(dstAlpha, 8)))
        return E_FAIL;
    // Rescales the two volumes to a sum of 256 while keeping their ratio, with the source's share
    // rounded: 200 and 200 become 128 and 128. A sum of 256 or less is left alone.
    if (dv + sv >= 257) {
        TraceLog("%s(%ld) CrossFade:  overflow likely because ulDstVolume + ulSrcVolume > 256\n", kUnit,
                 __LINE__);
        sv = (sv * 256 * 2 + (dv + sv)) / (2 * (dv + sv));
        dv = 256 - sv;
    }
    const Rows d = RowsOf(dst, dstBits, dr), s = RowsOf(src, srcBits, sr);
    const int32_t w = dr.right - dr.left, h = dr.bottom - dr.top;
    // A destination plane without valid content does not matter once the source has no alpha, so
    // this case needs just the two volumes.
    if (!srcA && !(dstA && dstValid)) {
        if (UseSse2() && dr.left == 0 && sr.left == 0 && d.stride == s.stride && w == dst->biWidth &&
            w % 4 == 0) {
            CrossFadeSSE2(d.first, dv, s.first, sv, w, h);
            return S_OK;
        }
        // The sum is divided by 256 whatever the volumes add up to, so lower volumes darken the
        // picture: 100 and 100 on two bytes of 200 give 156.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < 3 * w; ++x)
                d.Row(y)[x] = Sat((s.Row(y)[x] * sv + d.Row(y)[x] * dv) >> 8);
        return S_OK;
    }
    const Rows da = dstA ? RowsOf(dstAlpha, dstAlphaBits, dr) : Rows{nullptr, 0};
    const Rows sa = srcA ? RowsOf(srcAlpha, srcAlphaBits, sr) : Rows{nullptr, 0};
    const int64_t td = MixScaleFactor(dv), ts = MixScaleFactor(sv);
    const int64_t idv = dv, isv = sv;
    for (int32_t y = 0; y < h; ++y) {
        BYTE* dp = d.Row(y);
        const BYTE* sp = s.Row(y);
        BYTE* dap = dstA ? da.Row(y) : nullptr;
        const BYTE* sap = srcA ? sa.Row(y) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            // Both alphas are read before anything is stored, because the destination's alpha byte
            // is overwritten further down. A missing plane reads as 0, but the cases below do not
            // use that value as a weight.
            const int64_t as = sap ? sap[x] : 0, ad = dap ? dap[x] : 0;
            for (int c = 0; c < 3; ++c) {
                const int64_t dc = dp[3 * x + c], sc = sp[3 * x + c];
                int64_t out;
                // With valid alpha on both sides each colour is weighted by its own. Otherwise the
                // side without alpha counts as opaque, and its volume times 65536 puts it on the
                // same 2^24 scale. The last case is reached only with valid destination alpha,
                // since the branch above took the pictures without any.
                if (srcA && dstA && dstValid)
                    out = (sc * ts * as + dc * td * ad) >> 24;
                else if (srcA)
                    out = (sc * ts * as + dc * idv * 65536) >> 24;
                else
                    out = (dc * td * ad + sc * isv * 65536) >> 24;
                dp[3 * x + c] = Sat(out);
            }
            // The new alpha is mixed with the same volumes as the colours, an opaque side entering
            // with its whole volume. With both volumes 128, an old picture without valid alpha and
            // a source alpha of 255, the result is 128 + 127 = 255.
            if (dap) {
                if (srcA && dstValid)
                    dap[x] = Sat((idv * ad + isv * as) >> 8);
                else if (srcA)
                    dap[x] = Sat(idv + ((isv * as) >> 8));
                else
                    dap[x] = Sat(isv + ((idv * ad) >> 8));
            }
        }
    }
    // From now on the destination's alpha counts as valid for a following fade. If the source's
    // alpha was absent or ignored, the flag keeps its value.
    if (srcA && pbDstAlphaActive)
        *pbDstAlphaActive = TRUE;
    return S_OK;
}

namespace {

// The rectangle clipped to the destination, with the alpha plane of the destination's size read
// from its own top-left corner.
bool PrepareFill(const BITMAPINFOHEADER* dst, const BYTE* dstBits, WORD dstBitCount, const RECT& rect,
                 const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, RECT* r) {
    if (!dstBits || !alphaBits || !IsPlain(dst, dstBitCount) || !IsPlain(alpha, 8) ||
        dst->biWidth != alpha->biWidth || dst->biHeight != alpha->biHeight)
        return false;
    // An empty intersection gives false, so both fills also report false when the rectangle lies
    // wholly outside the picture.
    return Intersect(r, rect, Whole(dst));
}

// Alpha byte for destination pixel (x, y) of the clipped rectangle r.
inline BYTE AlphaAt(const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, const RECT& r, int32_t x,
                    int32_t y) {
    // The alpha plane slides with the rectangle: for r starting at (10, 20), pixel (12, 20) reads
    // column 2 of the plane's top row. The offsets stay inside because the clipped rectangle
    // cannot be larger than the plane.
    const int64_t stride = GetDIBStride(alpha);
    return alphaBits[stride * (alpha->biHeight - 1 - (y - r.top)) + (x - r.left)];
}

// Turns a row counted from the top into the bottom-up memory row; callers must pass coordinates
// already clipped to the picture.
inline BYTE* PixelAt(const BITMAPINFOHEADER* h, BYTE* bits, int32_t x, int32_t y) {
    return bits + static_cast<int64_t>(GetDIBStride(h)) * (h->biHeight - 1 - y) +
           static_cast<int64_t>(x) * (h->biBitCount / 8);
}

// Spreads a byte over 0 to 65536, so 255 becomes 65536 and 128 becomes 32897. This puts the
// division by 255 before the pixel loop, which then needs only a shift.
inline int64_t Widen16(int64_t c) {
    return (c * 65536 * 2 + 255) / (2 * 255); // round(c × 65536 / 255)
}

} // namespace

bool FillColourThroughAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& rect, COLORREF colour,
                            const BITMAPINFOHEADER* alpha, const BYTE* alphaBits) {
    RECT r;
    if (!PrepareFill(dst, dstBits, 24, rect, alpha, alphaBits, &r))
        return false;
    // A COLORREF has red in its lowest byte while the DIB stores blue first, so the channels are
    // taken out in reverse order.
    const int64_t c16[3] = {Widen16((colour >> 16) & 0xFF), Widen16((colour >> 8) & 0xFF),
                            Widen16(colour & 0xFF)};
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            // The destination's factor falls from 65535 to 0 as alpha rises. At alpha 255 only the
            // colour counts: 200 widens to 51401, and 255 * 51401 shifted down by 16 is 200 again.
            const int64_t a = AlphaAt(alpha, alphaBits, r, x, y), f = 65535 - 257 * a;
            BYTE* p = PixelAt(dst, dstBits, x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = Sat((a * c16[c] + p[c] * f) >> 16);
        }
    return true;
}

// The one-channel counterpart of the colour fill, for 8-bit planes. The factor 257 widens the
// destination's share so that both terms are on the scale the shift by 16 removes.
bool FillValueThroughAlpha(const BITMAPINFOHEADER* dst, BYTE* dstBits, const RECT& rect, BYTE value,
                           const BITMAPINFOHEADER* alpha, const BYTE* alphaBits) {
    RECT r;
    if (!PrepareFill(dst, dstBits, 8, rect, alpha, alphaBits, &r))
        return false;
    const int64_t w = Widen16(value);
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const int64_t a = AlphaAt(alpha, alphaBits, r, x, y);
            BYTE* p = PixelAt(dst, dstBits, x, y);
            *p = Sat((w * a + (255 - a) * *p * 257) >> 16);
        }
    return true;
}

// Multiplies an existing alpha plane by a brightness ramp taken from a key picture of the same
// size. Brightness is the plain sum of the three colour bytes, 0 to 765, and the object supplies
// the lower and upper limits as percentages.
bool LumaKeyAlpha8(const BITMAPINFOHEADER* alpha, BYTE* alphaBits, const BITMAPINFOHEADER* key,
                   const BYTE* keyBits, const PlayListEntry* object, const RECT& rect) {
    if (!alpha || !alphaBits || !key || !keyBits || !object || !IsPlain(alpha, 8) || !IsPlain(key, 24) ||
        key->biWidth != alpha->biWidth || key->biHeight != alpha->biHeight)
        return false;
    RECT r;
    // A rectangle outside the plane is a success with nothing to do, whereas unusable pictures
    // give false.
    if (!Intersect(&r, rect, Whole(alpha)))
        return true;
    const int64_t lo = static_cast<int64_t>(GetVideoKeyWord(object, VKW_LUMA_LOWER)) * 256 / 100;
    const int64_t hi = static_cast<int64_t>(GetVideoKeyWord(object, VKW_LUMA_UPPER)) * 256 / 100;
    // Slope of the ramp in 16-bit fixed point; adding 1 for equal limits prevents a division by
    // zero and gives a very steep ramp. Limits of 20 and 60 percent give lo 51, hi 153, k 54998
    // and, on the next line, base 152. With the upper limit below the lower one the slope is
    // negative, and sums below the base pass instead.
    const int64_t k = (65536 / (hi - lo + (hi == lo ? 1 : 0))) * 65536 / 765;
    const int64_t base = lo * 765 / 256;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const BYTE* kp = PixelAt(key, const_cast<BYTE*>(keyBits), x, y);
            // Continuing those numbers, a pixel sum of 300 lies 148 above the base and gets weight
            // 124. The clamp holds pixels outside the ramp at 0 or 255.
            const int64_t w = std::clamp<int64_t>(((kp[0] + kp[1] + kp[2] - base) * k) >> 16, 0, 255);
            // The key can lower alpha but not raise it: the factor 258 makes weight 255 return the
            // old value unchanged, and weight 0 clears it.
            BYTE* a = PixelAt(alpha, alphaBits, x, y);
            *a = static_cast<BYTE>((*a * w * 258) >> 16);
        }
    return true;
}

namespace {

// An empty rectangle is ignored rather than merged, otherwise an all-zero one would stretch the
// union to the top-left corner.
RECT UnionRect(const RECT& a, const RECT& b) {
    const bool aEmpty = a.left >= a.right || a.top >= a.bottom,
               bEmpty = b.left >= b.right || b.top >= b.bottom;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Releases a frame reference when it goes out of scope.
struct FrameRef {
    // Holds one reference, or null for none. Copying the struct would release the same reference
    // twice.
    IWOXVideoFrame* frame = nullptr;
    ~FrameRef() {
        if (frame)
            frame->Release();
    }
};

} // namespace

// Checks come first, then one mix, then the update of the destination's rectangle; the error
// returns and the empty-region return leave that rectangle alone. The volume is clamped once here,
// and the context may be null only for the simple alpha mixes singled out below.
HRESULT VideoMixPrimitive(IWOXVideoFrame* destination, IWOXVideoFrame* source, uint32_t volume,
                          int32_t mixType, const VideoMixContext* context, TransitionPlugInRecord* plugIn,
                          IWOXVideoFrame* alphaSource) {
    if (!destination || !source)
        return E_INVALIDARG;
    if (context && (context->gpuFlags & VMC_GPU_BOUND))
        TraceLog("%s(%ld) VideoMixPrimitive: WARNING mix on GPU not implimented\n", kUnit, __LINE__);
    BITMAPINFOHEADER* dh = destination->GetBitmapInfo();
    BYTE* db = destination->GetBits();
    BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    BYTE* sb = source->GetBits();
    // A separate alpha frame replaces the source's own plane, and its picture need not be 8-bit;
    // the alpha case below sorts the two kinds apart.
    const BITMAPINFOHEADER* mh = alphaSource ? alphaSource->GetBitmapInfo() : source->GetAlphaBitmapInfo();
    const BYTE* mb = alphaSource ? alphaSource->GetBits() : source->GetAlphaBits();
    if (!mh || !mb)
        mh = nullptr, mb = nullptr;
    if (!dh || !db || !sh || !sb) {
        TraceLog("%s(%ld) VideoMixPrimitive ERROR - source or dest bitmap missing\n", kUnit, __LINE__);
        return E_INVALIDARG;
    }
    const bool source24 = IsPlain(sh, 24);
    if (!IsPlain(dh, 24) || (!source24 && !IsRgbaSource(sh))) {
        TraceLog("%s(%ld) VideoMixPrimitive ERROR - source or dest bitmap not RGB24\n", kUnit, __LINE__);
        return E_INVALIDARG;
    }
    RECT content{}, region;
    // The frame's rectangle, not its bitmap size, decides what is mixed. It is taken as a position
    // in the destination too, hence the cut to the destination's bounds.
    source->GetRect(&content);
    if (!Intersect(&region, content, Whole(dh))) {
        TraceLog("%s(%ld) VideoMixPrimitive WARNING - empty region of interest - this is inefficient\n",
                 kUnit, __LINE__);
        return S_FALSE;
    }
    const uint32_t v = ClampVolume(volume);
    const bool mask8 = mh && IsPlain(mh, 8);
    // The plug-in, a 32-bit source, a mask that is not 8-bit and the other mix types all require a
    // context. The placement read in the 32-bit branch relies on this test, so loosening it would
    // allow a null access there.
    const bool contextFree = mixType == VIDEO_MIX_ALPHA && source24 && (!mh || mask8) && !plugIn;
    if (!context && !contextFree) {
        TraceLog("%s(%ld) VideoMixPrimitive ERROR - mix type %ld needs the object's context\n", kUnit,
                 __LINE__, static_cast<int32_t>(mixType));
        return E_INVALIDARG;
    }
    const PlayListEntry* object = context ? context->object : nullptr;
    const uint32_t state = context ? context->stateFlags : 0;
    // The range test depends on the numeric order of the mix type constants. Equal sizes matter
    // because the remap gets one width and height for both buffers, and the relief applies the
    // same region to both.
    if (mixType >= VIDEO_MIX_COLOUR_KEY && mixType <= VIDEO_MIX_RELIEF &&
        (!source24 || sh->biWidth != dh->biWidth || sh->biHeight != dh->biHeight)) {
        TraceLog(
            "%s(%ld) VideoMixPrimitive ERROR - mix type %ld needs a source of the dest's size and format\n",
            kUnit, __LINE__, static_cast<int32_t>(mixType));
        return E_INVALIDARG;
    }
    // Addition is the one type in this range that does without the object; ghost and water read a
    // field of it directly.
    if (mixType >= VIDEO_MIX_COLOUR_KEY && mixType <= VIDEO_MIX_RELIEF && mixType != VIDEO_MIX_ADD &&
        !object) {
        TraceLog("%s(%ld) VideoMixPrimitive ERROR - mix type %ld needs the object\n", kUnit, __LINE__,
                 static_cast<int32_t>(mixType));
        return E_INVALIDARG;
    }
    switch (mixType) {
    case VIDEO_MIX_ALPHA:
        // A plug-in takes precedence over any mask. If it reports failure, the function leaves
        // before the destination's rectangle is changed.
        if (plugIn) {
            if (RunVfxTransitionPlugIn(destination, source, plugIn, region) != 0)
                return E_NOTIMPL;
        } else if (mask8) {
            // The object may be null here, since a plain alpha mix needs no context. The value has
            // an effect only when the state marks the source as premultiplied.
            const bool saturate = object && object->ple_Sample && (object->ple_Sample->si_Flags & 0x10000u);
            AlphaMixWithAlphaBitmap(dh, db, region, sh, sb, region, mh, mb, v, 256,
                                    (state & VMC_PREMULTIPLIED) != 0, saturate);
        } else if (mh) {
            // A mask that is not plain 8-bit is passed on as a key picture together with the
            // object, not used as alpha.
            LumaKeyMix24(dh, db, sh, sb, mh, mb, object);
        } else if (!source24) {
            // The one branch that places the source by the context's rectangle; the unclipped
            // content rectangle selects the source pixels, and AlphaMixFromRGBA does the clipping.
            AlphaMixFromRGBA(dh, db, context->placement, sh, sb, content, v);
        } else {
            OverMix24(dh, db, sh, sb, region, v);
        }
        break;
    case VIDEO_MIX_COLOUR_KEY:
        ColourKeyMix24(dh, db, sh, sb, region, v, object);
        break;
    case VIDEO_MIX_ADD: {
        // Either flag cancels the object's volume for addition. Premultiplied colours already
        // contain their alpha, so the branch below leaves the mask out; applying it again would
        // weaken the source twice.
        const uint32_t addVolume = (state & (VMC_FULL_VOLUME_ADD | VMC_PREMULTIPLIED)) ? 256 : v;
        if (state & VMC_PREMULTIPLIED)
            AddMix24Scaled(dh, db, sh, sb, region, addVolume);
        else
            AddMix24ScaledAlpha(dh, db, sh, sb, region, addVolume, mask8 ? mh : nullptr,
                                mask8 ? mb : nullptr);
        break;
    }
    case VIDEO_MIX_GHOST:
    case VIDEO_MIX_WATER:
        RemapMix24(db, sb, dh->biWidth, dh->biHeight, object->ple_PictureFlags3);
        break;
    case VIDEO_MIX_RELIEF: {
        // The relief writes into its source: a shared or read-only frame is copied first.
        FrameRef copy;
        BYTE* reliefSource = sb;
        if (source->GetFlags() != 0) {
            copy.frame = CloneVideoFrame(source, 18);
            reliefSource = copy.frame ? copy.frame->GetBits() : nullptr;
            if (!reliefSource) {
                TraceLog("%s(%ld) VideoMixPrimitive ERROR - failed to copy read only source for relief\n",
                         kUnit, __LINE__);
                return E_OUTOFMEMORY;
            }
        }
        // The rows are taken from reliefSource, which may be the private copy; that copy stays
        // alive until the end of this case, after Apply has run.
        const Rows d = RowsOf(dh, db, region), s = RowsOf(sh, reliefSource, region);
        CReliefEff(GetVideoKeyWord(object, VKW_RELIEF_THRESHOLD), 2, 2,
                   GetVideoKeyWord(object, VKW_RELIEF_SOURCE_SHIFT))
            .Apply(d.first, static_cast<int32_t>(d.stride), s.first, static_cast<int32_t>(s.stride),
                   region.right - region.left, region.bottom - region.top);
        break;
    }
    default:
        TraceLog("%s(%ld) VideoMixPrimitive ERROR - invalid mix type\n", kUnit, __LINE__);
        break;
    }
    RECT before{};
    destination->GetRect(&before);
    // The rectangle grows to cover both its earlier area and the new content. This matters when
    // the frame later serves as a source, because its rectangle then decides which part is mixed.
    const RECT merged = UnionRect(before, content);
    destination->SetRect(&merged);
    return S_OK;
}
