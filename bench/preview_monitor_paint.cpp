// The video monitor's frame: the nine-part halftone copy of its 200x150 skin around the video
// area of a 1280x800 monitor, with the visible children excluded from the clip first, beside one
// halftone StretchBlt of the same skin into the same rectangle. Goal: ratio <= 2.
//
// Counters: ours_ms and stretchblt_ms per paint, ratio = ours / stretchblt.
#include "SideBySide.h"

#include "preview/VideoMonitor.h"

#include <windows.h>

namespace {

constexpr int kW = 1280, kH = 800, kSkinW = 200, kSkinH = 150;

HBITMAP MakeSkin(HDC reference) {
    HBITMAP skin = CreateCompatibleBitmap(reference, kSkinW, kSkinH);
    HDC dc = CreateCompatibleDC(reference);
    HGDIOBJ old = SelectObject(dc, skin);
    for (int y = 0; y < kSkinH; ++y)
        for (int x = 0; x < kSkinW; x += 4) {
            const RECT r{x, y, x + 4, y + 1};
            HBRUSH b = CreateSolidBrush(RGB(x % 256, (y * 3) % 256, (x + y) % 256));
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return skin;
}

void BM_MonitorFrameBesideOneStretchBlt(benchmark::State& state) {
    auto* monitor = new CGraphics;
    if (!monitor->CreateModeless(IDD_VIDEO_MONITOR, nullptr)) {
        state.SkipWithError("the monitor could not be made");
        return;
    }
    monitor->ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    SetWindowPos(monitor->m_hWnd, nullptr, 0, 0, kW, kH, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    HDC screen = GetDC(monitor->m_hWnd);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, kW, kH);
    HBITMAP skin = MakeSkin(screen);
    ReleaseDC(monitor->m_hWnd, screen);
    HGDIOBJ oldSurface = SelectObject(target, surface);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ oldSkin = SelectObject(source, skin);

    auto ours = [&] {
        SelectClipRgn(target, nullptr);
        ExcludeVisibleChildren(monitor->m_hWnd, target);
        monitor->DrawFrame(skin, CDC::FromHandle(target), kSkinW, kSkinH, false, false);
    };
    auto peer = [&] {
        SelectClipRgn(target, nullptr);
        const int mode = SetStretchBltMode(target, HALFTONE);
        StretchBlt(target, 0, 0, kW, kH, source, 0, 0, kSkinW, kSkinH, SRCCOPY);
        SetStretchBltMode(target, mode);
    };
    // The source DC keeps the skin selected for the peer; the frame selects it itself.
    SelectObject(source, oldSkin);
    auto peerWithSkin = [&] {
        HGDIOBJ o = SelectObject(source, skin);
        peer();
        SelectObject(source, o);
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peerWithSkin, 20);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["stretchblt_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0;

    DeleteDC(source);
    SelectObject(target, oldSurface);
    DeleteObject(surface);
    DeleteObject(skin);
    DeleteDC(target);
    monitor->DestroyWindow();
    delete monitor;
}

} // namespace

BENCHMARK(BM_MonitorFrameBesideOneStretchBlt)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
