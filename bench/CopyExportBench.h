// What the copy-export benchmarks share: a 60-second ffmpeg-made clip with sound, cut once into a
// movie (both parts on the first track, one after the other), exported through movanto-export
// with its unchanged pictures taken over, beside `cp` of the source (target: within 4x) and
// ffmpeg's stream copy of the clip, the nearest outside program that also rewrites it: five
// rounds of the three in turn, medians. Where the target is missed, ffmpeg's stream copy over cp
// is printed as the bound. The
// including benchmark defines MOVANTO_EXPORT_PATH and MOVANTO_EDIT_PATH.
#pragma once

#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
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
    std::string clipName = "";   // the clip's name in the printed lines, if several are timed
};

// One clip: made, cut into a movie, and timed in rounds of cp, movanto-export and ffmpeg (the order
// turned each round), medians of the rounds. False when a step fails.
inline bool RunOneCopyExportBench(const CopyExportBench& b) {
    constexpr int kSeconds = 60, kRounds = 5;
    std::string pattern = "/tmp/movanto_bench_" + b.kind + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no folder for the benchmark\n");
        return false;
    }
    const std::string folder = pattern, clip = folder + "/clip" + b.extension, movie = folder + "/film.ovq";
    struct Gone {
        std::string folder;
        ~Gone() { RunCommand("rm -rf '" + folder + "'"); }
    } gone{folder};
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
        return false;
    }
    std::string name = b.clipName;
    if (FILE* f = std::fopen(clip.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long bytes = std::ftell(f);
        std::fclose(f);
        char rate[96];
        std::snprintf(rate, sizeof rate, "%s%.1f MB, %.2f Mbit/s", name.empty() ? "" : ", ", bytes / 1e6,
                      bytes * 8.0 / kSeconds / 1e6);
        name += rate;
    }
    const std::string copyCommand = "cp '" + clip + "' '" + folder + "/copy" + b.extension + "'";
    const std::string ourCommand = "MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + movie + "' '" + folder +
                                   "/ours" + b.extension + "' " + b.exportArguments + " >/dev/null";
    const std::string peerCommand = "ffmpeg -nostdin -loglevel error -y -i '" + clip + "' " +
                                    b.peerArguments + " '" + folder + "/peer" + b.extension + "'";
    std::vector<double> ours, peer, copy;
    const auto timed = [](const std::string& command, std::vector<double>& into) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ran = RunCommand(command) == 0;
        into.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        return ran;
    };
    for (int round = 0; round < kRounds; ++round) {
        const std::pair<const std::string*, std::vector<double>*> runs[3] = {
            {&copyCommand, &copy}, {&ourCommand, &ours}, {&peerCommand, &peer}};
        for (int k = 0; k < 3; ++k) {
            const auto& run = runs[(k + round) % 3];
            if (!timed(*run.first, *run.second)) {
                std::fprintf(stderr, "%s failed: %s\n", b.ourName.c_str(), run.first->c_str());
                return false;
            }
        }
    }
    const double o = Median(ours), c = Median(copy), p = Median(peer);
    std::printf("%s (%s) / cp of the source: %.2fx (goal 4x), ours %.0f ms, cp %.1f ms\n", b.label.c_str(),
                name.c_str(), o / c, o * 1000, c * 1000);
    std::printf("%s (%s) / %s: %.2fx%s\n", b.label.c_str(), name.c_str(), b.peerLabel.c_str(), o / p,
                o / c > 4 ? "; the peer's own stream copy over cp is the bound printed next" : "");
    if (o / c > 4)
        std::printf("%s (%s): out of reach here, bound %.2fx: %s over cp (%.0f ms)\n", b.label.c_str(),
                    name.c_str(), p / c, b.peerLabel.c_str(), p * 1000);
    return true;
}

// Every clip in turn; non-zero when one fails.
inline int RunCopyExportBenches(const std::vector<CopyExportBench>& clips) {
    for (const CopyExportBench& b : clips)
        if (!RunOneCopyExportBench(b))
            return 1;
    return 0;
}

inline int RunCopyExportBench(const CopyExportBench& b, int, char**) {
    return RunCopyExportBenches({b});
}
