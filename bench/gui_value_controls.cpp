// The value controls' paints beside pixman doing the same pixel work in the same run:
//  - meter: 32 bars of 12 x 200 (four meters of eight bars) re-lit at new levels; the peer
//    composites the same lit and unlit rectangles from the same two bitmaps. Goal: ratio <= 1.5.
//  - fader: a 320 x 24 bitmap fader (track built once by its recipe, a thumb bitmap) rendered at
//    a new position; the peer composites track and thumb. Goal: ratio <= 2.
//  - knob: a 64 x 64 extended knob at a new angle; the peer composites the face, the arc through
//    a triangle mask and the pointer through a bilinear affine transform. Goal: ratio <= 2.
// Counters: ours_us and pixman_us per frame, ratio = ours / pixman.
#include "PixmanPeer.h"
#include "WOXDIB.h"
#include "WOXFader.h"
#include "WOXKnob.h"
#include "WOXPeakMeterCtrl.h"

#include <afxwin.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A 24-bit bitmap and the same pixels as a pixman x8r8g8b8 image.
struct Picture {
    CWOX_DIB dib;
    // pix reads this storage directly, because pixman does not copy bits handed to it. The vector
    // must keep its size and outlive pix, which holds here since the destructor's body drops the
    // image before the members go.
    std::vector<uint32_t> pixels;
    pixman_image_t* pix = nullptr;
    // The pattern depends on the seed and position alone, so each run draws the same picture;
    // channels wrap at 8 bits. With seed 11, pixel (2, 1) gets r = 11 + 6 = 17, g = 77 + 5 = 82
    // and b = 2 ^ 1 = 3, stored as 0xFF115203.
    Picture(int w, int h, uint32_t seed) : pixels(size_t(w) * h) {
        dib.CreateBlank(w, h, 24, 0);
        for (int y = 0; y < h; ++y) {
            // Rows are fetched one by one since 24-bit DIB rows are padded to four bytes, so 3 * w
            // is not a reliable stride.
            uint8_t* row = dib.GetRowPointer(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t r = uint8_t(seed + x * 3), g = uint8_t(seed * 7 + y * 5), b = uint8_t(x ^ y);
                // A 24-bit DIB stores blue first, while the pixman word below has red in bits 16
                // to 23.
                row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
                pixels[size_t(y) * w + x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
            }
        }
        pix = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, pixels.data(), w * 4);
    }
    ~Picture() { pixman_image_unref(pix); }
};

// Times arrive in milliseconds and are reported in microseconds. A peer time of 0 gives ratio 0
// instead of a division by zero.
void Report(benchmark::State& state, const InterleavedTimes& t) {
    state.counters["ours_us"] = t.oursMs * 1000;
    state.counters["pixman_us"] = t.peerMs * 1000;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
}

// Hidden popup that hosts the controls under test. Each benchmark declares it first, so the
// controls are destroyed before their parent window.
struct Parent {
    CWnd wnd;
    Parent() { wnd.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 800, 400, nullptr, nullptr); }
    ~Parent() { wnd.DestroyWindow(); }
};

void BM_MeterBarsAtNewLevels(benchmark::State& state) {
    Parent parent;
    constexpr int kBars = 8, kW = kBars * 12, kH = 200;
    // Declared ahead of the meters, which are handed pointers to these DIBs, so the pictures are
    // destroyed after them.
    Picture background(kW, kH, 11), leds(kW, kH, 97);
    std::vector<std::unique_ptr<CWOX_PeakMeterCtrl>> meters;
    for (int m = 0; m < 4; ++m) {
        meters.push_back(std::make_unique<CWOX_PeakMeterCtrl>());
        CWOX_PeakMeterCtrl& meter = *meters.back();
        meter.CreateMeter(0, RECT{m * 100, 0, m * 100 + kW, kH}, &parent.wnd, 900 + m);
        meter.SetStyle(0);
        meter.InitControl();
        meter.SetBarCount(kBars, 12, 0, 0);
        const RECT all{0, 0, kW, kH};
        meter.GetPainter()->SetBarBitmap(0, &background.dib, &all, &meter);
        meter.GetPainter()->SetBarBitmap(1, &leds.dib, &all, &meter);
    }
    DibPixmanSurface peer(kW, kH);
    int frame = 0;
    // Level from 0 to 0.99: bar 3 in frame 2 gives (111 + 26) % 100 = 37, so 0.37. Both sides
    // advance the shared frame, and a step of 13 modulo 100 changes each bar's level on every
    // frame.
    const auto level = [&](int bar) { return float(((bar * 37 + frame * 13) % 100) / 100.0); };
    const auto ours = [&] {
        ++frame;
        for (auto& meter : meters) {
            for (int bar = 0; bar < kBars; ++bar)
                meter->SetLevel(level(bar), false, bar, false);
            // Rendered once per meter, after its eight levels are set, to match one peer pass over
            // eight bars.
            meter->RenderToSurface();
        }
    };
    const auto pixmanPeer = [&] {
        ++frame;
        // The four passes draw over the same peer surface; the repeat is there to match the pixel
        // count of four meters.
        for (int m = 0; m < 4; ++m)
            for (int bar = 0; bar < kBars; ++bar) {
                // At level 0.37, lit is 74: rows 0 to 125 come from the background and 126 to 199
                // from the leds. The two copies meet without overlap, so each pixel of the bar is
                // written once.
                const int lit = int(level(bar) * kH), x = bar * 12;
                pixman_image_composite32(PIXMAN_OP_SRC, background.pix, nullptr, peer.pix, x, 0, 0, 0, x, 0, 12,
                                         kH - lit);
                pixman_image_composite32(PIXMAN_OP_SRC, leds.pix, nullptr, peer.pix, x, kH - lit, 0, 0, x,
                                         kH - lit, 12, lit);
            }
    };
    Report(state, TimeInterleaved(state, ours, pixmanPeer, 50));
}

