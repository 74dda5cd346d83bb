// Text output and measuring: TextOut, ExtTextOut, extents, metrics, widths, tabbed text.
#include "gdi_font.h"
#include "gdi_pixel_rows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win32::gdi {

void BuildGlyphSpans(Glyph& g) {
    g.spans.clear();
    for (int y = 0; y < g.rows; ++y) {
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
        for (int x = 0; x < g.width;) {
            if (!cov[x]) {
                ++x;
                continue;
            }
            GlyphSpan span;
            span.y = y;
            span.x0 = x;
            span.solid = true;
            for (; x < g.width && cov[x]; ++x)
                span.solid = span.solid && cov[x] == 255;
            span.x1 = x;
            g.spans.push_back(span);
        }
    }
}

int AdvanceOf(RealFont& font, uint32_t cp) {
    // Control characters take no room, so they are not looked up in the font. LayoutRun and the
    // painting loops apply the same limit.
    if (cp < 0x20)
        return 0;
    return font.glyph(cp).advance;
}

// Places each character at the sum of the advances before it. Advances of 7 and 5 with a charExtra
// of 1 give positions 0 and 8 and a width of 14. When dx is given its entries replace both the
// advance and charExtra, even for control characters.
void LayoutRun(RealFont& font, Run& run, int charExtra, const int* dx) {
    size_t n = run.cps.size();
    run.glyphs.resize(n);
    if (n)
        font.glyphs(run.cps.data(), n, run.glyphs.data());
    run.x.resize(n);
    int pen = 0;
    for (size_t i = 0; i < n; ++i) {
        run.x[i] = pen;
        int adv = run.cps[i] < 0x20 ? 0 : run.glyphs[i]->advance + charExtra;
        pen += dx ? dx[i] : adv;
    }
    run.width = pen;
}

// Joins the glyphs of a run into one mask with a bit per pixel, which PaintRun can write in a
// single pass per clip box. An antialiased font needs its coverage values, so its runs get no
// mask.
void BuildInkMask(const RealFont& font, Run& run) {
    // Dropped first, so that a return below cannot leave the mask of an earlier layout behind.
    run.ink.reset();
    if (font.antialias)
        return;
    // The box of every glyph's bitmap, from the run's start and the cell's top.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (size_t i = 0; i < run.cps.size(); ++i) {
        const Glyph* g = run.glyphs[i];
        if (run.cps[i] < 0x20 || !g || g->coverage.empty() || g->width <= 0 || g->rows <= 0)
            continue;
        // Positions are relative to the run's start and the top of the cell: with an ascent of 12,
        // a glyph whose top is 9 above the baseline starts in row 3.
        const int gx = run.x[i] + g->left, gy = font.tm.tmAscent - g->top;
        if (!any) {
            x0 = gx, y0 = gy, x1 = gx + g->width, y1 = gy + g->rows;
            any = true;
        } else {
            x0 = std::min(x0, gx), y0 = std::min(y0, gy);
            x1 = std::max(x1, gx + g->width), y1 = std::max(y1, gy + g->rows);
        }
    }
    // Lines far wider or taller than a list's texts keep painting glyph by glyph.
    constexpr int kLargest = 4096;
    // The limits are 4096 pixels across and 512 down. A run without any ink also ends here and
    // keeps no mask.
    if (!any || x1 - x0 > kLargest || y1 - y0 > kLargest / 8)
        return;
    auto ink = std::make_shared<InkMask>();
    ink->left = x0;
    ink->top = y0;
    ink->width = x1 - x0;
    ink->rows = y1 - y0;
    // Rounds the bits up to whole bytes and adds one more, which stays zero: a width of 10 takes 2
    // + 1 = 3 bytes.
    ink->rowBytes = (ink->width + 7) / 8 + 1;
    ink->bits.assign(static_cast<size_t>(ink->rowBytes) * static_cast<size_t>(ink->rows), 0);
    for (size_t i = 0; i < run.cps.size(); ++i) {
        const Glyph* g = run.glyphs[i];
        if (run.cps[i] < 0x20 || !g || g->coverage.empty() || g->width <= 0 || g->rows <= 0)
            continue;
        // Now measured from the corner of the ink box, so no index is negative even where a glyph
        // reaches left of the run's start.
        const int gx = run.x[i] + g->left - x0, gy = font.tm.tmAscent - g->top - y0;
        for (int y = 0; y < g->rows; ++y) {
            const uint8_t* cov = g->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g->width);
            uint8_t* bits =
                ink->bits.data() + static_cast<size_t>(gy + y) * static_cast<size_t>(ink->rowBytes);
            // The lowest bit of a byte is its leftmost pixel: column 10 is bit 2 of byte 1. Bits
            // are combined with OR because the boxes of neighbouring glyphs may overlap.
            for (int x = 0; x < g->width; ++x)
                if (cov[x])
                    bits[(gx + x) >> 3] = static_cast<uint8_t>(bits[(gx + x) >> 3] | (1u << ((gx + x) & 7)));
        }
    }
    run.ink = std::move(ink);
}

