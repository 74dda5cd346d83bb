// The arranger's drawing at 1920 x 900: 8 tracks, 200 objects (every other one a sound object
// over an overview of its hour of sound, the others video objects, whose tiles the frame cache
// would give and which this benchmark leaves to the frame-cache benchmarks: their bodies are
// drawn plain on both sides).
// - the complete redraw beside the same fills, frames, column lines and text made directly into
//   a memory DC (target: at most 2x);
// - the quick redraw beside one BitBlt of the track area (target: at most 1.5x);
// - a Ctrl+wheel step (the zoom and the quick redraw it asks for) beside half a 16.7 ms frame.
// Prints what it measured and the ratios.
#include "BenchArrangement.h"
#include "BenchStereoSample.h"
#include "DibSurface.h"
#include "SideBySide.h"
#include "audio/samples/SbGlobals.h"
#include "model/ArrangerRows.h"
#include "model/PlayListEntryPool.h"
#include "model/TrackQueries.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerView.h"
#include "views/ArrangerWheel.h"
#include "views/WaveformColumns.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 900, kTracks = 8, kObjects = 200;
constexpr int64_t kFrames = 3600LL * 48000;
constexpr int32_t kObjectLength = 10 * 48000; // ten seconds, back to back

struct Scene {
    Scene() : movie(kTracks), surface(kWidth, kHeight), pictureSurface(kWidth, kHeight) {
        // The sound: its first overview level in memory (peaks of a slow swell).
        std::vector<int16_t> peaks(static_cast<size_t>(kFrames / 128 * 2));
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = static_cast<int16_t>(16000 + 15000 * std::sin(static_cast<double>(i) * 1e-3));
        InitStereo16Records(sound);
        sound.si_Flags = SI_HARDDISK | SI_STEREO;
        sound.si_Size = kFrames * 2;
        InitStereo16Records(level);
        level.si_Flags = SI_MEMORY | SI_STEREO;
        AppendMemoryBlocks(level, static_cast<int64_t>(peaks.size()), peaks.data());
        sound.si_SubSample = &level;
        InitStereo16Records(video);
        video.si_Flags = SI_VIDEO;
        // Held by their objects (and by this scene, which frees them itself).
        sound.si_Users = video.si_Users = kObjects + 1;
        ProjektInfo* a = movie.project;
        int index = 0;
        for (int i = 0; i < kObjects; ++i) {
            SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
            for (int t = 0; t < i % kTracks && track; ++t)
                track = CountedListNext(track);
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            const int32_t slot = i / kTracks;
            o->ple_StartZeit = slot * kObjectLength;
            o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + kObjectLength - 4800;
            o->ple_StartSample = slot * kObjectLength;
            o->ple_Sample = (index++ % 2) ? &video : &sound;
            o->ple_Volume = 50000;
            std::snprintf(o->ple_Name, sizeof o->ple_Name, "Objet %d", i);
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
        }
        a->pi_Size = (kObjects / kTracks) * kObjectLength;
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            a->pi_ViewFirstTrack[v] = 0;
            a->pi_ViewLastTrack[v] = kTracks;
        }
        for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        {
            t->si_TrackViews[0].tvs_Start = 0;
            t->si_TrackViews[0].tvs_End = a->pi_Size;
        }
        views::LayoutArrangerViews(a, RECT{0, 0, kWidth, kHeight});
    }
    BenchArrangement movie;
    SampleInfo sound, level, video;
    // The drawing and the picture the quick redraw's peer copies from.
    DibSurface surface, pictureSurface;
    HDC dc = surface.dc, picture = pictureSurface.dc;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The peer of the complete redraw: for each shown object the body fill, its frame, a volume
