// A 720x576 frame fitted into a 1280x720 headless monitor window and painted there (FitVideo,
// then PaintVideoDirect through DrawDib into the window's device context) beside pixman scaling
// the same pixels bilinearly into a 1280x720 image of its own, black bars cleared first, in one
// run. Goal: ours within 1.5x of pixman (ratio <= 1.5).
//
// Counters: ours_ms and pixman_ms per frame, ratio = ours / pixman.
#include "PixmanPeer.h"

#include "frames/MediaSubtypes.h"
#include "frames/VideoFrame.h"
#include "model/MediaThumbnails.h"
#include "video/Video1.h"
#include "video/VideoOutput.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr LONG kSrcW = 720, kSrcH = 576, kDstW = 1280, kDstH = 720;

IWOXVideoFrame* NoiseFrame() {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{kSrcW, kSrcH}, 4.0 / 3.0, 0);
    IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    uint32_t seed = 12345;
    BYTE* bits = f->GetBits();
    for (LONG i = 0; i < kSrcW * 3 * kSrcH; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bits[i] = static_cast<BYTE>(seed >> 24);
    }
    return f;
}

void BM_FitAndPaintIntoMonitor(benchmark::State& state) {
    RegisterVideoFrameRequestServices();
    IWOXVideoFrame* frame = NoiseFrame();
    IWOXVideoAllocator* allocator = nullptr;
    GetGlobalVideoAllocator(&allocator);
    HWND window = CreateWindowExA(0, "STATIC", "monitor", WS_POPUP | WS_VISIBLE, 0, 0, kDstW, kDstH, nullptr,
                                  nullptr, nullptr, nullptr);
    HDC dc = GetDC(window);
    VideoOutputDevice* device =
        MakeVideoOutputDevice(nullptr, dc, RECT{0, 0, kDstW, kDstH}, VOD_ORIGIN_MONITOR);

    // The peer: the frame's own rows as pixman's 24-bit image (bottom-up, so the transform flips).
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_r8g8b8, kSrcW, kSrcH, reinterpret_cast<uint32_t*>(frame->GetBits()), kSrcW * 3);
    DibPixmanSurface target(kDstW, kDstH);
    const RECT fit = FitRectToAspect(4.0 / 3.0, kDstW, kDstH);
    const LONG fw = fit.right - fit.left, fh = fit.bottom - fit.top;
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    pixman_transform_scale(&transform, nullptr, pixman_double_to_fixed(double(kSrcW) / fw),
                           pixman_double_to_fixed(-double(kSrcH) / fh));
    pixman_transform_translate(nullptr, &transform, 0, pixman_int_to_fixed(kSrcH));
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const pixman_color_t black{0, 0, 0, 0xFFFF};

    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            IWOXVideoFrame* fitted = FitVideo(RECT{0, 0, kDstW, kDstH}, frame, true, allocator);
            PaintVideoDirect(device, nullptr, fitted);
            fitted->Release();
        },
        [&] {
            pixman_box32_t bars[2] = {{0, 0, fit.left, kDstH}, {fit.right, 0, kDstW, kDstH}};
            pixman_image_fill_boxes(PIXMAN_OP_SRC, target.pix, &black, 2, bars);
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target.pix, 0, 0, 0, 0, fit.left,
                                     fit.top, fw, fh);
        },
        5);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;

    pixman_image_unref(source);
    ReleaseVideoOutputDevice(device); // a device made without window keeps the dc: give it back here
    ReleaseDC(window, dc);
    DestroyWindow(window);
    allocator->Release();
    frame->Release();
}

} // namespace

BENCHMARK(BM_FitAndPaintIntoMonitor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
