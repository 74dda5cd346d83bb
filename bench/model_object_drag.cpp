// One mouse-move step of a plain drag of 1,000 selected objects over 16 tracks (the limit pass,
// the apply pass, the re-insertion into the tracks and the crossfades of the finishing), beside
// one copy of a 1920 x 1080 frame of 4 bytes per pixel (memcpy) in the same run. The steps go
// right and left in turn, and every other one a track down and up, so the arrangement stays as
// built.
//
// Counters: ns_per_step (ours), memcpy_ns (the peer), ratio = ours / peer (goal: at most 5).
#include "BenchArrangement.h"

#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjects = 1000;
constexpr int kSteps = 16;
constexpr size_t kFrameBytes = size_t{1920} * 1080 * 4;

void DragBesideFrameCopy(benchmark::State& state) {
    BenchArrangement bench(kTracks + 1); // a free track below for the steps down
    ProjektInfo* a = bench.project;
    if (!a) {
        state.SkipWithError("no arrangement");
        return;
    }
    SampleInfo media{};
    media.si_Flags = SI_MEMORY;
    media.si_Channels = 1;
    media.si_Size = int64_t{48000} * 3600;
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> length(4800, 19200);
    int32_t starts[kTracks] = {};
    SampleInfo* tracks[kTracks] = {};
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int i = 0; i < kTracks; ++i, t = modelwalk::NextTrack(t))
        tracks[i] = t;
    for (int i = 0; i < kObjects; ++i) {
        const int track = i % kTracks;
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        const int32_t l = length(random);
        o->ple_Sample = LockSample(&media);
        o->ple_StartZeit = starts[track] + 48000;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + l;
        o->ple_EndSample = o->ple_OrigEndSample = l;
        o->ple_Flags |= PLE_SELECTED | PLE_MOVED;
        InsertObjectSorted(o, tracks[track], true);
        // Every other clip overlaps the next by 25 ms: crossfades to fit.
        starts[track] = o->ple_EndZeit - 48000 - ((i / kTracks) % 2 ? 1200 : 0);
    }
    UpdateTrackCrossfades(a, false);

    std::vector<uint8_t> from(kFrameBytes, 0x5a), to(kFrameBytes);
    double oursNs = 0, copyNs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        ClearMoveState();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s) {
            int32_t d = (s % 2) ? -960 : 960;
            int32_t dt = (s % 4) == 1 ? 1 : (s % 4) == 3 ? -1 : 0;
            ApplyObjectDrag(a, a, &d, &dt, nullptr, 0, 0);
            benchmark::DoNotOptimize(d);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = std::chrono::steady_clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps;
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / 8.0;
        ++runs;
    }
    state.counters["ns_per_step"] = oursNs / static_cast<double>(runs);
    state.counters["memcpy_ns"] = copyNs / static_cast<double>(runs);
    state.counters["ratio"] = oursNs / copyNs;
    std::printf("plain drag of %d objects over %d tracks: one step %.0f ns, frame copy %.0f ns, ratio %.3f "
                "(goal <= 5)\n",
                kObjects, kTracks, oursNs / static_cast<double>(runs), copyNs / static_cast<double>(runs),
                oursNs / copyNs);
}
BENCHMARK(DragBesideFrameCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
