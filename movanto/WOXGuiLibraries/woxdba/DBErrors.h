// Failures of the media database: its own exception, the result codes, the retry state every
// operation carries through its loop, the database trace, and the dispatcher that maps an
// engine code to a repair or a result code.
#pragma once

#include "ibpp/ibpp.h"

#include <cstdint>
#include <string>

constexpr int DB_SELF_GENERATED_SQL_ERR = -99999;
constexpr uint16_t DB_RETRY_LIMIT = 20;
constexpr uint32_t DB_LOCK_BACKOFF_LIMIT_MS = 2000;

namespace dbresult {
constexpr int32_t General = static_cast<int32_t>(0x80000000u);
constexpr int32_t CreateFolder = static_cast<int32_t>(0x80000001u);
constexpr int32_t ServerStart = static_cast<int32_t>(0x80000003u);
constexpr int32_t OutOfMemory = static_cast<int32_t>(0x80000006u);
constexpr int32_t RegistryDenied = static_cast<int32_t>(0x80000009u);
constexpr int32_t AccessDenied = static_cast<int32_t>(0x8000000au);
constexpr int32_t BadValue = static_cast<int32_t>(0x8000000bu);
constexpr int32_t ServerTimeout = static_cast<int32_t>(0x8000000eu);
constexpr int32_t LockConflict = static_cast<int32_t>(0x80000011u);
constexpr int32_t Engine336330797 = static_cast<int32_t>(0x80000013u);
constexpr int32_t ServerUnavailable = static_cast<int32_t>(0x80000017u);
constexpr int32_t CollationMismatch = static_cast<int32_t>(0x80000022u);
constexpr int32_t NoCollation = static_cast<int32_t>(0x80000023u);
} // namespace dbresult

class CIBPPExtensionException : public IBPP::Exception {
public:
    CIBPPExtensionException(std::string origin, std::string message, int32_t code)
        : m_origin(std::move(origin)), m_message(std::move(message)), m_code(code) {}
    CIBPPExtensionException(const CIBPPExtensionException&) = default;
    const char* Origin() const noexcept override { return m_origin.c_str(); }
    const char* ErrorMessage() const noexcept override { return m_message.c_str(); }
    int SqlCode() const noexcept override { return DB_SELF_GENERATED_SQL_ERR; }
    int EngineCode() const noexcept override { return m_code; }

private:
    std::string m_origin, m_message;
    int32_t m_code;
};

// The out-of-memory error, naming the place it is raised at.
CIBPPExtensionException OutOfMemoryError(const char* file, int line);
#define WOXDB_OUT_OF_MEMORY() OutOfMemoryError(__FILE__, __LINE__)

// The time the back-off waits by; tests put a clock of their own in.
class DBClock {
public:
    virtual ~DBClock() = default;
    virtual uint32_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};
DBClock& CurrentDBClock();
// Null puts the system's clock back.
void SetDBClock(DBClock* clock);

class CDBRetryState {
public:
    enum : uint16_t {
        VerifyTried = 0x0002,
        CreateTried = 0x0004,
        FileRetried = 0x0008,
        ShutdownTried = 0x0010,
        DoublesTried = 0x0020,
        SwitchToTcp = 0x0040,
        ConstraintsTried = 0x0080,
        RightsTried = 0x0100,
        ReconnectTried = 0x0200,
        ResetTried = 0x0400,
    };
    uint16_t flags = 0;
    uint16_t retries = 0;
    uint16_t serverRestarts = 0;
    uint16_t delay = 1;
    uint32_t backoffStart = 0;
    int32_t result = 0;
    std::string text;

    // 1 after a wait, 0 once 2000 ms have passed since the first.
    int WaitForLock();
    void AppendException(const IBPP::Exception& e);
    // Counts a retry; false when the counter had already reached the limit.
    bool CountRetry();
    bool Tried(uint16_t flag) const { return (flags & flag) != 0; }
    // Marks a one-time repair; false when it had been marked before.
    bool Mark(uint16_t flag);
};

// The database trace: one file per process, lines written by level.
namespace dbtrace {
void SetLevel(int level);
int Level();
bool IsOpen();
// Opens the trace unless one is open; a file that cannot be opened silences it. False when
// one was open already.
bool Open(const char* path, bool append);
void Close();
// Written when a trace is open and the level is at least `level`.
void Line(int level, const std::string& text);
std::string Describe(const IBPP::Exception& e); // origin, " :\n", message
} // namespace dbtrace

// What the dispatcher repairs through; the connection implements it, tests fake it.
class IDBRepairs {
public:
    virtual ~IDBRepairs() = default;
    virtual std::string DatabasePath() = 0;
    virtual bool DatabaseFileExists() = 0;
    virtual std::string ServerName() = 0;
    virtual void SetServerName(const std::string& name) = 0;
    virtual bool TryCreateDatabase(CDBRetryState& state) = 0;
    virtual bool VerifySchemaAgain(CDBRetryState& state) = 0;
    virtual bool RepairConstraints(CDBRetryState& state) = 0;
    virtual bool CallUniqueVolumeProc(CDBRetryState& state) = 0;
    virtual bool RemoveDoublesFromTCatAssign(CDBRetryState& state) = 0;
    virtual bool RestartServer(CDBRetryState& state) = 0;
    virtual void ShutdownServer(CDBRetryState& state) = 0; // raises when it fails
    virtual bool RepairFolderRights(CDBRetryState& state) = 0;
    virtual std::string SecurityReport() = 0;
    virtual bool ResetAdministratorPassword(CDBRetryState& state) = 0;
    virtual IBPP::Database TakeDatabase() = 0;
    virtual std::string CollationClause() = 0; // may raise
};

// Switches the connection to "localhost" (and asks the map to follow); 0 when it already was.
int SwitchToTcpIp(CDBRetryState& state, IDBRepairs& repairs);

// 1: try the operation again; 0: give up, with the state's result code (negative) and text set.
int DispatchDBException(const IBPP::Exception& e, CDBRetryState& state, IDBRepairs& repairs);
