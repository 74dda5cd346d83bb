// AlphaBlend (constant and per-pixel alpha, over pixman), TransparentBlt and GradientFill.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>

#include <immintrin.h>

#ifndef GRADIENT_FILL_TRIANGLE
#define GRADIENT_FILL_TRIANGLE 0x00000002u
#endif

using namespace win32;
using namespace win32::gdi;

namespace {

// Finds the source index under the centre of destination index i, which is (i + 0.5) * sw / dw, in
// integers. The -1 sends a centre that falls exactly between two source pixels to the lower one:
// with sw 4 and dw 2, i = 0 gives 3 / 4 = 0 and i = 1 gives 11 / 4 = 2. For sw >= 1 and i in
// 0..dw-1 the result stays in 0..sw-1. The 64-bit product keeps large extents from overflowing; dw
// must not be 0.
inline int NearestIndex(int i, int sw, int dw) {
    int64_t num = (2 * static_cast<int64_t>(i) + 1) * sw - 1;
    return static_cast<int>(num / (2 * static_cast<int64_t>(dw)));
}

// Holding shared pointers keeps both DCs alive until the blit returns, even if a handle is deleted
// meanwhile.
struct Pair {
    std::shared_ptr<DC> dst, src;
};

// Looks up both handles before testing either, so on failure one member may be filled; callers
// return at once and don't use the pair.
bool GetPair(HDC hdst, HDC hsrc, Pair& p) {
    p.dst = DCFromHandle(hdst);
    p.src = DCFromHandle(hsrc);
    if (!p.dst || !p.src) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

// A copy of the source pixels when they cannot be read in place (same surface, monochrome).
std::shared_ptr<Surface> Snapshot(const Surface& s, bool mono, uint32_t zero, uint32_t one) {
    // The copy has the size of the source, so coordinates worked out for the original surface hold
    // for it unchanged.
    auto t = std::make_shared<Surface>(s.width(), s.height());
    for (int y = 0; y < s.height(); ++y) {
        // Rows are fetched one by one through row(), so a source whose stride is padded or
        // negative (a bottom-up section) still copies in top-down order.
        if (!mono) {
            std::memcpy(t->row(y), s.row(y), static_cast<size_t>(s.width()) * 4);
            continue;
        }
        // A monochrome surface stores its bits as 32-bit pixels: anything with a nonzero colour
        // counts as a set bit and becomes `one`, the rest become `zero`. The callers pass the
        // destination's background colour for set bits and its text colour for clear ones.
        for (int x = 0; x < s.width(); ++x)
            t->row(y)[x] = (s.row(y)[x] & 0xFFFFFF) ? one : zero;
    }
    return t;
}

// pixman's rounded product of two 8-bit values over 255.
inline uint32_t MulUn8(uint32_t a, uint32_t b) {
    // Adding 0x80 and folding the high byte back in divides by 255 without a division. 128 * 128
    // gives t = 16512, then (64 + 16512) >> 8 = 64, the rounded value of 64.25. A factor of 255
    // returns the other value unchanged.
    const uint32_t t = a * b + 0x80u;
    return ((t >> 8) + t) >> 8;
}

// One premultiplied pixel over another, as pixman's OVER of a8r8g8b8 onto a8r8g8b8 makes it
// (each byte: the source's plus the destination's times the source's remaining alpha, at most
// 255).
inline uint32_t OverPixel(uint32_t s, uint32_t d) {
    // Half-transparent red 0x80800000 over opaque white leaves rest = 127: alpha and red become
    // 128 + 127 = 255, green and blue 0 + 127, so the result is 0xFFFF7F7F.
    const uint32_t rest = 255u - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The sum can pass 255 when a colour byte is larger than its alpha, which premultiplied
        // data should not have. Without the limit below, the excess would carry into the next
        // channel.
        const uint32_t v = ((s >> shift) & 0xFFu) + MulUn8((d >> shift) & 0xFFu, rest);
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

// Pixels from..to of a row of premultiplied source over the destination.
inline void BlendRow(const uint32_t* srow, uint32_t* drow, int from, int to) {
    for (int x = from; x < to; ++x) {
        const uint32_t v = srow[x];
        const uint32_t a = v >> 24;
        // An opaque source gives the same result as OverPixel, only without the arithmetic. A
        // pixel is skipped only if all four bytes are zero: one with alpha 0 but some colour still
        // adds that colour to the destination, as OVER does.
        if (a == 255u)
            drow[x] = v;
        else if (a != 0u || (v & 0xFFFFFFu) != 0u)
            drow[x] = OverPixel(v, drow[x]);
    }
}

// The same, eight pixels a step where each of them is opaque or wholly clear (the pictures of
// masked image lists are nothing else): opaque ones are taken, clear ones keep the destination.
__attribute__((target("avx2"))) void BlendRowAvx2(const uint32_t* srow, uint32_t* drow, int w) {
    const __m256i full = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + x));
        // Masking before the comparison makes the test depend on the alpha byte alone; a matching
        // pixel yields 32 one bits, which later serve as the blend mask.
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(v, full), full);
        const __m256i clear = _mm256_cmpeq_epi32(v, zero);
        // The byte mask is -1 only if all eight pixels are opaque or entirely zero. A single other
        // pixel sends the whole group of eight through the scalar routine, so both routes give the
        // same pixels.
        if (_mm256_movemask_epi8(_mm256_or_si256(opaque, clear)) != -1) {
            BlendRow(srow, drow, x, x + 8);
            continue;
        }
        auto* at = reinterpret_cast<__m256i*>(drow + x);
        // Takes v where `opaque` is set and writes the loaded destination back elsewhere. The
        // unaligned forms are needed because a clip box may begin at any column.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), v, opaque));
    }
    // The last w % 8 pixels: for w = 19 the loop handles 0..15 and this call 16..18. It also does
    // the whole row when w is below 8.
    BlendRow(srow, drow, x, w);
}

