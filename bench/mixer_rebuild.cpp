// The mixer's rebuild of 32 track strips, as after tracks were added or removed (the strips freed,
// made again, dressed by the shipped "mixer.ini" and the panel painted off screen with every strip
// shown), beside cairo painting the 32 strips' bitmaps at the strips' places on a surface of the
// panel's size, interleaved in one process. Goal: within 3x. Prints
// "32-strip rebuild / cairo painting the 32 strip bitmaps: <ratio>x (goal 3x)".
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include "DibSurface.h"
#include "MixerBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 32;

void BM_RebuildBesideCairo(benchmark::State& state) {
    if (InitSampleBase() != 1) {
        state.SkipWithError("no sample base");
        return;
    }
    InitBenchMixer();
    ConnectBenchMixerEngine();
    NSMSetRememberedVisibleTracks(kTracks);
    ProjektInfo* p = NewBenchMixerMovie("movanto-bench-rebuild", kTracks);
    SCtrlSurface* panel = NSMGetPanel(p, 1);
    if (!panel) {
        state.SkipWithError("no panel");
    } else {
        panel->visibleStrips = kTracks;
        NSMOnTracksChanging(p);
        NSMOnTracksChanged(p);
        // The strips' places and sizes after a rebuild: where the peer paints their bitmaps.
        std::vector<RECT> places;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            if (SCtrl* strip = GetTrackStrip(t))
                if (strip->state & SCF_VISIBLE)
                    places.push_back(RECT{strip->left, strip->top, strip->width, strip->height});
        const int width = panel->width, height = panel->height;
        DibSurface ours(width, height), peerTarget(width, height);
        panel->dc = ours.dc;
        const auto rebuild = [&] {
            NSMOnTracksChanging(p);
            NSMOnTracksChanged(p);
            panel->backgroundNeedsRepaint = 1;
            SCtrlPaint(panel);
        };
        // The peer's strip bitmap: a picture of the strip bitmap's size.
        cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 132, 419);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bitmap));
        const int stride = cairo_image_surface_get_stride(bitmap) / 4;
        for (int y = 0; y < 419; ++y)
            for (int x = 0; x < 132; ++x)
                px[size_t(y) * size_t(stride) + size_t(x)] =
                    uint32_t(x * 2) | uint32_t(y % 256) << 8 | 0x400000u;
        cairo_surface_mark_dirty(bitmap);
        cairo_surface_t* target = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(peerTarget.bits), CAIRO_FORMAT_RGB24, width, height, width * 4);
        cairo_t* cr = cairo_create(target);
        const auto peer = [&] {
            for (const RECT& r : places) {
                cairo_save(cr);
                cairo_rectangle(cr, r.left, r.top, r.right, r.bottom);
                cairo_clip(cr);
                cairo_set_source_surface(cr, bitmap, r.left, r.top);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_flush(target);
        };
        // The panel's paint alone, for the bound: what of the rebuild is drawing.
        const auto paint = [&] {
            panel->backgroundNeedsRepaint = 1;
            SCtrlPaint(panel);
        };
        // Rounds of three calls a side, taking turns at going first; the medians are compared.
        std::vector<double> o, c, d;
        int round = 0;
        for (auto _ : state) {
            if (round++ % 2) {
                o.push_back(TimeMs(rebuild, 3));
                c.push_back(TimeMs(peer, 3));
                d.push_back(TimeMs(paint, 3));
            } else {
                d.push_back(TimeMs(paint, 3));
                c.push_back(TimeMs(peer, 3));
                o.push_back(TimeMs(rebuild, 3));
            }
        }
        const double ratio = Median(o) / Median(c), drawing = Median(d) / Median(c);
        state.counters["rebuild_ms"] = Median(o) / 3;
        state.counters["cairo_ms"] = Median(c) / 3;
        state.counters["ratio"] = ratio;
        std::printf(
            "32-strip rebuild / cairo painting the 32 strip bitmaps: %.2fx (goal 3x; %zu strips shown; "
            "the panel's paint alone %.2fx)\n",
            ratio, places.size(), drawing);
        panel->dc = nullptr;
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        cairo_surface_destroy(bitmap);
    }
    NSMDestroyMixer(p, 1);
    DeleteProjekt(p);
    NSMFreeResources(1);
    SetNSMEngineServices(NSMEngineServices{});
    FreeSampleBase();
    std::filesystem::remove_all(BenchMixerFolder("movanto-bench-rebuild"));
}
BENCHMARK(BM_RebuildBesideCairo)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
