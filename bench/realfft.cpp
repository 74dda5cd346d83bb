// The in-place real FFT of 2048 points beside FFTW's fftwf_execute of a real-to-complex plan of
// the same size (FFTW_ESTIMATE), on the same data; and the tempo tools' radix-4/2 FFT beside the
// same peer. Counters: ours_ns, peer_ns and ratio.
#include "DspNew/FftLayer.h"
#include "imaging/RealFft.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 2048;
constexpr int kRepeats = 2000;

// Ours is the library transform, or the program's own radix-4/2 FFT.
template <bool radix> void RealFft2048(benchmark::State& state) {
    std::vector<void*> blocks;
    // The input and both sides' buffers lie at the same offsets within their pages: a copy whose
    // target lies just after its source modulo 4 KB runs several times slower, which would time
    // the placement of the buffers instead of the transforms.
    constexpr size_t kPage = 4096, kOffset = 1024;
    const auto place = [&](size_t floats, size_t offset) {
        void* block = std::aligned_alloc(kPage, ((floats * sizeof(float) + offset) / kPage + 1) * kPage);
        blocks.push_back(block);
        return reinterpret_cast<float*>(static_cast<char*>(block) + offset);
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    float* input = place(kPoints, 0);
    for (int i = 0; i < kPoints; ++i)
        input[i] = d(rng);
    float* ours = place(kPoints + 2, kOffset);
    float* in = place(kPoints, kOffset);
    auto* out = reinterpret_cast<fftwf_complex*>(place(kPoints + 2, 2 * kOffset));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kPoints, in, out, FFTW_ESTIMATE);
    const auto runOurs = [&] {
        std::copy(input, input + kPoints, ours);
        if (radix)
            spectral::RealFftRadix42(ours, kPoints);
        else
            RealFftInPlace(ours, kPoints);
        benchmark::DoNotOptimize(ours);
    };
    const auto runPeer = [&] {
        std::copy(input, input + kPoints, in);
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    };
    runOurs();
    runPeer();
    RoundPair pair{runOurs, runPeer, kRepeats};
    RunRounds(state, {&pair});
    // the two agree
    double worst = 0;
    for (int k = 0; k <= kPoints / 2; ++k)
        worst = std::max({worst, double(std::fabs(ours[2 * k] - out[k][0])),
                          double(std::fabs(ours[2 * k + 1] - out[k][1]))});
    state.counters["ours_ns"] = pair.OursMedian() * 1e6;
    state.counters["peer_ns"] = pair.PeerMedian() * 1e6;
    state.counters["ratio"] = pair.Ratio();
    state.counters["max_difference"] = worst;
    if (radix)
        std::printf("RealFftRadix42 / fftwf_execute (2048 points): %.2fx (goal 4x)\n", pair.Ratio());
    else
        std::printf("RealFftInPlace / fftwf_execute (2048 points): %.2f (goal 1.3)\n", pair.Ratio());
    fftwf_destroy_plan(plan);
    for (void* block : blocks)
        std::free(block);
}

} // namespace

BENCHMARK(RealFft2048<false>)->Name("RealFft2048")->Iterations(20);
BENCHMARK(RealFft2048<true>)->Name("RealFftRadix42_2048")->Iterations(20);
BENCHMARK_MAIN();