namespace {

// Moves each channel from d towards c by a / 255, rounded to the nearest step in both directions.
// From 200 to 100 at 128 the step is (-12800 - 127) / 255 = -50, giving 150. The top byte of the
// result is zero.
inline uint32_t Blend(uint32_t d, uint32_t c, unsigned a) {
    auto ch = [&](int shift) {
        int dv = (d >> shift) & 0xFF, cv = (c >> shift) & 0xFF;
        int v = dv + ((cv - dv) * static_cast<int>(a) + (cv > dv ? 127 : -127)) / 255;
        return static_cast<uint32_t>(v) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

#if defined(__SSE2__)
// Blend for each pixel of a row, four at a time, to the same values: per channel, with the
// difference k = |c - d|, Blend adds or takes floor((k * a + 127) / 255) (k * a + 127 stays below
// 65536, and the multiply by 0x8081 and shift by 23 divide exactly in that range); a coverage of
// 255 writes the colour itself, one of 0 leaves the pixel as it is. So a glyph's whole rows can be
// written at once, as its spans would write them.
void BlendPixels(uint32_t* row, const uint8_t* cov, int count, uint32_t color) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(static_cast<int>(color));
    const __m128i c16 = _mm_unpacklo_epi8(colour, zero);
    const __m128i half = _mm_set1_epi16(127), divide = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i full = _mm_set1_epi32(-1), noAlpha = _mm_set1_epi32(0x00FFFFFF);
    // Two pixels in sixteen-bit lanes, their coverages spread over their channels.
    const auto blendTwo = [&](__m128i d16, __m128i a16) {
        // The subtractions stop at zero, so one of the two is zero in each lane and OR yields the
        // absolute difference.
        const __m128i k = _mm_or_si128(_mm_subs_epu16(c16, d16), _mm_subs_epu16(d16, c16));
        // The high half of the product is already a shift by 16; the further 7 make up the 23. At
        // most k * a + 127 is 255 * 255 + 127 = 65152, which fits an unsigned lane.
        const __m128i q =
            _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(k, a16), half), divide), 7);
        const __m128i down = _mm_cmpgt_epi16(d16, c16); // the colour below the pixel: take q
        // Where down is all ones, XOR and subtraction negate q: 5 becomes -6 and then -5.
        // Elsewhere down is zero and q is added as it is.
        return _mm_add_epi16(d16, _mm_sub_epi16(_mm_xor_si128(q, down), down));
    };
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        uint32_t four;
        // Copies the four coverages without asking for any alignment of cov.
        std::memcpy(&four, cov + x, sizeof four);
        const __m128i a8 = _mm_cvtsi32_si128(static_cast<int>(four));
        // Repeats each coverage byte four times, once per channel: a, b, c, d become aaaa, bbbb,
        // cccc, dddd. That also lets a whole pixel be compared at once below.
        const __m128i a32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a8, a8), _mm_unpacklo_epi8(a8, a8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = blendTwo(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a32, zero));
        const __m128i hi = blendTwo(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a32, zero));
        // Clears the top byte, as Blend does, so both ways give equal pixels.
        const __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), noAlpha);
        // Whole pixels are selected here: full coverage takes the colour including its top byte,
        // and zero coverage puts back the pixel that was read, top byte included.
        const __m128i solid = _mm_cmpeq_epi32(a32, full), none = _mm_cmpeq_epi32(a32, zero);
        const __m128i out = _mm_or_si128(_mm_and_si128(solid, colour), _mm_andnot_si128(solid, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out)));
    }
    // The last one to three pixels, which do not fill a vector.
    for (; x < count; ++x)
        if (const unsigned a = cov[x])
            row[x] = a == 255 ? color : Blend(row[x], color, a);
}
#else
void BlendPixels(uint32_t* row, const uint8_t* cov, int count, uint32_t color) {
    for (int x = 0; x < count; ++x)
        if (const unsigned a = cov[x])
            row[x] = a == 255 ? color : Blend(row[x], color, a);
}
#endif

