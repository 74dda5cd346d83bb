// One step of a tracker drag in its tracker window (the dragged corner set, the quadrangle
// adjusted, its outline widened into the window region with the handles, the window redrawn)
// beside one Polyline of the same outline on the window's DC.
//
// Counters: step_us and polyline_us per call; ratio = step / polyline.
#include <windows.h>

#include "SideBySide.h"
#include "WOXQuadrangleTracker.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TrackerDragStep(benchmark::State& state) {
    HWND owner = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 720, 576, nullptr, nullptr,
                                 nullptr, nullptr);
    CQuadrangleTracker tracker(owner, DWORD(WS_POPUP));
    tracker.SetQuadrangle(QuadrangleFromRect(RECT{100, 100, 500, 400}), true);
    HDC dc = GetDC(owner);
    int step = 0;
    auto drag = [&] {
        Quadrangle q = tracker.GetQuadrangle();
        q.pt[2].x = q.pt[1].x = 500 + (step & 31);
        q.pt[2].y = q.pt[3].y = 400 + (step & 15);
        ++step;
        tracker.AdjustQuadrangle(2, &q, QT_TRACK_RECTANGLE);
        tracker.DrawQuadrangle(q, dc, owner);
    };
    auto polyline = [&] {
        POINT line[5];
        QuadrangleToPolyline(QuadrangleOutline(tracker.GetQuadrangle()), line, 5);
        Polyline(dc, line, 5);
    };
    const InterleavedTimes t = TimeInterleaved(state, drag, polyline, 200);
    state.counters["step_us"] = t.oursMs * 1000.0;
    state.counters["polyline_us"] = t.peerMs * 1000.0;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0;
    ReleaseDC(owner, dc);
    tracker.Detach();
    DestroyWindow(owner);
}
BENCHMARK(BM_TrackerDragStep)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
