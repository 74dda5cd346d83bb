// A nine-part skin draw of a 1920x1080 panel from a 60x60 premultiplied picture
// with 20-pixel borders (corners unscaled, edges and centre stretched), beside
// pixman compositing the same nine pieces (OVER, nearest scaling as AlphaBlend
// scales) in one run. Goal: ratio <= 1.2.
//
// Counters: ours_ms and pixman_ms per draw, ratio = ours / pixman.
#include "PixmanPeer.h"
#include "WOXDIB.h"
#include "WOXNinePart.h"

#include <cstdint>

namespace {

constexpr int kW = 1920, kH = 1080, kPic = 60, kBorder = 20;

// The panel, filled with an opaque colour.
struct Target : DibPixmanSurface {
    Target() : DibPixmanSurface(kW, kH) {
        for (int i = 0; i < kW * kH; ++i)
            bits[i] = 0xFF336699u;
    }
};

// Premultiplied BGRA with varied alpha; the peer composites the very same
// pixels (top-down copy).
void MakePicture(CWOX_DIB& dib, uint32_t* topDown) {
    dib.CreateBlank(kPic, kPic, 32, 0);
    uint32_t seed = 12345;
    for (int y = 0; y < kPic; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dib.GetRowPointer(y));
        for (int x = 0; x < kPic; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = 64 + (seed >> 25), r = ((seed >> 16) & 0xFF) * a / 255,
                           g = ((seed >> 8) & 0xFF) * a / 255, b = (seed & 0xFF) * a / 255;
            row[x] = topDown[y * kPic + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    dib.SetPremultiplied(true);
}

// One piece: source (sx, sy, sw, sh) scaled onto (dx, dy, dw, dh).
void ComposePiece(pixman_image_t* src, pixman_image_t* dst, int sx, int sy, int sw, int sh, int dx, int dy,
                  int dw, int dh) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw),
                                pixman_double_to_fixed(double(sh) / dh));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The source origin in transformed space is (sx, sy) scaled back to the
    // destination.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, sx * dw / sw, sy * dh / sh, 0, 0, dx, dy, dw,
                             dh);
}

void PixmanNinePart(pixman_image_t* src, pixman_image_t* dst) {
    const int b = kBorder, m = kPic - 2 * kBorder, cw = kW - 2 * b, ch = kH - 2 * b;
    const int cols[3][4] = {{0, b, 0, b}, {b, m, b, cw}, {kPic - b, b, kW - b, b}}; // sx, sw, dx, dw
    const int rows[3][4] = {{0, b, 0, b}, {b, m, b, ch}, {kPic - b, b, kH - b, b}};
    for (const auto& r : rows)
        for (const auto& c : cols)
            ComposePiece(src, dst, c[0], r[0], c[1], r[1], c[2], r[2], c[3], r[3]);
}

void BM_NinePartPanelWithAlpha(benchmark::State& state) {
    Target target;
    CWOX_DIB picture;
    static uint32_t topDown[kPic * kPic];
    MakePicture(picture, topDown);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kPic, kPic, topDown, kPic * 4);
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    record.borders = RECT{kBorder, kBorder, kBorder, kBorder};
    const RECT panel{0, 0, kW, kH};
    auto ours = [&] { picture.DrawOperation(target.dc, panel, record); };
    auto peer = [&] { PixmanNinePart(src, target.pix); };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 5);
    // Both draw the same picture: the share of pixels that differ by more than 2
    // in a channel.
    Target a, b;
    picture.DrawOperation(a.dc, panel, record);
    PixmanNinePart(src, b.pix);
    GdiFlush();
    const auto* pa = pixman_image_get_data(a.pix);
    const auto* pb = pixman_image_get_data(b.pix);
    int64_t differing = 0;
    for (int i = 0; i < kW * kH; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((pa[i] >> shift) & 0xFF) - int((pb[i] >> shift) & 0xFF);
            if (d > 2 || d < -2) {
                ++differing;
                break;
            }
        }
    pixman_image_unref(src);
    state.counters["differing_pct"] = 100.0 * double(differing) / (kW * kH);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_NinePartPanelWithAlpha)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