// Every pixel of the bitmap: what the spans must paint the same way.
void BlitGlyphPixels(Surface& s, const Glyph& g, int gx, int gy, uint32_t color, bool aa,
                     const pixman_box32_t& box) {
    int x0 = std::max<int>(gx, box.x1), x1 = std::min<int>(gx + g.width, box.x2);
    int y0 = std::max<int>(gy, box.y1), y1 = std::min<int>(gy + g.rows, box.y2);
    for (int y = y0; y < y1; ++y) {
        // The row is shifted left by gx, so that cov can be indexed with the surface column x,
        // just like row.
        const uint8_t* cov =
            g.coverage.data() + static_cast<size_t>(y - gy) * static_cast<size_t>(g.width) - gx;
        uint32_t* row = s.row(y);
        for (int x = x0; x < x1; ++x) {
            unsigned a = cov[x];
            if (!a)
                continue;
            // Without antialiasing any coverage above zero counts as full.
            row[x] = (!aa || a == 255) ? color : Blend(row[x], color, a);
        }
    }
}

// Chooses between BlitGlyphPixels and the faster ways of painting. Relaxed access is enough, since
// no other data is published through the flag.
std::atomic<bool> g_pixelGlyphs{false};

// Paints the part of one glyph that lies inside one clip box, with gx and gy as the surface
// position of the bitmap's top left corner. Overlapping boxes would blend a pixel twice, so the
// boxes of one clip must be disjoint.
void BlitGlyph(Surface& s, const Glyph& g, int gx, int gy, uint32_t color, bool aa, const pixman_box32_t& box) {
    if (g_pixelGlyphs.load(std::memory_order_relaxed)) {
        BlitGlyphPixels(s, g, gx, gy, color, aa, box);
        return;
    }
    // The box in the bitmap's coordinates.
    const int bx0 = box.x1 - gx, bx1 = box.x2 - gx, by0 = box.y1 - gy, by1 = box.y2 - gy;
    // Columns x0..x1 of one span into its row of the surface (`row` at the bitmap's left edge).
    auto writeSpan = [&](uint32_t* row, const GlyphSpan& span, int x0, int x1) {
        // Both cases need no coverage values: a solid span is 255 throughout, and without
        // antialiasing each covered pixel takes the plain colour.
        if (span.solid || !aa) {
            for (int x = x0; x < x1; ++x)
                row[x] = color;
            return;
        }
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(span.y) * static_cast<size_t>(g.width);
        BlendPixels(row + x0, cov + x0, x1 - x0, color);
    };
    // The spans must not be empty here, because front() and back() are read below. A bitmap
    // without any simply runs through the last loop.
    if (bx0 <= 0 && by0 <= 0 && bx1 >= g.width && by1 >= g.rows && !g.spans.empty()) {
        // All of the bitmap inside the box (most glyphs): the spans need no cutting, and the
        // rows are stepped to by the stride from the first one written.
        const int firstY = g.spans.front().y;
        uint8_t* rowBytes = reinterpret_cast<uint8_t*>(s.row(gy + firstY) + gx);
        const ptrdiff_t stride = s.stride();
        // Zero coverage leaves pixels alone in BlendPixels, so whole rows can be passed, blank
        // columns included.
        if (aa) {
            // Antialiased: the bitmap's rows from the first covered to the last, whole.
            for (int y = firstY; y <= g.spans.back().y; ++y, rowBytes += stride)
                BlendPixels(reinterpret_cast<uint32_t*>(rowBytes),
                            g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width),
                            g.width, color);
            return;
        }
        // Remembers which row rowBytes stands on. Going from a span in row 2 to one in row 5 adds
        // three strides, and a second span in the same row adds none.
        int y = firstY;
        for (const GlyphSpan& span : g.spans) {
            rowBytes += static_cast<ptrdiff_t>(span.y - y) * stride;
            y = span.y;
            writeSpan(reinterpret_cast<uint32_t*>(rowBytes), span, span.x0, span.x1);
        }
        return;
    }
    for (const GlyphSpan& span : g.spans) {
        if (span.y < by0)
            continue;
        if (span.y >= by1)
            break; // the spans run down the rows
        // Cuts the span to the box's columns: a span 3..9 in a box of 5..20 is written from 5 to
        // 9.
        const int x0 = std::max(span.x0, bx0), x1 = std::min(span.x1, bx1);
        if (x0 >= x1)
            continue;
        writeSpan(s.row(gy + span.y) + gx, span, x0, x1);
    }
}

} // namespace

