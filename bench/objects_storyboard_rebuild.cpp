// The multi-line storyboard's rebuild before a paint with 500 slides (the list walked beside the
// first track, each slide's record compared field by field with its object) beside a plain walk
// over the same objects comparing the same seven fields with records kept in an array (goal:
// within 1.5).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "objects/StoryboardItems.h"
#include "objects/StoryboardPanel.h"

#include <afxwin.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSlides = 500;

void StoryboardRebuild(benchmark::State& state) {
    BenchArrangement arrangement(2);
    ProjektInfo* a = arrangement.project;
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    // The sample is a local shared by all 500 objects. The high starting count keeps it far from
    // zero even if each of them gives up a use.
    video.si_Users = 1 << 20;
    SampleInfo* track = modelwalk::FirstTrack(a);
    for (int i = 0; i < kSlides; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        o->ple_Sample = &video;
        // Objects follow each other without gaps, 1000 long: number 3 runs from 3000 to 4000.
        o->ple_StartZeit = i * 1000;
        o->ple_EndZeit = o->ple_TempEndZeit = (i + 1) * 1000;
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "Clip %d", i);
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    }
    RegisterWOXTLCModule();
    CMultiLineStoryBoard::RegisterTemplate();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
    auto* panel = new CMultiLineStoryBoard(IDD_FOTO_OVERVIEW, &parent, a);
    panel->CreateModeless(IDD_FOTO_OVERVIEW, &parent);
    // The peer's records are filled before the timing. As the objects do not change afterwards,
    // its walk only compares, which matches a rebuild that finds nothing new. The array has room
    // for 500 records, so the track must hold no more than the objects added above.
    std::vector<tOverviewItem> kept(kSlides);
    int index = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        FillOverviewItem(&kept[size_t(index++)], o);
    long differ = 0;
    const InterleavedTimes times = TimeInterleaved(
        state, [&] { panel->RebuildList(); },
        [&] {
            size_t i = 0;
            // The index advances even for an object that is skipped below, because the records
            // were filled for all objects in the same order.
            for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o), ++i) {
                if (!IsStoryboardObject(o))
                    continue;
                tOverviewItem fresh;
                FillOverviewItem(&fresh, o);
                // A differing record is replaced as well as counted, so one change would be
                // counted once and not again in later repetitions.
                if (!SameOverviewItem(kept[i], fresh)) {
                    kept[i] = fresh;
                    ++differ;
                }
            }
        },
        50);
    benchmark::DoNotOptimize(differ);
    const double ratio = times.peerMs > 0 ? times.oursMs / times.peerMs : 0;
    state.counters["ratio"] = ratio;
    std::printf("rebuild of %d slides / plain walk over the same seven fields: %.2f (goal within 1.5)\n", kSlides,
                ratio);
    // The window goes before its C++ object, and the panel before its parent. The objects are
    // freed last, when no panel is left to refer to them.
    panel->DestroyWindow();
    delete panel;
    parent.DestroyWindow();
    while (PlayListEntry* o = modelwalk::FirstObject(track)) {
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
        FreePlayListEntry(o);
    }
}

} // namespace

BENCHMARK(StoryboardRebuild)->Iterations(5);
BENCHMARK_MAIN();
