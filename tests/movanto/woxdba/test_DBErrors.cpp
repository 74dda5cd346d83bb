// The dispatcher from engine codes to repairs and result codes, over fake repairs and a clock
// that only advances when the back-off sleeps.
#include "DBErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Time here stands still between sleeps, so the time that has passed is exactly the sum of the
// recorded waits and no test really waits.
class FakeClock : public DBClock {
public:
    uint32_t now = 1000;
    std::vector<uint32_t> sleeps;
    uint32_t Ticks() override { return now; }
    // Adding ms to now keeps now - 1000 equal to the sum of sleeps: after waits of 1, 2 and 4 it
    // stands at 1007.
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
};

// The destructor body runs before the member clock is destroyed, so the global pointer is taken
// back while it still points to a live object. This also holds when an ASSERT leaves the test
// early.
struct ClockScope {
    FakeClock clock;
    ClockScope() { SetDBClock(&clock); }
    ~ClockScope() { SetDBClock(nullptr); }
};

// Each repair writes its name to calls and answers with a flag, so a test sees which repairs ran,
// in what order, and what the dispatcher makes of their outcome. "volume" succeeds and
// "constraints" fails whatever the flags say.
class FakeRepairs : public IDBRepairs {
public:
    bool fileExists = true, createWorks = false, verifyWorks = true, rightsWork = false, restartWorks = false;
    bool resetWorks = false, doublesWork = false;
    std::string server;
    std::vector<std::string> calls;
    std::string DatabasePath() override { return "/db/orvel.fdb"; }
    bool DatabaseFileExists() override { return fileExists; }
    std::string ServerName() override { return server; }
    void SetServerName(const std::string& name) override { server = name; }
    // The name is logged before Mark is asked, so a refused attempt shows in calls as well.
    // Success needs both a fresh mark and createWorks.
    bool TryCreateDatabase(CDBRetryState& s) override {
        calls.push_back("create");
        return s.Mark(CDBRetryState::CreateTried) && createWorks;
    }
    // The comma operator logs first and then yields the flag as the return value; the one-line
    // repairs below work the same way.
    bool VerifySchemaAgain(CDBRetryState&) override { return calls.push_back("verify"), verifyWorks; }
    bool RepairConstraints(CDBRetryState&) override { return calls.push_back("constraints"), false; }
    bool CallUniqueVolumeProc(CDBRetryState&) override { return calls.push_back("volume"), true; }
    bool RemoveDoublesFromTCatAssign(CDBRetryState&) override { return calls.push_back("doubles"), doublesWork; }
    bool RestartServer(CDBRetryState&) override { return calls.push_back("restart"), restartWorks; }
    void ShutdownServer(CDBRetryState&) override { calls.push_back("shutdown"); }
    bool RepairFolderRights(CDBRetryState&) override { return calls.push_back("rights"), rightsWork; }
    std::string SecurityReport() override { return "security report\n"; }
    bool ResetAdministratorPassword(CDBRetryState&) override { return calls.push_back("reset"), resetWorks; }
    IBPP::Database TakeDatabase() override { return calls.push_back("take"), nullptr; }
    std::string CollationClause() override { return " COLLATE X "; }
};

// The context and the SQL code -901 are the same for every exception made here, so rows differ
// only in engine code and message.
IBPP::SQLException Engine(int code, const std::string& message = "engine says no") {
    return IBPP::SQLException("Statement::Execute", message, -901, code);
}

// One row is one first failure. Rows that share a code, such as 335544347 with C_UNIQUEVOLUME and
// with C_OTHER, show that the message can decide between a repair and giving up.
TEST(DBDispatch, EngineCodesLeadToTheirRepairOrResult) {
    ClockScope scope;
    struct Case {
        int code;
        const char* message;
        // 1 asks the caller to run the operation again, 0 means giving up with state.result set.
        int answer;
        int32_t result; // after giving up
        std::vector<std::string> calls;
    } cases[] = {
        {335544321, "", 0, dbresult::General, {}},
        {335544430, "", 0, dbresult::OutOfMemory, {}},
        {336330797, "", 0, dbresult::Engine336330797, {}},
        {335544569, "", 1, 0, {"verify"}},
        {335544580, "", 1, 0, {"verify"}},
        {335544347, "violates C_UNIQUEVOLUME", 1, 0, {"volume"}},
        {335544347, "violates C_OTHER", 0, dbresult::General, {}},
        {335544652, "C_RefVolumeID=(SELECT x", 1, 0, {"volume"}},
        {335544349, "duplicate in UK_OTHER", 0, dbresult::General, {}},
        {335544349, "duplicate in UK_TCATASSIGN", 1, 0, {"doubles", "shutdown"}},
        {335544375, "", 0, dbresult::ServerUnavailable, {"restart"}},
        {335544721, "", 0, dbresult::ServerUnavailable, {"restart"}},
        {335544472, "", 0, dbresult::General, {"reset"}},
        {336330817, "", 0, dbresult::General, {"rights"}},
        {335544741, "", 1, 0, {"take"}},
        {335544334, "", 0, dbresult::General, {"constraints"}},
        {999, "", 0, dbresult::General, {}},
    };
    for (const Case& c : cases) {
        // Repairs and state are new for each row; a shared state would carry the marks of one-time
        // repairs into the next row.
        FakeRepairs repairs;
        CDBRetryState state;
        const std::string message = *c.message ? c.message : "engine says no";
        EXPECT_EQ(DispatchDBException(Engine(c.code, message), state, repairs), c.answer) << c.code << c.message;
        EXPECT_EQ(repairs.calls, c.calls) << c.code << c.message;
        if (c.answer == 0) {
            EXPECT_EQ(state.result, c.result) << c.code;
            // The separator follows the message without a line break: the default text must give
            // "engine says no--------------------------------".
            EXPECT_NE(state.text.find("Statement::Execute :\n" + message + "--------------------------------\n"),
                      std::string::npos);
        }
    }
}