namespace {

// The boxes of a clip narrowed to a rectangle, read from the clip without making a region of
// them (which costs an allocation for every clip of more than one box): each box cut by the
// rectangle, the empty ones left out. They cover the pixels the region of the two would, one
// box for each pixel, in the clip's order (by rows, then from the left). Clips of more boxes
// than are kept here take the region.
class NarrowedClip {
public:
    // Without a rectangle the clip's own array is borrowed, so the clip has to outlive this object
    // and stay unchanged meanwhile.
    NarrowedClip(const Region& clip, const RECT* rect) {
        int n = 0;
        const pixman_box32_t* boxes = clip.boxes(&n);
        if (!rect) {
            boxes_ = boxes;
            count_ = n;
            return;
        }
        if (n > kKept) {
            region_ = clip;
            region_->intersect(*rect);
            boxes_ = region_->boxes(&count_);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const pixman_box32_t b{
                std::max<int32_t>(boxes[i].x1, rect->left), std::max<int32_t>(boxes[i].y1, rect->top),
                std::min<int32_t>(boxes[i].x2, rect->right), std::min<int32_t>(boxes[i].y2, rect->bottom)};
            if (b.x1 < b.x2 && b.y1 < b.y2)
                kept_[count_++] = b;
        }
        // Points into this very object. A copy would still point at the original's array, so it is
        // to be used where it was made.
        boxes_ = kept_;
    }
    const pixman_box32_t* boxes(int* count) const {
        *count = count_;
        return boxes_;
    }
    bool empty() const { return count_ == 0; }

private:
    // Bounds the array kept inside the object. The number of boxes cannot grow when each is cut by
    // one rectangle, so testing the clip's count is enough.
    static constexpr int kKept = 16;
    pixman_box32_t kept_[kKept];
    std::optional<Region> region_;
    const pixman_box32_t* boxes_ = nullptr;
    int count_ = 0;
};

} // namespace

// Paints a laid-out run with x and top as the surface position of its cell. The background goes
// first, then the glyphs, then underline and strikeout, and last the prefix mark. With prefixOnly
// just the mark is drawn, over text painted before.
void PaintRun(DrawScope& scope, RealFont& font, const Run& run, int x, int top, const RECT* clipRect,
              bool opaqueBackground, int prefixIndex, bool prefixOnly) {
    DC& dc = scope.dc();
    const NarrowedClip narrowed(scope.clip(), clipRect);
    if (narrowed.empty())
        return;
    const TEXTMETRICA& tm = font.tm;
    Surface& s = scope.surface();
    uint32_t color = ColorToPixel(dc, dc.st.textColor);
    int n = 0;
    const pixman_box32_t* boxes = narrowed.boxes(&n);
    // The region of the two, for the background, the lines and the prefix mark.
    auto clipRegion = [&] {
        // A copy, so narrowing it leaves the scope's own clip unchanged.
        Region clip = scope.clip();
        if (clipRect)
            clip.intersect(*clipRect);
        return clip;
    };
    if (opaqueBackground && !prefixOnly) {
        // Entries of dx can make the width negative. A width of -20 then gives a cell from x - 20
        // to x, not one with its edges swapped.
        RECT cell{x + std::min(0, run.width), top, x + std::max(0, run.width), top + tm.tmHeight};
        Region bg = clipRegion();
        bg.intersect(cell);
        int bn = 0;
        const pixman_box32_t* bb = bg.boxes(&bn);
        uint32_t bk = ColorToPixel(dc, dc.st.bkColor);
        for (int i = 0; i < bn; ++i)
            for (int y = bb[i].y1; y < bb[i].y2; ++y)
                std::fill(s.row(y) + bb[i].x1, s.row(y) + bb[i].x2, bk);
    }
    int baseline = top + tm.tmAscent;
    // The mask holds no coverage, so it serves plain fonts alone, and the pixel drawing switch
    // bypasses it. Runs without a mask take the glyph loop below.
    if (!prefixOnly && run.ink && !font.antialias && !g_pixelGlyphs.load(std::memory_order_relaxed)) {
        // The whole line's ink through each clip box, row after row.
        const InkMask& ink = *run.ink;
        // The surface position of the mask's top left corner.
        const int mx = x + ink.left, my = top + ink.top;
        for (int b = 0; b < n; ++b) {
            const int y0 = std::max<int>(my, boxes[b].y1), y1 = std::min<int>(my + ink.rows, boxes[b].y2);
            const int x0 = std::max<int>(mx, boxes[b].x1), x1 = std::min<int>(mx + ink.width, boxes[b].x2);
            if (y0 >= y1 || x0 >= x1)
                continue;
            // Starts at the first visible row in both the surface and the mask. The columns are
            // counted from the mask's left edge, as is the right edge of the clip box, which is
            // passed besides the end of the ink.
            WriteMaskedPixels(
                s.row(y0) + x0, s.stride(),
                ink.bits.data() + static_cast<size_t>(y0 - my) * static_cast<size_t>(ink.rowBytes),
                static_cast<size_t>(ink.rowBytes), x0 - mx, x1 - mx, boxes[b].x2 - mx, y1 - y0, color);
        }
    } else if (!prefixOnly) {
        for (size_t i = 0; i < run.cps.size(); ++i) {
            // Tested before the glyph is used, as in LayoutRun: control characters draw nothing.
            if (run.cps[i] < 0x20)
                continue;
            const Glyph& g = *run.glyphs[i];
            if (g.coverage.empty())
                continue;
            int gx = x + run.x[i] + g.left, gy = baseline - g.top;
            for (int b = 0; b < n; ++b) {
                // Skips boxes that the bitmap does not touch, before any work is done for them.
                if (boxes[b].y1 >= gy + g.rows || boxes[b].y2 <= gy || boxes[b].x1 >= gx + g.width ||
                    boxes[b].x2 <= gx)
                    continue;
                BlitGlyph(s, g, gx, gy, color, font.antialias, boxes[b]);
            }
        }
    }
    // Fills a horizontal bar through the clip, starting at y0 and thick rows high.
    auto line = [&](int x0, int x1, int y0, int thick) {
        Region r = clipRegion();
        r.intersect(RECT{x0, y0, x1, y0 + thick});
        int rn = 0;
        const pixman_box32_t* rb = r.boxes(&rn);
        for (int i = 0; i < rn; ++i)
            for (int y = rb[i].y1; y < rb[i].y2; ++y)
                std::fill(s.row(y) + rb[i].x1, s.row(y) + rb[i].x2, color);
    };
    // Moves the underline up where it would leave the cell: with top 0, height 16, baseline 12, an
    // offset of 3 and a thickness of 2, it goes to row 14 instead of 15.
    int uy = std::min(baseline + font.underlinePos, top + tm.tmHeight - font.underlineThick);
    if (!prefixOnly && tm.tmUnderlined)
        line(x, x + run.width, uy, font.underlineThick);
    if (!prefixOnly && tm.tmStruckOut)
        line(x, x + run.width, baseline - font.strikePos, font.underlineThick);
    // The index counts characters, not bytes. A negative one, or one past the end, means no mark.
    if (prefixIndex >= 0 && static_cast<size_t>(prefixIndex) < run.cps.size()) {
        size_t i = static_cast<size_t>(prefixIndex);
        // The mark is as wide as the character itself, without the extra spacing that the
        // underline of the whole run includes.
        int w = run.cps[i] < 0x20 ? 0 : run.glyphs[i]->advance;
        line(x + run.x[i], x + run.x[i] + w, uy, font.underlineThick);
    }
}

