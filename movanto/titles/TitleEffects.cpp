// Title effects and alpha processing.
#include "titles/TitleEffects.h"

#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "imaging/ImageKernels.h"
#include "imaging/IplEffects.h"
#include "video/IplViews.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace {

// Bakes outline, shadow and 3D depth into a title's 24-bit colour and 8-bit alpha pair, and trims
// or crops such pairs. RenderTitleEffects drives the effects: it grows the alpha for the outline,
// paints shifted copies of the mask over black for shadow and depth, lays the face on top, then
// divides the alpha back out through RemovePremultiplication. TrimTitleBitmaps chains
// FindContentRect to CropTitleBitmaps. Pixel access goes mostly through Row, which hides whether a
// bitmap is stored bottom-up or top-down. The unpremultiply tables are the state shared between
// calls, behind g_TableLock.
const char kUnit[] = "TitleEffects.cpp";

// Gate for the pixel loops here: a null header, a compressed format, another depth or an empty
// size fails. Either sign of biHeight passes, so callers must go through Height and Row rather
// than use the field directly.
bool IsPlain(const BITMAPINFOHEADER* h, WORD bits) {
    return h && h->biBitCount == bits && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}

LONG Height(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// Picture row y (top-down) of a packed bitmap.
template <typename B> B* Row(const BITMAPINFOHEADER* h, B* bits, LONG y) {
    // A positive biHeight means bottom-up storage: with height 100, picture row 0 is stored row
    // 99, and with -100 it is stored row 0. The stride is in bytes, so B has to be a byte type,
    // and the 64-bit product keeps large bitmaps from overflowing.
    const int64_t stride = GetDIBStride(h);
    const int64_t stored = h->biHeight > 0 ? h->biHeight - 1 - y : y;
    return bits + stride * stored;
}

// Heights are compared without their sign, so a bottom-up colour plane can pair with a top-down
// alpha plane as long as both are read through Row.
bool SameSize(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
    return a->biWidth == b->biWidth && Height(a) == Height(b);
}

bool ValidPair(const BITMAPINFOHEADER* colour, const BYTE* colourBits, const BITMAPINFOHEADER* alpha,
               const BYTE* alphaBits) {
    return colourBits && alphaBits && IsPlain(colour, 24) && IsPlain(alpha, 8) && SameSize(colour, alpha);
}

// The colour's bytes in pixel order (blue, green, red).
void ColourBytes(COLORREF c, BYTE out[3]) {
    // COLORREF keeps red in the low byte while 24-bit rows start with blue, so 0x0000FF (pure red)
    // becomes {0, 0, 255}.
    out[0] = static_cast<BYTE>((c >> 16) & 0xFF);
    out[1] = static_cast<BYTE>((c >> 8) & 0xFF);
    out[2] = static_cast<BYTE>(c & 0xFF);
}

// The range is half open, from up to but not including to, and an empty range counts as matching.
bool RowIsColour(const BYTE* row, LONG from, LONG to, const BYTE c[3]) {
    for (LONG x = from; x < to; ++x)
        if (row[3 * x] != c[0] || row[3 * x + 1] != c[1] || row[3 * x + 2] != c[2])
            return false;
    return true;
}

// Unlike RowIsColour's range, bottom is included here, so a caller passes the last row itself and
// not one past it.
bool ColumnIsColour(const BITMAPINFOHEADER* h, const BYTE* bits, LONG x, LONG top, LONG bottom,
                    const BYTE c[3]) {
    for (LONG y = top; y <= bottom; ++y) {
        const BYTE* p = Row(h, bits, y) + 3 * x;
        if (p[0] != c[0] || p[1] != c[1] || p[2] != c[2])
            return false;
    }
    return true;
}

// ---- the unpremultiply tables ----

constexpr size_t kTableSize = 65536;

// The table may be read while built is true. For the grey holder, key tells which background it
// was built for; the black and white holders are told apart by variable and leave key unused.
struct TableHolder {
    std::vector<BYTE> table;
    bool built = false;
    COLORREF key = 0;
};

// The tables and their count: guarded by g_TableLock (a black or white table, never changed once
// built, is read after it until the tables are freed at exit).
std::mutex g_TableLock;
TableHolder g_Black, g_White, g_Grey;
// Counts successful builds over the life of the process; freeing the tables does not reset it.
int g_TableBuilds = 0;

// Fills the 256 x 256 table that undoes blending over one grey level. The caller must hold
// g_TableLock, since both the holder and the build count change here. Running out of memory gives
// false with built cleared, and RemovePremultiplication then computes the pixels directly.
bool BuildTable(TableHolder& holder, int grey) {
    try {
        if (holder.table.size() < kTableSize)
            holder.table.resize(kTableSize);
    } catch (...) {
        holder.built = false;
        return false;
    }
    // The value for (v, a) is kept at a × 256 + v: one pixel's three reads share a 256-byte row.
    BYTE* t = holder.table.data();
    for (int v = 0; v < 256; ++v) {
        // Alpha 0 has no inverse, as the formula below would divide by it, so its whole row is
        // zero and the inner loop starts at 1.
        t[v] = 0;
        for (int a = 1; a < 256; ++a) {
            // Solves v = (x a + grey (255 - a)) / 255 for x, rounded. Over white, v = 200 at a =
            // 128 gives (51000 - 32385) / 128 = 145.4, stored as 145. Values that no blend over
            // this grey could have produced fall outside 0 to 255 and are clamped.
            const double x = static_cast<double>(v * 255 - grey * (255 - a)) / a + 0.5;
            const long n = static_cast<long>(x); // toward zero
            t[a * 256 + v] = static_cast<BYTE>(std::clamp<long>(n, 0, 255));
        }
    }
    holder.built = true;
    ++g_TableBuilds;
    return true;
}

// Works in place and takes no lock itself: the caller must make sure the table cannot be rebuilt
// or freed meanwhile.
void ApplyTable(const BYTE* t, const BITMAPINFOHEADER* colour, BYTE* colourBits, const BITMAPINFOHEADER* alpha,
                const BYTE* alphaBits) {
    const LONG w = colour->biWidth, h = Height(colour);
    for (LONG y = 0; y < h; ++y) {
        BYTE* p = Row(colour, colourBits, y);
        const BYTE* a = Row(alpha, alphaBits, y);
        for (LONG x = 0; x < w; ++x) {
            // Most pixels are outside the text or inside it: rows 0 (all 0) and 255 (the identity).
            if (a[x] == 255)
                continue;
            if (a[x] == 0) {
                p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = 0;
                continue;
            }
            const BYTE* row = t + a[x] * 256;
            p[3 * x] = row[p[3 * x]];
            p[3 * x + 1] = row[p[3 * x + 1]];
            p[3 * x + 2] = row[p[3 * x + 2]];
        }
    }
}

// ---- shifted masks ----

// Paints the colour through the mask moved by (dx, dy): p = (m c' + p (65535 - 257 m)) / 65536.
void PaintShifted(const BITMAPINFOHEADER* dst, BYTE* dstBits, COLORREF colour, const BITMAPINFOHEADER* mask,
                  const BYTE* maskBits, LONG dx, LONG dy) {
    const LONG w = dst->biWidth, h = Height(dst);
    BYTE c[3];
    ColourBytes(colour, c);
    // The colour in 16.16 steps per alpha level, c × 65536 / 255 rounded to nearest, so that full
    // alpha gives the exact colour back: 128 becomes 32897, and 255 × 32897 >> 16 is 128 again.
    int64_t c16[3];
    for (int i = 0; i < 3; ++i)
        c16[i] = (c[i] * int64_t{65536} * 2 + 255) / (2 * 255);
    // The bounds keep both the target row y and the source row y - dy inside the picture, and the
    // columns do the same with dx. With w = 100 and dx = -3, x runs from 0 to 96 and reads mask
    // columns 3 to 99. A shift larger than the picture paints nothing.
    for (LONG y = std::max<LONG>(0, dy); y < std::min(h, h + dy); ++y) {
        BYTE* p = Row(dst, dstBits, y);
        const BYTE* m = Row(mask, maskBits, y - dy);
        for (LONG x = std::max<LONG>(0, dx); x < std::min(w, w + dx); ++x) {
            // The skip is needed for exactness as well as speed: at alpha 0 the factor would be
            // 65535 / 65536, and the shift would turn an untouched 100 into 99.
            const int64_t a = m[x - dx];
            if (!a)
                continue;
            const int64_t f = 65535 - 257 * a;
            for (int i = 0; i < 3; ++i)
                p[3 * x + i] = static_cast<BYTE>(std::min<int64_t>(255, (a * c16[i] + p[3 * x + i] * f) >> 16));
        }
    }
}

// Adds the mask's coverage, moved by (dx, dy), to an alpha plane. It clips exactly as PaintShifted
// does, so calling both with the same shift keeps colour and alpha in step. Sums stop at 255: 200
// + 100 gives 255 instead of wrapping to 44.
void AddShifted(const BITMAPINFOHEADER* dst, BYTE* dstBits, const BITMAPINFOHEADER* mask, const BYTE* maskBits,
                LONG dx, LONG dy) {
    const LONG w = dst->biWidth, h = Height(dst);
    for (LONG y = std::max<LONG>(0, dy); y < std::min(h, h + dy); ++y) {
        BYTE* p = Row(dst, dstBits, y);
        const BYTE* m = Row(mask, maskBits, y - dy);
        for (LONG x = std::max<LONG>(0, dx); x < std::min(w, w + dx); ++x)
            p[x] = static_cast<BYTE>(std::min(255, p[x] + m[x - dx]));
    }
}

// Owns one bitmap allocated under kTitleMemoryType and frees it at scope end, which covers the
// early returns in RenderTitleEffects. Pass it by reference: a copied holder would free the same
// bitmap twice.
struct OwnedDIB {
    BITMAPINFOHEADER* dib = nullptr;
    ~OwnedDIB() { FreeDIB(dib, kTitleMemoryType); }
    BYTE* Bits() const { return GetDIBBits(dib); }
};

// The holder must be empty, because an earlier bitmap in it would be overwritten without being
// freed. On failure dib stays null and the result is false.
bool CopyOf(OwnedDIB* out, const BITMAPINFOHEADER* dib, const BYTE* bits) {
    out->dib = DuplicateDIB(const_cast<BITMAPINFOHEADER*>(dib), bits, kTitleMemoryType);
    return out->dib != nullptr;
}

// The face over the picture with the mask as opacity, rounded to nearest:
// d = (s m + d (255 - m) + 127) / 255. (The engine's vector blend moves pixels the mask leaves
// untouched by a level, which the outline's ring and the shadow show.)
void Blend(const BITMAPINFOHEADER* dst, BYTE* dstBits, const OwnedDIB& face, const OwnedDIB& mask) {
    const LONG w = dst->biWidth, h = Height(dst);
    for (LONG y = 0; y < h; ++y) {
        BYTE* d = Row(dst, dstBits, y);
        const BYTE* s = Row(face.dib, face.Bits(), y);
        const BYTE* m = Row(mask.dib, mask.Bits(), y);
        for (LONG x = 0; x < w; ++x) {
            const int a = m[x];
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = static_cast<BYTE>((s[3 * x + c] * a + d[3 * x + c] * (255 - a) + 127) / 255);
        }
    }
}

// With a zero shift this is a clamped sum of the two planes over the whole picture.
void AddWhole(const BITMAPINFOHEADER* dst, BYTE* dstBits, const OwnedDIB& mask) {
    AddShifted(dst, dstBits, mask.dib, mask.Bits(), 0, 0);
}

} // namespace

