/*
 * Turns a database exception into a decision to try again or give up. DispatchDBException finds
 * the engine code in kActions and runs one handler, which repairs through IDBRepairs and notes its
 * progress in CDBRetryState. The one-time flags and the lock back-off live in that state, so one
 * state must be carried through all attempts of an operation. Handlers may dispatch again when a
 * repair itself raises. The clock and the trace serve the whole process and are shared by its
 * threads.
 */
#include "DBErrors.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

CIBPPExtensionException OutOfMemoryError(const char* file, int line) {
    return CIBPPExtensionException(std::string(file) + " line " + std::to_string(line),
                                   "Unable to allocate memory from operating system", dbresult::OutOfMemory);
}

// ---------------------------------------------------------------------------------------------
namespace {

class SystemClock : public DBClock {
public:
    uint32_t Ticks() override {
        using namespace std::chrono;
        // The cut to 32 bits wraps after about 49.7 days, so tick values may only be compared by
        // unsigned subtraction.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_systemClock;
std::atomic<DBClock*> g_clock{&g_systemClock};

} // namespace

DBClock& CurrentDBClock() {
    return *g_clock.load();
}

// The clock is not owned: it must outlive every wait that may still be using it.
void SetDBClock(DBClock* clock) {
    g_clock.store(clock ? clock : &g_systemClock);
}

// The result is set before anything else, so giving up leaves LockConflict behind. If the attempts
// between take no time, the waits are 1, 2, 4 up to 1024 ms; the twelfth call finds 2047 ms
// elapsed, which is over 2000, and returns 0.
int CDBRetryState::WaitForLock() {
    result = dbresult::LockConflict;
    DBClock& clock = CurrentDBClock();
    const uint32_t now = clock.Ticks();
    // Unsigned subtraction stays right when the ticks wrap: a start of 0xFFFFFF00 and a now of
    // 0x100 give 512 ms. The limit is tested before sleeping, so the last wait may run past it.
    if (backoffStart != 0 && now - backoffStart > DB_LOCK_BACKOFF_LIMIT_MS)
        return 0;
    // Zero means that no back-off has begun, so a tick count of 0 is stored as 1.
    if (backoffStart == 0)
        backoffStart = now ? now : 1;
    clock.Sleep(delay);
    // Doubling stops at 0x8000; once more would give 0x10000, which becomes 0 in 16 bits and would
    // end the waiting between attempts.
    delay = static_cast<uint16_t>(delay < 0x8000 ? delay * 2 : delay);
    return 1;
}

void CDBRetryState::AppendException(const IBPP::Exception& e) {
    text += dbtrace::Describe(e);
    text += "--------------------------------\n";
}

bool CDBRetryState::CountRetry() {
    if (retries >= DB_RETRY_LIMIT)
        return false;
    ++retries;
    return true;
}

bool CDBRetryState::Mark(uint16_t flag) {
    // The flag is set before the repair runs, so a repair that fails is not tried a second time
    // with the same state.
    if (flags & flag)
        return false;
    flags = static_cast<uint16_t>(flags | flag);
    return true;
}

// ---------------------------------------------------------------------------------------------
namespace dbtrace {
namespace {
std::mutex g_lock;
std::FILE* g_file = nullptr;
// Kept apart from g_file because an empty path or a failed fopen still counts as open: lines are
// dropped and a second Open is refused until Close.
bool g_open = false; // a trace exists, perhaps silenced
std::atomic<int> g_level{-1};
} // namespace

void SetLevel(int level) {
    g_level = level;
}

int Level() {
    return g_level;
}

bool IsOpen() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_open;
}

bool Open(const char* path, bool append) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_open)
        return false;
    g_open = true;
    g_file = path && *path ? std::fopen(path, append ? "a" : "w") : nullptr;
    return true;
}

void Close() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_file)
        std::fclose(g_file);
    g_file = nullptr;
    g_open = false;
}

void Line(int level, const std::string& text) {
    // Tested before the lock is taken, so lines that are filtered out cost no waiting. At the
    // initial level of -1 even a line of level 0 is dropped.
    if (g_level < level)
        return;
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_file)
        return;
    std::fputs(text.c_str(), g_file);
    std::fputc('\n', g_file);
    std::fflush(g_file);
}

std::string Describe(const IBPP::Exception& e) {
    return std::string(e.Origin()) + " :\n" + e.ErrorMessage();
}

} // namespace dbtrace

