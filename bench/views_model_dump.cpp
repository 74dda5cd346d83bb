// The model dump's tree of an arrangement of 1,000 objects (every object with its lines) beside
// inserting as many items straight into a tree view, shaped alike (an item per object holding as
// many children as the dump gives it), with texts made beforehand. Prints the ratio (target: at
// most 2).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ModelDumpDialog.h"

#include <afxcmn.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kTracks = 4;
InterleavedTimes g_times;
UINT g_items = 0;

struct Model {
    BenchArrangement arrangement{kTracks};
    Model() {
        ProjektInfo* a = arrangement.project;
        int n = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (int i = 0; i < kObjects / kTracks; ++i, ++n) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                o->ple_StartZeit = i * 48000;
                o->ple_EndZeit = o->ple_StartZeit + 40000;
                std::snprintf(o->ple_Name, sizeof o->ple_Name, "Objet %d", n);
                ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
            }
        SetCurrentArrangement(a);
    }
};

void BM_ModelDump(benchmark::State& state) {
    Model model;
    CWOX_DebugDialog::SetDebugIniPath((model.arrangement.folder + "/woxdbgdlg.ini").c_str());
    ShowObjectsListDialog(model.arrangement.project);
    CVIPObjectsListDialog* d = GetObjectsListDialog();
    if (!d) {
        state.SkipWithError("the window did not open");
        return;
    }
    d->FillTree();
    g_items = d->Tree().GetCount();
    // The peer's tree beside ours, in the same window, with the same number of items: one per
    // object holding the same share of lines, and the rest under one item of their own.
    CTreeCtrl peer;
    CRect rect;
    d->Tree().GetWindowRect(&rect);
    d->ScreenToClient(&rect);
    peer.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, rect, d, 4711);
    const UINT perObject = (g_items - 1) / kObjects;
    std::vector<std::string> texts(g_items);
    for (UINT i = 0; i < g_items; ++i)
        texts[i] = "PLE 0x0000000000000000 ple_StartZeit 0x00000000 000000000 00:00:00:00 " + std::to_string(i);
    auto direct = [&] {
        peer.DeleteAllItems();
        UINT made = 0;
        HTREEITEM root = peer.InsertItem(texts[made++].c_str());
        for (int o = 0; o < kObjects; ++o) {
            HTREEITEM parent = peer.InsertItem(texts[made++].c_str(), root);
            for (UINT k = 1; k < perObject && made < g_items; ++k)
                peer.InsertItem(texts[made++].c_str(), parent);
        }
        HTREEITEM rest = made < g_items ? peer.InsertItem(texts[made++].c_str(), root) : nullptr;
        while (made < g_items)
            peer.InsertItem(texts[made++].c_str(), rest);
    };
    g_times = TimeInterleaved(state, [&] { d->FillTree(); }, direct, 3);
    if (peer.GetCount() != g_items)
        state.SkipWithError("the peer's tree has another size");
    peer.DestroyWindow();
    d->DestroyWindow();
    CWOX_DebugDialog::SetDebugIniPath(nullptr);
    state.SetLabel(std::to_string(g_items) + " items");
}
BENCHMARK(BM_ModelDump)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_times.peerMs > 0)
        std::printf("model dump of %d objects (%u items): %.2f ms beside inserting them directly %.2f ms, ratio "
                    "%.2f (target: at most 2)\n",
                    kObjects, g_items, g_times.oursMs, g_times.peerMs, g_times.oursMs / g_times.peerMs);
    return 0;
}
