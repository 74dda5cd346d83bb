// Move, stretch and turned drawing of a picture rectangle into a destination picture.
#include "video/MoveStretch.h"

#include "RuViCore/CoreMemory.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "imaging/RuviIpl.h"
#include "video/FxMeasure.h"
#include "video/IplViews.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/QuadGeometry.h"
#include "video/QuarterTurns.h"
#include "video/SmoothMoves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kUnit = "Video3";
constexpr TMemoryType kScratchType = 18;

// A row's length in bytes, rounded up to a multiple of four as Windows bitmaps need: 5 pixels of
// 24 bits are 120 bits, which take (120 + 31) / 32 = 4 double words, so 16 bytes for 15 used. It
// works in 64 bits so that large sizes do not overflow.
int64_t Stride(int64_t width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

bool HasPicture(const BITMAPINFOHEADER* h, const BYTE* bits) {
    return h && bits;
}

// A negative biHeight marks a picture stored top row first; the number of rows is its absolute
// value.
LONG PictureHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

} // namespace

// CoreFree takes the size and the memory type as well as the pointer, so m_size and kScratchType
// must match what Reserve allocated with.
CScratchBuffer::~CScratchBuffer() {
    if (m_data)
        CoreFree(m_data, static_cast<int32_t>(m_size), kScratchType);
}

// Throws the old block away before asking for the new one, so no contents survive a call. Zero, a
// size above INT32_MAX and a failed allocation all leave the buffer empty; a caller finds out by
// looking for null data.
void CScratchBuffer::Reserve(size_t size) {
    if (m_data)
        CoreFree(m_data, static_cast<int32_t>(m_size), kScratchType);
    m_data = nullptr;
    m_size = 0;
    if (size == 0 || size > static_cast<size_t>(INT32_MAX))
        return;
    m_data = static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(size), kScratchType));
    m_size = m_data ? size : 0;
    (void)m_line;
}

DWORD GetBitmapHeaderSize(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    // A header whose biSize was never set counts as the plain 40-byte BITMAPINFOHEADER.
    return header->biSize ? header->biSize : 40;
}

// Finds the pixel at x, y counted from the top left corner as seen, or gives null when the header,
// the format or the position does not fit.
BYTE* GetPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, LONG x, LONG y) {
    if (!header || !bits || header->biWidth <= 0 || header->biHeight == 0 || header->biBitCount == 0)
        return nullptr;
    const DWORD c = header->biCompression;
    const bool known = c == BI_RGB || c == BI_BITFIELDS || c == MakeFourCC('V', '4', '2', '2') ||
                       c == MakeFourCC('Y', 'U', 'Y', '2') || c == MakeFourCC('R', 'G', 'B', 'A') ||
                       c == MakeFourCC('Y', 'U', 'N', 'V') || c == MakeFourCC('Y', 'U', 'Y', 'V');
    const LONG height = PictureHeight(header);
    if (!known || x < 0 || y < 0 || x >= header->biWidth || y >= height)
        return nullptr;
    const int64_t stride = Stride(header->biWidth, header->biBitCount);
    // Bottom-up pictures keep the top row last. With width 5, biHeight 4 and 24 bits, pixel (2, 0)
    // is in memory row 3, at byte 3 × 16 + 2 × 3 = 54.
    const int64_t row = header->biHeight > 0 ? height - 1 - int64_t{y} : y;
    return bits + row * stride + int64_t{x} * header->biBitCount / 8;
}

