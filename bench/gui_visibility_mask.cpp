// Building a control's visibility mask from a 256x256 32-bit surface (a set bit where alpha is not
// 0), beside pixman compositing the same pixels into an a1 image in one run. Goal: ratio <= 2.
//
// Counters: ours_ms and pixman_ms per build, ratio = ours / pixman, visible = bits set.
#include "PixmanPeer.h"
#include "WOXVisibilityMask.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kSize = 256;

void BM_MaskFromSurface(benchmark::State& state) {
    DibPixmanSurface surface(kSize, kSize);
    uint32_t seed = 99;
    for (int i = 0; i < kSize * kSize; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t alpha = (seed >> 24) < 96 ? 0 : 0xFF; // a shape with holes
        surface.bits[i] = (alpha << 24) | (seed & 0x00FFFFFF & (alpha ? 0xFFFFFF : 0));
    }
    SelectObject(surface.dc, surface.old); // a mask is built from an unselected bitmap
    CBitmap bitmap;
    bitmap.Attach(surface.bmp);
    std::vector<uint32_t> a1(size_t(kSize) * kSize / 32);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a1, kSize, kSize, a1.data(), kSize / 8);
    CVisibilityMask ours;
    auto build = [&] { benchmark::DoNotOptimize(ours.CreateFromBitmap(&bitmap)); };
    auto peer = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, surface.pix, nullptr, mask, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::DoNotOptimize(a1.data());
    };
    const InterleavedTimes t = TimeInterleaved(state, build, peer, 50);
    int visible = 0;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            visible += ours.IsVisible(x, y);
    pixman_image_unref(mask);
    bitmap.Detach();
    surface.old = SelectObject(surface.dc, surface.bmp);
    state.counters["visible"] = visible;
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_MaskFromSurface)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
