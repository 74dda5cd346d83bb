// Moving and reading trees in the media database beside Firebird's own isql-fb running the same
// statements: a recorded subtree of folders moved on disk and followed by movanto-mediadb reflect,
// beside isql-fb running that reflect's traced statements on the same starting database; and the
// category tree with its use under a condition (movanto-mediadb categories) beside isql-fb running
// the tree's three queries. MEDIADB_BENCH_FOLDERS (1,000) and MEDIADB_BENCH_CATEGORIES (2,000)
// set the sizes.
#include "MediadbBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mediadb_bench;

namespace {

// The paths in Setup start from this one, and Ratios removes it with everything below it.
const fs::path kRoot = TempRoot("mediadb-tree-bench");

// Builds the folders, the database and both isql-fb scripts once, untimed. ok is set at the very
// end, so an early return makes Each skip the benchmarks.
struct Setup {
    std::string tool = MEDIADB_TOOL;
    fs::path tree = kRoot / "tree", home = kRoot / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb", start = kRoot / "start.fdb";
    std::string moveScript, treeScript, moveArgs, condition = "--text C_Filename 6 1 clip1";
    bool ok = false;
    Setup() {
        const int folders = Count("MEDIADB_BENCH_FOLDERS", 1000);
        const int categories = Count("MEDIADB_BENCH_CATEGORIES", 2000);
        for (int d = 0; d < folders; ++d) {
            // Twenty folders to a group: folder 45 becomes Top/Group 2/Folder 45 and holds
            // clip45.avi.
            const fs::path folder = tree / "Top" / ("Group " + std::to_string(d / 20)) / ("Folder " + std::to_string(d));
            fs::create_directories(folder);
            std::ofstream(folder / ("clip" + std::to_string(d) + ".avi")) << d;
        }
        // The scan has to come before the seeding, which hangs its categories on the files
        // recorded in T_Files.
        if (Run(Environment(home) + tool + " scan '" + tree.string() + "'") != 0)
            return;
        // Categories in a tree of ten levels, some of them with files.
        // The schema numbers categories itself: each takes the one made before it as parent.
        const std::string n = std::to_string(categories);
        // Category 1 has no parent, 2 to 10 each hang below the one before, and 11 starts a new
        // chain, so 2,000 categories make 200 chains. Files are spread by number: with 2,000
        // categories, file 300 gets the first category's number plus 2100 mod 2000, that is 100.
        // This counts on the category numbers having no gaps.
        std::string seed = "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE i INT = 1; DECLARE last INT; BEGIN WHILE (i <= " + n +
                           ") DO BEGIN INSERT INTO T_Category (C_Category, C_ParentID) VALUES ('Category ' || :i, "
                           "IIF(MOD(:i, 10) = 1, NULL, :last)) RETURNING C_CategoryID INTO :last; i = i + 1; END END^\n"
                           "EXECUTE BLOCK AS DECLARE f INT; DECLARE first INT; BEGIN SELECT MIN(C_CategoryID) FROM T_Category "
                           "INTO :first; FOR SELECT C_FileID FROM T_Files INTO :f DO INSERT INTO T_CatAssign (C_RefCategoryID, "
                           "C_RefFileID) VALUES (:first + MOD(:f * 7, " + n + "), :f); END^\nCOMMIT^\n";
        const fs::path seedFile = kRoot / "seed.sql";
        std::ofstream(seedFile) << seed;
        if (Run(IsqlCommand(home, db, seedFile)) != 0)
            return;
        // Taken after the seeding and before the move is reflected, so the copy still records the
        // folders under Top.
        fs::copy_file(db, start, fs::copy_options::overwrite_existing);
        // The folders are moved on disk once and stay there. The timed runs put back the database
        // alone, which is enough for reflect to find the same move to follow again.
        fs::rename(tree / "Top", tree / "Moved");
        moveArgs = " move '" + (tree / "Top").string() + "/' '" + (tree / "Moved").string() + "/'";
        const fs::path moveTrace = kRoot / "move.txt", treeTrace = kRoot / "tree.txt";
        // Untimed runs that write the traces. They leave the database with the move already
        // recorded; start keeps the earlier state.
        if (Run(Environment(home) + tool + " reflect --trace 4 '" + moveTrace.string() + "'" + moveArgs) != 0 ||
            Run(Environment(home) + tool + " categories --trace 4 '" + treeTrace.string() + "' " + condition) != 0)
            return;
        // Each moved folder is its own transaction: its last statement renames its row.
        const std::string traced = ScriptOf(moveTrace, {"woxdba::MoveDir: ", "woxdba::MoveLocalDir: ", "CDBDirectory::Init : "});
        std::istringstream lines(traced);
        for (std::string line; std::getline(lines, line);) {
            moveScript += line + "\n";
            // isql-fb would otherwise run the whole script as one transaction, which is less
            // commit work than reflect does.
            if (line.rfind("UPDATE T_Directory SET C_Directory=", 0) == 0)
                moveScript += "COMMIT;\n";
        }
        treeScript = ScriptOf(treeTrace, {"CCategoryList::Execute_intern: "});
        // The query of unused categories is not traced.
        treeScript = "SELECT C_CategoryID FROM T_Category WHERE NOT EXISTS (SELECT C_RefCategoryID FROM T_CatAssign WHERE "
                     "T_Category.C_CategoryID=C_RefCategoryID);\n" + treeScript;
        // treeScript cannot be empty after the SELECT put in front of it, so the GROUP BY of a
        // traced query is looked for instead.
        ok = !moveScript.empty() && treeScript.find("GROUP BY") != std::string::npos;
    }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<double> g_moveOurs, g_movePeer, g_treeOurs, g_treePeer;
bool g_peerFailed = false;

// Runs one side and keeps its seconds in out. restore is set for the moves, which change the
// database and must start from the same state; the category runs work on the database as the moves
// left it.
template <class F> void Each(benchmark::State& state, std::vector<double>& out, bool restore, F run) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not prepare the tree");
    for (auto _ : state) {
        // The copy is kept out of the benchmark's figure by the pause, and out of the ratios
        // because t0 is taken after it.
        state.PauseTiming();
        if (restore)
            fs::copy_file(S().start, S().db, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void MoveOurs(benchmark::State& state) {
    Each(state, g_moveOurs, true, [] { Run(Environment(S().home) + S().tool + " reflect" + S().moveArgs); });
}

void MoveIsql(benchmark::State& state) {
    const fs::path file = kRoot / "move.sql";
    // Written before Each starts its loop, so making the script is not timed. This first use of
    // S() also runs the set-up if nothing has yet.
    std::ofstream(file) << S().moveScript;
    Each(state, g_movePeer, true, [&] {
        if (Run(IsqlCommand(S().home, S().db, file)) != 0)
            g_peerFailed = true;
    });
}

void TreeOurs(benchmark::State& state) {
    Each(state, g_treeOurs, false, [] { Run(Environment(S().home) + S().tool + " categories " + S().condition); });
}

void TreeIsql(benchmark::State& state) {
    const fs::path file = kRoot / "tree.sql";
    std::ofstream(file) << S().treeScript;
    Each(state, g_treePeer, false, [&] {
        if (Run(IsqlCommand(S().home, S().db, file)) != 0)
            g_peerFailed = true;
    });
}

void Ratios(benchmark::State& state) {
    // Nothing is timed here, but the library expects the loop to be run.
    for (auto _ : state) {
    }
    // The floor avoids a division by zero; a ratio of 2 means reflect took twice as long as
    // isql-fb.
    const double move = Median(g_moveOurs) / std::max(Median(g_movePeer), 1e-9);
    const double tree = Median(g_treeOurs) / std::max(Median(g_treePeer), 1e-9);
    state.counters["move_ratio"] = move;
    state.counters["category_tree_ratio"] = tree;
    std::printf("subtree move: reflect %.2f s, isql-fb %.2f s: ratio %.2f (aim: within 2)%s\n", Median(g_moveOurs),
                Median(g_movePeer), move, g_peerFailed ? " (isql-fb failed)" : "");
    std::printf("category tree: categories %.3f s, isql-fb %.3f s: ratio %.2f (aim: within 2)\n", Median(g_treeOurs),
                Median(g_treePeer), tree);
    std::error_code ec;
    fs::remove_all(kRoot, ec);
}

// Fixed counts give each median three or five times and stop the library from repeating a function
// to choose its own count. Ratios must stay last: it reads the times of the others, then deletes
// their files.
BENCHMARK(MoveOurs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveIsql)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeOurs)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeIsql)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
