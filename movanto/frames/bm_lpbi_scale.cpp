// The scaling blits of the packed bitmaps.
#include "frames/bm_lpbi_scale.h"

#include "core/ImageImport.h"
#include "core/Logger.h"
#include "imaging/ImageKernels.h"
#include "imaging/Resample.h"
#include "imaging/RuviIpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Scales, copies and warps packed bitmaps, through its own fixed-point loops or the image library.
// Checked turns a header into a TPic and ClipTo cuts rectangles to the picture; the nearest and
// bilinear stretches then share StretchGeometry, which yields 16.16 steps and the part of the
// source to skip. StretchCopyBitmap picks between a plain copy, area reduction and the library's
// resize, partly by a flag bit held in a process-wide atomic word. ResampleBitmap chooses among
// these for whole pictures, and ResizeDIB wraps it with an allocation. Rectangles count rows from
// the top while the bits are stored bottom row first, so rows are converted with Stored.
const char kUnit[] = "bm_lpbi_scale.cpp";
// Used for the temporary 24-bit copy and for the bitmap ResizeDIB returns; the owner of that
// result has to free it with the same type.
constexpr TMemoryType kBitmapCacheMemory = 17;
// One whole pixel in the 16.16 fixed-point positions and steps.
constexpr int64_t kOne = 65536;

// Bit 4, the one SupersampleWanted tests, is set in the starting value, so supersampling is on
// until the flags are changed.
std::atomic<uint32_t> g_videoEngineFlags{0x10000007u};
// Setter and getter both go through this pointer, so a registered word replaces the local one for
// all readers at once.
std::atomic<std::atomic<uint32_t>*> g_flagsWord{&g_videoEngineFlags};

// A checked picture: bottom-up BI_RGB rows of a known depth.
struct TPic {
    int64_t width = 0, height = 0, stride = 0;
    int bytes = 0; // bytes per pixel
};

int64_t StrideOf(int64_t width, int bits) {
    // Rounds up to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
    return (width * bits + 31) / 32 * 4;
}

// Rows past 31 bits are refused so that every offset below fits.
bool Checked(const BITMAPINFOHEADER* header, const void* bits, TPic& pic) {
    // Requiring a positive height shuts out top-down pictures, for which Stored would pick the
    // wrong row.
    if (!header || !bits || header->biCompression != BI_RGB || header->biWidth <= 0 || header->biHeight <= 0)
        return false;
    const int depth = header->biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    pic.width = header->biWidth;
    pic.height = header->biHeight;
    pic.stride = StrideOf(pic.width, depth);
    // Comes out as 0 for 1-bit and 4-bit pictures, so code that steps by whole pixels must rule
    // those depths out first.
    pic.bytes = depth / 8;
    return pic.stride * pic.height <= INT32_MAX;
}

bool Checked(const BITMAPINFOHEADER* header, const void* bits, TPic& pic, int depth) {
    return Checked(header, bits, pic) && header->biBitCount == depth;
}

// The intersection of the rectangle with the picture; false when empty or inverted.
bool ClipTo(const RECT& rect, int64_t width, int64_t height, RECT& clipped) {
    // Right and bottom are exclusive. Working in 64 bits lets rectangle and picture sides be
    // compared without narrowing.
    const int64_t l = std::max<int64_t>(rect.left, 0), t = std::max<int64_t>(rect.top, 0);
    const int64_t r = std::min<int64_t>(rect.right, width), b = std::min<int64_t>(rect.bottom, height);
    if (l >= r || t >= b)
        return false;
    clipped = RECT{LONG(l), LONG(t), LONG(r), LONG(b)};
    return true;
}

// Halves move away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundAway(double v) {
    return static_cast<int64_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Stored row of picture row y.
inline int64_t Stored(const TPic& pic, int64_t y) {
    // Picture row 0 is the top one and maps to the last stored row; the mapping is its own
    // inverse.
    return pic.height - 1 - y;
}

// ---- Nearest ----

