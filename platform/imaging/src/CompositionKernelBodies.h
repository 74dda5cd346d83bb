// The plain forms of the composition kernels, which define their results. Every unit that
// includes this gets its own copies (internal linkage), compiled for that unit's instruction
// set: the plain unit keeps them scalar, the SSE2 and AVX2 units let the compiler widen them.
// All arithmetic is integer, so every form gives the same bytes.
#pragma once

#include "imaging/CompositionKernels.h"

#include <cstdint>
#include <cstring>

namespace {

// The pixel loops behind the composition calls: scaling, mixing, line smoothing, keying, shift
// blends, turns, warps and alpha blends, each working row by row on buffers the caller passes in.
// COMPOSITION_KERNEL_TABLE wraps each body in an ordinary function and gathers those functions in
// a TCompositionKernelTable, through which the dispatchers in CompositionKernels.cpp call them.
// Forced inlining merges a body into its wrapper, so it is compiled with the wrapper's instruction
// set. The bodies check almost nothing and rely on the ranges the dispatchers enforce. Strides are
// signed byte counts, and nothing is kept between calls.
#define COMPOSITION_INLINE __attribute__((always_inline)) inline

// The result fits a byte as long as level and rounding are at most 255: 255 * 255 + 255 = 65280,
// and 65280 >> 8 = 255. With both at 255 every byte comes back unchanged, for example 200 gives
// 51255 >> 8 = 200.
COMPOSITION_INLINE void ScaleLevelsBody(BYTE* bits, ptrdiff_t stride, int rowBytes, int rows, int level,
                                        int rounding) {
    for (int y = 0; y < rows; ++y) {
        BYTE* p = bits + y * stride;
        for (int i = 0; i < rowBytes; ++i)
            p[i] = static_cast<BYTE>((level * p[i] + rounding) >> 8);
    }
}

// Writes the mix over processed; both pictures are walked with the same stride. level is a share
// of 32768: 0 gives the unprocessed bytes, 32768 keeps the processed ones, and 16384 turns an
// unprocessed 100 and a processed 201 into 150.
COMPOSITION_INLINE void MixWithLevelBody(BYTE* processed, const BYTE* unprocessed, ptrdiff_t stride, int rowBytes,
                                         int rows, int level) {
    const int keep = 32768 - level;
    for (int y = 0; y < rows; ++y) {
        BYTE* p = processed + y * stride;
        const BYTE* u = unprocessed + y * stride;
        for (int i = 0; i < rowBytes; ++i)
            p[i] = static_cast<BYTE>((u[i] * keep + p[i] * level) >> 15);
    }
}

COMPOSITION_INLINE int AbsDiff(int a, int b) {
    return a > b ? a - b : b - a;
}

// Draws the two lines of each pair towards each other, more strongly the more they differ. Grey
// 100 over grey 140 differs by 120 in total, so d = 60 and e = 196, and the pixels become 109 and
// 130.
COMPOSITION_INLINE void AntiFlickerBody(BYTE* bits, ptrdiff_t stride, int width, int rows) {
    for (int y = 0; y + 1 < rows; y += 2) {
        BYTE* a = bits + y * stride;
        BYTE* b = a + stride;
        for (int x = 0; x < width; ++x) {
            BYTE* pa = a + 3 * x;
            BYTE* pb = b + 3 * x;
            // One weight is taken from all three channels before any of them is written, so the
            // channels of a pixel move by the same share. The factor 128 / 256 halves the summed
            // difference.
            int d = (AbsDiff(pa[0], pb[0]) + AbsDiff(pa[1], pb[1]) + AbsDiff(pa[2], pb[2])) * 128 / 256;
            // The cap keeps d below half of 256, so each line keeps the larger part of its own
            // value and the two can never trade places.
            d = d > 127 ? 127 : d;
            const int e = 256 - d;
            for (int c = 0; c < 3; ++c) {
                // Both values are read before either is stored; otherwise the second line would be
                // mixed with the already changed first one.
                const int va = pa[c], vb = pb[c];
                pa[c] = static_cast<BYTE>((vb * d + va * e) >> 8);
                pb[c] = static_cast<BYTE>((vb * e + va * d) >> 8);
            }
        }
    }
}

// Reduces a colour to one number for the ramp. For byte channels Bright and Dark run from 0 to
// 510, the colour differences from -510 to 510; pure blue gives 510 and any grey gives 0 in Blue
// and Green. KeyMeasureBright and its siblings repeat these formulas, so a change here has to be
// made there too.
COMPOSITION_INLINE int MeasureOf(TAlphaKeyKind kind, int r, int g, int b) {
    switch (kind) {
    case TAlphaKeyKind::Bright:
        return 2 * (r + g + b) / 3;
    case TAlphaKeyKind::Dark:
        return 510 - 2 * (r + g + b) / 3;
    case TAlphaKeyKind::Blue:
        return 2 * b - r - g;
    default:
        return 2 * g - r - b;
    }
}

// Turns the measure into alpha: 255 up to low, falling to 0 at high and beyond. Kind is a template
// argument, so the switch in MeasureOf can be settled at compile time instead of for each pixel.
template <TAlphaKeyKind Kind>
COMPOSITION_INLINE void RampRow(BYTE* alpha, const BYTE* bits, int width, int low, int high, int c) {
    for (int x = 0; x < width; ++x) {
        // Pixels are stored blue, green, red, while MeasureOf takes red first, hence the falling
        // offsets.
        const int d = MeasureOf(Kind, bits[3 * x + 2], bits[3 * x + 1], bits[3 * x]);
        // The shifted product is the position between low and high in 256ths. With low 100, high
        // 200 and d 150, c is 167772, the position is 127, and the value is (65280 - 127 * 255) >>
        // 8 = 128.
        int value = (65280 - (((d - low) * c) >> 16) * 255) >> 8;
        value = d > high ? 0 : value;
        // This test comes last so that it wins where low is above high: with low 200 and high 100,
        // a measure of 150 passes both tests and ends at 255.
        value = d <= low ? 255 : value;
        alpha[x] = static_cast<BYTE>(value);
    }
}

// Writes one alpha byte for each three-byte pixel. The kind is chosen once per row, which keeps
// the pixel loops free of that choice.
COMPOSITION_INLINE void KeyAlphaBody(BYTE* alpha, ptrdiff_t alphaStride, const BYTE* bits, ptrdiff_t stride,
                                     int width, int rows, const TAlphaKey& key) {
    const int low = key.low, high = key.high;
    // c is 2^24 divided by the width of the ramp. If low is not below high there is no ramp, and
    // 65536 merely avoids a division by zero or a negative step: every measure is then either at
    // most low or above high, so RampRow replaces the ramp value.
    const int c = low < high ? 16777216 / (high - low) : 65536;
    for (int y = 0; y < rows; ++y) {
        BYTE* a = alpha + y * alphaStride;
        const BYTE* p = bits + y * stride;
        switch (key.kind) {
        case TAlphaKeyKind::Bright:
            RampRow<TAlphaKeyKind::Bright>(a, p, width, low, high, c);
            break;
        case TAlphaKeyKind::Dark:
            RampRow<TAlphaKeyKind::Dark>(a, p, width, low, high, c);
            break;
        case TAlphaKeyKind::Blue:
            RampRow<TAlphaKeyKind::Blue>(a, p, width, low, high, c);
            break;
        case TAlphaKeyKind::Green:
            RampRow<TAlphaKeyKind::Green>(a, p, width, low, high, c);
            break;
        case TAlphaKeyKind::ColorRange: {
            // The limits come as pairs in the order red, blue, green, not in the byte order of the
            // pixels. Each range is widened by 5 at both ends, so red limits of 100 and 120 take
            // in 95 to 125.
            const int rl = key.limits[0] - 5, rh = key.limits[1] + 5, bl = key.limits[2] - 5,
                      bh = key.limits[3] + 5, gl = key.limits[4] - 5, gh = key.limits[5] + 5;
            for (int x = 0; x < width; ++x) {
                const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
                const bool inside = r >= rl && r <= rh && b >= bl && b <= bh && g >= gl && g <= gh;
                // A colour range is a hard cut without a ramp: a pixel turns transparent only if
                // all three channels lie inside, ends included.
                a[x] = inside ? 0 : 255;
            }
            break;
        }
        // An unknown kind keys nothing out; the alpha is still written, fully opaque.
        default:
            for (int x = 0; x < width; ++x)
                a[x] = 255;
            break;
        }
    }
}

// f is the share of prev in 256ths and cur gets the rest, so the weights add up to 256 and the
// result fits a byte. With f = 64, cur 100 and prev 200 give (19200 + 12800) >> 8 = 125.
COMPOSITION_INLINE void ShiftBlendBody(BYTE* out, const BYTE* cur, const BYTE* prev, int count, int f) {
    const int g = 256 - f;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>((cur[i] * g + prev[i] * f) >> 8);
}

// Blends two layers with each colour weighted by its own alpha, so transparent pixels add no
// colour. The colours written are already multiplied by alpha. With f = 128, an opaque prev of 200
// over a fully transparent cur gives colour 99 and alpha 127.
COMPOSITION_INLINE void ShiftBlendAlphaBody(BYTE* out, BYTE* outAlpha, const BYTE* cur, const BYTE* curAlpha,
                                            const BYTE* prev, const BYTE* prevAlpha, int pixels, int f) {
    // F and G carry the division by 255 in 16 fractional bits. Rounded down, they keep pa + ca at
    // or below 2^24, so the colour sum is at most 255 * 2^24 and fits an unsigned 32-bit value;
    // signed arithmetic would overflow here.
    const uint32_t F = static_cast<uint32_t>(f) * 65536u / 255u;
    const uint32_t G = static_cast<uint32_t>(256 - f) * 65536u / 255u;
    for (int i = 0; i < pixels; ++i) {
        const uint32_t pa = prevAlpha[i] * F, ca = curAlpha[i] * G;
        const uint32_t a = (prevAlpha[i] * static_cast<uint32_t>(f) + curAlpha[i] * static_cast<uint32_t>(256 - f)) >> 8;
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = static_cast<BYTE>((prev[3 * i + c] * pa + cur[3 * i + c] * ca) >> 24);
        outAlpha[i] = static_cast<BYTE>(a);
    }
}

// Turn 2 is a half turn and keeps the size; the others swap width and rows, so dstStride must have
// room for rows pixels. The source is read in another order than the destination is written, so
// the two must not overlap.
template <int Bpp>
COMPOSITION_INLINE void QuarterTurnBody(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride,
                                        int width, int rows, int turn) {
    if (turn == 2) {
        for (int y = 0; y < rows; ++y) {
            BYTE* o = dst + y * dstStride;
            // Row y comes from the opposite row, and the pixels are taken from right to left,
            // while the bytes inside a pixel keep their order.
            const BYTE* s = src + (rows - 1 - y) * srcStride;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < Bpp; ++c)
                    o[Bpp * x + c] = s[Bpp * (width - 1 - x) + c];
        }
        return;
    }
    // Destination rows * width pixels of rows columns each (width rows): dst(x, y) for
    // x < rows, y < width.
    for (int y = 0; y < width; ++y) {
        BYTE* o = dst + y * dstStride;
        if (turn == 1) {
            // dst(x, y) = src(y, rows - 1 - x)
            const BYTE* s = src + (rows - 1) * srcStride + Bpp * y;
            // Each step along the destination row goes one source row up, starting from the last.
            // For a picture 4 wide with 2 rows, the first destination row holds column 0 of row 1,
            // then column 0 of row 0.
            for (int x = 0; x < rows; ++x)
                for (int c = 0; c < Bpp; ++c)
                    o[Bpp * x + c] = s[c - x * srcStride];
        } else {
            // dst(x, y) = src(width - 1 - y, x)
            const BYTE* s = src + Bpp * (width - 1 - y);
            // Here the walk starts in row 0 and goes down, with the last source column feeding the
            // first destination row.
            for (int x = 0; x < rows; ++x)
                for (int c = 0; c < Bpp; ++c)
                    o[Bpp * x + c] = s[c + x * srcStride];
        }
    }
}

