// The arranger's drawing at 1920 x 900: 8 tracks, 200 objects (every other one a sound object
// over an overview of its hour of sound, the others video objects, whose tiles the frame cache
// would give and which this benchmark leaves to the frame-cache benchmarks: their bodies are
// drawn plain on both sides).
// - the complete redraw beside cairo making the same fills, frames, column lines and text
//   straight into an image over the same pixels (target: at most 2x);
// - the quick redraw beside pixman copying the track area's pixels once (target: at most 1.5x):
//   after a complete redraw nothing changed, so every row and the ruler show their kept pictures
//   again, the way all rows but the one a drag changes do;
// - the quick redraw after one object moved by a few pixels beside one BitBlt of the rectangle the
//   move changed (the object's old and new places in its row) (goal: at most 1.5x);
// - a Ctrl+wheel step (the zoom and the quick redraw it asks for) beside half a 16.7 ms frame.
// Prints what it measured and the ratios.
#include "BenchArrangement.h"
#include "BenchStereoSample.h"
#include "DibSurface.h"
#include "PixmanPeer.h"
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
#include <cairo.h>
#include <pixman.h>

#include <chrono>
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
    DibPixmanSurface surface, pictureSurface;
    HDC dc = surface.dc, picture = pictureSurface.dc;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The peer of the complete redraw: cairo drawing, for each shown object, the body fill, its
// frame, a volume line, the name, and for sound one vertical line a pixel column from the same
// overview's peaks, into an image over the same pixels, without antialiasing (as the arranger
// draws), on a context made once.
struct CairoDrawing {
    explicit CairoDrawing(DibSurface& d)
        : surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(d.bits), CAIRO_FORMAT_RGB24,
                                                      kWidth, kHeight, kWidth * 4)),
          cr(cairo_create(surface)) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1.0);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11.0);
    }
    ~CairoDrawing() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoDrawing(const CairoDrawing&) = delete;
    CairoDrawing& operator=(const CairoDrawing&) = delete;
    void Fill(int l, int t, int r, int b, double red, double green, double blue) {
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_rectangle(cr, l, t, r - l, b - t);
        cairo_fill(cr);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

void PlainDrawing(Scene& s, CairoDrawing& c) {
    ProjektInfo* a = s.movie.project;
    cairo_t* cr = c.cr;
    c.Fill(0, 0, kWidth, kHeight, 64 / 255.0, 64 / 255.0, 72 / 255.0);
    std::vector<views::WaveColumn> columns;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        const TrackViewState& r = t->si_TrackViews[0];
        const int top = r.tvs_Y, bottom = r.tvs_Y + r.tvs_Height;
        c.Fill(r.tvs_X, top, r.tvs_X + r.tvs_Width, bottom, 200 / 255.0, 200 / 255.0, 208 / 255.0);
        const double perPixel = double(r.tvs_End - r.tvs_Start) / r.tvs_Width;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            const int left = r.tvs_X + int((o->ple_StartZeit - r.tvs_Start) / perPixel);
            const int right = r.tvs_X + int((o->ple_EndZeit - r.tvs_Start) / perPixel);
            c.Fill(left, top, right, bottom, 112 / 255.0, 160 / 255.0, 224 / 255.0);
            if (o->ple_Sample == &s.sound) {
                views::ReadWaveColumns(&s.sound, o->ple_StartSample, perPixel, right - left - 2, columns);
                const int mid = (top + bottom) / 2, half = (bottom - top - 2) / 2;
                for (int i = 0; i < right - left - 2; ++i) {
                    const double x = left + 1 + i + 0.5;
                    cairo_move_to(cr, x, mid - int(columns[size_t(i)].high * half));
                    cairo_line_to(cr, x, mid - int(columns[size_t(i)].low * half) + 1);
                }
                cairo_set_source_rgb(cr, 24 / 255.0, 48 / 255.0, 112 / 255.0);
                cairo_stroke(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_move_to(cr, left + 1, top + 4.5);
            cairo_line_to(cr, right - 1, top + 4.5);
            cairo_stroke(cr);
            // The name, cut at the object's right end.
            cairo_save(cr);
            cairo_rectangle(cr, left + 3, top + 1, right - left - 5, 13);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, left + 3, top + 11);
            cairo_show_text(cr, o->ple_Name);
            cairo_restore(cr);
        }
    }
    cairo_surface_flush(c.surface);
}

InterleavedTimes g_complete, g_fast;
double g_moveOursMs = 0, g_movePeerMs = 0, g_moveRowsMs = 0;
bool g_moveFailed = false;
double g_wheelMs = 0;

void BM_CompleteRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    CairoDrawing cairoDrawing(s.surface);
    g_complete = TimeInterleaved(
        state, [&] { views::PaintViews(s.dc, s.movie.project, true); }, [&] { PlainDrawing(s, cairoDrawing); },
        3);
}
BENCHMARK(BM_CompleteRedraw)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FastRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    g_fast = TimeInterleaved(
        state, [&] { views::PaintViews(s.dc, s.movie.project, false); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, s.pictureSurface.pix, nullptr, s.surface.pix, 0, 0, 0, 0, 0, 0,
                                     kWidth, kHeight);
        },
        5);
}
BENCHMARK(BM_FastRedraw)->Iterations(5)->Unit(benchmark::kMillisecond);

// A window of the drawing's size: the quick redraws after a move go to the arranger's window
// (0), the peer's copies to a window of their own (1), which leaves the arranger's as it drew it.
HWND BenchWindow(int which) {
    static HWND windows[2] = {};
    if (windows[which])
        return windows[which];
    windows[which] = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MovantoBenchArranger";
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        if (w)
            ShowWindow(w, SW_SHOWNOACTIVATE);
        return w;
    }();
    return windows[which];
}

