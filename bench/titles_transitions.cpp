// The transitions' hot paths beside plain peers in the same run:
// - CTransitionFilesList::Load of 40 folders of 50 files beside a FindFirstFile walk of the same
//   folders collecting the same names (goal: at most 1.5 times);
// - BuildTransitionMenu of 500 transitions beside 500 plain InsertMenu calls (goal: 2 times), the
//   folders unchanged since the last menu;
// - the first menu after a file was made and removed beside the transitions, beside the cached
//   menu (goal: 2 times); the first menu after a change it shows is printed beside it;
// - AdaptCutsToBeatsWith on 500 cuts and 10,000 markers beside sorting the markers (goal: 3
//   times).
// The summary prints each ratio = ours / peer.
#include "BenchFolder.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"

#include <win32/messagebox.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Empty until MakeFolders has run, then the temporary folder with a closing slash, so paths are
// made by plain appending. The load and menu benchmarks share it.
std::string g_root;
// Each benchmark leaves its times here and main prints them once all have run.
InterleavedTimes g_load, g_menu, g_beats;
double g_menuAfterChangeMs = 0, g_menuAfterShownChangeMs = 0;

// Called by each benchmark that needs files, so any one of them can be run alone through the
// benchmark filter; later calls return at once.
void MakeFolders() {
    if (!g_root.empty())
        return;
    g_root = benchsupport::MakeTempFolder("titles_transitions", "/tmp/bench-transitions.XXXXXX") + "/";
    // 40 x 50 gives the 2000 files that both sides of BM_LoadFileLists must count.
    for (int f = 0; f < 40; ++f) {
        const std::string folder = g_root + "Plugins/group" + std::to_string(f) + "/";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 50; ++i)
            std::ofstream(folder + "mask" + std::to_string(i) + ".avi") << "x";
    }
    // Kept beside Plugins, not below it, so that the 500 menu files never enter the count of 2000.
    // The 3dSeries folder starts empty and gets its file only in BM_BuildMenu.
    const std::string menu = g_root + "Menu/";
    std::filesystem::create_directories(menu + "3dSeries");
    for (int i = 0; i < 500; ++i)
        std::ofstream(menu + "cube" + std::to_string(i) + ".avi") << "x";
}

// One static record serves as the sample of all photos. The benchmarks clear ple_Sample before
// DeleteProjekt so that deleting the objects cannot reach it.
SampleInfo g_picture{};

ProjektInfo* NewBenchArrangement(const char* name) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = 48000;
    d.pd_FileName = name;
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    if (!a)
        benchsupport::Fail("titles_transitions", "no arrangement");
    a->pi_FrameRate = 25.0;
    return a;
}

// Photos of two seconds one after the other on the first track.
std::vector<PlayListEntry*> Photos(ProjektInfo* a, int count) {
    g_picture.si_Flags = SI_PICTURE;
    std::vector<PlayListEntry*> out;
    SampleInfo* track = modelwalk::FirstTrack(a);
    for (int i = 0; i < count; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        o->ple_Sample = &g_picture;
        // At 48000 samples a second photo 1 runs from 96000 to 192000, so the first cut lies at
        // 96000. The 501 photos end at 48,096,000, well within 32 bits.
        o->ple_StartZeit = i * 96000;
        o->ple_EndZeit = o->ple_TempEndZeit = (i + 1) * 96000;
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
        out.push_back(o);
    }
    return out;
}

