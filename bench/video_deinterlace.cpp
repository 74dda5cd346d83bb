// The deinterlacer on a 720x576 YUY2 frame and a 1920x1080 RGB24 frame: the SSE2 kernel beside
// the plain byte kernel (goal: at least 4x faster, ratio c_over_sse2 >= 4) and beside memcpy of
// the same frame (goal: within 2x, ratio sse2_over_memcpy <= 2), in the same run. The argument is
// the number of frames taken in turn: 1 keeps one frame hot in the cache, 8 walks a pool of frames
// as playback does (each frame new to the cache).
//
// Counters: sse2_ms, c_ms, memcpy_ms per frame and the two ratios.
#include "PixmanPeer.h"

#include "audio/samples/ProcessorFeatures.h"
#include "frames/DeInterlacer.h"
#include "frames/bm_lpbi.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A frame's bits in a 16-byte-aligned block, as the frame pools give them.
struct Frame {
    Frame(LONG w, LONG h, WORD bits, DWORD compression) {
        InitDIBHeaderEx(&header, w, h, bits, compression, 0, 0, 0, 0, 0);
        bytes = GetDIBStride(&header) * size_t(h);
        storage.resize(bytes + 16);
        data = storage.data() + ((16 - (reinterpret_cast<uintptr_t>(storage.data()) & 15)) & 15);
        uint32_t seed = 7;
        for (size_t i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            data[i] = static_cast<BYTE>(seed >> 24);
        }
    }
    BITMAPINFOHEADER header{};
    size_t bytes = 0;
    std::vector<BYTE> storage;
    BYTE* data = nullptr;
};

void Run(benchmark::State& state, LONG w, LONG h, WORD bits, DWORD compression) {
    const ProcessorFeatures saved = GetProcessorFeatures();
    if (!IsSse2Enabled(saved)) {
        state.SkipWithError("no SSE2 on this processor");
        return;
    }
    ProcessorFeatures plainFeatures = saved;
    plainFeatures.pf_UseMMX = 0;
    plainFeatures.pf_UseSSE = 0;
    auto SetKernels = [&](bool simdKernels) { GetProcessorFeatures() = simdKernels ? saved : plainFeatures; };
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Frame>> ins, outs;
    for (int i = 0; i < count; ++i) {
        ins.push_back(std::make_unique<Frame>(w, h, bits, compression));
        outs.push_back(std::make_unique<Frame>(w, h, bits, compression));
    }
    int next = 0;
    auto turn = [&] {
        next = (next + 1) % count;
        return next;
    };
    const uint32_t word = DEINTERLACE_KEEP_TOP | DEINTERLACE_FIRST_HALF;
    auto simd = [&] {
        SetKernels(true);
        const int i = turn();
        DeinterlaceBits(&ins[i]->header, ins[i]->data, outs[i]->data, word);
        benchmark::DoNotOptimize(outs[i]->data);
    };
    auto plain = [&] {
        SetKernels(false);
        const int i = turn();
        DeinterlaceBits(&ins[i]->header, ins[i]->data, outs[i]->data, word);
        benchmark::DoNotOptimize(outs[i]->data);
    };
    auto copy = [&] {
        const int i = turn();
        std::memcpy(outs[i]->data, ins[i]->data, ins[i]->bytes);
        benchmark::DoNotOptimize(outs[i]->data);
    };
    simd();
    if (GetSelectedDeinterlaceKernel() != DEINTERLACE_KERNEL_SSE2)
        state.SkipWithError("the SSE2 kernel was not chosen");
    // Two interleaved pairs, each round running both sides of a pair in turn.
    double sse2 = 0, c = 0, mem = 0, sse2b = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (rounds % 2) {
            sse2 += TimeMs(simd, 4);
            c += TimeMs(plain, 4);
            mem += TimeMs(copy, 4);
            sse2b += TimeMs(simd, 4);
        } else {
            mem += TimeMs(copy, 4);
            sse2b += TimeMs(simd, 4);
            c += TimeMs(plain, 4);
            sse2 += TimeMs(simd, 4);
        }
        ++rounds;
    }
    GetProcessorFeatures() = saved;
    if (rounds == 0)
        return;
    const double simdMs = (sse2 + sse2b) / (2.0 * rounds);
    state.counters["sse2_ms"] = simdMs;
    state.counters["c_ms"] = c / rounds;
    state.counters["memcpy_ms"] = mem / rounds;
    state.counters["c_over_sse2"] = (c / rounds) / simdMs;
    state.counters["sse2_over_memcpy"] = simdMs / (mem / rounds);
}

void BM_DeinterlaceYuy2_720x576(benchmark::State& state) {
    Run(state, 720, 576, 16, FOURCC_YUY2);
}

void BM_DeinterlaceRgb24_1920x1080(benchmark::State& state) {
    Run(state, 1920, 1080, 24, BI_RGB);
}

} // namespace

BENCHMARK(BM_DeinterlaceYuy2_720x576)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DeinterlaceRgb24_1920x1080)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_MAIN();
