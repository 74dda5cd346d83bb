// A PAL DV AVI export of two 720x576 clips with a one-second cross-fade through movanto-export
// (movie made with movanto-edit), beside ffmpeg's xfade of the same clips with -target pal-dv,
// both written into a file (target: within 1.5x). The clips are ffmpeg-made MJPEG files of
// MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s movie).
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::vector<double> g_ours, g_peer;
std::string g_folder, g_a, g_b, g_movie;
int g_seconds = 30;

int Run(const std::string& command) {
    return std::system(command.c_str());
}

bool Prepare() {
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        g_seconds = std::max(2, std::atoi(s));
    char pattern[] = "/tmp/movanto_bench_dvXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    g_a = g_folder + "/a.avi";
    g_b = g_folder + "/b.avi";
    g_movie = g_folder + "/film.ovq";
    const std::string d = std::to_string(g_seconds);
    if (Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=d=" + d +
            ":r=25:s=720x576 -c:v mjpeg -q:v 3 '" + g_a + "'") != 0 ||
        Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i smptehdbars=d=" + d +
            ":r=25:s=720x576 -c:v mjpeg -q:v 3 '" + g_b + "'") != 0)
        return false;
    const std::string script = g_folder + "/s.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f, "place %s 0 0\nplace %s 0 %ds\ntransition 0:0 1 48000\n", g_a.c_str(), g_b.c_str(),
                     g_seconds);
        std::fclose(f);
    }
    return Run("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + g_movie + "' new:1 '" + script +
               "' >/dev/null") == 0;
}

void BM_MovantoExportDv(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + g_movie + "' '" + g_folder +
                "/ours.avi' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_FfmpegXfade(benchmark::State& state) {
    const std::string offset = std::to_string(g_seconds - 1);
    Timed(state, g_peer, [&] {
        if (Run("ffmpeg -nostdin -loglevel error -y -i '" + g_a + "' -i '" + g_b +
                "' -filter_complex xfade=transition=fade:duration=1:offset=" + offset +
                " -target pal-dv -f avi '" + g_folder + "/peer.avi'") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_FfmpegXfade)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MovantoExportDv)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (!Prepare()) {
        std::fprintf(stderr, "the clips or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf("PAL DV export of a cross-fade / ffmpeg xfade with -target pal-dv, %d s clips: ratio %.2f "
                    "(target <= 1.5)\n",
                    g_seconds, Median(g_ours) / Median(g_peer));
    Run("rm -rf '" + g_folder + "'");
    return 0;
}