template <int SB, int DB>
void NearestRows(const TPic& dst, BYTE* dbits, const RECT& dclip, const TPic& src, const BYTE* sbits,
                 const RECT& sclip, int64_t xStep, int64_t yStep, int64_t skipRows, int64_t skipColumns) {
    // SB and DB are the source and destination bytes per pixel. Both rectangles must already be
    // clipped, since from here on only the source positions are bounded.
    const int64_t width = dclip.right - dclip.left;
    const int64_t lastColumn = sclip.right - sclip.left - 1;
    // The column table only grows, once per thread, instead of being made for every stretch.
    static thread_local std::vector<int32_t> table;
    if (table.size() < static_cast<size_t>(width))
        table.resize(static_cast<size_t>(width));
    int32_t* const columns = table.data();
    // Picks the last source pixel that each destination pixel reaches into. Enlarging 2 columns to
    // 4 has step 32768 and gives 0, 0, 1, 1; reducing 4 to 2 has step 131072 and gives 1, 3. The
    // clamp keeps positions inside the clipped source. Entries are byte offsets, hence the factor
    // SB.
    for (int64_t k = 0; k < width; ++k)
        columns[k] = static_cast<int32_t>(
            std::min<int64_t>(skipColumns + (((k + 1) * xStep - 1) >> 16), lastColumn) * SB);
    const int64_t rows = dclip.bottom - dclip.top;
    const int64_t lastRow = sclip.bottom - sclip.top - 1;
    // No source row is -1, so the first pass always builds a row before previousRow is used.
    int64_t previous = -1;
    BYTE* previousRow = nullptr;
    for (int64_t k = 0; k < rows; ++k) {
        // Rows from the bottom of the rectangle upward.
        const int64_t from = std::min<int64_t>(skipRows + (((k + 1) * yStep - 1) >> 16), lastRow);
        BYTE* out = dbits + Stored(dst, dclip.bottom - 1 - k) * dst.stride + int64_t{dclip.left} * DB;
        // When enlarging, several destination rows fall on one source row; the finished row is
        // copied instead of being sampled again.
        if (from == previous) {
            std::memcpy(out, previousRow, static_cast<size_t>(width * DB));
            continue;
        }
        const BYTE* in = sbits + Stored(src, sclip.bottom - 1 - from) * src.stride + int64_t{sclip.left} * SB;
        // At step one with equal pixel sizes the columns follow each other without gaps, so a
        // single copy from the first offset does the row.
        if (xStep == kOne && SB == DB) {
            std::memcpy(out, in + columns[0], static_cast<size_t>(width * DB));
        } else {
            for (int64_t i = 0; i < width; ++i) {
                const BYTE* p = in + columns[i];
                // Copies DB bytes only, so a 32-bit source loses its fourth byte on the way to 24
                // bits.
                for (int c = 0; c < DB; ++c)
                    out[i * DB + c] = p[c];
            }
        }
        previous = from;
        previousRow = out;
    }
}

// The clipped rectangles, the source advance per destination pixel in 16.16, and how far into the
// source the visible part starts. Rows are counted from the bottom edge of the rectangle upward.
struct TStretchGeometry {
    RECT sclip, dclip;
    int64_t xStep, yStep;
    int64_t skipRows, skipColumns; // whole source rows (from the bottom) and columns
    int64_t rowFraction, columnFraction;
};

// Clipping shared by the stretches. bilinear selects the corner-on-corner steps.
bool StretchGeometry(const TPic& dst, const RECT& drect, const TPic& src, const RECT& srect, bool bilinear,
                     TStretchGeometry& g) {
    if (!ClipTo(srect, src.width, src.height, g.sclip))
        return false;
    // The scale comes from the full destination rectangle, so cutting it at the picture's edge
    // does not change the magnification. The source side uses the clipped size: what is left of
    // the source is spread over the whole destination rectangle.
    const int64_t dw = int64_t{drect.right} - drect.left, dh = int64_t{drect.bottom} - drect.top;
    if (dw <= 0 || dh <= 0)
        return false;
    const int64_t sw = g.sclip.right - g.sclip.left, sh = g.sclip.bottom - g.sclip.top;
    if (bilinear) {
        // Puts first pixel on first and last on last: 3 source columns over 5 give (196608 -
        // 65536) / 4 = 32768, that is positions 0, 0.5, 1, 1.5 and 2. A single destination pixel
        // is handled apart, since dw - 1 would be a zero divisor.
        g.xStep = dw == 1 ? sw * kOne : (sw * kOne - kOne) / (dw - 1);
        g.yStep = dh == 1 ? sh * kOne : (sh * kOne - kOne) / (dh - 1);
    } else {
        // An enlargement past 65536 times still steps (a step of 0 would read the row before).
        g.xStep = std::max<int64_t>(1, (sw << 16) / dw);
        g.yStep = std::max<int64_t>(1, (sh << 16) / dh);
    }
    if (!ClipTo(drect, dst.width, dst.height, g.dclip))
        return false;
    // Destination rows cut off below are turned into source distance. Three hidden rows at step
    // 32768 make 98304, so one whole source row is skipped with a remainder of 32768. Only the
    // bilinear stretch reads the remainders.
    const int64_t bottomCut = (int64_t{drect.bottom} - g.dclip.bottom) * g.yStep;
    const int64_t leftCut = (int64_t{g.dclip.left} - drect.left) * g.xStep;
    g.skipRows = bottomCut >> 16;
    g.rowFraction = bottomCut & 0xFFFF;
    g.skipColumns = leftCut >> 16;
    g.columnFraction = leftCut & 0xFFFF;
    return true;
}