void BM_BitmapFaderAtNewPosition(benchmark::State& state) {
    Parent parent;
    constexpr int kW = 320, kH = 24;
    Picture track(64, kH, 5), thumb(12, kH, 200);
    CWOX_Fader fader;
    fader.CreateFader(RECT{0, 0, kW, kH}, &parent.wnd, 910, 0);
    fader.SetStyle(WOXF_HORIZONTAL | WOXF_BUILD_BY_RECIPE);
    fader.InitControl();
    const RECT trackRect{0, 0, 64, kH}, thumbRect{0, 0, 12, kH};
    fader.GetPainter()->LoadBitmap(WOXF_TRACK, &track.dib, &trackRect, &fader); // built once, kind 3
    fader.GetPainter()->LoadBitmap(WOXF_THUMB, &thumb.dib, &thumbRect, &fader);
    fader.SetRange(0, 1000, 0);
    // The peer's track: the same built bitmap as pixman pixels.
    Picture built(kW, kH, 0);
    // Must follow the LoadBitmap calls, since the painter's track bitmap is the source of the
    // peer's pixels.
    const CWOX_DIB& made = *fader.GetPainter()->GetTrackBitmap();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = made.GetRowPointer(y) + 3 * x;
            // Overwriting the vector is enough, as built.pix points at it. The pattern left in
            // built.dib is not used.
            built.pixels[size_t(y) * kW + x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    DibPixmanSurface peer(kW, kH);
    long pos = 0;
    const auto ours = [&] {
        // The position is shared with the peer. A step of 37 has no common factor with 1000, so
        // the positions repeat only after 1000 steps.
        pos = (pos + 37) % 1000;
        fader.SetPos(pos, false, false);
        fader.RenderToSurface();
    };
    const auto pixmanPeer = [&] {
        pos = (pos + 37) % 1000;
        // Left edge of the 12-pixel thumb; the half widths cancel. Position 500 gives 500 * 308 /
        // 1000 = 154, and the highest, 999, gives 307, so the thumb ends at column 318 and stays
        // on the surface.
        const int x = 6 + int(pos * (kW - 12) / 1000) - 6;
        // The full track goes first because it also wipes the thumb of the previous frame.
        pixman_image_composite32(PIXMAN_OP_SRC, built.pix, nullptr, peer.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, thumb.pix, nullptr, peer.pix, 0, 0, 0, 0, x, 0, 12, kH);
    };
    Report(state, TimeInterleaved(state, ours, pixmanPeer, 200));
}

void BM_ExtendedKnobAtNewAngle(benchmark::State& state) {
    Parent parent;
    constexpr int kS = 64;
    // One strip holds the three parts: face in columns 0 to 63, arc in 64 to 127, pointer in 128
    // to 135. The rectangles given to the knob and the peer's source offsets both rely on this
    // layout.
    Picture skin(kS * 2 + 8, kS, 50);
    CWOX_Knob knob;
    KnobDescription d;
    d.flags = WOXKNOB_DESC_CREATE | WOXKNOB_DESC_PLACE | WOXKNOB_DESC_INIT | WOXKNOB_DESC_ARC | WOXKNOB_DESC_POINTER;
    d.windowStyle = WS_CHILD;
    d.rect = CWOXRect{0, 0, kS, kS};
    d.style = WOXKNOB_EXTENDED;
    d.maximum = 1000;
    d.skin = &skin.dib;
    d.faceRect = CWOXRect{0, 0, kS, kS};
    d.arcRect = CWOXRect{kS, 0, 2 * kS, kS};
    d.pointerRect = CWOXRect{2 * kS, 0, 2 * kS + 8, 24};
    knob.CreateFromDescription(&parent.wnd, 920, &d);
    DibPixmanSurface peer(kS, kS);
    // With null bits pixman allocates the mask's storage itself and frees it with the last
    // reference.
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kS, kS, nullptr, 0);
    int value = 0;
    const auto ours = [&] {
        value = (value + 53) % 1000;
        knob.Value = value;
        knob.RenderToSurface();
    };
    const auto pixmanPeer = [&] {
        value = (value + 53) % 1000;
        // The value sweeps 300 degrees starting at 30: 0 gives 30 and 500 gives 180. By the sine
        // and cosine signs used below, 0 degrees points straight down and angles grow clockwise,
        // so 180 is straight up.
        const double a = (value * 300.0 / 1000 + 30) * M_PI / 180;
        // Face.
        pixman_image_composite32(PIXMAN_OP_SRC, skin.pix, nullptr, peer.pix, 0, 0, 0, 0, 0, 0, kS, kS);
        // Arc through the swept triangles (centre, start, corners, end) as a mask.
        pixman_color_t clear{0, 0, 0, 0};
        pixman_image_t* none = pixman_image_create_solid_fill(&clear);
        // The mask must be cleared each frame, because pixman_add_triangles adds to the coverage
        // already there and a shorter arc would keep the longer one's remains.
        pixman_image_composite32(PIXMAN_OP_SRC, none, nullptr, mask, 0, 0, 0, 0, 0, 0, kS, kS);
        pixman_image_unref(none);
        const double c = kS / 2.0;
        const pixman_fixed_t cx = pixman_double_to_fixed(c), cy = pixman_double_to_fixed(c);
        std::vector<pixman_triangle_t> tris;
        // 30 degrees, the same start as in the angle above; change both together.
        double prev = M_PI / 6;
        // Splits the sweep into fans of at most 45 degrees. An end angle of 180 gives 30-75,
        // 75-120, 120-165 and 165-180.
        for (double t = prev; t < a; t = std::min(a, t + M_PI / 4)) {
            const double next = std::min(a, t + M_PI / 4);
            // The outer corners lie 1.5 half-sizes out, 48 pixels from the centre. The middle of a
            // 45-degree chord is then still about 44 pixels out, past the surface's edge at 32.
            tris.push_back(pixman_triangle_t{{cx, cy},
                                             {pixman_double_to_fixed(c - c * 1.5 * std::sin(t)),
                                              pixman_double_to_fixed(c + c * 1.5 * std::cos(t))},
                                             {pixman_double_to_fixed(c - c * 1.5 * std::sin(next)),
                                              pixman_double_to_fixed(c + c * 1.5 * std::cos(next))}});
            if (next >= a)
                break;
        }
        pixman_add_triangles(mask, 0, 0, int(tris.size()), tris.data());
        // Source column kS selects the arc picture. Where the mask is 0 the face drawn before
        // stays visible.
        pixman_image_composite32(PIXMAN_OP_OVER, skin.pix, mask, peer.pix, kS, 0, 0, 0, 0, 0, kS, kS);
        // Pointer through a bilinear rotation about the centre.
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-c), pixman_double_to_fixed(-c));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(a)), pixman_double_to_fixed(std::sin(a)));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(2 * kS + 4), pixman_double_to_fixed(12));
        pixman_image_set_transform(skin.pix, &t);
        pixman_image_set_filter(skin.pix, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, skin.pix, nullptr, peer.pix, 0, 0, 0, 0, int(c) - 12, int(c) - 12,
                                 24, 24);
        // The next frame reads face and arc from this same image untransformed, so the transform
        // must be dropped. The bilinear filter may stay, as it changes nothing at whole-pixel
        // offsets.
        pixman_image_set_transform(skin.pix, nullptr);
    };
    Report(state, TimeInterleaved(state, ours, pixmanPeer, 200));
    // A raw pixman pointer has no owner to release it, unlike the images inside Picture.
    pixman_image_unref(mask);
}

} // namespace

BENCHMARK(BM_MeterBarsAtNewLevels)->Iterations(20);
BENCHMARK(BM_BitmapFaderAtNewPosition)->Iterations(20);
BENCHMARK(BM_ExtendedKnobAtNewAngle)->Iterations(20);

BENCHMARK_MAIN();
