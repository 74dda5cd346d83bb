// The value of a curve of 10,000 points at a position (GetCurveValueAt, as the mixer and the
// video engine ask it for every block and frame) beside the standard library doing the same
// search over the same points: their positions and values copied once into std::vectors, each
// call a std::upper_bound (std::lower_bound for the mixer's GetPointValueAtOrAfter) and the same
// interpolation. Ours, the peer and a linear scan of the points give the same values (checked
// before timing); the curve is built once and then only read, as during playback.
//
// Counters: ns_per_call (ours), std_ns_per_call (the peer), ratio = ours / peer (goal <= 1.5),
// for each of the two look-ups.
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

// The values' cross-check: the points walked from the first one for every call, as the linear rule
// reads.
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

// The peer's copy of the points.
struct Sorted {
    std::vector<int64_t> at;        // on the timeline
    std::vector<int32_t> positions; // in the clip
    std::vector<int32_t> values;
};

const Sorted& SortedPoints(const Curve& c) {
    static const Sorted s = [&] {
        Sorted out;
        for (auto* p = CountedListFirst<RubberPoint>(c.curve->rc_Points); p; p = CountedListNext(p)) {
            out.at.push_back(int64_t(c.object.ple_StartZeit) + p->rp_Position - c.object.ple_StartSample);
            out.positions.push_back(p->rp_Position);
            out.values.push_back(p->rp_Value);
        }
        return out;
    }();
    return s;
}

int32_t SortedValue(const Sorted& s, int32_t t) {
    if (s.at.front() > t)
        return s.values.front();
    // The first point at or after t past the first point, the point before it on its left.
    const size_t right = size_t(std::lower_bound(s.at.begin() + 1, s.at.end(), int64_t(t)) - s.at.begin());
    if (right == s.at.size())
        return s.values.back();
    const int64_t p0 = s.at[right - 1], p1 = s.at[right];
    if (t == p0 || p1 == p0)
        return s.values[right - 1];
    if (t == p1)
        return s.values[right];
    const double v = s.values[right - 1] + static_cast<double>(t - p0) * (s.values[right] - s.values[right - 1]) /
                                               static_cast<double>(p1 - p0);
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

int32_t SortedAtOrAfter(const Sorted& s, int32_t x) {
    if (x <= 0)
        return s.values.back(); // no point is taken at or after a position before the clip
    const auto it = std::lower_bound(s.positions.begin(), s.positions.end(), x);
    return it == s.positions.end() ? s.values.back() : s.values[size_t(it - s.positions.begin())];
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

template <typename Ours, typename Peer, typename Scan>
void Compare(benchmark::State& state, const char* name, Ours&& ours, Peer&& peer, Scan&& scan) {
    Curve& c = Build();
    for (int32_t position : c.positions)
        if (ours(position) != peer(position) || ours(position) != scan(position)) {
            std::fprintf(stderr, "%s at %d: ours %d, std %d, scan %d\n", name, position, ours(position),
                         peer(position), scan(position));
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
    state.counters["std_ns_per_call"] = peerNs / static_cast<double>(runs);
    state.counters["ratio"] = oursNs / peerNs;
    std::printf("%s: %.1f ns per call, std search over the same points %.1f ns: ratio %.2f (goal <= 1.5)\n", name,
                oursNs / static_cast<double>(runs), peerNs / static_cast<double>(runs), oursNs / peerNs);
}

void CurveValueAgainstSortedSearch(benchmark::State& state) {
    Curve& c = Build();
    Compare(
        state, "GetCurveValueAt", [&](int32_t t) { return GetCurveValueAt(&c.object, c.curve, t, 1.0); },
        [&](int32_t t) { return SortedValue(SortedPoints(c), t); }, [&](int32_t t) { return ScanValue(c, t); });
}
BENCHMARK(CurveValueAgainstSortedSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void PointValueAtOrAfterAgainstSortedSearch(benchmark::State& state) {
    Curve& c = Build();
    Compare(
        state, "GetPointValueAtOrAfter",
        [&](int32_t x) { return GetPointValueAtOrAfter(&c.object, RFX_VOLUME, x); },
        [&](int32_t x) { return SortedAtOrAfter(SortedPoints(c), x); },
        [&](int32_t x) { return ScanAtOrAfter(c, x); });
}
BENCHMARK(PointValueAtOrAfterAgainstSortedSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