namespace {

// A fill of one of the destination's planes still to be done before the picture is drawn:
// colour over the 24-bit one, or the byte value over the 8-bit one.
struct TPendingFill {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    COLORREF colour = 0;
    bool plane = false; // the 8-bit plane: colour is the byte
    RECT area{};
    // False in a default object, which makes All and Around do nothing: that is how a caller
    // without a background passes a fill.
    bool pending = false;
    // Fills r as given, with no regard to area or pending; All and Around choose the rectangles.
    void Fill(const RECT& r) const {
        if (plane)
            FillBitmapBytes(header, bits, static_cast<BYTE>(colour), &r);
        else
            FillBitmapColorRef(header, bits, colour, &r);
    }
    // Fills all of it that is still to do.
    void All() {
        if (pending)
            Fill(area);
        // Clearing the flag makes a second call harmless, so each way out of the drawing can
        // finish the fill without knowing whether it was done before.
        pending = false;
    }
    // Fills all but inner (which the drawing overwrites); inner is then still to do.
    void Around(const RECT& inner) {
        if (!pending)
            return;
        // Bands above and below inner over the full width, then left and right of it between
        // those, so no pixel is filled twice. For area 0,0,100,50 and inner 20,10,80,40 they are
        // rows 0 to 10, rows 40 to 50, and columns 0 to 20 and 80 to 100 of rows 10 to 40. An
        // empty inner at 0,0 makes the second band the whole of an area that starts there.
        const RECT bands[4] = {{area.left, area.top, area.right, std::min(area.bottom, inner.top)},
                               {area.left, std::max(area.top, inner.bottom), area.right, area.bottom},
                               {area.left, std::max(area.top, inner.top), std::min(area.right, inner.left),
                                std::min(area.bottom, inner.bottom)},
                               {std::max(area.left, inner.right), std::max(area.top, inner.top), area.right,
                                std::min(area.bottom, inner.bottom)}};
        for (const RECT& band : bands)
            if (band.left < band.right && band.top < band.bottom)
                Fill(band);
        const RECT rest{std::max(area.left, inner.left), std::max(area.top, inner.top),
                        std::min(area.right, inner.right), std::min(area.bottom, inner.bottom)};
        // What is left is the part of area under inner. The drawing clears pending once it has
        // overwritten that part; otherwise All fills it.
        area = rest;
        pending = rest.left < rest.right && rest.top < rest.bottom;
    }
};

// The pixels WarpBitmap surely writes when it succeeds: its map takes the source's outer pixel
// centres to x0 .. x1 - 1 and y0 .. y1 - 1 and writes every pixel between them; one pixel more
// is kept off each side, far beyond the map's rounding.
RECT SurelyWarped(const DRECT& d, LONG width, LONG height) {
    // The right and bottom edges are exclusive. For d.left 10.3 and d.right 50.7 the pixels
    // between the outer centres, 10.3 to 49.7, are 11 to 49; one less on each side gives 12 to 48,
    // so left is 12 and right is 49.
    const double left = std::ceil(d.left) + 1, right = std::floor(d.right - 1);
    const double top = std::ceil(d.top) + 1, bottom = std::floor(d.bottom - 1);
    RECT r{};
    if (!(left < right && top < bottom))
        return r;
    // Clamping comes before the cast, because converting a double beyond the range of LONG is
    // undefined. It also keeps the rectangle inside the picture.
    r.left = static_cast<LONG>(std::clamp(left, 0.0, double(width)));
    r.right = static_cast<LONG>(std::clamp(right, 0.0, double(width)));
    r.top = static_cast<LONG>(std::clamp(top, 0.0, double(height)));
    r.bottom = static_cast<LONG>(std::clamp(bottom, 0.0, double(height)));
    if (r.left >= r.right || r.top >= r.bottom)
        r = RECT{};
    return r;
}

// The fill of colour over area (null: the whole picture) of the destination's colour plane, to
// be done by the drawing. The fill's bytes between rows depend on how it is cut up: pictures
// with such padding are filled here, all at once.
TPendingFill PendingFill(BITMAPINFOHEADER* header, BYTE* bits, COLORREF colour, const RECT* area, bool plane = false) {
    TPendingFill fill;
    const int depth = plane ? 8 : 24;
    // Rows have no padding only when the width is a multiple of four: 4 pixels of 24 bits take 12
    // bytes exactly, 5 take 15 of 16. A picture of another depth than expected is also filled at
    // once.
    const bool unpadded = HasPicture(header, bits) && header->biBitCount == depth &&
                          Stride(header->biWidth, depth) == depth / 8 * int64_t{header->biWidth};
    if (!unpadded) {
        if (plane)
            FillBitmapBytes(header, bits, static_cast<BYTE>(colour), area);
        else
            FillBitmapColorRef(header, bits, colour, area);
        // Returned with pending still false, so the drawing's later calls on it do nothing.
        return fill;
    }
    fill.header = header;
    fill.bits = bits;
    fill.colour = colour;
    fill.plane = plane;
    fill.area = area ? *area : RECT{0, 0, header->biWidth, PictureHeight(header)};
    fill.pending = true;
    return fill;
}

// Draws srcRect with the first way that works: smooth move, area scaling, affine warp, then a copy
// or stretch onto the whole pixels of dstRect. The fills are background that must be in place
// wherever the drawing does not write. The span arrays give, for each source row, the pixels that
// may differ from the surrounding fill; null makes no such promise.
void DrawMoveStretch(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits,
                     const RECT* dstRect, const DRECT* dstRectD, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                     BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* ioFlags,
                     TPendingFill& fill, TPendingFill& alphaFill, const int32_t* spans = nullptr,
                     const int32_t* alphaSpans = nullptr);

} // namespace

void MoveStretchFrameBuffers(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                             BYTE* dstAlphaBits, const RECT* dstRect, const DRECT* dstRectD,
                             BITMAPINFOHEADER* srcHeader, BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader,
                             BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* ioFlags) {
    // Two empty fills: the picture is drawn over whatever the destination already holds.
    TPendingFill none, noAlpha;
    DrawMoveStretch(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, dstRect, dstRectD, srcHeader, srcBits,
                    srcAlphaHeader, srcAlphaBits, srcRect, ioFlags, none, noAlpha);
}

void MoveStretchFrameBuffersOverFill(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                     BYTE* dstAlphaBits, const RECT* dstRect, const DRECT* dstRectD,
                                     BITMAPINFOHEADER* srcHeader, BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader,
                                     BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* flags, COLORREF colour,
                                     const RECT* area) {
    TPendingFill fill = PendingFill(dstHeader, dstBits, colour, area), noAlpha;
    DrawMoveStretch(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, dstRect, dstRectD, srcHeader, srcBits,
                    srcAlphaHeader, srcAlphaBits, srcRect, flags, fill, noAlpha);
    // DrawMoveStretch leaves before touching the fill when a picture or a rectangle is missing,
    // and the background is still due then. After a normal draw this does nothing.
    fill.All();
}

