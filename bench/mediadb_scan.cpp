// Recording files in the media database beside Firebird's own isql-fb running the same statements:
// movanto-mediadb scan of a tree of files in folders (one write each) beside isql-fb running the
// statements of that scan's trace from one script on the same starting database; and a second scan
// of the unchanged tree beside isql-fb running the second scan's statements. Both sides are whole
// processes on the same engine root. Beside them, sqlite3 inserts the rows the first scan left in
// T_Volume, T_Directory, T_Filename and T_Files into the same tables (the catalogue's columns and
// indexes, read from its system tables) in one transaction: another engine, the ratio only.
// MEDIADB_BENCH_FILES and MEDIADB_BENCH_FOLDERS set the tree (100,000 files in 1,000 folders
// unless given).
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

using mediadb_bench::Capture;
using mediadb_bench::Count;
using mediadb_bench::Environment;
using mediadb_bench::Run;

constexpr const char* kTables = "('T_VOLUME','T_DIRECTORY','T_FILENAME','T_FILES')";

// The values after the column label of isql-fb's list output, one per row.
std::vector<std::string> ListValues(const std::string& out) {
    std::vector<std::string> values;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t label = line.find_first_not_of(' ');
        if (label == std::string::npos)
            continue;
        const size_t gap = line.find(' ', label);
        const size_t value = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
        if (value != std::string::npos)
            values.push_back(line.substr(value));
    }
    return values;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// CHAR, VARCHAR, TIMESTAMP, DATE and TIME travel as quoted texts.
bool IsText(int type) {
    return type == 14 || type == 37 || type == 35 || type == 12 || type == 13;
}

// The sqlite3 scripts of the catalogue's four tables: their columns and indexes, and an INSERT of
// every row in one transaction, from isql-fb's reading of the database. False when isql-fb fails.
bool LiteScripts(const std::string& isql, const fs::path& work, std::string& schema, std::string& rows) {
    const fs::path query = work / "lite-query.sql";
    std::ofstream(query) << "SET LIST ON;\n"
                            "SELECT TRIM(RF.RDB$RELATION_NAME) || ' ' || TRIM(RF.RDB$FIELD_NAME) || ' ' || "
                            "F.RDB$FIELD_TYPE AS C FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                            "F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME IN "
                         << kTables
                         << " ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION;\n"
                            "SELECT 'I ' || TRIM(I.RDB$RELATION_NAME) || ' ' || TRIM(I.RDB$INDEX_NAME) || ' ' || "
                            "COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' ' || TRIM(S.RDB$FIELD_NAME) AS C FROM RDB$INDICES I "
                            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME WHERE "
                            "I.RDB$RELATION_NAME IN "
                         << kTables << " ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION;\n";
    struct Column {
        std::string name;
        int type;
    };
    std::vector<std::pair<std::string, std::vector<Column>>> tables;
    struct Index {
        std::string table, name;
        bool unique;
        std::vector<std::string> columns;
    };
    std::vector<Index> indexes;
    for (const std::string& line : ListValues(Capture(isql + " -i '" + query.string() + "'"))) {
        const std::vector<std::string> w = Words(line);
        if (w.size() == 5 && w[0] == "I") {
            if (indexes.empty() || indexes.back().name != w[2])
                indexes.push_back(Index{w[1], w[2], w[3] == "1", {}});
            indexes.back().columns.push_back(w[4]);
        } else if (w.size() == 3) {
            if (tables.empty() || tables.back().first != w[0])
                tables.push_back({w[0], {}});
            tables.back().second.push_back(Column{w[1], std::atoi(w[2].c_str())});
        }
    }
    if (tables.size() != 4)
        return false;
    // Text columns compare without case, as the catalogue's collation does; the foreign keys are
    // their indexes (sqlite3 checks none unless asked).
    std::ostringstream lite, dump;
    dump << "SET LIST ON;\n";
    for (const auto& [table, columns] : tables) {
        lite << "CREATE TABLE " << table << " (";
        dump << "SELECT 'INSERT INTO " << table << " VALUES (' ";
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            lite << (i ? ", " : "") << c.name
                 << (IsText(c.type) ? " TEXT COLLATE NOCASE" : c.type == 10 || c.type == 27 ? " REAL" : " INTEGER");
            dump << "|| " << (i ? "',' || " : "");
            if (IsText(c.type))
                dump << "COALESCE('''' || REPLACE(CAST(" << c.name
                     << " AS VARCHAR(1100)), '''', '''''') || '''', 'NULL') ";
            else
                dump << "COALESCE(CAST(" << c.name << " AS VARCHAR(40)), 'NULL') ";
        }
        lite << ");\n";
        dump << "|| ');' AS C FROM " << table << ";\n";
    }
    for (const Index& i : indexes) {
        lite << "CREATE " << (i.unique ? "UNIQUE " : "") << "INDEX " << i.name << " ON " << i.table << " (";
        for (size_t c = 0; c < i.columns.size(); ++c)
            lite << (c ? ", " : "") << i.columns[c];
        lite << ");\n";
    }
    const fs::path dumpFile = work / "lite-dump.sql";
    std::ofstream(dumpFile) << dump.str();
    rows = "BEGIN;\n";
    size_t n = 0;
    for (const std::string& insert : ListValues(Capture(isql + " -i '" + dumpFile.string() + "'"))) {
        if (insert.rfind("INSERT INTO ", 0) == 0) {
            // The last one has lost its semicolon to the capture's trim.
            rows += insert + (insert.back() == ';' ? "\n" : ";\n");
            ++n;
        }
    }
    rows += "COMMIT;\n";
    schema = lite.str();
    return n > 0;
}