// Finds the smallest rectangle holding the pixels that differ from colour, with right and bottom
// exclusive. Bad input, including a top-down bitmap, leaves all zeros; a picture of nothing but
// colour gives a right and bottom of at least 1, so callers can tell the two apart. An edge
// switched off in edges stays at the picture's border.
void FindContentRect(RECT* out, const BITMAPINFOHEADER* dib, const BYTE* bits, COLORREF colour,
                     const ContentEdges* edges) {
    if (!out)
        return;
    *out = RECT{0, 0, 0, 0};
    if (!bits || !IsPlain(dib, 24) || dib->biHeight < 0)
        return;
    const ContentEdges e = edges ? *edges : ContentEdges{};
    const LONG w = dib->biWidth, h = dib->biHeight;
    BYTE c[3];
    ColourBytes(colour, c);
    const RECT empty{0, 0, e.right ? 1 : w, e.bottom ? 1 : h};

    LONG j = 0;
    while (j < h && RowIsColour(Row(dib, bits, j), 0, w, c))
        ++j;
    if (j == h) {
        *out = empty;
        return;
    }
    // The upward scan can stop at j without testing it, as row j is known to hold a differing
    // pixel. If j = 20 and the last such row is 60, the rectangle gets top 20 and bottom 61.
    LONG i = h - 1;
    if (e.bottom)
        while (i > j && RowIsColour(Row(dib, bits, i), 0, w, c))
            --i;
    const LONG top = e.top ? j : 0;
    LONG k = 0;
    // Testing just rows top to i is enough: rows trimmed off hold the background colour alone and
    // cannot change the answer.
    while (k < w && ColumnIsColour(dib, bits, k, top, i, c))
        ++k;
    if (k == w) {
        *out = empty;
        return;
    }
    LONG r = w - 1;
    if (e.right)
        while (r > k && ColumnIsColour(dib, bits, r, top, i, c))
            --r;
    *out = RECT{e.left ? k : 0, top, r + 1, e.bottom ? i + 1 : h};
}

