#include "video/PixelRects.h"

#include "RuViCore/NumericHelpers.h"

void RoundRectToPixels(double x, double y, double width, double height, RECT* out, double mode) {
    if (!out)
        return;
    const double right = x + width, bottom = y + height;
    if (mode == 1.0) {
        *out = RECT{RoundToInt(x, 0.0), RoundToInt(y, 0.0), RoundToInt(right, 1.0), RoundToInt(bottom, 1.0)};
    } else if (mode == 0.0) {
        *out = RECT{RoundToInt(x, 1.0), RoundToInt(y, 1.0), RoundToInt(right, 0.0), RoundToInt(bottom, 0.0)};
    } else {
        *out = RECT{RoundToInt(x, 0.5), RoundToInt(y, 0.5), RoundToInt(right, 0.5), RoundToInt(bottom, 0.5)};
    }
}

void ToBottomUpRect(DRECT* out, double width, double height, const DRECT& rect) {
    if (!out)
        return;
    (void)width;
    // Row r from the top is row height - 1 - r from the bottom; the exclusive bottom edge
    // becomes the inclusive first row.
    *out = DRECT{rect.left, height - rect.bottom, rect.right - 1.0, height - 1.0 - rect.top};
}

bool RoundSizeToMultiple(SIZE* size, bool apply, int multiple) {
    if (!size || multiple <= 0)
        return true;
    const bool was = size->cx % multiple == 0 && size->cy % multiple == 0;
    if (apply) {
        size->cx -= size->cx % multiple;
        size->cy -= size->cy % multiple;
    }
    return was;
}
