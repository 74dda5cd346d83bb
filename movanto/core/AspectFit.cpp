#include "core/AspectFit.h"

#include <algorithm>
#include <climits>
#include <cmath>

void FitRectToAspect(RECT* out, const RECT& src, double a, uint32_t flags) {
    if (!out)
        return;
    const int64_t w = int64_t(src.right) - src.left, h = int64_t(src.bottom) - src.top;
    if (!(a > 0.0) || !std::isfinite(a) || w <= 0 || h <= 0) {
        *out = RECT{0, 0, 0, 0};
        return;
    }
    const double g = double(w) / double(h);
    // Half away from zero, as llround: the truncated value and the exact remainder beside it.
    auto round = [](double v) {
        const double c = std::clamp(v, -9.0e18, 9.0e18);
        int64_t t = int64_t(c);
        const double rest = c - double(t);
        if (rest >= 0.5)
            ++t;
        else if (rest <= -0.5)
            --t;
        return t;
    };
    bool keepWidth;
    switch (flags & 3) {
    case FIT_INSIDE:
        keepWidth = (flags & FIT_ROUNDED_CHOICE) ? round(double(w) / a) <= h : a > g;
        break;
    case FIT_COVER:
        keepWidth = a < g;
        break;
    case FIT_KEEP_WIDTH:
        keepWidth = true;
        break;
    default:
        keepWidth = false;
        break;
    }
    auto centre = [&](int64_t difference) {
        return (flags & FIT_CENTRE_TRUNCATED) ? difference / 2 : round(double(difference) * 0.5);
    };
    int64_t left = src.left, top = src.top, right = src.right, bottom = src.bottom;
    if (keepWidth) {
        const int64_t nh = std::max<int64_t>(round(double(w) / a), 1);
        if (flags & FIT_ALIGN_TOP)
            top = src.top;
        else if (flags & FIT_ALIGN_BOTTOM)
            top = src.bottom - nh;
        else
            top = src.top + centre(h - nh);
        bottom = top + nh;
    } else {
        const int64_t nw = std::max<int64_t>(round(double(h) * a), 1);
        if (flags & FIT_ALIGN_LEFT)
            left = src.left;
        else if (flags & FIT_ALIGN_RIGHT)
            left = src.right - nw;
        else
            left = src.left + centre(w - nw);
        right = left + nw;
    }
    auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    *out = RECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}
