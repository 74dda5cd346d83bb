// Time-code texts of 10^6 positions (format 13, long form) beside libavutil's
// av_timecode_make_string of the same frames, and the reading of time codes beside sscanf
// "%d:%d:%d:%d" and the arithmetic it needs, in the same run; both counted for heap allocations.
//
// The summary prints ratio = ours / peer for each (goal: at most 2, no allocation).
#include "AllocationCounter.h"

#include "dialogs/TimeFormatting.h"
#include "model/records/ProjektInfo.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Measure divides by this count, so each timed body has to handle exactly this many texts in one
// round.
constexpr int kPositions = 1000000;

// One project serves both the writing and the reading, so the texts are read back with the
// settings they were made with. At 48000 samples and 25 frames a second, one frame is 1920
// samples.
ProjektInfo& Project() {
    static ProjektInfo pi = [] {
        ProjektInfo p{};
        p.pi_Periods = 48000;
        p.pi_FrameRate = 25.0;
        p.pi_TimeFormat = TF_SMPTE_25;
        return p;
    }();
    return pi;
}

struct Result {
    double ns = 0;
    long allocations = 0;
};
// Filled by Measure and read by main after the runs; a benchmark that did not run leaves its ns at
// 0.
Result g_format, g_avutil, g_parse, g_sscanf;

// Runs the body once per round under the clock and the allocation counter. The counter is on only
// around the body, so work a benchmark does before calling Measure is not counted.
template <typename Body> void Measure(benchmark::State& state, Result& result, Body body) {
    long allocations = 0;
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto start = std::chrono::steady_clock::now();
        body();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        g_counting = false;
        allocations += g_allocations;
        ++rounds;
    }
    // The time is the mean per text, while the allocations stay the sum over the rounds: one per
    // text in 3 rounds would show as 3000000.
    result.ns = ns / double(rounds ? rounds : 1) / kPositions;
    result.allocations = allocations;
    state.counters["ns_per_text"] = result.ns;
    state.counters["allocations"] = double(allocations);
}

void BM_FormatPositionAs(benchmark::State& state) {
    char text[32];
    Measure(state, g_format, [&] {
        for (int i = 0; i < kPositions; ++i) {
            // Positions step by 7 whole frames: i = 1 gives sample 13440, frame 7. The last is
            // above 13 * 10^9, so the product has to be 64-bit.
            FormatTimecodeText(&Project(), int64_t(i) * 1920 * 7, text, TF_FLAG_LONG, TF_SMPTE_25);
            benchmark::DoNotOptimize(text[0]);
        }
    });
}

void BM_AvTimecodeMakeString(benchmark::State& state) {
    AVTimecode tc;
    av_timecode_init(&tc, AVRational{25, 1}, 0, 0, nullptr);
    char text[AV_TIMECODE_STR_SIZE];
    Measure(state, g_avutil, [&] {
        for (int i = 0; i < kPositions; ++i) {
            // The peer is handed the frame number; the sample position to frame step is ours alone.
            av_timecode_make_string(&tc, text, int((int64_t(i) * 1920 * 7 * 25) / 48000));
            benchmark::DoNotOptimize(text[0]);
        }
    });
}

// Built by the first caller, outside the timed part, and then shared, so both readers get the same
// strings.
std::vector<std::string>& Texts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        char text[32];
        for (int i = 0; i < kPositions; ++i) {
            FormatTimecodeText(&Project(), int64_t(i) * 1920 * 7, text, TF_FLAG_LONG, TF_SMPTE_25);
            t.emplace_back(text);
        }
        return t;
    }();
    return texts;
}

void BM_ParseTimecode(benchmark::State& state) {
    const auto& texts = Texts();
    Measure(state, g_parse, [&] {
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(ParseTimecode(&Project(), t.c_str(), 0, TF_SMPTE_25));
    });
}

void BM_Sscanf(benchmark::State& state) {
    const auto& texts = Texts();
    Measure(state, g_sscanf, [&] {
        for (const std::string& t : texts) {
            int h = 0, m = 0, s = 0, f = 0;
            std::sscanf(t.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f);
            // A frame lasts 40 ms at 25 fps: 00:00:01:07 gives 280 + 1000 = 1280 ms, which is
            // sample 61440, or 32 frames of 1920. The 0.5 rounds to the nearest sample.
            const double ms = f * 40.0 + s * 1000.0 + m * 60000.0 + h * 3600000.0;
            benchmark::DoNotOptimize(int64_t(48000 * ms * 0.001 + 0.5));
        }
    });
}

BENCHMARK(BM_FormatPositionAs)->Iterations(3);
BENCHMARK(BM_AvTimecodeMakeString)->Iterations(3);
BENCHMARK(BM_ParseTimecode)->Iterations(3);
BENCHMARK(BM_Sscanf)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both peers are divisors below, so the summary is left out if either was not measured, for
    // instance under a benchmark filter.
    if (g_avutil.ns > 0 && g_sscanf.ns > 0) {
        std::printf(
            "time code text: ours %.1f ns (%ld allocations), av_timecode_make_string %.1f ns, ratio %.2f "
            "(goal <= 2)\n",
            g_format.ns, g_format.allocations, g_avutil.ns, g_format.ns / g_avutil.ns);
        std::printf(
            "time code reading: ours %.1f ns (%ld allocations), sscanf %.1f ns, ratio %.2f (goal <= 2)\n",
            g_parse.ns, g_parse.allocations, g_sscanf.ns, g_parse.ns / g_sscanf.ns);
    }
    benchmark::Shutdown();
    return 0;
}