// One object of the first track moved right and back by 40 ms (a few pixels) in turn, each move
// followed by the quick redraw into the window; the peer copies the rectangle the move changed
// once, into a window of the same size.
void BM_OneObjectMoveRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    ProjektInfo* a = s.movie.project;
    HWND window = BenchWindow(0), peerWindow = BenchWindow(1);
    HDC windowDc = window ? GetDC(window) : nullptr;
    HDC peerDc = peerWindow ? GetDC(peerWindow) : nullptr;
    if (!windowDc || !peerDc) {
        state.SkipWithError("no window to draw into");
        g_moveFailed = true;
        return;
    }
    SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList);
    o = o ? CountedListNext(o) : nullptr; // the track's second object, free on both sides
    if (!o) {
        state.SkipWithError("no object to move");
        g_moveFailed = true;
        return;
    }
    views::PaintViews(windowDc, a, true);
    const TrackViewState& row = track->si_TrackViews[0];
    constexpr int32_t kStep = 1920; // 40 ms
    const double perPixel = double(row.tvs_End - row.tvs_Start) / row.tvs_Width;
    const int left = row.tvs_X + int((o->ple_StartZeit - row.tvs_Start) / perPixel) - 1;
    const int right = row.tvs_X + int((o->ple_EndZeit + kStep - row.tvs_Start) / perPixel) + 2;
    const RECT changed{left, row.tvs_Y, right, row.tvs_Y + row.tvs_Height};
    const auto move = [o](int32_t by) {
        o->ple_StartZeit += by;
        o->ple_EndZeit += by;
        o->ple_TempEndZeit += by;
    };
    CairoDrawing cairoDrawing(s.surface);
    std::vector<double> ours, peer, rows;
    int round = 0;
    const auto timeOurs = [&] {
        move((round % 2) ? -kStep : kStep);
        const auto t0 = std::chrono::steady_clock::now();
        views::PaintViews(windowDc, a, false);
        ours.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    };
    const auto timePeer = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        BitBlt(peerDc, changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top,
               s.picture, changed.left, changed.top, SRCCOPY);
        peer.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The bound: the changed rectangle's new picture drawn by cairo (the row's fill, the
        // object's body, frame, volume line and name), which no redraw can do without.
        const auto t1 = std::chrono::steady_clock::now();
        cairo_t* cr = cairoDrawing.cr;
        cairo_save(cr);
        cairo_rectangle(cr, changed.left, changed.top, changed.right - changed.left,
                        changed.bottom - changed.top);
        cairo_clip(cr);
        cairoDrawing.Fill(changed.left, changed.top, changed.right, changed.bottom, 200 / 255.0, 200 / 255.0,
                          208 / 255.0);
        const int objectLeft = row.tvs_X + int((o->ple_StartZeit - row.tvs_Start) / perPixel);
        const int objectRight = row.tvs_X + int((o->ple_EndZeit - row.tvs_Start) / perPixel);
        const int top = row.tvs_Y, bottom = row.tvs_Y + row.tvs_Height;
        cairoDrawing.Fill(objectLeft, top, objectRight, bottom, 112 / 255.0, 160 / 255.0, 224 / 255.0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, objectLeft + 0.5, top + 0.5, objectRight - objectLeft - 1, bottom - top - 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, objectLeft + 1, top + 4.5);
        cairo_line_to(cr, objectRight - 1, top + 4.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, objectLeft + 3, top + 11);
        cairo_show_text(cr, o->ple_Name);
        cairo_restore(cr);
        cairo_surface_flush(cairoDrawing.surface);
        rows.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count());
    };
    for (auto _ : state) {
        if (round % 2) {
            timeOurs();
            timePeer();
        } else {
            timePeer();
            timeOurs();
        }
        ++round;
    }
    if (round % 2)
        move(-kStep);
    ReleaseDC(window, windowDc);
    ReleaseDC(peerWindow, peerDc);
    g_moveOursMs = Median(ours);
    g_movePeerMs = Median(peer);
    g_moveRowsMs = Median(rows);
}
BENCHMARK(BM_OneObjectMoveRedraw)->Iterations(201)->Unit(benchmark::kMillisecond);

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
        std::printf("complete redraw, 8 tracks and 200 objects at 1920x900: %.3f ms beside cairo drawing the same in "
                    "%.3f ms, ratio %.2f (target: at most 2)\n",
                    g_complete.oursMs, g_complete.peerMs, g_complete.oursMs / g_complete.peerMs);
    if (g_fast.peerMs > 0)
        std::printf("quick redraw: %.3f ms beside pixman copying the track area's %.3f ms, ratio %.2f (target: at "
                    "most 1.5)\n",
                    g_fast.oursMs, g_fast.peerMs, g_fast.oursMs / g_fast.peerMs);
    if (g_movePeerMs > 0)
        std::printf(
            "quick redraw after a one-object move / one BitBlt of the changed rectangle (%.4f ms beside "
            "%.4f ms): %.2fx (goal 1.5x; bound: drawing the changed rectangle's new picture alone, with "
            "cairo, is %.2fx)\n",
            g_moveOursMs, g_movePeerMs, g_moveOursMs / g_movePeerMs, g_moveRowsMs / g_movePeerMs);
    else
        g_moveFailed = true;
    std::printf("a Ctrl+wheel step with its quick redraw: %.3f ms (target: at most 8.35 ms, half a frame)\n",
                g_wheelMs);
    return g_moveFailed ? 1 : 0;
}
