// A raw BGR24 export of two 1080p25 clips with a one-second cross-fade through movanto-export
// (movie made with movanto-edit), beside ffmpeg's xfade of the same clips into rawvideo bgr24,
// both written to /dev/null (target: within 2x). The clips are ffmpeg-made MJPEG files of
// MOVANTO_BENCH_SECONDS seconds each (default 10).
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
    return MakeCrossfadeMovie(&g_clips, "1920x1080", 10, MOVANTO_EDIT_PATH);
}

void BM_MovantoExportRaw(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' --no-audio --size 1920x1080 '" + g_clips.movie +
                "' /dev/null >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_FfmpegXfade(benchmark::State& state) {
    const std::string offset = std::to_string(g_clips.seconds - 1);
    Timed(state, g_peer, [&] {
        if (Run("ffmpeg -nostdin -loglevel error -y -i '" + g_clips.a + "' -i '" + g_clips.b +
                "' -filter_complex xfade=transition=fade:duration=1:offset=" + offset +
                " -f rawvideo -pix_fmt bgr24 /dev/null") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_FfmpegXfade)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MovantoExportRaw)->Unit(benchmark::kMillisecond)->Iterations(2);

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
        std::printf("raw export of a 1080p25 cross-fade / ffmpeg xfade to rawvideo, %d s clips: ratio %.2f "
                    "(target <= 2)\n",
                    g_clips.seconds, Median(g_ours) / Median(g_peer));
    Run("rm -rf '" + g_clips.folder + "'");
    return 0;
}
