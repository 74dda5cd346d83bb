// The new-project dialog's old-projects list made from 100 demonstration movie lists of 50 movies
// each (CollectOldProjects: the folders listed, every list's "Movies" bounded by its sections,
// every movie checked on disk) beside a plain GetPrivateProfileStringA loop over the same keys;
// goal <= 1.5x. Summary line: the two times and their ratio.
#include <windows.h>

#include "dialogs/NewProjectDialog.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One pass covers 100 * 50 = 5000 movie entries, but they name the same 50 files on disk, as the
// lists share their movies.
constexpr int kLists = 100, kMovies = 50;

std::string g_content;
std::vector<std::string> g_lists;
double g_oursMs = 0, g_peerMs = 0;
size_t g_entries = 0;

// Fills g_content and g_lists before the benchmark runs. If no folder can be made, both stay
// empty, and main takes the empty g_content as nothing to remove.
void MakeFixture() {
    char pattern[] = "/tmp/npd_bench_XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return;
    // mkdtemp returns a pointer into the local `pattern`, so the path is copied before the
    // function ends.
    g_content = root;
    const std::filesystem::path demo = std::filesystem::path(g_content) / "_Demo";
    std::filesystem::create_directories(demo);
    std::vector<std::string> movies;
    for (int m = 0; m < kMovies; ++m) {
        movies.push_back((demo / ("movie" + std::to_string(m) + ".OVQ")).string());
        // The files need to exist because the collector checks the movies on disk; their content
        // is a single byte.
        std::ofstream(movies.back()) << "x";
    }
    for (int l = 0; l < kLists; ++l) {
        const std::string path = (demo / ("list" + std::to_string(l) + ".MFI")).string();
        // The stream closes at the end of each round, so the list is completely on disk before it
        // is read.
        std::ofstream f(path);
        f << "[COMMON]\nMovies=" << kMovies << "\n";
        for (int m = 0; m < kMovies; ++m)
            f << "[Movie" << m << "]\nMoviefile=" << movies[m] << "\n";
        g_lists.push_back(path);
    }
}

void BM_OldProjectsBesidePlainKeyLoop(benchmark::State& state) {
    volatile size_t sink = 0;
    auto ours = [&] {
        const std::vector<OldProjectEntry> list = CollectOldProjects({}, g_content.c_str(), "");
        g_entries = list.size();
        sink = sink + list.size();
    };
    auto peer = [&] {
        for (const std::string& path : g_lists) {
            char value[MAX_PATH];
            GetPrivateProfileStringA("COMMON", "Movies", "0", value, sizeof value, path.c_str());
            // The count is taken out of `value` before the inner loop reuses the buffer. A list
            // that can't be read gives the default "0" and no inner reads; a normal one costs 1 +
            // 50 calls, 5100 for the whole pass.
            const int n = std::atoi(value);
            for (int m = 0; m < n; ++m) {
                char section[32];
                std::snprintf(section, sizeof section, "Movie%d", m);
                sink = sink +
                       GetPrivateProfileStringA(section, "Moviefile", "", value, sizeof value, path.c_str());
            }
        }
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 3);
    // Kept in globals because main prints the summary after the benchmark has returned. If a
    // filter leaves the benchmark out, they stay 0 and the ratio prints as 0.00.
    g_oursMs = t.oursMs;
    g_peerMs = t.peerMs;
}
BENCHMARK(BM_OldProjectsBesidePlainKeyLoop)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    MakeFixture();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("old-projects list of %zu entries from %d movie lists: %.3f ms, plain key loop %.3f ms, "
                "ratio %.2fx (goal <= 1.5x)\n",
                g_entries, kLists, g_oursMs, g_peerMs, g_peerMs > 0 ? g_oursMs / g_peerMs : 0.0);
    // The guard keeps remove_all away from an empty path.
    if (!g_content.empty())
        std::filesystem::remove_all(g_content);
    benchmark::Shutdown();
    return 0;
}
