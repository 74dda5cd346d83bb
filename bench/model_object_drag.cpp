// The drag step among many objects: one selected clip dragged 960 samples right and back through
// ApplyObjectDrag (the limit pass, the apply pass, the re-insertion and the crossfades of the
// finishing), after the gesture was prepared as a click in the arranger prepares it, in a movie of
// N clips over 16 tracks where every other neighbour overlaps (crossfades). N = 100,000 beside
// N = 1,000, the runs of both taken in turn in one process: a step should cost the same in both
// (goal: the median of 100,000 within 5 times the median of 1,000).
//
// The same through the program's mouse handling (the press, the moves of one pixel of 960
// samples, the release), without snapping and with it (then the moves go further out and back,
// and the clip snaps to the edges on the way): the two mouse lines.
//
// The last two lines: one mouse-move step of a plain drag of 1,000 selected objects over
// 16 tracks, beside one copy of a 1920 x 1080 frame of 4 bytes per pixel (memcpy) in the same run.
// The steps go right and left in turn, and every other one a track down and up, so the arrangement
// stays as built. DragBesideFrameCopy applies the deltas directly; MouseStepBesideFrameCopy sends
// the mouse moves of a gesture started by a click on one of the objects (the row under the point,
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

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Rows of 20 pixels over 2,000 pixels: one pixel is 1,000 samples.
constexpr int32_t kRowHeightPx = 20;
constexpr int32_t kRowWidthPx = 2000;
constexpr int32_t kShownSize = 2000000;

// n clips over the first 16 tracks of a, none selected; every other clip of a track overlaps the
// next by 25 ms. The clip in the middle of the first track is returned.
PlayListEntry* FillMovie(ProjektInfo* a, SampleInfo& media, int n) {
    media.si_Flags = SI_MEMORY;
    media.si_Channels = 1;
    media.si_Size = int64_t{48000} * 3600;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> length(4800, 19200);
    int32_t starts[kTracks] = {};
    SampleInfo* tracks[kTracks] = {};
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int i = 0; i < kTracks; ++i, t = modelwalk::NextTrack(t))
        tracks[i] = t;
    PlayListEntry* middle = nullptr;
    for (int i = 0; i < n; ++i) {
        const int track = i % kTracks;
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        const int32_t l = length(random);
        o->ple_Sample = LockSample(&media);
        o->ple_StartZeit = starts[track] + 48000;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + l;
        o->ple_EndSample = o->ple_OrigEndSample = l;
        InsertObjectSorted(o, tracks[track], true);
        if (track == 0 && i / kTracks == n / kTracks / 2)
            middle = o;
        starts[track] = o->ple_EndZeit - 48000 - ((i / kTracks) % 2 ? 1200 : 0);
    }
    UpdateTrackCrossfades(a, false);
    return middle;
}

struct DragMovie {
    std::unique_ptr<BenchArrangement> bench;
    SampleInfo media{};
    PlayListEntry* dragged = nullptr;
    int objects = 0;
};

// A failing run says why and exits non-zero, leaving no folder behind.
[[noreturn]] void Fail(DragMovie& small, DragMovie& large, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    large.bench.reset();
    small.bench.reset();
    std::exit(1);
}

bool MakeDragMovie(DragMovie& m, int n) {
    m.bench = std::make_unique<BenchArrangement>(kTracks + 1);
    m.objects = n;
    if (!m.bench->project)
        return false;
    m.dragged = FillMovie(m.bench->project, m.media, n);
    return m.dragged != nullptr;
}

// One run: the click's preparation, then kSteps steps of 960 samples right and back; the mean
// step in ns, or a negative value when a step did not move the clip.
double DragRun(DragMovie& m) {
    ProjektInfo* a = m.bench->project;
    PlayListEntry* o = m.dragged;
    ClearMoveState();
    o->ple_Flags |= PLE_SELECTED;
    PrepareDrag(a, o, o->ple_StartZeit, 0, 0);
    bool moved = true;
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kSteps; ++s) {
        const int32_t before = o->ple_StartZeit;
        int32_t d = (s % 2) ? -960 : 960;
        int32_t dt = 0;
        ApplyObjectDrag(a, a, &d, &dt, o, 0, 0);
        moved = moved && o->ple_StartZeit - before == ((s % 2) ? -960 : 960);
    }
    const auto t1 = std::chrono::steady_clock::now();
    ClearMoveState();
    o->ple_Flags &= ~(PLE_SELECTED | PLE_MOVED);
    return moved ? std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps : -1.0;
}