// Copies rect into new bitmaps, which the caller then owns under kTitleBitmapMemoryType. The
// rectangle may reach past the source, and the extra area gets the background colour and alpha 0.
// False leaves the outputs untouched; it covers bad input, failed allocation and a rectangle equal
// to the whole picture, where the caller just keeps what it has.
bool CropTitleBitmaps(BITMAPINFOHEADER** outColour, BITMAPINFOHEADER** outAlpha, const BITMAPINFOHEADER* colour,
                      const BYTE* colourBits, const BITMAPINFOHEADER* alpha, const BYTE* alphaBits,
                      const RECT& rect, COLORREF background) {
    if (!outColour || !colourBits || !IsPlain(colour, 24))
        return false;
    const bool withAlpha = outAlpha && alpha && alphaBits;
    if (withAlpha && (!IsPlain(alpha, 8) || !SameSize(colour, alpha)))
        return false;
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return false;
    if (rect.left == 0 && rect.top == 0 && rect.right == colour->biWidth && rect.bottom == Height(colour))
        return false;
    BITMAPINFOHEADER* c = AllocFilledDIB(w, h, 24, kTitleBitmapMemoryType, background);
    BITMAPINFOHEADER* a = withAlpha ? AllocDIB(w, h, 8, kTitleBitmapMemoryType) : nullptr;
    if (!c || (withAlpha && !a)) {
        FreeDIB(c, kTitleBitmapMemoryType);
        FreeDIB(a, kTitleBitmapMemoryType);
        return false;
    }
    if (a)
        std::memset(GetDIBBits(a), 0, GetDIBImageSize(a));
    // The overlap of the rectangle and the source, in both pictures' coordinates.
    const LONG sl = std::max<LONG>(0, rect.left), st = std::max<LONG>(0, rect.top);
    const LONG sr = std::min(colour->biWidth, rect.right), sb = std::min(Height(colour), rect.bottom);
    for (LONG y = st; y < sb; ++y) {
        std::memcpy(Row(c, GetDIBBits(c), y - rect.top) + 3 * (sl - rect.left), Row(colour, colourBits, y) + 3 * sl,
                    static_cast<size_t>(3 * std::max<LONG>(0, sr - sl)));
        if (a)
            std::memcpy(Row(a, GetDIBBits(a), y - rect.top) + (sl - rect.left), Row(alpha, alphaBits, y) + sl,
                        static_cast<size_t>(std::max<LONG>(0, sr - sl)));
    }
    *outColour = c;
    // When alpha was asked for but no source alpha was given, the caller gets null here.
    if (outAlpha)
        *outAlpha = a;
    return true;
}