// ---------------------------------------------------------------------------------------------
namespace {

struct Dispatch {
    const IBPP::Exception& e;
    CDBRetryState& state;
    IDBRepairs& repairs;
    std::string Message() const { return e.ErrorMessage(); }
    void Append() { state.text += dbtrace::Describe(e) + "\n"; }
};

// Shared by all operations: exchange lets a single caller see false, so later bug checks are not
// traced through here, even if the first line was filtered out.
std::atomic<bool> g_bugCheckLogged{false};

int TcpSwitch(Dispatch& d) {
    return SwitchToTcpIp(d.state, d.repairs);
}

// Reached from the table and from the file access and password handlers; the shared flag limits
// them to one attempt together.
int RepairRights(Dispatch& d) {
    if (!d.state.Mark(CDBRetryState::RightsTried))
        return 0;
    return d.repairs.RepairFolderRights(d.state) ? 1 : 0;
}

// An exception raised by the shutdown is dispatched in its own right and its verdict becomes this
// one's. The recursion ends because ShutdownTried is already marked when it gets here again.
int Shutdown(Dispatch& d) {
    if (!d.state.Mark(CDBRetryState::ShutdownTried))
        return 0;
    try {
        d.repairs.ShutdownServer(d.state);
        return 1;
    } catch (const IBPP::Exception& inner) {
        return DispatchDBException(inner, d.state, d.repairs);
    }
}

int ActNone(Dispatch&) {
    return 0;
}

int ActBugCheck(Dispatch& d) {
    if (!g_bugCheckLogged.exchange(true))
        dbtrace::Line(2, d.Message());
    return 0;
}

// Only a first, successful constraint repair asks for a retry. Otherwise the collation is added to
// the text as a diagnosis, and a failure to read it is caught so that the original error is still
// the one reported.
int ActConvert(Dispatch& d) {
    if (d.state.Mark(CDBRetryState::ConstraintsTried) && d.repairs.RepairConstraints(d.state))
        return 1;
    try {
        d.state.text += "-----------------\nCollation used for paths: " + d.repairs.CollationClause() +
                        "-----------------\n";
    } catch (const IBPP::Exception& inner) {
        d.state.text += "!!! Could not get collation !!!\n" + dbtrace::Describe(inner) + "\n";
        dbtrace::Line(2, dbtrace::Describe(inner));
    }
    return 0;
}

// Goes from the mildest step to the strongest: a plain retry, creating the database, TCP/IP,
// folder rights. FileRetried is marked only when the file exists, so a file created here still has
// its plain retry left.
int ActFileAccess(Dispatch& d) {
    if (d.repairs.DatabaseFileExists() && d.state.Mark(CDBRetryState::FileRetried))
        return 1;
    d.state.text += "- Could not access: \"" + d.repairs.DatabasePath() + "\" - going to create DB file\n\n";
    d.Append();
    if (d.repairs.TryCreateDatabase(d.state))
        return 1;
    d.state.text += "- Creating DB failed: going to switch to TCP/IP connect\n\n";
    if (TcpSwitch(d))
        return 1;
    d.state.text += "- till on TCP/IP : going to check rights on DB dir\n\n";
    return RepairRights(d);
}

int ActLock(Dispatch& d) {
    switch (d.e.EngineCode()) {
    case 335544345: dbtrace::Line(3, "isc_lock_conflict"); break;
    case 335544475: dbtrace::Line(3, "isc_relation_lock"); break;
    default: dbtrace::Line(3, "isc_record_lock"); break;
    }
    return d.state.WaitForLock();
}

int ActNotValid(Dispatch& d) {
    if (d.Message().find("C_UNIQUEVOLUME") == std::string::npos)
        return 0;
    return d.repairs.CallUniqueVolumeProc(d.state) ? 1 : 0;
}

// Violations of other keys return 0 and are reported to the caller. For this key, a second
// occurrence or a failed clean-up leads on to the server shutdown.
int ActNoDup(Dispatch& d) {
    if (d.Message().find("UK_TCATASSIGN") == std::string::npos)
        return 0;
    if (d.state.Mark(CDBRetryState::DoublesTried) && d.repairs.RemoveDoublesFromTCatAssign(d.state))
        return 1;
    d.state.text += "- Remove doubles not succeeded: Going to shutdown server !!!\n\n";
    d.Append();
    return Shutdown(d);
}

// Waits as for a lock conflict and shuts the server down only when the back-off has run out.
int ActNoMetaUpdate(Dispatch& d) {
    if (d.state.WaitForLock())
        return 1;
    d.state.text += "- Timed out: Going to shutdown DB server!!!\n\n";
    d.Append();
    dbtrace::Line(2, d.Message());
    return Shutdown(d);
}

int ActUnavailable(Dispatch& d) {
    dbtrace::Line(4, "CDBAccess::HandleException_intern() - " + dbtrace::Describe(d.e));
    if (d.repairs.RestartServer(d.state))
        return 1;
    // A negative code already in the state is more specific and is kept.
    if (d.state.result >= 0)
        d.state.result = dbresult::ServerUnavailable;
    return 0;
}

int ActOutOfMemory(Dispatch& d) {
    d.state.result = dbresult::OutOfMemory;
    return 0;
}

int ActLogin(Dispatch& d) {
    return d.repairs.ResetAdministratorPassword(d.state) ? 1 : 0;
}

int ActOwnException(Dispatch& d) {
    dbtrace::Line(4, "self defined exception :\n" + dbtrace::Describe(d.e));
    return 0;
}

int ActVerify(Dispatch& d) {
    if (!d.state.Mark(CDBRetryState::VerifyTried))
        return 0;
    return d.repairs.VerifySchemaAgain(d.state) ? 1 : 0;
}

int ActSingleSelect(Dispatch& d) {
    if (d.Message().find("C_RefVolumeID=(SELECT") == std::string::npos)
        return 0;
    return d.repairs.CallUniqueVolumeProc(d.state) ? 1 : 0;
}

int ActPasswordAttach(Dispatch& d) {
    if (TcpSwitch(d))
        return 1;
    d.state.text += "- Still on TCP/IP: Going to check rights on DB dir\n\n";
    d.Append();
    if (RepairRights(d))
        return 1;
    d.state.text += d.repairs.SecurityReport();
    return 0;
}

// A failure while letting go of the old connection is dispatched too, and the loop goes round only
// if that was repaired. CountRetry bounds it, and a nested lost connection ends at the flag.
int ActLostConnection(Dispatch& d) {
    if (!d.state.Mark(CDBRetryState::ReconnectTried))
        return 0;
    for (;;) {
        try {
            IBPP::Database db = d.repairs.TakeDatabase();
            db.reset();
            return 1;
        } catch (const IBPP::Exception& inner) {
            if (!DispatchDBException(inner, d.state, d.repairs)) {
                dbtrace::Line(2, "Lost connection. Cold not close old connection ! " + dbtrace::Describe(inner));
                return 0;
            }
            if (!d.state.CountRetry())
                return 0;
        }
    }
}

int ActEngine336330797(Dispatch& d) {
    d.state.result = dbresult::Engine336330797;
    return 0;
}

struct Action {
    int code;
    int (*act)(Dispatch&);
};

// One row for each engine code. The search runs to the end of the table, so if a code were entered
// twice the later row would win.
const Action kActions[] = {
    {335544321, ActNone},           {335544333, ActBugCheck},       {335544334, ActConvert},
    {335544344, ActFileAccess},     {335544373, ActFileAccess},     {335544345, ActLock},
    {335544475, ActLock},           {335544476, ActLock},           {335544347, ActNotValid},
    {335544349, ActNoDup},          {335544351, ActNoMetaUpdate},   {335544375, ActUnavailable},
    {335544721, ActUnavailable},    {335544792, ActUnavailable},    {335544430, ActOutOfMemory},
    {335544472, ActLogin},          {335544517, ActOwnException},   {335544569, ActVerify},
    {335544580, ActVerify},         {335544652, ActSingleSelect},   {335544653, ActPasswordAttach},
    {335544741, ActLostConnection}, {336330797, ActEngine336330797}, {336330817, RepairRights},
};

} // namespace