// Takes the layout and the measures from the upright font and the bitmaps from the rotated one.
// Positions along the straight baseline are turned around (baseX, baseY), which is where the
// baseline starts on the surface.
void PaintRunRotated(DrawScope& scope, RealFont& font, RealFont& rotated, const Run& run, double baseX,
                     double baseY, const RECT* clipRect, bool opaqueBackground) {
    DC& dc = scope.dc();
    Region clip = scope.clip();
    if (clipRect)
        clip.intersect(*clipRect);
    if (clip.empty())
        return;
    const TEXTMETRICA& tm = font.tm;
    double c = std::cos(rotated.angle), s = std::sin(rotated.angle);
    // Along the baseline (d) and towards the glyphs' tops (u), in surface coordinates.
    auto at = [&](double along, double up) {
        // Surface y runs downwards, hence the minus signs. At 90 degrees c is 0 and s is 1, so 10
        // along goes 10 pixels up and 5 towards the tops goes 5 pixels left.
        return std::pair<double, double>{baseX + along * c - up * s, baseY - along * s - up * c};
    };
    // Fills a strip parallel to the baseline, between two positions along it and two heights above
    // it. A turned strip is no rectangle on the surface, so it is rasterised as a polygon.
    auto band = [&](double from, double to, double up0, double up1, const Paint& paint) {
        Outline o;
        o.figures.push_back({at(from, up0), at(to, up0), at(to, up1), at(from, up1)});
        Mask m;
        RECT limit = clip.bounds();
        if (RasteriseFill(o, true, m, &limit)) {
            // FillMask goes through the scope's clip; narrow it to clipRect by masking here.
            if (clipRect)
                for (int y = 0; y < m.h; ++y)
                    for (int x = 0; x < m.w; ++x)
                        if (!clip.contains(m.x + x, m.y + y))
                            m.data[static_cast<size_t>(y) * static_cast<size_t>(m.stride) +
                                   static_cast<size_t>(x)] = 0;
            FillMask(scope, m.data.data(), m.stride, m.w, m.h, m.x, m.y, paint, R2_COPYPEN);
        }
    };
    uint32_t color = ColorToPixel(dc, dc.st.textColor);
    // Covers the cell from the descent below the baseline to the ascent above it; depths below the
    // baseline are negative here.
    if (opaqueBackground)
        band(0, run.width, -tm.tmDescent, tm.tmAscent, SolidPaint(ColorToPixel(dc, dc.st.bkColor)));
    // The pointers in run.glyphs belong to the upright font, so the same characters are fetched
    // again from the rotated one.
    std::vector<const Glyph*> gl(run.cps.size());
    if (!run.cps.empty())
        rotated.glyphs(run.cps.data(), run.cps.size(), gl.data());
    Surface& surf = scope.surface();
    int n = 0;
    const pixman_box32_t* boxes = clip.boxes(&n);
    for (size_t i = 0; i < run.cps.size(); ++i) {
        if (run.cps[i] < 0x20 || gl[i]->coverage.empty())
            continue;
        // Each glyph's position is turned from its exact place in the run and rounded by itself,
        // so rounding errors do not add up along the line.
        auto [px, py] = at(run.x[i], 0);
        int gx = static_cast<int>(std::lround(px)) + gl[i]->left,
            gy = static_cast<int>(std::lround(py)) - gl[i]->top;
        for (int b = 0; b < n; ++b)
            BlitGlyph(surf, *gl[i], gx, gy, color, rotated.antialias, boxes[b]);
    }
    if (tm.tmUnderlined)
        band(0, run.width, -font.underlinePos - font.underlineThick + 1, -font.underlinePos + 1,
             SolidPaint(color));
    if (tm.tmStruckOut)
        band(0, run.width, font.strikePos, font.strikePos + font.underlineThick, SolidPaint(color));
}

} // namespace win32::gdi