bool NearestStretch(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                    BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect, int depth) {
    TPic dst, src;
    if (!destinationRect || !sourceRect || !Checked(destination, destinationBits, dst, depth) ||
        !Checked(source, sourceBits, src))
        return false;
    // An 8-bit result is made from 8-bit bytes alone; values are copied as they stand, without any
    // colour conversion.
    if (depth == 8 && source->biBitCount != 8)
        return false;
    if (depth == 24 && source->biBitCount != 24 && source->biBitCount != 32) {
        // Other depths go through a 24-bit copy of the whole packed source.
        if (sourceBits != GetDIBBits(source))
            return false;
        const DWORD packed = GetDIBPackedSize(source);
        BITMAPINFOHEADER* wide = AllocDIB(source->biWidth, source->biHeight, 24, kBitmapCacheMemory);
        if (!packed || !wide) {
            FreeDIB(wide, kBitmapCacheMemory);
            return false;
        }
        // A 40-byte header plus the padded 24-bit rows; there is no colour table to add at this
        // depth.
        const int64_t wideSize = 40 + StrideOf(source->biWidth, 24) * source->biHeight;
        bool done = false;
        // The nested call sees a 24-bit source and therefore skips this branch, so the recursion
        // goes one level deep. The source rectangle stays valid because the copy has the same
        // width and height.
        if (ConvertTo24(source, static_cast<int32_t>(packed), wide, static_cast<int32_t>(wideSize)) ==
            IMPORT_OK)
            done = NearestStretch(destination, destinationBits, destinationRect, wide, GetDIBBits(wide),
                                  sourceRect, 24);
        else
            TraceLog("%s(%d) the source could not be converted to 24 bits\n", kUnit, __LINE__);
        FreeDIB(wide, kBitmapCacheMemory);
        return done;
    }
    TStretchGeometry g;
    if (!StretchGeometry(dst, *destinationRect, src, *sourceRect, false, g))
        return false;
    // Pixel sizes are template arguments, so the inner loops have fixed counts. For a 24-bit
    // destination the source has 3 or 4 bytes by now, as other depths were converted above.
    if (depth == 8)
        NearestRows<1, 1>(dst, destinationBits, g.dclip, src, sourceBits, g.sclip, g.xStep, g.yStep,
                          g.skipRows, g.skipColumns);
    else if (src.bytes == 4)
        NearestRows<4, 3>(dst, destinationBits, g.dclip, src, sourceBits, g.sclip, g.xStep, g.yStep,
                          g.skipRows, g.skipColumns);
    else
        NearestRows<3, 3>(dst, destinationBits, g.dclip, src, sourceBits, g.sclip, g.xStep, g.yStep,
                          g.skipRows, g.skipColumns);
    return true;
}

// ---- Bilinear ----

template <int B>
bool BilinearStretch(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                     BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    TPic dst, src;
    if (!destinationRect || !sourceRect || !Checked(destination, destinationBits, dst, B * 8) ||
        !Checked(source, sourceBits, src, B * 8))
        return false;
    TStretchGeometry g;
    if (!StretchGeometry(dst, *destinationRect, src, *sourceRect, true, g))
        return false;
    const int64_t width = g.dclip.right - g.dclip.left, rows = g.dclip.bottom - g.dclip.top;
    const int64_t lastColumn = g.sclip.right - g.sclip.left - 1, lastRow = g.sclip.bottom - g.sclip.top - 1;
    // At scale one there is nothing to blend, so rows are copied. The clamps keep both the start
    // column and the copied length inside the clipped source.
    if (g.xStep == kOne && g.yStep == kOne) {
        for (int64_t k = 0; k < rows; ++k) {
            const int64_t from = std::min(g.skipRows + k, lastRow);
            std::memcpy(destinationBits + Stored(dst, g.dclip.bottom - 1 - k) * dst.stride + g.dclip.left * B,
                        sourceBits + Stored(src, g.sclip.bottom - 1 - from) * src.stride +
                            (g.sclip.left + std::min(g.skipColumns, lastColumn)) * B,
                        static_cast<size_t>(
                            std::min(width, lastColumn + 1 - std::min(g.skipColumns, lastColumn)) * B));
        }
        return true;
    }
    // Column q and fraction m of every destination pixel; a neighbour past the last column is
    // the last column (it carries weight 0 there or the fraction has reached it).
    std::vector<int32_t> q(static_cast<size_t>(width)), r(static_cast<size_t>(width)),
        m(static_cast<size_t>(width));
    for (int64_t k = 0; k < width; ++k) {
        // Position in the clipped source as 16.16: the skipped part with its remainder, plus k
        // steps. Leaving out the remainder would shift a picture cut at the left by part of a
        // pixel.
        const int64_t pos = (g.skipColumns << 16) + g.columnFraction + k * g.xStep;
        const int64_t column = std::min(pos >> 16, lastColumn);
        q[k] = static_cast<int32_t>((g.sclip.left + column) * B);
        r[k] = static_cast<int32_t>((g.sclip.left + std::min(column + 1, lastColumn)) * B);
        // On the last column there is no right neighbour, so its weight is forced to 0 and r
        // merely repeats q.
        m[k] = column == lastColumn ? 0 : static_cast<int32_t>(pos & 0xFFFF);
    }
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t pos = (g.skipRows << 16) + g.rowFraction + k * g.yStep;
        const int64_t row = std::min(pos >> 16, lastRow);
        // Rows follow the same rule: the top source row is taken unmixed.
        const int64_t gv = row == lastRow ? 0 : (pos & 0xFFFF);
        // Row numbers grow upward from the bottom of the source rectangle, so next is the picture
        // row above cur.
        const BYTE* cur = sourceBits + Stored(src, g.sclip.bottom - 1 - row) * src.stride;
        const BYTE* next =
            sourceBits + Stored(src, g.sclip.bottom - 1 - std::min(row + 1, lastRow)) * src.stride;
        BYTE* out = destinationBits + Stored(dst, g.dclip.bottom - 1 - k) * dst.stride + g.dclip.left * B;
        const int64_t gc = kOne - gv;
        for (int64_t i = 0; i < width; ++i) {
            const int64_t mi = m[i];
            for (int c = 0; c < B; ++c) {
                // Both steps round: truncating twice would lose up to two levels.
                const int64_t vq = ((cur[q[i] + c] * gc + next[q[i] + c] * gv + 32768) >> 16) & 255;
                const int64_t vr = ((cur[r[i] + c] * gc + next[r[i] + c] * gv + 32768) >> 16) & 255;
                // Mixes the two vertically blended values across. For 10 and 21 at weight 32768
                // the sum is 1015808, and adding 32768 gives 1048576, which shifts down to 16, so
                // 15.5 is rounded up.
                out[i * B + c] = static_cast<BYTE>(((kOne - mi) * vq + mi * vr + 32768) >> 16);
            }
        }
    }
    return true;
}

