// The main window's tool bar painted as its window paints it (its erase draws the layer that holds
// the sliced skin background and the work display's text) beside one halftone StretchBlt of
// the same skin bitmap over the same 1280 x 48 pixels, in one run. Goal: ratio <= 2.
//
// Counters: ours_ms and stretchblt_ms per paint, ratio = ours / stretchblt; new_text_ms: a paint
// after the work text changed (the layer is composed again), for reference.
#include "SideBySide.h"

#include "views/ToolDialogBar.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBarWidth = 1280;

void BM_ToolBarPaintWithWorkDisplay(benchmark::State& state) {
    RegisterToolBarTemplate();
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW, CRect(0, 0, kBarWidth + 16, 300));
    CToolDialogBar bar;
    if (!bar.CreateBar(frame, kToolBarTemplateId, WS_VISIBLE | CBRS_TOP) || !bar.LoadToolBarSkin()) {
        state.SkipWithError("the tool bar or its skin could not be made");
        frame->DestroyWindow();
        return;
    }
    bar.m_sizeDefault.cy = 48;
    frame->RecalcLayout();
    CRect client;
    bar.GetClientRect(&client);
    bar.PlaceTextArea(client.Width());
    bar.SetWorkText("Rendu du film : 42 %", false);
    // The peer stretches its own copy of the skin bitmap (the bar's is selected into its DC).
    const std::string skin = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "mainscreen/toolbar_background.bmp";
    HBITMAP copy = reinterpret_cast<HBITMAP>(LoadImageA(nullptr, skin.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    BITMAP info{};
    if (!copy || !GetObjectA(copy, sizeof info, &info)) {
        state.SkipWithError("the skin bitmap could not be read");
        frame->DestroyWindow();
        return;
    }
    // Both draw into the same back buffer of the bar's size.
    HDC screen = ::GetDC(bar.m_hWnd);
    HDC window = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, client.Width(), client.Height());
    HGDIOBJ oldTarget = SelectObject(window, target);
    HDC source = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(source, copy);
    // The bar's erase paints it whole, work text included; its paint then has nothing left.
    auto ours = [&] {
        bar.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(window), 0);
        GdiFlush();
    };
    auto peer = [&] {
        SetStretchBltMode(window, HALFTONE);
        StretchBlt(window, 0, 0, client.Width(), client.Height(), source, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        GdiFlush();
    };
    // Both paint the bar's pixels: the peer covers a filled buffer, ours keeps the bitmap's corner.
    const RECT all{0, 0, client.Width(), client.Height()};
    HBRUSH fill = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(window, &all, fill);
    DeleteObject(fill);
    peer();
    const bool peerPainted = GetPixel(window, client.Width() - 3, client.Height() / 2) != RGB(1, 2, 3);
    ours();
    if (!peerPainted || GetPixel(window, 2, 2) != GetPixel(source, 2, 2)) {
        state.SkipWithError("the two paints do not show the skin bitmap");
        return;
    }
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 50);
    int percent = 0;
    const double newText = TimeMs(
        [&] {
            char text[64];
            std::snprintf(text, sizeof text, "Rendu du film : %d %%", ++percent % 100);
            bar.SetWorkText(text, false);
            ours();
        },
        200);
    SelectObject(source, old);
    DeleteObject(copy);
    DeleteDC(source);
    SelectObject(window, oldTarget);
    DeleteObject(target);
    DeleteDC(window);
    ::ReleaseDC(bar.m_hWnd, screen);
    bar.DestroyWindow();
    frame->DestroyWindow();
    state.counters["ours_ms"] = t.oursMs;
    state.counters["stretchblt_ms"] = t.peerMs;
    state.counters["new_text_ms"] = newText;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_ToolBarPaintWithWorkDisplay)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
