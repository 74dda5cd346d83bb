// The parametric equaliser's design of five bands with its response pass (the coefficient pass,
// then each band's 4096-point impulse response, transform and levels) beside five of FFTW's
// real-to-complex transforms of 4096 points (FFTW_ESTIMATE). Counters: ours_ns, peer_ns, ratio.
#include "AudioEffects/Equaliser.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// The transform length of the peer; our side takes its buffer length from EQ_RESPONSE_POINTS
// instead.
constexpr int kPoints = 4096;
constexpr int kRepeats = 50; // calls of each side a round

void EqDesignFiveBands(benchmark::State& state) {
    // Gain in dB, frequency, Q and type. The high pass has no gain to give, so its first value is
    // 0.
    const EqBandInput bands[5] = {{6, 100, 1, EqPeakExp},
                                  {-8, 1000, 2, EqPeak},
                                  {3, 80, 1, EqLowShelf},
                                  {-5, 8000, 1, EqHighShelf},
                                  {0, 30, 1, EqHighPass}};
    std::vector<float> total(EQ_RESPONSE_POINTS);
    const auto runOurs = [&] {
        // A zeroed design on each call, so no coefficients from the call before are left in it.
        EqDesign d{};
        d.bandCount = 5;
        for (int i = 0; i < 5; ++i) {
            // The design takes a bandwidth where the table holds Q, hence frequency / Q: the
            // second band gives 1000 / 2 = 500 Hz.
            d.bands[i] = {
                bands[i].eb_Frequency, bands[i].eb_Frequency / bands[i].eb_Q, bands[i].eb_GainDb, 1, 0, 0, 0};
            d.types[i] = bands[i].eb_Type;
        }
        DesignEqBands(&d, 44100, nullptr);
        ComputeEqResponse(&d, 44100, total.data());
        benchmark::DoNotOptimize(total.data());
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> input(kPoints);
    for (float& v : input)
        v = u(rng);
    float* in = fftwf_alloc_real(kPoints);
    // A real input of n points has n / 2 + 1 distinct complex bins, here 2049.
    fftwf_complex* out = fftwf_alloc_complex(kPoints / 2 + 1);
    // The plan is bound to these two arrays, so both must outlive it. Planning with FFTW_ESTIMATE
    // does not overwrite them.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kPoints, in, out, FFTW_ESTIMATE);
    const auto runPeer = [&] {
        for (int b = 0; b < 5; ++b) {
            // The copy into the plan's own array is part of the peer's time.
            std::copy(input.begin(), input.end(), in);
            fftwf_execute(plan);
            benchmark::DoNotOptimize(out);
        }
    };
    // One untimed call of each side before the rounds, so that first-use costs stay out of them.
    runOurs();
    runPeer();
    RoundPair pair{runOurs, runPeer, kRepeats};
    RunRounds(state, {&pair});
    state.counters["ours_ns"] = pair.OursMedian() * 1e6;
    state.counters["peer_ns"] = pair.PeerMedian() * 1e6;
    state.counters["ratio"] = pair.Ratio();
    std::printf(
        "DesignEqBands with the response pass (5 bands) / 5 fftwf_execute r2c 4096: %.2fx (goal 2x)\n",
        pair.Ratio());
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

} // namespace

BENCHMARK(EqDesignFiveBands)->Iterations(20);
BENCHMARK_MAIN();
