// CSizePos::SetDstQuad of a dragged corner (conversion from frame pixels, the engine's quadrangle
// read, the drag applied and read back) beside the engine's ApplyQuadDrag of the same quadrangle,
// with the heap allocations of SetDstQuad counted.
//
// Counters: sizepos_us and engine_us per call; ratio = sizepos / engine; allocations (0 wanted).
#include "AllocationCounter.h"
#include "SideBySide.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "vfx/VideoEffectPage.h"
#include "video/ObjectQuad.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SetDstQuad(benchmark::State& state) {
    SampleInfo sample{};
    ProjektInfo source{}, arrangement{};
    PlayListEntry o{};
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement.pi_Res[0] = 720, arrangement.pi_Res[1] = 576;
    sample.si_Flags = SI_VIDEO;
    o.ple_Sample = &sample;
    o.ple_PI = &source;
    o.ple_OrigSize[0] = 720, o.ple_OrigSize[1] = 576;
    source.pi_Res[0] = 720, source.pi_Res[1] = 576;
    source.pi_Type = PI_TYPE_WAVE;
    o.ple_EndZeit = 48000;
    SetNewObjectEffectDefaults(&o);
    CSizePos sizePos;
    sizePos.SetObject(&o, &arrangement, nullptr, 0);
    sizePos.SetKeepAspect(false);
    sizePos.SetDstRect(RECT{100, 100, 500, 400}, 0, 0, 0);
    const uint32_t mode = sizePos.GetTrackerHandleCode(2, false);
    int step = 0;
    Quadrangle q = sizePos.GetDstQuad(0);
    auto ours = [&] {
        q.pt[2].x = q.pt[1].x = 500 + (step & 31);
        ++step;
        sizePos.SetDstQuad(q, 0, mode);
    };
    auto engine = [&] {
        DQUAD d{};
        d.p[0] = {100, 100};
        d.p[1] = d.p[2] = {500.0 + (step & 31), 100};
        d.p[2].y = 400;
        d.p[3] = {100, 400};
        ++step;
        ApplyQuadDrag(&o, nullptr, 0, SIZE{720, 576}, 1.25, d, 1.25, mode);
    };
    ours(); // the first call's lazy tables outside the count
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 100; ++i)
        ours();
    g_counting = false;
    const long allocations = g_allocations.load();
    const InterleavedTimes t = TimeInterleaved(state, ours, engine, 500);
    state.counters["sizepos_us"] = t.oursMs * 1000.0;
    state.counters["engine_us"] = t.peerMs * 1000.0;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0;
    state.counters["allocations"] = static_cast<double>(allocations);
    sizePos.FreeKeyframes();
    FreeAllObjectCurves(&o);
}
BENCHMARK(BM_SetDstQuad)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
