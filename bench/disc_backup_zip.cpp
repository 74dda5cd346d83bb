// Packing a disc project backup: a folder of movie-sized files and a picture sub-folder packed
// through "ZIPDLL.DLL" (CInfoZip, compression level 9, sub-folders with their paths) beside
// "zip -r -9" of the same folder. MOVANTO_BENCH_ZIP_MB sets the folder's size (default 200 MB;
// the brief's case is 500).
#include "BenchFolder.h"
#include "SideBySide.h"

#include "core/InfoZip.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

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

// Both archives are written here, beside the packed folder and not in it, so neither can pack
// itself or the other.
const fs::path kRoot = benchsupport::MakeTempFolder("disc_backup_zip", "/tmp/backup-zip-bench-XXXXXX");

// Blocks of noise between runs of repeated text: compressible like encoded movies with headers.
void MakeFolder(const fs::path& folder, size_t megabytes) {
    fs::create_directories(folder / "OriginalPictures");
    // The fixed seed gives the same bytes in each run of the same size, so results can be
    // compared.
    std::mt19937 random(7);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < megabytes; ++i) {
        // Each pass writes 1 MB. Every tenth goes to a picture of its own (i = 9: p9.jpg), the
        // others are appended to a film that changes every 50 passes (i = 60: Film1.VOB). 200 MB
        // thus make 20 pictures and four films of 45 MB.
        const fs::path file = i % 10 == 9 ? folder / "OriginalPictures" / ("p" + std::to_string(i) + ".jpg")
                                          : folder / ("Film" + std::to_string(i / 50) + ".VOB");
        // Runs of 4096 bytes take turns, text first and then noise, so half of each block hardly
        // compresses.
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = (k / 4096) % 2 ? static_cast<char>(random()) : static_cast<char>("movanto "[k % 8]);
        std::ofstream(file, std::ios::binary | std::ios::app)
            .write(block.data(), std::streamsize(block.size()));
    }
}

void BM_PackTheBackupFolder(benchmark::State& state) {
    const char* size = std::getenv("MOVANTO_BENCH_ZIP_MB");
    // An unset, non-numeric or non-positive size falls back to 200.
    const size_t megabytes = size && std::atoi(size) > 0 ? size_t(std::atoi(size)) : 200;
    const fs::path folder = kRoot / "Backup";
    if (!fs::exists(folder))
        MakeFolder(folder, megabytes);
    std::vector<double> ours, peer;
    for (auto _ : state) {
        // Old archives go before the clock starts, since zip would update an existing one instead
        // of packing afresh.
        fs::remove(kRoot / "ours.ZIP");
        fs::remove(kRoot / "peer.zip");
        const auto t0 = std::chrono::steady_clock::now();
        {
            // Loading and unloading the component count as our time, just as the start of the zip
            // process counts as the peer's.
            CInfoZip zip;
            char here[4096] = "";
            // The working directory is noted before it changes, because "*" is taken from the
            // backup folder and the process has to return afterwards.
            if (!getcwd(here, sizeof here) || !zip.LoadZipDll() || chdir(folder.c_str()) != 0) {
                state.SkipWithError("ZIPDLL.DLL cannot be loaded");
                return;
            }
            const char* all[] = {"*"};
            if (!zip.ZipFiles((kRoot / "ours.ZIP").c_str(), all, 1))
                state.SkipWithError("ZIPDLL.DLL failed");
            if (chdir(here) != 0)
                state.SkipWithError("the folder cannot be left");
            zip.UnloadZipDll();
        }
        const auto t1 = std::chrono::steady_clock::now();
        // The cd happens in the shell's own process and leaves this one's directory alone.
        const std::string command =
            "cd '" + folder.string() + "' && zip -q -r -9 '" + (kRoot / "peer.zip").string() + "' .";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("zip failed");
        const auto t2 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        peer.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ours_s"] = Median(ours);
    state.counters["zip_s"] = Median(peer);
    state.counters["ratio"] = Median(peer) > 0 ? Median(ours) / Median(peer) : 0;
}

} // namespace

BENCHMARK(BM_PackTheBackupFolder)->Iterations(3)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Set before the benchmarks run, replacing a value already in the environment.
    setenv("MOVANTO_COMPONENT_DIR", ZIPDLL_DIR, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
