// The media database's tree beside Firebird's own isql-fb, whole processes both, on a catalogue of
// MEDIADB_BENCH_RECORDS (100,000) photos over twenty years, a thousand of them in one folder:
//   explorerdemo listing "Photos" / "Année de création" beside isql-fb running the grouped
//   SELECT of that level under the same conditions;
//   explorerdemo listing the folder group of 1,000 files beside isql-fb's SELECT of its rows;
//   and, as the floor below both, explorerdemo listing an empty folder (no database at all)
//   beside isql-fb logging in for one row of RDB$DATABASE.
#include "MediadbBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mediadb_bench;

namespace {

const fs::path kRoot = TempRoot("explorer-db-bench");

// The conditions of the tree's photo nodes.
constexpr const char* kVisiblePhotos =
    "FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID=F.C_RefDirectoryID "
    "JOIN T_Volume V ON V.C_VolumeID=D.C_RefVolumeID JOIN T_Extension E ON E.C_ExtensionID=F.C_RefExtensionID "
    "JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID WHERE (F.C_RefUserID IS NULL) AND bin_and(F.C_FileFlags,11)=0 AND D.C_DirectoryType=0 "
    "AND V.C_Location>0 AND V.C_Location<5 AND bin_and(E.C_MediatypeFlags,4)!=0";

struct Level {
    const char* name;
    std::string location; // explorerdemo's
    std::string peer;     // the statement isql-fb runs
    bool aimed;           // held to the 1.5 aim
};

std::vector<Level> Levels() {
    return {
        {"year", "db::\\nPhotos\\nAnnée de création\\n",
         std::string("SELECT F.C_Year, COUNT(*), MAX(F.C_LastWriteTime), SUM(F.C_Filesize) ") +
             kVisiblePhotos + " GROUP BY F.C_Year;",
         true},
        {"group", "db::\\nPhotos\\nDossier photo\\nthousand\\n",
         std::string(
             "SELECT F.C_FileID, N.C_Filename, D.C_Directory, V.C_Drive, V.C_VolumeName, V.C_VolumeSerial, "
             "F.C_Filesize, F.C_LastWriteTime, V.C_Location ") +
             kVisiblePhotos + " AND F.C_RefDirectoryID=3;",
         true},
        {"start", "fs::" + (kRoot / "empty").string() + "/", "SELECT 1 FROM RDB$DATABASE;", false}};
}

struct Setup {
    std::string tool = MEDIADB_TOOL;
    std::string demo = EXPLORERDEMO;
    fs::path home = kRoot / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb";
    bool ok = false;
    Setup() {
        const std::string n = std::to_string(Count("MEDIADB_BENCH_RECORDS", 100000));
        if (Run(Environment(home) + tool + " login") != 0)
            return;
        const std::string seed = std::string(kVolumeAndTwoFolders) +
            "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (3, "
            "'/thousand/', 1, 0);\n"
            "INSERT INTO T_Extension (C_ExtensionID, C_Extension, C_MediatypeFlags) VALUES (1, 'jpg', 4);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= " +
            n +
            ") DO BEGIN "
            "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:i, 'photo' || :i || '.jpg'); "
            "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_RefExtensionID, "
            "C_FileFlags, C_Filesize, C_MediaCreationTm) VALUES (:i, :i, CASE WHEN :i <= 1000 THEN 3 ELSE 1 + MOD(:i, "
            "2) END, 133000000000000000 + :i, 1, 0, 1000 + :i, (2000 + MOD(:i, 20)) * 100000000000000 + "
            "101000000000); i = i + 1; END END^\nCOMMIT^\n";
        const fs::path seedFile = kRoot / "seed.sql";
        std::ofstream(seedFile) << seed;
        if (Run(IsqlCommand(home, db, seedFile)) != 0)
            return;
        fs::create_directories(kRoot / "empty");
        for (const Level& l : Levels())
            std::ofstream(kRoot / (std::string(l.name) + ".sql")) << l.peer << "\n";
        ok = true;
    }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<double> g_ours[3], g_peer[3];
bool g_failed = false;

// Ours and the peer take turns within each benchmark, so both see the same caches.
void BM_Level(benchmark::State& state) {
    const auto l = static_cast<size_t>(state.range(0));
    const struct Level level = Levels()[l];
    if (!S().ok)
        return state.SkipWithError("the catalogue could not be seeded");
    bool ours = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn, ours = !ours) {
            const auto t0 = std::chrono::steady_clock::now();
            const int rc = ours ? Run(Environment(S().home) + S().demo + " --list \"$(printf '" + level.location + "')\"")
                                : Run(IsqlCommand(S().home, S().db, kRoot / (std::string(level.name) + ".sql")));
            (ours ? g_ours[l] : g_peer[l])
                .push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            g_failed = g_failed || rc != 0;
        }
        ours = !ours;
    }
}

void Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    const std::vector<Level> levels = Levels();
    for (size_t l = 0; l < levels.size(); ++l) {
        const double ratio = Median(g_ours[l]) / std::max(Median(g_peer[l]), 1e-9);
        state.counters[std::string(levels[l].name) + "_ratio"] = ratio;
        std::printf("%s: explorerdemo %.3f s, isql-fb %.3f s: ratio %.2f%s%s\n", levels[l].name,
                    Median(g_ours[l]), Median(g_peer[l]), ratio,
                    levels[l].aimed ? " (aim: within 1.5)" : " (start-up, no aim)",
                    g_failed ? " (a run failed)" : "");
    }
    std::error_code ec;
    fs::remove_all(kRoot, ec);
}

BENCHMARK(BM_Level)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