// ---- Box reduction ----

template <int B>
bool BoxReduce(const BYTE* sourceBits, BYTE* destinationBits, LONG destinationWidth, LONG destinationHeight,
               LONG xFactor, LONG yFactor) {
    // No headers come in, so the buffers must match the sizes given: the source is destination
    // size times factor, with both sides padded to 32-bit rows.
    if (!sourceBits || !destinationBits || destinationWidth <= 0 || destinationHeight <= 0 || xFactor <= 0 ||
        yFactor <= 0)
        return false;
    const int64_t dw = destinationWidth, dh = destinationHeight, fx = xFactor, fy = yFactor;
    const int64_t sw = dw * fx;
    const int64_t dstride = StrideOf(dw, B * 8), sstride = StrideOf(sw, B * 8);
    // Capping a block at 2^23 pixels keeps its sum at 255 * 2^23 = 2139095040 or less, which fits
    // the 32-bit counters.
    if (sw > INT32_MAX || dstride * dh > INT32_MAX || sstride * dh * fy > INT32_MAX || fx * fy > (1 << 23))
        return false;
    const uint32_t count = static_cast<uint32_t>(fx * fy);
    // Holds, for each source byte column, the sum over the fy rows of the current block row. Every
    // source byte is thus read once, and blocks are then formed by adding fx neighbouring sums.
    std::vector<uint32_t> sums(static_cast<size_t>(sw * B));
    std::vector<uint32_t> block(static_cast<size_t>(dw * B));
    for (int64_t y = 0; y < dh; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int64_t j = 0; j < fy; ++j) {
            // Stored rows are grouped from the first one on; with whole factors the blocks line up
            // from either end, so rows need no reversing.
            const BYTE* in = sourceBits + (y * fy + j) * sstride;
            for (int64_t i = 0; i < sw * B; ++i)
                sums[i] += in[i];
        }
        BYTE* out = destinationBits + y * dstride;
        for (int64_t x = 0; x < dw; ++x)
            for (int c = 0; c < B; ++c) {
                uint32_t s = 0;
                for (int64_t i = 0; i < fx; ++i)
                    s += sums[(x * fx + i) * B + c];
                // The mean is cut, not rounded: 10, 10, 11 and 11 add up to 42, and 42 / 4 gives
                // 10.
                out[x * B + c] = static_cast<BYTE>(s / count);
            }
    }
    return true;
}

