// One thread's connection to the media database, the public log-in, and the registry access of
// the database's settings.
#pragma once

#include "DBErrors.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace woxdba {
// The key of the database's settings.
constexpr const char* kConfigKey = "Software\\Orvel\\Common\\Database\\Config";
// The database user.
constexpr const char* kDatabaseUser = "orvel";
// The character set connections speak: the program's texts are UTF-8. A new database stores
// the "Charset" setting.
constexpr const char* kConnectionCharset = "UTF8";
} // namespace woxdba

class CDBAccess : public IDBRepairs {
public:
    CDBAccess();
    ~CDBAccess() override;
    CDBAccess(const CDBAccess&) = delete;
    CDBAccess& operator=(const CDBAccess&) = delete;

    // Sets the trace level, opens the trace file unless one is open, connects the calling thread.
    // 0 or the failure's result code.
    static int32_t Login(int traceLevel, const char* traceFile, int append);

    IBPP::Database GetDatabase();
    bool HasDatabase() const { return m_db != nullptr; }
    void Connect(const std::string& path, const std::string& server, const std::string& password);
    void DropDatabase();
    int CreateDatabase(CDBRetryState& state);
    int16_t GetUserID();
    // Looks the calling user up in the transaction given (reading only); true when the user is
    // known, whose id GetUserID then answers without asking again.
    bool FindKnownUser(IBPP::Transaction& tr);
    int HandleException(const IBPP::Exception& e, CDBRetryState& state);
    void SetLastErrorText(const CDBRetryState& state) { m_lastError = state.text; }
    const std::string& LastErrorText() const { return m_lastError; }
    std::string CharacterSet();

    static int32_t RegQueryValueDB(const char* name, void* data, DWORD* size, const char* keyText, HKEY root);
    static int32_t RegSetValueDB(const char* name, DWORD type, const void* data, DWORD size, HKEY root);
    static int32_t RegDeleteValueDB(const char* name, HKEY root);

    // Repairs the dispatcher reaches through the connection.
    std::string DatabasePath() override { return m_path; }
    bool DatabaseFileExists() override;
    std::string ServerName() override { return m_server; }
    void SetServerName(const std::string& name) override { m_server = name; }
    bool TryCreateDatabase(CDBRetryState& state) override { return CreateDatabase(state) == 1; }
    bool VerifySchemaAgain(CDBRetryState& state) override;
    bool RepairConstraints(CDBRetryState& state) override;
    bool CallUniqueVolumeProc(CDBRetryState& state) override;
    bool RemoveDoublesFromTCatAssign(CDBRetryState& state) override;
    bool RestartServer(CDBRetryState& state) override;
    void ShutdownServer(CDBRetryState& state) override;
    bool RepairFolderRights(CDBRetryState& state) override;
    std::string SecurityReport() override;
    bool ResetAdministratorPassword(CDBRetryState& state) override;
    IBPP::Database TakeDatabase() override;
    std::string CollationClause() override;

private:
    int16_t GetUserID_local(bool first);
    template <class Work>
    bool Repair(CDBRetryState& state, const char* what, Work work);

    IBPP::Database m_db;
    std::string m_password;
    std::string m_server;
    std::string m_lastError;
    bool m_userIdUnknown = true;
    int16_t m_userId = 0;
    std::string m_charset;
    std::string m_path;
};

// The calling thread's connection's dispatcher; 0 when the thread has none.
int HandleDBException(const IBPP::Exception& e, CDBRetryState& state);
