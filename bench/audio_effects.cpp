// The effect base's overhead: DoEffect of the program's library compressor (type 236, swh's
// "sc4" through the effect base, split into channels and back) on 1024-frame stereo float blocks
// beside the same sc4 run() called directly on the same blocks split into channels, as a bare
// LADSPA host does (target: within 1.3x); and the data buffer's request, write, validate, get and
// invalidate of 4 KiB blocks keeping 1 KiB of preview beside JACK's ring buffer write and read of
// the same blocks (target: within 2x, and no allocation once the buffer has reorganised for the
// first time). The blocks copied in and out sit at 16 places inside their pages, the same places
// for both, and each side's time is the sum over all of them: a copy whose source and
// destination share their place in a page runs several times slower, so one placement would
// measure where malloc put the storage rather than the buffer.
#include "../components/dspdll/DspEffects.h"
#include "AudioEffects/AEDataBuffer.h"
#include "AudioEffects/EffectMemory.h"
#include "LadspaPlugin.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrames = 1024, kBlocks = 1000;
std::vector<double> g_effect, g_amp, g_buffer, g_jack;
int64_t g_allocations = -1;

TAudioEffectSettings StereoFloatSettings() {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = 0x20;
    s.sampleRate = 44100;
    return s;
}

// The material: a noise-like stereo signal loud enough that the compressor works on it.
std::vector<float> Material() {
    std::vector<float> m(2 * kFrames);
    uint32_t x = 12345;
    for (auto& v : m) {
        x = x * 1664525u + 1013904223u;
        v = (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * 1.6f;
    }
    return m;
}

void BM_CompressorDoEffect(benchmark::State& state) {
    TAudioEffectSettings s = StereoFloatSettings();
    int32_t error = 0;
    IAudioEffect* created = CreateDspLibraryTypeEffect(236, &s, &error);
    auto* e = dynamic_cast<CDspLadspaEffect*>(created);
    if (!e || !e->IsReady()) {
        state.SkipWithError("sc4_1882.so of swh-plugins not found");
        if (created)
            created->Release();
        return;
    }
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->LocalPlayStart(0);
    const std::vector<float> material = Material();
    std::vector<float> block = material;
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    Timed(state, g_effect, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            std::memcpy(block.data(), material.data(), block.size() * sizeof(float));
            e->DoEffect(block.data(), 8 * kFrames, -1, &master, nullptr);
        }
        benchmark::DoNotOptimize(block.data());
    });
    e->GlobalPlayStop();
    e->Release();
}

void BM_Sc4Run(benchmark::State& state) {
    benchpeer::CLadspaPlugin sc4("sc4_1882.so", "sc4");
    if (!sc4.Open(44100)) {
        state.SkipWithError("sc4_1882.so of swh-plugins not found");
        return;
    }
    // The defaults the program's compressor starts from.
    sc4.Set("RMS/peak", 0.0f);
    sc4.Set("Attack time", 101.125f);
    sc4.Set("Release time", 401.0f);
    sc4.Set("Threshold level", 0.0f);
    sc4.Set("Ratio", 1.0f);
    sc4.Set("Knee radius", 3.25f);
    sc4.Set("Makeup gain", 0.0f);
    const std::vector<float> material = Material();
    sc4.ConnectStereo("Left input", "Right input", "Left output", "Right output", kFrames);
    Timed(state, g_amp, [&] {
        for (int i = 0; i < kBlocks; ++i)
            sc4.RunStereo(material, kFrames, kFrames);
        benchmark::DoNotOptimize(sc4.StereoOutput());
    });
}

// Source and destination blocks at kPlaces places inside their pages, the same for both buffers.
constexpr int kPlaces = 16;
struct Placed {
    Placed() : arena(static_cast<BYTE*>(std::aligned_alloc(4096, 4096 * 4 * kPlaces))) {
        std::memset(arena, 1, 4096 * 4 * kPlaces);
    }
    ~Placed() { std::free(arena); }
    BYTE* In(int k) const { return arena + 4096 * 4 * k + 256 * k; }
    BYTE* Out(int k) const { return arena + 4096 * 4 * k + 8192 + (256 * k + 1024) % 4096; }
    BYTE* arena;
};

void BM_DataBuffer(benchmark::State& state) {
    CAEDataBuffer b(8192);
    const Placed at;
    const BYTE* in = at.In(0);
    BYTE* out = at.Out(0);
    // Prime: one block read and a 1 KiB preview kept; the area has reorganised by now.
    for (int i = 0; i < 4; ++i) {
        BYTE* p = b.RequestWriteBuffer(4096, 0);
        std::memcpy(p, in, 4096);
        b.ValidateBuffer(p, 4096);
        std::memcpy(out, b.GetDataPointer(4096), 4096);
        b.Invalidate(i == 0 ? 3072 : 4096, nullptr, 4);
    }
    int64_t before = EffectAllocationCount();
    Timed(state, g_buffer, [&] {
        for (int k = 0; k < kPlaces; ++k)
            for (int i = 0; i < kBlocks / kPlaces; ++i) {
                BYTE* p = b.RequestWriteBuffer(4096, 0);
                std::memcpy(p, at.In(k), 4096);
                b.ValidateBuffer(p, 4096);
                std::memcpy(at.Out(k), b.GetDataPointer(4096), 4096);
                b.Invalidate(4096, nullptr, 4);
            }
        benchmark::DoNotOptimize(at.arena);
    });
    g_allocations = EffectAllocationCount() - before;
}

void BM_JackRingbuffer(benchmark::State& state) {
    jack_ringbuffer_t* rb = jack_ringbuffer_create(16384);
    const Placed at;
    Timed(state, g_jack, [&] {
        for (int k = 0; k < kPlaces; ++k)
            for (int i = 0; i < kBlocks / kPlaces; ++i) {
                jack_ringbuffer_write(rb, reinterpret_cast<const char*>(at.In(k)), 4096);
                jack_ringbuffer_read(rb, reinterpret_cast<char*>(at.Out(k)), 4096);
            }
        benchmark::DoNotOptimize(at.arena);
    });
    jack_ringbuffer_free(rb);
}

BENCHMARK(BM_Sc4Run)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_CompressorDoEffect)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JackRingbuffer)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_DataBuffer)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_effect.empty() && !g_amp.empty())
        std::printf("DoEffect of the library compressor / sc4 run(), %d blocks of %d frames: ratio %.2f "
                    "(target <= 1.3)\n",
                    kBlocks, kFrames, Median(g_effect) / Median(g_amp));
    if (!g_buffer.empty() && !g_jack.empty())
        std::printf("CAEDataBuffer / jack_ringbuffer, %d blocks of 4 KiB with 1 KiB preview at %d places: ratio %.2f "
                    "(target <= 2), "
                    "allocations after the first reorganisation: %lld\n",
                    kBlocks, kPlaces, Median(g_buffer) / Median(g_jack), static_cast<long long>(g_allocations));
    return 0;
}