// An IPL image over a packed bitmap's rows (bottom-left origin, memory rows as stored).
IplImage* WrapBitmap(const TPic& pic, const BYTE* bits, const RECT& clipped) {
    // Expects 1, 3 or 4 bytes per pixel, which both callers check beforehand.
    const int channels = pic.bytes;
    IplImage* image = iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, channels == 1 ? "GRAY" : "RGB",
                                           channels == 1 ? "G" : (channels == 4 ? "BGRA" : "BGR"),
                                           IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_DWORD,
                                           static_cast<int>(pic.width), static_cast<int>(pic.height));
    if (!image)
        return nullptr;
    // The image borrows the bitmap's memory. It must not outlive the bitmap, and const is dropped
    // even for sources.
    image->imageData = reinterpret_cast<char*>(const_cast<BYTE*>(bits));
    // With a bottom-left origin the region's offset counts from the lowest row: in a picture 100
    // high, rows 10 to 30 start at 70 and are 20 high. A failed region leaves roi null, which
    // callers have to test.
    image->roi = iplCreateROI(0, clipped.left, static_cast<int>(pic.height - clipped.bottom),
                              clipped.right - clipped.left, clipped.bottom - clipped.top);
    return image;
}

void ReleaseWrapped(IplImage* image) {
    if (!image)
        return;
    // The region is released by itself and its pointer cleared, because the call below is asked to
    // free the header only.
    iplDeleteROI(image->roi);
    image->roi = nullptr;
    image->imageData = nullptr; // the bitmap's rows stay with their owner
    iplDeallocate(image, IPL_IMAGE_HEADER);
}

} // namespace

void UseVideoEngineFlagsWord(std::atomic<uint32_t>* word) {
    // A null word brings the built-in one back. The pointer alone is switched: the value of the
    // old word is not carried over, and a registered word has to stay alive while it is in use.
    g_flagsWord.store(word ? word : &g_videoEngineFlags);
}

void SetVideoEngineFlags(uint32_t flags) {
    g_flagsWord.load()->store(flags);
}

uint32_t GetVideoEngineFlags() {
    return g_flagsWord.load()->load();
}

bool StretchNearest24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                      BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    return NearestStretch(destination, destinationBits, destinationRect, source, sourceBits, sourceRect, 24);
}

bool StretchNearest8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                     BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    return NearestStretch(destination, destinationBits, destinationRect, source, sourceBits, sourceRect, 8);
}

bool StretchBilinear24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                       BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect, DWORD) {
    // The unnamed last argument has no effect on the result.
    return BilinearStretch<3>(destination, destinationBits, destinationRect, source, sourceBits, sourceRect);
}

bool StretchBilinear8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                      BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    return BilinearStretch<1>(destination, destinationBits, destinationRect, source, sourceBits, sourceRect);
}

bool SupersampleWanted(LONG destinationWidth, LONG destinationHeight, LONG sourceWidth, LONG sourceHeight) {
    // Both sides must shrink to half or less: 640 x 480 to 320 x 240 qualifies, to 321 x 240 does
    // not. The doubling is done in 64 bits so that large sizes cannot overflow.
    return (GetVideoEngineFlags() & 4) != 0 && int64_t{sourceWidth} >= 2 * int64_t{destinationWidth} &&
           int64_t{sourceHeight} >= 2 * int64_t{destinationHeight};
}

