// A 1080p export of two clips with a one-second cross-fade through the H.264 export module
// (movanto-export --type 58, the movie made with movanto-edit, the module's settings from a preset
// of 1920x1080 at 8 Mbit/s, preset medium, AAC 192 kbit/s), beside ffmpeg's xfade of the same
// clips through libx264 at the same preset, bitrate and size into MP4 with AAC silence of the same
// rate (target: within 1.5x).
// The clips are ffmpeg-made MJPEG files of MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s
// movie less the overlap); the printed line names the length measured.
#include "CrossfadeMovie.h"
#include "export_program.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVideoBitrate = 8000000;
constexpr uint32_t kAudioBitrate = 192000; // the state block's

CrossfadeMovie g_clips;
std::string g_preset;
std::vector<double> g_oursTimes, g_peerTimes;

bool WritePreset(const std::string& path) {
    const std::vector<uint8_t> block = Mpeg4StatusBlock(1920, 1080, kVideoBitrate);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(block.data(), block.size(), 1, f) == 1;
    return std::fclose(f) == 0 && written;
}

void BM_Ours(benchmark::State& state) {
    Timed(state, g_oursTimes, [&] {
        RunCommand("rm -f '" + g_clips.folder + "'/ours*.mp4");
        if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' --type 58 --preset '" + g_preset + "' '" +
                       g_clips.movie + "' '" + g_clips.folder + "/ours.mp4' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_Ffmpeg(benchmark::State& state) {
    const std::string offset = std::to_string(g_clips.seconds - 1);
    Timed(state, g_peerTimes, [&] {
        if (RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + g_clips.a + "' -i '" + g_clips.b +
                       "' -f lavfi -i anullsrc=r=48000:cl=stereo -filter_complex "
                       "'[0:v][1:v]xfade=transition=fade:duration=1:offset=" +
                       offset + "[v]' -map '[v]' -map 2:a -shortest -c:v libx264 -preset medium -b:v " +
                       std::to_string(kVideoBitrate) + " -pix_fmt yuv420p -c:a aac -b:a " +
                       std::to_string(kAudioBitrate) + " '" + g_clips.folder + "/peer.mp4'") != 0)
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
    g_preset = g_clips.folder + "/hd.prs";
    if (!WritePreset(g_preset)) {
        std::fprintf(stderr, "the preset could not be written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_oursTimes.empty() && !g_peerTimes.empty())
        std::printf("1080p H.264 MP4 at %u bit/s, preset medium / ffmpeg xfade libx264, %d s clips (%d s movie): "
                    "ratio %.2f (target <= 1.5)\n",
                    kVideoBitrate, g_clips.seconds, 2 * g_clips.seconds - 1, Median(g_oursTimes) / Median(g_peerTimes));
    RunCommand("rm -rf '" + g_clips.folder + "'");
    return 0;
}
