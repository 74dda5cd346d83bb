// Per-pixel kernels of the video engine's composition: level scaling, the mix of a processed
// frame with its unprocessed copy, the line-pair anti-flicker filter, key alpha generation, the
// two-tap sub-pixel shift of the smooth moves, quarter turns of pixel regions and the bilinear
// sampling rows of the warps.
//
// Each kernel has a plain form that defines its result and SSE2/AVX2 forms that give exactly the
// same bytes; the dispatchers pick the form by the level the program allows (SetImageKernelLevel,
// set from the processor features). The dispatchers check their pointers and sizes and do nothing
// for empty or null input. Rows are given by a pointer to the first row in memory and a stride in
// bytes (negative strides are allowed), so bottom-up and top-down pictures take the same kernels.
#pragma once

#include "imaging/ImageKernels.h"

#include <cstddef>
#include <cstdint>

// b = (level * b + rounding) >> 8 over rows x rowBytes bytes; level 0..255, rounding 0..255.
void ScaleLevelsBytes(BYTE* bits, ptrdiff_t stride, int rowBytes, int rows, int level, int rounding);

// processed = (unprocessed * (32768 - level) + processed * level) >> 15 over rows x rowBytes
// bytes, level 0..32768.
void MixBytesWithLevel(BYTE* processed, const BYTE* unprocessed, ptrdiff_t stride, int rowBytes, int rows,
                       int level);

// The anti-flicker filter of 24-bit lines: each pair of memory rows (0 and 1, 2 and 3, ...) is
// pulled together by the difference of its pixels: d = min((|dB| + |dG| + |dR|) * 128 / 256, 127),
// a' = (b * d + a * (256 - d)) >> 8 and b' = (b * (256 - d) + a * d) >> 8 (a upper, b lower), so
// identical lines stay as they are.
void AntiFlickerLinePairs(BYTE* bits, ptrdiff_t stride, int width, int rows);

// The key kinds of GenerateKeyAlpha.
enum class TAlphaKeyKind : int32_t {
    Bright,     // measure 2 (R + G + B) / 3
    Dark,       // measure 510 - 2 (R + G + B) / 3
    Blue,       // measure 2 B - R - G
    Green,      // measure 2 G - R - B
    ColorRange, // 0 inside all three ranges widened by 5, else 255
    Opaque      // 255
};

struct TAlphaKey {
    TAlphaKeyKind kind;
    // Luminance and screen keys: alpha 255 for measure <= low, 0 above high, a linear ramp
    // between (low and high on the 0..510 scale; high <= low gives no ramp).
    int32_t low, high;
    // The colour-range key: red low, red high, blue low, blue high, green low, green high.
    int32_t limits[6];
};

// Key measures of one pixel (0..255 channels), integer arithmetic truncating.
int KeyMeasureBright(int r, int g, int b);
int KeyMeasureDark(int r, int g, int b);
int KeyMeasureBlue(int r, int g, int b);
int KeyMeasureGreen(int r, int g, int b);

// Alpha of width x rows pixels: alpha row i (alpha + i * alphaStride) from picture row i
// (bits + i * stride, 24-bit B, G, R).
void GenerateKeyAlpha(BYTE* alpha, ptrdiff_t alphaStride, const BYTE* bits, ptrdiff_t stride, int width, int rows,
                      const TAlphaKey& key);

// Two-tap shift by f/256 of a pixel (0 < f < 256): out[i] = (cur[i] * (256 - f) + prev[i] * f) >> 8
// over count bytes. out may be cur or prev.
void ShiftBlendBytes(BYTE* out, const BYTE* cur, const BYTE* prev, int count, int f);
// The same shift for 24-bit pixels with their alpha, colours weighted by alpha (the result is
// premultiplied): colour = (prev * prevAlpha * F + cur * curAlpha * G) >> 24 with
// F = f * 65536 / 255, G = (256 - f) * 65536 / 255, alpha = (prevAlpha * f + curAlpha * (256 - f)) >> 8.
void ShiftBlendAlphaWeighted24(BYTE* out, BYTE* outAlpha, const BYTE* cur, const BYTE* curAlpha, const BYTE* prev,
                               const BYTE* prevAlpha, int pixels, int f);

