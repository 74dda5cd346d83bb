// A 720 x 576 YUY2 frame shown the way the program shows its rendered frames: a VMR9 playback
// display mode's PaintVideo (the frame path, the video source filter of
// "RegModule/qzvideosource.ax" copying it into a sample, the mixing renderer turning it into BGRA
// by libswscale and drawing it with StretchDIBits into its window inside a 720 x 576 owner, the
// picture of square pixels at its own size) beside the same work done straight: libswscale's
// yuyv422 -> bgra of the same frame and one StretchDIBits of it into a window of the same size,
// in the same run, taking turns at going first. Goal: ours within 1.5 times the peer
// (ratio <= 1.5).
//
// Counters: ours_ms and peer_ms per frame, ratio = ours / peer.
#include "SideBySide.h"

#include "DShowModeTestSupport.h"
#include "VfWTestSupport.h"
#include "preview/DShowPlaybackModes.h"

#include <dshow/graph.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576;

void BM_DisplayModeBesidePlainConversion(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dshow::RegisterGraphClasses();
    HWND owner = vfwtest::MakeOwnerWindow(kW, kH);
    auto* mode = new CWoxDShowVMR9VideoMode;
    VideoModeParams p = dshowtest::ModeParams(VIDEO_MODE_DSHOW_VMR9, VM_OUTPUT_PLAYBACK, owner, kW, kH);
    // Square pixels: the picture fills the window at its own size, as the peer draws it.
    p.aspectRatio = double(kW) / kH;
    if (mode->Create(&p, 0, nullptr) != S_OK || mode->BuildGraph(1) != S_OK)
        std::abort();
    IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, kW, kH, p.aspectRatio);
    if (!frame)
        std::abort();
    uint8_t* picture = frame->GetBits();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 2; ++x)
            picture[size_t(y) * kW * 2 + x] =
                uint8_t((x & 1) ? 128 + ((x / 4 + y) & 63) : 16 + ((x + y) % 220));
    auto ours = [&] {
        if (mode->PaintVideo(frame, 0) != S_OK)
            std::abort();
    };

    HWND peerWindow = vfwtest::MakeOwnerWindow(kW, kH);
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUYV422, kW, kH, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    auto peer = [&] {
        const uint8_t* src[4] = {picture};
        int srcStride[4] = {kW * 2};
        uint8_t* dst[4] = {bgra.data()};
        int dstStride[4] = {kW * 4};
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        HDC dc = GetDC(peerWindow);
        StretchDIBits(dc, 0, 0, kW, kH, 0, 0, kW, kH, bgra.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(peerWindow, dc);
    };

    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 10);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;

    frame->Release();
    mode->Release();
    sws_freeContext(sws);
    DestroyWindow(owner);
    DestroyWindow(peerWindow);
}
BENCHMARK(BM_DisplayModeBesidePlainConversion)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
