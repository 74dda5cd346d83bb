// The plain forms: the reference results of every image kernel.
#include "ImageKernelBodies.h"
#include "ImageKernelsInternal.h"

namespace {

// Computes every kernel with the same row and span routines that finish the rows in the vector
// drivers, here started at index 0 so that they cover the full width. Each function only works out
// row addresses, flips and chroma pairing, and leaves the pixel arithmetic to the shared bodies.
// The functions are gathered in one constant table, which Sse2Table also returns when the build is
// not for x86-64. A change to row order or rounding up here has to be matched in the drivers.
void PlainEchoBlend24(BYTE* dst, const BYTE* src, int alpha, int width, int height) {
    EchoBlendSpan(dst, src, ClampAlpha(alpha), EchoSpanBytes(width, height));
}

void PlainMaskAddBytes(BYTE* bytes, int count, BYTE mask, BYTE offset) {
    // A count of zero or less becomes an empty span.
    MaskAddSpan(bytes, static_cast<size_t>(KMax(count, 0)), mask, offset);
}

void PlainSignMaskBytes(BYTE* bytes, int count) {
    SignMaskSpan(bytes, static_cast<size_t>(KMax(count, 0)));
}

void PlainRotateLeft(BYTE* image, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
        RotateLeftRow(image + static_cast<ptrdiff_t>(y) * stride, width);
}

void PlainRotateRight(BYTE* image, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
        RotateRightRow(image + static_cast<ptrdiff_t>(y) * stride, width);
}

void PlainMaskChannels(BYTE* image, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
        MaskChannelsRow(image + static_cast<ptrdiff_t>(y) * stride, width);
}

void PlainSmooth(const BYTE* src, BYTE* dst, int stride, int width, int height, int strength, int radius) {
    SmoothInteriorBody(src, dst, stride, width, height, strength, radius);
}

void PlainAreaDownscale(const BYTE* const* srcRows, int sw, int sh, BYTE* const* dstRows, int dw, int dh,
                        BYTE* temp) {
    // Leaves out the last argument, where the drivers pass the policy's row routine.
    AreaDownscaleBody(srcRows, sw, sh, dstRows, dw, dh, temp);
}

void PlainRgb24ToYuy2(BYTE* out, const BYTE* src, int outStride, int srcStride, int width, int height) {
    // The source is read bottom row first, and width / 2 drops an odd last column.
    for (int y = 0; y < height; ++y)
        Rgb24RowToYuy2(src + static_cast<ptrdiff_t>(height - 1 - y) * srcStride,
                       out + static_cast<ptrdiff_t>(y) * outStride, 0, width / 2);
}

void PlainRgb24ToYv12(BYTE* yPlane, BYTE* uPlane, BYTE* vPlane, const BYTE* src, int width, int height,
                      int yStride) {
    const ptrdiff_t srcStride = static_cast<ptrdiff_t>(width) * 3;
    const int chromaStride = yStride / 2;
    // Luma covers the full width and every row, including an odd last column or row.
    for (int y = 0; y < height; ++y)
        Yv12LumaRow(src + (height - 1 - y) * srcStride, yPlane + static_cast<ptrdiff_t>(y) * yStride, 0,
                    width);
    // Pairs are counted from the bottom of the source: with height 6, j = 0 averages rows 5 and 4,
    // and j = 2 rows 1 and 0. An odd last row adds nothing to the chroma.
    for (int j = 0; j < height / 2; ++j)
        Yv12ChromaRow(src + (height - 1 - 2 * j) * srcStride, src + (height - 2 - 2 * j) * srcStride,
                      uPlane + static_cast<ptrdiff_t>(j) * chromaStride,
                      vPlane + static_cast<ptrdiff_t>(j) * chromaStride, 0, width / 2);
}

void PlainYuy2ToYv12(const BYTE* src, int srcRowBytes, int srcStride, BYTE* yPlane, BYTE* uPlane,
                     BYTE* vPlane, int yStride, int chromaStride, int height) {
    // YUY2 takes two bytes per pixel, so 1280 row bytes are 640 pixels.
    const int width = srcRowBytes / 2;
    for (int y = 0; y < height; ++y)
        Yuy2LumaRow(src + static_cast<ptrdiff_t>(y) * srcStride, yPlane + static_cast<ptrdiff_t>(y) * yStride,
                    0, width);
    for (int j = 0; j < height / 2; ++j)
        Yuy2ChromaRow(src + static_cast<ptrdiff_t>(2 * j) * srcStride,
                      src + static_cast<ptrdiff_t>(2 * j + 1) * srcStride,
                      uPlane + static_cast<ptrdiff_t>(j) * chromaStride,
                      vPlane + static_cast<ptrdiff_t>(j) * chromaStride, 0, width / 2);
}

void PlainYv12ToYuy2(const BYTE* yPlane, const BYTE* uPlane, const BYTE* vPlane, BYTE* out, int width,
                     int height, int yStride, int chromaStride, int outStride) {
    // y / 2 repeats each chroma row for two output rows, without interpolating between them.
    for (int y = 0; y < height; ++y)
        Yv12RowToYuy2(yPlane + static_cast<ptrdiff_t>(y) * yStride,
                      uPlane + static_cast<ptrdiff_t>(y / 2) * chromaStride,
                      vPlane + static_cast<ptrdiff_t>(y / 2) * chromaStride,
                      out + static_cast<ptrdiff_t>(y) * outStride, 0, width / 2);
}

// Filled by position, so the order must follow the fields of TImageKernelTable and agree with
// MakeKernelTable.
const TImageKernelTable kPlain = {
    "plain",          PlainEchoBlend24,  PlainMaskAddBytes, PlainSignMaskBytes, PlainRotateLeft,
    PlainRotateRight, PlainMaskChannels, PlainSmooth,       PlainAreaDownscale, PlainRgb24ToYuy2,
    PlainRgb24ToYv12, PlainYuy2ToYv12,   PlainYv12ToYuy2};

} // namespace

const TImageKernelTable& PlainImageKernels() {
    return kPlain;
}