// Fixes the pixel size at compile time so that the inner byte loop has a constant length. Any size
// but 1 is handled as 3; QuarterTurnMemoryRegion admits only these two.
COMPOSITION_INLINE void QuarterTurnDispatch(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride,
                                            int width, int rows, int bytesPerPixel, int turn) {
    if (bytesPerPixel == 1)
        QuarterTurnBody<1>(dst, dstStride, src, srcStride, width, rows, turn);
    else
        QuarterTurnBody<3>(dst, dstStride, src, srcStride, width, rows, turn);
}

// Samples the source at one position per output pixel, bilinearly, with flags as coverage: 0
// leaves the output pixel alone, 255 replaces it, values between mix. A pixel depends only on its
// own entries, so a row may be split at any point, as Avx2WarpRow does.
template <int Channels>
COMPOSITION_INLINE void WarpRowBody(BYTE* out, const int32_t* xs, const int32_t* ys, const BYTE* flags, int pixels,
                                    const BYTE* src, ptrdiff_t srcStride, int width, int height) {
    for (int i = 0; i < pixels; ++i) {
        const int w = flags[i];
        if (w == 0)
            continue;
        // Positions have 16 fractional bits, of which the upper 8 are used: 0x28000 is 2.5 and
        // gives x0 = 2, fx = 128. The right shift rounds down, so a position just left of the
        // picture gives -1, not 0.
        int x0 = xs[i] >> 16, y0 = ys[i] >> 16;
        int fx = (xs[i] >> 8) & 255, fy = (ys[i] >> 8) & 255;
        // Positions outside are pulled to the nearest edge pixel. The fraction is cleared as well,
        // or the edge pixel would be mixed with its inner neighbour.
        if (x0 < 0)
            x0 = 0, fx = 0;
        if (y0 < 0)
            y0 = 0, fy = 0;
        if (x0 > width - 1)
            x0 = width - 1, fx = 0;
        if (y0 > height - 1)
            y0 = height - 1, fy = 0;
        // In the last column or row the second tap falls back on the first, so nothing beyond the
        // picture is read and a leftover fraction has no effect.
        const int x1 = x0 + 1 < width ? x0 + 1 : x0;
        const int y1 = y0 + 1 < height ? y0 + 1 : y0;
        const BYTE* r0 = src + y0 * srcStride;
        const BYTE* r1 = src + y1 * srcStride;
        BYTE* o = out + Channels * i;
        for (int c = 0; c < Channels; ++c) {
            const int top = r0[Channels * x0 + c] * (256 - fx) + r0[Channels * x1 + c] * fx;
            const int bottom = r1[Channels * x0 + c] * (256 - fx) + r1[Channels * x1 + c] * fx;
            // The two passes bring in 8 fractional bits each; 32768 is half of 2^16 and rounds to
            // nearest. The sum stays below 2^24.
            const int v = (top * (256 - fy) + bottom * fy + 32768) >> 16;
            // Partial coverage mixes with what out already holds, so the row must be filled
            // beforehand. With w = 128, a sample of 200 over 100 gives (25600 + 12700 + 127) / 255
            // = 150.
            o[c] = static_cast<BYTE>(w == 255 ? v : (v * w + o[c] * (255 - w) + 127) / 255);
        }
    }
}