// Quarter turns of a region of bytesPerPixel (1 or 3) byte pixels. Rows are taken in the order
// the pointers and strides give (row 0 at src, row 1 at src + srcStride, ...), the source region
// is width x rows pixels, and with (x, y) counted that way:
// turn 1 (a quarter clockwise): rows x width pixels, dst(x, y) = src(y, rows - 1 - x);
// turn 2 (a half turn):         width x rows pixels, dst(x, y) = src(width - 1 - x, rows - 1 - y);
// turn 3 (a quarter counter-clockwise): rows x width pixels, dst(x, y) = src(width - 1 - y, x).
void QuarterTurnMemoryRegion(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride, int width,
                             int rows, int bytesPerPixel, int turn);

// One destination row of a bilinear warp: for pixel i the source point (xs[i], ys[i]) in 16.16
// fixed point (memory rows of src); pixels whose flag is 0 are left as they are, flag 255 takes
// the sample, values between mix the sample over the destination by flag / 255 (smooth edges).
// Samples read src (width x height pixels of channels bytes, 1, 3 or 4) and clamp to the last
// row and column.
void WarpSampleRow(BYTE* out, const int32_t* xs, const int32_t* ys, const BYTE* flags, int pixels, const BYTE* src,
                   ptrdiff_t srcStride, int width, int height, int channels);

// The straight blend of 24-bit pixels through an 8-bit alpha plane, rounded to nearest: for the
// pixel with alpha a, K = a * factor, and each of its bytes d = (s * K + d * (2^24 - K) + 2^23) >> 24.
// factor is the scale of a volume, at most 65793 (floor(256 * 65536 / 255)), so K stays below 2^24
// and alpha 255 at that factor gives d = s. width x rows pixels; alpha row i at alpha + i * alphaStride.
void BlendThroughAlpha24(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride, const BYTE* alpha,
                         ptrdiff_t alphaStride, int width, int rows, uint32_t factor);
// The same blend of src over the picture under, written to out (not overlapping under): out holds
// exactly what copying under to out and BlendThroughAlpha24 there would leave.
void BlendThroughAlphaOver24(BYTE* out, ptrdiff_t outStride, const BYTE* under, ptrdiff_t underStride,
                             const BYTE* src, ptrdiff_t srcStride, const BYTE* alpha, ptrdiff_t alphaStride,
                             int width, int rows, uint32_t factor);

// The forms behind the dispatchers, for the tests that compare them.
struct TCompositionKernelTable {
    const char* name;
    void (*scaleLevels)(BYTE*, ptrdiff_t, int, int, int, int);
    void (*mixWithLevel)(BYTE*, const BYTE*, ptrdiff_t, int, int, int);
    void (*antiFlicker)(BYTE*, ptrdiff_t, int, int);
    void (*keyAlpha)(BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, int, int, const TAlphaKey&);
    void (*shiftBlend)(BYTE*, const BYTE*, const BYTE*, int, int);
    void (*shiftBlendAlpha)(BYTE*, BYTE*, const BYTE*, const BYTE*, const BYTE*, const BYTE*, int, int);
    void (*quarterTurn)(BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, int, int, int, int);
    void (*warpRow)(BYTE*, const int32_t*, const int32_t*, const BYTE*, int, const BYTE*, ptrdiff_t, int, int, int);
    void (*blendAlpha)(BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, int, int, uint32_t);
    void (*blendAlphaOver)(BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, const BYTE*, ptrdiff_t, const BYTE*,
                           ptrdiff_t, int, int, uint32_t);
};

const TCompositionKernelTable& PlainCompositionKernels();
// Null when the processor lacks the instruction set.
const TCompositionKernelTable* Sse2CompositionKernels();
const TCompositionKernelTable* Avx2CompositionKernels();
// The table the dispatchers use now (ImageKernelLevel).
const TCompositionKernelTable& ActiveCompositionKernels();
