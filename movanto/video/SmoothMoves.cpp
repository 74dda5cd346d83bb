// Sub-pixel moves: the region copied to its whole-pixel place and shifted by the rest of a
// pixel with a two-tap filter. The per-pixel loops are the composition kernels.
#include "video/SmoothMoves.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "imaging/CompositionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kUnit = "Video4";

// A view of a bitmap's bits that owns nothing. Rows are stored bottom-up, so At turns y = 0, the
// top line, into the last row in memory.
struct TPlane {
    BYTE* bits = nullptr;
    int64_t width = 0, height = 0, stride = 0;
    int bpp = 0;
    // Memory address of picture pixel (x, y).
    BYTE* At(int64_t x, int64_t y) const { return bits + (height - 1 - y) * stride + x * bpp; }
};

// Accepts only uncompressed bitmaps of exactly the asked depth with a positive height, because At
// relies on bottom-up rows. The plane may be partly filled when the answer is false, so it must
// not be used then.
bool MakePlane(const BITMAPINFOHEADER* h, const BYTE* bits, int bitCount, TPlane& plane) {
    if (!h || !bits || h->biCompression != BI_RGB || h->biBitCount != bitCount || h->biWidth <= 0 ||
        h->biHeight <= 0)
        return false;
    // One plane type serves source and destination, hence the cast; Move writes through the
    // destination planes only.
    plane.bits = const_cast<BYTE*>(bits);
    plane.width = h->biWidth;
    plane.height = h->biHeight;
    plane.bpp = bitCount / 8;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits give 151 / 32 = 4 words, or 16 bytes.
    plane.stride = (plane.width * bitCount + 31) / 32 * 4;
    return plane.stride * plane.height <= INT32_MAX;
}

// The fraction of a pixel in 1/256 and the whole part of a position.
void SplitPosition(double value, bool vertical, int32_t& whole, int& f) {
    whole = RoundToInt(value, 0.0);
    const double rest = value - whole;
    // Both forms give the same fraction except on ties, which fall to opposite sides: a rest of
    // 64.5/256 becomes 65 horizontally, but 256 - 192 = 64 vertically. A rest just below 1 can
    // round to 256, which Move turns away.
    f = vertical ? 256 - static_cast<int>(std::lround((1.0 - rest) * 256.0))
                 : static_cast<int>(std::lround(rest * 256.0));
}

struct TLines {
    std::vector<BYTE> colour, alpha;
};

// Line buffers of the calling thread, so that moves on several threads don't disturb each other.
// They grow to the longest line seen and are kept for later calls.
TLines& Lines() {
    thread_local TLines lines;
    return lines;
}

// Decides how alpha takes part: not at all, together with the colour in one kernel, or filtered on
// its own by the same plain shift as the colour.
enum class TForm { ColourOnly, AlphaWeighted, Premultiplied };