// Channel counts other than 1, 3 and 4 write nothing.
COMPOSITION_INLINE void WarpRowDispatch(BYTE* out, const int32_t* xs, const int32_t* ys, const BYTE* flags,
                                        int pixels, const BYTE* src, ptrdiff_t srcStride, int width, int height,
                                        int channels) {
    switch (channels) {
    case 1:
        WarpRowBody<1>(out, xs, ys, flags, pixels, src, srcStride, width, height);
        break;
    case 3:
        WarpRowBody<3>(out, xs, ys, flags, pixels, src, srcStride, width, height);
        break;
    case 4:
        WarpRowBody<4>(out, xs, ys, flags, pixels, src, srcStride, width, height);
        break;
    default:
        break;
    }
}

// The straight blend through alpha. The product (s - d) * K needs 33 bits; split as
// K = 4096 * hi + lo, floor(((s - d) * K + 2^23) / 2^24) is taken in two exact steps of 12 bits
// each, so that every lane stays inside 32 bits:
//   d + (((s - d) * hi + 2048 + (((s - d) * lo) >> 12)) >> 12).
// Runs of fully transparent pixels are left alone and fully opaque ones at full strength copied
// (both give those bytes exactly).
COMPOSITION_INLINE void BlendAlphaRun(BYTE* d, const BYTE* s, const BYTE* a, int n, int32_t factor) {
    // Sets the size of the stack arrays, so n must not exceed 64; BlendAlphaBody passes at most
    // 16.
    constexpr int kRun = 64;
    int32_t hi[3 * kRun], lo[3 * kRun];
    for (int i = 0; i < n; ++i) {
        // Each weight is stored three times, once per channel, so that the blend below is a flat
        // loop over bytes. Alpha 128 at factor 65793 gives k = 8421504, split into hi = 2056 and
        // lo = 128.
        const int32_t k = a[i] * factor;
        hi[3 * i] = hi[3 * i + 1] = hi[3 * i + 2] = k >> 12;
        lo[3 * i] = lo[3 * i + 1] = lo[3 * i + 2] = k & 4095;
    }
    for (int i = 0; i < 3 * n; ++i) {
        // The difference may be negative, and the right shifts then round down, as the split
        // requires. Continuing the example, s = 200 over d = 100 gives (205600 + 2048 + 3) >> 12 =
        // 50, so d becomes 150.
        const int32_t x = s[i] - d[i];
        d[i] = static_cast<BYTE>(d[i] + ((x * hi[i] + 2048 + ((x * lo[i]) >> 12)) >> 12));
    }
}

