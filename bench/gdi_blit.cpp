// Full-screen blits through GDI beside pixman doing the same composite directly, in one run:
// a 1920x1080 BitBlt (SRCCOPY), a 2x StretchBlt (COLORONCOLOR) and a per-pixel AlphaBlend
// (pixman's OVER). Goal: GDI within 10% of pixman (ratio <= 1.1).
//
// Counters: gdi_ms and pixman_ms per call, ratio = gdi / pixman.
#include "PixmanPeer.h"

#include <cstdint>

namespace {

constexpr int kW = 1920, kH = 1080;

// A surface filled with premultiplied pixels of a fixed pseudo-random sequence.
struct Image : DibPixmanSurface {
    Image(int w, int h, bool alpha) : DibPixmanSurface(w, h) {
        uint32_t seed = 12345;
        for (int i = 0; i < w * h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            uint32_t a = alpha ? (seed >> 24) : 0xFF;
            // Premultiplied: colour channels never above alpha.
            uint32_t r = ((seed >> 16) & 0xFF) * a / 255, g = ((seed >> 8) & 0xFF) * a / 255,
                     b = (seed & 0xFF) * a / 255;
            bits[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
};

template <typename G, typename P> void Compare(benchmark::State& state, G gdi, P peer) {
    const InterleavedTimes t = TimeInterleaved(state, gdi, peer, 10);
    state.counters["gdi_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_BitBltFullScreen(benchmark::State& state) {
    Image src(kW, kH, false), dst(kW, kH, false);
    Compare(
        state, [&] { BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
}

void BM_StretchBlt2xColorOnColor(benchmark::State& state) {
    Image src(kW / 2, kH / 2, false), dst(kW, kH, false);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src.pix, &t);
    pixman_image_set_filter(src.pix, PIXMAN_FILTER_NEAREST, nullptr, 0);
    Compare(
        state, [&] { StretchBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW / 2, kH / 2, SRCCOPY); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
}

void BM_AlphaBlendPerPixel(benchmark::State& state) {
    Image src(kW, kH, true), dst(kW, kH, false);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    Compare(
        state, [&] { AlphaBlend(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW, kH, bf); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
}

} // namespace

BENCHMARK(BM_BitBltFullScreen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StretchBlt2xColorOnColor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AlphaBlendPerPixel)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
