// Building a skinned dialog of 60 described controls (20 buttons, 20 statics, 20 faders, with
// placement rules) from the default skin's templates, from cold caches (the description parsed,
// the template file read and its bitmaps loaded on every build) and from warm ones (the parsed
// description and the template cache entry held),
// beside reading the same two files line by line with std::getline in the same run.
// No outside program builds these dialogs: most of a build is its windows, which the plain read
// does not make, so the read is only the floor of the build's file work, and cold beside warm is
// two forms of our own code. The ratios are printed as measured, with no goal.
//
// The skin is taken from $MOVANTO_SKIN_DIR, else from resources/skin/ of the source tree.
// Summary line: cold and warm build times, plain read time, the two ratios, the warm
// description read without windows, and the share of the warm build its windows take.
#include "BenchDialogSkin.h"

#include <windows.h>

#include "WOXRuviBeautyDialog.h"
#include "WOXDIBList.h"
#include "WOXBeautyDialogDesignerCache.h"
#include "WOXDialogDescriptionCache.h"

#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using benchskin::kTemplates;
using benchskin::SampleBuild;
constexpr int kPerKind = SampleBuild::kPerKind;

// The dialog and a private copy of the skin with the benchmark's description beside it.
SampleBuild& TheBuild() {
    static SampleBuild build;
    return build;
}

bool BuildOnce() {
    return TheBuild().Build();
}

bool DescribeOnce() {
    return TheBuild().Describe();
}

size_t PlainReadOnce() {
    size_t bytes = 0;
    std::string line;
    for (const char* name : {SampleBuild::kDescription, kTemplates}) {
        std::ifstream in(TheBuild().Dir() / name);
        while (std::getline(in, line))
            bytes += line.size();
    }
    return bytes;
}

bool BuildCold() {
    return TheBuild().BuildCold();
}

// Holds one use of the skin's template file for as long as it lives, so builds find it loaded.
struct WarmCache : SampleBuild::WarmCache {
    WarmCache() : SampleBuild::WarmCache(TheBuild()) {}
};

bool Ready(benchmark::State& state) {
    if (!TheBuild().Ready()) {
        state.SkipWithError("skin or dialog could not be prepared");
        return false;
    }
    return true;
}

void BM_DialogBuildCold(benchmark::State& state) {
    if (!Ready(state))
        return;
    for (auto _ : state)
        if (!BuildCold()) {
            state.SkipWithError("dialog build failed");
            break;
        }
    // 0: every build released the template file and its bitmaps, so the next one started cold.
    state.counters["bitmaps_held_between_builds"] = GetWoxDIBList() ? GetWoxDIBList()->GetCount() : 0;
}
BENCHMARK(BM_DialogBuildCold)->Unit(benchmark::kMicrosecond);

void BM_DialogBuildWarm(benchmark::State& state) {
    if (!Ready(state))
        return;
    WarmCache warm;
    for (auto _ : state)
        if (!BuildOnce()) {
            state.SkipWithError("dialog build failed");
            break;
        }
}
BENCHMARK(BM_DialogBuildWarm)->Unit(benchmark::kMicrosecond);

void BM_DescriptionOnlyWarm(benchmark::State& state) {
    if (!Ready(state))
        return;
    WarmCache warm;
    for (auto _ : state)
        if (!DescribeOnce()) {
            state.SkipWithError("description read failed");
            break;
        }
}
BENCHMARK(BM_DescriptionOnlyWarm)->Unit(benchmark::kMicrosecond);

void BM_PlainLineRead(benchmark::State& state) {
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReadOnce());
}
BENCHMARK(BM_PlainLineRead)->Unit(benchmark::kMicrosecond);

// Median microseconds of runs of f.
template <typename F> double MedianMicros(F&& f, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void PrintSummary() {
    if (!TheBuild().Ready())
        return;
    constexpr int kRuns = 41;
    const double cold = MedianMicros([] { BuildCold(); }, kRuns);
    double warm = 0, described = 0;
    {
        WarmCache hold;
        warm = MedianMicros([] { BuildOnce(); }, kRuns);
        described = MedianMicros([] { DescribeOnce(); }, kRuns);
    }
    const double plain = MedianMicros([] { benchmark::DoNotOptimize(PlainReadOnce()); }, kRuns);
    std::printf("dialog build of %d controls: cold %.1f us, warm %.1f us, plain getline read %.1f us; "
                "cold/plain %.2f, warm/plain %.2f (the plain read is the file work alone and cold beside "
                "warm two forms of our own code: no outside peer, no goal); "
                "description alone (warm, no windows) %.1f us, %.2f x plain; the windows (made, skinned, "
                "placed, destroyed) %.0f%% of the warm build\n",
                3 * kPerKind, cold, warm, plain, cold / plain, warm / plain, described, described / plain,
                warm > 0 ? 100.0 * (warm - described) / warm : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    TheBuild().Close();
    return 0;
}
