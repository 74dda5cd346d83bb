// The value of a curve of 10,000 points at a position (GetCurveValueAt, as the mixer and the
// video engine ask it for every block and frame) beside a linear scan of the points in the same
// run. Both give the same value (checked before timing); the curve is built once and then only
// read, as during playback.
//
// Counters: ns_per_call (ours), scan_ns_per_call (the peer), speedup = scan / ours (goal: at
// least 100 at this size), and the same three for the mixer's GetPointValueAtOrAfter.
// The spline form builds its spline through every point per call, as stated, and is not timed.
#include "audio/samples/SbGlobals.h"
#include "model/EffectParams.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 10000;
constexpr int kPositions = 4096;

struct Curve {
    PlayListEntry object{};
    RubberCurve* curve = nullptr;
    std::vector<int32_t> positions;
};

// An hour-long clip at 48 kHz with a volume point every 0.36 s on average (steps included).
Curve& Build() {
    static Curve c;
    if (c.curve)
        return c;
    InitSampleBase();
    std::mt19937 random(5);
    PlayListEntry& o = c.object;
    CountedListInit(&o.ple_CurveList, -2);
    o.ple_StartSample = 0;
    o.ple_EndSample = 48000 * 3600;
    o.ple_StartZeit = 48000;
    o.ple_EndZeit = o.ple_StartZeit + o.ple_EndSample;
    o.ple_TimeFactor = 1.0f;
    c.curve = FindRubberCurve(&o, RFX_VOLUME, 1);
    std::uniform_int_distribution<int32_t> gap(0, 34560), value(-32768, 32767);
    int32_t x = 0;
    for (int i = 0; i < kPoints; ++i) {
        x += gap(random);
        AppendRubberPoint(c.curve, x, value(random), 0, -1.0);
    }
    std::uniform_int_distribution<int32_t> anywhere(0, o.ple_EndZeit + 48000);
    for (int i = 0; i < kPositions; ++i)
        c.positions.push_back(anywhere(random));
    return c;
}

// The peer: the points walked from the first one for every call, as the linear rule reads.
int32_t ScanValue(const Curve& c, int32_t t) {
    const PlayListEntry* o = &c.object;
    const RubberPoint* p = CountedListFirst<RubberPoint>(c.curve->rc_Points);
    const auto at = [&](const RubberPoint* q) {
        return o->ple_StartZeit + q->rp_Position - o->ple_StartSample;
    };
    if (at(p) > t)
        return p->rp_Value;
    const RubberPoint* left = p;
    for (p = CountedListNext(p); p; left = p, p = CountedListNext(p)) {
        const int64_t p1 = at(p);
        if (p1 < t)
            continue;
        const int64_t p0 = at(left);
        if (t == p0 || p1 == p0)
            return left->rp_Value;
        if (t == p1)
            return p->rp_Value;
        const double v = left->rp_Value + static_cast<double>(t - p0) * (p->rp_Value - left->rp_Value) /
                                              static_cast<double>(p1 - p0);
        return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
    }
    return left->rp_Value;
}

int32_t ScanAtOrAfter(const Curve& c, int32_t x) {
    const RubberPoint* last = nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(c.curve->rc_Points); p; p = CountedListNext(p)) {
        if (x > 0 && p->rp_Position >= x)
            return p->rp_Value;
        last = p;
    }
    return last->rp_Value;
}

template <typename F> double NanosPerCall(const std::vector<int32_t>& positions, F&& call) {
    const auto t0 = std::chrono::steady_clock::now();
    int64_t sum = 0;
    for (int32_t position : positions)
        sum += call(position);
    benchmark::DoNotOptimize(sum);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(positions.size());
}

template <typename Ours, typename Peer>
void Compare(benchmark::State& state, const char* name, Ours&& ours, Peer&& peer) {
    Curve& c = Build();
    for (int32_t position : c.positions)
        if (ours(position) != peer(position)) {
            std::fprintf(stderr, "%s at %d: ours %d, scan %d\n", name, position, ours(position),
                         peer(position));
            state.SkipWithError("the answers differ");
            return;
        }
    double oursNs = 0, peerNs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        oursNs += NanosPerCall(c.positions, ours);
        peerNs += NanosPerCall(c.positions, peer);
        ++runs;
    }
    state.counters["ns_per_call"] = oursNs / static_cast<double>(runs);
    state.counters["scan_ns_per_call"] = peerNs / static_cast<double>(runs);
    state.counters["speedup"] = peerNs / oursNs;
    std::printf("%s: %.0f ns per call, linear scan %.0f ns, ratio %.0fx\n", name,
                oursNs / static_cast<double>(runs), peerNs / static_cast<double>(runs), peerNs / oursNs);
}

void CurveValueAgainstLinearScan(benchmark::State& state) {
    Curve& c = Build();
    Compare(
        state, "GetCurveValueAt", [&](int32_t t) { return GetCurveValueAt(&c.object, c.curve, t, 1.0); },
        [&](int32_t t) { return ScanValue(c, t); });
}
BENCHMARK(CurveValueAgainstLinearScan)->Unit(benchmark::kMillisecond)->Iterations(5);

void PointValueAtOrAfterAgainstLinearScan(benchmark::State& state) {
    Curve& c = Build();
    Compare(
        state, "GetPointValueAtOrAfter",
        [&](int32_t x) { return GetPointValueAtOrAfter(&c.object, RFX_VOLUME, x); },
        [&](int32_t x) { return ScanAtOrAfter(c, x); });
}
BENCHMARK(PointValueAtOrAfterAgainstLinearScan)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
