// The resample effect at factor 1.25 on 10 s of 48 kHz stereo float, in blocks of 1024 frames
// through the effect's asynchronous fill, beside libsamplerate's SRC_LINEAR converting the same
// input at the same ratio in the same blocks (target: within 1.5x); and the heap allocations of
// the effect once its first block is done (target: none).
#include "AllocationCounter.h"

#include "../tests/movanto/AudioEffects/TestEffects.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxResample.h"
#include "SideBySide.h"
#include "StereoFillSource.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using stereofill::kFrames;
using stereofill::kRate;
// Times a resampling effect against libsamplerate's linear converter, both producing the same
// number of output blocks from the same stereo input. The effect pulls its input through the Fill
// callback, while the peer is fed by a loop that copies input blocks itself. Allocations are
// counted on one separate block before timing starts. Both benchmarks leave their timings to main,
// which prints the ratio of the medians.
constexpr int32_t kBlock = 1024;
// Input frames used per output frame. libsamplerate wants output over input, so the peer gets 1 /
// 1.25 = 0.8.
constexpr double kFactor = 1.25;
std::vector<double> g_ours, g_peer;
long g_blockAllocations = -1;

using stereofill::Fill;
using stereofill::Input;
using stereofill::Source;

void BM_ResampleEffect(benchmark::State& state) {
    auto* e = new CResampleEff(nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    s.sampleRate = kRate;
    e->SetActive(true);
    e->GlobalPlayStart(&s);
    e->SetParameterValueById(RESAMPLE_FACTOR, static_cast<float>(kFactor), true, false);
    Source src;
    Source* holder = &src;
    // The record carries the address of a pointer to the source, not the source itself, so src and
    // holder must both outlive the fill calls.
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    std::vector<float> out(2 * kBlock);
    // Output blocks per pass: 480000 / 1.25 = 384000 frames, or 375 blocks. The peer uses the same
    // formula.
    const int32_t blocks = static_cast<int32_t>(kFrames / kFactor) / kBlock;
    // The first block runs uncounted, so that one-time setup does not appear in the count of the
    // second.
    e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
    g_allocations = 0;
    g_counting = true;
    e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
    g_counting = false;
    g_blockAllocations = g_allocations.load();
    Timed(state, g_ours, [&] {
        for (int32_t b = 0; b < blocks; ++b)
            e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
        benchmark::DoNotOptimize(out.data());
    });
    e->LocalPlayStop();
    e->GlobalPlayStop();
    e->Release();
}

void BM_LibsamplerateLinear(benchmark::State& state) {
    int error = 0;
    SRC_STATE* src = src_new(SRC_LINEAR, 2, &error);
    if (!src) {
        state.SkipWithError("libsamplerate gave no converter");
        return;
    }
    const std::vector<float>& in = Input();
    std::vector<float> block(2 * kBlock), out(2 * kBlock);
    const int32_t blocks = static_cast<int32_t>(kFrames / kFactor) / kBlock;
    Timed(state, g_peer, [&] {
        // Clears the converter's history, so each pass starts from the same state.
        src_reset(src);
        // Counts input frames without wrapping; the modulo below maps it back into the input.
        size_t next = 0;
        // Each output block consumes its share of input; the input is copied to a block first, as
        // the effect's producer copies it.
        for (int32_t b = 0; b < blocks; ++b) {
            long produced = 0;
            // One call may yield less than a block, so the rest is requested until 1024 frames are
            // there.
            while (produced < kBlock) {
                // Stops at the end of the input, so the copy never reads past it.
                const size_t n = std::min<size_t>(kBlock, static_cast<size_t>(kFrames) - next % kFrames);
                std::memcpy(block.data(), &in[2 * (next % kFrames)], n * 8);
                SRC_DATA d{};
                d.data_in = block.data();
                d.data_out = out.data() + 2 * produced;
                // Offers no more input than the missing output needs. At first 1024 * 1.25 = 1280
                // is capped to 1024 frames, which give about 819; the missing 205 then ask for
                // ceil(256.25) = 257.
                d.input_frames = static_cast<long>(
                    std::min<size_t>(n, static_cast<size_t>(std::ceil((kBlock - produced) * kFactor))));
                d.output_frames = kBlock - produced;
                d.src_ratio = 1.0 / kFactor;
                src_process(src, &d);
                produced += d.output_frames_gen;
                // Advances by what was consumed; unused frames are offered again.
                next += static_cast<size_t>(d.input_frames_used);
                // Without this exit a call that neither reads nor writes would loop forever.
                if (d.input_frames_used == 0 && d.output_frames_gen == 0)
                    break;
            }
        }
        benchmark::DoNotOptimize(out.data());
    });
    src_delete(src);
}

BENCHMARK(BM_LibsamplerateLinear)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ResampleEffect)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf(
            "resample effect / libsamplerate SRC_LINEAR, 10 s of 48 kHz stereo float at %.2f: ratio %.2f "
            "(target <= 1.5), allocations in a block after the first: %ld\n",
            kFactor, Median(g_ours) / Median(g_peer), g_blockAllocations);
    return 0;
}
