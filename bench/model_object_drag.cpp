// One mouse-move step of a plain drag of 1,000 selected objects over 16 tracks (the limit pass,
// the apply pass, the re-insertion into the tracks and the crossfades of the finishing), beside
// one copy of a 1920 x 1080 frame of 4 bytes per pixel (memcpy) in the same run. The steps go
// right and left in turn, and every other one a track down and up, so the arrangement stays as
// built. DragBesideFrameCopy applies the deltas directly; MouseStepBesideFrameCopy sends the
// mouse moves of a gesture started by a click on one of the objects (the row under the point,
// the neighbour snapping, the application, the redraw requests and the feedback).
//
// Counters: ns_per_step (ours), memcpy_ns (the peer), ratio = ours / peer (goal: at most 5).
#include "BenchArrangement.h"

#include "model/ArrangerMouse.h"

#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "model/TrackViews.h"
#include "model/Tracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjects = 1000;
constexpr int kSteps = 16;
constexpr size_t kFrameBytes = size_t{1920} * 1080 * 4;

// The 1,000 selected clips over the first 16 tracks of a.
void FillTracks(ProjektInfo* a, SampleInfo& media) {
    media.si_Flags = SI_MEMORY;
    media.si_Channels = 1;
    media.si_Size = int64_t{48000} * 3600;
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> length(4800, 19200);
    int32_t starts[kTracks] = {};
    SampleInfo* tracks[kTracks] = {};
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int i = 0; i < kTracks; ++i, t = modelwalk::NextTrack(t))
        tracks[i] = t;
    for (int i = 0; i < kObjects; ++i) {
        const int track = i % kTracks;
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        const int32_t l = length(random);
        o->ple_Sample = LockSample(&media);
        o->ple_StartZeit = starts[track] + 48000;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + l;
        o->ple_EndSample = o->ple_OrigEndSample = l;
        o->ple_Flags |= PLE_SELECTED | PLE_MOVED;
        InsertObjectSorted(o, tracks[track], true);
        // Every other clip overlaps the next by 25 ms: crossfades to fit.
        starts[track] = o->ple_EndZeit - 48000 - ((i / kTracks) % 2 ? 1200 : 0);
    }
    UpdateTrackCrossfades(a, false);
}

struct Timing {
    double oursNs = 0, copyNs = 0;
    int64_t runs = 0;
};

// Eight frame copies after the steps of one run, the mean of each kept.
void CopyFrames(Timing& timing, std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const auto t2 = std::chrono::steady_clock::now();
    timing.copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / 8.0;
    ++timing.runs;
}

void Report(benchmark::State& state, const Timing& timing, const char* what) {
    const double ours = timing.oursNs / static_cast<double>(timing.runs);
    const double copy = timing.copyNs / static_cast<double>(timing.runs);
    state.counters["ns_per_step"] = ours;
    state.counters["memcpy_ns"] = copy;
    state.counters["ratio"] = ours / copy;
    std::printf(
        "%s of %d objects over %d tracks: one step %.0f ns, frame copy %.0f ns, ratio %.3f (goal <= 5)\n",
        what, kObjects, kTracks, ours, copy, ours / copy);
}

void DragBesideFrameCopy(benchmark::State& state) {
    BenchArrangement bench(kTracks + 1); // a free track below for the steps down
    ProjektInfo* a = bench.project;
    if (!a) {
        state.SkipWithError("no arrangement");
        return;
    }
    SampleInfo media{};
    FillTracks(a, media);

    std::vector<uint8_t> from(kFrameBytes, 0x5a), to(kFrameBytes);
    Timing timing;
    for (auto _ : state) {
        ClearMoveState();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s) {
            int32_t d = (s % 2) ? -960 : 960;
            int32_t dt = (s % 4) == 1 ? 1 : (s % 4) == 3 ? -1 : 0;
            ApplyObjectDrag(a, a, &d, &dt, nullptr, 0, 0);
            benchmark::DoNotOptimize(d);
        }
        const auto t1 = std::chrono::steady_clock::now();
        timing.oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps;
        CopyFrames(timing, from, to);
    }
    Report(state, timing, "plain drag");
}
BENCHMARK(DragBesideFrameCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

// Rows of 20 pixels over 2,000 pixels: one pixel is 1,000 samples.
constexpr int32_t kRowHeightPx = 20;
constexpr int32_t kRowWidthPx = 2000;
constexpr int32_t kShownSize = 2000000;

void MouseStepBesideFrameCopy(benchmark::State& state) {
    BenchArrangement bench(kTracks + 1);
    ProjektInfo* a = bench.project;
    if (!a) {
        state.SkipWithError("no arrangement");
        return;
    }
    SampleInfo media{};
    FillTracks(a, media);
    a->pi_Size = kShownSize;
    a->pi_ViewCount = 1;
    a->pi_CurrentView = 0;
    a->pi_ViewFirstTrack[0] = 0;
    a->pi_ViewLastTrack[0] = kTracks + 1;
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
        TrackViewState& v = t->si_TrackViews[0];
        v.tvs_X = 0;
        v.tvs_Y = index * kRowHeightPx;
        v.tvs_Width = kRowWidthPx;
        v.tvs_Height = kRowHeightPx;
        v.tvs_Start = 0;
        v.tvs_End = kShownSize;
        v.tvs_IsCurrent = 1;
    }
    // The click: the middle of the first clip of the first track.
    PlayListEntry* first = modelwalk::FirstObject(modelwalk::FirstTrack(a));
    if (!first) {
        state.SkipWithError("no clip");
        return;
    }
    const int32_t x = (first->ple_StartZeit + first->ple_EndZeit) / 2 / (kShownSize / kRowWidthPx);
    const int32_t y = kRowHeightPx / 2;
    ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);

    std::vector<uint8_t> from(kFrameBytes, 0x5a), to(kFrameBytes);
    Timing timing;
    int64_t moved = 0; // steps that changed the clicked clip's place: the drag is real
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s) {
            // Right and back, every other step one row down and back.
            const int32_t dx = (s % 2) ? 0 : 1;
            const int32_t dy = (s % 4) == 0 ? kRowHeightPx : 0;
            const int32_t before = first->ple_StartZeit;
            ArrangerMouseMove(a, x + dx, y + dy, 0, 0, 0);
            moved += first->ple_StartZeit != before;
        }
        const auto t1 = std::chrono::steady_clock::now();
        timing.oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps;
        CopyFrames(timing, from, to);
    }
    CancelArrangerGesture(a);
    state.counters["moved_steps"] = static_cast<double>(moved);
    Report(state, timing, "mouse step of a plain drag");
}
BENCHMARK(MouseStepBesideFrameCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