// The move of the region of src (clipped to the source picture) to destination position pos
// (fractional along the move) and cross (whole, across it).
HRESULT Move(const TPlane& dst, const TPlane* dstAlpha, const TPlane& src, const TPlane* srcAlpha, RECT region,
             double pos, int32_t cross, bool vertical, TForm form) {
    // Cutting the region at the left or top doesn't move pos or cross: the first pixel that
    // remains is the one placed there.
    region.left = std::max<LONG>(region.left, 0);
    region.top = std::max<LONG>(region.top, 0);
    region.right = static_cast<LONG>(std::min<int64_t>(region.right, src.width));
    region.bottom = static_cast<LONG>(std::min<int64_t>(region.bottom, src.height));
    const int64_t w = int64_t{region.right} - region.left, h = int64_t{region.bottom} - region.top;
    // An empty region succeeds before the position is looked at, even if that is not a finite
    // number.
    if (w <= 0 || h <= 0)
        return S_OK;
    if (!std::isfinite(pos))
        return E_INVALIDARG;
    int32_t start = 0;
    int f = 0;
    SplitPosition(pos, vertical, start, f);
    // Without a real fraction there is nothing to filter. The caller gets this code with the
    // destination unchanged.
    if (f <= 0 || f >= 256)
        return SMOOTHMOVE_E_WHOLE_PIXEL;
    const bool withAlpha = form != TForm::ColourOnly;
    // Along the move: positions k = 0..n (n = w or h) at destination start + k; across it the
    // region's lines at cross + j.
    const int64_t n = vertical ? h : w, lines = vertical ? w : h;
    const int64_t alongSize = vertical ? dst.height : dst.width, acrossSize = vertical ? dst.width : dst.height;
    // A fractional move spreads n pixels over n + 1 places, so k runs up to n inclusive: 4 pixels
    // at 2.25 touch places 2 to 6. The range is then cut to the destination: start = -2 makes k0 =
    // 2, and start = 7 in a width of 10 allows k up to 2.
    const int64_t k0 = std::max<int64_t>(0, -int64_t{start}), k1 = std::min<int64_t>(n, alongSize - 1 - start);
    // Across the move there is no fraction, so the last line is lines - 1.
    const int64_t j0 = std::max<int64_t>(0, -int64_t{cross}), j1 = std::min<int64_t>(lines - 1, acrossSize - 1 - cross);
    // Nothing visible is a plain S_OK, even when alpha planes were given.
    if (k0 > k1 || j0 > j1)
        return S_OK;
    const int64_t alongOrigin = vertical ? region.top : region.left;
    const int64_t alongLimit = vertical ? src.height : src.width;
    const int64_t acrossOrigin = vertical ? region.left : region.top;
    // These two lambdas hide the direction: k always counts along the move and j across it, and
    // only here are they turned into x and y.
    auto srcPixel = [&](const TPlane& p, int64_t k, int64_t j) {
        return vertical ? p.At(acrossOrigin + j, alongOrigin + k) : p.At(alongOrigin + k, acrossOrigin + j);
    };
    auto dstPixel = [&](const TPlane& p, int64_t k, int64_t j) {
        return vertical ? p.At(cross + j, start + k) : p.At(start + k, cross + j);
    };
    // Tests against the whole source picture, not the region. With region.left = 10, k = -1
    // therefore reads source column 9, and the edge is mixed with the real neighbour rather than
    // with the destination.
    auto inSource = [&](int64_t k) { return alongOrigin + k >= 0 && alongOrigin + k < alongLimit; };

    const int64_t count = k1 - k0 + 1;
    if (vertical) {
        // Row by row: destination line k from source lines k and k - 1, the destination's own
        // line standing in where the source has none (before the first line and past the last).
        const int pixels = static_cast<int>(j1 - j0 + 1);
        for (int64_t k = k0; k <= k1; ++k) {
            // The region has at least one line, so at least one of the two is present for each k
            // from 0 to n.
            const bool haveCur = inSource(k), havePrev = inSource(k - 1);
            BYTE* out = dstPixel(dst, k, j0);
            // A missing line is replaced by the output line itself, so the edge blends into the
            // picture already there. The kernel then gets the same address as input and output.
            const BYTE* cur = haveCur ? srcPixel(src, k, j0) : out;
            const BYTE* prev = havePrev ? srcPixel(src, k - 1, j0) : out;
            if (!withAlpha) {
                ShiftBlendBytes(out, cur, prev, pixels * 3, f);
                continue;
            }
            BYTE* outAlpha = dstPixel(*dstAlpha, k, j0);
            const BYTE* curAlpha = haveCur ? srcPixel(*srcAlpha, k, j0) : outAlpha;
            const BYTE* prevAlpha = havePrev ? srcPixel(*srcAlpha, k - 1, j0) : outAlpha;
            if (form == TForm::AlphaWeighted) {
                // Colour and alpha go into one call because the weighting needs the alpha values
                // of both lines along with their colours.
                ShiftBlendAlphaWeighted24(out, outAlpha, cur, curAlpha, prev, prevAlpha, pixels, f);
            } else {
                // Premultiplied colour already contains its alpha, so the two planes can be
                // shifted independently with the same fraction.
                ShiftBlendBytes(out, cur, prev, pixels * 3, f);
                ShiftBlendBytes(outAlpha, curAlpha, prevAlpha, pixels, f);
            }
        }
        return withAlpha ? SMOOTHMOVE_S_ALPHA : S_OK;
    }
    TLines& buffers = Lines();
    // One pixel more than is written, because each output pixel also needs its left neighbour.
    const size_t lineBytes = static_cast<size_t>(count + 1);
    if (buffers.colour.size() < lineBytes * 3)
        buffers.colour.resize(lineBytes * 3);
    if (withAlpha && buffers.alpha.size() < lineBytes)
        buffers.alpha.resize(lineBytes);
    BYTE* line = buffers.colour.data();
    BYTE* lineAlpha = withAlpha ? buffers.alpha.data() : nullptr;
    // Gathers P(k0 - 1) .. P(k1) of row j into the line buffers (the destination's own pixel
    // where the source has none: P(-1) for position 0, P(n) for position n), then shifts them
    // into the destination.
    for (int64_t j = j0; j <= j1; ++j) {
        for (int64_t i = 0; i <= count; ++i) {
            const int64_t k = k0 - 1 + i;
            const bool have = inSource(k);
            const int64_t place = std::clamp<int64_t>(k, k0, k1);
            const BYTE* c = have ? srcPixel(src, k, j) : dstPixel(dst, place, j);
            std::memcpy(line + 3 * i, c, 3);
            if (withAlpha)
                lineAlpha[i] = have ? *srcPixel(*srcAlpha, k, j) : *dstPixel(*dstAlpha, place, j);
        }
        BYTE* out = dstPixel(dst, k0, j);
        BYTE* outAlpha = withAlpha ? dstPixel(*dstAlpha, k0, j) : nullptr;
        // The same buffer is passed twice, one pixel apart: output i mixes entry i + 1, its own
        // pixel, with entry i, the one to its left.
        if (form == TForm::AlphaWeighted)
            ShiftBlendAlphaWeighted24(out, outAlpha, line + 3, lineAlpha + 1, line, lineAlpha, static_cast<int>(count),
                                      f);
        else {
            ShiftBlendBytes(out, line + 3, line, static_cast<int>(count * 3), f);
            if (withAlpha)
                ShiftBlendBytes(outAlpha, lineAlpha + 1, lineAlpha, static_cast<int>(count), f);
        }
    }
    return withAlpha ? SMOOTHMOVE_S_ALPHA : S_OK;
}