// Measures the content, adds room for the effects still to be drawn, and crops to the result.
// Cropping has to leave that room because RenderTitleEffects draws inside the given planes and
// clips whatever falls outside.
bool TrimTitleBitmaps(const TitleRecord& r, BITMAPINFOHEADER** outColour, BITMAPINFOHEADER** outAlpha,
                      const BITMAPINFOHEADER* colour, const BYTE* colourBits, const BITMAPINFOHEADER* alpha,
                      const BYTE* alphaBits, COLORREF background) {
    if (!colourBits || !IsPlain(colour, 24))
        return false;
    const bool shadow = (r.flags & TTL_SHADOW) != 0, threeD = (r.flags & TTL_3D) != 0;
    const LONG o = (r.flags & TTL_OUTLINE) ? r.outlineWidth + 1 : 0;
    // Shadow and depth both start from the same face, so the larger reach counts and not the sum.
    // Negative offsets need room at the left and top, positive ones at the right and bottom. With
    // o = 3, shadowX = -4 and depth3DX = 6, the left edge moves out by 3 + 4 = 7 and the right by
    // 3 + 6 = 9.
    auto less = [&](int32_t s, int32_t d) {
        return std::max(shadow ? std::max(0, -s) : 0, threeD ? std::max(0, -d) : 0);
    };
    auto more = [&](int32_t s, int32_t d) {
        return std::max(shadow ? std::max(0, s) : 0, threeD ? std::max(0, d) : 0);
    };
    RECT content;
    FindContentRect(&content, colour, colourBits, background);
    if (content.right == 0 && content.bottom == 0)
        return false;
    content.left -= o + less(r.shadowX, r.depth3DX);
    content.top -= o + less(r.shadowY, r.depth3DY);
    content.right += o + more(r.shadowX, r.depth3DX);
    content.bottom += o + more(r.shadowY, r.depth3DY);
    const LONG width = colour->biWidth;
    // Evens out the side margins to the smaller one so that the picture's horizontal centre stays
    // put. In a width of 100, content from 10 to 70 has gaps of 10 and 30 and becomes 10 to 90. A
    // gap may be negative, in which case CropTitleBitmaps pads that side.
    const LONG gl = content.left, gr = width - content.right;
    if (gl < gr)
        content.right = width - gl;
    else if (gr < gl)
        content.left = gr;
    return CropTitleBitmaps(outColour, outAlpha, colour, colourBits, alpha, alphaBits, content, background);
}

