// The dispatchers of the composition kernels: argument checks, then the form of the level the
// program allows.
#include "imaging/CompositionKernels.h"

#include "CompositionKernelsInternal.h"

// Checks the arguments of each composition call and passes it on to one table of kernels.
// Arguments out of range make a call return silently with its output untouched, and the kernel
// bodies count on these checks for their arithmetic to fit. Strides and buffer sizes are not
// checked and remain the caller's duty. ActiveCompositionKernels picks the table by the current
// level and always yields one, whereas the SSE2 and AVX2 getters go by the supported level and
// return null below it.
const TCompositionKernelTable* Sse2CompositionKernels() {
    return SupportedImageKernelLevel() >= TImageKernelLevel::Sse2 ? &imagekernels::Sse2CompositionTable() : nullptr;
}

// Callers must test for null. In a build for anything but x86-64, Avx2CompositionTable itself
// hands back the plain table.
const TCompositionKernelTable* Avx2CompositionKernels() {
    return SupportedImageKernelLevel() >= TImageKernelLevel::Avx2 ? &imagekernels::Avx2CompositionTable() : nullptr;
}

// The level is asked for on each call, so no choice is stored here. Levels without a case of their
// own get the plain forms.
const TCompositionKernelTable& ActiveCompositionKernels() {
    switch (ImageKernelLevel()) {
    case TImageKernelLevel::Avx2:
        return imagekernels::Avx2CompositionTable();
    case TImageKernelLevel::Sse2:
        return imagekernels::Sse2CompositionTable();
    default:
        return PlainCompositionKernels();
    }
}

void ScaleLevelsBytes(BYTE* bits, ptrdiff_t stride, int rowBytes, int rows, int level, int rounding) {
    // With both values at most 255 the scaled sum cannot pass 65280, which still shifts down to a
    // byte.
    if (!bits || rowBytes <= 0 || rows <= 0 || level < 0 || level > 255 || rounding < 0 || rounding > 255)
        return;
    ActiveCompositionKernels().scaleLevels(bits, stride, rowBytes, rows, level, rounding);
}

void MixBytesWithLevel(BYTE* processed, const BYTE* unprocessed, ptrdiff_t stride, int rowBytes, int rows,
                       int level) {
    // 32768 is allowed, as it stands for the whole weight; anything above would make the other
    // weight negative.
    if (!processed || !unprocessed || rowBytes <= 0 || rows <= 0 || level < 0 || level > 32768)
        return;
    ActiveCompositionKernels().mixWithLevel(processed, unprocessed, stride, rowBytes, rows, level);
}

void AntiFlickerLinePairs(BYTE* bits, ptrdiff_t stride, int width, int rows) {
    // A single row has no partner to be smoothed with.
    if (!bits || width <= 0 || rows < 2)
        return;
    ActiveCompositionKernels().antiFlicker(bits, stride, width, rows);
}

// The same formula as in MeasureOf, so thresholds compared with this result match the kernels. The
// division drops the remainder: 10, 10, 11 gives 62 / 3 = 20.
int KeyMeasureBright(int r, int g, int b) {
    return 2 * (r + g + b) / 3;
}
// Mirrors the bright measure: black gives 510 and white 0.
int KeyMeasureDark(int r, int g, int b) {
    return 510 - 2 * (r + g + b) / 3;
}
// Blue's lead over the other two channels: 20, 30, 200 gives 350, and a grey gives 0.
int KeyMeasureBlue(int r, int g, int b) {
    return 2 * b - r - g;
}
int KeyMeasureGreen(int r, int g, int b) {
    return 2 * g - r - b;
}