namespace win32 {

// Returns the former setting, so that a caller can put it back.
bool SetGlyphPixelDrawing(bool on) {
    return gdi::g_pixelGlyphs.exchange(on);
}

} // namespace win32

using namespace win32;
using namespace win32::gdi;

// Checks the arguments, fills the rectangle if asked, decodes and lays out the text, then finds
// the cell's position from the alignment and paints it. The current position is moved at the end,
// once the start has been taken from it.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((count && !text) || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Glyph indices would need a way around the character decoding below, so the option is refused
    // before anything is drawn.
    if (options & ETO_GLYPH_INDEX) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    if (PathActive(*dc)) {
        // Text outlines in paths are not offered.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto font = FontOf(*dc);
    if (!font) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    POINT o = scope.origin();
    RECT devRect{};
    if (rect) {
        // Both corners go through the mapping and are then moved to surface coordinates.
        // NormalRect puts them in order where the mapping flips an axis.
        POINT a = dc->toDevice(rect->left, rect->top), b = dc->toDevice(rect->right, rect->bottom);
        devRect = NormalRect(a.x + o.x, a.y + o.y, b.x + o.x, b.y + o.y);
        // Depends on the option alone: it happens for an empty text too, and whatever the
        // background mode is.
        if (options & ETO_OPAQUE)
            FillRectClipped(scope, devRect, SolidPaint(ColorToPixel(*dc, dc->st.bkColor)), R2_COPYPEN);
    }
    Run run;
    std::vector<int> byteOf;
    // byteOf receives the byte offset at which each character starts. A null text is possible here
    // with a count of zero and is read as an empty string.
    DecodeText(text ? text : "", count, run.cps, &byteOf);
    std::vector<int> devDx;
    if (dx) {
        // lpDx has one entry per byte; a character advances by the sum of its bytes' entries.
        for (size_t i = 0; i < run.cps.size(); ++i) {
            // The bytes of a character end where the next one starts, or at count for the last. A
            // character of two bytes with entries 4 and 3 advances by 7, summed before scaling so
            // that it is rounded once.
            size_t b0 = static_cast<size_t>(byteOf[i]), b1 = i + 1 < run.cps.size() ? byteOf[i + 1] : count;
            int sum = 0;
            for (size_t k = b0; k < b1; ++k)
                sum += dx[k];
            devDx.push_back(dc->toDeviceW(sum));
        }
    }
    LayoutRun(*font, run, dc->toDeviceW(dc->st.charExtra), dx ? devDx.data() : nullptr);
    UINT align = dc->st.textAlign;
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position, which is in logical units like them.
    POINT start = (align & TA_UPDATECP) ? dc->st.curPos : POINT{x, y};
    POINT d = dc->toDevice(start.x, start.y);
    int px = d.x;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared as a whole and tested first;
    // otherwise centred text would be taken for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        px -= run.width / 2;
    else if (align & TA_RIGHT)
        px -= run.width;
    int top = d.y;
    // Up to here top is the reference point, now moved to the top of the cell. TA_BASELINE
    // contains the bit of TA_BOTTOM, hence the same order of tests as above.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= font->tm.tmAscent;
    else if (align & TA_BOTTOM)
        top -= font->tm.tmHeight;
    bool opaque = dc->st.bkMode == OPAQUE;
    // Without ETO_CLIPPED the rectangle limits nothing and serves as background at most.
    const RECT* clipRect = (rect && (options & ETO_CLIPPED)) ? &devRect : nullptr;
    if (auto rotated = RotatedFontOf(*dc)) {
        // The reference point is turned with the text: find the baseline start from it.
        double c = std::cos(rotated->angle), s = std::sin(rotated->angle);
        // Offsets from the reference point to the start of the baseline, measured along the text
        // and towards its tops. For top alignment the baseline lies one ascent below the point, so
        // up is negative; for bottom alignment it lies one descent above.
        double along = 0, up = 0;
        if ((align & TA_CENTER) == TA_CENTER)
            along = -run.width / 2.0;
        else if (align & TA_RIGHT)
            along = -run.width;
        if ((align & TA_BASELINE) == TA_BASELINE)
            up = 0;
        else if (align & TA_BOTTOM)
            up = font->tm.tmDescent;
        else
            up = -font->tm.tmAscent;
        // The same turn as in PaintRunRotated, applied to the offsets and then moved to the
        // surface by the origin.
        double bx = d.x + o.x + along * c - up * s, by = d.y + o.y - along * s - up * c;
        PaintRunRotated(scope, *font, *rotated, run, bx, by, clipRect, opaque);
    } else {
        PaintRun(scope, *font, run, px + o.x, top + o.y, clipRect, opaque);
    }
    if (align & TA_UPDATECP) {
        // A width is converted as the difference between two points, which cancels any offset of
        // the origin in the mapping.
        POINT lw = dc->toLogical(run.width, 0), l0 = dc->toLogical(0, 0);
        int w = lw.x - l0.x;
        // Centred text leaves the current position where it was; right-aligned text moves it back
        // by the width, and other text moves it forward.
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT) {
            dc->st.curPos.x -= w;
        } else {
            dc->st.curPos.x += w;
        }
    }
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    // Checked before the cast, which would turn a negative count into a huge one.
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Measures text in logical units. Besides the size it can report the end position for each byte
// and how many leading bytes fit into maxExtent. Without those two outputs it takes a shorter way
// that builds no run.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dxOut,
                           LPSIZE size) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    // Extents are logical units; in MM_TEXT they are pixels.
    auto logical = [&](int dev) {
        // The difference of two converted points cancels the mapping's origin, and the absolute
        // value keeps the extent positive on a mirrored axis.
        if (!dc->isScaled())
            return dev;
        POINT a = dc->toLogical(dev, 0), b = dc->toLogical(0, 0);
        return static_cast<int>(std::abs(a.x - b.x));
    };
    auto height = [&] {
        return dc->isScaled() ? std::abs(dc->toLogical(0, font->tm.tmHeight).y - dc->toLogical(0, 0).y)
                              : font->tm.tmHeight;
    };
    if (!fit && !dxOut) {
        // The size alone, as text is measured piece by piece: the advances summed as the text
        // is read, with no positions per character.
        const int pen =
            font->advance(text ? text : "", static_cast<size_t>(count), dc->toDeviceW(dc->st.charExtra));
        if (size) {
            size->cx = logical(pen);
            size->cy = height();
        }
        return TRUE;
    }
    Run run;
    std::vector<int> byteOf;
    DecodeText(text ? text : "", static_cast<size_t>(count), run.cps, &byteOf);
    LayoutRun(*font, run, dc->toDeviceW(dc->st.charExtra));
    int fits = 0;
    for (size_t i = 0; i < run.cps.size(); ++i) {
        // A character ends where the next one starts, or at the full width if it is the last.
        int end = i + 1 < run.cps.size() ? run.x[i + 1] : run.width;
        // The bytes of one character all receive its end position, so dxOut needs room for count
        // entries even where there are fewer characters.
        size_t b0 = static_cast<size_t>(byteOf[i]), b1 = i + 1 < run.cps.size() ? byteOf[i + 1] : count;
        if (dxOut)
            for (size_t k = b0; k < b1; ++k)
                dxOut[k] = logical(end);
        // Grows only while no earlier character was left out, because fits must equal this
        // character's first byte. With ends at 5, 12 and 20 and a limit of 15, two single-byte
        // characters fit. A character of several bytes counts whole or not at all.
        if (fit && logical(end) <= maxExtent && fits == static_cast<int>(b0))
            fits = static_cast<int>(b1);
    }
    if (fit)
        *fit = fits;
    if (size) {
        size->cx = logical(run.width);
        size->cy = height();
    }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    // The size is the one result of this call, so it is required here, while GetTextExtentExPointA
    // accepts a null.
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GetTextExtentExPointA(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !tm) {
        // A bad handle is reported ahead of a missing output pointer when both apply.
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    *tm = font->tm;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int count, LPSTR face) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return 0;
    int len = static_cast<int>(font->face.size());
    // A null buffer asks for the size needed, so the terminator is counted here, while the return
    // value after copying leaves it out.
    if (!face)
        return len + 1;
    if (count <= 0)
        return 0;
    // Leaves room for the terminator: a face of 10 letters and a count of 5 copy 4 letters and
    // return 4.
    int n = std::min(len, count - 1);
    std::memcpy(face, font->face.data(), static_cast<size_t>(n));
    face[n] = 0;
    return n;
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
    auto dc = DCFromHandle(hdc);
    // Both ends are included, so widths needs last - first + 1 entries. Testing the order first
    // keeps the unsigned subtraction from wrapping.
    if (!dc || !widths || last < first || last - first > 0x10FFFF) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = font->glyph(c).advance;
    return TRUE;
}

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, LPABC abc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !abc || last < first || last - first > 0x10FFFF) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return FALSE;
    for (UINT c = first; c <= last; ++c) {
        const Glyph& gl = font->glyph(c);
        ABC& r = abc[c - first];
        // The three parts add up to the advance: with left 1, width 6 and advance 8, C is 1. A and
        // C are negative where the bitmap reaches outside the advance.
        r.abcA = gl.left;
        r.abcB = static_cast<UINT>(gl.width);
        r.abcC = gl.advance - gl.left - gl.width;
    }
    return TRUE;
}

