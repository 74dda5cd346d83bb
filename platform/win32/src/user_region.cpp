// Rectangle sets for update and window regions, and the rectangle arithmetic of the API.
#include "user_internal.h"

#include <algorithm>
#include <cstring>

namespace win32::user {

// Right and bottom are exclusive, so a rectangle of zero width, or one with its sides reversed,
// counts as empty.
bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT MakeRect(int l, int t, int r, int b) {
    RECT x;
    x.left = l;
    x.top = t;
    x.right = r;
    x.bottom = b;
    return x;
}

// An empty result is always 0,0,0,0, whatever the inputs. Rectangles that only share an edge, such
// as x from 0 to 10 and from 10 to 20, do not intersect.
RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
    if (RectEmpty(r))
        return MakeRect(0, 0, 0, 0);
    return r;
}

RECT RectOffset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

namespace {

// Pieces of a that lie outside b (up to four).
void SubtractInto(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    // Bands above and below take the full width, and the side pieces only the height of the
    // overlap, so the pieces never overlap each other. Taking 3,3,6,6 from 0,0,10,10 leaves
    // 0,0,10,3 and 0,6,10,10, then 0,3,3,6 and 6,3,10,6.
    RECT i = RectIntersect(a, b);
    if (RectEmpty(i)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top)
        out.push_back(MakeRect(a.left, a.top, a.right, i.top));
    if (i.bottom < a.bottom)
        out.push_back(MakeRect(a.left, i.bottom, a.right, a.bottom));
    if (a.left < i.left)
        out.push_back(MakeRect(a.left, i.top, i.left, i.bottom));
    if (i.right < a.right)
        out.push_back(MakeRect(i.right, i.top, a.right, i.bottom));
}

} // namespace

void Region::Add(const RECT& r) {
    if (RectEmpty(r))
        return;
    // Nothing to add when one rectangle covers r already (a window invalidated again before it
    // is painted), and only r when none touches it: the vector keeps its room for both.
    bool touches = false;
    // One pass answers both questions: whether a single rectangle covers r, and whether any
    // overlaps it.
    for (const RECT& have : rects_) {
        if (have.left <= r.left && have.top <= r.top && r.right <= have.right && r.bottom <= have.bottom)
            return;
        touches = touches || !RectEmpty(RectIntersect(have, r));
    }
    if (!touches) {
        rects_.push_back(r);
        // The 65th rectangle triggers the folding. The bounds may cover area that was never added,
        // and the region counts it as its own from then on.
        if (rects_.size() > 64) {
            RECT b = Bounds();
            rects_.assign(1, b);
        }
        return;
    }
    // Keep the rectangles disjoint: add only the parts of r not yet covered.
    std::vector<RECT> parts{r};
    // Each pass cuts one existing rectangle out of what is left of r. With 0,0,10,10 present,
    // adding 5,0,15,10 stores only 10,0,15,10; if nothing is left, r was covered by several
    // rectangles together.
    for (const RECT& have : rects_) {
        std::vector<RECT> next;
        for (const RECT& p : parts)
            SubtractInto(p, have, next);
        parts.swap(next);
        if (parts.empty())
            return;
    }
    rects_.insert(rects_.end(), parts.begin(), parts.end());
    // Long runs of small rectangles get folded into their bounds; an update region only ever
    // needs to cover what changed.
    if (rects_.size() > 64) {
        RECT b = Bounds();
        rects_.assign(1, b);
    }
}

void Region::Add(const Region& other) {
    for (const RECT& r : other.rects_)
        Add(r);
}

// Cutting disjoint rectangles leaves disjoint pieces. There is no folding here, so the list may
// grow past 64 until a later Add.
void Region::Subtract(const RECT& r) {
    if (RectEmpty(r) || rects_.empty())
        return;
    std::vector<RECT> out;
    for (const RECT& have : rects_)
        SubtractInto(have, r, out);
    rects_.swap(out);
}

void Region::Subtract(const Region& other) {
    for (const RECT& r : other.rects_)
        Subtract(r);
}