// An unstretched blend at full constant alpha, box by box of the clip within the destination
// rectangle, without setting pixman images up: the small pictures of lists and buttons are
// drawn this way many times a paint. Pixels of alpha 255 are copied, those of alpha 0 leave
// the destination alone.
void BlendUnstretched(const Region& clip, const RECT& dest, Surface& d, const Surface& src, int sx, int sy,
                      bool perPixel) {
    int n = 0;
    const pixman_box32_t* b = clip.boxes(&n);
    for (int k = 0; k < n; ++k) {
        // The boxes are cut to the destination rectangle here, which spares building an
        // intersected Region for each small picture. Boxes outside it end up empty and are
        // skipped.
        const int x1 = std::max<int>(b[k].x1, dest.left), x2 = std::min<int>(b[k].x2, dest.right);
        const int y1 = std::max<int>(b[k].y1, dest.top), y2 = std::min<int>(b[k].y2, dest.bottom);
        if (x1 >= x2 || y1 >= y2)
            continue;
        for (int y = y1; y < y2; ++y) {
            // The source pointer moves by as much as the clip cut off. With dest.left = 100, x1 =
            // 110 and sx = 5, reading begins at source column 15. Both pointers are thus at the
            // first visible pixel, and the loops count from 0.
            const uint32_t* srow = src.row(sy + (y - dest.top)) + (sx + (x1 - dest.left));
            uint32_t* drow = d.row(y) + x1;
            const int w = x2 - x1;
            // Without per-pixel alpha the source's top byte has no meaning as coverage, so it is
            // replaced by 255 and the destination becomes opaque.
            if (!perPixel) {
                for (int x = 0; x < w; ++x)
                    drow[x] = srow[x] | 0xFF000000u;
                continue;
            }
            // Asked once per process and then remembered. BlendRowAvx2 is compiled for AVX2
            // whatever the rest of the build targets, so it must not be entered on a CPU that
            // lacks it.
            static const bool wide = __builtin_cpu_supports("avx2");
            if (wide)
                BlendRowAvx2(srow, drow, w);
            else
                BlendRow(srow, drow, 0, w);
        }
    }
}

} // namespace

