/*
 * Resizes a bitmap along one or both axes while keeping its border strips at their original size
 * and scaling only what lies between them. Width and height share one routine, which works on an
 * axis description, so each step differs only in how rectangles and points are formed. A step
 * builds a new bitmap and puts it in the caller's slot in place of the old one, which it deletes.
 * If a step fails, the slot keeps the bitmap it had.
 */
#include "frames/BorderStretch.h"

#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <cstring>
#include <memory>

namespace {

// One step along an axis: the source's rows or columns [0, near) and [size - far, size) are kept,
// [near, size - far) is scaled to newSize - near - far.
struct Axis {
    bool columns;
    LONG near, far, newSize;
};

// Covers the full extent of the other axis: from 2 to 5 with across 100 gives {2, 0, 5, 100} for
// columns and {0, 2, 100, 5} for rows.
RECT Band(const Axis& a, LONG from, LONG to, LONG across) {
    return a.columns ? RECT{from, 0, to, across} : RECT{0, from, across, to};
}
POINT At(const Axis& a, LONG place) { return a.columns ? POINT{place, 0} : POINT{0, place}; }

CDIB* StretchAlong(int enabled, CDIB** slot, const Axis& a) {
    if (!enabled || !slot || !*slot || (*slot)->IsEmpty())
        return nullptr;
    CDIB* source = *slot;
    const LONG size = a.columns ? source->GetWidth() : source->GetHeight();
    const LONG across = a.columns ? source->GetHeight() : source->GetWidth();
    // With size 100, borders 10 and 20 and a new size of 200, a middle of 70 is scaled to 170.
    const LONG middle = size - a.near - a.far, newMiddle = a.newSize - a.near - a.far;
    // Borders that leave no middle to scale from, or no room for themselves, cannot be kept.
    if (a.near < 0 || a.far < 0 || middle < 0 || newMiddle < 0 || (middle == 0 && newMiddle > 0)) {
        TraceLog("StretchDIB: borders %d and %d do not fit sizes %d and %d\n", int(a.near), int(a.far),
                 int(size), int(a.newSize));
        return nullptr;
    }
    auto result = std::make_unique<CDIB>();
    const LONG width = a.columns ? a.newSize : across, height = a.columns ? across : a.newSize;
    if (!result->Create(width, height, source->GetBitCount(), source->GetColorCount()))
        return nullptr;
    std::memset(result->GetBits(), 0, result->GetImageSize());
    if (source->GetBitCount() == 24) {
        const BITMAPINFOHEADER* pixels = source->GetHeader();
        if (!result->CopyRectFrom(pixels, Band(a, 0, a.near, across), At(a, 0)) ||
            !result->CopyRectFrom(pixels, Band(a, size - a.far, size, across), At(a, a.newSize - a.far)))
            return nullptr;
        if (newMiddle > 0) {
            // The middle is first cut out into its own bitmap, because Resize works on a whole
            // image and would otherwise scale the borders too.
            CDIB scaled;
            const LONG w = a.columns ? middle : across, h = a.columns ? across : middle;
            if (!scaled.Create(w, h, 24, 0) ||
                !scaled.CopyRectFrom(pixels, Band(a, a.near, a.near + middle, across), POINT{0, 0}) ||
                !scaled.Resize(a.columns ? newMiddle : across, a.columns ? across : newMiddle) ||
                !result->CopyRectFrom(scaled.GetHeader(), Band(a, 0, newMiddle, across), At(a, a.near)))
                return nullptr;
        }
    }
    // The old bitmap goes only after every copy has succeeded. Pointers the caller took from it
    // earlier are invalid from here on.
    delete source;
    *slot = result.release();
    return *slot;
}

} // namespace

CDIB* StretchDIBWidth(int enabled, CDIB** slot, LONG left, LONG right, LONG newWidth) {
    return StretchAlong(enabled, slot, Axis{true, left, right, newWidth});
}

CDIB* StretchDIBHeight(int enabled, CDIB** slot, LONG top, LONG bottom, LONG newHeight) {
    return StretchAlong(enabled, slot, Axis{false, top, bottom, newHeight});
}

CDIB* StretchDIBWithBorders(int enabled, CDIB** slot, LONG left, LONG top, LONG right, LONG bottom,
                            LONG newWidth, LONG newHeight) {
    // The width step works on whatever the slot holds now, so it also runs when the height step
    // refused. The return value covers the width step alone: null does not prove that the slot is
    // unchanged.
    StretchDIBHeight(enabled, slot, top, bottom, newHeight);
    return StretchDIBWidth(enabled, slot, left, right, newWidth);
}