// The peer: the folders walked with FindFirstFile, the matching names kept.
std::vector<std::string> WalkFolders(const std::string& root) {
    // Two passes: the folder names are collected and that search closed, then each folder is
    // searched once per mask. Only one level is walked.
    std::vector<std::string> out, folders;
    WIN32_FIND_DATAA d{};
    HANDLE h = FindFirstFileA((root + "*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Leaves out "." and "..", and with them any other folder whose name starts with a
            // dot.
            if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && d.cFileName[0] != '.')
                folders.emplace_back(d.cFileName);
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    for (const std::string& f : folders)
        for (const char* mask : {"*.avi", "*.woxv"}) {
            HANDLE g = FindFirstFileA((root + f + "/" + mask).c_str(), &d);
            // A mask without a match ends here. This happens for *.woxv in each folder, since
            // MakeFolders writes only .avi files.
            if (g == INVALID_HANDLE_VALUE)
                continue;
            do {
                if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    out.push_back(root + f + "/" + d.cFileName);
            } while (FindNextFileA(g, &d));
            FindClose(g);
        }
    return out;
}

void BM_LoadFileLists(benchmark::State& state) {
    MakeFolders();
    // The second folder is never created, so the 2000 files can come only from Plugins.
    transitions::OverrideTransitionFolders(g_root + "Plugins/", g_root + "none/");
    g_load = TimeInterleaved(
        state,
        [] {
            // A new list object on each call, as the peer also collects its names from nothing.
            CAlphaFilesList list;
            list.Load();
            if (list.Count() != 2000)
                benchsupport::Fail("titles_transitions", "the list did not take the 2000 files");
            benchmark::DoNotOptimize(list.Count());
        },
        [] {
            const std::vector<std::string> names = WalkFolders(g_root + "Plugins/");
            if (names.size() != 2000)
                benchsupport::Fail("titles_transitions", "the walk did not find the 2000 files");
            benchmark::DoNotOptimize(names.size());
        },
        5);
}

void BM_BuildMenu(benchmark::State& state) {
    MakeFolders();
    transitions::OverrideTransitionFolders(g_root + "Menu/", g_root + "Menu/3dSeries/");
    // The folders have just been pointed elsewhere, so the lists are dropped before the first menu
    // is built.
    transitions::ClearTransitionFileLists();
    // Both sides start from these four entries, at positions 0 to 3 with the separator last, so
    // their cost is the same in both times.
    const auto fixed = [] {
        HMENU m = CreatePopupMenu();
        AppendMenuA(m, MF_STRING, 50000, "Coupure (pas de fondu)");
        AppendMenuA(m, MF_STRING, 50001, "Fondu croisé");
        AppendMenuA(m, MF_STRING, 50002, "Fondu noir");
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        return m;
    };
    // The menu of a cut between two photos.
    ProjektInfo* a = NewBenchArrangement("Menu.OVQ");
    // clips[1] is the photo after the cut at 96000; the menus are built for it.
    const std::vector<PlayListEntry*> clips = Photos(a, 2);
    g_menu = TimeInterleaved(
        state,
        [&] {
            HMENU m = fixed();
            transitions::BuildTransitionMenu(m, 987, clips[1], true);
            if (GetMenuItemCount(m) < 500)
                benchsupport::Fail("titles_transitions", "the menu did not take the 500 transitions");
            DestroyMenu(m);
        },
        [&] {
            HMENU m = fixed();
            for (int i = 0; i < 500; ++i) {
                const std::string name = "Cube" + std::to_string(i);
                // Position 3 is the separator's, so the names go in before it and push it down:
                // Cube0 lands at 3, Cube499 at 502 and the separator ends at 503. The ids run from
                // 50003 to 50502.
                InsertMenuA(m, static_cast<UINT>(3 + i), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(50003 + i),
                            name.c_str());
            }
            DestroyMenu(m);
        },
        20);
    // The first menu after something changed below the folders reads them again.
    double changed = 0;
    constexpr int kChanges = 20;
    // The file is made and removed before the clock starts, and the fixed entries are added before
    // it too, so only BuildTransitionMenu is timed. The folder ends up with the same files as
    // before, but it has been written to.
    for (int i = 0; i < kChanges; ++i) {
        const std::string touched = g_root + "Menu/changed.tmp";
        std::ofstream(touched) << "x";
        std::remove(touched.c_str());
        HMENU m = fixed();
        const auto start = std::chrono::steady_clock::now();
        transitions::BuildTransitionMenu(m, 987, clips[1], true);
        changed += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        DestroyMenu(m);
    }
    g_menuAfterChangeMs = changed / kChanges;
    // And after a change the menu shows: a transition file added, then removed again.
    double shown = 0;
    for (int i = 0; i < kChanges; ++i) {
        // Even turns create added0.S3D and odd turns remove it, so half of the menus are built
        // with the file and half without. kChanges has to stay even for the folder to end as it
        // began.
        const std::string added = g_root + "Menu/3dSeries/added" + std::to_string(i % 2) + ".S3D";
        if (i % 2 == 0)
            std::ofstream(added) << "x";
        else
            std::remove((g_root + "Menu/3dSeries/added0.S3D").c_str());
        HMENU m = fixed();
        const auto start = std::chrono::steady_clock::now();
        transitions::BuildTransitionMenu(m, 987, clips[1], true);
        shown += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        DestroyMenu(m);
    }
    g_menuAfterShownChangeMs = shown / kChanges;
    for (PlayListEntry* o : clips)
        o->ple_Sample = nullptr;
    DeleteProjekt(a);
}

void BM_CutsToBeats(benchmark::State& state) {
    ProjektInfo* a = NewBenchArrangement("Bench.OVQ");
    // 501 photos in a row have 500 cuts between them.
    const std::vector<PlayListEntry*> clips = Photos(a, 501);
    // Puts the photos back on their two-second grid. It runs inside the timed call, because each
    // AdaptCutsToBeatsWith has to start from the same cuts and not from those the last call left.
    const auto place = [&] {
        for (int i = 0; i < 501; ++i) {
            clips[size_t(i)]->ple_StartZeit = i * 96000;
            clips[size_t(i)]->ple_EndZeit = clips[size_t(i)]->ple_TempEndZeit = (i + 1) * 96000;
        }
    };
    // The fixed seed gives the same markers on each run, so the times of two runs can be compared.
    std::mt19937 random(7);
    std::vector<transitions::BeatMarker> markers;
    // One marker in four gets 0x20, so 2500 of them, and the other 7500 get 0x01. The positions
    // stay below 48,096,000, the end of the last photo.
    for (int i = 0; i < 10000; ++i)
        markers.push_back({i % 4 == 0 ? 0x20u : 0x01u, static_cast<int32_t>(random() % (501 * 96000))});
    // Sorted once outside the clock: our side is handed ordered markers, while the peer's sort is
    // what gets timed.
    std::vector<transitions::BeatMarker> sorted = markers;
    std::sort(sorted.begin(), sorted.end(),
              [](const transitions::BeatMarker& x, const transitions::BeatMarker& y) { return x.position < y.position; });
    g_beats = TimeInterleaved(
        state,
        [&] {
            place();
            benchmark::DoNotOptimize(transitions::AdaptCutsToBeatsWith(a, sorted));
        },
        [&] {
            // A fresh copy on each call, since sorting the same vector again would find it already
            // in order.
            std::vector<transitions::BeatMarker> copy = markers;
            std::sort(copy.begin(), copy.end(), [](const transitions::BeatMarker& x, const transitions::BeatMarker& y) {
                return x.position < y.position;
            });
            benchmark::DoNotOptimize(copy.data());
        },
        5);
    for (PlayListEntry* o : clips)
        o->ple_Sample = nullptr;
    DeleteProjekt(a);
}

BENCHMARK(BM_LoadFileLists)->Iterations(10);
BENCHMARK(BM_BuildMenu)->Iterations(10);
BENCHMARK(BM_CutsToBeats)->Iterations(10);

// Prints nothing without a peer time, which also keeps the division valid. The goal is only shown
// beside the ratio; missing it does not fail the run.
void Print(const char* what, const char* peer, const InterleavedTimes& t, double goal) {
    if (t.peerMs > 0)
        std::printf("%s: ours %.3f ms, %s %.3f ms, ratio %.2f (goal <= %.1f)\n", what, t.oursMs, peer, t.peerMs,
                    t.oursMs / t.peerMs, goal);
}

} // namespace

