// One idle update pass of the movie document: every id of its command map asked for its item
// state through the map (the first update entry found, its gates and condition), beside a plain
// loop that calls the condition evaluators directly, one numbered condition per id with the facts
// it reads gathered (the cost of a pass in which every entry asked a condition).
// Counters: pass_us (ours), peer_us (the plain loop), ratio = ours / peer (goal: at most 2), and
// frame_share = pass / 16.7 ms (goal: at most 0.25).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "views/DocCommandConditions.h"
#include "views/DocCommands.h"

#include <afxwin.h>

#include <cstdio>
#include <vector>

namespace {

class CountingUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override { enabled += on ? 1 : 0; }
    void SetCheck(int check = 1) override { checked += check; }
    int enabled = 0;
    int checked = 0;
};

// Objects on every track so that the conditions find a current object and count them.
void Fill(ProjektInfo* p, int perTrack) {
    for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int i = 0; i < perTrack; ++i) {
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            if (!o)
                return;
            o->ple_StartZeit = i * 48000;
            o->ple_EndZeit = o->ple_TempEndZeit = i * 48000 + 40000;
            o->ple_Flags = i == 0 ? PLE_SELECTED : 0;
            ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        }
    p->pi_Size = perTrack * 48000;
}

void UpdatePassBesideConditions(benchmark::State& state) {
    BenchArrangement bench(8);
    ProjektInfo* p = bench.project;
    Fill(p, static_cast<int>(state.range(0)));
    const std::vector<UINT> ids = DocCommandIds();
    int sink = 0;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            CountingUI ui;
            for (UINT id : ids)
                UpdateDocCommand(p, &ui, id);
            sink += ui.enabled + ui.checked;
        },
        [&] {
            // Each condition gathers only the facts it reads, as the update entries' evaluators do.
            for (size_t i = 0; i < ids.size(); ++i) {
                const int n = static_cast<int>(DOC_CONDITION_FIRST + i % DOC_CONDITION_LAST);
                sink += DocConditionHolds(n, GatherDocConditionFacts(p, DocConditionFactGroups(n)));
            }
        },
        20);
    benchmark::DoNotOptimize(sink);
    state.counters["pass_us"] = t.oursMs * 1000.0;
    state.counters["peer_us"] = t.peerMs * 1000.0;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0;
    state.counters["frame_share"] = t.oursMs / 16.7;
    std::printf("%zu ids, %d objects a track: update pass %.1f us, conditions alone %.1f us, ratio %.2f "
                "(goal <= 2), %.3f of a frame (goal <= 0.25)\n",
                ids.size(), static_cast<int>(state.range(0)), t.oursMs * 1000.0, t.peerMs * 1000.0,
                t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0, t.oursMs / 16.7);
}

} // namespace

BENCHMARK(UpdatePassBesideConditions)->Arg(10)->Arg(200)->Iterations(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
