// Grouped views beside Firebird's own isql-fb: `movanto-mediadb view <group>` (log-in, the view
// made, read through the joins of its names and dropped) beside isql-fb running the same
// GROUP BY over T_Files with the group's names joined, on a catalogue of MEDIADB_BENCH_RECORDS
// (100,000) records in 20 genres and 500 albums. Whole processes both.
#include "MediadbBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mediadb_bench;

namespace {

// Times whole processes of the tool against isql-fb on one shared catalogue and prints how the
// medians compare. The first benchmark to reach S() builds the catalogue under kRoot, outside its
// timed loop. ViewOurs and ViewIsql then add their run times to g_ours and g_peer under the
// group's index. Ratios reads those vectors and deletes kRoot, so it has to stay the last
// benchmark registered.
const fs::path kRoot = TempRoot("mediadb-views-bench");

struct Group {
    const char* name;
    const char* peer; // the statement isql-fb runs
};

// The position here is the group's index elsewhere: Arg(0) and Arg(1), g_ours, g_peer and the loop
// to 2 in Ratios. A third group needs all of them extended. The name also serves as the tool's
// argument, the .sql file's stem and the counter's prefix.
const Group kGroups[] = {
    {"genre",
     "SELECT C_Genre, v.* FROM (SELECT COUNT(C_RefDirectoryID) AS n, MAX(C_LastWriteTime) AS w, "
     "MAX(C_CreationTime) AS c, SUM(C_Filesize) AS s, C_RefGenreID FROM T_Files GROUP BY C_RefGenreID) v "
     "LEFT JOIN T_Genre ON T_Genre.C_GenreID=v.C_RefGenreID;"},
    {"album",
     "SELECT C_Album, v.* FROM (SELECT COUNT(C_RefDirectoryID) AS n, MAX(C_LastWriteTime) AS w, "
     "MAX(C_CreationTime) AS c, SUM(C_Filesize) AS s, C_RefAlbumID FROM T_Files GROUP BY C_RefAlbumID) v "
     "LEFT JOIN T_Album ON T_Album.C_AlbumID=v.C_RefAlbumID;"},
};

struct Setup {
    std::string tool = MEDIADB_TOOL;
    fs::path home = kRoot / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb";
    bool ok = false;
    Setup() {
        const std::string n = std::to_string(Count("MEDIADB_BENCH_RECORDS", 100000));
        // The log-in comes first because the inserts below name tables that this script text does
        // not create. A nonzero exit here or from the seeding leaves ok false, and Each then skips
        // the benchmarks.
        if (Run(Environment(home) + tool + " login") != 0)
            return;
        // With ^ as terminator, the semicolons inside the blocks do not end the statement. Record
        // 20 gets folder 1, genre 1 and album 21; 100,000 records give 5,000 per genre and 200 per
        // album.
        const std::string seed = std::string(kVolumeAndTwoFolders) +
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 20) DO BEGIN INSERT INTO T_Genre "
            "(C_GenreID, C_Genre) "
            "VALUES (:i, 'Genre ' || :i); i = i + 1; END END^\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 500) DO BEGIN INSERT INTO T_Album "
            "(C_AlbumID, C_Album) "
            "VALUES (:i, 'Album ' || :i); i = i + 1; END END^\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= " +
            n +
            ") DO BEGIN "
            "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:i, 'file' || :i || '.mp3'); "
            "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
            "C_CreationTime, "
            "C_RefExtensionID, C_FileFlags, C_Filesize, C_RefGenreID, C_RefAlbumID) VALUES (:i, :i, 1 + "
            "MOD(:i, 2), "
            "133000000000000000 + :i, 132000000000000000 + :i, 0, 0, 1000 + :i, 1 + MOD(:i, 20), 1 + MOD(:i, "
            "500)); "
            "i = i + 1; END END^\nCOMMIT^\n";
        const fs::path seedFile = kRoot / "seed.sql";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before isql-fb opens it.
        std::ofstream(seedFile) << seed;
        if (Run(IsqlCommand(home, db, seedFile)) != 0)
            return;
        for (const Group& g : kGroups)
            std::ofstream(kRoot / (std::string(g.name) + ".sql")) << g.peer << "\n";
        ok = true;
    }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<double> g_ours[2], g_peer[2];
bool g_failed = false;

template <class F> void Each(benchmark::State& state, std::vector<double>& out, F run) {
    // This first call to S() does the seeding, before Timed starts, so its cost stays out of the
    // measurements.
    if (!S().ok)
        return state.SkipWithError("the catalogue could not be seeded");
    Timed(state, out, run);
}

void ViewOurs(benchmark::State& state) {
    const auto g = static_cast<size_t>(state.range(0));
    Each(state, g_ours[g], [&] {
        if (Run(Environment(S().home) + S().tool + " view " + kGroups[g].name) != 0)
            g_failed = true;
    });
}

void ViewIsql(benchmark::State& state) {
    const auto g = static_cast<size_t>(state.range(0));
    Each(state, g_peer[g], [&] {
        if (Run(IsqlCommand(S().home, S().db, kRoot / (std::string(kGroups[g].name) + ".sql"))) != 0)
            g_failed = true;
    });
}

void Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    for (size_t g = 0; g < 2; ++g) {
        // The floor of 1e-9 keeps the division from meeting a zero median.
        const double ratio = Median(g_ours[g]) / std::max(Median(g_peer[g]), 1e-9);
        state.counters[std::string(kGroups[g].name) + "_view_ratio"] = ratio;
        std::printf(
            "grouped view by %s: view %.3f s, isql-fb GROUP BY %.3f s: ratio %.2f (aim: within 2)%s\n",
            kGroups[g].name, Median(g_ours[g]), Median(g_peer[g]), ratio, g_failed ? " (a run failed)" : "");
    }
    // With an error code passed in, a folder that cannot be removed does not throw and end the
    // program.
    std::error_code ec;
    fs::remove_all(kRoot, ec);
}

BENCHMARK(ViewOurs)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewIsql)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
