// The five-tap echo ("__Multi tap") on 10 s of 48 kHz stereo float in blocks of 1024 frames,
// beside TAP's tap_stereo_echo (LADSPA, loaded in this process) with the same delay and
// feedback on the same material (target: within 2x).
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxEcho.h"
#include "LadspaPlugin.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times a stereo echo against a LADSPA plugin on the same 468 blocks of synthetic sound and prints
// the ratio of the medians. Here kFrames is the length of a block and kTotal the length of the
// material. Each benchmark passes Timed a callback that plays the material once. Our side also
// checks that the effect changed the sound at all, and main reports no ratio if it did not.
constexpr int kRate = 48000, kFrames = 1024, kTotal = 10 * kRate;
std::vector<double> g_ours, g_peer;
int64_t g_allocations = -1;
bool g_unchanged = false; // the effect passed its material through: nothing was timed

std::vector<float> Material() {
    std::vector<float> v(2 * kTotal);
    for (int i = 0; i < kTotal; ++i) {
        // The left sine switches level every 4800 frames (0.1 s): 0.06 for even stretches, 0.3 for
        // odd ones. The right one keeps a steady 0.25.
        v[2 * i] = 0.3f * std::sin(0.013f * static_cast<float>(i)) * ((i / 4800) % 2 ? 1.0f : 0.2f);
        v[2 * i + 1] = 0.25f * std::sin(0.021f * static_cast<float>(i));
    }
    return v;
}

// Runs the effect block by block in one reused buffer, then compares the last block with its
// source. That comparison steps back over kTotal % kFrames = 768 extra frames, because the loop
// never plays this tail.
void BM_FiveTapEcho(benchmark::State& state) {
    auto* e = new CEchoDelay();
    e->SetProperty(11, 7);
    e->SetProperty(1, kRate);
    e->SetPlayMode(0, false);
    e->ApplyPreset(7, 0, 0); // "__Multi tap": 0.66, 34839 samples
    e->UserGlobalPlayStart(); // the delay memory, as playback starts
    const std::vector<float> material = Material();
    std::vector<float> block(2 * kFrames);
    // Negative until the first block of the first run is done, then the allocation counter at that
    // moment.
    int64_t before = -1;
    Timed(state, g_ours, [&] {
        // Only whole blocks are played: the last starts at frame 467 * 1024 = 478208.
        for (int f = 0; f + kFrames <= kTotal; f += kFrames) {
            std::copy_n(material.begin() + 2 * f, 2 * kFrames, block.begin());
            e->UserSynchronCalc(block.data(), 8 * kFrames, nullptr);
            if (before < 0)
                before = EffectAllocationCount();
        }
        benchmark::DoNotOptimize(block.data());
    });
    // A block passed through unchanged would time nothing but the copy.
    if (std::equal(block.begin(), block.end(), material.end() - 2 * kFrames - 2 * (kTotal % kFrames)))
        g_unchanged = true, state.SkipWithError("the effect left the material unchanged");
    // Covers all blocks after the first, in all the runs.
    g_allocations = EffectAllocationCount() - before;
    e->Release();
}

void BM_TapStereoEcho(benchmark::State& state) {
    benchpeer::CLadspaPlugin peer("tap_echo.so", "tap_stereo_echo");
    if (!peer.Open(kRate)) {
        state.SkipWithError("tap_echo.so tap_stereo_echo not found");
        return;
    }
    // The preset's 34839 counts interleaved samples, so half of it is frames: 17419.5 / 48000 s =
    // 362.9 ms. Change it together with the preset in BM_FiveTapEcho.
    const float delayMs = 34839.0f / 2.0f / kRate * 1000.0f;
    peer.Set("L Delay", delayMs);
    peer.Set("R/Haas Delay", delayMs);
    peer.Set("L Feedback", 50.0f);
    peer.Set("R/Haas Feedback", 50.0f);
    peer.Set("L Echo Level", -3.0f);
    peer.Set("R Echo Level", -3.0f);
    peer.Set("Dry Level", 0.0f);
    const std::vector<float> material = Material();
    // The block length given here must agree with the one passed to RunStereo.
    peer.ConnectStereo("Input Left", "Input Right", "Output Left", "Output Right", kFrames);
    Timed(state, g_peer, [&] {
        peer.RunStereo(material, kFrames, kTotal);
        benchmark::DoNotOptimize(peer.StereoOutput());
    });
}

BENCHMARK(BM_TapStereoEcho)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_FiveTapEcho)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tested first because the failed check comes after Timed, when g_ours may already hold
    // timings that would give a meaningless ratio.
    if (g_unchanged)
        std::printf("not measured: the effect left its material unchanged\n");
    else if (!g_ours.empty() && !g_peer.empty())
        std::printf("five-tap echo / tap_stereo_echo, 10 s of 48 kHz stereo float: ratio %.2f (target <= 2), "
                    "allocations after the first block: %lld\n",
                    Median(g_ours) / Median(g_peer), static_cast<long long>(g_allocations));
    return 0;
}