namespace {

void DrawMoveStretch(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits,
                     const RECT* dstRect, const DRECT* dstRectD, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                     BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* ioFlags,
                     TPendingFill& fill, TPendingFill& alphaFill, const int32_t* spans, const int32_t* alphaSpans) {
    // Worked on as a copy and written back at the end, so that a caller who keeps the flags sees
    // the choices made here, such as the change to the affine warp.
    uint32_t flags = ioFlags ? *ioFlags : 0u;
    if (!HasPicture(dstHeader, dstBits) || !HasPicture(srcHeader, srcBits) || !dstRect || !dstRectD || !srcRect) {
        if (ioFlags)
            *ioFlags = flags;
        return;
    }
    // The ways of placing a picture are measured under "MoveZoomRot".
    PerfSlot* const place = &g_perfSlots[PP_MoveZoomRot];
    static CFxStopwatch smoothMove("SmoothMove"), hqResample("ResampleBitmapHQ", place),
        affine("iplWarpAffine"), nearest("CopyBitmapNearest", place), stretch("StretchCopyBitmap", place),
        supersample("StretchSupersample", place);
    const bool dstAlpha = HasPicture(dstAlphaHeader, dstAlphaBits);
    const bool srcAlpha = HasPicture(srcAlphaHeader, srcAlphaBits);
    // Taken in 64 bits, since the difference of two extreme LONG edges can overflow 32.
    const int64_t srcW = int64_t{srcRect->right} - srcRect->left, srcH = int64_t{srcRect->bottom} - srcRect->top;
    const DRECT& d = *dstRectD;
    // An infinite or NaN edge rules out the ways that work with fractions; the picture is then
    // placed by the whole-pixel dstRect alone.
    const bool finite = std::isfinite(d.left) && std::isfinite(d.top) && std::isfinite(d.right) &&
                        std::isfinite(d.bottom);
    bool done = false;
    if (finite && (flags & (MSF_SUBPIXEL | MSF_HQ))) {
        const bool sameSize =
            srcW == RoundToInt(d.right - d.left, 0.5) && srcH == RoundToInt(d.bottom - d.top, 0.5);
        // A picture whose size is animated can match the source's size for a single frame; the
        // flag keeps that frame from being drawn as a plain move between scaled ones.
        if (sameSize && !(flags & MSF_SIZE_ANIMATED) && (flags & MSF_SUBPIXEL)) {
            // Nothing here says which pixels a smooth move will overwrite, so both backgrounds are
            // completed first.
            fill.All();
            alphaFill.All();
            CFxMeasure measure(smoothMove, 0);
            const bool first = flags & MSF_FIRST_SMOOTH_FORM;
            HRESULT hr;
            // Only one axis keeps its fraction: across when a horizontal animation flag is set,
            // even if the picture also moves vertically, and otherwise down. The other coordinate
            // is rounded to a whole pixel.
            if (flags & (MSF_X_ANIMATED | MSF_X_ANIMATED_2)) {
                const int y = RoundToInt(d.top, 0.5);
                hr = first ? SmoothMovePremultipliedBitmapHoriz(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits,
                                                                d.left, y, srcHeader, srcBits, srcAlphaHeader,
                                                                srcAlphaBits, srcRect)
                           : SmoothMoveBitmapHoriz(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, d.left, y,
                                                   srcHeader, srcBits, srcAlphaHeader, srcAlphaBits, srcRect);
            } else {
                const int x = RoundToInt(d.left, 0.5);
                hr = first ? SmoothMovePremultipliedBitmapVert(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, x,
                                                               d.top, srcHeader, srcBits, srcAlphaHeader,
                                                               srcAlphaBits, srcRect)
                           : SmoothMoveBitmapVert(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, x, d.top,
                                                  srcHeader, srcBits, srcAlphaHeader, srcAlphaBits, srcRect);
            }
            // The plain form reports alpha through this success code. The flag goes back through
            // ioFlags, so a caller passing the same flags for the next frame gets the
            // premultiplied form from the start.
            if (!first && hr == SMOOTHMOVE_S_ALPHA)
                flags |= MSF_FIRST_SMOOTH_FORM;
            // After a failure the code goes on to the warp, if MSF_AFFINE is set, or else to the
            // whole-pixel copies.
            done = SUCCEEDED(hr);
        } else if (flags & MSF_HQ) {
            CFxMeasure measure(hqResample, 0);
            const TAreaRect area{d.left, d.top, d.right, d.bottom};
            // The scaler writes every pixel it covers whole without reading what is there (the
            // same pixels the warp is sure of lie inside them); if it writes nothing, they are
            // filled after all.
            fill.Around(SurelyWarped(d, dstHeader->biWidth, PictureHeight(dstHeader)));
            const HRESULT hr = AreaScale24(dstHeader, dstBits, area, srcHeader, srcBits, *srcRect, dstAlpha, spans);
            // Only S_OK shows that the pixels left out of the fill were written. Any other success
            // code still counts as drawn, but the fill below then covers them.
            if (hr == S_OK)
                fill.pending = false;
            fill.All();
            done = SUCCEEDED(hr);
            if (done && dstAlpha && !srcAlpha) {
                // The coverage is written over every pixel the rectangle touches.
                const double big = 1e9;
                // Rounded outwards, so that pixels the rectangle only partly covers are left to
                // the mask too. The limit of 1e9 keeps the values within the range of LONG.
                alphaFill.Around(RECT{LONG(std::clamp(std::floor(d.left), -big, big)),
                                      LONG(std::clamp(std::floor(d.top), -big, big)),
                                      LONG(std::clamp(std::ceil(d.right), -big, big)),
                                      LONG(std::clamp(std::ceil(d.bottom), -big, big))});
                if (AlphaCoverageMask(dstAlphaHeader, dstAlphaBits, area))
                    alphaFill.pending = false;
            }
            // Must come before AreaScale8: a fill done afterwards would wipe out the scaled alpha.
            alphaFill.All();
            if (done && dstAlpha && srcAlpha)
                AreaScale8(dstAlphaHeader, dstAlphaBits, area, srcAlphaHeader, srcAlphaBits, *srcRect, alphaSpans);
        } else {
            // Reached when a fractional position was asked for without MSF_HQ and the size differs
            // or is animated. A smooth move cannot scale, so the flags are changed to ask for the
            // warp, which the next block then tries.
            fill.All();
            alphaFill.All();
            flags = (flags & ~(MSF_SUBPIXEL | MSF_HQ)) | MSF_AFFINE;
        }
    }
    // The limit is on the width of the whole source picture, not of srcRect. A wider source skips
    // the warp and is placed on whole pixels.
    if (!done && finite && (flags & MSF_AFFINE) && srcHeader->biWidth <= 8191) {
        CFxMeasure measure(affine, 0);
        const TAreaRect area{d.left, d.top, d.right, d.bottom};
        // What the warp overwrites needs no fill first; if it fails, that is filled after all.
        alphaFill.All();
        // If an earlier way was tried and failed, the fill has already been done and this leaves
        // nothing out.
        fill.Around(SurelyWarped(d, dstHeader->biWidth, PictureHeight(dstHeader)));
        done = WarpBitmap(dstHeader, dstBits, area, srcHeader, srcBits, *srcRect);
        if (done)
            fill.pending = false;
        fill.All();
        // Alpha goes with the colour only when both planes are there; one alone is left out.
        if (done && dstAlpha && srcAlpha)
            done = WarpBitmap(dstAlphaHeader, dstAlphaBits, area, srcAlphaHeader, srcAlphaBits, *srcRect);
    }
    // The copies below write into dstRect only, so the whole background has to be there before
    // them.
    fill.All();
    alphaFill.All();
    // Also reached when the colour was warped but its alpha was not: both planes are then drawn
    // again from the same rectangles, so that they agree.
    if (!done) {
        const int64_t w = int64_t{dstRect->right} - dstRect->left, h = int64_t{dstRect->bottom} - dstRect->top;
        const bool sticksOut = dstRect->left < 0 || dstRect->bottom > PictureHeight(dstHeader);
        // Equal sizes need no filtering. A picture past the left or bottom edge is also copied by
        // nearest pixel unless it shrinks both ways: with a 100 × 100 source, a 150 × 80 target at
        // left -10 goes here, and the same target well inside the frame is stretched.
        if ((w == srcW && h == srcH) || (sticksOut && (w >= srcW || h >= srcH))) {
            CFxMeasure measure(nearest, 0);
            StretchNearest24(dstHeader, dstBits, dstRect, srcHeader, srcBits, srcRect);
            if (dstAlpha && srcAlpha)
                StretchNearest8(dstAlphaHeader, dstAlphaBits, dstRect, srcAlphaHeader, srcAlphaBits, srcRect);
        } else {
            // This choice only decides which stopwatch the time is booked on; StretchCopyBitmap is
            // called the same way in both cases.
            CFxMeasure measure(SupersampleWanted(static_cast<LONG>(w), static_cast<LONG>(h),
                                                 static_cast<LONG>(srcW), static_cast<LONG>(srcH))
                                   ? supersample
                                   : stretch,
                               0);
            StretchCopyBitmap(dstHeader, dstBits, dstRect, srcHeader, srcBits, srcRect);
            if (dstAlpha && srcAlpha)
                StretchCopyBitmap(dstAlphaHeader, dstAlphaBits, dstRect, srcAlphaHeader, srcAlphaBits, srcRect);
        }
    }
    if (ioFlags)
        *ioFlags = flags;
}

} // namespace

