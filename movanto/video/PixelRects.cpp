/*
 * Rounds, moves and flips rectangles of doubles and trims sizes to a multiple. Each function works
 * on its arguments alone and checks its pointers before it writes. ToBottomUpRect is a
 * by-reference entry to FlipDoubleRect, which does the conversion.
 */
#include "video/PixelRects.h"

#include "RuViCore/NumericHelpers.h"

#include <algorithm>
#include <cmath>

void RoundRectToPixels(double x, double y, double width, double height, RECT* out, double mode) {
    if (!out)
        return;
    // The far edges are summed before rounding and each edge is rounded by itself, so the pixel
    // width can differ from width: x = 0.6 with width 1.0 gives 0 to 2 in mode 1.0, 1 to 1 (empty)
    // in mode 0.0 and 1 to 2 otherwise.
    const double right = x + width, bottom = y + height;
    if (mode == 1.0) {
        *out = RECT{RoundToInt(x, 0.0), RoundToInt(y, 0.0), RoundToInt(right, 1.0), RoundToInt(bottom, 1.0)};
    } else if (mode == 0.0) {
        *out = RECT{RoundToInt(x, 1.0), RoundToInt(y, 1.0), RoundToInt(right, 0.0), RoundToInt(bottom, 0.0)};
    } else {
        *out = RECT{RoundHalfToInt(x), RoundHalfToInt(y), RoundHalfToInt(right), RoundHalfToInt(bottom)};
    }
}

void ToBottomUpRect(DRECT* out, double width, double height, const DRECT& rect) {
    if (!out)
        return;
    FlipDoubleRect(out, static_cast<int>(width), static_cast<int>(height), &rect);
}

int CopyDoubleRect(DoubleRect* dst, const DoubleRect* src) {
    if (!dst || !src)
        return 0;
    *dst = *src;
    return 1;
}

int IsDoubleRectEmpty(const DoubleRect* rect) {
    // Written so that a NaN edge counts as empty.
    return !rect || !(rect->right > rect->left && rect->bottom > rect->top) ? 1 : 0;
}

int OffsetDoubleRect(DoubleRect* rect, double dx, double dy) {
    if (!rect)
        return 0;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return 1;
}

void InflateDoubleRect(DoubleRect* rect, double dLeft, double dTop, double dRight, double dBottom) {
    if (!rect)
        return;
    rect->left -= dLeft;
    rect->top -= dTop;
    rect->right += dRight;
    rect->bottom += dBottom;
}

DoubleRect* FlipDoubleRect(DoubleRect* out, int width, int height, const DoubleRect* in) {
    if (!out || !in)
        return out;
    const DoubleRect src = *in; // out may be in
    // Row r from the top is row H - 1 - r from the bottom.
    const double h = width > 0 && height > 0 ? double(height) : std::trunc(src.top + 1.0);
    // An inclusive edge lies one short of the exclusive one; the maximum keeps an empty rectangle
    // from going negative. Height 100 with top 20 and bottom 60 gives h1 = 39, bottom = 99 - 59 =
    // 40 and top = 79.
    const double w1 = std::max(0.0, src.right - src.left - 1.0);
    const double h1 = std::max(0.0, src.bottom - src.top - 1.0);
    out->left = src.left;
    out->right = src.left + w1;
    out->bottom = (h - 1.0) - (src.top + h1);
    out->top = out->bottom + h1;
    return out;
}

bool RoundSizeToMultiple(SIZE* size, bool apply, int multiple) {
    if (!size || multiple <= 0)
        return true;
    // Taken before the trimming: 1921 x 1080 with multiple 8 returns false, though apply leaves
    // 1920 x 1080.
    const bool was = size->cx % multiple == 0 && size->cy % multiple == 0;
    if (apply) {
        size->cx -= size->cx % multiple;
        size->cy -= size->cy % multiple;
    }
    return was;
}
