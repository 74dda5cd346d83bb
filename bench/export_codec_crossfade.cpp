// Encoded exports of two 720x576 clips with a one-second cross-fade through movanto-export (movie
// made with movanto-edit), each beside ffmpeg's xfade of the same clips into the same kind of file
// (target: within 1.5x each):
//   - a PAL DV AVI beside ffmpeg's -target pal-dv;
//   - a DVD MPEG-2 stream of the MPEG exporter module beside ffmpeg's mpeg2video at the same
//     bitrate and GOP in a dvd stream.
// The clips are ffmpeg-made MJPEG files of MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s
// movie).
#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

struct Pair {
    const char* name;
    const char* ours; // the output's name in the folder
    const char* peer; // ffmpeg's output options and name
    std::vector<double> oursTimes, peerTimes;
};

Pair g_pairs[] = {
    {"PAL DV AVI / ffmpeg -target pal-dv", "ours.avi", "-target pal-dv -f avi peer.avi", {}, {}},
    {"DVD MPEG-2 / ffmpeg mpeg2video in dvd",
     "ours.mpg",
     "-c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 "
     "-c:a mp2 -f dvd peer.mpg",
     {},
     {}},
};
CrossfadeMovie g_clips;

void BM_Ours(benchmark::State& state) {
    Pair& p = g_pairs[state.range(0)];
    Timed(state, p.oursTimes, [&] {
        if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + g_clips.movie + "' '" +
                       g_clips.folder + "/" + p.ours + "' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_Ffmpeg(benchmark::State& state) {
    Pair& p = g_pairs[state.range(0)];
    const std::string offset = std::to_string(g_clips.seconds - 1);
    Timed(state, p.peerTimes, [&] {
        if (RunCommand("cd '" + g_clips.folder + "' && ffmpeg -nostdin -loglevel error -y -i '" + g_clips.a +
                       "' -i '" + g_clips.b + "' -filter_complex xfade=transition=fade:duration=1:offset=" +
                       offset + " " + p.peer) != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_Ffmpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (!MakeCrossfadeMovie(&g_clips, "720x576", 30, MOVANTO_EDIT_PATH)) {
        std::fprintf(stderr, "the clips or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Pair& p : g_pairs)
        if (!p.oursTimes.empty() && !p.peerTimes.empty())
            std::printf("%s, %d s clips: ratio %.2f (target <= 1.5)\n", p.name, g_clips.seconds,
                        Median(p.oursTimes) / Median(p.peerTimes));
    RunCommand("rm -rf '" + g_clips.folder + "'");
    return 0;
}