bool StretchCopyBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                       BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    TPic dst, src;
    // Both pictures need the same depth of 8, 24 or 32 bits. Depths of 1 and 4 bits drop out
    // because their byte count is 0.
    if (!destinationRect || !sourceRect || !Checked(destination, destinationBits, dst) ||
        !Checked(source, sourceBits, src) || destination->biBitCount != source->biBitCount ||
        (dst.bytes != 1 && dst.bytes != 3 && dst.bytes != 4) || dst.bytes * 8 != destination->biBitCount)
        return false;
    const RECT& dr = *destinationRect;
    const RECT& sr = *sourceRect;
    const int64_t drw = int64_t{dr.right} - dr.left, drh = int64_t{dr.bottom} - dr.top;
    const int64_t srw = int64_t{sr.right} - sr.left, srh = int64_t{sr.bottom} - sr.top;
    if (drw <= 0 || drh <= 0 || srw <= 0 || srh <= 0 || drw > INT32_MAX || srw > INT32_MAX ||
        drh > INT32_MAX || srh > INT32_MAX)
        return false;
    // Equal sizes need no scaling, and the rectangles are handed to CopyBitmap unclipped.
    if (drw == srw && drh == srh)
        return CopyBitmap(destination, destinationBits, dr.left, dr.top, source, sourceBits, &sr);
    RECT cd, cs;
    if (!ClipTo(dr, dst.width, dst.height, cd) || !ClipTo(sr, src.width, src.height, cs))
        return false;
    // A destination cut on the left or the bottom starts the source further in, at the same scale.
    if (dr.left < 0)
        cs.left = static_cast<LONG>(cs.left + RoundAway(-double(dr.left) * double(srw) / double(drw)));
    // For a rectangle 100 rows high fed from 50 source rows, 10 rows hanging over the bottom take
    // 10 * 50 / 100 = 5 rows off the source.
    if (dr.bottom > dst.height)
        cs.bottom = static_cast<LONG>(cs.bottom -
                                      RoundAway(double(dr.bottom - dst.height) * double(srh) / double(drh)));
    // Decided on the full rectangles, so moving a picture partly out of view does not switch the
    // scaling method.
    const bool supersample = SupersampleWanted(LONG(drw), LONG(drh), LONG(srw), LONG(srh));
    if (supersample) {
        // AreaDownscale24 is given two rectangles and no separate scale, so the right and top have
        // to be trimmed in proportion too, or the visible part would be squeezed.
        if (dr.right > dst.width)
            cs.right = static_cast<LONG>(cs.right -
                                         RoundAway(double(dr.right - dst.width) * double(srw) / double(drw)));
        if (dr.top < 0)
            cs.top = static_cast<LONG>(cs.top + RoundAway(-double(dr.top) * double(srh) / double(drh)));
    }
    // Rounding the cuts can use up a narrow source; an empty or inverted rectangle must not reach
    // the scalers.
    if (cs.left >= cs.right || cs.top >= cs.bottom)
        return false;
    if (supersample && dst.bytes == 3) {
        const TKernelBitmap from{source, const_cast<BYTE*>(sourceBits), &cs};
        const TKernelBitmap to{destination, destinationBits, &cd};
        // A refusal is not final: control goes on to the library's supersampling resize below.
        if (AreaDownscale24(from, to))
            return true;
    }
    IplImage* in = WrapBitmap(src, sourceBits, cs);
    IplImage* out = WrapBitmap(dst, destinationBits, cd);
    bool done = false;
    if (in && out && in->roi && out->roi) {
        // The scale is passed as ratios of the unclipped sizes, while the regions set in the
        // headers limit what is read and written.
        iplResize(in, out, int(drw), int(srw), int(drh), int(srh),
                  supersample ? IPL_INTER_SUPER : IPL_INTER_LINEAR);
        done = iplGetErrStatus() == IPL_StsOk;
    }
    // Runs on success and failure alike; ReleaseWrapped accepts null, so it does not matter which
    // of the two wraps failed.
    ReleaseWrapped(in);
    ReleaseWrapped(out);
    return done;
}

bool BoxReduce24(const BYTE* sourceBits, BYTE* destinationBits, LONG destinationWidth, LONG destinationHeight,
                 LONG xFactor, LONG yFactor) {
    return BoxReduce<3>(sourceBits, destinationBits, destinationWidth, destinationHeight, xFactor, yFactor);
}

bool BoxReduce8(const BYTE* sourceBits, BYTE* destinationBits, LONG destinationWidth, LONG destinationHeight,
                LONG xFactor, LONG yFactor) {
    return BoxReduce<1>(sourceBits, destinationBits, destinationWidth, destinationHeight, xFactor, yFactor);
}

bool ResampleBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                    const BYTE* sourceBits, bool nearest) {
    // The plain conditions of the pair; what a scaler refuses beyond them (rows past 31 bits)
    // comes back as its result.
    auto plain = [](const BITMAPINFOHEADER* h, const void* b) {
        return h && b && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight > 0 &&
               (h->biBitCount == 8 || h->biBitCount == 24);
    };
    if (!plain(destination, destinationBits) || !plain(source, sourceBits) ||
        destination->biBitCount != source->biBitCount)
        return false;
    // Only sizes and pixel bytes are filled in; stride stays 0, so these two must not be used to
    // compute row offsets.
    TPic dst, src;
    dst.width = destination->biWidth;
    dst.height = destination->biHeight;
    dst.bytes = destination->biBitCount / 8;
    src.width = source->biWidth;
    src.height = source->biHeight;
    const RECT dr{0, 0, LONG(dst.width), LONG(dst.height)};
    const RECT sr{0, 0, LONG(src.width), LONG(src.height)};
    if (nearest)
        return dst.bytes == 3 ? StretchNearest24(destination, destinationBits, &dr, source, sourceBits, &sr)
                              : StretchNearest8(destination, destinationBits, &dr, source, sourceBits, &sr);
    if (dst.width == src.width && dst.height == src.height)
        return CopyBitmap(destination, destinationBits, 0, 0, source, sourceBits, &sr);
    // Whole factors allow exact block means. 640 to 320 gives factor 2, while an enlargement such
    // as 100 to 200 leaves a remainder of 100 and goes on to the general stretch. One factor may
    // be 1 when only the other side shrinks.
    if (src.width % dst.width == 0 && src.height % dst.height == 0) {
        const LONG fx = LONG(src.width / dst.width), fy = LONG(src.height / dst.height);
        return dst.bytes == 3
                   ? BoxReduce24(sourceBits, destinationBits, LONG(dst.width), LONG(dst.height), fx, fy)
                   : BoxReduce8(sourceBits, destinationBits, LONG(dst.width), LONG(dst.height), fx, fy);
    }
    return StretchCopyBitmap(destination, destinationBits, &dr, source, sourceBits, &sr);
}

