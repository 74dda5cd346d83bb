// The main frame's paint (caption, background, menu bar and status line) beside one BitBlt of
// as many pixels; and 100,000 status progress updates with the frame's bar shown beside the same
// loop without a frame. The paint should stay within 2x, the progress within 1.05x.
#include "audio/samples/StatusProgress.h"
#include "shell/AppObject.h"
#include "shell/MainFrame.h"

#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kUpdates = 100000;
CMainFrame* g_frame = nullptr;
HDC g_screen = nullptr;
HDC g_memory = nullptr;

// Everything of the frame drawn anew: its caption and frame, then its client area and children.
void PaintFrame() {
    ::RedrawWindow(g_frame->m_hWnd, nullptr, nullptr,
                   RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// One copy of the frame's pixels.
void BlitFrame() {
    CRect r;
    g_frame->GetWindowRect(&r);
    ::BitBlt(g_screen, 0, 0, r.Width(), r.Height(), g_memory, 0, 0, SRCCOPY);
}

void Progress() {
    StartStatusProgressText(0, kUpdates, "Calcul", 0, 0, PROGRESS_MODE_PLAIN);
    for (int i = 0; i < kUpdates; ++i)
        UpdateStatusProgress(i, 0);
    EndStatusProgress();
}

void BM_FramePaint(benchmark::State& state) {
    for (auto _ : state)
        PaintFrame();
}
void BM_BitBlt(benchmark::State& state) {
    for (auto _ : state)
        BlitFrame();
}

template <typename F> double Seconds(F loop, int repeat) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        loop();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

BENCHMARK(BM_BitBlt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    CNelk4App app;
    SetGuiThreadId(::GetCurrentThreadId());
    g_frame = new CMainFrame;
    if (!g_frame->CreateMainFrame(CRect(0, 0, 1024, 740)))
        return 1;
    g_frame->ShowWindow(SW_SHOWNA);
    g_frame->UpdateWindow();
    CRect r;
    g_frame->GetWindowRect(&r);
    g_screen = ::GetWindowDC(g_frame->m_hWnd);
    g_memory = ::CreateCompatibleDC(g_screen);
    HBITMAP pixels = ::CreateCompatibleBitmap(g_screen, r.Width(), r.Height());
    HGDIOBJ old = ::SelectObject(g_memory, pixels);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double paint = 1e9, blit = 1e9, shown = 1e9, plain = 1e9;
    for (int round = 0; round < 5; ++round) {
        blit = std::min(blit, Seconds(BlitFrame, 50));
        paint = std::min(paint, Seconds(PaintFrame, 50));
    }
    // With the bar shown, then with no frame taking the progress.
    for (int round = 0; round < 5; ++round)
        shown = std::min(shown, Seconds(Progress, 1));
    SetStatusProgressPainter(nullptr);
    for (int round = 0; round < 5; ++round)
        plain = std::min(plain, Seconds(Progress, 1));
    std::printf("frame paint / one BitBlt of its pixels: %.2fx (%.1f us vs %.1f us; target within 2x)\n",
                paint / blit, paint * 1e6 / 50, blit * 1e6 / 50);
    std::printf("100,000 progress updates with the bar shown / without: %.3fx (%.2f ms vs %.2f ms; target "
                "within 1.05x)\n",
                shown / plain, shown * 1e3, plain * 1e3);
    ::SelectObject(g_memory, old);
    ::DeleteObject(pixels);
    ::DeleteDC(g_memory);
    ::ReleaseDC(g_frame->m_hWnd, g_screen);
    g_frame->DestroyWindow();
    return 0;
}
