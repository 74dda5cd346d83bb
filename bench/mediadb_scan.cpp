// Recording files in the media database beside Firebird's own isql-fb running the same statements:
// movanto-mediadb scan of a tree of files in folders (one write each) beside isql-fb running the
// statements of that scan's trace from one script on the same starting database; and a second scan
// of the unchanged tree beside isql-fb running the second scan's statements. Both sides are whole
// processes on the same engine root. MEDIADB_BENCH_FILES and MEDIADB_BENCH_FOLDERS set the tree
// (100,000 files in 1,000 folders unless given).
#include "MediadbBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = mediadb_bench::TempRoot("mediadb-scan-bench");

using mediadb_bench::Count;
using mediadb_bench::Environment;
using mediadb_bench::Run;

struct Setup {
    std::string tool = MEDIADB_TOOL;
    fs::path tree = kRoot / "tree", home = kRoot / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb", empty = kRoot / "empty.fdb", scanned = kRoot / "scanned.fdb";
    std::string firstScript, secondScript;
    int files = 0;
    bool ok = false;
    Setup() {
        files = Count("MEDIADB_BENCH_FILES", 100000);
        const int folders = Count("MEDIADB_BENCH_FOLDERS", 1000);
        for (int d = 0; d < folders; ++d) {
            const fs::path folder = tree / ("Folder " + std::to_string(d / 10)) / ("Sub " + std::to_string(d));
            fs::create_directories(folder);
            for (int f = d; f < files; f += folders)
                std::ofstream(folder / ("clip" + std::to_string(f) + ".avi")) << f;
        }
        if (Run(Environment(home) + tool + " login") != 0)
            return;
        fs::copy_file(db, empty, fs::copy_options::overwrite_existing);
        // The statements of both scans, from traced runs that are not timed.
        const fs::path first = kRoot / "first.txt", second = kRoot / "second.txt";
        if (Run(Environment(home) + tool + " scan --trace 4 '" + first.string() + "' '" + tree.string() + "'") != 0 ||
            Run(Environment(home) + tool + " scan --trace 4 '" + second.string() + "' '" + tree.string() + "'") != 0)
            return;
        firstScript = mediadb_bench::ScriptOf(first, {"CWrite :  ", "CDBDirectory::Init : "});
        secondScript = mediadb_bench::ScriptOf(second, {"CWrite :  ", "CDBDirectory::Init : "});
        fs::copy_file(db, scanned, fs::copy_options::overwrite_existing);
        ok = !firstScript.empty() && !secondScript.empty();
    }
    void Restore(const fs::path& from) { fs::copy_file(from, db, fs::copy_options::overwrite_existing); }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<double> g_firstOurs, g_firstPeer, g_secondOurs, g_secondPeer;
bool g_peerFailed = false;

void Scan(benchmark::State& state, const fs::path& start, std::vector<double>& out) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not scan");
    for (auto _ : state) {
        state.PauseTiming();
        S().Restore(start);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        Run(Environment(S().home) + S().tool + " scan '" + S().tree.string() + "'");
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void Replay(benchmark::State& state, const fs::path& start, const std::string& script, std::vector<double>& out) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not scan");
    const fs::path file = kRoot / "replay.sql";
    std::ofstream(file) << script;
    for (auto _ : state) {
        state.PauseTiming();
        S().Restore(start);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (Run(mediadb_bench::IsqlCommand(S().home, S().db, file)) != 0)
            g_peerFailed = true;
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (g_peerFailed)
        state.SkipWithError("isql-fb failed on the traced statements");
}

void FirstScanOurs(benchmark::State& state) {
    Scan(state, S().empty, g_firstOurs);
}
void FirstScanIsql(benchmark::State& state) {
    Replay(state, S().empty, S().firstScript, g_firstPeer);
}
void SecondScanOurs(benchmark::State& state) {
    Scan(state, S().scanned, g_secondOurs);
}
void SecondScanIsql(benchmark::State& state) {
    Replay(state, S().scanned, S().secondScript, g_secondPeer);
}

void Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    const double first = Median(g_firstOurs) / std::max(Median(g_firstPeer), 1e-9);
    const double second = Median(g_secondOurs) / std::max(Median(g_secondPeer), 1e-9);
    state.counters["first_scan_ratio"] = first;
    state.counters["second_scan_ratio"] = second;
    std::printf("%d files: scan %.2f s, isql-fb %.2f s: ratio %.2f (aim: within 1.5)\n", S().files, Median(g_firstOurs),
                Median(g_firstPeer), first);
    std::printf("unchanged: scan %.2f s, isql-fb %.2f s: ratio %.2f (aim: within 1.5)\n", Median(g_secondOurs),
                Median(g_secondPeer), second);
    std::error_code ec;
    fs::remove_all(kRoot, ec);
}

BENCHMARK(FirstScanOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstScanIsql)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondScanOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondScanIsql)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
