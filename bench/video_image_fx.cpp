// The image library's dilation of a 1920x1080 RGB24 frame beside libavfilter's `dilation` (the
// same 3 x 3 maximum on each plane of a gbrp frame, one thread) in the same run, for 1 and 3
// passes (three chained `dilation` filters), with our vector form and with the plain one.
// Counters: ours_ms and ffmpeg_ms per frame, ratio = ours / ffmpeg (goal <= 1.0).
#include "SideBySide.h"

#include "imaging/ImageKernels.h"
#include "imaging/IplEffects.h"

#include "AvFilterPeer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kW = 1920, kH = 1080;

uint8_t Pattern(int x, int y, int c) {
    return uint8_t((x * 7 + y * 13 + c * 71 + ((x * y) >> 5)) & 255);
}

// One gbrp input through the filters to a sink, on one thread.
struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};

void Dilate(benchmark::State& state, int passes, bool plain) {
    std::string description = "dilation";
    for (int i = 1; i < passes; ++i)
        description += ",dilation";
    AvFilterPeer graph(kW, kH, AV_PIX_FMT_GBRP, description);
    if (graph.ok())
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    graph.input()->data[p][y * graph.input()->linesize[p] + x] = Pattern(x, y, p);
    std::unique_ptr<IplImage, Deleter> frame(iplCreateImageHeader(
        3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_DWORD, kW, kH));
    if (!graph.ok() || !frame || !iplAllocateImage(frame.get(), 0, 0) || !graph.Run()) {
        state.SkipWithError("no graph or no image");
        return;
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<uint8_t*>(frame->imageData)[y * frame->widthStep + x * 3 + c] =
                    Pattern(x, y, c);
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    SetImageKernelLevel(plain ? TImageKernelLevel::Plain : supported);
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { iplDilate(frame.get(), frame.get(), passes); },
        [&] { benchmark::DoNotOptimize(graph.Run()); }, 5);
    SetImageKernelLevel(supported);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["ffmpeg_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    state.SetLabel(plain ? "plain" : (supported == TImageKernelLevel::Avx2 ? "avx2" : "sse2"));
}

void BM_Dilate1(benchmark::State& state) {
    Dilate(state, 1, false);
}
void BM_Dilate3(benchmark::State& state) {
    Dilate(state, 3, false);
}
void BM_Dilate1Plain(benchmark::State& state) {
    Dilate(state, 1, true);
}

} // namespace

BENCHMARK(BM_Dilate1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Dilate3)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Dilate1Plain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
