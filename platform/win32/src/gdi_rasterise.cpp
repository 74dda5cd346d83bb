// Shape rasterising over cairo without antialiasing: fills and wide strokes become coverage
// masks that the span fillers paint with the brush or pen and the DC's raster operation.
#include "gdi_internal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace win32::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxMaskSide = 32768;

// Whole-pixel box around the points, widened by margin and cut to limit if there is one. False
// means there is nothing to draw: no points, or none of the box inside the limit.
bool Bounds(const Outline& o, double margin, const RECT* limit, RECT& out) {
    // Starts inside out, so x0 is still greater than x1 after the loops exactly when there was no
    // point.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const auto& f : o.figures)
        for (const auto& p : f) {
            x0 = std::min(x0, p.first);
            y0 = std::min(y0, p.second);
            x1 = std::max(x1, p.first);
            y1 = std::max(y1, p.second);
        }
    if (x0 > x1)
        return false;
    // Rounded outwards with a pixel to spare: points from 2.5 to 7.2 with no margin give 1 to 9.
    RECT r{static_cast<LONG>(std::floor(x0 - margin)) - 1, static_cast<LONG>(std::floor(y0 - margin)) - 1,
           static_cast<LONG>(std::ceil(x1 + margin)) + 1, static_cast<LONG>(std::ceil(y1 + margin)) + 1};
    if (limit && !IntersectRects(r, r, *limit))
        return false;
    if (r.right - r.left > kMaxMaskSide)
        r.right = r.left + kMaxMaskSide;
    if (r.bottom - r.top > kMaxMaskSide)
        r.bottom = r.top + kMaxMaskSide;
    out = r;
    return r.right > r.left && r.bottom > r.top;
}

// Shared by fill and stroke: sizes the mask, lays down the path and leaves the painting to draw.
// m.x and m.y keep the mask's place in the outline's coordinates. When it returns false, m has not
// been touched.
template <typename F> bool Render(const Outline& o, double margin, const RECT* limit, Mask& m, F draw) {
    RECT b;
    if (!Bounds(o, margin, limit, b))
        return false;
    m.x = b.left;
    m.y = b.top;
    m.w = b.right - b.left;
    m.h = b.bottom - b.top;
    // cairo pads its rows, so a mask 5 wide has a stride of 8. Whoever reads the mask must step by
    // stride, not by w.
    m.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.w);
    // cairo draws straight into this buffer and only adds coverage, so it has to start at zero and
    // must not be resized while the surface exists.
    m.data.assign(static_cast<size_t>(m.stride) * static_cast<size_t>(m.h), 0);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(m.data.data(), CAIRO_FORMAT_A8, m.w, m.h, m.stride);
    cairo_t* cr = cairo_create(s);
    // Leaves each pixel either covered or not, which suits FillMask and MaskToRegion: both take
    // any nonzero byte as fully covered.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -m.x, -m.y);
    for (size_t i = 0; i < o.figures.size(); ++i) {
        const auto& f = o.figures[i];
        if (f.empty())
            continue;
        cairo_move_to(cr, f[0].first, f[0].second);
        for (size_t k = 1; k < f.size(); ++k)
            cairo_line_to(cr, f[k].first, f[k].second);
        // Figures without an entry in open count as closed. For a stroke this decides between a
        // join and two end caps; a fill closes its figures anyway.
        bool open = i < o.open.size() && o.open[i];
        if (!open)
            cairo_close_path(cr);
    }
    draw(cr);
    cairo_destroy(cr);
    // Drawing has to be finished before the bytes in m.data are read.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return true;
}

} // namespace

// winding decides overlaps: of two nested squares drawn in the same direction, the winding rule
// fills both, while even-odd leaves the inner one as a hole.
bool RasteriseFill(const Outline& o, bool winding, Mask& m, const RECT* limit) {
    return Render(o, 0, limit, m, [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
}

bool RasteriseStroke(const Outline& o, const StrokeStyle& st, Mask& m, const RECT* limit) {
    // Room for what a stroke adds outside its points. cairo's default miter limit of 10 lets a
    // spike reach five widths from its corner, so six are allowed: a width of 10 gives a margin of
    // 62 with miter joins and 12 with others.
    double margin = st.width * (st.join == PS_JOIN_MITER ? 6 : 1) + 2;
    return Render(o, margin, limit, m, [&](cairo_t* cr) {
        // Without antialiasing a thinner line could miss pixel centres and break up.
        cairo_set_line_width(cr, std::max(1.0, st.width));
        cairo_set_line_cap(cr, st.endcap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                               : st.endcap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                               : CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, st.join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                                : st.join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                           : CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    });
}

Region MaskToRegion(const Mask& m) {
    std::vector<RECT> rects;
    for (int y = 0; y < m.h; ++y) {
        const uint8_t* row = m.data.data() + static_cast<size_t>(y) * static_cast<size_t>(m.stride);
        int x = 0;
        while (x < m.w) {
            while (x < m.w && !row[x])
                ++x;
            int s = x;
            while (x < m.w && row[x])
                ++x;
            if (x > s)
                rects.push_back(RECT{m.x + s, m.y + y, m.x + x, m.y + y + 1});
        }
    }
    Region r;
    r.setRects(rects);
    return r;
}

namespace {
// Number of chords that keeps an arc within about 0.1 pixel of the true curve. A chord over angle
// t strays by r * (1 - cos(t / 2)), solved here for t: a full circle of radius 100 gets steps of
// 0.0894 and so 71 segments. The clamp keeps small arcs round and huge ones affordable.
int Segments(double rx, double ry, double sweep) {
    double r = std::max(1.0, std::max(std::abs(rx), std::abs(ry)));
    double step = 2 * std::acos(std::max(-1.0, 1 - 0.1 / r));
    int n = static_cast<int>(std::ceil(std::abs(sweep) / std::max(step, 1e-3)));
    return std::clamp(n, 8, 4096);
}
} // namespace

// Angles are in radians, counterclockwise on screen from the right: y grows downwards, hence the
// minus before the sine. Both ends are included, so n segments append n + 1 points.
void AppendArc(std::vector<std::pair<double, double>>& pts, double cx, double cy, double rx, double ry,
               double a0, double a1) {
    int n = Segments(rx, ry, a1 - a0);
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        pts.emplace_back(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
}

void AppendEllipse(std::vector<std::pair<double, double>>& pts, double cx, double cy, double rx, double ry) {
    AppendArc(pts, cx, cy, rx, ry, 0, 2 * kPi);
    pts.pop_back(); // the closing point repeats the first
}

// Expects l <= r and t <= b. The corners run counterclockwise from the right side, and the lines
// between one arc's end and the next one's start form the straight edges. Radii stop at half the
// box: an ew of 40 in a box 30 wide gives 15, not 20.
void AppendRoundRect(std::vector<std::pair<double, double>>& pts, double l, double t, double r, double b,
                     double ew, double eh) {
    double rx = std::min(std::abs(ew) / 2, (r - l) / 2), ry = std::min(std::abs(eh) / 2, (b - t) / 2);
    AppendArc(pts, r - rx, t + ry, rx, ry, 0, kPi / 2);
    AppendArc(pts, l + rx, t + ry, rx, ry, kPi / 2, kPi);
    AppendArc(pts, l + rx, b - ry, rx, ry, kPi, 1.5 * kPi);
    AppendArc(pts, r - rx, b - ry, rx, ry, 1.5 * kPi, 2 * kPi);
}

} // namespace win32::gdi