// Computes each pixel by formula instead of by table. It takes any background colour and touches
// no shared state, so it needs no lock.
bool RemovePremultiplicationDirect(const BITMAPINFOHEADER* colour, BYTE* colourBits,
                                   const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, COLORREF background) {
    if (!ValidPair(colour, colourBits, alpha, alphaBits))
        return false;
    BYTE bg[3];
    ColourBytes(background, bg);
    bool overflow = false, underflow = false;
    const LONG w = colour->biWidth, h = Height(colour);
    for (LONG y = 0; y < h; ++y) {
        BYTE* p = Row(colour, colourBits, y);
        const BYTE* a = Row(alpha, alphaBits, y);
        for (LONG x = 0; x < w; ++x) {
            const int cov = a[x];
            // Alpha 255 would give the same value back and alpha 0 would divide by zero, so both
            // are left as stored.
            if (cov == 0 || cov == 255)
                continue;
            for (int i = 0; i < 3; ++i) {
                BYTE& v = p[3 * x + i];
                long n;
                if (background == 0) {
                    // Over black the background term vanishes and integer division is enough; the
                    // fraction is dropped, so 64 at alpha 128 gives 127.
                    n = v * 255L / cov;
                } else {
                    n = static_cast<long>(static_cast<double>(v * 255 - (255 - cov) * bg[i]) / cov + 0.5);
                }
                // Out of range means the byte does not fit its alpha over this background. Over
                // white, 100 at alpha 128 works out at about -53 and becomes 0; over black, 200 at
                // alpha 100 gives 510 and becomes 255. The flags hold the trace to one line per
                // kind and call.
                if (n < 0) {
                    n = 0;
                    underflow = true;
                } else if (n > 255) {
                    n = 255;
                    overflow = true;
                }
                v = static_cast<BYTE>(n);
            }
        }
    }
    if (underflow)
        TraceLog("%s(%ld) RemovePremuliplication underflow\n", kUnit, static_cast<int32_t>(__LINE__));
    if (overflow)
        TraceLog("%s(%ld) RemovePremuliplication overflow\n", kUnit, static_cast<int32_t>(__LINE__));
    return true;
}

bool RemovePremultiplication(const BITMAPINFOHEADER* colour, BYTE* colourBits, const BITMAPINFOHEADER* alpha,
                             const BYTE* alphaBits, COLORREF background) {
    if (!ValidPair(colour, colourBits, alpha, alphaBits))
        return false;
    const BYTE red = background & 0xFF, green = (background >> 8) & 0xFF, blue = (background >> 16) & 0xFF;
    // The upper limit matters because the three bytes alone ignore the top one: a value with bits
    // above 0xFFFFFF takes the direct path.
    const bool grey = red == green && green == blue && background <= 0xFFFFFF;
    if (!grey) {
        TraceLog("%s(%ld) RemovePremultiplication WARNING SLOW - look up table not implimented for color "
                 "backgrounds\n",
                 kUnit, static_cast<int32_t>(__LINE__));
        return RemovePremultiplicationDirect(colour, colourBits, alpha, alphaBits, background);
    }
    // The black and white tables never change once built; the grey one may be rebuilt for another
    // grey, so it is read under the lock.
    std::unique_lock<std::mutex> hold(g_TableLock);
    const BYTE* table = nullptr;
    if (background == 0 || background == 0xFFFFFF) {
        TableHolder& holder = background == 0 ? g_Black : g_White;
        if (holder.built || BuildTable(holder, background == 0 ? 0 : 255))
            table = holder.table.data();
        // From here the pointer is used without the lock, so that threads working over black or
        // white do not wait for each other.
        hold.unlock();
    } else if (g_Grey.built && g_Grey.key == background) {
        table = g_Grey.table.data();
    } else if (int64_t{colour->biWidth} * Height(colour) > 65536) {
        // Cleared before the rebuild so that a failure cannot leave the old grey's key looking
        // valid. A new grey gets here just for pictures above 65536 pixels, the table's own entry
        // count; smaller ones are cheaper to compute directly.
        g_Grey.built = false;
        if (BuildTable(g_Grey, red)) {
            g_Grey.key = background;
            table = g_Grey.table.data();
        }
    }
    if (!table) {
        if (hold.owns_lock())
            hold.unlock();
        return RemovePremultiplicationDirect(colour, colourBits, alpha, alphaBits, background);
    }
    // For a grey background hold still owns the lock here and releases it on return, which keeps
    // another thread from rebuilding the table during the read.
    ApplyTable(table, colour, colourBits, alpha, alphaBits);
    return true;
}

