// Creating one object (numbered, linked to the end of a track) in an open arrangement that
// already holds 1,000, 8,000 or 64,000 objects, outside any numbering batch: the cost of a new
// object at 64k objects beside the cost at 1k in the same run.
//
// Counters: ns_per_object for each size; the 64k run prints ratio_64k_1k (goal: at most 2).
#include "BenchArrangement.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int kCreated = 256; // objects made and freed again per iteration

struct Arrangement : BenchArrangement {
    std::vector<SampleInfo*> tracks;

    explicit Arrangement(int objects) : BenchArrangement(kTracks) {
        if (!project)
            return;
        for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
            tracks.push_back(t);
        CObjectNumberBatch numbering; // the fixture itself is made quickly
        for (int i = 0; i < objects; ++i)
            if (!Add(i))
                return;
    }
    PlayListEntry* Add(int i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        if (!o)
            return nullptr;
        SampleInfo* t = tracks[static_cast<size_t>(i) % tracks.size()];
        o->ple_StartZeit = (i / kTracks) * 4800;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + 4000;
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }
};

std::map<int64_t, double>& NsPerObject() {
    static std::map<int64_t, double> ns;
    return ns;
}

void BM_CreateObject(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Arrangement arr(objects);
    if (!arr.project || arr.tracks.empty()) {
        state.SkipWithError("no arrangement");
        return;
    }
    std::vector<PlayListEntry*> made(kCreated);
    double ns = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCreated; ++i)
            made[static_cast<size_t>(i)] = arr.Add(objects + i);
        const auto t1 = std::chrono::steady_clock::now();
        ns += std::chrono::duration<double, std::nano>(t1 - t0).count() / kCreated;
        state.PauseTiming();
        for (int i = 0; i < kCreated; ++i) {
            if (PlayListEntry* o = made[static_cast<size_t>(i)]) {
                SampleInfo* t = arr.tracks[static_cast<size_t>(objects + i) % arr.tracks.size()];
                ListRemove(&o->ple_Node, &t->si_PlayListEntryList.count, 0);
                FreePlayListEntry(o);
            }
        }
        state.ResumeTiming();
    }
    const double perObject = ns / static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = perObject;
    NsPerObject()[objects] = perObject;
    const auto& all = NsPerObject();
    if (objects == 65536 && all.count(1024)) {
        const double ratio = perObject / all.at(1024);
        state.counters["ratio_64k_1k"] = ratio;
        std::printf(
            "create one object: %.0f ns at 1k objects, %.0f ns at 64k, ratio_64k_1k %.2f (goal <= 2)\n",
            all.at(1024), perObject, ratio);
    }
}
// Fixed iterations: one run per size, so that the ratio is printed once.
BENCHMARK(BM_CreateObject)
    ->Arg(1024)
    ->Arg(8192)
    ->Arg(65536)
    ->ArgName("objects")
    ->Iterations(64)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
