// Moving one object among 1,000, 10,000 and 100,000 clips of a track, beside one copy of a
// 1920 x 1080 frame of 4 bytes per pixel (memcpy) in the same run. Two ways: a step of the
// program's drag (ApplyObjectDrag within a gesture that PrepareDrag started on the selected
// object: limits, move, re-insertion, transitions and crossfades), and the plain full update
// (taken out, put back from the track's start, every crossfade of the arrangement recomputed).
//
// Counters: ns_per_move (ours), memcpy_ns (the peer), ratio = ours / peer (goal: at most 10);
// the 100k runs print ratio_100k_1k, a move among 100k objects over one among 1k (goal of the
// drag step: at most 5).
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMoves = 64;
constexpr size_t kFrameBytes = size_t{1920} * 1080 * 4;

struct Arrangement {
    ProjektInfo* project = nullptr;
    SampleInfo* track = nullptr;
    SampleInfo media{};
    std::vector<PlayListEntry*> objects;
};

// Clips of 0.1 to 0.4 seconds at 48 kHz, every other one overlapping the next by 25 ms; moves of
// about 4 to 80 clips.
Arrangement& Build(int objects) {
    static std::map<int, std::unique_ptr<Arrangement>> built;
    std::unique_ptr<Arrangement>& slot = built[objects];
    if (slot)
        return *slot;
    slot = std::make_unique<Arrangement>();
    Arrangement& a = *slot;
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
    std::uniform_int_distribution<int32_t> length(4800, 19200); // 100k of them fit in 32 bits
    int32_t start = 0;
    for (int i = 0; i < objects; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        const int32_t l = length(random);
        o->ple_Sample = &a.media;
        o->ple_StartZeit = start;
        o->ple_EndZeit = start + l;
        o->ple_EndSample = o->ple_OrigEndSample = l;
        InsertObjectSorted(o, t, true);
        a.objects.push_back(o);
        start += (i % 2) ? l - 1200 : l;
    }
    UpdateTrackCrossfades(p, false);
    a.project = p;
    a.track = t;
    return a;
}

// One move of the full update: the object leaves its place, goes elsewhere in start order,
// every crossfade follows.
void MoveOne(Arrangement& a, PlayListEntry* o, int32_t delta) {
    TCountedList& list = a.track->si_PlayListEntryList;
    ListRemove(&o->ple_Node, &list.count, 0);
    o->ple_StartZeit += delta;
    o->ple_EndZeit += delta;
    InsertObjectSorted(o, a.track, false);
    UpdateTrackCrossfades(a.project, false);
}

// A drag gesture on o: started (not timed), then the step there and the step back, timed.
double DragThereAndBack(Arrangement& a, PlayListEntry* o, int32_t delta) {
    o->ple_Flags |= PLE_SELECTED;
    ClearMoveState();
    PrepareDrag(a.project, o, o->ple_StartZeit, 0, 0);
    const auto t0 = std::chrono::steady_clock::now();
    int32_t d = delta, dt = 0;
    ApplyObjectDrag(a.project, a.project, &d, &dt, o, 0, 0);
    int32_t back = -d;
    dt = 0;
    ApplyObjectDrag(a.project, a.project, &back, &dt, o, 0, 0);
    const auto t1 = std::chrono::steady_clock::now();
    ClearMoveState();
    o->ple_Flags &= ~(PLE_SELECTED | PLE_MOVED);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

std::map<std::pair<bool, int>, double>& NsPerMove() {
    static std::map<std::pair<bool, int>, double> ns;
    return ns;
}

void MoveBesideFrameCopy(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const bool drag = state.range(1) != 0;
    Arrangement& a = Build(objects);
    std::vector<uint8_t> from(kFrameBytes, 0x5a), to(kFrameBytes);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, objects - 1);
    std::uniform_int_distribution<int32_t> shift(50000, 1000000);
    std::vector<std::pair<PlayListEntry*, int32_t>> moves;
    for (int i = 0; i < kMoves; ++i)
        moves.emplace_back(a.objects[pick(random)], shift(random));

    double oursNs = 0, copyNs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // Each object goes there and back again: the arrangement stays as built.
        double ns = 0;
        if (drag) {
            for (auto& [o, d] : moves)
                ns += DragThereAndBack(a, o, d);
        } else {
            const auto t0 = std::chrono::steady_clock::now();
            for (auto& [o, d] : moves) {
                MoveOne(a, o, d);
                MoveOne(a, o, -d);
            }
            ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        }
        oursNs += ns / (2.0 * kMoves);
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = std::chrono::steady_clock::now();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / 8.0;
        ++runs;
    }
    state.counters["ns_per_move"] = oursNs / static_cast<double>(runs);
    state.counters["memcpy_ns"] = copyNs / static_cast<double>(runs);
    state.counters["ratio"] = oursNs / copyNs;
    const double perMove = oursNs / static_cast<double>(runs);
    NsPerMove()[{drag, objects}] = perMove;
    std::printf(
        "%s, %d objects: move + re-sort + crossfades %.0f ns, frame copy %.0f ns, ratio %.3f (goal <= 10)\n",
        drag ? "drag step" : "full", objects, perMove, copyNs / static_cast<double>(runs), oursNs / copyNs);
    if (objects == 100000 && NsPerMove().count({drag, 1000})) {
        const double scale = perMove / NsPerMove().at({drag, 1000});
        state.counters["ratio_100k_1k"] = scale;
        std::printf("%s: a move among 100k objects over one among 1k, ratio_100k_1k %.2f (goal <= 5)\n",
                    drag ? "drag step" : "full", scale);
    }
}
BENCHMARK(MoveBesideFrameCopy)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"objects", "drag"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