// Serves only to name the entry point in the warning; direction and form are passed to Entry
// separately.
enum class TEntry { Horiz, PremultipliedHoriz, Vert, PremultipliedVert };

void WarnAlphaMissing(TEntry entry) {
    switch (entry) {
    case TEntry::Horiz:
        TraceLog("%s(%ld) SmoothMoveBitmapHoriz WARNING: src or dest alpha channel missing\n", kUnit, __LINE__);
        break;
    case TEntry::PremultipliedHoriz:
        TraceLog("%s(%ld) SmoothMovePremultipliedBitmapHoriz WARNING: src or dest alpha channel missing\n", kUnit,
                 __LINE__);
        break;
    case TEntry::Vert:
        TraceLog("%s(%ld) SmoothMoveBitmapVert WARNING: src or dest alpha channel missing\n", kUnit, __LINE__);
        break;
    case TEntry::PremultipliedVert:
        TraceLog("%s(%ld) SmoothMovePremultipliedBitmapVert WARNING: src or dest alpha channel missing\n", kUnit,
                 __LINE__);
        break;
    }
}

// Common way in for the public functions: checks the bitmaps, decides whether alpha can be used
// and calls Move. pos is the fractional coordinate along the move and cross the whole one,
// whichever of them is x.
HRESULT Entry(TEntry entry, BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
              BYTE* dstAlphaBits, double pos, int32_t cross, const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
              const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits, const RECT* srcRect, bool vertical,
              TForm form) {
    TPlane dst, src;
    // Both colour bitmaps must be 24-bit and srcRect must be given; otherwise nothing is drawn.
    if (!dstHeader || !dstBits || !srcHeader || !srcBits || !srcRect || !MakePlane(dstHeader, dstBits, 24, dst) ||
        !MakePlane(srcHeader, srcBits, 24, src))
        return E_INVALIDARG;
    if (form != TForm::ColourOnly) {
        // Counts the four alpha pointers so that a caller who passes none gets the colour move
        // silently, while an incomplete or unfit set is logged first.
        const int given = !!dstAlphaHeader + !!dstAlphaBits + !!srcAlphaHeader + !!srcAlphaBits;
        TPlane dstAlpha, srcAlpha;
        // Each alpha plane must be 8-bit and exactly as large as its colour picture, since Move
        // uses the same coordinates for both.
        const bool usable = given == 4 && MakePlane(dstAlphaHeader, dstAlphaBits, 8, dstAlpha) &&
                            MakePlane(srcAlphaHeader, srcAlphaBits, 8, srcAlpha) &&
                            dstAlpha.width == dst.width && dstAlpha.height == dst.height &&
                            srcAlpha.width == src.width && srcAlpha.height == src.height;
        if (usable)
            return Move(dst, &dstAlpha, src, &srcAlpha, *srcRect, pos, cross, vertical, form);
        // Planes of another format or size count as missing.
        if (given != 0)
            WarnAlphaMissing(entry);
    }
    // The fallback leaves the destination's alpha as it was and never answers SMOOTHMOVE_S_ALPHA,
    // which lets a caller tell that alpha took no part.
    return Move(dst, nullptr, src, nullptr, *srcRect, pos, cross, vertical, TForm::ColourOnly);
}

} // namespace

