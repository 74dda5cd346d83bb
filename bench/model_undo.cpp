// Pushing one undo step of an arrangement of 16 tracks x 1,000 objects and undoing it, beside
// the least a copy can cost: copying the same object records into a flat array (the peer, in the
// same run).
//
// Runs with and without an object listener registered (argument 1 / 0): every object the undo
// frees is announced to the listeners with the project that held it, so the listened run shows
// what that announcement costs.
//
// Counters: ns_per_object (push + undo, ours), copy_ns_per_object (the peer),
// bytes_per_object (memory one step holds, per object), ten_step_ratio (memory of ten steps
// over the arrangement's own; goal below 12). Each is measured from what the model held before the
// run built its arrangement, so repeated runs in one process give the same figures.
#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "BenchArrangement.h"
#include "core/ProgramListeners.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 1000;
constexpr int kObjects = kTracks * kObjectsPerTrack;

struct Arrangement : BenchArrangement {
    Arrangement() : BenchArrangement(kTracks) {
        if (!project)
            return;
        int t = 0;
        for (auto* track = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); track;
             track = CountedListNext(track), ++t) {
            for (int i = 0; i < kObjectsPerTrack; ++i) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    return;
                o->ple_StartZeit = i * 4800 + t * 7;
                o->ple_EndZeit = o->ple_StartZeit + 4000;
                o->ple_TempEndZeit = o->ple_EndZeit;
                ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node,
                            &track->si_PlayListEntryList.count, 0);
            }
        }
        project->pi_Size = kObjectsPerTrack * 4800;
    }
};

// Counts the freed-object events and those that named no project.
struct FreedObjectCounter : IObjectListener {
    int64_t freed = 0;
    int64_t withoutProject = 0;
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry*,
                       intptr_t) override {
        if (event != PE_OBJECT_FREED)
            return;
        ++freed;
        if (!arrangement)
            ++withoutProject;
    }
};

// Bytes held by the model: the typed allocator outside the pool chunks, plus the pool records
// handed out.
int64_t ModelBytes() {
    int64_t bytes = GetMemoryTypeBytesTotal() - GetMemoryTypeBytes(MEMTYPE_POOL_CHUNK);
    for (int32_t slot = 0; slot < POOL_SLOT_COUNT; ++slot) {
        const int32_t size = GetPoolElementSize(slot);
        if (size > 0)
            bytes += static_cast<int64_t>(GetPoolChunkCount(slot)) * POOL_REFILL_COUNT * size -
                     static_cast<int64_t>(GetPoolFreeCount(slot)) * size;
    }
    return bytes;
}

void BM_PushAndUndo(benchmark::State& state) {
    // The counters are program-wide and this function runs several times in one process: every
    // figure is a difference from what was held before this run built its arrangement.
    const int64_t before = ModelBytes();
    Arrangement arr;
    ProjektInfo* a = arr.project;
    if (!a) {
        state.SkipWithError("no arrangement");
        return;
    }
    // The arrangement's own memory: everything the model holds with an empty history.
    const int64_t own = ModelBytes() - before;
    const int64_t built = ModelBytes();
    PushUndoProjekt(a);
    const int64_t oneStep = ModelBytes() - built;
    for (int i = 1; i < 10; ++i)
        PushUndoProjekt(a);
    const int64_t tenSteps = ModelBytes() - built;
    DeleteAllUndoProjekts(a);
    PushUndoProjekt(a);

    FreedObjectCounter listener;
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    if (state.range(0) && accu)
        accu->AddObjectListener(&listener);
    for (auto _ : state) {
        PushUndoProjekt(a);
        benchmark::DoNotOptimize(UndoProjekt(a));
    }
    if (state.range(0) && accu) {
        accu->RemoveObjectListener(&listener);
        state.counters["freed_events_per_iteration"] =
            static_cast<double>(listener.freed) /
            static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["freed_without_project"] = static_cast<double>(listener.withoutProject);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_object"] = static_cast<double>(oneStep) / kObjects;
    state.counters["own_bytes_per_object"] = static_cast<double>(own) / kObjects;
    state.counters["ten_step_ratio"] = static_cast<double>(tenSteps) / static_cast<double>(own);
    DeleteAllUndoProjekts(a);
}

// The peer: the object records copied into one flat array, the least any snapshot can do.
void BM_FlatCopy(benchmark::State& state) {
    Arrangement arr;
    ProjektInfo* a = arr.project;
    if (!a) {
        state.SkipWithError("no arrangement");
        return;
    }
    std::vector<PlayListEntry> copy(kObjects);
    for (auto _ : state) {
        size_t n = 0;
        for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
            for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                std::memcpy(static_cast<void*>(&copy[n++]), o, sizeof(PlayListEntry));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["copy_ns_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PushAndUndo)->Arg(0)->Arg(1)->ArgName("listeners")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
