// Recording files in the media database beside Firebird's own isql-fb running the same statements:
// movanto-mediadb scan of a tree of files in folders (one write each) beside isql-fb running the
// statements of that scan's trace from one script on the same starting database; and a second scan
// of the unchanged tree beside isql-fb running the second scan's statements. Both sides are whole
// processes on the same engine root. MEDIADB_BENCH_FILES and MEDIADB_BENCH_FOLDERS set the tree
// (100,000 files in 1,000 folders unless given).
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

const fs::path kRoot = [] {
    char pattern[] = "/tmp/mediadb-scan-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return fs::path(dir ? dir : "/tmp/mediadb-scan-bench");
}();

int Count(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::string Environment(const fs::path& home) {
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    return "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
           (home / "config").string() + "' MOVANTO_SHARED_DIR='" + (home / "shared").string() + "' FIREBIRD='" +
           (home / "data/ORVEL/Common/Firebird").string() + "' ";
}

int Run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    if (rc != 0 && std::getenv("MEDIADB_BENCH_VERBOSE"))
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
    return rc;
}

// The statements a level-4 trace of a scan holds, as one isql-fb script.
std::string ScriptOf(const fs::path& trace) {
    std::ifstream in(trace);
    std::string line, script;
    static const char* const kPrefixes[] = {"CWrite :  ", "CDBDirectory::Init : "};
    while (std::getline(in, line)) {
        std::string statement;
        for (const char* p : kPrefixes)
            if (line.rfind(p, 0) == 0)
                statement = line.substr(std::string(p).size());
        if (statement.empty() && (line.rfind("EXECUTE PROCEDURE SP_GET_DIRID", 0) == 0 || line.rfind("UPDATE T_Directory", 0) == 0))
            statement = line;
        if (!statement.empty())
            script += statement + ";\n";
    }
    return script + "COMMIT;\n";
}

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
        firstScript = ScriptOf(first);
        secondScript = ScriptOf(second);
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
        if (Run(Environment(S().home) + "isql-fb -q -ch UTF8 -user ORVEL '" + S().db.string() + "' -i '" +
                file.string() + "'") != 0)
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