int main(int argc, char** argv) {
    // Must come first, as the next line writes through SampleBase and the benchmarks create
    // objects on it.
    InitSampleBase();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    // Any question is answered with its default, so the run does not wait for a user.
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Print("CTransitionFilesList::Load of 40 x 50 files", "FindFirstFile walk", g_load, 1.5);
    Print("BuildTransitionMenu of 500 transitions", "500 InsertMenu calls", g_menu, 2.0);
    // The cached menu's time is the divisor of both lines below, so they are left out when that
    // benchmark did not run.
    if (g_menu.oursMs > 0) {
        std::printf(
            "transition menu right after the transitions folder changed / the cached menu (%.3f ms beside "
            "%.3f ms): %.2fx (goal 2x)\n",
            g_menuAfterChangeMs, g_menu.oursMs, g_menuAfterChangeMs / g_menu.oursMs);
        std::printf(
            "  after a change the menu shows (a 3D series file added or removed: read again): %.3f ms, "
            "%.2fx the cached menu (no goal)\n",
            g_menuAfterShownChangeMs, g_menuAfterShownChangeMs / g_menu.oursMs);
    }
    Print("AdaptCutsToBeats on 500 cuts, 10,000 markers", "sorting the markers", g_beats, 3.0);
    benchmark::Shutdown();
    // The file lists are released while the sample base still exists.
    transitions::ClearTransitionFileLists();
    FreeSampleBase();
    return 0;
}
