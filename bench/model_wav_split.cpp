// SplitMultichannelWav of ten minutes of 6-channel 16-bit 48 kHz audio into three stereo hard-disk
// projects beside sox making the same three files with its remix effect (three runs). Prints the
// ratio of the median times (target: at most 1.0).
#include "model/records/CountedList.h"
#include "audio/samples/SbGlobals.h"
#include "model/MultichannelWavSplit.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Seconds per loop pass, pushed by the two benchmark bodies and read by main after both have run.
std::vector<double> g_ours;
std::vector<double> g_sox;

// Works on its own copy because it sorts. The vector must not be empty, as size 0 would index
// before its start; main checks that first. Three times give v[1], while {1, 2, 3, 4} gives (2 +
// 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The static initialiser runs on the first call alone, so the directory is made once. An unset or
// empty TMPDIR falls back to /tmp.
std::string Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_wav_split";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// Gives each channel a sine of its own pitch. The file takes 600 s x 48,000 frames x 6 channels x
// 2 bytes, about 346 MB, and stays until main removes the folder.
const std::string& Source() {
    static const std::string path = [] {
        const std::string p = Folder() + "/six.wav";
        const std::string cmd = "sox -n -r 48000 -b 16 -c 6 '" + p +
                                "' synth 600 sine 220 sine 330 sine 440 sine 550 "
                                "sine 660 sine 770 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return p;
    }();
    return path;
}

void BM_SplitMultichannelWav(benchmark::State& state) {
    InitSampleBase();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ProjektInfo* first = nullptr;
        TSplitResult result;
        SplitMultichannelWav(&first, &result, nullptr, Source().c_str(), (Folder() + "/Ours.wav").c_str());
        // The clock is read before the result check and the deletion, which keeps both out of
        // g_ours.
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (result.sr_Count != 3)
            state.SkipWithError("split failed");
        state.PauseTiming();
        // The head is fetched anew each pass because the project before it is gone. The loop ends
        // only because DeleteProjekt takes the project out of this list.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        state.ResumeTiming();
    }
    FreeSampleBase();
}

void BM_SoxRemix(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int pair = 0; pair < 3; ++pair) {
            // sox counts channels from 1: pair 0 takes 1 and 2, pair 1 takes 3 and 4, pair 2 takes
            // 5 and 6.
            const std::string cmd = "sox '" + Source() + "' '" + Folder() + "/sox_" + std::to_string(pair) +
                                    ".wav' remix " + std::to_string(2 * pair + 1) + " " +
                                    std::to_string(2 * pair + 2);
            if (std::system(cmd.c_str()) != 0)
                state.SkipWithError("sox failed");
        }
        g_sox.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

BENCHMARK(BM_SoxRemix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitMultichannelWav)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter on the command line can leave either vector empty, and then there is no
    // ratio to print.
    if (!g_ours.empty() && !g_sox.empty()) {
        const double ours = Median(g_ours), sox = Median(g_sox);
        std::printf(
            "ten minutes of 6 channels, 16-bit 48 kHz, median of %zu runs: SplitMultichannelWav %.3f s, "
            "sox remix x3 %.3f s, ratio %.2f (target <= 1.0)\n",
            g_ours.size(), ours, sox, ours / sox);
    }
    std::filesystem::remove_all(Folder());
    return 0;
}