// Returns 1 only when the name really changes, so it cannot cause endless retries. CreateTried is
// cleared because creating the database may be attempted again over the new connection.
int SwitchToTcpIp(CDBRetryState& state, IDBRepairs& repairs) {
    if (repairs.ServerName() == "localhost")
        return 0;
    repairs.SetServerName("localhost");
    state.flags = static_cast<uint16_t>((state.flags & ~CDBRetryState::CreateTried) | CDBRetryState::SwitchToTcp);
    return 1;
}

int DispatchDBException(const IBPP::Exception& e, CDBRetryState& state, IDBRepairs& repairs) {
    dbtrace::Line(4, "CDBAccess::HandleException - Goint to Handle\n" + dbtrace::Describe(e));
    // These exceptions carry a result code as their engine code, so it goes straight into the
    // state and the table is not searched.
    if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR) {
        if (auto* own = dynamic_cast<const CIBPPExtensionException*>(&e))
            state.result = own->EngineCode();
        else
            dbtrace::Line(2, "CDBAccess::HandleException exception with SQL code DB_SELF_GENERATED_SQL_ERR couldn't "
                             "be casted to CIBPPExtensionException" + dbtrace::Describe(e));
    } else {
        Dispatch d{e, state, repairs};
        const Action* found = nullptr;
        for (const Action& a : kActions)
            if (a.code == e.EngineCode())
                found = &a;
        if (!found)
            dbtrace::Line(2, "CDBAccess::Could not handle exception :\n\n" + dbtrace::Describe(e));
        else if (found->act(d) == 1)
            return 1;
    }
    state.AppendException(e);
    // A code set by a handler survives, such as LockConflict after the back-off; only a result
    // that is not negative becomes General.
    if (state.result >= 0)
        state.result = dbresult::General;
    dbtrace::Line(2, "CDBAccess::Could not handle exception :\n" + dbtrace::Describe(e));
    return 0;
}
