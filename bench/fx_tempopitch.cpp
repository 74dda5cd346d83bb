// The tempo-pitch effect at tempo 1.25 on 10 s of 48 kHz stereo float, in blocks of 1024 frames
// through the effect's asynchronous fill, beside SoundTouch changing the tempo of the same input
// by the same factor in the same blocks. No goal is named for it: the ratio is printed, with the
// heap allocations of the effect once its first block is done.
#include "AllocationCounter.h"

#include "../tests/movanto/AudioEffects/TestEffects.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxTempoPitch.h"
#include "SideBySide.h"
#include "StereoFillSource.h"

#include <benchmark/benchmark.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using stereofill::kFrames;
using stereofill::kRate;
constexpr int32_t kBlock = 1024;
constexpr double kTempo = 1.25;
std::vector<double> g_ours, g_peer;
long g_blockAllocations = -1;

using stereofill::Fill;
using stereofill::Input;
using stereofill::Source;

const int32_t kOutBlocks = static_cast<int32_t>(kFrames / kTempo) / kBlock;

void BM_TempoPitchEffect(benchmark::State& state) {
    auto* e = new CTempoPitchEff(nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    s.sampleRate = kRate;
    e->SetActive(true);
    e->GlobalPlayStart(&s);
    e->SetParameterValueById(TP_TEMPO, static_cast<float>(kTempo), true, false);
    Source src;
    Source* holder = &src;
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    std::vector<float> out(2 * kBlock);
    for (int i = 0; i < 4; ++i)
        e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 16; ++i)
        e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
    g_counting = false;
    g_blockAllocations = g_allocations.load();
    Timed(state, g_ours, [&] {
        for (int32_t b = 0; b < kOutBlocks; ++b)
            e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, Fill);
        benchmark::DoNotOptimize(out.data());
    });
    e->LocalPlayStop();
    e->GlobalPlayStop();
    e->Release();
}

void BM_SoundTouchTempo(benchmark::State& state) {
    const std::vector<float>& in = Input();
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        soundtouch::SoundTouch st;
        st.setSampleRate(kRate);
        st.setChannels(2);
        st.setTempo(kTempo);
        auto t0 = std::chrono::steady_clock::now();
        size_t next = 0;
        for (int32_t b = 0; b < kOutBlocks; ++b) {
            uint32_t got = 0;
            while (got < static_cast<uint32_t>(kBlock)) {
                if (st.numSamples() == 0) {
                    st.putSamples(&in[2 * (next % kFrames)], kBlock);
                    next += kBlock;
                }
                got += st.receiveSamples(out.data() + 2 * got, static_cast<uint32_t>(kBlock) - got);
            }
        }
        benchmark::DoNotOptimize(out.data());
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

BENCHMARK(BM_SoundTouchTempo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TempoPitchEffect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf("tempo-pitch effect / SoundTouch, 10 s of 48 kHz stereo float at tempo %.2f: ratio %.2f "
                    "(no target until the grain engine), allocations in blocks after the first: %ld\n",
                    kTempo, Median(g_ours) / Median(g_peer), g_blockAllocations);
    return 0;
}
