// The ten-band graphic equaliser, every band active, over 10 s of 48 kHz stereo float, beside ten
// swh-plugins singlePara sections (LADSPA 1203) in series per channel, loaded with dlopen from
// /usr/lib/ladspa in this process. Counters: ours_ms, peer_ms and ratio = ours / peer.
#include "AudioEffects/FxGraphicEq.h"
#include "LadspaPlugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Compares two ten-band equalisers inside a single benchmark function. Every iteration times one
// full pass of ours and then one of the peer, so a drift in machine load touches both alike. The
// times are summed, and the ratio of the sums is both a counter and a printed line. Both sides
// take their band gains from kGains and read the same random input.
constexpr int kRate = 48000;
constexpr int kFrames = 10 * kRate;
// The 480000 frames make 117 full blocks and a last one of 768, so the buffers below are sized for
// the full block and each call passes its real length.
constexpr int kBlock = 4096; // frames a call
constexpr float kGains[CGraphicEQ::kBands] = {6, -6, 4, -4, 3, -3, 5, -5, 2, -2};

// The call through std::function happens once per 10 s pass, so its cost does not show in the
// result.
double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void TenBandEq(benchmark::State& state) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.25f, 0.25f);
    std::vector<float> input(size_t(kFrames) * 2);
    for (float& v : input)
        v = d(rng);

    auto* eq = new CGraphicEQ(nullptr);
    eq->ClearPlayModeBits(PLAYMODE_OFF, true);
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = 0x20;
    s.sampleRate = kRate;
    eq->GlobalPlayStart(&s);
    eq->SetProperty(4, 7);
    eq->SetProperty(5, 7);
    eq->LocalPlayStart(0);
    for (int i = 0; i < CGraphicEQ::kBands; ++i)
        eq->SetParameterValueById(i, kGains[i], true, false);

    // Q 1 is 1.39 octaves
    const float octaves = float(2 * std::asinh(0.5) / std::log(2.0));
    // One block of scratch per channel. The plugins keep pointers into these vectors, so they must
    // not be resized once connected.
    std::vector<float> left(kBlock), right(kBlock);
    // Holds ten sections for the left channel, then ten for the right; running them in this order
    // gives the series.
    std::vector<std::unique_ptr<benchpeer::CLadspaPlugin>> peers;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < CGraphicEQ::kBands; ++i) {
            peers.push_back(std::make_unique<benchpeer::CLadspaPlugin>("single_para_1203.so", "singlePara"));
            benchpeer::CLadspaPlugin& p = *peers.back();
            if (!p.Open(kRate)) {
                state.SkipWithError("swh-plugins' singlePara is not installed");
                // The effect is released by hand on this early exit, while the peers free
                // themselves.
                eq->Release();
                return;
            }
            p.Set("Gain", kGains[i]);
            p.Set("Frequency", CGraphicEQ::CentreFrequency(i));
            // The bandwidth comes from 2 * asinh(1 / (2Q)) / ln 2; with Q = 1 that is 2 * 0.4812 /
            // 0.6931 = 1.39.
            p.Set("Bandwidth", octaves);
            // Input and output are the same buffer, so each section filters what the one before it
            // left there.
            p.Connect("Input", c ? right.data() : left.data());
            p.Connect("Output", c ? right.data() : left.data());
        }
    std::vector<float> ours(input.size()), theirs(input.size());
    const auto runOurs = [&] {
        // DoEffect works in place, so the input is restored for each pass. The sizes match, so the
        // assignment reuses the memory.
        ours = input;
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            eq->DoEffect(ours.data() + size_t(at) * 2, n * 8, -1, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(ours.data());
    };
    const auto runPeer = [&] {
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            const float* in = input.data() + size_t(at) * 2;
            // Splitting and joining the channels is part of the peer's time.
            for (int i = 0; i < n; ++i) {
                left[size_t(i)] = in[2 * i];
                right[size_t(i)] = in[2 * i + 1];
            }
            for (auto& p : peers)
                p->Run(unsigned(n));
            float* out = theirs.data() + size_t(at) * 2;
            for (int i = 0; i < n; ++i) {
                out[2 * i] = left[size_t(i)];
                out[2 * i + 1] = right[size_t(i)];
            }
        }
        benchmark::DoNotOptimize(theirs.data());
    };
    // One untimed pass of each side keeps first-use costs out of the sums.
    runOurs();
    runPeer();
    double oursMs = 0, peerMs = 0;
    for (auto _ : state) {
        oursMs += Millis(runOurs);
        peerMs += Millis(runPeer);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["peer_ms"] = peerMs / n;
    state.counters["ratio"] = oursMs / peerMs;
    std::printf("ten-band equaliser / ten singlePara: %.2f\n", oursMs / peerMs);
    peers.clear();
    eq->Release();
}

} // namespace

// With a fixed iteration count the library need not call the function repeatedly to find one,
// which would repeat the setup and the printed line.
BENCHMARK(TenBandEq)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
