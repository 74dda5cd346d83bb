// What the copy-export benchmarks share: a 60-second ffmpeg-made clip with sound, cut once into a
// movie (both parts on the first track, one after the other), exported through movanto-export
// with its unchanged pictures taken over, beside `cp` of the source (target: within 4x) and
// ffmpeg's stream copy of the clip, the nearest outside program that also rewrites it. The
// including benchmark defines MOVANTO_EXPORT_PATH and MOVANTO_EDIT_PATH.
#pragma once

#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct CopyExportBench {
    std::string kind;          // the folder's and files' name part ("dvcopy")
    std::string extension;     // of the clip and the exports (".avi")
    std::string clipArguments; // ffmpeg's output arguments for the clip
    std::string cut;           // where the movie's second part starts ("30s")
    std::string peerArguments; // ffmpeg's stream copy arguments ("-c copy -f avi")
    std::string exportArguments; // movanto-export's options after the output
    std::string ourName;       // the benchmark of movanto-export ("BM_MovantoExportDvCopy")
    std::string label;         // the printed figure's subject
    std::string peerLabel;     // the printed second figure's peer
    std::string clipFilter = ""; // ffmpeg's video filter for the clip's pictures, if any
};

inline int RunCopyExportBench(const CopyExportBench& b, int argc, char** argv) {
    constexpr int kSeconds = 60;
    std::string pattern = "/tmp/movanto_bench_" + b.kind + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no folder for the benchmark\n");
        return 1;
    }
    const std::string folder = pattern, clip = folder + "/clip" + b.extension, movie = folder + "/film.ovq";
    const std::string script = folder + "/s.txt";
    std::ofstream(script) << "place " << clip << " 0 0\nsource 0 " << b.cut << "\nplace " << clip << " 0 " << b.cut
                          << "\nsource " << b.cut << " " << kSeconds << "s\n";
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=" + std::to_string(kSeconds) +
                   ":r=25:s=720x576 -f lavfi -i sine=d=" + std::to_string(kSeconds) + ":r=48000 -ac 2 " +
                   (b.clipFilter.empty() ? "" : "-vf '" + b.clipFilter + "' ") + b.clipArguments + " '" + clip +
                   "'") != 0 ||
        RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + movie + "' new:2:48000 '" + script +
                   "' >/dev/null") != 0) {
        std::fprintf(stderr, "the clip or the movie could not be made\n");
        return 1;
    }
    if (FILE* f = std::fopen(clip.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long bytes = std::ftell(f);
        std::fclose(f);
        std::printf("the %d s clip: %.1f MB, %.2f Mbit/s\n", kSeconds, bytes / 1e6, bytes * 8.0 / kSeconds / 1e6);
    }
    std::vector<double> ours, peer, copy;
    benchmark::RegisterBenchmark("BM_CpOfTheSource", [&](benchmark::State& state) {
        Timed(state, copy, [&] {
            if (RunCommand("cp '" + clip + "' '" + folder + "/copy" + b.extension + "'") != 0)
                state.SkipWithError("cp failed");
        });
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_FfmpegStreamCopy", [&](benchmark::State& state) {
        Timed(state, peer, [&] {
            if (RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + clip + "' " + b.peerArguments + " '" + folder +
                           "/peer" + b.extension + "'") != 0)
                state.SkipWithError("ffmpeg failed");
        });
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(b.ourName.c_str(), [&](benchmark::State& state) {
        Timed(state, ours, [&] {
            if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + movie + "' '" + folder + "/ours" +
                           b.extension + "' " + b.exportArguments + " >/dev/null") != 0)
                state.SkipWithError("movanto-export failed");
        });
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!ours.empty() && !copy.empty())
        std::printf("%s / cp of the source: ratio %.2f (target <= 4)\n", b.label.c_str(), Median(ours) / Median(copy));
    if (!ours.empty() && !peer.empty())
        std::printf("%s / %s: ratio %.2f\n", b.label.c_str(), b.peerLabel.c_str(), Median(ours) / Median(peer));
    RunCommand("rm -rf '" + folder + "'");
    return 0;
}