// Checks the arguments, maps both rectangles to surface pixels, then takes one of two routes:
// BlendUnstretched for equal sizes at constant alpha 255, or pixman for a stretch or a constant
// alpha below that.
BOOL AlphaBlend(HDC hdst, int xd, int yd, int wd, int hd, HDC hsrc, int xs, int ys, int ws, int hs,
                BLENDFUNCTION bf) {
    Pair p;
    if (!GetPair(hdst, hsrc, p))
        return FALSE;
    // Negative extents are refused here, so mirroring is not available through the arguments.
    // AlphaFormat may hold only the AC_SRC_ALPHA bit.
    if (bf.BlendOp != AC_SRC_OVER || bf.BlendFlags != 0 || (bf.AlphaFormat & ~AC_SRC_ALPHA) != 0 || wd < 0 ||
        hd < 0 || ws < 0 || hs < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawScope scope(*p.dst, p.src.get());
    Surface* ss = p.src->targetSurface();
    if (!scope.ok() || !ss)
        return FALSE;
    // Both corners are mapped rather than one corner and a size, so the device extents follow
    // whatever scaling the DC's mapping applies.
    POINT a = p.dst->toDevice(xd, yd), c = p.dst->toDevice(xd + wd, yd + hd);
    POINT sa = p.src->toDevice(xs, ys), sc = p.src->toDevice(xs + ws, ys + hs);
    // A memory DC's device coordinates index its surface directly; for other kinds the DC's origin
    // within the surface has to be added.
    POINT so = p.src->kind == DC::Kind::Memory ? POINT{0, 0} : p.src->origin;
    RECT sr{sa.x + so.x, sa.y + so.y, sc.x + so.x, sc.y + so.y};
    // The source rectangle must lie within the source, as documented.
    if (sr.left < 0 || sr.top < 0 || sr.right > ss->width() || sr.bottom > ss->height() ||
        sr.right < sr.left || sr.bottom < sr.top) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Having nothing to draw counts as success. This test follows the check of the source
    // rectangle, so a rectangle outside the source fails even at constant alpha 0.
    if (c.x <= a.x || c.y <= a.y || sr.right == sr.left || sr.bottom == sr.top || bf.SourceConstantAlpha == 0)
        return TRUE;
    std::shared_ptr<Surface> copy;
    const Surface* src = ss;
    // Reading and writing one surface would pick up pixels that this call has already blended. The
    // two monochrome colours are given alpha 255, so they cover the destination even when
    // per-pixel alpha was asked for.
    if (ss == &scope.surface() || p.src->mono()) {
        copy = Snapshot(*ss, p.src->mono(), ColorToPixel(*p.dst, p.dst->st.textColor) | 0xFF000000u,
                        ColorToPixel(*p.dst, p.dst->st.bkColor) | 0xFF000000u);
        src = copy.get();
    }
    POINT o = scope.origin();
    int dx = a.x + o.x, dy = a.y + o.y, dw = c.x - a.x, dh = c.y - a.y;
    int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // At constant alpha 255 no mask is needed, and equal sizes need no sampling, so each row can
    // be combined directly.
    if (sw == dw && sh == dh && bf.SourceConstantAlpha == 255) {
        const RECT dest{dx, dy, dx + dw, dy + dh};
        if (!scope.clip().overlaps(dest))
            return TRUE;
        BlendUnstretched(scope.clip(), dest, scope.surface(), *src, sr.left, sr.top,
                         (bf.AlphaFormat & AC_SRC_ALPHA) != 0);
        return TRUE;
    }
    Region clip = scope.clip();
    // Limiting the clip first lets a fully hidden blend return before any pixman image is created.
    clip.intersect(RECT{dx, dy, dx + dw, dy + dh});
    if (clip.empty())
        return TRUE;
    // Only read.
    pixman_image_t* si =
        pixman_image_create_bits((bf.AlphaFormat & AC_SRC_ALPHA) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                                 src->width(), src->height(), const_cast<uint32_t*>(src->row(0)), src->stride());
    // Both images wrap the surfaces' own memory, so the composite writes straight into the target.
    // The x8r8g8b8 format chosen above when AC_SRC_ALPHA is absent makes pixman treat each source
    // pixel as opaque.
    pixman_image_t* di =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, scope.surface().width(), scope.surface().height(),
                                 scope.surface().row(0), scope.surface().stride());
    pixman_image_t* mi = nullptr;
    if (bf.SourceConstantAlpha != 255) {
        // pixman colours have 16 bits a channel; times 257 spreads 0..255 over 0..65535 exactly,
        // so 128 becomes 0x8080. Only the alpha of this one-colour mask matters, and it scales the
        // source.
        pixman_color_t mc{0, 0, 0, static_cast<uint16_t>(bf.SourceConstantAlpha * 257)};
        mi = pixman_image_create_solid_fill(&mc);
    }
    pixman_image_set_clip_region32(di, clip.raw());
    if (sw == dw && sh == dh) {
        pixman_image_composite32(PIXMAN_OP_OVER, si, mi, di, sr.left, sr.top, 0, 0, dx, dy, dw, dh);
    } else {
        // Stretched blends sample the nearest source pixel, as COLORONCOLOR does.
        pixman_transform_t t;
        // A pixman transform leads from destination to source, hence source size over destination
        // size: 100 pixels drawn 200 wide give a factor of 0.5.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / dw),
                                    pixman_double_to_fixed(static_cast<double>(sh) / dh));
        // The offset is applied after the scaling, so destination column x reads sr.left + x * sw
        // / dw. The source position is already in the transform, which is why the composite below
        // passes 0, 0 for it.
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(sr.left), pixman_int_to_fixed(sr.top));
        pixman_image_set_transform(si, &t);
        pixman_image_set_filter(si, PIXMAN_FILTER_NEAREST, nullptr, 0);
        // A sample that rounding puts just beyond the image edge takes the edge pixel; with no
        // repeat it would be transparent.
        pixman_image_set_repeat(si, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_OVER, si, mi, di, 0, 0, 0, 0, dx, dy, dw, dh);
    }
    if (mi)
        pixman_image_unref(mi);
    // Frees only the pixman wrappers. The pixels belong to the surfaces, and src may point into
    // `copy`, which lives until the function returns.
    pixman_image_unref(si);
    pixman_image_unref(di);
    return TRUE;
}

