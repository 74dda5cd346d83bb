// A PAL DV AVI export of two 720x576 clips with a one-second cross-fade through movanto-export
// (movie made with movanto-edit), beside ffmpeg's xfade of the same clips with -target pal-dv,
// both written into a file (target: within 1.5x). The clips are ffmpeg-made MJPEG files of
// MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s movie).
#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::vector<double> g_ours, g_peer;
CrossfadeMovie g_clips;

int Run(const std::string& command) {
    return RunCommand(command);
}

bool Prepare() {
    return MakeCrossfadeMovie(&g_clips, "720x576", 30, MOVANTO_EDIT_PATH);
}

void BM_MovantoExportDv(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + g_clips.movie + "' '" + g_clips.folder +
                "/ours.avi' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_FfmpegXfade(benchmark::State& state) {
    const std::string offset = std::to_string(g_clips.seconds - 1);
    Timed(state, g_peer, [&] {
        if (Run("ffmpeg -nostdin -loglevel error -y -i '" + g_clips.a + "' -i '" + g_clips.b +
                "' -filter_complex xfade=transition=fade:duration=1:offset=" + offset +
                " -target pal-dv -f avi '" + g_clips.folder + "/peer.avi'") != 0)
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
        std::printf(
            "PAL DV export of a cross-fade / ffmpeg xfade with -target pal-dv, %d s clips: ratio %.2f "
            "(target <= 1.5)\n",
            g_clips.seconds, Median(g_ours) / Median(g_peer));
    Run("rm -rf '" + g_clips.folder + "'");
    return 0;
}
