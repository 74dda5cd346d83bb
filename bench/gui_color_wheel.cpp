// The colour wheel beside its peers, in one run:
// - rendering a 300x300 disc at double size (600x600 computed, then reduced) beside a loop of
//   only atan2 and sqrt over the same 360,000 pixels plus pixman's bilinear reduction of
//   600x600 to 300x300. Goal: within 2x (ratio <= 2): no per-pixel GDI call.
// - painting an unchanged wheel (the kept layer, the reticle and the line composed and shown)
//   beside one BitBlt of the square plus pixman's OVER of the reticle. Goal: within 2x.
//
// Counters: ours_ms and peer_ms per call, ratio = ours / peer.
#include "PixmanPeer.h"

#include "WOXColorWheel.h"
#include "WOXDIBModes.h"

#include <cmath>
#include <cstdlib>

namespace {

template <typename O, typename P> void Compare(benchmark::State& state, O ours, P peer, int n) {
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, n);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_RenderDoubleSizeDisc(benchmark::State& state) {
    CWOX_DIB big, wheel;
    DibPixmanSurface src(600, 600), dst(300, 300);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(src.pix, &t);
    pixman_image_set_filter(src.pix, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    volatile double sink = 0;
    Compare(
        state,
        [&] {
            RenderColorWheelDisc(big, 600, 600, 1.f, 1.f, RGB(0, 0, 0));
            const RECT full = big.GetFullRect();
            wheel.CopyFrom(big, &full, 300, 300, WOXDIB_IMG_STRETCH, 3);
        },
        [&] {
            double acc = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 600; ++x)
                    acc += std::atan2(double(x - 300), double(y - 300)) + std::sqrt(double(x * x + y * y));
            sink = sink + acc;
            pixman_image_composite32(PIXMAN_OP_SRC, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, 300, 300);
        },
        3);
}

void BM_PaintUnchangedWheel(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr);
    CWOX_DIB reticle;
    reticle.CreateBlank(10, 10, 24, 0);
    reticle.Fill(RGB(0, 0, 255));
    CWOX_ColorWheel wheel;
    ColorWheelInit init;
    init.setupFlags = WOXCW_OPT_CREATE | WOXCW_OPT_RETICLE_GRAPHICS | WOXCW_OPT_LINE_COLOR;
    init.pReticleSource = &reticle;
    init.windowRect = RECT{0, 0, 300, 300};
    init.windowStyle = WS_CHILD | WS_VISIBLE;
    init.lineColor = RGB(255, 255, 255);
    wheel.InitColorWheel(&parent, 100, &init);
    wheel.SetColorPosition(40, 30);
    wheel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); // the disc is rendered once
    DibPixmanSurface square(300, 300), screen(300, 300), mark(10, 10);
    Compare(
        state, [&] { wheel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); },
        [&] {
            BitBlt(screen.dc, 0, 0, 300, 300, square.dc, 0, 0, SRCCOPY);
            pixman_image_composite32(PIXMAN_OP_OVER, mark.pix, nullptr, screen.pix, 0, 0, 0, 0, 170, 120, 10, 10);
        },
        20);
    wheel.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace

BENCHMARK(BM_RenderDoubleSizeDisc)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_PaintUnchangedWheel)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