int GetUnpremultiplyTableBuilds() {
    std::lock_guard<std::mutex> hold(g_TableLock);
    return g_TableBuilds;
}

// No RemovePremultiplication call may be running, as black and white tables are read after the
// lock is dropped. A later call simply builds them again.
void FreeUnpremultiplyTables() {
    std::lock_guard<std::mutex> hold(g_TableLock);
    for (TableHolder* t : {&g_Black, &g_White, &g_Grey}) {
        // Swapping with an empty vector gives the memory back, which clear() would not have to do.
        std::vector<BYTE>().swap(t->table);
        t->built = false;
    }
}

#if defined(__x86_64__)
// o[x] becomes 255 where mid[x] is set, for x from 1 while a whole block fits before w - 1; the
// next x to do.
static LONG RaiseSetPixelsSse2(BYTE* o, const BYTE* mid, LONG w) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    LONG x = 1;
    // Strictly less than w keeps the block off the last column: with w = 34 the blocks cover 1 to
    // 16 and 17 to 32, and column 33 is left to the caller.
    for (; x + 16 < w; x += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(o + x);
        const __m128i empty = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + x)), zero);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), _mm_andnot_si128(empty, ones)));
    }
    return x;
}

// The same step with 32-byte blocks. It is compiled for AVX2 whatever the rest of the file
// targets, so call it only after checking that the processor has AVX2.
__attribute__((target("avx2"))) static LONG RaiseSetPixelsAvx2(BYTE* o, const BYTE* mid, LONG w) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
    LONG x = 1;
    for (; x + 32 < w; x += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(o + x);
        const __m256i empty =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mid + x)), zero);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_loadu_si256(at), _mm256_andnot_si256(empty, ones)));
    }
    return x;
}
#endif