namespace {

// What the last turn left in the scratch: outside the pixels a turn writes (which depend only on
// these values, not on the picture) its fill is still there, so the same turn again need not
// fill the scratch first.
struct TTurnKey {
    const BYTE* data = nullptr;
    int64_t width = 0, height = 0;
    // -1 stands for no fill at all; other values are colours.
    int32_t fill = -1;
    bool alpha = false;
    double angle = 0, cx = 0, cy = 0;
    RECT clipped{};
    LONG sourceWidth = 0, sourceHeight = 0;
    // The doubles are compared exactly on purpose: an angle that differs even slightly writes
    // other pixels, and those of the turn before would show beside them. A default key has null
    // data and so never equals the key of a real turn.
    bool operator==(const TTurnKey& o) const {
        return data == o.data && width == o.width && height == o.height && fill == o.fill && alpha == o.alpha &&
               angle == o.angle && cx == o.cx && cy == o.cy && clipped.left == o.clipped.left &&
               clipped.top == o.clipped.top && clipped.right == o.clipped.right &&
               clipped.bottom == o.clipped.bottom && sourceWidth == o.sourceWidth && sourceHeight == o.sourceHeight;
    }
};

// One state serves all turned drawings. Keeping it between calls saves allocating the scratch
// again and, for a repeated turn, filling it.
struct TRotateState {
    std::mutex lock;
    CScratchBuffer scratch{3755};
    TTurnKey filled; // valid while data is set
    // The pixels of each scratch row the last turn may have written, of its colour and its alpha.
    std::vector<int32_t> spans, alphaSpans;
};

// Built on first use; C++ guarantees that this happens once even when several threads arrive
// together.
TRotateState& RotateState() {
    static TRotateState state;
    return state;
}

// True for zero and for whole turns either way, such as 4π, which gives turns = 2. The first
// tolerance is in radians, the second in turns.
bool IsNoTurn(double angle, double pi) {
    if (std::fabs(angle) < 1e-6)
        return true;
    const double turns = angle / (2 * pi);
    return std::fabs(turns - std::round(turns)) < 1e-6;
}

void FillScratch(BYTE* bits, int64_t stride, int64_t width, int64_t height, int bytesPerPixel, int32_t fill) {
    if (bytesPerPixel == 1) {
        std::memset(bits, fill & 0xFF, static_cast<size_t>(stride * height));
        return;
    }
    // The colour is laid out like a COLORREF, red in the lowest byte, while the pixels are stored
    // blue first: 0x00FF0000 gives b = 255 and g = r = 0, which is blue.
    const BYTE b = static_cast<BYTE>((fill >> 16) & 0xFF), g = static_cast<BYTE>((fill >> 8) & 0xFF),
               r = static_cast<BYTE>(fill & 0xFF);
    if (height <= 0 || width <= 0)
        return;
    // The first row pixel by pixel, the others copied from it.
    BYTE* p = bits;
    for (int64_t x = 0; x < width; ++x, p += 3)
        p[0] = b, p[1] = g, p[2] = r;
    for (int64_t y = 1; y < height; ++y)
        std::memcpy(bits + y * stride, bits, static_cast<size_t>(3 * width));
}

// Describes an uncompressed picture; the positive heights passed here make it bottom-up, which the
// source rectangle of a quarter turn depends on.
void SetHeader(BITMAPINFOHEADER* h, LONG width, LONG height, WORD bits) {
    std::memset(h, 0, sizeof *h);
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bits;
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(Stride(width, bits) * height);
    if (bits == 8)
        h->biClrUsed = 256;
}

} // namespace

