// The noise-sample finder's scan of 300 s of 44.1 kHz stereo 16-bit in sample memory (quiet noise
// with a loud burst every second, so that runs restart) beside numpy's frame levels of the same
// frames ((|L| + |R|) // 2 over the whole array, timed inside a python3 of its own on the file of
// the samples, its start-up left out). Rounds take turns at going first; the median of five.
//
// Prints "Finder scan of 300 s stereo: <ratio>x (goal 1x)".
#include "BenchStereoSample.h"
#include "DspNew/NoiseSampleFinder.h"
#include "audio/samples/SbGlobals.h"

#include "SideBySide.h"
#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;
constexpr int64_t kFrames = int64_t{300} * kRate;

double NumpyMs(const std::string& raw) {
    return benchsupport::RunPythonNumber("import numpy as np, time\n"
                                         "a = np.fromfile('" +
                                             raw +
                                             "', dtype='<i2').reshape(-1, 2)\n"
                                             "t = time.perf_counter()\n"
                                             "b = a.astype(np.int32)\n"
                                             "level = (np.abs(b[:, 0]) + np.abs(b[:, 1])) // 2\n"
                                             "print((time.perf_counter() - t) * 1000)\n",
                                         "finder.py");
}

void BM_FinderScan(benchmark::State& state) {
    if (!SampleBase)
        InitSampleBase();
    std::vector<int16_t> values(static_cast<size_t>(kFrames * 2));
    uint32_t seed = 99;
    for (int64_t f = 0; f < kFrames; ++f) {
        seed = seed * 1664525u + 1013904223u;
        const bool loud = f % kRate < 2000;
        const int16_t v = static_cast<int16_t>(loud ? int32_t(seed >> 17) - 16384 : int32_t(seed >> 26) + 3);
        values[static_cast<size_t>(2 * f)] = v;
        values[static_cast<size_t>(2 * f + 1)] = static_cast<int16_t>(-v);
    }
    const std::string raw = benchsupport::TempPath("finder.raw");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 2));
    SampleInfo si;
    InitStereo16Records(si);
    si.si_Flags = SI_MEMORY | SI_STEREO;
    si.si_SampleRate = kRate;
    AppendMemoryBlocks(si, kFrames * 2, values.data());
    spectral::NoiseScanRange range;
    range.source.first = &si;
    range.source.length = kFrames;
    range.rate = kRate;
    range.end = kFrames - 1;
    std::vector<spectral::NoiseStretch> found;
    auto ours = [&] {
        return WallSeconds([&] { spectral::ScanNoiseStretches(range, 22050, 300, -50, &found); }) * 1000;
    };
    std::vector<double> oursMs, peerMs;
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2) {
            oursMs.push_back(ours());
            peerMs.push_back(NumpyMs(raw));
        } else {
            peerMs.push_back(NumpyMs(raw));
            oursMs.push_back(ours());
        }
    }
    std::remove(raw.c_str());
    for (auto* b = CountedListFirst<BlockEntry>(si.si_Blocks); b; b = CountedListNext(b))
        CoreFree(b->be_Memory, b->be_ByteSize, 11);
    InvalidateBlockIndex(&si);
    FreeBlockEntryList(&si.si_Blocks.list, &si.si_Blocks.count);
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ours_ms"] = Median(oursMs);
    state.counters["numpy_ms"] = Median(peerMs);
    state.counters["stretches"] = static_cast<double>(found.size());
    std::printf("Finder scan of 300 s stereo: %.2fx (goal 1x) (ours %.1f ms, numpy %.1f ms, %zu stretches)\n",
                ratio, Median(oursMs), Median(peerMs), found.size());
}
BENCHMARK(BM_FinderScan)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
