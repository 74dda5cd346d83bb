#include "DBAccess.h"

#include "DBAccessMap.h"
#include "Credentials.h"
#include "Schema.h"
#include "ServerControl.h"

#include <ctime>
#include <sys/stat.h>

// The process's locale is left as it is: a connection is made on whichever thread first needs
// one, and changing the locale there would change it under every other thread (the windows' titles
// among them). The library's comparisons are of UTF-8 texts and ASCII names and need none.
CDBAccess::CDBAccess() = default;

CDBAccess::~CDBAccess() {
    if (m_db) {
        try {
            m_db->Disconnect();
        } catch (const IBPP::Exception& e) {
            m_lastError = dbtrace::Describe(e);
            dbtrace::Line(2, "CDBAccess::~CDBAccess() execption! " + dbtrace::Describe(e));
        }
    }
    m_db.reset();
}

int32_t CDBAccess::Login(int traceLevel, const char* traceFile, int append) {
    dbtrace::SetLevel(traceLevel);
    if (!dbtrace::Open(traceFile, append != 0))
        dbtrace::Line(3, "CDBAccess::Login tracefile already exists");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    dbtrace::Line(4, "\n************************************************\nCDBAccess::Login\nDate: " +
                         std::to_string(local.tm_year + 1900) + "/" + std::to_string(local.tm_mon + 1) + "/" +
                         std::to_string(local.tm_mday) + " " + std::to_string(local.tm_hour) + ":" +
                         std::to_string(local.tm_min));
    CDBRetryState state;
    for (;;) {
        try {
            CDBAccessMap::Instance().GetDBAccessPtr();
            return 0;
        } catch (const IBPP::Exception& e) {
            CDBAccess* access = CDBAccessMap::Instance().FindOrCreateAccess();
            if (!access)
                return state.result < 0 ? state.result : dbresult::General;
            if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR) {
                // The map's own give-up: its text and code are the answer.
                access->HandleException(e, state);
                access->m_lastError = e.ErrorMessage();
                return state.result;
            }
            if (!access->HandleException(e, state)) {
                access->SetLastErrorText(state);
                return state.result;
            }
            if (!state.CountRetry())
                return state.result < 0 ? state.result : dbresult::General;
        }
    }
}

IBPP::Database CDBAccess::GetDatabase() {
    if (!m_db)
        throw WOXDB_OUT_OF_MEMORY();
    return m_db;
}

std::string CDBAccess::CharacterSet() {
    if (m_charset.empty()) {
        char buffer[129] = {};
        DWORD size = sizeof buffer - 1;
        if (RegQueryValueDB("Charset", buffer, &size, nullptr, HKEY_LOCAL_MACHINE) == 0 && buffer[0])
            m_charset = buffer;
        else
            m_charset = "WIN1252";
    }
    return m_charset;
}

void CDBAccess::Connect(const std::string& path, const std::string& server, const std::string& password) {
    if (m_db)
        return;
    m_path = path;
    m_password = password.substr(0, 31);
    m_server = server;
    CharacterSet();
    IBPP::Database db = IBPP::DatabaseFactory(m_server, m_path, woxdba::kDatabaseUser, m_password, "",
                                              woxdba::kConnectionCharset, "");
    if (!db)
        throw WOXDB_OUT_OF_MEMORY();
    db->Connect();
    m_db = db;
}

void CDBAccess::DropDatabase() {
    m_db.reset();
}

