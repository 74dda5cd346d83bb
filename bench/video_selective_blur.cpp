// The selective (edge-preserving) blur at radius 3 and 4 on a 1920x1080 RGB24 frame: the vector
// form beside the plain form in the same run, both giving the same bytes (checked here once
// before timing). No outside library does this blur, so the pair is two forms of our own code
// (the vector form beside the plain one): it shows what the vector form gains, and names no goal.
//
// Counters: vector_ms and plain_ms per frame, ratio = vector / plain.
#include "BenchFrame24.h"
#include "SideBySide.h"

#include "imaging/ImageKernels.h"
#include "video/Video4.h"

#include <cstdio>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;

struct Frame : benchsupport::Frame24 {
    Frame() : Frame24(kW, kH) {}
};

void BM_SelectiveBlurVectorBesidePlain(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    const int32_t threshold = 40;
    benchsupport::Frame24 src(kW, kH, true);
    Frame plain, fast;
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    if (supported < TImageKernelLevel::Sse2) {
        state.SkipWithError("no SSE2");
        return;
    }
    const auto vector = [&] {
        SetImageKernelLevel(supported);
        SelectiveBlur(&src.header, src.bits.data(), &fast.header, fast.bits.data(), threshold, radius);
    };
    const auto scalar = [&] {
        SetImageKernelLevel(TImageKernelLevel::Plain);
        SelectiveBlur(&src.header, src.bits.data(), &plain.header, plain.bits.data(), threshold, radius);
    };
    vector();
    scalar();
    SetImageKernelLevel(supported);
    if (fast.bits != plain.bits) {
        state.SkipWithError("the vector form's bytes differ from the plain form's");
        return;
    }
    const InterleavedTimes t = TimeInterleaved(state, vector, scalar, 1);
    SetImageKernelLevel(supported);
    state.counters["vector_ms"] = t.oursMs;
    state.counters["plain_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("selective blur radius %d: vector %.1f ms, plain %.1f ms, ratio %.3f (two forms of our own "
                "code, no outside peer, no goal)\n",
                radius, t.oursMs,
                t.peerMs, t.oursMs / t.peerMs);
}

} // namespace

BENCHMARK(BM_SelectiveBlurVectorBesidePlain)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