// The result code given to the exception's constructor has to arrive in state.result unchanged,
// with no repair called.
TEST(DBDispatch, OwnExceptionsPassThroughUnrepaired) {
    FakeRepairs repairs;
    CDBRetryState state;
    CIBPPExtensionException own("CDBAccessMap::GetCollation_intern", "codepages", dbresult::CollationMismatch);
    EXPECT_EQ(DispatchDBException(own, state, repairs), 0);
    EXPECT_EQ(state.result, dbresult::CollationMismatch);
    EXPECT_TRUE(repairs.calls.empty());
}

TEST(DBDispatch, LockConflictBacksOffUntilTwoSeconds) {
    ClockScope scope;
    FakeRepairs repairs;
    CDBRetryState state;
    int rounds = 0;
    // The same state goes into every round, since the back-off has to remember how far it has got.
    // The loop ends at the first answer other than 1.
    while (DispatchDBException(Engine(335544345), state, repairs) == 1)
        ++rounds;
    EXPECT_EQ(state.result, dbresult::LockConflict);
    // ASSERT, because the next three lines index the vector and would read past its end if there
    // were fewer waits.
    ASSERT_GE(scope.clock.sleeps.size(), 3u);
    EXPECT_EQ(scope.clock.sleeps[0], 1u);
    EXPECT_EQ(scope.clock.sleeps[1], 2u);
    EXPECT_EQ(scope.clock.sleeps[2], 4u);
    // Each answer of 1 comes with one wait, and the final refusal adds none.
    EXPECT_EQ(rounds, static_cast<int>(scope.clock.sleeps.size()));
    EXPECT_GT(scope.clock.now - 1000, DB_LOCK_BACKOFF_LIMIT_MS);
}

// One state runs through all three dispatches, so each answer depends on what the earlier ones
// marked. createWorks and rightsWork stay false, which drives the sequence on to its end.
TEST(DBDispatch, FileAccessRetriesOnceThenCreatesThenSwitchesToTcp) {
    FakeRepairs repairs;
    CDBRetryState state;
    EXPECT_EQ(DispatchDBException(Engine(335544344), state, repairs), 1);
    EXPECT_TRUE(repairs.calls.empty()); // the plain retry
    EXPECT_EQ(DispatchDBException(Engine(335544344), state, repairs), 1);
    EXPECT_EQ(repairs.calls, std::vector<std::string>{"create"});
    // The fake's failed creation leads to a change of server, and the answer is still 1 because
    // the new route has not been tried.
    EXPECT_EQ(repairs.server, "localhost");
    EXPECT_TRUE(state.Tried(CDBRetryState::SwitchToTcp));
    // The fake's TryCreateDatabase marks CreateTried, so finding it unset shows that the
    // dispatcher cleared it with the switch.
    EXPECT_FALSE(state.Tried(CDBRetryState::CreateTried)); // may be tried again over TCP/IP
    EXPECT_NE(state.text.find("- Could not access: \"/db/orvel.fdb\" - going to create DB file"), std::string::npos);
    // Over TCP/IP: create once more, then the folder rights, then give up.
    EXPECT_EQ(DispatchDBException(Engine(335544373), state, repairs), 0);
    EXPECT_EQ(repairs.calls, (std::vector<std::string>{"create", "create", "rights"}));
    EXPECT_EQ(state.result, dbresult::General);
}

// verifyWorks stays true, so the second refusal comes from the state and not from a failing
// repair. The marks are separate: 335544741 still gets its turn after 335544569 has used up its
// own.
TEST(DBDispatch, OneTimeRepairsRunOncePerOperation) {
    FakeRepairs repairs;
    CDBRetryState state;
    EXPECT_EQ(DispatchDBException(Engine(335544569), state, repairs), 1);
    EXPECT_EQ(DispatchDBException(Engine(335544569), state, repairs), 0);
    EXPECT_EQ(DispatchDBException(Engine(335544741), state, repairs), 1);
    EXPECT_EQ(DispatchDBException(Engine(335544741), state, repairs), 0);
    EXPECT_EQ(repairs.calls, (std::vector<std::string>{"verify", "take"}));
}

// Calls 1 to 20 return true and the next returns false, which ends the loop with counted at 20.
TEST(DBDispatch, RetryCounterStopsAtTwenty) {
    CDBRetryState state;
    int counted = 0;
    while (state.CountRetry())
        ++counted;
    EXPECT_EQ(counted, 20);
}

} // namespace
