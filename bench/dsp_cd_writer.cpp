// The grabbed CD track's writer over a 74-minute track (16-bit stereo at 44.1 kHz, handed over
// in CD sectors of 2352 bytes, with its ".H0" overview) beside sox writing the same samples from
// a raw file to WAVE. Rounds take turns at going first; the median of five. The files are
// removed after each round.
//
// Prints "CD track writer, 74 minutes: <ratio>x (goal 1.2x)".
#include "DspNew/FormatSave.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFrames = int64_t{74} * 60 * 44100;
constexpr int32_t kSector = 2352;

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_" + name;
}

// The sectors of the track: a rotating megabyte of noise.
std::vector<char> Noise() {
    std::vector<char> v(size_t(kSector) * 446);
    uint32_t seed = 3;
    for (char& c : v) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return v;
}

void BM_CdWriter(benchmark::State& state) {
    const std::vector<char> noise = Noise();
    const int64_t bytes = kFrames * 4;
    const std::string raw = TempPath("cd.raw"), ours = TempPath("cd_ours.wav"), sox = TempPath("cd_sox.wav");
    {
        std::ofstream out(raw, std::ios::binary);
        for (int64_t at = 0; at < bytes; at += int64_t(noise.size()))
            out.write(noise.data(), std::streamsize(std::min<int64_t>(int64_t(noise.size()), bytes - at)));
    }
    auto runOurs = [&] {
        const double s = WallSeconds([&] {
            CFormatSave writer(nullptr, ours.c_str(), true);
            for (int64_t at = 0; at < bytes; at += kSector) {
                const size_t from = size_t(at % int64_t(noise.size()));
                writer.WriteSamples(noise.data() + from, uint32_t(std::min<int64_t>(kSector, bytes - at)));
            }
            if (!writer.Finish())
                std::abort();
        });
        std::remove(ours.c_str());
        std::remove(CdOverviewPath(ours).c_str());
        return s * 1000;
    };
    auto runSox = [&] {
        const std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw + "' '" + sox + "'";
        const double s = WallSeconds([&] {
            if (std::system(command.c_str()) != 0)
                std::abort();
        });
        std::remove(sox.c_str());
        return s * 1000;
    };
    std::vector<double> oursMs, soxMs;
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2) {
            oursMs.push_back(runOurs());
            soxMs.push_back(runSox());
        } else {
            soxMs.push_back(runSox());
            oursMs.push_back(runOurs());
        }
    }
    std::remove(raw.c_str());
    std::printf(
        "CD track writer, 74 minutes: %.2fx (goal 1.2x) (ours %.0f ms with the overview, sox %.0f ms)\n",
        Median(oursMs) / Median(soxMs), Median(oursMs), Median(soxMs));
}
BENCHMARK(BM_CdWriter)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
