// The jog band painted per drag event (a 400x40 cylinder from a 24-bit 400x40 band: the arc
// mapping, column averaging and the blit into a 32-bit window surface), beside pixman scaling
// the band's visible half into the same rectangle (bilinear, SRC) in the same run. Goal:
// ratio <= 3, so painting keeps up with the mouse.
//
// Counters: ours_ms and pixman_ms per paint, ratio = ours / pixman.
#include "PixmanPeer.h"

#include "audio/TransportBands.h"

#include <WOXDIB.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kBandW = 400, kH = 40, kW = 400;

void BM_JogBandPerDragEvent(benchmark::State& state) {
    DibPixmanSurface target(kW, kH);
    CWOX_DIB band;
    band.CreateBlank(kBandW, kH, 24, 0);
    // The same pixels for the peer, as x8r8g8b8 top-down.
    std::vector<uint32_t> peerPixels(size_t(kBandW) * kH);
    uint32_t seed = 4711;
    const int stride = band.GetStride();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kBandW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = band.GetBits() + size_t(y) * stride + size_t(x) * 3;
            p[0] = uint8_t(seed >> 8);
            p[1] = uint8_t(seed >> 16);
            p[2] = uint8_t(seed >> 24);
            peerPixels[size_t(kH - 1 - y) * kBandW + x] =
                0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kBandW, kH, peerPixels.data(), kBandW * 4);
    const RECT client{0, 0, kW, kH};
    const RECT none{0, 0, 0, 0};
    double deflection = 0.0;
    int step = 0;
    auto ours = [&] {
        // One drag event: a new deflection, then the paint.
        deflection = -0.9 + 0.01 * (step++ % 180);
        PaintBandPicture(target.dc, client, band, nullptr, none, none, deflection, BAND_STYLE_CYLINDER);
    };
    auto peer = [&] {
        const double v = (1.0 - (-0.9 + 0.01 * (step++ % 180))) * kBandW * 0.25;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kBandW) * 0.5 / kW),
                                    pixman_double_to_fixed(1.0));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, target.pix, int(v * kW / (kBandW * 0.5)), 0, 0,
                                 0, 0, 0, kW, kH);
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 50);
    pixman_image_unref(src);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_JogBandPerDragEvent)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
