// Dropping 100 WAVE files on an arrangement (the list expanded and settled, then each file
// inserted after the one before, one undo step) beside 100 direct LoadFileIntoArrangement calls
// placing the same files the same way. Both start from an empty arrangement each round. Prints the
// ratio (target: at most 1.1).
#include "BenchFolder.h"
#include "BenchWave.h"
#include "SideBySide.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/FileImport.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "views/FileDrop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both timed sides share one Setup, which holds the folder and the list of written files. Each
// round makes its own arrangement with NewMovie, places the files on track 1 from position 48000
// and hands the arrangement to Close, so creation and teardown count in both times. The result
// stays in g_times, which main reads once the benchmarks have run.
constexpr int kFiles = 100;

struct Setup {
    Setup() {
        InitSampleBase();
        RegisterProjectLoaderServices();
        // The trailing slash matters: file names are appended to this string directly.
        folder = benchsupport::MakeTempFolder("views_drop_files", "/tmp/views_drop_files.XXXXXX") + "/";
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0);
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "clip%03d.wav", i);
            paths.push_back(folder + name);
            // Every file gets its own length argument, from 4800 for clip000 to 4800 + 97 * 99 =
            // 14403 for clip099.
            if (!WriteSilentWave(paths.back(), 4800 + 97 * static_cast<uint32_t>(i)))
                benchsupport::Fail("views_drop_files", "cannot write the WAVE files");
        }
    }
    ProjektInfo* NewMovie() const {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
        SetCurrentArrangement(a);
        return a;
    }
    // Clears the current arrangement before deleting it, then deletes whatever projects are still
    // listed, so nothing piles up from round to round. The loop ends only because DeleteProjekt
    // takes the project off the list.
    static void Close(ProjektInfo* a) {
        SetCurrentArrangement(nullptr);
        DeleteProjekt(a);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
    }
    std::string folder;
    std::vector<std::string> paths;
};

Setup& Bench() {
    static Setup s;
    return s;
}

void DropAll() {
    ProjektInfo* a = Bench().NewMovie();
    views::TDropPlace place;
    place.arrangement = a;
    place.track = 1;
    place.position = 48000;
    const views::TDropOutcome out = views::DropFilesAt(Bench().paths, place);
    // The object count can equal kFiles only because the arrangement started empty.
    if (out.inserted != kFiles || CountArrangementObjects(a) != kFiles)
        benchsupport::Fail("views_drop_files", "the drop did not insert every file");
    Setup::Close(a);
}

void LoadEach() {
    ProjektInfo* a = Bench().NewMovie();
    int32_t position = 48000;
    for (const std::string& p : Bench().paths) {
        PlayListEntry* o =
            LoadFileIntoArrangement(p.c_str(), p.c_str(), 1, position, a, 2, 1, 0, 0x20001020u, -1);
        if (!o)
            benchsupport::Fail("views_drop_files", "a direct load made no object");
        // The next file starts where this object ends, so positions follow the loaded lengths.
        position = o->ple_EndZeit;
    }
    // Pushed once after the loop; inside it the peer would pay for 100 undo steps against the
    // drop's one.
    PushUndoProjekt(a);
    Setup::Close(a);
}

InterleavedTimes g_times;

void BM_DropBesideDirectLoads(benchmark::State& state) {
    // Builds the Setup now, so that writing the files stays out of the first timed round.
    Bench();
    g_times = TimeInterleaved(state, DropAll, LoadEach, 1);
    state.counters["drop_ms"] = g_times.oursMs;
    state.counters["direct_ms"] = g_times.peerMs;
    state.counters["ratio"] = g_times.peerMs > 0 ? g_times.oursMs / g_times.peerMs : 0;
}
BENCHMARK(BM_DropBesideDirectLoads)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Still zero when a filter argument left the benchmark out; then there is no ratio to print.
    if (g_times.peerMs > 0)
        std::printf("dropping %d WAVE files: %.2f ms beside %.2f ms of direct loads, ratio %.2f (target: at most 1.1)\n",
                    kFiles, g_times.oursMs, g_times.peerMs, g_times.oursMs / g_times.peerMs);
    benchmark::Shutdown();
    return 0;
}
