// Restoring a movie of a backup disc: its title set (parts "VTS_01_1.VOB", ... of at most 1 GB, as
// on a DVD) copied from the disc's folder into the new backup folder through RestoreTrackFiles,
// beside `cp` of the same parts into a folder on the same file system; the two take turns, each
// copy removed before the next. MOVANTO_BENCH_RESTORE_MB sets the title set's size (default 2048,
// the brief's case; target: within 1.2x).
#include "BenchFolder.h"
#include "SideBySide.h"

#include "disc/DiscRestore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = benchsupport::MakeTempFolder("disc_backup_restore", "/tmp/backup-restore-bench-XXXXXX");

std::vector<fs::path> MakeTitleSet(const fs::path& videoTs, size_t megabytes) {
    fs::create_directories(videoTs);
    std::vector<char> block(1 << 20);
    std::mt19937 random(11);
    for (char& c : block)
        c = static_cast<char>(random());
    std::vector<fs::path> parts;
    for (size_t done = 0, part = 1; done < megabytes; ++part) {
        const size_t size = std::min<size_t>(1024, megabytes - done);
        const fs::path file = videoTs / ("VTS_01_" + std::to_string(part) + ".VOB");
        std::ofstream out(file, std::ios::binary);
        for (size_t k = 0; k < size; ++k) {
            block[k % block.size()] ^= static_cast<char>(k); // no two megabytes alike
            out.write(block.data(), std::streamsize(block.size()));
        }
        parts.push_back(file);
        done += size;
    }
    return parts;
}

void BM_RestoreTitleSetBesideCp(benchmark::State& state) {
    const char* size = std::getenv("MOVANTO_BENCH_RESTORE_MB");
    const size_t megabytes = size && std::atoi(size) > 0 ? size_t(std::atoi(size)) : 2048;
    const fs::path disc = kRoot / "disc";
    static const std::vector<fs::path> parts = MakeTitleSet(disc / "VIDEO_TS", megabytes);
    DiscContentTrack track;
    track.origin = "Ferien.mpg";
    track.file = "Ferien";
    track.path = "D:\\VIDEO_TS\\VTS_01_1.VOB";
    std::string cp = "cp";
    for (const fs::path& p : parts)
        cp += " '" + p.string() + "'";
    cp += " '" + (kRoot / "peer").string() + "/'";
    std::vector<double> ours, peer;
    for (auto _ : state) {
        fs::remove_all(kRoot / "ours");
        fs::remove_all(kRoot / "peer");
        fs::create_directories(kRoot / "ours");
        fs::create_directories(kRoot / "peer");
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::string> restored;
        if (RestoreTrackFiles(disc.c_str(), (kRoot / "ours").string(), track, 1, &restored) != RESTORE_DONE ||
            restored.size() != parts.size())
            state.SkipWithError("the title set was not restored");
        const auto t1 = std::chrono::steady_clock::now();
        if (std::system(cp.c_str()) != 0)
            state.SkipWithError("cp failed");
        const auto t2 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        peer.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    fs::remove_all(kRoot / "ours");
    fs::remove_all(kRoot / "peer");
    state.counters["ours_s"] = Median(ours);
    state.counters["cp_s"] = Median(peer);
    state.counters["ratio"] = Median(peer) > 0 ? Median(ours) / Median(peer) : 0;
    std::printf("restoring a %zu MB title set: %.2f s, cp: %.2f s, ratio %.2f (target <= 1.2)\n", megabytes,
                Median(ours), Median(peer), Median(peer) > 0 ? Median(ours) / Median(peer) : 0.0);
}

} // namespace

BENCHMARK(BM_RestoreTitleSetBesideCp)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
