// The program-stream multiplexer through movanto-export --mux (2 KiB blocks of an MPEG-2 video
// and an MP2 audio elementary stream) beside ffmpeg -c copy -f dvd of the same streams, both
// into a file (target: within 1.5x). The streams are ffmpeg-made, MOVANTO_BENCH_SECONDS seconds
// long (default 60).
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Filled by the two benchmarks through Timed and read by main once they have run; a benchmark
// filter can leave one empty.
std::vector<double> g_ours, g_peer;
std::string g_folder, g_video, g_audio;
int g_seconds = 60;

int Run(const std::string& command) {
    return std::system(command.c_str());
}

bool Prepare() {
    // Unset keeps 60. Text that is not a number reads as 0 and, like 0 or 1, becomes 2 seconds.
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        g_seconds = std::max(2, std::atoi(s));
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/movanto_bench_xmuxXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    g_video = g_folder + "/v.m2v";
    g_audio = g_folder + "/a.mp2";
    const std::string d = std::to_string(g_seconds);
    // Both streams get the same length d; the sound is made only if the video succeeded.
    return Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=d=" + d +
               ":r=25:s=720x576 -c:v mpeg2video -b:v 8M -g 12 -bf 2 -aspect 16:9 '" + g_video + "'") == 0 &&
           Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f=440:r=48000:d=" + d +
               " -ac 2 -c:a mp2 -b:a 224k '" + g_audio + "'") == 0;
}

void BM_MovantoXMux(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        // The path macro must be a string literal, since it is joined to its neighbours at compile
        // time.
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' --mux '" + g_video + "' '" + g_audio + "' '" +
                g_folder + "/ours.mpg' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_FfmpegDvdCopy(benchmark::State& state) {
    Timed(state, g_peer, [&] {
        // From the second iteration on peer.mpg exists; without -y ffmpeg would refuse to
        // overwrite it and fail.
        if (Run("ffmpeg -nostdin -loglevel error -y -i '" + g_video + "' -i '" + g_audio +
                "' -c copy -f dvd '" + g_folder + "/peer.mpg'") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_FfmpegDvdCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovantoXMux)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!Prepare()) {
        std::fprintf(stderr, "the elementary streams could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Medians of 0.30 s and 0.20 s print 1.50. The ratio does not affect the exit code.
    if (!g_ours.empty() && !g_peer.empty())
        std::printf("program-stream multiplex of %d s MPEG-2 + MP2 / ffmpeg -c copy -f dvd: ratio %.2f "
                    "(target <= 1.5)\n",
                    g_seconds, Median(g_ours) / Median(g_peer));
    Run("rm -rf '" + g_folder + "'");
    return 0;
}
