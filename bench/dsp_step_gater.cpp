// The step gater's preview fill, per play buffer of 8192 stereo frames over 30 s of 44.1 kHz
// 16-bit noise, in volume mode and in filter mode, beside numpy scaling the same buffers by a
// gain and scipy.signal.lfilter running a two-pole over them (each channel, its state carried
// from buffer to buffer), timed inside a python3 of its own (start-up left out). Rounds take turns
// at going first; the median of five.
//
// Prints "Gater preview per buffer, volume: <ratio>x (goal 1x)" and the same for filter mode.
#include "DspNew/StepGater.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 30 * kRate;
constexpr int32_t kBuffer = 8192;

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_" + name;
}

// Milliseconds per buffer of the python peer.
double PeerMs(const std::string& raw, bool filter) {
    const std::string file = TempPath("gater.py");
    std::ofstream(file)
        << "import numpy as np, time\n"
           "from scipy.signal import lfilter\n"
           "a = np.fromfile('"
        << raw
        << "', dtype='<i2').reshape(-1, 2).astype(np.float64)\n"
           "n = 8192\n"
           "b, c = [0.05], [1.0, -1.6, 0.81]\n"
           "zl = np.zeros(2); zr = np.zeros(2)\n"
           "t = time.perf_counter(); count = 0\n"
           "for s in range(0, len(a) - n, n):\n"
           "    x = a[s:s + n]\n"
        << (filter ? "    l, zl = lfilter(b, c, x[:, 0], zi=zl)\n"
                     "    r, zr = lfilter(b, c, x[:, 1], zi=zr)\n"
                     "    y = np.clip(np.stack([l, r], 1) * 0.3, -32768, 32767).astype(np.int16)\n"
                   : "    y = np.clip(x * 0.7, -32768, 32767).astype(np.int16)\n")
        << "    count += 1\n"
           "print((time.perf_counter() - t) * 1000 / count)\n";
    FILE* p = popen(("/usr/bin/python3 '" + file + "'").c_str(), "r");
    if (!p)
        std::abort();
    double ms = 0;
    if (std::fscanf(p, "%lf", &ms) != 1)
        std::abort();
    pclose(p);
    std::remove(file.c_str());
    return ms;
}

void Run(benchmark::State& state, bool filter) {
    std::vector<int16_t> values(size_t(kFrames) * 2);
    uint32_t seed = 7;
    for (int16_t& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = int16_t(int32_t(seed >> 17) - 16384);
    }
    const std::string raw = TempPath("gater.raw");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 2));
    gater::GaterPattern p;
    gater::InitGaterPattern(&p);
    for (int32_t i = 0; i < gater::kLanes; ++i) {
        p.slice[i] = (i * 7) % 16;
        gater::SetGaterFader(&p, i, 40 + 10 * (i % 5));
    }
    if (filter)
        gater::SetGaterFilterMode(&p);
    gater::GaterPreview& preview = gater::TheGaterPreview();
    std::vector<int16_t> out(size_t(kBuffer) * 2);
    auto ours = [&] {
        preview.Publish(p);
        gater::GaterPreviewSource s;
        s.values = values;
        s.channels = 2;
        s.sampleRate = kRate;
        s.rangeFrames = kFrames;
        s.limitFrames = kFrames;
        preview.Prepare(std::move(s));
        int32_t buffers = 0;
        const double ms =
            WallSeconds([&] {
                while (preview.Render(out.data(), kBuffer) > 0 && preview.Position() < kFrames - kBuffer)
                    ++buffers;
            }) *
            1000;
        return ms / std::max(buffers, 1);
    };
    std::vector<double> oursMs, peerMs;
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2) {
            oursMs.push_back(ours());
            peerMs.push_back(PeerMs(raw, filter));
        } else {
            peerMs.push_back(PeerMs(raw, filter));
            oursMs.push_back(ours());
        }
    }
    std::remove(raw.c_str());
    const double ratio = Median(oursMs) / Median(peerMs);
    std::printf("Gater preview per buffer, %s: %.2fx (goal 1x) (ours %.3f ms, %s %.3f ms)\n",
                filter ? "filter" : "volume", ratio, Median(oursMs), filter ? "scipy lfilter" : "numpy gain",
                Median(peerMs));
}

void BM_GaterVolume(benchmark::State& state) {
    Run(state, false);
}
void BM_GaterFilter(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_GaterVolume)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaterFilter)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
