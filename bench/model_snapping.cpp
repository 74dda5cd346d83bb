// Snapping a position against an arrangement of 16 tracks x 1,000 objects with a grid and
// markers, per call: SnapPosition inside a snapping session (as the range selection's drag snaps on
// every mouse move, to the cursor, the object edges of every track and the grid, with the session
// its press opened)
// beside the standard library doing the same search over the same edges: the edges of the
// unselected objects gathered once into a sorted std::vector (as the session gathers its index
// once), each call a std::lower_bound and a look at the neighbours, then the same cursor and grid
// checks. The run checks first that ours, the peer and a linear scan over every object give the
// same answers.
//
// The ratio printed is the median of the runs' ratios, ours and the peer taking turns at going
// first; beside it the spread of the peer's own runs.
//
// Counters: ns_per_call (ours), std_ns_per_call (the peer), ratio = ours / peer (goal <= 1.5),
// first_call_ns (the first call of a fresh session, which builds the index) beside
// std_build_ns (the peer gathering and sorting its edges), walk_ns_per_call (SnapPosition
// without a session: the plain walk of the objects).
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackViews.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 1000;
constexpr int kMarkers = 200;
constexpr int kPositions = 4096;
constexpr uint32_t kMask = SNAP_CURSOR | SNAP_EDGES | SNAP_GRID_NEAR;

struct Arrangement {
    ProjektInfo* project = nullptr;
    SampleInfo media{};
    TrackViewState row{};
    std::vector<double> positions;
};

SampleInfo* NewTrack(ProjektInfo* p, int index) {
    auto* t = static_cast<SampleInfo*>(std::calloc(1, sizeof(SampleInfo)));
    CountedListInit(&t->si_PlayListEntryList, 0);
    CountedListInit(&t->si_ParkedList, 0);
    t->si_TrackIndex = index;
    ListAddTail(&p->pi_SampleInfoList.list, &t->si_Node, &p->pi_SampleInfoList.count, 0);
    return t;
}

// An hour at 48 kHz: clips of 2 to 20 seconds with gaps, one in ten selected (being dragged).
Arrangement& Build() {
    static Arrangement a;
    if (a.project)
        return a;
    InitSampleBase();
    SetSnapSettings(0, 0);
    std::mt19937 random(42);
    ProjektInfo* p = static_cast<ProjektInfo*>(std::calloc(1, sizeof(ProjektInfo)));
    for (TCountedList* l : {&p->pi_SampleInfoList, &p->pi_CursorList, &p->pi_UndoPIList})
        CountedListInit(l, 0);
    p->pi_Type = PI_TYPE_ARRANGEMENT;
    p->pi_Periods = 48000;
    p->pi_FrameRate = 25.0;
    p->pi_BPM = 120.0;
    p->pi_RasterOn = 1;
    p->pi_RasterKind = 2;
    p->pi_GridStep = 96000.0; // one bar
    p->pi_RasterUnit = 6;
    p->pi_DrawMode = 0; // the arranger: the storyboard modes snap to nothing
    p->pi_ViewCount = 1;
    a.media.si_Flags = SI_MEMORY;
    std::uniform_int_distribution<int32_t> gap(0, 96000), length(96000, 960000), tenth(0, 9);
    int32_t end = 0;
    for (int t = 0; t < kTracks; ++t) {
        SampleInfo* track = NewTrack(p, t);
        int32_t start = 0;
        for (int i = 0; i < kObjectsPerTrack; ++i) {
            start += gap(random);
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            o->ple_StartZeit = start;
            o->ple_EndZeit = o->ple_TempEndZeit = start + length(random);
            o->ple_HeadLength = 4800;
            o->ple_Sample = &a.media;
            o->ple_Flags = tenth(random) == 0 ? PLE_SELECTED : 0;
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count,
                        0);
            start = o->ple_EndZeit;
            end = std::max(end, start);
        }
    }
    p->pi_Size = end;
    std::uniform_int_distribution<int32_t> anywhere(0, end);
    for (int i = 0; i < kMarkers; ++i) {
        auto* m = static_cast<MarkerListEntry*>(AllocElement(POOL_MARKERLISTENTRY, sizeof(MarkerListEntry),
                                                             "bench", __LINE__, POOL_REFILL_COUNT, 0));
        m->mle_StartSample = anywhere(random);
        ListAddTail(&p->pi_CursorList.list, &m->mle_Node, &p->pi_CursorList.count, 0);
    }
    p->RangeInfo.ri_Left = end / 3;
    // A row of 1600 pixels over ten minutes: ten pixels are 180,000 samples.
    a.row.tvs_Width = 1600;
    a.row.tvs_Height = 40;
    a.row.tvs_Start = end / 2;
    a.row.tvs_End = end / 2 + 48000 * 600;
    for (int i = 0; i < kPositions; ++i)
        a.positions.push_back(anywhere(random) + 0.25);
    a.project = p;
    return a;
}

// The answers' cross-check: every object of every track looked at for every call.
double LinearScan(const Arrangement& a, double position) {
    const ProjektInfo* p = a.project;
    if (IsNearInPixels(position, p->RangeInfo.ri_Left, &a.row))
        return p->RangeInfo.ri_Left;
    const int32_t at = static_cast<int32_t>(std::lround(position));
    int64_t best = p->pi_Size;
    for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t)) {
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if (o->ple_Flags & PLE_SELECTED)
                continue;
            const int64_t edges[3] = {
                o->ple_StartZeit, static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength, o->ple_EndZeit};
            for (int64_t e : edges)
                if (std::llabs(e - at) < std::llabs(best))
                    best = e - at;
        }
        if (std::llabs(at) < std::llabs(best))
            best = -at;
    }
    if (IsNearInPixels(position, static_cast<double>(at + best), &a.row))
        return static_cast<double>(at + best);
    const double g = std::round(position / p->pi_GridStep) * p->pi_GridStep;
    return IsNearInPixels(position, g, &a.row) ? g : position;
}