void DragAmongManyObjects(benchmark::State& state) {
    DragMovie small, large;
    if (!MakeDragMovie(small, 1000) || !MakeDragMovie(large, 100000)) {
        Fail(small, large, "drag 100k/1k: the movies could not be made");
    }
    std::vector<double> smallNs, largeNs;
    int round = 0;
    for (auto _ : state) {
        // Taking turns at going first.
        DragMovie* order[2] = {&small, &large};
        if (round++ % 2)
            std::swap(order[0], order[1]);
        for (DragMovie* m : order) {
            const double ns = DragRun(*m);
            if (ns < 0) {
                Fail(small, large,
                     m == &small ? "drag 100k/1k: a step among 1,000 objects did not move the clip"
                                 : "drag 100k/1k: a step among 100,000 objects did not move the clip");
            }
            (m == &small ? smallNs : largeNs).push_back(ns);
        }
    }
    const double s = Median(smallNs), l = Median(largeNs);
    state.counters["ns_per_step_1k"] = s;
    state.counters["ns_per_step_100k"] = l;
    state.counters["ratio"] = l / s;
    std::printf(
        "drag 100k/1k: %.2fx (goal 5x); one step among 1,000 objects %.0f ns, among 100,000 %.0f ns\n", l / s,
        s, l);
}
BENCHMARK(DragAmongManyObjects)->Unit(benchmark::kMillisecond)->Iterations(9);

// The rows of every track shown from first over 2,000 pixels of 960 samples, without snapping (a
// move of 960 samples would snap back to the neighbours' edges) or with it.
constexpr int32_t kSamplesPerPixel = 960;
// With snapping the mouse goes this far out and back: the clip snaps to edges on the way.
constexpr int32_t kSnappingReachPx = 12;

void ShowRows(ProjektInfo* a, int32_t first, bool snapping) {
    a->pi_RasterOn = snapping ? 1 : 0;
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
        v.tvs_Start = first;
        v.tvs_End = first + kSamplesPerPixel * kRowWidthPx;
        v.tvs_IsCurrent = 1;
    }
}

// The same through the mouse: a click in the middle of the clip, then kSteps moves of one pixel
// right and back (960 samples), then the release. The mean move in ns, negative when the clip did
// not follow. With snapping the moves go kSnappingReachPx pixels out and back and the clip must
// have moved on some of them.
double MouseDragRun(DragMovie& m, bool snapping) {
    ProjektInfo* a = m.bench->project;
    PlayListEntry* o = m.dragged;
    const TrackViewState& row = modelwalk::FirstTrack(a)->si_TrackViews[0];
    const int32_t x = static_cast<int32_t>((int64_t{o->ple_StartZeit} + o->ple_EndZeit) / 2 - row.tvs_Start) /
                      kSamplesPerPixel;
    const int32_t y = kRowHeightPx / 2;
    const int32_t before = o->ple_StartZeit;
    ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
    bool followed = true, movedOnce = false;
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < kSteps; ++s) {
        const int32_t at = o->ple_StartZeit;
        ArrangerMouseMove(a, x + ((s % 2) ? 0 : snapping ? kSnappingReachPx : 1), y, 0, 0, 0);
        followed = followed && o->ple_StartZeit - at == ((s % 2) ? -kSamplesPerPixel : kSamplesPerPixel);
        movedOnce = movedOnce || o->ple_StartZeit != at;
    }
    const auto t1 = std::chrono::steady_clock::now();
    CancelArrangerGesture(a);
    const bool moved = snapping ? movedOnce : followed && o->ple_StartZeit == before;
    return moved ? std::chrono::duration<double, std::nano>(t1 - t0).count() / kSteps : -1.0;
}

void MouseDragAmongManyObjects(benchmark::State& state, bool snapping) {
    const char* what = snapping ? "mouse drag with snapping 100k/1k" : "mouse drag 100k/1k";
    DragMovie small, large;
    if (!MakeDragMovie(small, 1000) || !MakeDragMovie(large, 100000)) {
        Fail(small, large, "mouse drag 100k/1k: the movies could not be made");
    }
    for (DragMovie* m : {&small, &large})
        ShowRows(m->bench->project, m->dragged->ple_StartZeit - kSamplesPerPixel * kRowWidthPx / 2, snapping);
    std::vector<double> smallNs, largeNs;
    int round = 0;
    for (auto _ : state) {
        DragMovie* order[2] = {&small, &large};
        if (round++ % 2)
            std::swap(order[0], order[1]);
        for (DragMovie* m : order) {
            const double ns = MouseDragRun(*m, snapping);
            if (ns < 0) {
                std::fprintf(stderr, "%s: ", what);
                Fail(small, large,
                     m == &small ? "the clip among 1,000 objects did not follow"
                                 : "the clip among 100,000 objects did not follow");
            }
            (m == &small ? smallNs : largeNs).push_back(ns);
        }
    }
    const double s = Median(smallNs), l = Median(largeNs);
    state.counters["ns_per_move_1k"] = s;
    state.counters["ns_per_move_100k"] = l;
    state.counters["ratio"] = l / s;
    std::printf("%s: %.2fx (goal 5x); one mouse move among 1,000 objects %.0f ns, among 100,000 %.0f ns\n",
                what, l / s, s, l);
}
BENCHMARK_CAPTURE(MouseDragAmongManyObjects, plain, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(MouseDragAmongManyObjects, snapping, true)->Unit(benchmark::kMillisecond)->Iterations(9);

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