COMPOSITION_INLINE void BlendAlphaBody(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride,
                                       const BYTE* alpha, ptrdiff_t alphaStride, int width, int rows,
                                       uint32_t factor) {
    // Runs of 16 pixels: the slanted edges of a turned layer cross every row, and only the runs
    // an edge crosses take the blend; the shorter the runs, the more of each row is skipped or
    // copied (runs of 8 cost more in their tests than they save).
    constexpr int kRun = 16;
    const int32_t t = static_cast<int32_t>(factor);
    // 65793 * 255 = 2^24 - 1, so at this factor an opaque pixel has practically the whole weight
    // and the rounding lands exactly on the source byte.
    const bool fullStrength = factor == 65793u;
    for (int y = 0; y < rows; ++y) {
        BYTE* d = dst + y * dstStride;
        const BYTE* s = src + y * srcStride;
        const BYTE* a = alpha + y * alphaStride;
        for (int x = 0; x < width; x += kRun) {
            // The last run takes what is left: a width of 37 gives runs of 16, 16 and 5.
            const int n = width - x < kRun ? width - x : kRun;
            // The smallest and largest alpha of the run decide its path: a largest of 0 means all
            // transparent, a smallest of 255 all opaque.
            int least = 255, most = 0;
            for (int i = 0; i < n; ++i) {
                least = a[x + i] < least ? a[x + i] : least;
                most = a[x + i] > most ? a[x + i] : most;
            }
            if (most == 0 || t == 0)
                continue;
            // Opaque alpha alone is not enough: with a smaller factor the layer is still partly
            // see-through and has to be blended.
            if (least == 255 && fullStrength)
                std::memcpy(d + 3 * x, s + 3 * x, static_cast<size_t>(3 * n));
            else
                BlendAlphaRun(d + 3 * x, s + 3 * x, a + x, n, t);
        }
    }
}

