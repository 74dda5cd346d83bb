// The picture rectangle between keyframes on the spline path (smooth size curves, 20 keyframes)
// beside the linear path on the same object, in the older geometry the engine hands over (goal:
// within 4; the spline path keeps its keyframes until the object changes).
#include "SideBySide.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/KeyframeRects.h"
#include "objects/SizePositionGeometry.h"

#include <cstdio>

namespace {

const SIZE kPal{720, 576};

// Holds one object with its sample and medium. The object keeps plain pointers to the sibling
// members sample and source, so a Picture has to stay where it was built: a copy would still point
// into the old one.
struct Picture {
    Picture() {
        RegisterSizePositionGeometry();
        sample.si_Flags = SI_VIDEO;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_OrigSize[0] = 720, o.ple_OrigSize[1] = 576;
        source.pi_Res[0] = 720, source.pi_Res[1] = 576;
        source.pi_Type = PI_TYPE_WAVE;
        SetNewObjectEffectDefaults(&o);
        // The end is 480001, one past 20 * 24000. The last keyframe is at 19 * 24000 = 456000, so
        // all twenty lie inside the object.
        o.ple_EndZeit = o.ple_TempEndZeit = o.ple_EndSample = 20 * 24000 + 1;
        FindRubberCurve(&o, 9, 1);
        SetRubberCurveActive(&o, 9);
        // Even and odd keyframes alternate between a low and a high value that both drift upwards:
        // -15000, 9300, -14400, 9900 and so on to 14700 at i = 19. Neighbouring keyframes
        // therefore always differ, and no stretch of the curve is flat.
        for (int i = 0; i < 20; ++i)
            SetRubberPoint(&o, 9, i * 24000, (i % 2 ? 9000 : -15000) + i * 300);
        FindRubberCurve(&o, 9, 0)->rc_Flags |= RC_SPLINE | RC_RESIZE_POS_V2;
    }
    ~Picture() { FreeAllObjectCurves(&o); }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

void KeyframeRectangles(benchmark::State& state) {
    Picture pic;
    double l, t, w, h, sink = 0;
    int32_t at = 1000;
    // Steps through the range 0 to 455999, which ends just before the last keyframe, so there is a
    // keyframe on both sides. 7919 shares no factor with 456000, so no position repeats until all
    // have been used. Both timed sides advance the same counter: 1000, 8919, 16838 and so on.
    auto next = [&] { at = (at + 7919) % (19 * 24000); };
    const InterleavedTimes times = TimeInterleaved(
        state,
        [&] {
            GetDestRectBetweenKeyframes(&pic.o, nullptr, at, kPal, 1.25, &l, &t, &w, &h);
            sink += w;
            next();
        },
        [&] {
            InterpolateDblDestRect(&pic.o, nullptr, at, kPal, 1.25, &l, &t, &w, &h);
            sink += w;
            next();
        },
        2000);
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.peerMs > 0 ? times.oursMs / times.peerMs : 0;
    std::printf("spline path with 20 keyframes / linear path: %.2f (goal within 4)\n",
                times.peerMs > 0 ? times.oursMs / times.peerMs : 0);
}

} // namespace

BENCHMARK(KeyframeRectangles)->Iterations(5);
BENCHMARK_MAIN();
