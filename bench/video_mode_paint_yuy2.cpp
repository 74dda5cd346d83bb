// The display modes' frame path: PaintVideo of a 1920x1080 RGB24 frame on a mode that wants YUY2
// (checks, a frame from the pool, the RGB24-to-YUY2 conversion, the hand-over) beside
// libswscale's conversion of the same pixels (bgr24 to yuyv422, the context made once).
// Counters: ours_ms and swscale_ms per frame; ratio = ours / swscale (goal: at most 1.5).
#include "SideBySide.h"

#include "PlaybackTestMode.h"
#include "dialogs/VideoModeServices.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_PaintVideoYuy2BesideSwscale(benchmark::State& state) {
    ResetVideoModesForTesting();
    auto* mode = new PlaybackTestMode(MEDIASUBTYPE_YUY2);
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_VISIBLE_RECT | VMP_FRAME_RECT;
    p.visibleRect = p.frameRect = RECT{0, 0, kWidth, kHeight};
    mode->SetParams(&p);
    IWOXVideoAllocator* allocator = nullptr;
    GetGlobalVideoAllocator(&allocator);
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kWidth, kHeight}, 16.0 / 9.0, 0);
    IWOXVideoFrame* frame = nullptr;
    allocator->AllocVideoFrame(&frame, &request, 0, __FILE__, __LINE__);
    allocator->Release();
    if (!frame) {
        state.SkipWithError("no frame");
        return;
    }
    BYTE* bits = frame->GetBits();
    const int stride = (kWidth * 3 + 3) & ~3;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 3; ++x)
            bits[size_t(y) * stride + x] = static_cast<BYTE>((x * 7 + y * 3) & 0xFF);
    std::vector<uint8_t> yuyv(size_t(kWidth) * kHeight * 2);
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUYV422,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    if (!context) {
        frame->Release();
        mode->Release();
        state.SkipWithError("no swscale context");
        return;
    }
    HRESULT painted = S_OK;
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { painted = mode->PaintVideo(frame, 0); },
        [&] {
            // The DIB's rows are bottom-up: read from the last row with a negative stride.
            const uint8_t* in[4] = {bits + size_t(kHeight - 1) * stride, nullptr, nullptr, nullptr};
            const int inStride[4] = {-stride, 0, 0, 0};
            uint8_t* out[4] = {yuyv.data(), nullptr, nullptr, nullptr};
            const int outStride[4] = {kWidth * 2, 0, 0, 0};
            sws_scale(context, in, inStride, 0, kHeight, out, outStride);
        },
        10);
    if (FAILED(painted))
        state.SkipWithError("PaintVideo failed");
    state.counters["ours_ms"] = t.oursMs;
    state.counters["swscale_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    sws_freeContext(context);
    frame->Release();
    mode->Release();
}
BENCHMARK(BM_PaintVideoYuy2BesideSwscale)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
