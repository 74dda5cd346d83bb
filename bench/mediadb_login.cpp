// The media database's log-in beside Firebird's own isql-fb doing the same work: the first log-in
// on an empty folder (database, schema) beside isql-fb running the statements of that log-in's
// trace as a script, and the log-in on a current database beside isql-fb running the nine listings
// the verification reads. Both sides are whole processes on the same engine root. Beside them, a
// second thread's connection in a process already logged in (the road every worker thread takes)
// beside isql-fb's connect with its engine already running: each CONNECT of a script past its
// first, on the same database.
#include "DBAccess.h"
#include "DBAccessMap.h"
#include "MediadbBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Made when the benchmark starts, not in its own connecting process.
const fs::path& Root() {
    static const fs::path root = mediadb_bench::TempRoot("mediadb-bench");
    return root;
}

// The environment of a home; the engine root is the home's own unless another is given.
std::string Environment(const fs::path& home, const fs::path& engineHome = {}) {
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    return "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
           (home / "config").string() + "' MOVANTO_SHARED_DIR='" + (home / "shared").string() + "' FIREBIRD='" +
           ((engineHome.empty() ? home : engineHome) / "data/ORVEL/Common/Firebird").string() + "' ";
}

int Run(const std::string& command) {
    const bool verbose = std::getenv("MEDIADB_BENCH_VERBOSE") != nullptr;
    const int rc = std::system((command + (verbose ? " >/dev/null" : " >/dev/null 2>&1")).c_str());
    if (rc != 0 && verbose)
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
    return rc;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The statements of a level-4 trace: each after its writer's prefix, bodies over several lines.
std::vector<std::string> TracedStatements(const std::string& trace) {
    static const std::regex start(
        R"(^(CCollation::Create|CTable::Create executes|CVTableCatAssignCount::Create|CGenerator::Create|CDBException::Create|CUserDefinedFunction::Create|CStoredProcedure::Create|Execute_intern|WriteVersionMark|CConstraint::Create|CIndex::Create): (.*)$)");
    std::vector<std::string> out;
    std::istringstream lines(trace);
    std::string line;
    bool inBody = false, newTable = false;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (newTable) {
            out.push_back(line);
            newTable = false;
            continue;
        }
        if (line == "CTable::CreateNewTable:") {
            newTable = true;
            inBody = false;
            continue;
        }
        if (std::regex_match(line, m, start)) {
            out.push_back(m[2]);
            inBody = true;
            continue;
        }
        if (inBody && !line.empty() && (line[0] == ' ' || line.rfind("BEGIN", 0) == 0 || line.rfind("END", 0) == 0 ||
                                        line.rfind("DECLARE", 0) == 0 || line.rfind("AS", 0) == 0)) {
            out.back() += "\n" + line;
            continue;
        }
        inBody = false;
    }
    return out;
}

struct Setup {
    std::string tool = MEDIADB_TOOL;
    std::string script; // the first log-in's work for isql-fb, the database path left to fill in
    fs::path current;   // a home whose database is current
    std::string currentDb;
    std::string listings;
    bool ok = false;
    Setup() {
        const fs::path home = Root() / "traced";
        const fs::path trace = Root() / "trace.txt";
        if (Run(Environment(home) + tool + " login --trace 4 '" + trace.string() + "'") != 0)
            return;
        std::string body = "SET TERM ^ ;\n";
        for (const std::string& s : TracedStatements(Slurp(trace))) {
            std::string statement = s;
            while (!statement.empty() && (statement.back() == ';' || statement.back() == ' '))
                statement.pop_back();
            body += statement + "^\n";
        }
        script = body + "COMMIT^\n";
        current = home;
        currentDb = (home / "data/ORVEL/Common/Database/orvel.fdb").string();
        listings = "SELECT RDB$COLLATION_NAME FROM RDB$COLLATIONS;\n"
                   "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS;\n"
                   "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL;\n"
                   "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS;\n"
                   "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS;\n"
                   "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS;\n"
                   "SELECT RDB$PROCEDURE_NAME, CAST(RDB$DESCRIPTION AS VARCHAR(400)) FROM RDB$PROCEDURES;\n"
                   "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS;\n"
                   "SELECT RDB$TRIGGER_NAME, CAST(RDB$DESCRIPTION AS VARCHAR(400)), RDB$TRIGGER_INACTIVE FROM "
                   "RDB$TRIGGERS;\n";
        ok = !script.empty();
    }
};

Setup& S() {
    static Setup s;
    return s;
}

int g_round = 0;
bool g_firstPeerFailed = false, g_currentPeerFailed = false, g_connectPeerFailed = false;

std::vector<double> g_firstOurs, g_firstPeer, g_currentOurs, g_currentPeer, g_currentLibrary, g_connectOurs,
    g_connectPeer;
std::string g_self;

// How many connections each side makes per run.
constexpr int kConnects = 20;