// The peer: the same edges (and position 0, which every track offers) sorted once.
std::vector<int64_t> SortedEdges(const Arrangement& a) {
    std::vector<int64_t> edges{0};
    for (auto* t = CountedListFirst<SampleInfo>(a.project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (!(o->ple_Flags & PLE_SELECTED)) {
                edges.push_back(o->ple_StartZeit);
                edges.push_back(static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength);
                edges.push_back(o->ple_EndZeit);
            }
    std::sort(edges.begin(), edges.end());
    return edges;
}

double SortedSearch(const Arrangement& a, const std::vector<int64_t>& edges, double position) {
    const ProjektInfo* p = a.project;
    if (IsNearInPixels(position, p->RangeInfo.ri_Left, &a.row))
        return p->RangeInfo.ri_Left;
    const int64_t at = std::lround(position);
    const auto next = std::lower_bound(edges.begin(), edges.end(), at);
    int64_t best = p->pi_Size;
    if (next != edges.begin() && std::llabs(*(next - 1) - at) < std::llabs(best))
        best = *(next - 1) - at;
    if (next != edges.end() && std::llabs(*next - at) < std::llabs(best))
        best = *next - at;
    if (IsNearInPixels(position, static_cast<double>(at + best), &a.row))
        return static_cast<double>(at + best);
    const double g = std::round(position / p->pi_GridStep) * p->pi_GridStep;
    return IsNearInPixels(position, g, &a.row) ? g : position;
}

template <typename F> double NanosPerCall(const std::vector<double>& positions, F&& call) {
    const auto t0 = std::chrono::steady_clock::now();
    double sum = 0;
    for (double position : positions)
        sum += call(position);
    benchmark::DoNotOptimize(sum);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(positions.size());
}

void SnapAgainstSortedSearch(benchmark::State& state) {
    Arrangement& a = Build();
    const std::vector<int64_t> edges = SortedEdges(a);
    {
        CSnapSession session(a.project);
        for (double position : a.positions) {
            const double ours =
                SnapPosition(a.project, nullptr, &a.row, position, SNAP_ROUND_NEAREST, kMask, nullptr);
            const double peer = SortedSearch(a, edges, position), scan = LinearScan(a, position);
            if (ours != peer || ours != scan) {
                state.SkipWithError("the answers differ");
                std::fprintf(stderr, "position %.2f: ours %.2f, sorted %.2f, scan %.2f\n", position, ours, peer,
                             scan);
                return;
            }
        }
    }
    double firstNs = 0, peerBuildNs = 0;
    std::vector<double> oursRuns, peerRuns, ratios;
    int64_t runs = 0;
    for (auto _ : state) {
        double oursNs = 0, peerNs = 0;
        const auto ours = [&] {
            // A fresh session: its first call builds the index.
            CSnapSession fresh(a.project);
            const std::vector<double> first{a.positions[static_cast<size_t>(runs) % a.positions.size()]};
            firstNs += NanosPerCall(first, [&](double position) {
                return SnapPosition(a.project, nullptr, &a.row, position, SNAP_ROUND_NEAREST, kMask, nullptr);
            });
            oursNs = NanosPerCall(a.positions, [&](double position) {
                return SnapPosition(a.project, nullptr, &a.row, position, SNAP_ROUND_NEAREST, kMask, nullptr);
            });
        };
        const auto peer = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            const std::vector<int64_t> fresh = SortedEdges(a);
            benchmark::DoNotOptimize(fresh.data());
            peerBuildNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            peerNs =
                NanosPerCall(a.positions, [&](double position) { return SortedSearch(a, edges, position); });
        };
        if (runs % 2) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
        oursRuns.push_back(oursNs);
        peerRuns.push_back(peerNs);
        ratios.push_back(oursNs / peerNs);
        ++runs;
    }
    const double ours = Median(oursRuns), peer = Median(peerRuns), ratio = Median(ratios);
    const double build = firstNs / static_cast<double>(runs), peerBuild = peerBuildNs / static_cast<double>(runs);
    const auto [peerLow, peerHigh] = std::minmax_element(peerRuns.begin(), peerRuns.end());
    state.counters["ns_per_call"] = ours;
    state.counters["std_ns_per_call"] = peer;
    state.counters["ratio"] = ratio;
    state.counters["first_call_ns"] = build;
    state.counters["std_build_ns"] = peerBuild;
    std::printf(
        "snap during a range drag: %.2fx (goal 1.5x); %.0f ns per call, std::lower_bound over the sorted "
        "edges %.0f ns (its own runs %.0f..%.0f ns); first call of a session (index build) %.0f ns, the "
        "peer's gathering and sort %.0f ns\n",
        ratio, ours, peer, *peerLow, *peerHigh, build, peerBuild);
}
BENCHMARK(SnapAgainstSortedSearch)->Unit(benchmark::kMillisecond)->Iterations(9);

void SnapWithoutSession(benchmark::State& state) {
    Arrangement& a = Build();
    double ns = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        ns += NanosPerCall(a.positions, [&](double position) {
            return SnapPosition(a.project, nullptr, &a.row, position, SNAP_ROUND_NEAREST, kMask, nullptr);
        });
        ++runs;
    }
    state.counters["walk_ns_per_call"] = ns / static_cast<double>(runs);
}
BENCHMARK(SnapWithoutSession)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
