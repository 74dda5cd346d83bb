// The peak-file writer's ProcessBuffer on one second of 48 kHz stereo beside numpy's block peaks
// of the same samples (reshape(-1, 128, 2) with max and min over the blocks, timed inside a
// python3 of its own on the file of the samples, its start-up left out). Rounds take turns at
// going first; the median of seven rounds of 50 calls each.
//
// Prints "ProcessBuffer on 1 s of stereo: <ratio>x (goal 1.5x)".
#include "capture/SubFileWriter.h"

#include "SideBySide.h"
#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 50;

// numpy's milliseconds per call over kCalls calls on the samples in the file.
double NumpyMs(const std::string& raw) {
    const std::string script = "import numpy as np, time\n"
                               "a = np.fromfile('" +
                               raw +
                               "', dtype='<i2')\n"
                               "t = time.perf_counter()\n"
                               "for _ in range(" +
                               std::to_string(kCalls) +
                               "):\n"
                               "    b = a.reshape(-1, 128, 2)\n"
                               "    mx = b.max(axis=1); mn = b.min(axis=1)\n"
                               "print((time.perf_counter() - t) * 1000 / " +
                               std::to_string(kCalls) + ")\n";
    return benchsupport::RunPythonNumber(script, "peaks.py");
}

void BM_PeakBlocks(benchmark::State& state) {
    std::vector<int16_t> samples(48000 * 2);
    uint32_t seed = 12345;
    for (int16_t& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    const std::string raw = benchsupport::TempPath("peaks.raw");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    CSubFileWriter writer;
    writer.OpenSubFile(benchsupport::TempPath("peaks").c_str());
    auto ours = [&] {
        return TimeMs(
            [&] {
                if (writer.ProcessBuffer(reinterpret_cast<uint8_t*>(samples.data()),
                                         int64_t(samples.size() * 2)) != S_OK)
                    std::abort();
            },
            kCalls);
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
    writer.CloseSubFile(0);
    std::remove(raw.c_str());
    std::remove(benchsupport::TempPath("peaks.H0").c_str());
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ours_ms"] = Median(oursMs);
    state.counters["numpy_ms"] = Median(peerMs);
    state.counters["ratio"] = ratio;
    std::printf("ProcessBuffer on 1 s of stereo: %.2fx (goal 1.5x) (ours %.3f ms, numpy %.3f ms)\n", ratio,
                Median(oursMs), Median(peerMs));
}
BENCHMARK(BM_PeakBlocks)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
