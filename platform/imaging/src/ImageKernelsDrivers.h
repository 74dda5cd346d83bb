// Whole-image drivers of the processor-specific forms: the vector rows of policy R do the bulk,
// the plain rows finish every row. Internal; compiled in each form's unit for its instruction set.
#pragma once

namespace {

// Runs each kernel over a whole image or byte span in two parts: a vector routine covers as much
// as its step size allows and returns how far it got, and the plain routine continues from there
// to the end. Echo blend, byte masking and the RGB conversions take their vector part from policy
// R, while rotation, channel masking and the YUY2/YV12 repacking call the 128-bit rows directly.
// MakeKernelTable instantiates the whole set for one policy, so a new policy must supply each R
// member named in these bodies.
template <class R> void DrvEchoBlend24(BYTE* dst, const BYTE* src, int alpha, int width, int height) {
    // Clamped once up front, so the vector part and the plain tail blend with the same weight.
    alpha = ClampAlpha(alpha);
    const size_t count = EchoSpanBytes(width, height);
    const size_t done = R::EchoBlend(dst, src, alpha, count);
    EchoBlendSpan(dst + done, src + done, alpha, count - done);
}

template <class R> void DrvMaskAddBytes(BYTE* bytes, int count, BYTE mask, BYTE offset) {
    // A negative count becomes 0 here; cast straight to size_t it would turn into a huge length.
    const size_t n = static_cast<size_t>(KMax(count, 0));
    const size_t done = R::MaskAdd(bytes, n, mask, offset);
    // With 16-byte steps, 37 bytes give done = 32 and leave 5 for the plain loop.
    MaskAddSpan(bytes + done, n - done, mask, offset);
}

template <class R> void DrvSignMaskBytes(BYTE* bytes, int count) {
    const size_t n = static_cast<size_t>(KMax(count, 0));
    const size_t done = R::SignMask(bytes, n);
    SignMaskSpan(bytes + done, n - done);
}

template <class R> void DrvRotateLeft(BYTE* image, int stride, int width, int height) {
    // The masks depend only on byte positions, so one set serves all rows.
    const TGroupMasks g = MakeGroupMasks();
    for (int y = 0; y < height; ++y) {
        // Widening y before the multiplication keeps large offsets out of int overflow and lets a
        // negative stride step backwards.
        BYTE* row = image + static_cast<ptrdiff_t>(y) * stride;
        const int done = RotateLeftRowSse2(row, width, g);
        // done counts pixels, hence the factor 3: at width 21 the vector row does 16 and the plain
        // row takes 5 pixels from byte 48.
        RotateLeftRow(row + 3 * done, width - done);
    }
}

template <class R> void DrvRotateRight(BYTE* image, int stride, int width, int height) {
    const TGroupMasks g = MakeGroupMasks();
    for (int y = 0; y < height; ++y) {
        BYTE* row = image + static_cast<ptrdiff_t>(y) * stride;
        const int done = RotateRightRowSse2(row, width, g);
        RotateRightRow(row + 3 * done, width - done);
    }
}

template <class R> void DrvMaskChannels(BYTE* image, int stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        BYTE* row = image + static_cast<ptrdiff_t>(y) * stride;
        const int done = MaskChannelsRowSse2(row, width);
        MaskChannelsRow(row + 3 * done, width - done);
    }
}

template <class R>
void DrvSmooth(const BYTE* src, BYTE* dst, int stride, int width, int height, int strength, int radius) {
    SmoothInteriorBody(src, dst, stride, width, height, strength, radius);
}

template <class R>
void DrvAreaDownscale(const BYTE* const* srcRows, int sw, int sh, BYTE* const* dstRows, int dw, int dh,
                      BYTE* temp) {
    // R::AreaAcross may be null, as in TSse2Rows, so it must not be called without a check.
    AreaDownscaleBody(srcRows, sw, sh, dstRows, dw, dh, temp, R::AreaAcross);
}

template <class R>
void DrvRgb24ToYuy2(BYTE* out, const BYTE* src, int outStride, int srcStride, int width, int height) {
    // Two pixels share one U and V, so an odd last column is not converted: width 23 gives 11
    // pairs.
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        // Flips the image vertically: with height 4, output row 0 reads source row 3.
        const BYTE* s = src + static_cast<ptrdiff_t>(height - 1 - y) * srcStride;
        BYTE* o = out + static_cast<ptrdiff_t>(y) * outStride;
        // The inner call runs first and its result is the start index of the plain row. With 11
        // pairs and steps of 4 it returns 8, leaving pairs 8 to 10.
        Rgb24RowToYuy2(s, o, R::Rgb24ToYuy2(s, o, pairs), pairs);
    }
}

