#include "core/AspectFit.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>

namespace {

// Half away from zero, as llround, of a value that is not NaN: the truncated value and the exact
// remainder beside it, the step to the next integer taken without a branch (the remainder of a
// fraction of the sizes here lands anywhere, so a branch on it would be guessed wrong often).
int64_t RoundAway(double v) {
    const double c = v < -9.0e18 ? -9.0e18 : (v > 9.0e18 ? 9.0e18 : v);
    const int64_t t = int64_t(c);
    const double rest = c - double(t);
    return t + int64_t(rest >= 0.5) - int64_t(rest <= -0.5);
}

// Half the difference rounded half away from zero: RoundAway(double(d) * 0.5) in integers. The two
// agree wherever the difference is a double exactly (below 2^53); past that the computed side is
// so large that both edges are held at the 32-bit ends either way.
int64_t HalfAway(int64_t d) {
    return d / 2 + d % 2;
}

LONG Clamp32(int64_t v) {
    return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void FitRectToAspect(RECT* out, const RECT& src, double a, uint32_t flags) {
    if (!out)
        return;
    const int64_t w = int64_t(src.right) - src.left, h = int64_t(src.bottom) - src.top;
    // Positive and finite (NaN fails the first test).
    if (!(a > 0.0 && a <= DBL_MAX) || w <= 0 || h <= 0) {
        *out = RECT{0, 0, 0, 0};
        return;
    }
    const double wd = double(w), hd = double(h);
    bool keepWidth;
    int64_t side = 0; // the computed side, once it is known
    switch (flags & 3) {
    case FIT_INSIDE:
        if (flags & FIT_ROUNDED_CHOICE) {
            side = RoundAway(wd / a);
            keepWidth = side <= h;
            if (!keepWidth)
                side = 0;
        } else {
            const double g = wd / hd;
            if (a == g) {
                // The source's own aspect: the height times it rounds to the width again (the two
                // roundings are far below half a pixel), so the source comes back as it is.
                *out = src;
                return;
            }
            keepWidth = a > g;
        }
        break;
    case FIT_COVER: {
        const double g = wd / hd;
        if (a == g) {
            *out = src; // as for inside
            return;
        }
        keepWidth = a < g;
        break;
    }
    case FIT_KEEP_WIDTH:
        keepWidth = true;
        break;
    default:
        keepWidth = false;
        break;
    }
    if (side == 0)
        side = RoundAway(keepWidth ? wd / a : hd * a);
    side = std::max<int64_t>(side, 1);
    const auto place = [flags, side](int64_t low, int64_t high, uint32_t toLow, uint32_t toHigh) {
        if (flags & toLow)
            return low;
        if (flags & toHigh)
            return high - side;
        const int64_t d = high - low - side;
        return low + ((flags & FIT_CENTRE_TRUNCATED) ? d / 2 : HalfAway(d));
    };
    RECT r = src;
    if (keepWidth) {
        const int64_t top = place(src.top, src.bottom, FIT_ALIGN_TOP, FIT_ALIGN_BOTTOM);
        r.top = Clamp32(top);
        r.bottom = Clamp32(top + side);
    } else {
        const int64_t left = place(src.left, src.right, FIT_ALIGN_LEFT, FIT_ALIGN_RIGHT);
        r.left = Clamp32(left);
        r.right = Clamp32(left + side);
    }
    *out = r;
}
