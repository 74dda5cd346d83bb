// A .woxv export (JPEG quality 75) of two 1080p25 clips with a one-second cross-fade through
// movanto-export (movie made with movanto-edit), beside ffmpeg's xfade of the same clips encoded
// with its MJPEG encoder (-q:v 4, about the same file size), both into files (target: within 1.5x).
// The clips are ffmpeg-made MJPEG files of MOVANTO_BENCH_SECONDS seconds each (default 30, a 60 s
// movie less the overlap). Prints both times, both output sizes and the ratio.
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<double> g_ours, g_peer;
std::string g_folder, g_movie, g_clips[2];
int g_seconds = 30;

int Run(const std::string& command) {
    return std::system(command.c_str());
}

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool MakeMovie() {
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        g_seconds = std::max(2, std::atoi(s));
    char pattern[] = "/tmp/movanto_bench_woxvXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    const char* sources[2] = {"testsrc2", "smptehdbars"};
    for (int i = 0; i < 2; ++i) {
        g_clips[i] = g_folder + "/" + std::to_string(i) + ".avi";
        if (Run(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i ") + sources[i] +
                "=d=" + std::to_string(g_seconds) + ":r=25:s=1920x1080 -c:v mjpeg -q:v 3 '" + g_clips[i] + "'") != 0)
            return false;
    }
    const std::string script = g_folder + "/s.txt";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "place %s 0 0\nplace %s 0 %ds\ntransition 0:0 1 48000\n", g_clips[0].c_str(),
                 g_clips[1].c_str(), g_seconds);
    std::fclose(f);
    g_movie = g_folder + "/film.ovq";
    return Run("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + g_movie + "' new:1 '" + script +
               "' >/dev/null") == 0;
}

void BM_MovantoExportWoxv(benchmark::State& state) {
    Timed(state, g_ours, [&] {
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' --no-audio --size 1920x1080 '" + g_movie + "' '" +
                g_folder + "/out.woxv' >/dev/null") != 0)
            state.SkipWithError("movanto-export failed");
    });
}

void BM_FfmpegXfadeMjpeg(benchmark::State& state) {
    Timed(state, g_peer, [&] {
        if (Run("ffmpeg -nostdin -loglevel error -y -i '" + g_clips[0] + "' -i '" + g_clips[1] +
                "' -filter_complex xfade=transition=fade:duration=1:offset=" + std::to_string(g_seconds - 1) +
                " -c:v mjpeg -q:v 4 '" + g_folder + "/out.avi'") != 0)
            state.SkipWithError("ffmpeg failed");
    });
}

BENCHMARK(BM_FfmpegXfadeMjpeg)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MovantoExportWoxv)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (!MakeMovie()) {
        std::fprintf(stderr, "the clips or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf(".woxv export of a 1080p25 cross-fade (%lld bytes) / ffmpeg xfade to MJPEG (%lld bytes), %d s "
                    "clips: ratio %.2f (target <= 1.5)\n",
                    SizeOf(g_folder + "/out.woxv"), SizeOf(g_folder + "/out.avi"), g_seconds,
                    Median(g_ours) / Median(g_peer));
    Run("rm -rf '" + g_folder + "'");
    return 0;
}
