// The effect base's overhead: DoEffect of a synchronous gain effect on 1024-frame stereo float
// blocks beside ladspa-sdk's amp_stereo run() on the same blocks (target: within 1.3x); and the
// data buffer's request, write, validate, get and invalidate of 4 KiB blocks keeping 1 KiB of
// preview beside JACK's ring buffer write and read of the same blocks (target: within 2x, and no
// allocation once the buffer has reorganised for the first time).
#include "../tests/movanto/AudioEffects/LadspaAmpEffect.h"
#include "../tests/movanto/AudioEffects/TestEffects.h"
#include "AudioEffects/AEDataBuffer.h"
#include "AudioEffects/EffectMemory.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrames = 1024, kBlocks = 1000;
std::vector<double> g_effect, g_amp, g_buffer, g_jack;
int64_t g_allocations = -1;

void BM_GainDoEffect(benchmark::State& state) {
    auto* e = new aetest::CGainEffect();
    TAudioEffectSettings s = aetest::Settings(0x20);
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->LocalPlayStart(0);
    e->SetParameterValueById(aetest::GAIN_DB, -3.0f, true, false);
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    std::vector<float> block(2 * kFrames, 0.25f);
    Timed(state, g_effect, [&] {
        for (int i = 0; i < kBlocks; ++i)
            e->DoEffect(block.data(), 8 * kFrames, -1, &master, nullptr);
        benchmark::DoNotOptimize(block.data());
    });
    e->GlobalPlayStop();
    e->Release();
}

void BM_AmpStereoRun(benchmark::State& state) {
    aetest::CLadspaAmp amp;
    if (!amp.Ready() || !amp.Open(44100)) {
        state.SkipWithError("amp.so of ladspa-sdk not found");
        return;
    }
    amp.gain = 0.7f;
    std::vector<float> left(kFrames, 0.25f), right(kFrames, 0.25f);
    Timed(state, g_amp, [&] {
        for (int i = 0; i < kBlocks; ++i)
            amp.Run(left.data(), right.data(), left.data(), right.data(), kFrames);
        benchmark::DoNotOptimize(left.data());
    });
}

void BM_DataBuffer(benchmark::State& state) {
    CAEDataBuffer b(8192);
    std::vector<BYTE> in(4096, 1), out(4096);
    // Prime: one block read and a 1 KiB preview kept; the area has reorganised by now.
    for (int i = 0; i < 4; ++i) {
        BYTE* p = b.RequestWriteBuffer(4096, 0);
        std::memcpy(p, in.data(), 4096);
        b.ValidateBuffer(p, 4096);
        std::memcpy(out.data(), b.GetDataPointer(4096), 4096);
        b.Invalidate(i == 0 ? 3072 : 4096, nullptr, 4);
    }
    int64_t before = EffectAllocationCount();
    Timed(state, g_buffer, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            BYTE* p = b.RequestWriteBuffer(4096, 0);
            std::memcpy(p, in.data(), 4096);
            b.ValidateBuffer(p, 4096);
            std::memcpy(out.data(), b.GetDataPointer(4096), 4096);
            b.Invalidate(4096, nullptr, 4);
        }
        benchmark::DoNotOptimize(out.data());
    });
    g_allocations = EffectAllocationCount() - before;
}

void BM_JackRingbuffer(benchmark::State& state) {
    jack_ringbuffer_t* rb = jack_ringbuffer_create(16384);
    std::vector<char> in(4096, 1), out(4096);
    Timed(state, g_jack, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            jack_ringbuffer_write(rb, in.data(), 4096);
            jack_ringbuffer_read(rb, out.data(), 4096);
        }
        benchmark::DoNotOptimize(out.data());
    });
    jack_ringbuffer_free(rb);
}

BENCHMARK(BM_AmpStereoRun)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_GainDoEffect)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JackRingbuffer)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_DataBuffer)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_effect.empty() && !g_amp.empty())
        std::printf("DoEffect of the gain effect / amp_stereo run(), %d blocks of %d frames: ratio %.2f "
                    "(target <= 1.3)\n",
                    kBlocks, kFrames, Median(g_effect) / Median(g_amp));
    if (!g_buffer.empty() && !g_jack.empty())
        std::printf("CAEDataBuffer / jack_ringbuffer, %d blocks of 4 KiB with 1 KiB preview: ratio %.2f "
                    "(target <= 2), "
                    "allocations after the first reorganisation: %lld\n",
                    kBlocks, Median(g_buffer) / Median(g_jack), static_cast<long long>(g_allocations));
    return 0;
}