struct Setup {
    std::string tool = MEDIADB_TOOL;
    fs::path tree = kRoot / "tree", home = kRoot / "home";
    fs::path db = home / "data/ORVEL/Common/Database/orvel.fdb", empty = kRoot / "empty.fdb", scanned = kRoot / "scanned.fdb";
    fs::path liteEmpty = kRoot / "empty.sqlite", lite = kRoot / "peer.sqlite";
    std::string firstScript, secondScript;
    int files = 0;
    bool ok = false, liteOk = false;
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
        // sqlite3's tables are made once, outside the timing; its rows are those of the first scan.
        std::string schema, rows;
        const std::string isql = Environment(home) + "isql-fb -q -ch UTF8 -user ORVEL '" + db.string() + "'";
        if (ok && LiteScripts(isql, kRoot, schema, rows)) {
            std::ofstream(kRoot / "lite-schema.sql") << schema;
            std::ofstream(kRoot / "lite-rows.sql") << rows;
            std::error_code ec;
            fs::remove(liteEmpty, ec);
            liteOk = Run("sqlite3 '" + liteEmpty.string() + "' < '" + (kRoot / "lite-schema.sql").string() + "'") == 0;
        }
    }
    void Restore(const fs::path& from) { fs::copy_file(from, db, fs::copy_options::overwrite_existing); }
};

Setup& S() {
    static Setup s;
    return s;
}

std::vector<double> g_firstOurs, g_firstPeer, g_secondOurs, g_secondPeer, g_lite;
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

// sqlite3 inserting the first scan's rows into its empty tables in one transaction.
void FirstRowsSqlite(benchmark::State& state) {
    if (!S().liteOk)
        return state.SkipWithError("the sqlite3 tables could not be made from the catalogue");
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(S().liteEmpty, S().lite, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = Run("sqlite3 '" + S().lite.string() + "' < '" + (kRoot / "lite-rows.sql").string() + "'");
        g_lite.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0)
            return state.SkipWithError("sqlite3 failed on the rows");
    }
    const std::string held = Capture("sqlite3 '" + S().lite.string() + "' 'SELECT COUNT(*) FROM T_Files'");
    if (std::atoi(held.c_str()) != S().files)
        state.SkipWithError(("sqlite3 holds " + held + " files").c_str());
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
    if (!g_lite.empty()) {
        const double lite = Median(g_firstOurs) / std::max(Median(g_lite), 1e-9);
        state.counters["first_scan_sqlite_ratio"] = lite;
        std::printf("the same rows by sqlite3 in one transaction: %.2f s: ratio %.2f (another engine, no aim)\n",
                    Median(g_lite), lite);
    }
    std::error_code ec;
    fs::remove_all(kRoot, ec);
}

BENCHMARK(FirstScanOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstScanIsql)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondScanOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondScanIsql)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRowsSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