// line, the name, and for sound one vertical line a pixel column from the same overview's peaks,
// drawn straight into the memory DC with brushes and pens made once.
void PlainDrawing(Scene& s) {
    ProjektInfo* a = s.movie.project;
    HDC dc = s.dc;
    HBRUSH background = CreateSolidBrush(RGB(64, 64, 72)), row = CreateSolidBrush(RGB(200, 200, 208));
    HBRUSH body = CreateSolidBrush(RGB(112, 160, 224)), frame = CreateSolidBrush(RGB(0, 0, 0));
    HPEN wave = CreatePen(PS_SOLID, 1, RGB(24, 48, 112)), volume = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, background);
    std::vector<views::WaveColumn> columns;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        const TrackViewState& r = t->si_TrackViews[0];
        const RECT area{r.tvs_X, r.tvs_Y, r.tvs_X + r.tvs_Width, r.tvs_Y + r.tvs_Height};
        FillRect(dc, &area, row);
        const double perPixel = double(r.tvs_End - r.tvs_Start) / r.tvs_Width;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            const int left = r.tvs_X + int((o->ple_StartZeit - r.tvs_Start) / perPixel);
            const int right = r.tvs_X + int((o->ple_EndZeit - r.tvs_Start) / perPixel);
            const RECT box{left, area.top, right, area.bottom};
            FillRect(dc, &box, body);
            if (o->ple_Sample == &s.sound) {
                views::ReadWaveColumns(&s.sound, o->ple_StartSample, perPixel, right - left - 2, columns);
                SelectObject(dc, wave);
                const int mid = (area.top + area.bottom) / 2, half = (area.bottom - area.top - 2) / 2;
                for (int i = 0; i < right - left - 2; ++i) {
                    MoveToEx(dc, left + 1 + i, mid - int(columns[size_t(i)].high * half), nullptr);
                    LineTo(dc, left + 1 + i, mid - int(columns[size_t(i)].low * half) + 1);
                }
            }
            FrameRect(dc, &box, frame);
            SelectObject(dc, volume);
            MoveToEx(dc, left + 1, area.top + 4, nullptr);
            LineTo(dc, right - 1, area.top + 4);
            RECT text{left + 3, area.top + 1, right - 2, area.top + 14};
            DrawTextA(dc, o->ple_Name, -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    DeleteObject(background);
    DeleteObject(row);
    DeleteObject(body);
    DeleteObject(frame);
    DeleteObject(wave);
    DeleteObject(volume);
}

InterleavedTimes g_complete, g_fast;
double g_wheelMs = 0;

void BM_CompleteRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    g_complete = TimeInterleaved(
        state, [&] { views::PaintViews(s.dc, s.movie.project, true); }, [&] { PlainDrawing(s); }, 3);
}
BENCHMARK(BM_CompleteRedraw)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FastRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    g_fast = TimeInterleaved(
        state, [&] { views::PaintViews(s.dc, s.movie.project, false); },
        [&] { BitBlt(s.dc, 0, 0, kWidth, kHeight, s.picture, 0, 0, SRCCOPY); }, 5);
}
BENCHMARK(BM_FastRedraw)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CtrlWheelStep(benchmark::State& state) {
    Scene& s = TheScene();
    ProjektInfo* a = s.movie.project;
    int step = 0;
    std::vector<double> times;
    Timed(state, times, [&] {
        // In and out in turn, so the span stays where it was.
        views::ApplyArrangerWheel(a, (step++ % 2) ? -120 : 120, MK_CONTROL);
        views::PaintViews(s.dc, a, false);
    });
    g_wheelMs = Median(times) * 1000.0;
}
BENCHMARK(BM_CtrlWheelStep)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_complete.peerMs > 0)
        std::printf("complete redraw, 8 tracks and 200 objects at 1920x900: %.3f ms beside the direct drawing's "
                    "%.3f ms, ratio %.2f (target: at most 2)\n",
                    g_complete.oursMs, g_complete.peerMs, g_complete.oursMs / g_complete.peerMs);
    if (g_fast.peerMs > 0)
        std::printf("quick redraw: %.3f ms beside one BitBlt of the track area's %.3f ms, ratio %.2f (target: at "
                    "most 1.5)\n",
                    g_fast.oursMs, g_fast.peerMs, g_fast.oursMs / g_fast.peerMs);
    std::printf("a Ctrl+wheel step with its quick redraw: %.3f ms (target: at most 8.35 ms, half a frame)\n",
                g_wheelMs);
    return 0;
}