// The connecting process: logs in on its main thread, then prints the wall time in seconds of
// each of `rounds` threads that connect and log out again while the main thread stays connected.
int ConnectingChild(int rounds) {
    if (CDBAccess::Login(0, nullptr, 0) != 0)
        return 1;
    bool failed = false;
    for (int i = 0; i < rounds && !failed; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::thread worker([&failed] {
            if (CDBAccess::Login(0, nullptr, 0) != 0 || WOXDBLogout() != 0)
                failed = true;
        });
        worker.join();
        std::printf("%.9f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    WOXDBLogout();
    return failed ? 1 : 0;
}

void FirstLoginOurs(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    Timed(state, g_firstOurs, [] {
        const fs::path home = Root() / ("ours" + std::to_string(g_round++));
        Run(Environment(home) + S().tool + " login");
    });
}

void FirstLoginIsql(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    Timed(state, g_firstPeer, [] {
        const fs::path home = Root() / ("peer" + std::to_string(g_round++));
        // The same engine root as the program's (made by a log-in beforehand, not timed).
        const std::string env = Environment(home, S().current);
        const fs::path db = home / "peer.fdb";
        const fs::path script = home / "script.sql";
        std::ofstream(script) << "SET TERM ^ ;\nCREATE DATABASE '" << db.string()
                              << "' USER 'ORVEL' PAGE_SIZE 4096 DEFAULT CHARACTER SET WIN1252^\nSET TERM ; ^\n"
                              << S().script;
        if (Run(env + "isql-fb -q -ch UTF8 -b -i '" + script.string() + "'") != 0)
            g_firstPeerFailed = true;
    });
    if (g_firstPeerFailed)
        state.SkipWithError("isql-fb failed on the traced statements");
}

void CurrentLoginOurs(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    Timed(state, g_currentOurs, [] { Run(Environment(S().current) + S().tool + " login"); });
}

// The same log-in in a process that links the database library alone (this benchmark's own
// connecting process with no further threads): the tool's start-up less its media-tag readers.
void CurrentLoginLibraryAlone(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    Timed(state, g_currentLibrary, [] { Run(Environment(S().current) + "'" + g_self + "' --child 0"); });
}

void CurrentLoginIsql(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    const fs::path script = Root() / "listings.sql";
    std::ofstream(script) << S().listings;
    Timed(state, g_currentPeer, [&] {
        if (Run(Environment(S().current) + "isql-fb -q -ch UTF8 -b -user ORVEL '" + S().currentDb + "' -i '" +
                script.string() + "'") != 0)
            g_currentPeerFailed = true;
    });
    if (g_currentPeerFailed)
        state.SkipWithError("isql-fb failed on the listings");
}

void SecondThreadConnectOurs(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    for (auto _ : state) {
        std::istringstream times(mediadb_bench::Capture(Environment(S().current) + "'" + g_self + "' --child " +
                                                        std::to_string(kConnects)));
        double t = 0;
        int n = 0;
        while (times >> t && ++n)
            g_connectOurs.push_back(t);
        if (n != kConnects)
            return state.SkipWithError("a thread could not connect");
    }
}

void SecondConnectIsql(benchmark::State& state) {
    if (!S().ok)
        return state.SkipWithError("movanto-mediadb could not log in");
    // One script connects once, the other once and then kConnects times again; the difference
    // is isql-fb's connects with its process, client and engine already up.
    const fs::path once = Root() / "connect-once.sql", again = Root() / "connect-again.sql";
    const std::string select = "SELECT 1 FROM RDB$DATABASE;\n";
    std::ofstream(once) << select;
    std::ofstream many(again);
    for (int i = 0; i < kConnects; ++i)
        many << "CONNECT '" << S().currentDb << "' USER 'ORVEL';\n";
    many << select;
    many.close();
    const std::string isql = Environment(S().current) + "isql-fb -q -ch UTF8 -b -user ORVEL '" + S().currentDb + "' -i ";
    const auto seconds = [&](const fs::path& script) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Run(isql + "'" + script.string() + "'") != 0)
            g_connectPeerFailed = true;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        const double single = seconds(once);
        g_connectPeer.push_back((seconds(again) - single) / kConnects);
    }
    if (g_connectPeerFailed)
        state.SkipWithError("isql-fb failed to connect");
}

void Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    state.counters["first_login_ratio"] = Median(g_firstOurs) / std::max(Median(g_firstPeer), 1e-9);
    state.counters["current_login_ratio"] = Median(g_currentOurs) / std::max(Median(g_currentPeer), 1e-9);
    std::printf("first login %.1f ms, isql-fb %.1f ms: ratio %.2f (aim: within 1.5)\n", Median(g_firstOurs) * 1e3,
                Median(g_firstPeer) * 1e3, state.counters["first_login_ratio"].value);
    std::printf("current login %.1f ms, isql-fb listings %.1f ms: ratio %.2f (aim: within 2)\n",
                Median(g_currentOurs) * 1e3, Median(g_currentPeer) * 1e3, state.counters["current_login_ratio"].value);
    std::printf("  the same log-in in a process of the database library alone %.1f ms: ratio %.2f\n",
                Median(g_currentLibrary) * 1e3, Median(g_currentLibrary) / std::max(Median(g_currentPeer), 1e-9));
    std::printf(
        "current database through movanto-mediadb / the library alone (%.1f ms beside %.1f ms): %.2fx (goal "
        "2x)\n",
        Median(g_currentOurs) * 1e3, Median(g_currentLibrary) * 1e3,
        Median(g_currentOurs) / std::max(Median(g_currentLibrary), 1e-9));
    state.counters["second_thread_ratio"] = Median(g_connectOurs) / std::max(Median(g_connectPeer), 1e-9);
    std::printf("second thread's connection %.2f ms, isql-fb connect %.2f ms: ratio %.2f (aim: within 1.5)\n",
                Median(g_connectOurs) * 1e3, Median(g_connectPeer) * 1e3,
                state.counters["second_thread_ratio"].value);
    std::error_code ec;
    fs::remove_all(Root(), ec);
}

BENCHMARK(FirstLoginOurs)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstLoginIsql)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(CurrentLoginOurs)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(CurrentLoginLibraryAlone)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(CurrentLoginIsql)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondThreadConnectOurs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondConnectIsql)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratios)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return ConnectingChild(std::atoi(argv[2]));
    g_self = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
