// Common gaps of 16 tracks x 5,000 objects: CGapDetector::Detect beside a sorted sweep over the
// spans of all tracks (collect, sort, merge), in the same run. Goal: Detect within 2x of the sweep.
//
// Counters: detect_ms, sweep_ms, ratio = detect / sweep.
#include "audio/samples/SbGlobals.h"
#include "model/GapDetector.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Builds one arrangement of random clips, then times DetectGaps and a sort-and-merge sweep over it
// in turn, pass after pass. Both read the same track and object lists and neither pass adds or
// removes clips, so the averaged times compare equal work. The arrangement is made on the first
// call of Build and kept in a static, and the sweep reuses one span buffer across the passes.
constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 5000;

struct Arrangement {
    ProjektInfo* project = nullptr;
    SampleInfo media{};
    int32_t end = 0;
};

// Clips of 1 to 10 seconds at 48 kHz with gaps of up to two seconds, each track on its own.
Arrangement& Build() {
    static Arrangement a;
    // project is set as the last step of building, so a non-null value means the arrangement is
    // complete and can be handed out again.
    if (a.project)
        return a;
    InitSampleBase();
    SetSnapSettings(1, 0);
    // The fixed seed makes the random sequence repeat from run to run, which keeps the results
    // comparable.
    std::mt19937 random(7);
    auto* p = static_cast<ProjektInfo*>(std::calloc(1, sizeof(ProjektInfo)));
    for (TCountedList* l : {&p->pi_SampleInfoList, &p->pi_CursorList})
        CountedListInit(l, 0);
    p->pi_Type = PI_TYPE_ARRANGEMENT;
    p->pi_Periods = 48000;
    p->pi_FrameRate = 25.0;
    p->pi_RasterOn = 1;
    p->pi_RasterUnit = 3;
    p->pi_DrawMode = 1;
    p->pi_ViewCount = 1;
    p->pi_View = &a;
    // All objects point at this one media record. Its KIND_VIDEO flag is what the sweep filters on
    // and the kind that DetectGaps is asked for.
    a.media.si_Flags = KIND_VIDEO;
    std::uniform_int_distribution<int32_t> gap(0, 96000), length(48000, 480000);
    for (int t = 0; t < kTracks; ++t) {
        auto* track = static_cast<SampleInfo*>(std::calloc(1, sizeof(SampleInfo)));
        CountedListInit(&track->si_PlayListEntryList, 0);
        CountedListInit(&track->si_ParkedList, 0);
        track->si_TrackIndex = t;
        ListAddTail(&p->pi_SampleInfoList.list, &track->si_Node, &p->pi_SampleInfoList.count, 0);
        int32_t start = 0;
        for (int i = 0; i < kObjectsPerTrack; ++i) {
            // Each clip starts at or after the end of the one before, so a track's list is in time
            // order without overlaps. A gap of 0 makes two clips touch.
            start += gap(random);
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            o->ple_StartZeit = start;
            // The divisor runs through 1, 2, 3, 4 over the tracks. Track 0 keeps lengths of 48000
            // to 480000 samples, while track 3 gets 12000 to 120000.
            o->ple_EndZeit = o->ple_TempEndZeit = start + length(random) / (1 + t % 4);
            o->ple_Sample = &a.media;
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count,
                        0);
            start = o->ple_EndZeit;
            a.end = std::max(a.end, start);
        }
    }
    p->pi_Size = a.end;
    a.project = p;
    return a;
}

// The peer: every span of every track sorted once and merged; the holes are the common gaps.
int32_t Sweep(const Arrangement& a, std::vector<std::pair<int32_t, int32_t>>* spans) {
    spans->clear();
    for (auto* t = CountedListFirst<SampleInfo>(a.project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & KIND_VIDEO))
                spans->emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    std::sort(spans->begin(), spans->end());
    // covered is the furthest end seen so far. Starting at 0, it also lets a hole before the first
    // clip count.
    int32_t count = 0, covered = 0;
    for (const auto& [s, e] : *spans) {
        // Only holes of 1920 samples or more count, which equals pi_Periods / pi_FrameRate, 48000
        // / 25. With covered at 100000, a span starting at 101000 adds nothing, while one starting
        // at 102000 adds a hole.
        if (s - covered >= 1920)
            ++count;
        // The maximum matters for nested spans: after (0, 100000), the span (50000, 80000) must
        // not pull covered back to 80000.
        covered = std::max(covered, e);
    }
    return count;
}

double Millis(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void DetectBesideSweep(benchmark::State& state) {
    Arrangement& a = Build();
    std::vector<std::pair<int32_t, int32_t>> spans;
    // Room for all 80,000 spans is reserved before timing, and clear() keeps the capacity, so the
    // sweep's time holds no reallocation.
    spans.reserve(kTracks * kObjectsPerTrack);
    double ours = 0, peer = 0;
    int64_t runs = 0, found = 0, swept = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        GapResult r{};
        // The range ends at the latest clip end of all tracks, so no gap can follow the last clip,
        // just as the sweep counts none there.
        DetectGaps(&r, a.project, KIND_VIDEO, 0, a.end);
        ours += Millis(t0);
        found = r.gr_Count;
        t0 = std::chrono::steady_clock::now();
        swept = Sweep(a, &spans);
        peer += Millis(t0);
        benchmark::DoNotOptimize(swept);
        ++runs;
    }
    ours /= static_cast<double>(runs);
    peer /= static_cast<double>(runs);
    state.counters["detect_ms"] = ours;
    state.counters["sweep_ms"] = peer;
    state.counters["ratio"] = ours / peer;
    std::printf(
        "gaps: Detect %.2f ms (%lld gaps), sorted sweep %.2f ms (%lld holes); ratio %.2f (goal <= 2)\n", ours,
        static_cast<long long>(found), peer, static_cast<long long>(swept), ours / peer);
}
BENCHMARK(DetectBesideSweep)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
