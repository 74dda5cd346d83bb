// The layout pass of a movie's arranger window (SetMyViews: the shown tracks fitted to the
// height, then the rows, thumbs and buttons of every view) with 16 tracks in a 1920 x 900 window,
// beside the same arithmetic on plain rectangles: each view's ruler, each row's rectangle, the
// two thumbs and the eight buttons. Prints the ratio (target: at most 3).
#include "BenchArrangement.h"
#include "SideBySide.h"
#include "model/ArrangerRows.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerView.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 900, kTracks = 16;

struct PlainLayout {
    std::vector<RECT> rows, knobs, buttons;
};

// The peer: one view over the window, its rows one under the other below the ruler, a vertical
// thumb right of them and a horizontal one beside the eight buttons below them.
void PlainArithmetic(PlainLayout& out, int views, int tracks) {
    out.rows.clear();
    out.knobs.clear();
    out.buttons.clear();
    const int ruler = RulerLayout().rl_MarkerAreaHeight + RulerLayout().rl_ExtraRulerHeight;
    const int viewHeight = kHeight / views;
    for (int v = 0; v < views; ++v) {
        const int top = v * viewHeight, rowsTop = top + ruler;
        const int rowsBottom = std::max(top + viewHeight - ARRANGER_KNOB_SIZE, rowsTop);
        const int rowHeight = std::max((rowsBottom - rowsTop) / std::max(tracks, 1), 2);
        for (int t = 0; t < tracks; ++t)
            out.rows.push_back(RECT{ARRANGER_HEADER_WIDTH, rowsTop + t * rowHeight,
                                    kWidth - ARRANGER_KNOB_SIZE, rowsTop + (t + 1) * rowHeight - 1});
        out.knobs.push_back(RECT{kWidth - ARRANGER_KNOB_SIZE, rowsTop, kWidth - 1, rowsBottom - 1});
        out.knobs.push_back(RECT{ARRANGER_HEADER_WIDTH + 8 * ARRANGER_BUTTON_SIZE, rowsBottom,
                                 kWidth - ARRANGER_KNOB_SIZE - 1, rowsBottom + ARRANGER_KNOB_SIZE - 1});
        for (int b = 0; b < 8; ++b)
            out.buttons.push_back(RECT{ARRANGER_HEADER_WIDTH + b * ARRANGER_BUTTON_SIZE, rowsBottom,
                                       ARRANGER_HEADER_WIDTH + (b + 1) * ARRANGER_BUTTON_SIZE - 2,
                                       rowsBottom + ARRANGER_BUTTON_SIZE - 1});
    }
}

InterleavedTimes g_times;
int g_rows = 0;

void BM_SetMyViews(benchmark::State& state) {
    BenchArrangement movie(kTracks);
    ProjektInfo* a = movie.project;
    views::RegisterArrangerViews();
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, kWidth, kHeight});
    if (!w) {
        state.SkipWithError("no arranger window");
        return;
    }
    views::SetMyViews(a, true);
    SampleInfo* last = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    int shown = 0;
    for (SampleInfo* t = last; t; t = CountedListNext(t))
        shown += t->si_TrackViews[0].tvs_Height > 0;
    if (shown == 0) {
        state.SkipWithError("the layout pass showed no rows");
        DestroyWindow(w);
        views::UnregisterArrangerViews();
        return;
    }
    g_rows = shown;
    PlainLayout plain;
    plain.rows.reserve(kTracks * 3);
    bool reset = false;
    g_times = TimeInterleaved(
        state, [&] { views::SetMyViews(a, reset = !reset); }, [&] { PlainArithmetic(plain, a->pi_ViewCount, kTracks); },
        200);
    DestroyWindow(w);
    views::UnregisterArrangerViews();
}
BENCHMARK(BM_SetMyViews)->Iterations(10)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_times.peerMs > 0)
        std::printf("SetMyViews with 16 tracks (%d rows shown): %.3f us beside the plain rectangles' %.3f us, ratio "
                    "%.2f (target: at most 3)\n",
                    g_rows, g_times.oursMs * 1000.0, g_times.peerMs * 1000.0, g_times.oursMs / g_times.peerMs);
    return 0;
}
