#include "core/AspectFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

struct FitCase {
    RECT source;
    double aspect;
    uint32_t flags;
    RECT expected;
};

void ExpectFits(const FitCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const FitCase& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        RECT r{1, 2, 3, 4};
        FitRectToAspect(&r, c.source, c.aspect, c.flags);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// The video engine's way: rounded centring, the side chosen by comparing the aspects.
TEST(AspectFit, ModesAnchorsAndRoundedCentring) {
    const FitCase cases[] = {
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE, {0, 86, 720, 491}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_COVER, {-152, 0, 872, 576}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_KEEP_WIDTH, {0, 86, 720, 491}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_KEEP_HEIGHT, {-152, 0, 872, 576}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE | FIT_ALIGN_TOP, {0, 0, 720, 405}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE | FIT_ALIGN_BOTTOM, {0, 171, 720, 576}},
        {{0, 0, 1920, 1080}, 4.0 / 3.0, FIT_INSIDE | FIT_ALIGN_LEFT, {0, 0, 1440, 1080}},
        {{0, 0, 1920, 1080}, 4.0 / 3.0, FIT_INSIDE | FIT_ALIGN_RIGHT, {480, 0, 1920, 1080}},
        {{0, 0, 101, 100}, 1.0, FIT_INSIDE, {1, 0, 101, 100}},
        {{0, 0, 1000, 100}, 9.96, FIT_INSIDE, {2, 0, 998, 100}},
        // The computed side is at least one pixel.
        {{0, 0, 10, 1000}, 1000.0, FIT_INSIDE, {0, 500, 10, 501}},
        // Bad input: no aspect, an empty source.
        {{0, 0, 100, 100}, -1.0, FIT_INSIDE, {0, 0, 0, 0}},
        {{0, 0, 100, 100}, 0.0 / 0.0, FIT_COVER, {0, 0, 0, 0}},
        {{0, 0, 0, 10}, 1.0, FIT_INSIDE, {0, 0, 0, 0}},
    };
    ExpectFits(cases, std::size(cases));
}

// Screen layout and thumbnails fit with truncated centring and keep the width while its rounded
// height fits: their results from before they shared this one.
TEST(AspectFit, TheLayoutAndThumbnailWayKeepsItsResults) {
    const FitCase cases[] = {
        {{0, 0, 1000, 100}, 9.96, FIT_INSIDE_TRUNCATED, {0, 0, 1000, 100}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE_TRUNCATED, {0, 85, 720, 490}},
        {{10, 20, 331, 261}, 4.0 / 3.0, FIT_INSIDE_TRUNCATED, {10, 20, 331, 261}},
        {{0, 0, 101, 100}, 1.0, FIT_INSIDE_TRUNCATED, {0, 0, 100, 100}},
        {{5, 5, 6, 400}, 0.5, FIT_INSIDE_TRUNCATED, {5, 201, 6, 203}},
        {{0, 0, 1920, 1080}, 4.0 / 3.0, FIT_INSIDE_TRUNCATED, {240, 0, 1680, 1080}},
        {{-50, -30, 50, 31}, 2.35, FIT_INSIDE_TRUNCATED, {-50, -21, 50, 22}},
        {{0, 0, 100, 100}, -1.0, FIT_INSIDE_TRUNCATED, {0, 0, 0, 0}},
        {{0, 0, 0, 10}, 1.0, FIT_INSIDE_TRUNCATED, {0, 0, 0, 0}},
    };
    ExpectFits(cases, std::size(cases));
}

// The computed side and the centring round half away from zero as llround does, also where half
// the difference is negative (covering) or lands on a half exactly, with every anchor, centring
// and choice, and for aspects so far out that the computed side is held at its limit: every
// rectangle of a small range of sizes and offsets against a handful of aspects, and large sources
// at and beside their own aspect, in every mode, beside the plain computation.
TEST(AspectFit, RoundsAsLlroundDoes) {
    const double aspects[] = {1.0, 0.5, 1.5, 4.0 / 3.0, 16.0 / 9.0, 2.35, 0.3, 7.0, 1.0 / 3.0, 2.5, 1e-300, 1e300};
    auto round = [](double v) { return int64_t(std::llround(std::clamp(v, -9.0e18, 9.0e18))); };
    auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const uint32_t anchors[] = {0, FIT_ALIGN_LEFT | FIT_ALIGN_TOP, FIT_ALIGN_RIGHT | FIT_ALIGN_BOTTOM};
    const uint32_t ways[] = {0, FIT_CENTRE_TRUNCATED, FIT_ROUNDED_CHOICE, FIT_INSIDE_TRUNCATED};
    auto check = [&](const RECT& src, double a, uint32_t flags) {
        const int64_t w = int64_t{src.right} - src.left, h = int64_t{src.bottom} - src.top;
        const uint32_t mode = flags & 3;
        const double g = double(w) / double(h);
        const bool keepWidth = mode == FIT_INSIDE ? ((flags & FIT_ROUNDED_CHOICE) ? round(w / a) <= h : a > g)
                               : mode == FIT_COVER ? a < g
                                                   : mode == FIT_KEEP_WIDTH;
        auto centre = [&](int64_t d) { return (flags & FIT_CENTRE_TRUNCATED) ? d / 2 : round(double(d) * 0.5); };
        RECT want = src;
        if (keepWidth) {
            const int64_t nh = std::max<int64_t>(round(w / a), 1);
            const int64_t top = (flags & FIT_ALIGN_TOP)      ? src.top
                                : (flags & FIT_ALIGN_BOTTOM) ? src.bottom - nh
                                                             : src.top + centre(h - nh);
            want.top = clamp(top);
            want.bottom = clamp(top + nh);
        } else {
            const int64_t nw = std::max<int64_t>(round(h * a), 1);
            const int64_t left = (flags & FIT_ALIGN_LEFT)    ? src.left
                                 : (flags & FIT_ALIGN_RIGHT) ? src.right - nw
                                                             : src.left + centre(w - nw);
            want.left = clamp(left);
            want.right = clamp(left + nw);
        }
        RECT r;
        FitRectToAspect(&r, src, a, flags);
        return r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
    };
    // Large sources at their own aspect, where the aspect comes back through two roundings.
    const RECT large[] = {{0, 0, 1920, 1080}, {-2147483647, 0, 0, 7}, {0, -5, 3, 2147483642}, {11, 13, 1000000018, 999996}};
    for (uint32_t mode : {FIT_INSIDE, FIT_COVER, FIT_KEEP_WIDTH, FIT_KEEP_HEIGHT}) {
        for (uint32_t anchor : anchors) {
            for (uint32_t way : ways) {
                const uint32_t flags = mode | anchor | way;
                for (double a : aspects)
                    for (LONG w = 1; w <= 40; ++w)
                        for (LONG h = 1; h <= 40; h += 3)
                            ASSERT_TRUE(check(RECT{-7, 3, -7 + w, 3 + h}, a, flags))
                                << "flags " << flags << " aspect " << a << " size " << w << " x " << h;
                for (const RECT& src : large) {
                    const double own = double(int64_t{src.right} - src.left) / double(int64_t{src.bottom} - src.top);
                    for (double a : {own, std::nextafter(own, 0.0), std::nextafter(own, 1e300)})
                        ASSERT_TRUE(check(src, a, flags)) << "flags " << flags << " aspect " << a << " source "
                                                          << src.right - src.left << " x " << src.bottom - src.top;
                }
            }
        }
    }
}

} // namespace
