// Sub-pixel moves: the region goes to the whole-pixel position and is shifted by the rest of a
// pixel with a two-tap filter. Where the filter reaches past the source bitmap, the destination's
// own pixel takes its place, so the picture's outer edges blend with what lies below.
#include "video/SmoothMoves.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const char kUnit[] = "Video4";

int64_t StrideOf(int32_t width, int32_t bitCount) {
    return ((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4;
}

bool Is24(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 24 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}
bool Is8(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 8 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}

// A bitmap seen in picture coordinates (y downwards), bottom-up or top-down.
struct Plane {
    BYTE* bits = nullptr;
    int64_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes = 0; // per pixel
    bool bottomUp = true;

    Plane() = default;
    Plane(const BITMAPINFOHEADER* h, const BYTE* b)
        : bits(const_cast<BYTE*>(b)), stride(StrideOf(h->biWidth, h->biBitCount)), width(h->biWidth),
          height(h->biHeight < 0 ? -h->biHeight : h->biHeight), bytes(h->biBitCount / 8),
          bottomUp(h->biHeight > 0) {}
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    BYTE* At(int64_t x, int64_t y) const {
        return bits + (bottomUp ? height - 1 - y : y) * stride + x * bytes;
    }
};

} // namespace

namespace {

enum class MoveKind { Colour, Byte, PlainAlpha };

// The span move along one direction. Horizontal: destination columns I..I+w on the rows
// fixed..fixed+h-1; vertical: destination lines I..I+h on the columns fixed..fixed+w-1.
void MoveSpan(MoveKind kind, const Plane& dst, const Plane& dstAlpha, const Plane& src, const Plane& srcAlpha,
              bool horizontal, int64_t I, int64_t fixed, const RECT& srcRect, int32_t f) {
    const int64_t w = int64_t{srcRect.right} - srcRect.left, h = int64_t{srcRect.bottom} - srcRect.top;
    if (w <= 0 || h <= 0)
        return;
    const int64_t along = horizontal ? w : h, cross = horizontal ? h : w;
    const uint32_t F = static_cast<uint32_t>(f) * 65536u / 255u,
                   G = static_cast<uint32_t>(256 - f) * 65536u / 255u;
    const int32_t bytes = kind == MoveKind::Byte ? 1 : 3;
    const int64_t dAlongLen = horizontal ? dst.width : dst.height,
                  dCrossLen = horizontal ? dst.height : dst.width;
    const int64_t kFirst = std::max<int64_t>(0, -I), kLast = std::min<int64_t>(along, dAlongLen - 1 - I);
    const int64_t cFirst = std::max<int64_t>(0, -fixed),
                  cLast = std::min<int64_t>(cross - 1, dCrossLen - 1 - fixed);
    for (int64_t c = cFirst; c <= cLast; ++c) {
        for (int64_t k = kFirst; k <= kLast; ++k) {
            const int64_t dx = horizontal ? I + k : fixed + c, dy = horizontal ? fixed + c : I + k;
            const int64_t sx0 = horizontal ? srcRect.left + k : srcRect.left + c;
            const int64_t sy0 = horizontal ? srcRect.top + c : srcRect.top + k;
            const int64_t sx1 = horizontal ? sx0 - 1 : sx0, sy1 = horizontal ? sy0 : sy0 - 1;
            const bool in0 = src.Inside(sx0, sy0), in1 = src.Inside(sx1, sy1);
            BYTE* d = dst.At(dx, dy);
            const BYTE* p0 = in0 ? src.At(sx0, sy0) : d;
            const BYTE* p1 = in1 ? src.At(sx1, sy1) : d;
            if (kind != MoveKind::PlainAlpha) {
                BYTE v0[3], v1[3];
                std::memcpy(v0, p0, static_cast<size_t>(bytes));
                std::memcpy(v1, p1, static_cast<size_t>(bytes));
                for (int i = 0; i < bytes; ++i)
                    d[i] = static_cast<BYTE>((v0[i] * (256 - f) + v1[i] * f) >> 8);
                continue;
            }
            BYTE* da = dstAlpha.At(dx, dy);
            const uint32_t a0 = in0 ? *srcAlpha.At(sx0, sy0) : *da;
            const uint32_t a1 = in1 ? *srcAlpha.At(sx1, sy1) : *da;
            BYTE v0[3], v1[3];
            std::memcpy(v0, p0, 3);
            std::memcpy(v1, p1, 3);
            for (int i = 0; i < 3; ++i)
                d[i] = static_cast<BYTE>((uint64_t{v1[i]} * a1 * F + uint64_t{v0[i]} * a0 * G) >> 24);
            *da =
                static_cast<BYTE>((a1 * static_cast<uint32_t>(f) + a0 * static_cast<uint32_t>(256 - f)) >> 8);
        }
    }
}

struct MoveArgs {
    const BITMAPINFOHEADER* dstHeader;
    BYTE* dstBits;
    const BITMAPINFOHEADER* dstAlphaHeader;
    BYTE* dstAlphaBits;
    const BITMAPINFOHEADER* srcHeader;
    const BYTE* srcBits;
    const BITMAPINFOHEADER* srcAlphaHeader;
    const BYTE* srcAlphaBits;
};

// The integer part and the fraction in 1/256 of the moving coordinate; false when it cannot be
// used (not finite or far outside any picture).
bool SplitCoordinate(double v, bool horizontal, int64_t* whole, int32_t* f) {
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    const double i = std::floor(v + 1e-6);
    *whole = static_cast<int64_t>(i);
    *f = horizontal ? RoundToInt((v - i) * 256.0, 0.5) : 256 - RoundToInt((1.0 - (v - i)) * 256.0, 0.5);
    return true;
}

HRESULT SmoothMove(const char* name, int line, MoveKind alphaKind, const MoveArgs& a, bool horizontal,
                   double at, int64_t fixed, const RECT* srcRect) {
    if (!srcRect)
        return E_INVALIDARG;
    if (!Is24(a.dstHeader) || !a.dstBits || !Is24(a.srcHeader) || !a.srcBits)
        return E_INVALIDARG;
    const int present = (a.dstAlphaHeader != nullptr) + (a.dstAlphaBits != nullptr) +
                        (a.srcAlphaHeader != nullptr) + (a.srcAlphaBits != nullptr);
    bool alpha = present == 4;
    if (present != 0 && present != 4) {
        TraceLog("%s(%ld) %s WARNING: src or dest alpha channel missing\n", kUnit, int32_t(line), name);
    } else if (alpha && (!Is8(a.dstAlphaHeader) || !Is8(a.srcAlphaHeader) ||
                         a.dstAlphaHeader->biWidth != a.dstHeader->biWidth ||
                         a.dstAlphaHeader->biHeight != a.dstHeader->biHeight ||
                         a.srcAlphaHeader->biWidth != a.srcHeader->biWidth ||
                         a.srcAlphaHeader->biHeight != a.srcHeader->biHeight)) {
        TraceLog("%s(%ld) %s WARNING: src or dest alpha channel missing\n", kUnit, int32_t(line), name);
        alpha = false;
    }
    int64_t whole = 0;
    int32_t f = 0;
    if (!SplitCoordinate(at, horizontal, &whole, &f))
        return E_INVALIDARG;
    if (f <= 0 || f >= 256)
        return SMOOTHMOVE_E_WHOLE_PIXEL;
    const Plane dst(a.dstHeader, a.dstBits), src(a.srcHeader, a.srcBits);
    if (!alpha) {
        MoveSpan(MoveKind::Colour, dst, Plane(), src, Plane(), horizontal, whole, fixed, *srcRect, f);
        return S_OK;
    }
    const Plane dstAlpha(a.dstAlphaHeader, a.dstAlphaBits), srcAlpha(a.srcAlphaHeader, a.srcAlphaBits);
    if (alphaKind == MoveKind::PlainAlpha) {
        MoveSpan(MoveKind::PlainAlpha, dst, dstAlpha, src, srcAlpha, horizontal, whole, fixed, *srcRect, f);
    } else {
        MoveSpan(MoveKind::Colour, dst, Plane(), src, Plane(), horizontal, whole, fixed, *srcRect, f);
        MoveSpan(MoveKind::Byte, dstAlpha, Plane(), srcAlpha, Plane(), horizontal, whole, fixed, *srcRect, f);
    }
    return SMOOTHMOVE_S_ALPHA;
}

} // namespace

#define MOVE_ARGS                                                                                            \
    { dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, srcHeader, srcBits, srcAlphaHeader, srcAlphaBits }

HRESULT SmoothMoveBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                              BYTE* dstAlphaBits, double x, int y, const BITMAPINFOHEADER* srcHeader,
                              const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader,
                              const BYTE* srcAlphaBits, const RECT* srcRect) {
    return SmoothMove("SmoothMoveBitmapHoriz", __LINE__, MoveKind::PlainAlpha, MOVE_ARGS, true, x, y,
                      srcRect);
}

