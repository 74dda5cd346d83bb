// The in-place real FFT of 2048 points beside FFTW's fftwf_execute of a real-to-complex plan of
// the same size (FFTW_ESTIMATE), on the same data. Counters: ours_ns, peer_ns and ratio.
#include "imaging/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 2048;
constexpr int kRepeats = 2000;

void RealFft2048(benchmark::State& state) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> input(kPoints);
    for (float& v : input)
        v = d(rng);
    std::vector<float> ours(kPoints + 2);
    float* in = fftwf_alloc_real(kPoints);
    fftwf_complex* out = fftwf_alloc_complex(kPoints / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kPoints, in, out, FFTW_ESTIMATE);
    const auto runOurs = [&] {
        for (int r = 0; r < kRepeats; ++r) {
            std::copy(input.begin(), input.end(), ours.begin());
            RealFftInPlace(ours.data(), kPoints);
            benchmark::DoNotOptimize(ours.data());
        }
    };
    const auto runPeer = [&] {
        for (int r = 0; r < kRepeats; ++r) {
            std::copy(input.begin(), input.end(), in);
            fftwf_execute(plan);
            benchmark::DoNotOptimize(out);
        }
    };
    runOurs();
    runPeer();
    double oursNs = 0, peerNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        runOurs();
        auto t1 = std::chrono::steady_clock::now();
        runPeer();
        auto t2 = std::chrono::steady_clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kRepeats;
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / kRepeats;
    }
    // the two agree
    double worst = 0;
    for (int k = 0; k <= kPoints / 2; ++k)
        worst = std::max({worst, double(std::fabs(ours[2 * k] - out[k][0])),
                          double(std::fabs(ours[2 * k + 1] - out[k][1]))});
    const double n = double(state.iterations());
    state.counters["ours_ns"] = oursNs / n;
    state.counters["peer_ns"] = peerNs / n;
    state.counters["ratio"] = oursNs / peerNs;
    state.counters["max_difference"] = worst;
    std::printf("RealFftInPlace / fftwf_execute (2048 points): %.2f\n", oursNs / peerNs);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

} // namespace

BENCHMARK(RealFft2048)->Iterations(20);
BENCHMARK_MAIN();
