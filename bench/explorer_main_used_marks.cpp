// The used-file marks of a 5,000-line list beside ten shown arrangements of 500 objects each
// (half of the lines used), beside what the work comes down to: a hash set of the objects' paths
// made and each line's path looked up in it, with the paths already in hand.
#include "SideBySide.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "audio/samples/SbGlobals.h"
#include "core/IniFileReaderNames.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The counts hang together: kArrangements * kObjects is 5,000, the same as kLines, so the loop
// that fills objectPaths can use its own index on linePaths. If that product grows past kLines,
// the index runs off the end of linePaths.
constexpr int kLines = 5000, kArrangements = 10, kObjects = 500;

void BM_UsedMarksBesideHashSetLookUp(benchmark::State& state) {
    // The process id in the folder's name keeps two runs at the same time from filling and
    // deleting each other's files.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("explorer_used_marks_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    std::vector<std::string> linePaths, objectPaths;
    for (int i = 0; i < kLines; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip%04d.avi", i);
        linePaths.push_back((root / name).string());
        std::fclose(std::fopen(linePaths.back().c_str(), "wb"));
    }
    // Every other line's file is used; the other half of the objects use files elsewhere.
    for (int i = 0; i < kArrangements * kObjects; ++i)
        objectPaths.push_back(i % 2 == 0 ? linePaths[static_cast<size_t>(i)]
                                         : "/elsewhere/Film" + std::to_string(i) + ".AVI");

    InitSampleBase();
    // Every arrangement's pi_View gets the address of this one local, so it has to stay alive
    // until the arrangements are deleted at the end.
    int view = 0;
    std::vector<ProjektInfo*> arrangements;
    for (int a = 0; a < kArrangements; ++a) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = "Bench.OVQ";
        d.pd_Folder = root.c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        p->pi_View = &view;
        auto* track = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        for (int o = 0; o < kObjects; ++o) {
            PlayListEntry* e = CreatePlayListEntry("bench", __LINE__, 0);
            // Objects lie end to end without overlap: o = 3 covers 3000 to 4000 and o = 4 starts
            // at 4000.
            e->ple_StartZeit = o * 1000;
            e->ple_EndZeit = e->ple_TempEndZeit = o * 1000 + 1000;
            // Arrangement a takes its own run of 500 paths: a = 2, o = 10 reads objectPaths[1010],
            // an even index and so the path of clip1010.avi. snprintf cuts a path that is longer
            // than the field and still ends it with a zero.
            std::snprintf(e->ple_SourceFileName, sizeof e->ple_SourceFileName, "%s",
                          objectPaths[static_cast<size_t>(a * kObjects + o)].c_str());
            ListAddTail(&track->si_PlayListEntryList.list, &e->ple_Node, &track->si_PlayListEntryList.count, 0);
        }
        arrangements.push_back(p);
    }

    CExplorerConfigZeza config;
    CWnd owner;
    if (!owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr)) {
        state.SkipWithError("no window for the list");
        return;
    }
    {
        // The inner block ends the list's life before its owner window is destroyed and while
        // config, whose address it holds, still exists.
        CWOXExplorerWoxtlcFileList list(&config);
        if (!list.Create(RECT{0, 0, 600, 400}, &owner, 101)) {
            state.SkipWithError("the list could not be made");
            return;
        }
        list.SetViewMode(kViewDetails);
        list.SetExplorerListFolder("fs::" + root.string() + "/");
        int marked = 0;
        const InterleavedTimes t = TimeInterleaved(
            state, [&] { config.RefreshUsedMarks(); },
            [&] {
                // The set is made anew in each run, so its cost is part of the time. Lowering both
                // the stored and the looked-up paths makes the match ignore ASCII case; 2,500 of
                // the 5,000 lines are found.
                std::unordered_set<std::string> used;
                for (const std::string& p : objectPaths)
                    used.insert(iniReader::LowerAscii(p));
                int found = 0;
                for (const std::string& p : linePaths)
                    found += static_cast<int>(used.count(iniReader::LowerAscii(p)));
                benchmark::DoNotOptimize(found);
            },
            5);
        // The marks are counted after the timing, so the walk costs neither side anything. The
        // cast passes over items that are not file entries.
        for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
            if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item))
                marked += (line->GetLineFlags() & kLineUsedInProject) ? 1 : 0;
        state.counters["lines"] = list.GetItemCount();
        state.counters["marked"] = marked;
        state.counters["ours_ms"] = t.oursMs;
        state.counters["hashset_ms"] = t.peerMs;
        state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
        std::printf("used marks of %d lines (%d marked) %.3f ms beside a hash-set look-up %.3f ms: %.2f\n",
                    list.GetItemCount(), marked, t.oursMs, t.peerMs, t.peerMs > 0 ? t.oursMs / t.peerMs : 0);
        list.DestroyWindow();
    }
    owner.DestroyWindow();
    // The arrangements are deleted while the sample base still stands, the reverse of the order in
    // which they were set up.
    for (ProjektInfo* p : arrangements)
        DeleteProjekt(p);
    FreeSampleBase();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_UsedMarksBesideHashSetLookUp)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
