// A 1080p export of two clips with a one-second cross-fade through the MPEG export module's HD kind
// (movanto-export --mpeg hd --ac3: MPEG-2 1920x1080 at the kind's 15 Mbit/s, GOPs of 15 closed,
// two B-pictures, AC-3 192 kbit/s, an MPEG-2 program stream), beside ffmpeg's xfade of the same
// clips through its mpeg2video encoder at the same bitrate, buffer, GOP and size into a program
// stream with AC-3 silence of the same rate (target: within 1.5x).
// The clips are ffmpeg-made MJPEG files of MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s
// movie less the overlap); the printed line names the length measured.
#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The module's HD kind: its default rate, largest rate and buffer, and its sound.
constexpr uint32_t kVideoBitrate = 15000000, kMaxBitrate = 40000000, kBufferBits = 9781248;
constexpr uint32_t kAudioBitrate = 192000;

CrossfadeMovie g_clips;
std::vector<double> g_oursTimes, g_peerTimes;

void BM_Ours(benchmark::State& state) {
    Timed(state, g_oursTimes, [&] {
        if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' --mpeg hd --ac3 '" + g_clips.movie +
                       "' '" + g_clips.folder + "/ours.mpg' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_Ffmpeg(benchmark::State& state) {
    const std::string offset = std::to_string(g_clips.seconds - 1);
    Timed(state, g_peerTimes, [&] {
        if (RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + g_clips.a + "' -i '" + g_clips.b +
                       "' -f lavfi -i anullsrc=r=48000:cl=stereo -filter_complex "
                       "'[0:v][1:v]xfade=transition=fade:duration=1:offset=" +
                       offset + ",format=yuv420p[v]' -map '[v]' -map 2:a -shortest -c:v mpeg2video -b:v " +
                       std::to_string(kVideoBitrate) + " -maxrate " + std::to_string(kMaxBitrate) +
                       " -bufsize " + std::to_string(kBufferBits) +
                       " -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 "
                       "-aspect 16:9 -c:a ac3 -b:a " +
                       std::to_string(kAudioBitrate) + " -f vob '" + g_clips.folder + "/peer.mpg'") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_Ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (!MakeCrossfadeMovie(&g_clips, "1920x1080", 30, MOVANTO_EDIT_PATH)) {
        std::fprintf(stderr, "the clips or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_oursTimes.empty() && !g_peerTimes.empty())
        std::printf(
            "1080p MPEG-2 program stream at %u bit/s / ffmpeg xfade mpeg2video, %d s clips (%d s movie): "
            "ratio %.2f (target <= 1.5)\n",
            kVideoBitrate, g_clips.seconds, 2 * g_clips.seconds - 1,
            Median(g_oursTimes) / Median(g_peerTimes));
    RunCommand("rm -rf '" + g_clips.folder + "'");
    return 0;
}
