// The compressor (ratio 3 at -20 dB, attack 20 ms, release 100 ms) on 10 s of 48 kHz stereo float
// through DoEffect in blocks of 1024 frames, beside swh-plugins' sc4 (LADSPA 1882) with the same
// settings on the same material in its own form (one buffer per channel), loaded with dlopen from
// /usr/lib/ladspa in this process. Target: within 2x. Also counted: heap allocations while the
// compressor runs after its first block (target: none).
#include "AllocationCounter.h"
#include "LadspaPlugin.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDynamics.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times two compressors on the same generated samples and prints how the first compares with the
// second. Each benchmark builds its input with Material, sets its processor up and hands Timed a
// callback that plays the whole input once. The vectors given to Timed are read by main after the
// benchmarks have run, as a ratio of medians. Our side also counts heap allocations through the
// shared g_counting and g_allocations.
constexpr int kRate = 48000, kFrames = 10 * kRate, kBlock = 1024;
std::vector<double> g_ours, g_peer;
// Stays -1 when BM_Compressor did not run, since 0 is a real result; main prints the count only
// from 0 upwards.
long g_allocationsAfterFirst = -1;

// Speech-like material: noise under a slow envelope that swings over 40 dB.
std::vector<float> Material() {
    // The fixed seed matters: both benchmarks call this separately and must get identical samples.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> s(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // The exponent runs between 0 and -2 over 24000 frames (0.5 s). At i = 18000 the sine is
        // -1 and the envelope 1.0; at i = 6000 it is 1 and the envelope 0.01. The swing passes the
        // -20 dB threshold (0.1) both ways, so loud and quiet stretches are both timed.
        const float envelope =
            std::pow(10.0f, -2.0f * (0.5f + 0.5f * std::sin(2 * float(M_PI) * i / 24000.0f)));
        s[2 * i] = envelope * d(rng);
        s[2 * i + 1] = envelope * d(rng);
    }
    return s;
}

void BM_Compressor(benchmark::State& state) {
    const std::vector<float> material = Material();
    std::vector<float> work(material.size());
    IAudioEffect* e = CreateAudioEffect(81, nullptr, 0, nullptr);
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = SCHEME_SYNCH;
    s.sampleRate = kRate;
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->SetPlayMode(0, true);
    // Ids 0 to 3 take ratio, threshold in dB, attack and release in ms. Keep them equal to the
    // values BM_Sc4 sets, or the ratio compares different work.
    e->SetParameterValueById(0, 3, false, false);
    e->SetParameterValueById(1, -20, false, false);
    e->SetParameterValueById(2, 20, false, false);
    e->SetParameterValueById(3, 100, false, false);
    e->SetParameterValueById(4, 0, false, false);
    e->UpdateParameter(-1);
    e->LocalPlayStart(0);
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    bool first = true;
    Timed(state, g_ours, [&] {
        // DoEffect gets one buffer for input and output, so every run starts from a fresh copy;
        // otherwise a later run would compress already compressed sound.
        std::memcpy(work.data(), material.data(), work.size() * sizeof(float));
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            // The offset counts interleaved samples and the length counts bytes, 8 per stereo
            // frame. A full block is 8192 bytes; the last one has 480000 - 468 * 1024 = 768
            // frames, so 6144 bytes.
            e->DoEffect(work.data() + 2 * at, 8 * n, -1, &master, nullptr);
            // The flag lives outside the callback, so only the very first block of the first run
            // is left out; counting then stays on until Timed returns.
            if (first) {
                first = false;
                g_allocations = 0;
                g_counting = true;
            }
        }
        benchmark::DoNotOptimize(work.data());
    });
    g_counting = false;
    g_allocationsAfterFirst = g_allocations.load();
    e->GlobalPlayStop();
    e->Release();
}

void BM_Sc4(benchmark::State& state) {
    benchpeer::CLadspaPlugin sc4("sc4_1882.so", "sc4");
    // Returning here leaves g_peer empty, and main then prints no ratio.
    if (!sc4.Open(kRate)) {
        state.SkipWithError("swh-plugins' sc4 is not installed");
        return;
    }
    sc4.Set("RMS/peak", 1.0f);
    sc4.Set("Attack time", 20);
    sc4.Set("Release time", 100);
    sc4.Set("Threshold level", -20);
    sc4.Set("Ratio", 3);
    sc4.Set("Knee radius", 1);
    sc4.Set("Makeup gain", 0);
    const std::vector<float> material = Material();
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    // The channels are split before timing, so the peer is not charged for the conversion.
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = material[2 * i];
        inR[i] = material[2 * i + 1];
    }
    Timed(state, g_peer, [&] {
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            // A LADSPA port is a plain pointer that run() reads from its start, so the ports are
            // moved on for each block. Separate outputs keep the inputs intact for the next run.
            sc4.Connect("Left input", inL.data() + at);
            sc4.Connect("Right input", inR.data() + at);
            sc4.Connect("Left output", outL.data() + at);
            sc4.Connect("Right output", outR.data() + at);
            sc4.Run(n);
        }
        benchmark::DoNotOptimize(outL.data());
    });
}

BENCHMARK(BM_Compressor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Sc4)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf(
            "compressor DoEffect / swh sc4 run(), 10 s of 48 kHz stereo float in blocks of %d frames: "
            "ratio %.2f (target <= 2)\n",
            kBlock, Median(g_ours) / Median(g_peer));
    if (g_allocationsAfterFirst >= 0)
        std::printf("heap allocations of the compressor after its first block: %ld (target 0)\n",
                    g_allocationsAfterFirst);
    return 0;
}
