// A missing file looked for in every folder below its own (the finder's bounded tree search) in a
// tree of about 10,000 folders five deep, beside nftw walking the same tree without following links
// and comparing each name. The file is nowhere, so both visit every folder. Prints the ratio of the
// median times (target: at most 2).
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "project/ProjectFinder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<double> g_ours;
std::vector<double> g_peer;
// Counts the folders MakeLevel creates, without the root: 10,155 for the full tree.
int g_folders = 0;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Fan-outs per level: 5 + 25 + 125 + 625 + 9375 folders.
const int kFanOut[] = {5, 5, 5, 5, 15};

// Creates the folders of one level and recurses into each before making the next. Level 5 ends it,
// as kFanOut has five entries. Names carry level and index, such as f1_3.
void MakeLevel(const std::string& folder, int level) {
    if (level == 5)
        return;
    for (int i = 0; i < kFanOut[level]; ++i) {
        const std::string sub = folder + "/f" + std::to_string(level) + "_" + std::to_string(i);
        std::filesystem::create_directory(sub);
        ++g_folders;
        MakeLevel(sub, level + 1);
    }
}

// Built on the first call and shared by both benchmarks. What an earlier run left under the same
// name is removed first, so that the tree matches the count in g_folders.
const std::string& Tree() {
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string r = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_missing_file_tree";
        std::filesystem::remove_all(r);
        std::filesystem::create_directory(r);
        MakeLevel(r, 0);
        return r;
    }();
    return root;
}

int g_matches = 0;
// base is the offset of the last name in the path: for "/tmp/a/f0_1" it is 7, which leaves "f0_1".
// Returning 0 keeps nftw going; any other value would end the walk early.
int CompareName(const char* path, const struct stat*, int, struct FTW* ftw) {
    if (std::strcmp(path + ftw->base, "missing.wav") == 0)
        ++g_matches;
    return 0;
}

void BM_FinderTreeSearch(benchmark::State& state) {
    const std::string missing = Tree() + "/missing.wav";
    for (auto _ : state) {
        CProjectFinder finder(missing.c_str(), "", "", "", "");
        char out[MAX_PATH];
        DWORD options[2] = {PFO_TREE_SEARCH, PFO1_NO_REPLACEMENT};
        const auto t0 = std::chrono::steady_clock::now();
        const HRESULT r = finder.FindMissingFile(out, options, nullptr);
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The file is never created, so S_OK would mean the search stopped at a false match and
        // its time is no full walk.
        if (r == S_OK)
            state.SkipWithError("found a file that is not there");
    }
}

void BM_Nftw(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Up to 64 directories may be open at once, more than the tree is deep, so nftw need not
        // close and reopen any on the way.
        nftw(Tree().c_str(), &CompareName, 64, FTW_PHYS);
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// With nine runs the median is the fifth fastest time.
BENCHMARK(BM_Nftw)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_FinderTreeSearch)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv) {
    InitSampleBase();
    SetContinueFlag(true);
    // Builds the tree ahead of the runs; BM_Nftw calls Tree inside its timed span and would
    // otherwise measure the building too.
    Tree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), peer = Median(g_peer);
        std::printf(
            "%d folders, median of %zu runs: finder %.2f ms, nftw %.2f ms, ratio %.2f (target <= 2)\n",
            g_folders, g_ours.size(), ours * 1e3, peer * 1e3, ours / peer);
    }
    std::filesystem::remove_all(Tree());
    FreeSampleBase();
    return 0;
}