BITMAPINFOHEADER* ResizeDIB(BITMAPINFOHEADER* source, const BYTE* sourceBits, LONG width, LONG height,
                            bool nearest) {
    if (!source || !sourceBits || width <= 0 || height <= 0)
        return nullptr;
    // An unchanged size also returns null, so a caller cannot take null as failure without
    // comparing the sizes itself.
    if (source->biWidth == width && source->biHeight == height)
        return nullptr;
    BITMAPINFOHEADER* resized = AllocDIB(width, height, source->biBitCount, kBitmapCacheMemory);
    if (!resized)
        return nullptr;
    // The new bitmap is freed when resampling is refused, so the caller owns something only when
    // the result is not null.
    if (!ResampleBitmap(resized, GetDIBBits(resized), source, sourceBits, nearest)) {
        FreeDIB(resized, kBitmapCacheMemory);
        return nullptr;
    }
    return resized;
}

// ---- smoothing scaler ----------------------------------------------------------------------

bool SmoothStretch24(BITMAPINFOHEADER* source, const BYTE* sourceBits, BITMAPINFOHEADER* destination,
                     BYTE* destinationBits, LONG x, LONG y, LONG width, LONG height) {
    if (!source || !sourceBits || !destination || !destinationBits || source->biSize != 40 ||
        source->biCompression == BI_RLE8 || source->biCompression == BI_RLE4 || source->biWidth <= 0 ||
        source->biHeight <= 0 || width <= 0 || height <= 0)
        return false;
    // A source of another depth reports success with the destination untouched; callers cannot
    // read true as proof that something was drawn.
    if (source->biBitCount != 24)
        return true;
    if (destination->biBitCount != 24 || destination->biCompression != BI_RGB || destination->biWidth <= 0 ||
        destination->biHeight <= 0)
        return false;
    const int64_t sw = source->biWidth, sh = source->biHeight;
    const int64_t dw = destination->biWidth, dh = destination->biHeight;
    if (sw * 3 + 3 > 0x7FFFFFFF || dw * 3 + 3 > 0x7FFFFFFF || sw > 32767 || sh > 32767)
        return false;
    const int64_t sStride = (sw * 3 + 3) & ~int64_t(3), dStride = (dw * 3 + 3) & ~int64_t(3);
    if (sStride * sh > 0x7FFFFFFF || dStride * dh > 0x7FFFFFFF)
        return false;
    // The block in stored rows and columns, cut at the destination's edges.
    const int64_t firstRow = std::max<int64_t>(0, dh - int64_t(y) - height);
    // y counts from the top, so with a destination 100 high, y = 10 and height 30 the block begins
    // at stored row 60. A negative x or a start past the edge draws nothing and still returns
    // true.
    if (x < 0 || firstRow >= dh || x >= dw)
        return true;
    const int64_t rows = std::min<int64_t>(height, dh - firstRow);
    const int64_t columns = std::min<int64_t>(width, dw - x);
    // Steps come from the requested size, not the visible one, so cutting at the edges keeps the
    // scale.
    const int64_t xStep = sw * 65536 / width, yStep = sh * 65536 / height;
    BYTE* out = destinationBits + firstRow * dStride + 3 * int64_t(x);

    if (xStep == 65536 && yStep == 65536) {
        for (int64_t r = 0; r < rows; ++r)
            std::memcpy(out + r * dStride, sourceBits + r * sStride, size_t(3 * columns));
        return true;
    }
    int64_t sourceRow = 0, w = 0;
    bool previousRepeated = false;
    for (int64_t r = 0; r < rows; ++r) {
        BYTE* d = out + r * dStride;
        w += yStep;
        // A new row is computed once the accumulated step has passed 65535; until then the row
        // below is repeated. Enlarging three times has step 21845, so rows 1 and 2 repeat row 0
        // and row 3 is computed. Row 0 is forced because nothing exists yet to repeat.
        if (r == 0 || w > 65535) {
            if (w > 65536) {
                // Subtracting 1 leaves a remainder from 1 to 65536: at 196608 the source moves on
                // by 2 rows and 65536 remains, not 0.
                const int64_t advance = (w - 1) >> 16;
                sourceRow = std::min(sourceRow + advance, sh - 1);
                w -= advance << 16;
            }
            // The first row takes its source row unmixed, whatever the step has already added.
            const int64_t g = r == 0 ? 0 : (w & 0xFFFF);
            const BYTE* row0 = sourceBits + sourceRow * sStride;
            const BYTE* row1 = sourceBits + std::min(sourceRow + 1, sh - 1) * sStride;
            int64_t pixel = 0, accumulator = 0;
            for (int64_t k = 0; k < columns; ++k) {
                accumulator += xStep;
                if (accumulator > 65536) {
                    const int64_t advance = (accumulator - 1) >> 16;
                    pixel = std::min(pixel + advance, sw - 1);
                    accumulator -= advance << 16;
                }
                const int64_t m = accumulator & 0xFFFF;
                // At the right edge the neighbour is the pixel itself, so the blend never reads
                // past the row.
                const int64_t left = pixel, right = std::min(pixel + 1, sw - 1);
                for (int c = 0; c < 3; ++c) {
                    const int64_t top = (row0[3 * left + c] * (65536 - m) + row0[3 * right + c] * m) >> 16;
                    const int64_t bottom = (row1[3 * left + c] * (65536 - m) + row1[3 * right + c] * m) >> 16;
                    d[3 * k + c] = static_cast<BYTE>((top * (65536 - g) + bottom * g) >> 16);
                }
            }
            // Softens the edge between a run of repeated rows and the new one by averaging the
            // last repeat with it: 100 and 120 become 110. A repeat can only follow row 0, so the
            // row before lies inside the block.
            if (previousRepeated) {
                BYTE* before = d - dStride;
                for (int64_t k = 0; k < 3 * columns; ++k)
                    before[k] = static_cast<BYTE>((before[k] + d[k]) >> 1);
            }
            previousRepeated = false;
        } else {
            std::memcpy(d, d - dStride, size_t(3 * columns));
            previousRepeated = true;
        }
    }
    return true;
}