// Turns srcRect about the given centre and puts that centre in the middle of the destination.
// Pixels outside the turned picture are left alone, so the caller prepares the background.
// RotateHQ passes spans with two entries for each destination row.
HRESULT RotateImageIpl(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, double centreX, double centreY, double angle,
                       int32_t* spans) {
    // The library keeps its last error; without this reset, one left by an earlier call would be
    // read below as a failure of this turn.
    iplSetErrStatus(IPL_StsOk);
    if (!HasPicture(dstHeader, dstBits) || !HasPicture(srcHeader, srcBits) || !srcRect)
        return E_FAIL;
    IplImage src{}, dst{};
    IplROI region{};
    if (!MakeIplView(src, srcHeader, srcBits) || !MakeIplView(dst, dstHeader, dstBits) ||
        !MakeIplRegion(region, srcHeader, *srcRect))
        return E_FAIL;
    src.roi = &region;
    const double degrees = angle * 180.0 / (4 * std::atan2(1.0, 1.0));
    double xShift = 0, yShift = 0;
    iplGetRotateShift(centreX, centreY, degrees, &xShift, &yShift);
    // The shift so far keeps the centre where it is in the source; this moves it to the middle of
    // the destination. A centre at x = 30 and a destination 100 wide add 20.
    xShift += dst.width / 2.0 - centreX;
    yShift += dst.height / 2.0 - centreY;
    iplRotateSpans(&src, &dst, degrees, xShift, yShift, IPL_INTER_LINEAR, spans);
    const HRESULT hr = iplGetErrStatus() == IPL_StsOk ? S_OK : E_FAIL;
    return hr;
}