// Widens the mask by one pixel: set source pixels become 255, empty ones take a value from their
// eight neighbours (the maximum, or with smooth the average of the set ones), and the outermost
// rows and columns become 0. Source and target must be separate planes, as neighbours are read
// while results are written.
void GrowAlphaByOnePixel(const BITMAPINFOHEADER* d, BYTE* dBits, const BITMAPINFOHEADER* s, const BYTE* sBits,
                         bool smooth) {
    if (!dBits || !sBits || !IsPlain(d, 8) || !IsPlain(s, 8) || !SameSize(d, s))
        return;
    const LONG w = d->biWidth, h = Height(d);
    // Without smoothing the pass is the image library's 3 x 3 dilation, with set pixels raised to
    // 255 and the border left empty. It runs in bands of rows (in memory order: the square does
    // not care), each raised while its rows are still in the cache; a band's view also covers the
    // row above and below it, whose results there are the view's edges: the row above is put
    // back, the row below is done again by the next band.
    if (!smooth && dBits != sBits) {
        const bool wide = ImageKernelLevel() == TImageKernelLevel::Avx2;
        const int64_t stride = GetDIBStride(d);
        constexpr LONG kBand = 64;
        BITMAPINFOHEADER band = *d;
        std::vector<BYTE> kept(static_cast<size_t>(w));
        bool done = true;
        for (LONG y0 = 1; done && y0 < h - 1; y0 += kBand) {
            const LONG y1 = std::min<LONG>(y0 + kBand, h - 1);
            // The negative height makes the view top-down, matching the memory order of the bands.
            // For h = 200 the first band handles rows 1 to 64 through a view of rows 0 to 65, 66
            // in all.
            band.biHeight = -(y1 - y0 + 2);
            BYTE* above = dBits + stride * (y0 - 1);
            std::memcpy(kept.data(), above, kept.size());
            IplImage in, out;
            done = MakeIplView(in, &band, sBits + stride * (y0 - 1)) && MakeIplView(out, &band, above);
            if (done) {
                iplDilate(&in, &out, 1);
                done = iplGetErrStatus() == IPL_StsOk;
            }
            std::memcpy(above, kept.data(), kept.size());
            for (LONG y = y0; done && y < y1; ++y) {
                BYTE* o = dBits + stride * y;
                const BYTE* mid = sBits + stride * y;
                LONG x = 1;
#if defined(__x86_64__)
                x = wide ? RaiseSetPixelsAvx2(o, mid, w) : RaiseSetPixelsSse2(o, mid, w);
#endif
                for (; x < w - 1; ++x)
                    o[x] |= static_cast<BYTE>(mid[x] ? 0xFF : 0);
                o[0] = 0;
                o[w - 1] = 0;
            }
        }
        // If a view or the dilation failed, control falls through to the loop below, which
        // rewrites every row from the untouched source, so half-finished bands do no harm.
        if (done) {
            std::memset(dBits, 0, static_cast<size_t>(w));
            std::memset(dBits + stride * (h - 1), 0, static_cast<size_t>(w));
            return;
        }
    }
    std::vector<BYTE> columns(static_cast<size_t>(w) + 16);
    for (LONG y = 0; y < h; ++y) {
        BYTE* out = Row(d, dBits, y);
        if (y == 0 || y == h - 1) {
            std::memset(out, 0, static_cast<size_t>(w));
            continue;
        }
        const BYTE* up = Row(s, sBits, y - 1);
        const BYTE* mid = Row(s, sBits, y);
        const BYTE* down = Row(s, sBits, y + 1);
        out[0] = 0;
        out[w - 1] = 0;
        LONG x = 1;
#if defined(__SSE2__)
        if (!smooth) {
            // Sixteen pixels at a time: the column maxima of the three rows, then their maximum
            // over three columns, raised to 255 where the source is set.
            auto load = [](const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            BYTE* column = columns.data();
            for (LONG c = 0; c + 16 <= w; c += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(column + c),
                                 _mm_max_epu8(_mm_max_epu8(load(up + c), load(mid + c)), load(down + c)));
            for (LONG c = w & ~15; c < w; ++c)
                column[c] = std::max({up[c], mid[c], down[c]});
            const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
            // The load at column + x + 1 ends at index x + 16, which this condition keeps inside
            // the row. With w = 40, blocks start at 1 and 17, and the scalar loop finishes columns
            // 33 to 38.
            for (; x + 16 < w; x += 16) {
                const __m128i m = _mm_max_epu8(_mm_max_epu8(load(column + x - 1), load(column + x)), load(column + x + 1));
                const __m128i set = _mm_xor_si128(_mm_cmpeq_epi8(load(mid + x), zero), ones);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_max_epu8(m, set));
            }
        }
#endif
        for (; x < w - 1; ++x) {
            if (mid[x]) {
                out[x] = 255;
                continue;
            }
            const BYTE n[8] = {up[x - 1], up[x], up[x + 1], mid[x - 1], mid[x + 1], down[x - 1], down[x], down[x + 1]};
            if (!smooth) {
                out[x] = *std::max_element(n, n + 8);
            } else {
                // Empty neighbours are left out of the average so they do not thin the edge: 255,
                // 255 and 90 give 600 / 3 = 200, not 600 / 8 = 75.
                int sum = 0, count = 0;
                for (BYTE v : n)
                    if (v) {
                        sum += v;
                        ++count;
                    }
                out[x] = static_cast<BYTE>(count ? sum / count : 0);
            }
        }
    }
}