// Copies source pixels whose colour differs from the key, after the same mapping to surface pixels
// as AlphaBlend, but with its own sampling loop instead of pixman.
BOOL TransparentBlt(HDC hdst, int xd, int yd, int wd, int hd, HDC hsrc, int xs, int ys, int ws, int hs,
                    UINT transparent) {
    Pair p;
    if (!GetPair(hdst, hsrc, p))
        return FALSE;
    if (wd < 0 || hd < 0 || ws < 0 || hs < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawScope scope(*p.dst, p.src.get());
    Surface* ss = p.src->targetSurface();
    if (!scope.ok() || !ss)
        return FALSE;
    std::shared_ptr<Surface> copy;
    const Surface* src = ss;
    bool mono = p.src->mono();
    if (ss == &scope.surface() || mono) {
        copy = Snapshot(*ss, mono, ColorToPixel(*p.dst, p.dst->st.textColor),
                        ColorToPixel(*p.dst, p.dst->st.bkColor));
        src = copy.get();
    }
    // The key is compared in the source's own colours.
    uint32_t key = RgbToPixel(transparent & 0xFFFFFF);
    // Snapshot has already turned the monochrome bits into destination colours, so the key must be
    // translated likewise. A key equal to the source DC's background selects the value given to
    // set bits; any other key selects the one given to clear bits.
    if (mono)
        key = (key == RgbToPixel(p.src->st.bkColor)) ? ColorToPixel(*p.dst, p.dst->st.bkColor)
                                                     : ColorToPixel(*p.dst, p.dst->st.textColor);
    POINT a = p.dst->toDevice(xd, yd), c = p.dst->toDevice(xd + wd, yd + hd);
    POINT sa = p.src->toDevice(xs, ys), sc = p.src->toDevice(xs + ws, ys + hs);
    POINT so = p.src->kind == DC::Kind::Memory ? POINT{0, 0} : p.src->origin;
    int sx = sa.x + so.x, sy = sa.y + so.y, sw = sc.x - sa.x, sh = sc.y - sa.y;
    POINT o = scope.origin();
    int dx = a.x + o.x, dy = a.y + o.y, dw = c.x - a.x, dh = c.y - a.y;
    // Extents that are empty, or reversed by the mapping, draw nothing and still report success.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return TRUE;
    Region clip = scope.clip();
    clip.intersect(RECT{dx, dy, dx + dw, dy + dh});
    if (clip.empty())
        return TRUE;
    // Source columns of the visible destination columns only.
    RECT vis = clip.bounds();
    int fx = vis.left - dx;
    // The column map is built once and shared by all rows. Entry 0 belongs to the first visible
    // column: with dx = 100 and vis.left = 110, fx is 10 and x = 110 reads entry 0.
    std::vector<int> xmap(static_cast<size_t>(vis.right - vis.left));
    for (int i = fx; i < vis.right - dx; ++i)
        xmap[static_cast<size_t>(i - fx)] = sx + (sw == dw ? i : NearestIndex(i, sw, dw));
    int n = 0;
    const pixman_box32_t* b = clip.boxes(&n);
    Surface& d = scope.surface();
    for (int k = 0; k < n; ++k)
        for (int y = b[k].y1; y < b[k].y2; ++y) {
            int r = sy + (sh == dh ? y - dy : NearestIndex(y - dy, sh, dh));
            // Unlike AlphaBlend, a source rectangle may reach beyond the surface here. Rows and
            // columns outside it are skipped and the destination keeps its pixels there.
            if (r < 0 || r >= src->height())
                continue;
            const uint32_t* srow = src->row(r);
            uint32_t* drow = d.row(y);
            for (int x = b[k].x1; x < b[k].x2; ++x) {
                int s = xmap[static_cast<size_t>(x - dx - fx)];
                if (s < 0 || s >= src->width())
                    continue;
                uint32_t v = srow[s];
                // The top byte is left out of the comparison but copied along with the colour.
                if ((v & 0xFFFFFF) != key)
                    drow[x] = v;
            }
        }
    return TRUE;
}

BOOL GradientFill(HDC hdc, PTRIVERTEX v, ULONG nv, PVOID mesh, ULONG nm, ULONG mode) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The three modes are 0, 1 and 2, so one upper bound covers them. The mesh itself is checked
    // element by element further down.
    if (!v || !mesh || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    POINT o = scope.origin();
    auto colour = [](const TRIVERTEX& t) {
        // Vertex channels are 16-bit with the colour in the high byte: 0xFF00 becomes 255.0 and
        // 0x8000 becomes 128.0. The fraction is kept for the interpolation.
        return std::array<double, 4>{t.Red / 256.0, t.Green / 256.0, t.Blue / 256.0, t.Alpha / 256.0};
    };
    auto pack = [](const std::array<double, 4>& c) {
        // Clamping comes before the conversion because turning a negative or too large double into
        // an integer is undefined for out-of-range values. The fraction is then cut off, not
        // rounded.
        auto b = [](double x) { return static_cast<uint32_t>(std::clamp(x, 0.0, 255.0)); };
        return (b(c[3]) << 24) | (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
    };
    Surface& s = scope.surface();
    const Region& clip = scope.clip();
    if (mode != GRADIENT_FILL_TRIANGLE) {
        auto* rects = static_cast<GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < nm; ++i) {
            // Indices are checked as each rectangle is reached, so those before a bad one have
            // already been painted when the call fails.
            if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
            POINT pa = dc->toDevice(a.x, a.y), pb = dc->toDevice(b.x, b.y);
            bool horiz = mode == GRADIENT_FILL_RECT_H;
            // The vertices are ordered by device position along the gradient, so that `a` holds
            // the colour of the left or top edge even if the caller or the mapping reversed them.
            if ((horiz ? pa.x > pb.x : pa.y > pb.y))
                std::swap(a, b);
            pa = dc->toDevice(a.x, a.y);
            pb = dc->toDevice(b.x, b.y);
            RECT r = NormalRect(pa.x + o.x, pa.y + o.y, pb.x + o.x, pb.y + o.y);
            auto ca = colour(a), cb = colour(b);
            int span = horiz ? r.right - r.left : r.bottom - r.top;
            Region part = clip;
            part.intersect(r);
            int n = 0;
            const pixman_box32_t* bx = part.boxes(&n);
            for (int k = 0; k < n; ++k)
                for (int y = bx[k].y1; y < bx[k].y2; ++y)
                    for (int x = bx[k].x1; x < bx[k].x2; ++x) {
                        // t runs from 0 to (span - 1) / span, so the end colour itself is not
                        // reached. Red from 0 to 0xFF00 over four pixels gives 0, 63, 127 and 191.
                        double t = span > 0 ? static_cast<double>(horiz ? x - r.left : y - r.top) / span : 0;
                        std::array<double, 4> c;
                        for (int ch = 0; ch < 4; ++ch)
                            c[static_cast<size_t>(ch)] =
                                ca[static_cast<size_t>(ch)] +
                                (cb[static_cast<size_t>(ch)] - ca[static_cast<size_t>(ch)]) * t;
                        s.row(y)[x] = pack(c);
                    }
        }
        return TRUE;
    }
    // The mesh is read as consecutive triples of vertex indices, so the field order and size must
    // stay as they are.
    struct Tri {
        ULONG v1, v2, v3;
    };
    auto* tris = static_cast<Tri*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
        if (tris[i].v1 >= nv || tris[i].v2 >= nv || tris[i].v3 >= nv) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const TRIVERTEX* t[3] = {&v[tris[i].v1], &v[tris[i].v2], &v[tris[i].v3]};
        POINT p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = dc->toDevice(t[k]->x, t[k]->y);
            p[k].x += o.x;
            p[k].y += o.y;
        }
        // This is twice the signed area of the triangle. Zero means its corners lie on one line;
        // skipping it avoids dividing by zero in the weights.
        double den = static_cast<double>(p[1].y - p[2].y) * (p[0].x - p[2].x) +
                     static_cast<double>(p[2].x - p[1].x) * (p[0].y - p[2].y);
        if (den == 0)
            continue;
        // The right and bottom edges of a RECT are exclusive, so 1 is added to keep the outermost
        // corner pixels.
        RECT box{std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].y, p[1].y, p[2].y}),
                 std::max({p[0].x, p[1].x, p[2].x}) + 1, std::max({p[0].y, p[1].y, p[2].y}) + 1};
        Region part = clip;
        part.intersect(box);
        int n = 0;
        const pixman_box32_t* bx = part.boxes(&n);
        for (int k = 0; k < n; ++k)
            for (int y = bx[k].y1; y < bx[k].y2; ++y)
                for (int x = bx[k].x1; x < bx[k].x2; ++x) {
                    // The weights say how near the pixel is to each corner and add up to 1. For
                    // corners (0,0), (10,0), (0,10), den is 100 and pixel (2,3) gets 0.5, 0.2 and
                    // 0.3. Dividing by the signed den makes either winding order work.
                    double w0 = ((p[1].y - p[2].y) * (x - p[2].x) + (p[2].x - p[1].x) * (y - p[2].y)) / den;
                    double w1 = ((p[2].y - p[0].y) * (x - p[2].x) + (p[0].x - p[2].x) * (y - p[2].y)) / den;
                    double w2 = 1 - w0 - w1;
                    // A negative weight lies outside the triangle. Zero lies on an edge and is
                    // painted, so where two triangles share an edge the later one decides those
                    // pixels.
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    std::array<double, 4> c{};
                    for (int m = 0; m < 3; ++m) {
                        auto cm = colour(*t[m]);
                        double w = m == 0 ? w0 : m == 1 ? w1 : w2;
                        for (int ch = 0; ch < 4; ++ch)
                            c[static_cast<size_t>(ch)] += cm[static_cast<size_t>(ch)] * w;
                    }
                    s.row(y)[x] = pack(c);
                }
    }
    return TRUE;
}
