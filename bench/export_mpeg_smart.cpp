// An MPEG export with smart rendering of a movie of one 60-second ffmpeg-made closed-GOP DVD
// stream cut once in the middle (both halves on the first track, one after the other) through
// movanto-export --smart, every GOP copied as stored but the two the cut goes through, beside `cp`
// of the source (target: within 4x); ffmpeg's stream copy of the same stream into a DVD program
// stream is timed too, as the nearest outside program that also rewrites the packets.
#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::vector<double> g_ours, g_peer, g_copy;
std::string g_folder, g_clip, g_movie;
constexpr int kSeconds = 60;

bool Prepare() {
    char pattern[] = "/tmp/movanto_bench_mpegsmartXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    g_clip = g_folder + "/clip.mpg";
    g_movie = g_folder + "/film.ovq";
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=" + std::to_string(kSeconds) +
                   ":r=25:s=720x576 -f lavfi -i sine=d=" + std::to_string(kSeconds) +
                   ":r=48000 -ac 2 -target pal-dvd -aspect 4:3 -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 '" +
                   g_clip + "'") != 0)
        return false;
    const std::string script = g_folder + "/s.txt";
    std::ofstream(script) << "place " << g_clip << " 0 0\nsource 0 30.2s\nplace " << g_clip
                          << " 0 30.2s\nsource 30.2s 60s\n";
    return RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + g_movie + "' new:2:48000 '" +
                      script + "' >/dev/null") == 0;
}

void BM_FfmpegStreamCopy(benchmark::State& state) {
    Timed(state, g_peer, [&] {
        if (RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + g_clip + "' -c copy -f dvd '" + g_folder +
                       "/peer.mpg'") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

void BM_CpOfTheSource(benchmark::State& state) {
    Timed(state, g_copy, [&] {
        if (RunCommand("cp '" + g_clip + "' '" + g_folder + "/copy.mpg'") != 0)
            state.SkipWithError("cp failed");
    });
}

void BM_MovantoExportMpegSmart(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + g_movie + "' '" + g_folder +
                       "/ours.mpg' --smart >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

BENCHMARK(BM_CpOfTheSource)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegStreamCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovantoExportMpegSmart)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!Prepare()) {
        std::fprintf(stderr, "the clip or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_copy.empty())
        std::printf("MPEG smart rendering of a %d s MPEG-2 movie with one cut / cp of the source: ratio %.2f "
                    "(target <= 4)\n",
                    kSeconds, Median(g_ours) / Median(g_copy));
    if (!g_ours.empty() && !g_peer.empty())
        std::printf("MPEG smart rendering of a %d s MPEG-2 movie with one cut / ffmpeg -c copy -f dvd: ratio %.2f\n",
                    kSeconds, Median(g_ours) / Median(g_peer));
    RunCommand("rm -rf '" + g_folder + "'");
    return 0;
}