namespace {

// Tabbed text: tabs jump to the given stops (the last one repeating), or every 8 average
// character widths without stops; negative stops (right-aligned) count as their magnitude.
LONG Tabbed(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const INT* tabs, int origin,
            bool draw) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held across all segments, so that the alignment changed below is not seen by other threads.
    // The calls inside take the same lock again, which a recursive mutex allows.
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    auto font = FontOf(*dc);
    if (!font)
        return 0;
    int defTab = font->tm.tmAveCharWidth * 8;
    // One positive stop becomes the interval between stops, and clearing nTabs skips the list:
    // with a stop of 50 and origin 0, a pen at 70 moves to 100.
    if (nTabs == 1 && tabs && tabs[0] > 0) {
        defTab = tabs[0];
        nTabs = 0;
    }
    auto nextStop = [&](int pos) {
        // Takes the first stop in list order that lies beyond pos, so the stops are expected in
        // ascending order. When none does, the interval defTab applies.
        for (int i = 0; i < nTabs; ++i) {
            int s = std::abs(tabs[i]) + origin;
            if (s > pos)
                return s;
        }
        // An interval of zero would divide by zero below, so the tab then moves nothing.
        if (defTab <= 0)
            return pos;
        int rel = pos - origin;
        // A position exactly on a stop goes to the following one: 64 with an interval of 64 gives
        // 128.
        return origin + (rel / defTab + 1) * defTab;
    };
    int pen = x;
    const char* p = text;
    const char* end = text + count;
    // The test includes end, so a text that finishes with a tab has an empty last piece. It finds
    // no further tab and leaves the loop.
    while (p <= end) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
        const char* segEnd = tab ? tab : end;
        SIZE sz{};
        GetTextExtentPoint32A(hdc, p, static_cast<int>(segEnd - p), &sz);
        if (draw && segEnd > p) {
            UINT oldAlign = dc->st.textAlign;
            // With TA_UPDATECP set, the pieces would start at the current position instead of at
            // pen. The caller's alignment is put back right after the call.
            dc->st.textAlign &= ~static_cast<UINT>(TA_UPDATECP);
            ExtTextOutA(hdc, pen, y, 0, nullptr, p, static_cast<UINT>(segEnd - p), nullptr);
            dc->st.textAlign = oldAlign;
        }
        pen += sz.cx;
        if (!tab)
            break;
        // Tabs move the pen even when nothing is drawn, which keeps measured and painted widths
        // equal for the same starting point and stops.
        pen = nextStop(pen);
        p = tab + 1;
    }
    // The width goes in the low word and the height in the high word, each cut to 16 bits.
    return MAKELONG(static_cast<WORD>(pen - x), static_cast<WORD>(font->tm.tmHeight));
}

} // namespace

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int nTabs, const INT* tabs) {
    // Measures from position 0 with the stops counted from 0 as well, and draws nothing.
    return static_cast<DWORD>(Tabbed(hdc, 0, 0, text, count, nTabs, tabs, 0, false));
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const INT* tabs, int origin) {
    // The stops count from origin and not from x, so several pieces of one line can share the same
    // columns.
    return Tabbed(hdc, x, y, text, count, nTabs, tabs, origin, true);
}
