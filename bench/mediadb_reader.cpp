// The query reader beside Firebird's own isql-fb and beside sqlite3, whole processes all, on a
// catalogue of MEDIADB_BENCH_RECORDS (100,000) records in 20 genres (this program, run with
// --child, is the reader's process: log-in, the reader, its rows, log-out):
//   a reader of 8 columns with a text condition, every row fetched and read with the getters,
//   beside isql-fb running the reader's SELECT to /dev/null, and beside sqlite3 running that
//   SELECT on the same rows in the same tables (another engine: the ratio only);
//   the distinct Count by genre beside isql-fb's SELECT COUNT(*) FROM (SELECT DISTINCT ...);
//   1,000 rows whose 3 columns are read without being selected (one extra query each) beside the
//   same columns selected.
#include "MediadbBench.h"
#include "SideBySide.h"

#include "Conditions.h"
#include "DBAccessMap.h"
#include "Read.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mediadb_bench;
using namespace woxdbcol;

namespace {

// ---- the reader's process ------------------------------------------------------------------

CWOXDBCol Eight() {
    return C_FileID | C_Filename | C_Directory | C_Title | C_Genre | C_Filesize | C_LastWriteTime | C_Year;
}

// Answers a reader the caller must release, or null when the condition, the reader or its columns
// could not be made. With distinct set, the reader is the one behind the genre count, otherwise
// the one whose rows are read.
IWOXDBRead* TitleReader(const CWOXDBCol& columns, bool distinct) {
    IWOXDBCondition* title = nullptr;
    // Seeded titles run from 'Title 0' to 'Title 96', so the prefix "Title" matches the whole
    // catalogue: the condition costs the engine its text comparison but drops no seeded row.
    if (CreateStringColumnCondition(&title, &C_Title, "Title", 8 /* STARTING */, 1) != 0)
        return nullptr;
    IWOXDBRead* reader = nullptr;
    CreateRead(title, &reader);
    // The condition is let go here, before the reader runs, on success and failure alike; from now
    // on the reader alone answers for it.
    title->Release();
    // A reader without its columns is of no use to the callers, so it is released here and null
    // goes back. If CreateRead gave nothing, the test is skipped and that null is returned below.
    if (reader && reader->AddColumnOfInterest(columns, distinct ? 1 : 0) != 0) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

// Same ownership as TitleReader. Seeded file numbers start at 1 without gaps, so the condition
// yields 1,000 rows, or the whole catalogue when MEDIADB_BENCH_RECORDS is set below that.
IWOXDBRead* FirstThousand(const CWOXDBCol& columns) {
    IWOXDBCondition* first = nullptr;
    const int last = 1000;
    if (CreateIntColumnCondition(&first, &C_FileID, &last, 4 /* <= */) != 0)
        return nullptr;
    IWOXDBRead* reader = nullptr;
    CreateRead(first, &reader);
    first->Release();
    if (reader && reader->AddColumnOfInterest(columns, 0) != 0) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

// Every row, every getter of the reader's columns; answers the rows read, or -1.
long ReadRows(IWOXDBRead* reader, bool threeMore) {
    // The null test lets Child pass on the result of TitleReader or FirstThousand unchecked; a
    // reader that was not made ends as -1, like a failed Execute.
    if (!reader || reader->Execute(-1) != 0)
        return -1;
    long rows = 0;
    int64_t sum = 0;
    IWOXDBDataSet* row = nullptr;
    while (reader->Fetch(&row) == 0 && row) {
        int32_t id = 0, year = 0;
        int64_t size = 0, written = 0;
        std::string name, folder, title, genre;
        row->GetFileID(&id);
        row->GetFilename(name);
        // The two 1,000-row modes both come through here with the same five getters, so what
        // differs between them is just whether size, time and title were in the SELECT.
        if (threeMore) {
            row->GetFilesize(&size);
            row->GetLastWriteTime(&written);
            row->GetTitle(title);
        } else {
            row->GetDirectory(folder);
            row->GetTitle(title);
            row->GetGenre(genre);
            row->GetFilesize(&size);
            row->GetLastWriteTime(&written);
            row->GetYear(&year);
        }
        // The sum ties the printed line to the values read, so two modes over the same rows can be
        // compared. With threeMore the folder and genre stay empty: row 1 (file1.mp3, 'Title 1',
        // size 1001) adds 1 + 1001 + 9 + 7 = 1018.
        sum += id + size + static_cast<int64_t>(name.size() + title.size() + genre.size() + folder.size());
        row->Release();
        // Cleared so that the loop's test of row cannot see the released pointer again, should a
        // Fetch leave it untouched.
        row = nullptr;
        ++rows;
    }
    std::printf("%ld rows, checksum %lld\n", rows, static_cast<long long>(sum));
    return rows;
}

// The exit code is how the timing process learns of trouble: rows stays -1, giving 1, for an
// unknown mode or a reader that failed, while zero rows still count as success. The modes sql and
// distinct-sql print the statement instead of running it.
int Child(const char* mode) {
    if (CDBAccess::Login(0, nullptr, 0) != 0)
        return 1;
    long rows = -1;
    IWOXDBRead* reader = nullptr;
    if (std::strcmp(mode, "sql") == 0 || std::strcmp(mode, "distinct-sql") == 0) {
        // Within this branch the mode is one of two words, so its first letter is enough to tell
        // them apart.
        const bool distinct = mode[0] == 'd';
        reader = distinct ? TitleReader(C_RefGenreID, true) : TitleReader(Eight(), false);
        if (reader) {
            std::ostringstream sql;
            CBoundValues values;
            // GetQueryString is called on the concrete CRead, hence the cast. The values are
            // gathered apart from the text, and TraceForm joins the two into one statement that
            // isql-fb can run from a script.
            static_cast<woxdba::CRead*>(reader)->GetQueryString(sql, 0, values);
            std::printf("%s\n", TraceForm(sql.str(), values).c_str());
            rows = 0;
        }
    } else if (std::strcmp(mode, "read") == 0) {
        // The reader is assigned inside the call so that the common release at the end of Child
        // reaches it; ReadRows does not release it.
        rows = ReadRows(reader = TitleReader(Eight(), false), false);
    } else if (std::strcmp(mode, "count") == 0) {
        // Stays -1 when the reader or the Count fails. The seeded files use genres 1 to 20, so a
        // full catalogue gives 20.
        int32_t n = -1;
        if ((reader = TitleReader(C_RefGenreID, true)) && reader->Count(&n) == 0)
            rows = n;
        std::printf("%d genres\n", n);
    } else if (std::strcmp(mode, "unselected") == 0) {
        rows = ReadRows(reader = FirstThousand(C_FileID | C_Filename), true);
    } else if (std::strcmp(mode, "selected") == 0) {
        rows = ReadRows(reader = FirstThousand(C_FileID | C_Filename | C_Filesize | C_LastWriteTime | C_Title), true);
    }
    // The reader goes before the log-out, while the session it was made in still stands.
    if (reader)
        reader->Release();
    WOXDBLogout();
    return rows < 0 ? 1 : 0;
}

// ---- the benchmark ---------------------------------------------------------------------------

// Made when the benchmark starts, not in the reader's processes.
const fs::path& Root() {
    static const fs::path root = TempRoot("mediadb-reader-bench");
    return root;
}
// Path of this program, set in main before the benchmarks run. Setup and Ours build the child
// commands from it, so neither may be used earlier.
std::string g_self;


// Prepares both databases and the scripts once. Any step that fails returns early with ok still
// false, and Compare then skips its benchmark. The paths are initialised in the order declared, so
// home must stay above db.
struct Setup {
    std::string tool = MEDIADB_TOOL;
    fs::path home = Root() / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb";
    fs::path lite = Root() / "peer.sqlite";
    std::string readSql, distinctSql;
    bool ok = false;
    Setup() {
        const std::string n = std::to_string(Count("MEDIADB_BENCH_RECORDS", 100000));
        // The log-in comes before the seeding because isql-fb then opens the database file under
        // this home.
        if (Run(Environment(home) + tool + " login") != 0)
            return;
        // The same rows for both engines: the files' numbers, names, folders, titles, genres,
        // sizes, times and years follow from i alone (the year is the engine's, from the media
        // creation time).
        const std::string genre = "'Genre ' || :i", name = "'file' || :i || '.mp3'", title = "'Title ' || MOD(:i, 97)";
        // The terminator becomes ^ because the blocks hold semicolons of their own. Genres go in
        // before the files that refer to them, and each file name before its file. File 21, for
        // instance, is file21.mp3 with 'Title 21', folder 2, genre 2 and size 1021, and the
        // sqlite3 script below computes the same.
        const std::string seed = std::string(kVolumeAndTwoFolders) +
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 20) DO BEGIN INSERT INTO T_Genre (C_GenreID, "
            "C_Genre) VALUES (:i, " + genre + "); i = i + 1; END END^\n"
            "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= " + n + ") DO BEGIN "
            "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:i, " + name + "); "
            "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_RefExtensionID, "
            "C_FileFlags, C_Filesize, C_RefGenreID, C_Title, C_MediaCreationTm) VALUES (:i, :i, 1 + MOD(:i, 2), "
            "133000000000000000 + :i, 0, 0, 1000 + :i, 1 + MOD(:i, 20), " + title +
            ", (1990 + MOD(:i, 30)) * 100000000000000 + 101000000000); "
            "i = i + 1; END END^\nCOMMIT^\n";
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before isql-fb opens it. The other scripts are written the same way.
        std::ofstream(Root() / "seed.sql") << seed;
        if (Run(IsqlCommand(home, db, Root() / "seed.sql")) != 0)
            return;
        // The statements come from the reader itself, so isql-fb runs the text the library builds
        // and not a copy kept by hand. A child that failed leaves no text starting with SELECT,
        // which the test below catches.
        readSql = Capture(Environment(home) + "'" + g_self + "' --child sql");
        distinctSql = Capture(Environment(home) + "'" + g_self + "' --child distinct-sql");
        if (readSql.rfind("SELECT", 0) != 0 || distinctSql.rfind("SELECT", 0) != 0)
            return;
        std::ofstream(Root() / "read.sql") << readSql << ";\n";
        std::ofstream(Root() / "count.sql") << "SELECT COUNT(*) FROM (" << distinctSql << ");\n";
        // sqlite3: the tables the reader's joins reach, with the columns it reads, and the same rows.
        std::ofstream(Root() / "lite.sql")
            << "CREATE TABLE T_Volume (C_VolumeID INTEGER PRIMARY KEY, C_VolumeName TEXT, C_Drive TEXT);\n"
               "CREATE TABLE T_Directory (C_DirectoryID INTEGER PRIMARY KEY, C_Directory TEXT, C_RefVolumeID INTEGER);\n"
               "CREATE TABLE T_Filename (C_FilenameID INTEGER PRIMARY KEY, C_Filename TEXT);\n"
               "CREATE TABLE T_Genre (C_GenreID INTEGER PRIMARY KEY, C_Genre TEXT);\n"
               "CREATE TABLE T_Files (C_FileID INTEGER PRIMARY KEY, C_RefFilenameID INTEGER, C_RefDirectoryID "
               "INTEGER, C_LastWriteTime INTEGER, C_Filesize INTEGER, C_RefGenreID INTEGER, C_Title TEXT, C_Year "
               "INTEGER);\n"
               "INSERT INTO T_Volume VALUES (1, 'Disk', '/media/a');\n"
               "INSERT INTO T_Directory VALUES (1, '/a/', 1), (2, '/b/', 1);\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
               "INSERT INTO T_Genre SELECT i, 'Genre ' || i FROM n;\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " << n << ") "
               "INSERT INTO T_Filename SELECT i, 'file' || i || '.mp3' FROM n;\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " << n << ") "
               "INSERT INTO T_Files SELECT i, i, 1 + i % 2, 133000000000000000 + i, 1000 + i, 1 + i % 20, "
               "'Title ' || (i % 97), 1990 + i % 30 FROM n;\n";
        // Firebird's STARTING is sqlite's GLOB on the prefix.
        std::string liteRead = readSql;
        // Turns STARTING 'Title' into GLOB 'Title*'. What stands between the keyword and the
        // opening quote is dropped too, and the text after the closing quote is kept. This relies
        // on a prefix without quotes or GLOB wildcards.
        const size_t starting = liteRead.find(" STARTING ");
        if (starting == std::string::npos)
            return;
        const size_t quote = liteRead.find('\'', starting), end = liteRead.find('\'', quote + 1);
        liteRead = liteRead.substr(0, starting) + " GLOB '" + liteRead.substr(quote + 1, end - quote - 1) + "*'" +
                   liteRead.substr(end + 1);
        std::ofstream(Root() / "lite-read.sql") << liteRead << ";\n";
        std::error_code ec;
        // A database left in place would make the CREATE TABLE statements fail.
        fs::remove(lite, ec);
        if (Run("sqlite3 '" + lite.string() + "' < '" + (Root() / "lite.sql").string() + "'") != 0)
            return;
        ok = true;
    }
    std::string Ours(const char* mode) const { return Environment(home) + "'" + g_self + "' --child " + mode; }
    std::string Isql(const char* script) const { return IsqlCommand(home, db, Root() / script); }
    std::string Lite() const {
        return "sqlite3 '" + lite.string() + "' < '" + (Root() / "lite-read.sql").string() + "'";
    }
};

// The first call does the whole seeding. The benchmarks call it while building their command
// lists, so that work is over before the timed loop begins.
Setup& S() {
    static Setup s;
    return s;
}

// Indexes g_times; kSides must stay last, as it gives the array its length.
enum Side { kRead, kReadIsql, kReadLite, kCount, kCountIsql, kUnselected, kSelected, kSides };
std::vector<double> g_times[kSides];
bool g_failed = false;

// The sides of one comparison take turns within each iteration, so they see the same caches.
void Compare(benchmark::State& state, std::vector<std::pair<Side, std::string>> sides) {
    if (!S().ok)
        return state.SkipWithError("the catalogue could not be seeded");
    size_t first = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            // The starting side moves on by one per iteration: three sides run as 0 1 2, then 1 2
            // 0, then 2 0 1.
            const auto& [side, command] = sides[(first + k) % sides.size()];
            const auto t0 = std::chrono::steady_clock::now();
            g_failed = g_failed || Run(command) != 0;
            // The benchmark's own figure covers the sides of an iteration together, so each side's
            // seconds are kept apart here for the medians in Ratios.
            g_times[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        ++first;
    }
}

void BM_Read(benchmark::State& state) {
    Compare(state, {{kRead, S().Ours("read")}, {kReadIsql, S().Isql("read.sql")}, {kReadLite, S().Lite()}});
}
void BM_DistinctCount(benchmark::State& state) {
    Compare(state, {{kCount, S().Ours("count")}, {kCountIsql, S().Isql("count.sql")}});
}
void BM_UnselectedColumns(benchmark::State& state) {
    Compare(state, {{kUnselected, S().Ours("unselected")}, {kSelected, S().Ours("selected")}});
}

void Ratios(benchmark::State& state) {
    // The library expects the state loop to be run, even though there is nothing to time.
    for (auto _ : state) {
    }
    // Medians, so one slow run does not shift the result. Above 1 the first side is slower: 0.9 s
    // over 0.6 s gives 1.5. The floor avoids a division by zero.
    auto ratio = [](Side a, Side b) { return Median(g_times[a]) / std::max(Median(g_times[b]), 1e-9); };
    const char* failed = g_failed ? " (a run failed)" : "";
    std::printf("reader of 8 columns, text condition, getters: %.3f s; isql-fb the same SELECT: %.3f s: ratio %.2f "
                "(aim: within 1.5)%s\n",
                Median(g_times[kRead]), Median(g_times[kReadIsql]), ratio(kRead, kReadIsql), failed);
    std::printf("the same reader beside sqlite3 on the same rows: %.3f s: ratio %.2f (another engine)\n",
                Median(g_times[kReadLite]), ratio(kRead, kReadLite));
    std::printf("distinct Count by genre: %.3f s; isql-fb COUNT(*) of the DISTINCT SELECT: %.3f s: ratio %.2f "
                "(aim: within 1.5)%s\n",
                Median(g_times[kCount]), Median(g_times[kCountIsql]), ratio(kCount, kCountIsql), failed);
    std::printf("1,000 rows, 3 columns not selected: %.3f s; selected: %.3f s: ratio %.2f (the extra queries)%s\n",
                Median(g_times[kUnselected]), Median(g_times[kSelected]), ratio(kUnselected, kSelected), failed);
    std::printf("(whole processes each: log-in or attach, the statement, every row; isql-fb and sqlite3 print "
                "to /dev/null)\n");
    state.counters["read_ratio"] = ratio(kRead, kReadIsql);
    state.counters["read_sqlite_ratio"] = ratio(kRead, kReadLite);
    state.counters["distinct_count_ratio"] = ratio(kCount, kCountIsql);
    state.counters["unselected_ratio"] = ratio(kUnselected, kSelected);
    std::error_code ec;
    // Removes databases and scripts that the other benchmarks need, so nothing may follow Ratios.
    fs::remove_all(Root(), ec);
}

// The fixed count keeps the library from calling the function again to find its own, which would
// add further times to g_times. Benchmarks run in the order registered here, so Ratios stays last.
BENCHMARK(BM_Read)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctCount)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnselectedColumns)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Decided before the library is initialised: the child neither runs benchmarks nor touches
    // Root, so it makes no scratch folder.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2]);
    // Resolved here because /proc/self names whichever process reads it; in a command it would no
    // longer mean this program.
    g_self = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
