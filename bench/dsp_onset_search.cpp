// The loop finder's onset search stepping through 60 s of a 44.1 kHz stereo click track (10 ms
// bursts every 0.5 s, made by sox), onset after onset to the end, beside aubioonset finding the
// onsets of the same file. Rounds take turns at going first; the median of five.
//
// Prints "Onset search over 60 s: <ratio>x (goal 1x)".
#include "DspNew/LoopFinder.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_" + name;
}

void BM_OnsetSearch(benchmark::State& state) {
    const std::string one = TempPath("click1.wav"), wav = TempPath("click.wav"), raw = TempPath("click.raw");
    const std::string make = "sox -R -n -r 44100 -c 2 -b 16 '" + one +
                             "' synth 0.01 sine 1000 vol 0.8 pad 0 0.49 && sox -R '" + one + "' '" + wav +
                             "' repeat 119 && sox '" + wav + "' -t raw -e signed -b 16 '" + raw + "'";
    if (std::system(make.c_str()) != 0)
        std::abort();
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    const loopfinder::Samples s{values.data(), 2, int32_t(values.size() / 2), 44100};
    int32_t found = 0;
    auto ours = [&] {
        return WallSeconds([&] {
                   found = 0;
                   for (int32_t p = 0; p >= 0 && p < s.frames;) {
                       const int32_t next = loopfinder::FindNextOnset(s, p);
                       if (next < 0 || next >= s.frames)
                           break;
                       ++found;
                       p = next + 2 * loopfinder::kBlock;
                   }
               }) *
               1000;
    };
    const std::string aubio = "aubioonset -i '" + wav + "' > /dev/null";
    auto peer = [&] {
        return WallSeconds([&] {
                   if (std::system(aubio.c_str()) != 0)
                       std::abort();
               }) *
               1000;
    };
    std::vector<double> oursMs, peerMs;
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2) {
            oursMs.push_back(ours());
            peerMs.push_back(peer());
        } else {
            peerMs.push_back(peer());
            oursMs.push_back(ours());
        }
    }
    for (const std::string& f : {one, wav, raw})
        std::remove(f.c_str());
    std::printf("Onset search over 60 s: %.2fx (goal 1x) (ours %.1f ms for %d onsets, aubioonset %.1f ms)\n",
                Median(oursMs) / Median(peerMs), Median(oursMs), found, Median(peerMs));
}
BENCHMARK(BM_OnsetSearch)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