int CDBAccess::CreateDatabase(CDBRetryState& state) {
    if (!state.Mark(CDBRetryState::CreateTried))
        return 0;
    for (;;) {
        try {
            const std::string params = " PAGE_SIZE = 4096 DEFAULT CHARACTER SET " + CharacterSet() + " ";
            IBPP::Database db = IBPP::DatabaseFactory(m_server, m_path, woxdba::kDatabaseUser, m_password, "",
                                                      CharacterSet(), params);
            if (!db)
                throw WOXDB_OUT_OF_MEMORY();
            db->Create(3);
            // The file is its owner's alone (the engine makes it readable by its group).
            if (m_server.empty())
                chmod(m_path.c_str(), 0600);
            dbtrace::Line(4, "CDBAccess::CreateDatabase created " + m_path);
            return 1;
        } catch (const IBPP::Exception& e) {
            if (!HandleException(e, state) || !state.CountRetry())
                return 0;
        }
    }
}

int16_t CDBAccess::GetUserID() {
    return GetUserID_local(true);
}

namespace {

// The calling user's name; empty when the system gives none.
std::string CallingUserName() {
    char name[258] = {};
    DWORD size = 257;
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

// The name goes in as a parameter: nothing in it is read as SQL.
constexpr const char* kUserSelect = "SELECT C_UserID FROM T_User WHERE C_User=?";

} // namespace

bool CDBAccess::FindKnownUser(IBPP::Transaction& tr) {
    if (!m_userIdUnknown)
        return true;
    const std::string name = CallingUserName();
    if (!m_db || name.empty())
        return false;
    dbtrace::Line(4, std::string("CDBAccess::GetUserID_local : ") + kUserSelect);
    IBPP::Statement st = IBPP::StatementFactory(m_db, tr);
    st->Prepare(kUserSelect);
    st->Set(1, name);
    st->Execute();
    int id = 0;
    if (!st->Fetch() || !st->Get(1, id))
        return false;
    m_userId = static_cast<int16_t>(id);
    m_userIdUnknown = false;
    return true;
}

int16_t CDBAccess::GetUserID_local(bool first) {
    const char* origin = "CDBAccess::GetUserID_local";
    if (!m_db)
        throw CIBPPExtensionException(origin, "not initialized", dbresult::General);
    if (!m_userIdUnknown)
        return m_userId;
    const std::string name = CallingUserName();
    if (name.empty())
        throw CIBPPExtensionException(origin, "GetUserName failed", dbresult::General);
    const std::string select = kUserSelect;
    if (first) {
        // A user met before is read without a writing transaction (whose start and end the
        // engine writes to the file).
        IBPP::Transaction look = IBPP::TransactionFactory(m_db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrNoWait);
        look->Start();
        const bool found = FindKnownUser(look);
        look->Commit();
        if (found)
            return m_userId;
    } else {
        dbtrace::Line(4, "CDBAccess::GetUserID_local : " + select);
    }
    IBPP::Transaction tr = IBPP::TransactionFactory(m_db, IBPP::amWrite, IBPP::ilConsistency, IBPP::lrNoWait);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(m_db, tr);
    st->Prepare(select);
    st->Set(1, std::string(name));
    st->Execute();
    int id = 0;
    if (st->Fetch() && st->Get(1, id)) {
        m_userId = static_cast<int16_t>(id);
        m_userIdUnknown = false;
        return m_userId;
    }
    if (!first)
        throw CIBPPExtensionException(origin, "Could not insert user!", dbresult::General);
    const std::string insert = "INSERT INTO T_User (C_User) VALUES(?)";
    dbtrace::Line(4, "CDBAccess::GetUserID_local - INSERT USER :" + insert);
    try {
        st->Prepare(insert);
        st->Set(1, std::string(name));
        st->Execute();
        st.reset();
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        // Another connection entered the same user meanwhile: it is found in a fresh transaction.
        if (e.EngineCode() != 335544665 && e.EngineCode() != 335544349)
            throw;
    }
    return GetUserID_local(false);
}

int CDBAccess::HandleException(const IBPP::Exception& e, CDBRetryState& state) {
    return DispatchDBException(e, state, *this);
}

// ---------------------------------------------------------------------------------------------
bool CDBAccess::DatabaseFileExists() {
    struct stat st{};
    return !m_path.empty() && stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A repair in its own retry loop: a failure inside it goes to the dispatcher with the same state.
template <class Work>
bool CDBAccess::Repair(CDBRetryState& state, const char* what, Work work) {
    for (;;) {
        try {
            if (!m_db)
                return false;
            work();
            return true;
        } catch (const IBPP::Exception& e) {
            if (!HandleException(e, state)) {
                dbtrace::Line(2, std::string(what) + " :\n" + dbtrace::Describe(e));
                return false;
            }
            if (!state.CountRetry())
                return false;
        }
    }
}

bool CDBAccess::VerifySchemaAgain(CDBRetryState& state) {
    // The dispatcher marks the one-time flag before it calls.
    return Repair(state, "CDBAccess::VerifyDBObjectsAgain", [this] { woxdba::VerifyDBObjects(*this); });
}

bool CDBAccess::RepairConstraints(CDBRetryState& state) {
    return Repair(state, "CDBAccess::RepairConstraints", [this] { woxdba::UpdateNullEnabledUniques(*this); });
}

bool CDBAccess::CallUniqueVolumeProc(CDBRetryState& state) {
    return Repair(state, "CDBAccess::CallUniqueVolumeProc", [this] {
        dbtrace::Line(4, "CDBAccess::CallUniqueVolumeProc");
        IBPP::Transaction tr = IBPP::TransactionFactory(m_db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(m_db, tr);
        st->ExecuteImmediate("EXECUTE PROCEDURE SP_FILL_UNIQUE_VOLUME_COLUMN");
        st.reset();
        tr->Commit();
    });
}

bool CDBAccess::RemoveDoublesFromTCatAssign(CDBRetryState& state) {
    return Repair(state, "CDBAccess::RemoveDoublesFromTCatAssign", [this] {
        IBPP::Transaction tr = IBPP::TransactionFactory(m_db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(m_db, tr);
        st->ExecuteImmediate("DELETE FROM T_Catassign A WHERE (SELECT COUNT(*) from  T_Catassign B WHERE "
                             "A.C_RefFileID=B.C_RefFileID AND A.C_RefCategoryID=B.C_RefCategoryID) > 1;");
        st.reset();
        tr->Commit();
    });
}

bool CDBAccess::RestartServer(CDBRetryState& state) {
    if (state.serverRestarts++ > 3)
        return false;
    if (state.serverRestarts == 2)
        SwitchToTcpIp(state, *this);
    bool started = false;
    woxdba::StartServer(state, started);
    if (m_path.empty() || (!started && state.result != dbresult::ServerTimeout))
        return started;
    // The server is up when a connection succeeds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        state.result = 0;
        try {
            m_db.reset();
            Connect(m_path, m_server, m_password);
            return true;
        } catch (const IBPP::Exception& e) {
            if (e.EngineCode() == 335544375 || e.EngineCode() == 335544792 || e.EngineCode() == 335544721)
                CurrentDBClock().Sleep(400);
            if (!HandleException(e, state))
                return false;
        }
    }
    return false;
}

void CDBAccess::ShutdownServer(CDBRetryState&) {
    const int32_t rc = woxdba::ShutdownServer();
    if (rc != 0)
        throw CIBPPExtensionException("CDBAccess::ShutdownServer", "The database server could not be stopped", rc);
}

bool CDBAccess::RepairFolderRights(CDBRetryState&) {
    // The folder is its owner's alone, the file too; a repair that changes nothing does not help.
    const std::string folder = CDBAccessMap::Instance().DatabaseFolder();
    bool changed = false;
    struct stat st{};
    if (!folder.empty() && stat(folder.c_str(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0777) != 0700)
        changed = chmod(folder.c_str(), 0700) == 0 || changed;
    if (stat(m_path.c_str(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0777) != 0600)
        changed = chmod(m_path.c_str(), 0600) == 0 || changed;
    return changed;
}

std::string CDBAccess::SecurityReport() {
    CDBRetryState report;
    woxdba::ReportSecurityDatabase(report);
    return "- The database folder " + CDBAccessMap::Instance().DatabaseFolder() + " is not usable by this user\n" +
           report.text;
}

bool CDBAccess::ResetAdministratorPassword(CDBRetryState& state) {
    if (!state.Mark(CDBRetryState::ResetTried))
        return false;
    // The embedded engine checks no password: there is nothing to reset.
    if (m_server.empty())
        return false;
    for (;;) {
        try {
            IBPP::Service service =
                IBPP::ServiceFactory(m_server, "SYSDBA", woxdba::InitialAdministratorPassword());
            if (!service)
                throw WOXDB_OUT_OF_MEMORY();
            service->Connect();
            service->Disconnect();
            // The initial password works again: the server was installed anew.
            CDBAccessMap::Instance().ClearPassword();
            if (RegDeleteValueDB("Password", HKEY_LOCAL_MACHINE) == 0)
                return true;
            if (RegDeleteValueDB("Returnvalue", HKEY_LOCAL_MACHINE) == 0)
                return true;
            state.text += "Removal of old generated password failed!\n";
            dbtrace::Line(2, "Removal of old generated password failed!");
            return false;
        } catch (const IBPP::Exception& e) {
            if (!HandleException(e, state) || !state.CountRetry())
                return false;
        }
    }
}

IBPP::Database CDBAccess::TakeDatabase() {
    IBPP::Database db = std::move(m_db);
    m_db.reset();
    return db;
}

std::string CDBAccess::CollationClause() {
    return CDBAccessMap::Instance().GetCollation_intern(1);
}

// ---------------------------------------------------------------------------------------------
int32_t CDBAccess::RegQueryValueDB(const char* name, void* data, DWORD* size, const char* keyText, HKEY root) {
    dbtrace::Line(4, std::string("CDBAccess::RegQueryValueDB : ") + name + (keyText ? keyText : ""));
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root, keyText ? keyText : woxdba::kConfigKey, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegQueryValueExA(key, name, nullptr, nullptr, static_cast<BYTE*>(data), size);
        RegCloseKey(key);
    }
    if (rc == ERROR_SUCCESS) {
        dbtrace::Line(4, "CDBAccess::RegQueryValueDB : successful");
        return 0;
    }
    return rc == ERROR_ACCESS_DENIED ? dbresult::RegistryDenied : dbresult::General;
}

int32_t CDBAccess::RegSetValueDB(const char* name, DWORD type, const void* data, DWORD size, HKEY root) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root, woxdba::kConfigKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (rc == ERROR_ACCESS_DENIED)
        return dbresult::RegistryDenied;
    if (rc != ERROR_SUCCESS) {
        // The settings stay their owner's: the key is made without further grants.
        rc = RegCreateKeyExA(root, woxdba::kConfigKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc == ERROR_ACCESS_DENIED ? dbresult::RegistryDenied : dbresult::General;
    }
    rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegFlushKey(key);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS)
        return 0;
    return rc == ERROR_ACCESS_DENIED ? dbresult::RegistryDenied : dbresult::General;
}

int32_t CDBAccess::RegDeleteValueDB(const char* name, HKEY root) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root, woxdba::kConfigKey, 0, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueA(key, name);
        RegFlushKey(key);
        RegCloseKey(key);
    }
    if (rc == ERROR_SUCCESS)
        return 0;
    dbtrace::Line(2, std::string("Could not remove value: ") + name + " last error " + std::to_string(rc));
    return dbresult::General;
}

int HandleDBException(const IBPP::Exception& e, CDBRetryState& state) {
    CDBAccess* access = CDBAccessMap::Instance().FindOrCreateAccess();
    if (!access)
        return 0;
    const int answer = access->HandleException(e, state);
    if (!answer)
        access->SetLastErrorText(state);
    return answer;
}