HRESULT SmoothMoveBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                             BYTE* dstAlphaBits, int x, double y, const BITMAPINFOHEADER* srcHeader,
                             const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader,
                             const BYTE* srcAlphaBits, const RECT* srcRect) {
    return SmoothMove("SmoothMoveBitmapVert", __LINE__, MoveKind::PlainAlpha, MOVE_ARGS, false, y, x,
                      srcRect);
}

HRESULT SmoothMovePremultipliedBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                           BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, double x,
                                           int y, const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                           const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                           const RECT* srcRect) {
    return SmoothMove("SmoothMovePremultipliedBitmapHoriz", __LINE__, MoveKind::Byte, MOVE_ARGS, true, x, y,
                      srcRect);
}

HRESULT SmoothMovePremultipliedBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                          BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, int x,
                                          double y, const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                          const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                          const RECT* srcRect) {
    return SmoothMove("SmoothMovePremultipliedBitmapVert", __LINE__, MoveKind::Byte, MOVE_ARGS, false, y, x,
                      srcRect);
}

#undef MOVE_ARGS

HRESULT SmoothMoveRGBHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, double x, int y,
                           const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect) {
    return SmoothMove("SmoothMoveRGBHoriz", __LINE__, MoveKind::Colour,
                      {dstHeader, dstBits, nullptr, nullptr, srcHeader, srcBits, nullptr, nullptr}, true, x,
                      y, srcRect);
}

HRESULT SmoothMoveRGBVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, int x, double y,
                          const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect) {
    return SmoothMove("SmoothMoveRGBVert", __LINE__, MoveKind::Colour,
                      {dstHeader, dstBits, nullptr, nullptr, srcHeader, srcBits, nullptr, nullptr}, false, y,
                      x, srcRect);
}
