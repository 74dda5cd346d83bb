// Select all and delete on a movie of 10,000 objects: the two commands posted to a command window
// whose document runs them through its command map (the update gate, the handler, the object
// editing's table and the after-edit steps), beside the same model calls made directly
// (SelectAllObjects, DeleteObjectsByMode with mode 1, UpdateArrangementLength). Each round fills
// the movie again outside the timed part; ours and the peer take turns at going first.
// Counters: ours_ms, peer_ms (medians of the rounds), ratio = ours / peer (goal: at most 1.2).
// Profiled (perf), the commands' own cost beyond the model calls is their gates: the update entry
// of each command and the delete's own condition each gather every condition fact, three walks of
// all objects apiece (the current object, the object at the cursor, the object count).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "DocumentCommandRoute.h"

#include "model/ArrangementLength.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/ObjectOperations.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kObjects = 10000;
constexpr UINT kSelectAll = 33058;
constexpr UINT kDelete = 33120;

// kObjects objects spread over the tracks, one second each with a gap, none selected.
void Fill(ProjektInfo* p) {
    const int tracks = static_cast<int>(p->pi_SampleInfoList.count);
    int i = 0;
    for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int n = 0; n < kObjects / tracks; ++n, ++i) {
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            if (!o)
                return;
            o->ple_StartZeit = n * 48000;
            o->ple_EndZeit = o->ple_TempEndZeit = n * 48000 + 40000;
            ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        }
    p->pi_Size = (kObjects / tracks) * 48000;
}

// The commands as a menu or key posts them, then the queue worked off as the message loop does.
void PostedCommands(HWND window) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kSelectAll, 1), 0);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kDelete, 1), 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void DirectCalls(ProjektInfo* p) {
    SelectAllObjects(p);
    DeleteObjectsByMode(p, 1);
    UpdateArrangementLength(p, 0, 1, 1);
}

double TimedMs(ProjektInfo* p, bool posted, HWND window) {
    Fill(p);
    const auto t0 = std::chrono::steady_clock::now();
    if (posted)
        PostedCommands(window);
    else
        DirectCalls(p);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void SelectAllAndDeleteBesideModelCalls(benchmark::State& state) {
    BenchArrangement bench(8);
    ProjektInfo* p = bench.project;
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterObjectServices();
    DocumentCommandRoute route;
    if (!p || !route.Create(p)) {
        state.SkipWithError("no movie or no command window");
        UnregisterObjectServices();
        return;
    }
    // A first posted pair: the once-only logs of absent neighbours are written outside the rounds.
    TimedMs(p, true, route.Window());
    std::vector<double> ours, peer;
    bool emptied = true;
    auto side = [&](bool posted) {
        (posted ? ours : peer).push_back(TimedMs(p, posted, route.Window()));
        emptied = emptied && CountArrangementObjects(p) == 0;
    };
    AlternateRounds(
        state, [&] { side(true); }, [&] { side(false); });
    route.Close();
    UnregisterObjectServices();
    if (!emptied)
        state.SkipWithError("a round left objects behind");
    const double o = Median(ours), q = Median(peer);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = q;
    state.counters["ratio"] = q > 0 ? o / q : 0.0;
    std::printf("select all and delete of %d objects: posted commands %.2f ms, model calls %.2f ms, ratio %.3f "
                "(goal <= 1.2)\n",
                kObjects, o, q, q > 0 ? o / q : 0.0);
}

} // namespace

BENCHMARK(SelectAllAndDeleteBesideModelCalls)->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
