// Region arithmetic over pixman's banded regions.
#include "gdi_internal.h"

#include <algorithm>

namespace win32::gdi {

namespace {
pixman_box32_t Box(const RECT& r) {
    return pixman_box32_t{r.left, r.top, r.right, r.bottom};
}
} // namespace

// Orders each pair of edges, so corners may arrive in either order: (10, 5, 2, 8) becomes (2, 5,
// 10, 8).
RECT NormalRect(int l, int t, int r, int b) {
    RECT out{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return out;
}

// Rectangles are half-open, so two that merely touch share no pixel: 0..5 and 5..9 give left 5 and
// right 5, which zeroes out and returns false. Each field of out depends on the same field of a
// and b alone, so out may be one of them.
bool IntersectRects(RECT& out, const RECT& a, const RECT& b) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    if (out.left >= out.right || out.top >= out.bottom) {
        out = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

Region::Region() {
    pixman_region32_init(&r_);
}
Region::Region(const RECT& r) {
    RECT n = NormalRect(r.left, r.top, r.right, r.bottom);
    // A rectangle without width or height becomes an empty region. After NormalRect the
    // differences are not negative, which the casts to unsigned rely on.
    if (n.left == n.right || n.top == n.bottom)
        pixman_region32_init(&r_);
    else
        pixman_region32_init_rect(&r_, n.left, n.top, static_cast<unsigned>(n.right - n.left),
                                  static_cast<unsigned>(n.bottom - n.top));
}
Region::Region(const Region& o) {
    pixman_region32_init(&r_);
    pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
}
Region::Region(Region&& o) noexcept {
    // The swap needs a valid region on this side first: the moved-from object ends up holding it,
    // empty, and its destructor can still finish it.
    pixman_region32_init(&r_);
    std::swap(r_, o.r_);
}
Region& Region::operator=(const Region& o) {
    if (this != &o)
        pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
    return *this;
}
Region& Region::operator=(Region&& o) noexcept {
    // The old boxes go to o, whose destructor frees them.
    std::swap(r_, o.r_);
    return *this;
}
Region::~Region() {
    pixman_region32_fini(&r_);
}

void Region::setEmpty() {
    // pixman_region32_fini frees the box storage, so r_ must be initialised again before anything
    // else uses it.
    pixman_region32_fini(&r_);
    pixman_region32_init(&r_);
}

void Region::setRect(const RECT& r) {
    Region n(r);
    *this = std::move(n);
}

void Region::setRects(const std::vector<RECT>& rects) {
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const RECT& r : rects) {
        RECT n = NormalRect(r.left, r.top, r.right, r.bottom);
        if (n.left < n.right && n.top < n.bottom)
            boxes.push_back(Box(n));
    }
    // The boxes may overlap or come in any order, since pixman sorts and merges them into bands.
    // The old region is released before the new one is built in its place.
    pixman_region32_fini(&r_);
    if (boxes.empty())
        pixman_region32_init(&r_);
    else
        pixman_region32_init_rects(&r_, boxes.data(), static_cast<int>(boxes.size()));
}

bool Region::empty() const {
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r_));
}

RECT Region::bounds() const {
    if (empty())
        return RECT{0, 0, 0, 0};
    const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
    return RECT{e->x1, e->y1, e->x2, e->y2};
}

int Region::complexity() const {
    int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&r_));
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::intersect(const Region& o) {
    pixman_region32_intersect(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
}
// An empty rectangle shares no pixel with anything, so it clears the region instead of reaching
// pixman.
void Region::intersect(const RECT& r) {
    RECT n = NormalRect(r.left, r.top, r.right, r.bottom);
    if (n.left == n.right || n.top == n.bottom) {
        setEmpty();
        return;
    }
    pixman_region32_intersect_rect(&r_, &r_, n.left, n.top, static_cast<unsigned>(n.right - n.left),
                                   static_cast<unsigned>(n.bottom - n.top));
}
void Region::unite(const Region& o) {
    pixman_region32_union(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
}
void Region::subtract(const Region& o) {
    pixman_region32_subtract(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
}
void Region::exclusiveOr(const Region& o) {
    // The common part has to be taken before unite() changes this region. With 0..10 and 5..15,
    // both is 5..10 and the union 0..15, and subtracting leaves 0..5 and 10..15. A region combined
    // with itself ends empty.
    Region both(*this);
    both.intersect(o);
    unite(o);
    subtract(both);
}
void Region::offset(int dx, int dy) {
    pixman_region32_translate(&r_, dx, dy);
}

bool Region::contains(int x, int y) const {
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), x, y, nullptr);
}

bool Region::overlaps(const RECT& r) const {
    RECT n = NormalRect(r.left, r.top, r.right, r.bottom);
    if (n.left == n.right || n.top == n.bottom)
        return false;
    pixman_box32_t b = Box(n);
    // A rectangle partly inside counts as overlapping, just as one wholly inside does.
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&r_), &b) != PIXMAN_REGION_OUT;
}

bool Region::equals(const Region& o) const {
    return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_), const_cast<pixman_region32_t*>(&o.r_));
}

// The array belongs to the region: a caller must not free it, nor keep it past the next change to
// the region.
const pixman_box32_t* Region::boxes(int* count) const {
    return pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), count);
}

} // namespace win32::gdi