void Region::Intersect(const RECT& r) {
    // In place: each rectangle only shrinks, so they stay disjoint and in order.
    size_t kept = 0;
    // kept never runs ahead of the rectangle being read, so a write can't destroy one that is
    // still to come.
    for (const RECT& have : rects_) {
        RECT i = RectIntersect(have, r);
        if (!RectEmpty(i))
            rects_[kept++] = i;
    }
    rects_.resize(kept);
}

// Both lists are disjoint, so the overlaps of their pairs are disjoint too and need no further
// splitting.
void Region::Intersect(const Region& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            RECT i = RectIntersect(a, b);
            if (!RectEmpty(i))
                out.push_back(i);
        }
    rects_.swap(out);
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_)
        r = RectOffset(r, dx, dy);
}

// Left and top edges belong to the region, right and bottom edges do not.
bool Region::Contains(POINT p) const {
    for (const RECT& r : rects_)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return true;
    return false;
}

bool Region::Intersects(const RECT& r) const {
    for (const RECT& have : rects_)
        if (!RectEmpty(RectIntersect(have, r)))
            return true;
    return false;
}

RECT Region::Bounds() const {
    if (rects_.empty())
        return MakeRect(0, 0, 0, 0);
    // Starts from a real rectangle rather than from zeros, which would pull the origin into the
    // bounds.
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

HRGN Region::ToHrgn() const {
    // The rectangles are disjoint: they make the region in one step, as a region's data.
    std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects_.size() * sizeof(RECT));
    // A region's data is this header followed directly by the rectangles. With none, the count is
    // 0 and the header stands alone.
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects_.size());
    header.nRgnSize = static_cast<DWORD>(rects_.size() * sizeof(RECT));
    header.rcBound = Bounds();
    std::memcpy(data.data(), &header, sizeof header);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!rects_.empty())
        std::memcpy(data.data() + sizeof header, rects_.data(), rects_.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

Region Region::FromHrgn(HRGN rgn) {
    // GDI's rectangles are already disjoint: take them as they are (no folding).
    Region out;
    for (const RECT& r : win32::RegionRects(rgn))
        if (!RectEmpty(r))
            out.rects_.push_back(r);
    return out;
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = MakeRect(left, top, right, bottom);
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

// Negative amounts shrink the rectangle. Shrinking past its middle leaves the sides reversed,
// which RectEmpty reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    *rect = RectOffset(*rect, dx, dy);
    return TRUE;
}

// A null pointer counts as an empty rectangle.
BOOL IsRectEmpty(const RECT* rect) {
    return !rect || RectEmpty(*rect);
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    if (RectEmpty(*a) || RectEmpty(*b)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = RectIntersect(*a, *b);
    return !RectEmpty(*dst);
}

// An empty input is left out instead of stretching the result: 0,0,0,0 with 5,5,9,9 gives 5,5,9,9.
// Only two empty inputs return FALSE.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    bool ea = RectEmpty(*a), eb = RectEmpty(*b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = MakeRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom));
    return TRUE;
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // Works on a copy and writes dst last, so dst may be the same rectangle as a or b.
    RECT r = *a;
    if (RectEmpty(r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    RECT i;
    // Taking 0,0,10,4 from 0,0,10,10 leaves 0,4,10,10. A band through the middle, such as
    // 3,0,6,10, would leave two pieces, so the rectangle stays whole.
    if (IntersectRect(&i, a, b)) {
        // Only a full band across one side can be taken off and still leave a rectangle.
        if (i.left <= r.left && i.right >= r.right) {
            if (i.top <= r.top)
                r.top = i.bottom;
            else if (i.bottom >= r.bottom)
                r.bottom = i.top;
        } else if (i.top <= r.top && i.bottom >= r.bottom) {
            if (i.left <= r.left)
                r.left = i.right;
            else if (i.right >= r.right)
                r.right = i.left;
        }
    }
    // Reached with an empty r when b covers all of a: the top edge has then moved down to the
    // bottom.
    if (RectEmpty(r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

// Compares the coordinates only, so two empty rectangles at different places are not equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Same edge rule as Region::Contains: a point at x equal to right lies outside.
BOOL PtInRect(const RECT* rect, POINT p) {
    if (!rect)
        return FALSE;
    return p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}