// Here x carries the fraction and y is whole. Colour is mixed weighted by alpha, for pictures
// whose colour isn't premultiplied.
HRESULT SmoothMoveBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                              BYTE* dstAlphaBits, double x, int y, const BITMAPINFOHEADER* srcHeader,
                              const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                              const RECT* srcRect) {
    return Entry(TEntry::Horiz, dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, x, y, srcHeader, srcBits,
                 srcAlphaHeader, srcAlphaBits, srcRect, false, TForm::AlphaWeighted);
}

// y carries the fraction, so y and x go to Entry in swapped order, as pos and cross.
HRESULT SmoothMoveBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                             BYTE* dstAlphaBits, int x, double y, const BITMAPINFOHEADER* srcHeader,
                             const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                             const RECT* srcRect) {
    return Entry(TEntry::Vert, dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, y, x, srcHeader, srcBits,
                 srcAlphaHeader, srcAlphaBits, srcRect, true, TForm::AlphaWeighted);
}

// Like SmoothMoveBitmapHoriz, but colour and alpha are shifted separately, which suits only colour
// already multiplied by its alpha.
HRESULT SmoothMovePremultipliedBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                           BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, double x, int y,
                                           const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                           const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                           const RECT* srcRect) {
    return Entry(TEntry::PremultipliedHoriz, dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, x, y, srcHeader,
                 srcBits, srcAlphaHeader, srcAlphaBits, srcRect, false, TForm::Premultiplied);
}

// The vertical premultiplied move; y is again passed as pos, before x.
HRESULT SmoothMovePremultipliedBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                          BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, int x, double y,
                                          const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                          const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                          const RECT* srcRect) {
    return Entry(TEntry::PremultipliedVert, dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, y, x, srcHeader,
                 srcBits, srcAlphaHeader, srcAlphaBits, srcRect, true, TForm::Premultiplied);
}

// The null alpha arguments go with ColourOnly, under which Entry skips the alpha check and so
// never warns.
HRESULT SmoothMoveRGBHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, double x, int y,
                           const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect) {
    return Entry(TEntry::Horiz, dstHeader, dstBits, nullptr, nullptr, x, y, srcHeader, srcBits, nullptr, nullptr,
                 srcRect, false, TForm::ColourOnly);
}

// The vertical colour move; it works straight from the source rows and doesn't need the line
// buffers.
HRESULT SmoothMoveRGBVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, int x, double y,
                          const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect) {
    return Entry(TEntry::Vert, dstHeader, dstBits, nullptr, nullptr, y, x, srcHeader, srcBits, nullptr, nullptr,
                 srcRect, true, TForm::ColourOnly);
}