template <class R>
void DrvRgb24ToYv12(BYTE* yPlane, BYTE* uPlane, BYTE* vPlane, const BYTE* src, int width, int height,
                    int yStride) {
    // Source rows are taken as tightly packed, without padding at the row end.
    const ptrdiff_t srcStride = static_cast<ptrdiff_t>(width) * 3;
    const int chromaStride = yStride / 2;
    const int blocks = width / 2;
    // Row pairs in one pass: both rows' luma and their chroma from the same loads.
    for (int j = 0; j < height / 2; ++j) {
        const BYTE* top = src + (height - 1 - 2 * j) * srcStride;
        const BYTE* bottom = src + (height - 2 - 2 * j) * srcStride;
        BYTE* yTop = yPlane + static_cast<ptrdiff_t>(2 * j) * yStride;
        BYTE* yBottom = yTop + yStride;
        BYTE* u = uPlane + static_cast<ptrdiff_t>(j) * chromaStride;
        BYTE* v = vPlane + static_cast<ptrdiff_t>(j) * chromaStride;
        // done must be finished in both luma rows and in the chroma, and be even, because done / 2
        // becomes the first chroma block of the plain tail.
        const int done = R::Yv12Pair(top, bottom, yTop, yBottom, u, v, width);
        Yv12LumaRow(top, yTop, done, width);
        Yv12LumaRow(bottom, yBottom, done, width);
        Yv12ChromaRow(top, bottom, u, v, done / 2, blocks);
    }
    // An odd height leaves one luma row without a partner, and it gets no chroma of its own. With
    // height 5 the pairs consume source rows 4 to 1, so source row 0 fills luma row 4.
    if (height % 2) {
        const BYTE* s = src;
        BYTE* o = yPlane + static_cast<ptrdiff_t>(height - 1) * yStride;
        Yv12LumaRow(s, o, R::Yv12Luma(s, o, width), width);
    }
}

template <class R>
void DrvYuy2ToYv12(const BYTE* src, int srcRowBytes, int srcStride, BYTE* yPlane, BYTE* uPlane, BYTE* vPlane,
                   int yStride, int chromaStride, int height) {
    const int width = srcRowBytes / 2;
    for (int y = 0; y < height; ++y) {
        const BYTE* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        BYTE* o = yPlane + static_cast<ptrdiff_t>(y) * yStride;
        Yuy2LumaRow(s, o, Yuy2LumaRowSse2(s, o, width), width);
    }
    const int pairs = width / 2;
    // Chroma needs two source rows at a time, so it runs as a second pass; an odd last row
    // contributes luma only.
    for (int j = 0; j < height / 2; ++j) {
        const BYTE* r0 = src + static_cast<ptrdiff_t>(2 * j) * srcStride;
        const BYTE* r1 = r0 + srcStride;
        BYTE* u = uPlane + static_cast<ptrdiff_t>(j) * chromaStride;
        BYTE* v = vPlane + static_cast<ptrdiff_t>(j) * chromaStride;
        Yuy2ChromaRow(r0, r1, u, v, Yuy2ChromaRowSse2(r0, r1, u, v, pairs), pairs);
    }
}

template <class R>
void DrvYv12ToYuy2(const BYTE* yPlane, const BYTE* uPlane, const BYTE* vPlane, BYTE* out, int width,
                   int height, int yStride, int chromaStride, int outStride) {
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        const BYTE* yy = yPlane + static_cast<ptrdiff_t>(y) * yStride;
        // Two output rows share each chroma row. At height 5 the last row reads chroma row 2, so
        // the planes must hold (height + 1) / 2 rows.
        const BYTE* u = uPlane + static_cast<ptrdiff_t>(y / 2) * chromaStride;
        const BYTE* v = vPlane + static_cast<ptrdiff_t>(y / 2) * chromaStride;
        BYTE* o = out + static_cast<ptrdiff_t>(y) * outStride;
        Yv12RowToYuy2(yy, u, v, o, Yv12RowToYuy2Sse2(yy, u, v, o, pairs), pairs);
    }
}

template <class R> TImageKernelTable MakeKernelTable(const char* name) {
    // The entries are matched to the table's fields by position. The two rotations and the channel
    // mask have the same signature, so swapping them would compile without complaint.
    return {name,
            DrvEchoBlend24<R>,
            DrvMaskAddBytes<R>,
            DrvSignMaskBytes<R>,
            DrvRotateLeft<R>,
            DrvRotateRight<R>,
            DrvMaskChannels<R>,
            DrvSmooth<R>,
            DrvAreaDownscale<R>,
            DrvRgb24ToYuy2<R>,
            DrvRgb24ToYv12<R>,
            DrvYuy2ToYv12<R>,
            DrvYv12ToYuy2<R>};
}

} // namespace
