// The waveform columns of an hour of 48 kHz stereo 16-bit sound on a 1920-pixel row at three
// zooms (the whole hour from the second overview level, ten minutes and one minute from the
// first), beside a plain loop taking each pixel's peak over the same overview values held in a
// vector. Prints the ratio of each zoom (target: at most 1.5).
#include "BenchStereoSample.h"
#include "RuViCore/CoreMemory.h"
#include "SideBySide.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/SampleBlocks.h"
#include "model/records/SampleInfo.h"
#include "views/WaveformColumns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kFrames = 3600LL * 48000;
constexpr int32_t kColumns = 1920;

// An overview level in memory blocks, filled with `values`.
void MemoryLevel(SampleInfo& si, const std::vector<int16_t>& values) {
    InitStereo16Records(si);
    si.si_Flags = SI_MEMORY | SI_STEREO;
    AppendMemoryBlocks(si, static_cast<int64_t>(values.size()), values.data());
}

void FreeLevel(SampleInfo& si) {
    for (auto* b = CountedListFirst<BlockEntry>(si.si_Blocks); b; b = CountedListNext(b))
        CoreFree(b->be_Memory, b->be_ByteSize, 11);
    InvalidateBlockIndex(&si);
    FreeBlockEntryList(&si.si_Blocks.list, &si.si_Blocks.count);
}

struct Hour {
    Hour() {
        if (!SampleBase)
            InitSampleBase();
        // Peaks of a slow swell, left and right apart.
        first.resize(static_cast<size_t>(kFrames / 128 * 2));
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = static_cast<int16_t>(16000 + 15000 * std::sin(static_cast<double>(i) * 1e-4) *
                                                        (i & 1 ? 0.5 : 1));
        second.resize(first.size() / 128 + 2);
        for (size_t f = 0; f < second.size() / 2; ++f)
            for (int c = 0; c < 2; ++c) {
                int16_t peak = 0;
                for (size_t k = f * 128; k < std::min(first.size() / 2, f * 128 + 128); ++k)
                    peak = std::max(peak, first[2 * k + c]);
                second[2 * f + c] = peak;
            }
        InitStereo16Records(sample);
        sample.si_Flags = SI_HARDDISK | SI_STEREO;
        sample.si_Size = kFrames * 2; // never read: every zoom reads an overview
        MemoryLevel(level1, first);
        MemoryLevel(level2, second);
        sample.si_SubSample = &level1;
        level1.si_SubSample = &level2;
    }
    ~Hour() {
        FreeLevel(level1);
        FreeLevel(level2);
    }
    std::vector<int16_t> first, second;
    SampleInfo sample, level1, level2;
};

Hour& TheHour() {
    static Hour hour;
    return hour;
}

// The peer: each pixel's peak magnitude over the overview values its frames cover.
void PlainColumns(const std::vector<int16_t>& level, double per, double framesPerPixel,
                  std::vector<float>& out) {
    out.assign(kColumns, 0.0f);
    const int64_t frames = static_cast<int64_t>(level.size() / 2);
    for (int32_t c = 0; c < kColumns; ++c) {
        const int64_t a = static_cast<int64_t>(std::floor(c * framesPerPixel / per));
        const int64_t b = std::min(frames, static_cast<int64_t>(std::ceil((c + 1) * framesPerPixel / per)));
        int32_t peak = 0;
        for (int64_t i = a * 2; i < b * 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int32_t>(level[static_cast<size_t>(i)])));
        out[static_cast<size_t>(c)] = static_cast<float>(peak) / 32767.0f;
    }
}

struct Zoom {
    const char* name;
    double seconds;
};
constexpr Zoom kZooms[] = {{"the hour", 3600.0}, {"ten minutes", 600.0}, {"one minute", 60.0}};
InterleavedTimes g_times[3];

void BM_Columns(benchmark::State& state) {
    Hour& h = TheHour();
    const Zoom& z = kZooms[state.range(0)];
    const double perPixel = z.seconds * 48000.0 / kColumns;
    const bool second = views::WaveformLevel(perPixel, true, true) == 2;
    std::vector<views::WaveColumn> ours;
    std::vector<float> peer;
    g_times[state.range(0)] = TimeInterleaved(
        state, [&] { views::ReadWaveColumns(&h.sample, 0.0, perPixel, kColumns, ours); },
        [&] { PlainColumns(second ? h.second : h.first, second ? 16384.0 : 128.0, perPixel, peer); }, 20);
    // The same columns, or the comparison says nothing.
    for (int32_t c = 0; c < kColumns; c += 97)
        if (std::fabs(ours[static_cast<size_t>(c)].high - peer[static_cast<size_t>(c)]) > 1e-6f)
            state.SkipWithError("the columns differ from the plain loop's");
    state.SetLabel(z.name);
}
BENCHMARK(BM_Columns)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int i = 0; i < 3; ++i)
        if (g_times[i].peerMs > 0)
            std::printf("waveform columns, %s: %.3f ms beside the plain loop's %.3f ms, ratio %.2f (target: "
                        "at most 1.5)\n",
                        kZooms[i].name, g_times[i].oursMs, g_times[i].peerMs,
                        g_times[i].oursMs / g_times[i].peerMs);
    return 0;
}
