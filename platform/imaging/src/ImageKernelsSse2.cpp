// The SSE2 forms (SSE2 is part of every x86-64 processor; the gate still follows the features).
#include "ImageKernelBodies.h"
#include "ImageKernelsInternal.h"

#if defined(__x86_64__)

#pragma GCC optimize("O3")

#include "ImageKernelsSse2Rows.h"
#include "ImageKernelsDrivers.h"

namespace {

struct TSse2Rows {
    static size_t EchoBlend(BYTE* d, const BYTE* s, int alpha, size_t n) {
        return EchoBlendSse2(d, s, alpha, n);
    }
    static size_t MaskAdd(BYTE* b, size_t n, BYTE mask, BYTE offset) {
        return MaskAddSse2(b, n, mask, offset);
    }
    static size_t SignMask(BYTE* b, size_t n) { return SignMaskSse2(b, n); }
    static int Rgb24ToYuy2(const BYTE* s, BYTE* o, int pairs) { return Rgb24RowToYuy2Sse2(s, o, pairs); }
    static int Yv12Luma(const BYTE* s, BYTE* y, int width) { return Yv12LumaRowSse2(s, y, width); }
    // Area averaging across stays with the plain loop.
    static constexpr TAreaAcrossRows AreaAcross = nullptr;
    // Pixels done of both rows (a multiple of 8).
    static int Yv12Pair(const BYTE* top, const BYTE* bottom, BYTE* yTop, BYTE* yBottom, BYTE* u, BYTE* v,
                        int width) {
        const int a = Yv12LumaRowSse2(top, yTop, width);
        const int b = Yv12LumaRowSse2(bottom, yBottom, width);
        const int c = 2 * Yv12ChromaRowSse2(top, bottom, u, v, width / 2);
        return KMin(KMin(a, b), c);
    }
};

} // namespace

const TImageKernelTable& imagekernels::Sse2Table() {
    static const TImageKernelTable table = MakeKernelTable<TSse2Rows>("sse2");
    return table;
}

#else

const TImageKernelTable& imagekernels::Sse2Table() {
    return PlainImageKernels();
}

#endif