void GenerateKeyAlpha(BYTE* alpha, ptrdiff_t alphaStride, const BYTE* bits, ptrdiff_t stride, int width, int rows,
                      const TAlphaKey& key) {
    if (!alpha || !bits || width <= 0 || rows <= 0)
        return;
    // The key is copied because low and high are changed for this call only; the kind and the
    // colour limits go through as given.
    TAlphaKey k = key;
    // Thresholds beyond the measures' range (-510..510) ramp the same; keeping them there keeps
    // the fixed-point products inside 32 bits.
    auto clampLimit = [](int32_t v) { return v < -1024 ? -1024 : (v > 1024 ? 1024 : v); };
    k.low = clampLimit(k.low);
    k.high = clampLimit(k.high);
    ActiveCompositionKernels().keyAlpha(alpha, alphaStride, bits, stride, width, rows, k);
}

void ShiftBlendBytes(BYTE* out, const BYTE* cur, const BYTE* prev, int count, int f) {
    // f = 0 and f = 256 are turned away too, so out is not filled with cur or prev at the ends of
    // a shift; the caller has to handle those itself.
    if (!out || !cur || !prev || count <= 0 || f <= 0 || f >= 256)
        return;
    ActiveCompositionKernels().shiftBlend(out, cur, prev, count, f);
}

void ShiftBlendAlphaWeighted24(BYTE* out, BYTE* outAlpha, const BYTE* cur, const BYTE* curAlpha, const BYTE* prev,
                               const BYTE* prevAlpha, int pixels, int f) {
    if (!out || !outAlpha || !cur || !curAlpha || !prev || !prevAlpha || pixels <= 0 || f <= 0 || f >= 256)
        return;
    ActiveCompositionKernels().shiftBlendAlpha(out, outAlpha, cur, curAlpha, prev, prevAlpha, pixels, f);
}

void QuarterTurnMemoryRegion(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride, int width,
                             int rows, int bytesPerPixel, int turn) {
    // QuarterTurnBody treats every turn but 1 and 2 as 3, and its dispatcher every size but 1 as
    // three bytes, so other values have to stop here.
    if (!dst || !src || width <= 0 || rows <= 0 || (bytesPerPixel != 1 && bytesPerPixel != 3) || turn < 1 ||
        turn > 3)
        return;
    ActiveCompositionKernels().quarterTurn(dst, dstStride, src, srcStride, width, rows, bytesPerPixel, turn);
}

void WarpSampleRow(BYTE* out, const int32_t* xs, const int32_t* ys, const BYTE* flags, int pixels, const BYTE* src,
                   ptrdiff_t srcStride, int width, int height, int channels) {
    // An empty source is refused because the clamping in WarpRowBody needs at least one pixel to
    // fall back on.
    if (!out || !xs || !ys || !flags || !src || pixels <= 0 || width <= 0 || height <= 0 ||
        (channels != 1 && channels != 3 && channels != 4))
        return;
    ActiveCompositionKernels().warpRow(out, xs, ys, flags, pixels, src, srcStride, width, height, channels);
}

void BlendThroughAlpha24(BYTE* dst, ptrdiff_t dstStride, const BYTE* src, ptrdiff_t srcStride, const BYTE* alpha,
                         ptrdiff_t alphaStride, int width, int rows, uint32_t factor) {
    // 65793 is the largest factor whose product with alpha 255 stays below 2^24, the weight the
    // blend is built for. A factor of 0 passes and leaves dst as it is.
    if (!dst || !src || !alpha || width <= 0 || rows <= 0 || factor > 65793u)
        return;
    ActiveCompositionKernels().blendAlpha(dst, dstStride, src, srcStride, alpha, alphaStride, width, rows, factor);
}

void BlendThroughAlphaOver24(BYTE* out, ptrdiff_t outStride, const BYTE* under, ptrdiff_t underStride,
                             const BYTE* src, ptrdiff_t srcStride, const BYTE* alpha, ptrdiff_t alphaStride,
                             int width, int rows, uint32_t factor) {
    // The limits are those of BlendThroughAlpha24, but here a factor of 0 still does work: it
    // copies under to out.
    if (!out || !under || !src || !alpha || width <= 0 || rows <= 0 || factor > 65793u)
        return;
    ActiveCompositionKernels().blendAlphaOver(out, outStride, under, underStride, src, srcStride, alpha,
                                              alphaStride, width, rows, factor);
}
