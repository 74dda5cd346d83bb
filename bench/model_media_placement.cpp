// Placing one object into a movie of 16 tracks x 2,000 objects (a wave project placed at the end
// of a track, as the central import does it) beside one undo push of that movie, the step that
// follows every edit. Goal: the placement is no slower than the push (ratio at most 1).
//
// Counters: place_us and undo_push_us per step, ratio = place / push. Each step is undone again
// (untimed), so every step sees the same movie.
#include "BenchArrangement.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/UndoHistory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 2000;
constexpr uint32_t kFlags = IMPORT_NO_REDRAW | IMPORT_NO_SCROLL | IMPORT_NO_RESOLUTION | IMPORT_KEEP_TRACK;

struct Movie : BenchArrangement {
    ProjektInfo* wave = nullptr;
    Movie() : BenchArrangement(kTracks) {
        if (!project)
            return;
        int t = 0;
        for (SampleInfo* track = modelwalk::FirstTrack(project); track;
             track = modelwalk::NextTrack(track), ++t)
            for (int i = 0; i < kObjectsPerTrack; ++i) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    return;
                o->ple_StartZeit = i * 4800 + t * 7;
                o->ple_EndZeit = o->ple_StartZeit + 4000;
                o->ple_TempEndZeit = o->ple_EndZeit;
                o->ple_EndSample = 4000;
                ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node,
                            &track->si_PlayListEntryList.count, 0);
            }
        project->pi_Size = kObjectsPerTrack * 4800;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "clip.RAP";
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = 4000;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        wave = NewProjekt(&d, NP_NO_SUBSAMPLES);
        // The movie keeps one object of it, so the history never closes it as unused.
        if (wave)
            PlaceMediaProjectIntoArrangement(wave, kTracks - 1, 0x7FFFFFFF, project, 0, 0, kFlags);
    }
    ~Movie() {
        if (project)
            DeleteProjekt(project);
        project = nullptr;
        if (wave && IsOpenSampleProjekt(wave))
            DeleteProjekt(wave);
    }
};

void BM_PlaceBesideUndoPush(benchmark::State& state) {
    Movie movie;
    ProjektInfo* a = movie.project;
    if (!a || !movie.wave) {
        state.SkipWithError("no movie");
        return;
    }
    // The history at its limit, as in a movie being edited: each push drops the oldest step.
    for (int i = 0; i < GetUndoLimit() + 1; ++i)
        PushUndoProjekt(a);
    // The step the undo goes back to.
    PushUndoProjekt(a);
    using Clock = std::chrono::steady_clock;
    Clock::duration place{}, push{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PlayListEntry* o = PlaceMediaProjectIntoArrangement(movie.wave, 3, 0x7FFFFFFF, a, 0, 0, kFlags);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PushUndoProjekt(a));
        const auto t2 = Clock::now();
        place += t1 - t0;
        push += t2 - t1;
        if (!o) {
            state.SkipWithError("not placed");
            break;
        }
        // Back to the movie before the placement: the object goes as the history frees it.
        UndoProjekt(a);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double placeUs = std::chrono::duration<double, std::micro>(place).count() / n;
    const double pushUs = std::chrono::duration<double, std::micro>(push).count() / n;
    state.counters["place_us"] = placeUs;
    state.counters["undo_push_us"] = pushUs;
    state.counters["ratio"] = pushUs > 0 ? placeUs / pushUs : 0;
    DeleteAllUndoProjekts(a);
}
BENCHMARK(BM_PlaceBesideUndoPush)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
