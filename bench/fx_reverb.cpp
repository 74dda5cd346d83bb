// The comb reverb ("Medium") on 10 s of 48 kHz stereo float in blocks of 1024 frames, beside
// cmt's freeverb3 (LADSPA, loaded in this process) on the same material (target: within 1.5x).
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxReverb.h"
#include "LadspaPlugin.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times a reverb against a LADSPA plugin on identical generated sound, each benchmark playing it
// in equal blocks from a callback given to Timed. The two vectors meet only in main, which divides
// their medians. Our side also records the allocations made after its first block and sets
// g_unchanged if its last block came out equal to the input. That flag makes main print a notice
// instead of a ratio.
constexpr int kRate = 48000, kFrames = 1024, kTotal = 10 * kRate;
std::vector<double> g_ours, g_peer;
int64_t g_allocations = -1;
bool g_unchanged = false; // the effect passed its material through: nothing was timed

std::vector<float> Material() {
    std::vector<float> v(2 * kTotal);
    for (int i = 0; i < kTotal; ++i) {
        // Level steps between 0.06 and 0.3 every 0.1 s give the reverb onsets and decays on the
        // left, beside a steady tone on the right.
        v[2 * i] = 0.3f * std::sin(0.013f * static_cast<float>(i)) * ((i / 4800) % 2 ? 1.0f : 0.2f);
        v[2 * i + 1] = 0.25f * std::sin(0.021f * static_cast<float>(i));
    }
    return v;
}

// Rate and preset are set before playback starts. After timing, the last block is compared with
// the material at the same place, skipping the 768 frames at the end that do not fill a block.
void BM_Reverb(benchmark::State& state) {
    auto* e = new CReverb(true);
    e->SetProperty(11, 7);
    e->SetProperty(1, kRate);
    e->SetPlayMode(0, false);
    e->ApplyPreset(1, 0, 0);
    e->UserGlobalPlayStart(); // the delay memory, as playback starts
    const std::vector<float> material = Material();
    std::vector<float> block(2 * kFrames);
    int64_t before = -1;
    Timed(state, g_ours, [&] {
        for (int f = 0; f + kFrames <= kTotal; f += kFrames) {
            // The effect overwrites the block, so it is refilled from the untouched material each
            // time.
            std::copy_n(material.begin() + 2 * f, 2 * kFrames, block.begin());
            e->UserSynchronCalc(block.data(), 8 * kFrames, nullptr);
            // Taken once, in the first run; the negative start value marks it as not yet taken.
            if (before < 0)
                before = EffectAllocationCount();
        }
        benchmark::DoNotOptimize(block.data());
    });
    // A block passed through unchanged would time nothing but the copy.
    if (std::equal(block.begin(), block.end(), material.end() - 2 * kFrames - 2 * (kTotal % kFrames)))
        g_unchanged = true, state.SkipWithError("the effect left the material unchanged");
    // The growth of the counter since that first block, over all runs.
    g_allocations = EffectAllocationCount() - before;
    e->Release();
}

void BM_Freeverb3(benchmark::State& state) {
    benchpeer::CLadspaPlugin peer("cmt.so", "freeverb3");
    // Without the plugin g_peer stays empty and main prints no ratio, though our side is still
    // timed.
    if (!peer.Open(kRate)) {
        state.SkipWithError("cmt.so freeverb3 not found");
        return;
    }
    // These settings are fixed by hand and not derived from our preset, so changing the preset
    // does not carry over to them.
    peer.Set("Room Size", 0.5f);
    peer.Set("Damping", 0.25f);
    peer.Set("Wet Level", 0.5f);
    peer.Set("Dry Level", 0.5f);
    peer.Set("Width", 0.5f);
    const std::vector<float> material = Material();
    peer.ConnectStereo("Input (Left)", "Input (Right)", "Output (Left)", "Output (Right)", kFrames);
    Timed(state, g_peer, [&] {
        peer.RunStereo(material, kFrames, kTotal);
        benchmark::DoNotOptimize(peer.StereoOutput());
    });
}

BENCHMARK(BM_Freeverb3)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Reverb)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes before the ratio because g_ours can be filled even when the check failed.
    if (g_unchanged)
        std::printf("not measured: the effect left its material unchanged\n");
    else if (!g_ours.empty() && !g_peer.empty())
        std::printf("reverb \"Medium\" / cmt freeverb3, 10 s of 48 kHz stereo float: ratio %.2f (target <= 1.5), "
                    "allocations after the first block: %lld\n",
                    Median(g_ours) / Median(g_peer), static_cast<long long>(g_allocations));
    return 0;
}