// Rewrites both planes in place. The copies are made before anything is written, so a false result
// means the planes are unchanged; with no effect to draw it returns true at once.
bool RenderTitleEffects(const TitleRecord& r, const BITMAPINFOHEADER* colour, BYTE* P, const BITMAPINFOHEADER* alpha,
                        BYTE* A) {
    if (!ValidPair(colour, P, alpha, A))
        return false;
    const bool shadow = (r.flags & TTL_SHADOW) && (r.shadowX || r.shadowY);
    const bool outline = (r.flags & TTL_OUTLINE) && r.outlineWidth != 0;
    const bool threeD = (r.flags & TTL_3D) && (r.depth3DX || r.depth3DY);
    if (!shadow && !outline && !threeD)
        return true;
    // T and M keep the face's colour and mask, since the planes themselves become the canvas that
    // the effects are drawn on.
    OwnedDIB T, M;
    if (!CopyOf(&T, colour, P) || !CopyOf(&M, alpha, A))
        return false;
    const size_t alphaBytes = GetDIBImageSize(const_cast<BITMAPINFOHEADER*>(alpha));
    const size_t colourBytes = GetDIBImageSize(const_cast<BITMAPINFOHEADER*>(colour));
    if (outline) {
        OwnedDIB work;
        if (!CopyOf(&work, alpha, A))
            return false;
        const int passes = std::max(0, r.outlineWidth);
        // The passes alternate between the plane and its copy so that the last one writes the plane.
        bool intoPlane = passes % 2 == 1;
        for (int i = 0; i < passes; ++i) {
            const bool last = i == passes - 1;
            if (intoPlane)
                GrowAlphaByOnePixel(alpha, A, work.dib, work.Bits(), last);
            else
                GrowAlphaByOnePixel(work.dib, work.Bits(), alpha, A, last);
            intoPlane = !intoPlane;
        }
        const RECT whole{0, 0, colour->biWidth, Height(colour)};
        // The colour plane becomes flat, and the outline's shape lives in the grown alpha alone.
        FillBitmapColorRef(const_cast<BITMAPINFOHEADER*>(colour), P, r.outlineColour, &whole);
        if (r.outlineFilled) {
            Blend(colour, P, T, M);
        } else {
            // Cuts the face out of the grown mask to leave a ring: where m is 255 the result is 0,
            // where m is 0 the alpha stays, and 255 with m = 55 gives 200. Indexing by raw byte
            // relies on the copy having the same row layout as the plane.
            const BYTE* m = M.Bits();
            for (size_t i = 0; i < alphaBytes; ++i)
                A[i] = static_cast<BYTE>(A[i] * (255 - m[i]) / 255);
        }
        // The outlined title now takes the place of the face, so shadow and depth follow the
        // outline's shape too.
        if (shadow || threeD) {
            std::memcpy(T.Bits(), P, colourBytes);
            std::memcpy(M.Bits(), A, alphaBytes);
        }
    }
    if (shadow || threeD) {
        // Starting from black with zero alpha makes the layers add up to premultiplied colour.
        // They are painted back to front: shadow, depth, then the face.
        std::memset(P, 0, colourBytes);
        std::memset(A, 0, alphaBytes);
        if (shadow) {
            PaintShifted(colour, P, r.shadowColour, M.dib, M.Bits(), r.shadowX, r.shadowY);
            AddShifted(alpha, A, M.dib, M.Bits(), r.shadowX, r.shadowY);
        }
        if (threeD) {
            // The longer axis sets the step count, so neighbouring layers are at most a pixel
            // apart and leave no gaps. Depth (4, 2) paints (4, 2), (3, 2), (2, 1), (1, 1),
            // farthest first. n is at least 1, because threeD requires a nonzero offset.
            const int n = std::max(std::abs(r.depth3DX), std::abs(r.depth3DY));
            for (int t = n; t >= 1; --t) {
                const LONG dx = static_cast<LONG>(static_cast<double>(r.depth3DX) * t / n + 0.5);
                const LONG dy = static_cast<LONG>(static_cast<double>(r.depth3DY) * t / n + 0.5);
                PaintShifted(colour, P, r.colour3D, M.dib, M.Bits(), dx, dy);
                AddShifted(alpha, A, M.dib, M.Bits(), dx, dy);
            }
        }
        Blend(colour, P, T, M);
        AddWhole(alpha, A, M);
        // The canvas was black, hence background 0. This turns the accumulated colour back into
        // straight colour to go with the separate alpha plane.
        RemovePremultiplication(colour, P, alpha, A, 0);
    }
    return true;
}

// Takes the first byte of each pixel, which is blue, as the alpha; for a grey picture the three
// bytes agree and the choice makes no difference.
bool CopyFirstChannelToAlpha(const BITMAPINFOHEADER* alpha, BYTE* alphaBits, const BITMAPINFOHEADER* dib,
                             const BYTE* bits) {
    if (!alphaBits || !bits || !IsPlain(alpha, 8) || !IsPlain(dib, 24) || !SameSize(alpha, dib))
        return false;
    for (LONG y = 0; y < Height(dib); ++y) {
        BYTE* a = Row(alpha, alphaBits, y);
        const BYTE* p = Row(dib, bits, y);
        for (LONG x = 0; x < dib->biWidth; ++x)
            a[x] = p[3 * x];
    }
    return true;
}

// Turns each byte v inside the rectangle into 255 - v, so a second call with the same rectangle
// restores the picture. The rectangle is clipped first, and one that misses the picture changes
// nothing and still returns true.
bool InvertBitmapRect(const BITMAPINFOHEADER* dib, BYTE* bits, const RECT& rect) {
    if (!bits || !(IsPlain(dib, 8) || IsPlain(dib, 24)))
        return false;
    const int bpp = dib->biBitCount / 8;
    const LONG l = std::max<LONG>(0, rect.left), t = std::max<LONG>(0, rect.top);
    const LONG rr = std::min(dib->biWidth, rect.right), b = std::min(Height(dib), rect.bottom);
    for (LONG y = t; y < b; ++y) {
        BYTE* p = Row(dib, bits, y);
        // x counts bytes, not pixels: at 24 bits, pixels 10 and 11 are bytes 30 to 35.
        for (LONG x = l * bpp; x < rr * bpp; ++x)
            p[x] = static_cast<BYTE>(~p[x]);
    }
    return true;
}