// ---- affine warp ---------------------------------------------------------------------------

void AffineQuadFromRect(double points[3][2], LONG imageWidth, LONG imageHeight, const TAreaRect& rect) {
    (void)imageWidth;
    // Three corners place the warped picture, with y turned round for the bottom-left origin. A
    // rectangle from 0, 0 to 10, 5 in an image 100 high gives (0, 99), (9, 99) and (0, 95). The 1
    // taken off makes the corners name the last pixels, not the edge behind them, and a side under
    // one pixel collapses to 0.
    const double w = std::max(0.0, rect.x1 - rect.x0 - 1.0), h = std::max(0.0, rect.y1 - rect.y0 - 1.0);
    const double top = double(imageHeight) - 1.0 - rect.y0;
    points[0][0] = rect.x0;
    points[0][1] = top;
    points[1][0] = rect.x0 + w;
    points[1][1] = top;
    points[2][0] = rect.x0;
    points[2][1] = top - h;
}

bool WarpAffine(const IplImage* source, IplImage* destination, const TAreaRect& rect, int interpolation) {
    if (!source || !destination)
        return false;
    const int mode = iplGetErrMode();
    // Errors are to be read from the status below, so the library's own reporting is silenced. The
    // status is cleared first, or an older error would look like a failure of this call.
    iplSetErrMode(IPL_ErrModeSilent);
    iplSetErrStatus(IPL_StsOk);
    double quad[3][2];
    AffineQuadFromRect(quad, destination->width, destination->height, rect);
    double coeffs[2][3] = {};
    iplGetAffineTransform(source, coeffs, quad);
    bool ok = iplGetErrStatus() == IPL_StsOk;
    // The warp runs only with coefficients that were computed without error.
    if (ok) {
        iplWarpAffine(source, destination, coeffs, interpolation);
        ok = iplGetErrStatus() == IPL_StsOk;
    }
    // The caller's error mode returns on both paths, and the status is cleared so that a failure
    // here surfaces only through the return value.
    iplSetErrMode(mode);
    iplSetErrStatus(IPL_StsOk);
    return ok;
}

bool WarpBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& rect,
                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect) {
    TPic dst, src;
    // The finite tests are needed besides the order tests: a comparison with NaN is false, so NaN
    // corners would pass x1 <= x0 unnoticed.
    if (!Checked(destination, destinationBits, dst) || !Checked(source, sourceBits, src) ||
        destination->biBitCount != source->biBitCount || (dst.bytes != 1 && dst.bytes != 3 && dst.bytes != 4) ||
        dst.bytes * 8 != destination->biBitCount || !std::isfinite(rect.x0) || !std::isfinite(rect.y0) ||
        !std::isfinite(rect.x1) || !std::isfinite(rect.y1) || rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
        return false;
    RECT cs;
    if (!ClipTo(sourceRect, src.width, src.height, cs))
        return false;
    IplImage* in = WrapBitmap(src, sourceBits, cs);
    // The destination region spans the whole picture; the rectangle acts through the transform
    // only and may reach beyond the edges.
    IplImage* out = WrapBitmap(dst, destinationBits, RECT{0, 0, LONG(dst.width), LONG(dst.height)});
    bool done = false;
    if (in && out && in->roi)
        done = WarpAffine(in, out, rect, IPL_INTER_LINEAR);
    ReleaseWrapped(in);
    ReleaseWrapped(out);
    return done;
}
