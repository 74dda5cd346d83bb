// The mixer's meter refresh for 32 strips and the master (records decayed, every meter control
// brought up to date and drawn from the skin's meter sheet into a 32-bit DIB) beside pixman_fill
// filling the same bands of the same pixels, interleaved in one process.
// Goal: within 3x. Prints "mixer meters of 32 strips and the master: <ratio>x (goal 3x)".
#include "NewStyleMixer/nsm_layout.h"
#include "NewStyleMixer/nsm_meters.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include "MixerBench.h"
#include "PixmanPeer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 32;

void BM_MetersBesidePixmanFill(benchmark::State& state) {
    if (InitSampleBase() != 1) {
        state.SkipWithError("no sample base");
        return;
    }
    InitBenchMixer();
    ProjektInfo* p = NewBenchMixerMovie("movanto-bench-meters", kTracks);
    p->pi_MixerMasterMeters = 1;
    SCtrlSurface* s = NSMGetPanel(p, 1);
    s->visibleStrips = kTracks;
    NSMRelayout(p, NSMGetLayout(1)->trackWidth, 0);
    const int width = s->width + 8 * 132;
    DibPixmanSurface surface(width, 435);
    s->dc = surface.dc;
    // The bands the meters light: every strip's two meters and the master's two.
    std::vector<pixman_box32_t> bands;
    int32_t position = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++position)
        for (int ch = 0; ch < 2; ++ch)
            if (SCtrl* m = SCtrlFindInStrip(t, 220, -1, ch, -1))
                bands.push_back({m->left, m->top, m->right, m->bottom});
    int tick = 0;
    const auto ours = [&] {
        // Levels that move every refresh, as a played tone's do.
        int32_t i = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++i)
            for (int ch = 0; ch < 2; ++ch)
                NSMFeedMeter(NSMTrackMeter(t, ch), 4000 + ((tick + i * 7) % 40) * 700, 0);
        NSMRefreshMeters(p, surface.dc, 1, 0, -1, 0, 0, 0, 1);
        ++tick;
    };
    const auto peer = [&] {
        for (const pixman_box32_t& b : bands)
            pixman_fill(surface.bits, width, 32, b.x1 < 0 ? 0 : b.x1, b.y1 < 0 ? 0 : b.y1, b.x2 - b.x1,
                        b.y2 - b.y1, 0xFF00FF00u);
    };
    int shown = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        shown += NSMIsStripShown(nullptr, t);
    // Every lit pixel the refresh drew, as a check that it drew at all.
    ours();
    int litPixels = 0;
    for (int i = 0; i < width * 435; ++i)
        litPixels += (surface.bits[i] & 0x00FF00u) > 0x006000u;
    std::printf("strips shown %d, lit pixels after one refresh %d\n", shown, litPixels);
    if (bands.size() != 2 * kTracks || shown != kTracks || litPixels == 0) {
        state.SkipWithError("the strips have no meters");
    } else {
        const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
        state.counters["meters_ms"] = t.oursMs;
        state.counters["pixman_ms"] = t.peerMs;
        state.counters["ratio"] = t.oursMs / t.peerMs;
        std::printf("mixer meters of 32 strips and the master: %.2fx (goal 3x)\n", t.oursMs / t.peerMs);
    }
    s->dc = nullptr;
    NSMDestroyMixer(p, 1);
    DeleteProjekt(p);
    NSMFreeResources(1);
    FreeSampleBase();
    std::filesystem::remove_all(BenchMixerFolder("movanto-bench-meters"));
}
BENCHMARK(BM_MetersBesidePixmanFill)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
