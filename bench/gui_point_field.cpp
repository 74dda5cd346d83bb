// A layered point-field paint (400x300 canvas, five stages, eight points at alpha 128) beside
// pixman compositing five opaque 400x300 layers at constant alpha and eight keyed 16x16 pictures,
// in one run. Goal: within 2x (ratio <= 2).
//
// Counters: ours_ms and peer_ms per call, ratio = ours / peer.
#include "PixmanPeer.h"

#include "WOXPointField.h"

#include <algorithm>

namespace {

void BM_LayeredPointFieldPaint(benchmark::State& state) {
    CWOX_PointField field;
    field.SetCanvasRect(RECT{0, 0, 400, 300});
    field.SetPlotRect(RECT{0, 0, 400, 300});
    CWOX_DIB picture;
    picture.CreateBlank(400, 300, 24, 0);
    picture.Fill(RGB(40, 80, 120));
    field.SetBackground(&picture);
    CWOX_DIB marker;
    marker.CreateBlank(16, 16, 24, 0);
    marker.Fill(RGB(250, 250, 250));
    const int image = field.AddImage(marker, POINT{8, 8});
    for (int i = 0; i < 8; ++i) {
        PointFieldPoint p;
        p.x = 10 + 10 * i;
        p.y = 15 + 9 * i;
        p.imageIndex = image;
        field.AddPoint(p);
    }
    for (int code : {2, 4, 16})
        field.SetStageAlpha(code, 160);
    field.SetPointAlpha(128);
    field.SetFieldFlags(WOXPF_FLG_LAYERED);
    DibPixmanSurface target(400, 300);

    DibPixmanSurface layers[5] = {{400, 300}, {400, 300}, {400, 300}, {400, 300}, {400, 300}};
    DibPixmanSurface composition(400, 300), keyed(16, 16), keyMask(16, 16);
    // The peer's layers hold opaque pictures, as the field's stages do (a transparent layer would
    // let pixman skip its blend); the keyed pictures are the white marker, its mask all set.
    const auto fill = [](DibPixmanSurface& s, int pixels, uint32_t value) {
        std::fill(s.bits, s.bits + pixels, value);
    };
    for (int i = 0; i < 5; ++i)
        fill(layers[i], 400 * 300, 0xFF000000u | uint32_t(0x284878 + 0x101010 * i));
    fill(keyed, 16 * 16, 0xFFFAFAFAu);
    fill(keyMask, 16 * 16, 0xFF000000u);
    pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* alpha = pixman_image_create_solid_fill(&half);
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { field.PaintTo(target.dc); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, layers[0].pix, nullptr, composition.pix, 0, 0, 0, 0, 0, 0,
                                     400, 300);
            for (int i = 1; i < 5; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, layers[i].pix, alpha, composition.pix, 0, 0, 0, 0, 0,
                                         0, 400, 300);
            for (int i = 0; i < 8; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, keyed.pix, keyMask.pix, composition.pix, 0, 0, 0, 0,
                                         10 + 40 * i, 20 + 30 * i, 16, 16);
            pixman_image_composite32(PIXMAN_OP_SRC, composition.pix, nullptr, target.pix, 0, 0, 0, 0, 0, 0,
                                     400, 300);
        },
        10);
    pixman_image_unref(alpha);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_LayeredPointFieldPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