// The same blend with the picture below read from under and the result written to out (which
// may not overlap it): out gets exactly the bytes that copying under to out and blending there
// would give, in one pass.
COMPOSITION_INLINE void BlendAlphaOverRun(BYTE* out, const BYTE* under, const BYTE* s, const BYTE* a, int n,
                                          int32_t factor) {
    // The same limit as in BlendAlphaRun: n may be at most 64.
    constexpr int kRun = 64;
    int32_t hi[3 * kRun], lo[3 * kRun];
    for (int i = 0; i < n; ++i) {
        const int32_t k = a[i] * factor;
        hi[3 * i] = hi[3 * i + 1] = hi[3 * i + 2] = k >> 12;
        lo[3 * i] = lo[3 * i + 1] = lo[3 * i + 2] = k & 4095;
    }
    for (int i = 0; i < 3 * n; ++i) {
        // Both the difference and the base come from under, since out holds nothing usable yet.
        // Apart from that the arithmetic must stay the same as in BlendAlphaRun, or the two blends
        // would no longer agree.
        const int32_t x = s[i] - under[i];
        out[i] = static_cast<BYTE>(under[i] + ((x * hi[i] + 2048 + ((x * lo[i]) >> 12)) >> 12));
    }
}

COMPOSITION_INLINE void BlendAlphaOverBody(BYTE* out, ptrdiff_t outStride, const BYTE* under,
                                           ptrdiff_t underStride, const BYTE* src, ptrdiff_t srcStride,
                                           const BYTE* alpha, ptrdiff_t alphaStride, int width, int rows,
                                           uint32_t factor) {
    constexpr int kRun = 16; // as in BlendAlphaBody
    const int32_t t = static_cast<int32_t>(factor);
    const bool fullStrength = factor == 65793u;
    for (int y = 0; y < rows; ++y) {
        BYTE* o = out + y * outStride;
        const BYTE* u = under + y * underStride;
        const BYTE* s = src + y * srcStride;
        const BYTE* a = alpha + y * alphaStride;
        for (int x = 0; x < width; x += kRun) {
            const int n = width - x < kRun ? width - x : kRun;
            int least = 255, most = 0;
            for (int i = 0; i < n; ++i) {
                least = a[x + i] < least ? a[x + i] : least;
                most = a[x + i] > most ? a[x + i] : most;
            }
            // Where BlendAlphaBody can skip a transparent run, this one has to copy the picture
            // below, because every pixel of out must be written.
            if (most == 0 || t == 0)
                std::memcpy(o + 3 * x, u + 3 * x, static_cast<size_t>(3 * n));
            else if (least == 255 && fullStrength)
                std::memcpy(o + 3 * x, s + 3 * x, static_cast<size_t>(3 * n));
            else
                BlendAlphaOverRun(o + 3 * x, u + 3 * x, s + 3 * x, a + x, n, t);
        }
    }
}

