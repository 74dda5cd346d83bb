// Moving one object among 1,000 clips of a track: taking it out, inserting it again in start
// order and recomputing the crossfades of the arrangement, beside one copy of a 1920 x 1080
// frame of 4 bytes per pixel (memcpy) in the same run.
//
// Counters: ns_per_move (ours), memcpy_ns (the peer), ratio = ours / peer (goal: at most 10).
#include "audio/SbGlobals.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kMoves = 256;
constexpr size_t kFrameBytes = size_t{1920} * 1080 * 4;

struct Arrangement {
    ProjektInfo* project = nullptr;
    SampleInfo* track = nullptr;
    SampleInfo media{};
    std::vector<PlayListEntry*> objects;
};

// Clips of 2 to 10 seconds at 48 kHz, every other one overlapping the next by half a second.
Arrangement& Build() {
    static Arrangement a;
    if (a.project)
        return a;
    InitSampleBase();
    auto* p = static_cast<ProjektInfo*>(std::calloc(1, sizeof(ProjektInfo)));
    for (TCountedList* l : {&p->pi_SampleInfoList, &p->pi_CursorList, &p->pi_UndoPIList})
        CountedListInit(l, 0);
    p->pi_Type = PI_TYPE_ARRANGEMENT;
    p->pi_Periods = 48000;
    p->pi_FrameRate = 25.0;
    p->pi_RasterUnit = 6;
    auto* t = static_cast<SampleInfo*>(std::calloc(1, sizeof(SampleInfo)));
    CountedListInit(&t->si_PlayListEntryList, 0);
    CountedListInit(&t->si_ParkedList, 0);
    ListAddTail(&p->pi_SampleInfoList.list, &t->si_Node, &p->pi_SampleInfoList.count, 0);
    a.media.si_Flags = SI_MEMORY;
    a.media.si_Channels = 1;
    a.media.si_Size = int64_t{48000} * 3600;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> length(96000, 480000);
    int32_t start = 0;
    for (int i = 0; i < kObjects; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        const int32_t l = length(random);
        o->ple_Sample = &a.media;
        o->ple_StartZeit = start;
        o->ple_EndZeit = start + l;
        o->ple_EndSample = o->ple_OrigEndSample = l;
        InsertObjectSorted(o, t, true);
        a.objects.push_back(o);
        start += (i % 2) ? l - 24000 : l;
    }
    UpdateTrackCrossfades(p, false);
    a.project = p;
    a.track = t;
    return a;
}

// One move: the object leaves its place, goes elsewhere in start order, crossfades follow.
void MoveOne(Arrangement& a, PlayListEntry* o, int32_t delta) {
    TCountedList& list = a.track->si_PlayListEntryList;
    ListRemove(&o->ple_Node, &list.count, 0);
    o->ple_StartZeit += delta;
    o->ple_EndZeit += delta;
    InsertObjectSorted(o, a.track, false);
    UpdateTrackCrossfades(a.project, false);
}

void MoveAmongThousandBesideFrameCopy(benchmark::State& state) {
    Arrangement& a = Build();
    std::vector<uint8_t> from(kFrameBytes, 0x5a), to(kFrameBytes);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, kObjects - 1);
    std::uniform_int_distribution<int32_t> shift(1000000, 20000000);
    std::vector<std::pair<PlayListEntry*, int32_t>> moves;
    for (int i = 0; i < kMoves; ++i)
        moves.emplace_back(a.objects[pick(random)], shift(random));

    double oursNs = 0, copyNs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Each object goes there and back again: the arrangement stays as built.
        for (auto& [o, d] : moves) {
            MoveOne(a, o, d);
            MoveOne(a, o, -d);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = std::chrono::steady_clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / (2.0 * kMoves);
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / 8.0;
        ++runs;
    }
    state.counters["ns_per_move"] = oursNs / static_cast<double>(runs);
    state.counters["memcpy_ns"] = copyNs / static_cast<double>(runs);
    state.counters["ratio"] = oursNs / copyNs;
    std::printf("move + re-sort + crossfades: %.0f ns, frame copy: %.0f ns, ratio %.3f (goal <= 10)\n",
                oursNs / static_cast<double>(runs), copyNs / static_cast<double>(runs), oursNs / copyNs);
}
BENCHMARK(MoveAmongThousandBesideFrameCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
