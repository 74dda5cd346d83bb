// The main window's tool bar painted as its window paints it (its erase draws the layer that holds
// the sliced skin background and the work display's text) beside pixman scaling the same skin
// bitmap over the same 1280 x 48 pixels in one composite (bilinear, as one halftone StretchBlt
// stretches it), both into the same DIB section, in one run. Goal: ratio <= 2.
//
// Counters: ours_ms and pixman_ms per paint, ratio = ours / pixman; new_text_ms: a paint after the
// work text changed (the layer is composed again), for reference.
#include "DibSurface.h"
#include "PixmanPeer.h"
#include "SideBySide.h"

#include "views/ToolDialogBar.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <algorithm>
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
    const int width = client.Width(), height = client.Height();
    bar.PlaceTextArea(width);
    bar.SetWorkText("Rendu du film : 42 %", false);
    // The peer scales its own copy of the skin bitmap's pixels (the bar's is selected into its DC).
    const std::string skin = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "mainscreen/toolbar_background.bmp";
    HBITMAP copy = reinterpret_cast<HBITMAP>(LoadImageA(nullptr, skin.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    BITMAP info{};
    if (!copy || !GetObjectA(copy, sizeof info, &info)) {
        state.SkipWithError("the skin bitmap could not be read");
        frame->DestroyWindow();
        return;
    }
    DibSurface pixels(info.bmWidth, info.bmHeight);
    {
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, copy);
        BitBlt(pixels.dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        GdiFlush();
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(copy);
    }
    pixman_image_t* bitmap =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, info.bmWidth, info.bmHeight, pixels.bits, info.bmWidth * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(info.bmWidth) / width),
                                pixman_double_to_fixed(double(info.bmHeight) / height));
    pixman_image_set_transform(bitmap, &scale);
    pixman_image_set_filter(bitmap, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(bitmap, PIXMAN_REPEAT_PAD);
    // Both draw into the same DIB section of the bar's size.
    DibPixmanSurface window(width, height);
    // The bar's erase paints it whole, work text included; its paint then has nothing left.
    auto ours = [&] {
        bar.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(window.dc), 0);
        GdiFlush();
    };
    auto peer = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, bitmap, nullptr, window.pix, 0, 0, 0, 0, 0, 0, width, height);
    };
    // Both paint the bar's pixels: the peer covers a filled surface, ours keeps the bitmap's corner.
    constexpr uint32_t kFill = 0x010203;
    std::fill(window.bits, window.bits + width * height, kFill);
    peer();
    const bool peerPainted = (window.bits[height / 2 * width + width - 3] & 0xffffff) != kFill;
    ours();
    const bool oursPainted = (window.bits[2 * width + 2] & 0xffffff) == (pixels.bits[2 * info.bmWidth + 2] & 0xffffff);
    if (!peerPainted || !oursPainted) {
        state.SkipWithError("the two paints do not show the skin bitmap");
        pixman_image_unref(bitmap);
        bar.DestroyWindow();
        frame->DestroyWindow();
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
    pixman_image_unref(bitmap);
    bar.DestroyWindow();
    frame->DestroyWindow();
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["new_text_ms"] = newText;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("tool bar paint %.4f ms, pixman's scaled composite %.4f ms: ratio %.2f (goal <= 2)\n", t.oursMs,
                t.peerMs, t.oursMs / t.peerMs);
}

} // namespace

BENCHMARK(BM_ToolBarPaintWithWorkDisplay)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