// The table of one unit's forms.
#define COMPOSITION_KERNEL_TABLE(tableName, label)                                                                 \
    void tableName##ScaleLevels(BYTE* b, ptrdiff_t s, int n, int r, int l, int k) {                                \
        ScaleLevelsBody(b, s, n, r, l, k);                                                                         \
    }                                                                                                              \
    void tableName##Mix(BYTE* p, const BYTE* u, ptrdiff_t s, int n, int r, int l) {                                \
        MixWithLevelBody(p, u, s, n, r, l);                                                                        \
    }                                                                                                              \
    void tableName##AntiFlicker(BYTE* b, ptrdiff_t s, int w, int r) {                                              \
        AntiFlickerBody(b, s, w, r);                                                                               \
    }                                                                                                              \
    void tableName##KeyAlpha(BYTE* a, ptrdiff_t as, const BYTE* b, ptrdiff_t s, int w, int r, const TAlphaKey& k) { \
        KeyAlphaBody(a, as, b, s, w, r, k);                                                                        \
    }                                                                                                              \
    void tableName##Shift(BYTE* o, const BYTE* c, const BYTE* p, int n, int f) {                                   \
        ShiftBlendBody(o, c, p, n, f);                                                                             \
    }                                                                                                              \
    void tableName##ShiftAlpha(BYTE* o, BYTE* oa, const BYTE* c, const BYTE* ca, const BYTE* p, const BYTE* pa,    \
                               int n, int f) {                                                                     \
        ShiftBlendAlphaBody(o, oa, c, ca, p, pa, n, f);                                                            \
    }                                                                                                              \
    void tableName##QuarterTurn(BYTE* d, ptrdiff_t ds, const BYTE* s, ptrdiff_t ss, int w, int r, int b, int t) {  \
        QuarterTurnDispatch(d, ds, s, ss, w, r, b, t);                                                             \
    }                                                                                                              \
    void tableName##WarpRow(BYTE* o, const int32_t* x, const int32_t* y, const BYTE* f, int n, const BYTE* s,      \
                            ptrdiff_t ss, int w, int h, int c) {                                                   \
        WarpRowDispatch(o, x, y, f, n, s, ss, w, h, c);                                                            \
    }                                                                                                              \
    void tableName##BlendAlpha(BYTE* d, ptrdiff_t ds, const BYTE* s, ptrdiff_t ss, const BYTE* a, ptrdiff_t as,    \
                               int w, int r, uint32_t t) {                                                         \
        BlendAlphaBody(d, ds, s, ss, a, as, w, r, t);                                                              \
    }                                                                                                              \
    void tableName##BlendAlphaOver(BYTE* o, ptrdiff_t os, const BYTE* u, ptrdiff_t us, const BYTE* s, ptrdiff_t ss, \
                                   const BYTE* a, ptrdiff_t as, int w, int r, uint32_t t) {                        \
        BlendAlphaOverBody(o, os, u, us, s, ss, a, as, w, r, t);                                                   \
    }                                                                                                              \
    const TCompositionKernelTable tableName = {label,                                                             \
                                               tableName##ScaleLevels,                                             \
                                               tableName##Mix,                                                     \
                                               tableName##AntiFlicker,                                             \
                                               tableName##KeyAlpha,                                                \
                                               tableName##Shift,                                                   \
                                               tableName##ShiftAlpha,                                              \
                                               tableName##QuarterTurn,                                             \
                                               tableName##WarpRow,                                                 \
                                               tableName##BlendAlpha,                                              \
                                               tableName##BlendAlphaOver};

} // namespace