namespace {

// Turns the source into a shared scratch picture at its own size, then has DrawMoveStretch scale
// that into the frame. The destination is touched only in the last step, so a failure before it
// leaves the frame, and the fills still pending, to the caller.
HRESULT RotateHQ(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits,
                 BITMAPINFOHEADER* srcHeader, BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits,
                 double displayAspect, const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                 int32_t fill, TPendingFill& frameFill, TPendingFill& alphaFill) {
    if (!HasPicture(dstHeader, dstBits) || !HasPicture(srcHeader, srcBits) || !dstRectD || !srcRect)
        return E_INVALIDARG;
    const double pi = 4 * std::atan2(1.0, 1.0);
    if (!std::isfinite(angle))
        angle = 0.0;
    const DRECT& d = *dstRectD;
    // Without a turn the source is drawn directly, and neither the scratch nor its lock is needed.
    if (IsNoTurn(angle, pi)) {
        RECT r{};
        RoundRectToPixels(d.left, d.top, d.right - d.left, d.bottom - d.top, &r, 0.5);
        DrawMoveStretch(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, &r, dstRectD, srcHeader, srcBits,
                        srcAlphaHeader, srcAlphaBits, srcRect, flags, frameFill, alphaFill);
        return S_OK;
    }
    // The source rectangle inside its picture (a rectangle reaching outside has nothing there).
    RECT clipped{std::max<LONG>(srcRect->left, 0), std::max<LONG>(srcRect->top, 0),
                 std::min<LONG>(srcRect->right, srcHeader->biWidth),
                 std::min<LONG>(srcRect->bottom, PictureHeight(srcHeader))};
    // Nothing of the source is visible, which is a success. The caller that passed fills completes
    // them.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return S_OK;
    const int64_t w = int64_t{clipped.right} - clipped.left, h = int64_t{clipped.bottom} - clipped.top;
    const double diagonal = std::hypot(double(w), double(h));
    // A square with the diagonal as its side holds the picture at every angle. The side is made
    // even, 801 becoming 802, so that its middle falls on a whole number.
    const int64_t n = 2 * ((int64_t{RoundToInt(diagonal, 1.0)} + 1) / 2);
    const bool withAlpha = HasPicture(dstAlphaHeader, dstAlphaBits) && HasPicture(srcAlphaHeader, srcAlphaBits);
    // The scratch is one block: a 40-byte header and the colour rows, then for alpha 1064 bytes of
    // header and grey palette (40 + 256 × 4) and its rows. The total must fit the 32-bit size that
    // the allocator takes.
    const int64_t colourBytes = 40 + n * Stride(n, 24);
    const int64_t alphaBytes = withAlpha ? 1064 + n * Stride(n, 8) : 0;
    if (colourBytes + alphaBytes > INT32_MAX)
        return E_OUTOFMEMORY;
    TRotateState& state = RotateState();
    // Held until the function returns, because the final draw still reads the scratch and the
    // spans. Turned drawings therefore run one at a time.
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.scratch.Data() || state.scratch.Size() < static_cast<size_t>(colourBytes + alphaBytes))
        state.scratch.Reserve(static_cast<size_t>(colourBytes + alphaBytes));
    // Whatever this call does to the scratch, it is known again only once the turn is done.
    const TTurnKey before = state.filled;
    // Cleared at once, so that any early return below leaves the scratch marked as unknown and the
    // next turn fills it again.
    state.filled = TTurnKey{};
    if (!state.scratch.Data())
        return E_OUTOFMEMORY;
    try {
        // A start and an end for each of up to n rows.
        state.spans.resize(static_cast<size_t>(2 * n));
        state.alphaSpans.resize(withAlpha ? static_cast<size_t>(2 * n) : 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    // Quarter turns are exact copies.
    uint32_t turn = 0;
    if (flags && !(*flags & MSF_NO_QUARTER_TURNS)) {
        // fmod keeps the sign of the angle, so a negative result is moved up by a full turn: -π/2
        // becomes 3π/2 and is found as turn 3.
        double a = std::fmod(angle, 2 * pi);
        if (a < 0)
            a += 2 * pi;
        for (uint32_t t = 1; t <= 3; ++t)
            if (std::fabs(a - t * pi / 2) < 1e-6)
                turn = t;
    }
    int64_t sw = n, sh = n;
    if (turn) {
        // A quarter turn needs no room for corners: turns 1 and 3 swap width and height, turn 2
        // keeps them. Odd sides grow by one, so a 641 × 480 picture turned once gets a 480 × 642
        // scratch.
        sw = (turn == 2 ? w : h);
        sh = (turn == 2 ? h : w);
        sw += sw & 1;
        sh += sh & 1;
    }
    auto* colour = reinterpret_cast<BITMAPINFOHEADER*>(state.scratch.Data());
    BYTE* colourBits = state.scratch.Data() + 40;
    SetHeader(colour, static_cast<LONG>(sw), static_cast<LONG>(sh), 24);
    BITMAPINFOHEADER* alpha = nullptr;
    BYTE* alphaBits = nullptr;
    if (withAlpha) {
        // The alpha header follows the colour rows actually used, so its place changes with sw and
        // sh. Strides are multiples of four, which keeps it aligned.
        alpha = reinterpret_cast<BITMAPINFOHEADER*>(state.scratch.Data() + 40 + sh * Stride(sw, 24));
        SetHeader(alpha, static_cast<LONG>(sw), static_cast<LONG>(sh), 8);
        // Each palette entry is the grey of its own index, so the 8-bit values stand for
        // themselves.
        auto* palette = reinterpret_cast<RGBQUAD*>(alpha + 1);
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        alphaBits = reinterpret_cast<BYTE*>(palette + 256);
    }
    HRESULT hr = S_OK;
    const double cx = (clipped.left + clipped.right) / 2.0;
    // Counted from the bottom of the picture, unlike the rectangle: in a picture 480 high, rows
    // 100 to 200 have their middle at 480 - 150 = 330.
    const double cy = PictureHeight(srcHeader) - (clipped.top + clipped.bottom) / 2.0;
    TTurnKey key;
    key.data = state.scratch.Data();
    key.width = sw, key.height = sh;
    key.fill = fill;
    key.alpha = withAlpha;
    key.angle = angle, key.cx = cx, key.cy = cy;
    key.clipped = clipped;
    key.sourceWidth = srcHeader->biWidth, key.sourceHeight = PictureHeight(srcHeader);
    if (withAlpha && (srcAlphaHeader->biWidth != key.sourceWidth || PictureHeight(srcAlphaHeader) != key.sourceHeight))
        key.sourceWidth = -1; // an alpha plane of another size writes other pixels: never taken as known
    // The refill is saved only when the previous call was this very turn. The new picture then
    // overwrites exactly the pixels that the old one wrote.
    const bool stillFilled = !turn && fill != -1 && key.sourceWidth >= 0 && before == key;
    if (turn) {
        hr = QuarterTurnRegion(colour, colourBits, srcHeader, srcBits, &clipped, turn) ? S_OK : E_FAIL;
    } else {
        if (fill != -1 && !stillFilled)
            FillScratch(colourBits, Stride(sw, 24), sw, sh, 3, fill);
        hr = RotateImageIpl(colour, colourBits, srcHeader, srcBits, &clipped, cx, cy, angle, state.spans.data());
    }
    if (FAILED(hr))
        return hr;
    bool alphaDone = true;
    if (withAlpha) {
        if (turn) {
            alphaDone = QuarterTurnRegion(alpha, alphaBits, srcAlphaHeader, srcAlphaBits, &clipped, turn);
        } else {
            // Around the turned picture the alpha is 0 whatever the fill colour, so the corners of
            // the scratch stay transparent.
            if (fill != -1 && !stillFilled)
                std::memset(alphaBits, 0, static_cast<size_t>(Stride(sw, 8) * sh));
            alphaDone = SUCCEEDED(RotateImageIpl(alpha, alphaBits, srcAlphaHeader, srcAlphaBits, &clipped, cx, cy,
                                                 angle, state.alphaSpans.data()));
        }
        if (!alphaDone) {
            TraceLog("%s(%ld) MoveStretchRotateBuffers_HQ ERROR: failed to rotate alpha channel\n", kUnit, 3834);
            // Drawn without any alpha: the destination's plane stays as it is.
            dstAlphaHeader = nullptr;
            dstAlphaBits = nullptr;
            alpha = nullptr;
            alphaBits = nullptr;
        }
    }
    // Recorded only when colour and alpha both succeeded, because the key vouches for both planes.
    // Quarter turns leave no fill to reuse, so the scratch stays unknown after them.
    if (!turn && fill != -1 && alphaDone && key.sourceWidth >= 0)
        state.filled = key;

    DRECT placed{};
    RECT scratchRect{0, 0, static_cast<LONG>(sw), static_cast<LONG>(sh)};
    const SIZE frame{dstHeader->biWidth, PictureHeight(dstHeader)};
    if (turn) {
        placed = d;
        RotateRectQuarterTurnsD(&placed, turn, CalcPixelAspect(frame, displayAspect));
        // The size is rounded apart from the position, so it stays the same while the picture
        // moves. Left 10.4 and width 100.2 give 10 to 110; rounding the right edge 110.6 by itself
        // would make the picture 101 wide.
        const double width = placed.right - placed.left, height = placed.bottom - placed.top;
        placed.left = RoundToInt(placed.left, 0.5);
        placed.top = RoundToInt(placed.top, 0.5);
        placed.right = placed.left + RoundToInt(width, 0.5);
        placed.bottom = placed.top + RoundToInt(height, 0.5);
        // Only the turned picture: the even padding of the scratch is not part of it (it lies
        // above and to the right of the copy, which starts at the first memory row).
        const LONG tw = static_cast<LONG>(turn == 2 ? w : h), th = static_cast<LONG>(turn == 2 ? h : w);
        // The rectangle counts rows from the top, while the copy starts at the bottom. For 641 ×
        // 480 turned once, sh is 642 and th is 641, so the rectangle starts at row 1 and leaves
        // the padding row out.
        scratchRect = RECT{0, static_cast<LONG>(sh) - th, tw, static_cast<LONG>(sh)};
    } else {
        const DRECT centred{(n - w) / 2.0, (n - h) / 2.0, (n - w) / 2.0 + w, (n - h) / 2.0 + h};
        DQUAD turned{};
        RotateRectToQuadD(&turned, centred, -angle, DBL_MAX, DBL_MAX);
        DRECT ab{};
        GetQuadBoundsD(&ab, turned);
        DQUAD frameQuad{};
        GetRotatedFrameQuad(&frameQuad, frame, displayAspect, d, angle);
        DRECT b{};
        GetQuadBoundsD(&b, frameQuad);
        const double abw = ab.right - ab.left, abh = ab.bottom - ab.top;
        // A turned picture without extent cannot give a scale; returning here avoids dividing by
        // zero.
        if (!(abw > 0) || !(abh > 0))
            return S_OK;
        // ab bounds the turned picture within the scratch, and b bounds it within the frame. The
        // scale and shift that take ab to b are then applied to the whole scratch. If ab runs from
        // 100 to 300 in a scratch 400 wide and b from 50 to 150, sx is 0.5 and placed runs from 0
        // to 200.
        const double sx = (b.right - b.left) / abw, sy = (b.bottom - b.top) / abh;
        placed.left = b.left - sx * ab.left;
        placed.top = b.top - sy * ab.top;
        placed.right = placed.left + sx * sw;
        placed.bottom = placed.top + sy * sh;
    }
    RECT whole{};
    // The whole-pixel version of placed, which the copies use when neither scaling nor warping has
    // drawn the picture.
    RoundRectToPixels(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, &whole, 1.0);
    // Around the pixels a turn into the filled scratch wrote, each row holds the fill: the scaler
    // need not look for it.
    const bool spanned = !turn && fill != -1;
    DrawMoveStretch(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, &whole, &placed, colour, colourBits, alpha,
                    alphaBits, &scratchRect, flags, frameFill, alphaFill, spanned ? state.spans.data() : nullptr,
                    spanned && alpha ? state.alphaSpans.data() : nullptr);
    // Reports that the turn was made; DrawMoveStretch has no result to pass on.
    return S_OK;
}

} // namespace

HRESULT MoveStretchRotateBuffers_HQ(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                    BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                    BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                    const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                                    int32_t fill) {
    TPendingFill none, noAlpha;
    return RotateHQ(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, srcHeader, srcBits, srcAlphaHeader, srcAlphaBits,
                    displayAspect, dstRectD, srcRect, flags, angle, fill, none, noAlpha);
}

HRESULT MoveStretchRotateBuffersOverFill_HQ(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                            BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits,
                                            BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                            BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                            const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                                            int32_t fill, COLORREF colour, const RECT* area, bool clearAlpha) {
    // Both fills are handed down undone, so that pixels the picture will cover need not be written
    // twice. Unless clearAlpha is set, alphaFill stays empty and the alpha plane gets no
    // background.
    TPendingFill frameFill = PendingFill(dstHeader, dstBits, colour, area), alphaFill;
    if (clearAlpha)
        alphaFill = PendingFill(dstAlphaHeader, dstAlphaBits, 0, area, true);
    const HRESULT hr = RotateHQ(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, srcHeader, srcBits, srcAlphaHeader,
                                srcAlphaBits, displayAspect, dstRectD, srcRect, flags, angle, fill, frameFill,
                                alphaFill);
    // RotateHQ can return without drawing, after an error or with nothing visible. The background
    // is completed in those cases too, and the result is still passed on.
    frameFill.All();
    alphaFill.All();
    return hr;
}

// Turns and scales in a single warp straight into the destination, with no scratch and no
// background fill. Errors are not reported: if the warp cannot be set up, the destination is left
// as it was.
void MoveStretchRotateBuffers_Affine(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                     BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                     BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                     const DRECT* dstRectD, const RECT* srcRect, double angle) {
    if (!HasPicture(dstHeader, dstBits) || !HasPicture(srcHeader, srcBits) || !dstRectD || !srcRect)
        return;
    if (!std::isfinite(angle))
        angle = 0.0;
    const SIZE frame{dstHeader->biWidth, PictureHeight(dstHeader)};
    const double p = CalcPixelAspect(frame, displayAspect);
    DRECT r = *dstRectD;
    double frameHeight = frame.cy;
    // The turn has to be made in square pixels or the picture would be skewed. One axis is
    // stretched for it: with p = 1.25, x = 100 becomes 125, and the loop after the turn brings the
    // corners back to frame pixels.
    if (p > 1.0) {
        r.left *= p;
        r.right *= p;
    } else if (p < 1.0) {
        r.top /= p;
        r.bottom /= p;
        frameHeight /= p;
    }
    const double width = r.right - r.left, height = r.bottom - r.top;
    DRECT up{};
    up.left = r.left;
    // The corners are the centres of the outermost pixels, so a picture 100 wide starting at 0
    // ends at 99. Less than one pixel collapses to a point and does not turn inside out.
    up.right = r.left + std::max(width - 1, 0.0);
    // Changes to rows counted from the bottom: in a frame 480 high, row 0 becomes 479. It uses the
    // stretched frame height, since r is already in square pixels.
    up.top = frameHeight - 1 - r.top;
    up.bottom = up.top - std::max(height - 1, 0.0);
    DQUAD q{};
    RotateRectToQuadD(&q, up, angle, DBL_MAX, DBL_MAX);
    for (DPOINT& c : q.p) {
        if (p > 1.0)
            c.x /= p;
        else if (p < 1.0)
            c.y *= p;
    }
    // The library's error mode is remembered and put back at the end; in between, errors are only
    // looked up through the status.
    const int mode = iplGetErrMode();
    iplSetErrMode(IPL_ErrModeSilent);
    iplSetErrStatus(IPL_StsOk);
    IplImage src{}, dst{}, srcA{}, dstA{};
    IplROI region{}, alphaRegion{};
    // Alpha is warped only when both planes and the region can be used; otherwise the colour is
    // drawn alone.
    const bool alphas = MakeIplView(srcA, srcAlphaHeader, srcAlphaBits) &&
                        MakeIplView(dstA, dstAlphaHeader, dstAlphaBits) &&
                        MakeIplRegion(alphaRegion, srcAlphaHeader, *srcRect);
    if (MakeIplView(src, srcHeader, srcBits) && MakeIplView(dst, dstHeader, dstBits) &&
        MakeIplRegion(region, srcHeader, *srcRect)) {
        src.roi = &region;
        // The source's top-left, top-right and bottom-left corners as seen.
        const double corners[3][2] = {{q.p[0].x, q.p[0].y}, {q.p[1].x, q.p[1].y}, {q.p[3].x, q.p[3].y}};
        double coeffs[2][3] = {};
        // Three corners settle an affine map, and the fourth follows from them because the turned
        // rectangle remains a parallelogram.
        iplGetAffineTransform(&src, coeffs, corners);
        if (iplGetErrStatus() == IPL_StsOk) {
            iplWarpAffine(&src, &dst, coeffs, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
            // Alpha uses the colour's coefficients, so the two planes line up, and it is warped
            // only after the colour has succeeded.
            if (alphas && iplGetErrStatus() == IPL_StsOk) {
                srcA.roi = &alphaRegion;
                iplWarpAffine(&srcA, &dstA, coeffs, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
            }
        }
    }
    iplSetErrMode(mode);
    // Clears any error from this drawing, so that later users of the library do not take it for
    // their own.
    iplSetErrStatus(IPL_StsOk);
}
