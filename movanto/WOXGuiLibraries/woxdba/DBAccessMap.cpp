#include "DBAccessMap.h"

#include "Credentials.h"
#include "EngineRoot.h"
#include "Schema.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The collation of the system's code page (1252), and the one made for file names.
const char* const kAcpCollation = "WOX_WIN1252_NC";
const char* const kWoxCollation = "WOX_WIN1252_FS_NOCASE";

// The process-wide start-up lock: a lock on a file beside the database, so that of several
// processes only one creates or upgrades the schema at a time. -1 when it cannot be had.
int TakeStartupLock(const std::string& folder) {
    const std::string path = folder + ".startup.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        dbtrace::Line(2, "CDBAccessMap::CheckForInit : Could not get global AccEvvent \"" + path +
                             "\" LastError: " + std::to_string(errno));
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20000)) {
            dbtrace::Line(2, "Unexpected error! Database was locked for more than 20 sec. for cleanup");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fd;
}

void ReleaseStartupLock(int fd) {
    if (fd >= 0) {
        flock(fd, LOCK_UN);
        close(fd);
    }
}

} // namespace

CDBAccessMap& CDBAccessMap::Instance() {
    // Never destroyed by the run-time: the connections are closed at exit before the client
    // library tears itself down (see GetDBAccessPtr).
    static CDBAccessMap* map = new CDBAccessMap;
    return *map;
}

namespace {
void CloseConnectionsAtExit() {
    CDBAccessMap::Instance().CloseAll();
}
} // namespace

CDBAccessMap::~CDBAccessMap() {
    CloseAll();
}

void CDBAccessMap::CloseAll() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (auto& [thread, access] : m_map) {
        dbtrace::Line(2, "CDBAccessMap::~CDBAccessMap() Thread with ID " + std::to_string(thread) +
                             " not called WOXDBLogout! Crashes may occur");
        delete access;
    }
    m_map.clear();
}

void CDBAccessMap::ResetForTesting() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (auto& entry : m_map)
        delete entry.second;
    m_map.clear();
    m_initialised = false;
    m_folder.clear();
    m_file.clear();
    m_server.clear();
    m_password.clear();
    m_collation[0].clear();
    m_collation[1].clear();
    m_userDependent = 0;
    m_user.clear();
    m_engineReady = false;
}

CDBAccess* CDBAccessMap::FindOrCreateAccess() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const DWORD thread = GetCurrentThreadId();
    auto it = m_map.find(thread);
    if (it != m_map.end())
        return it->second;
    auto* access = new (std::nothrow) CDBAccess;
    if (access)
        m_map[thread] = access;
    return access;
}

std::string CDBAccessMap::DatabaseFile() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_file;
}

std::string CDBAccessMap::DatabaseFolder() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_folder;
}

CDBAccess* CDBAccessMap::GetDBAccessPtr() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    CDBAccess* access = FindOrCreateAccess();
    if (!access)
        throw WOXDB_OUT_OF_MEMORY();
    if (access->HasDatabase())
        return access;
    CDBRetryState state;
    int startupLock = -1;
    struct Unlock {
        int& fd;
        ~Unlock() { ReleaseStartupLock(fd); }
    } unlock{startupLock};
    for (;;) {
        try {
            VerifyDBFolder();
            if (m_server.empty() && !m_engineReady) {
                std::string error;
                if (!woxdba::PrepareEngineRoot(error))
                    throw CIBPPExtensionException("PrepareEngineRoot", error, dbresult::General);
                m_engineReady = true;
            }
            if (!m_server.empty() && m_password.empty()) {
                GetPasssword();
                if (m_password.empty())
                    throw CIBPPExtensionException("CDBAccess::GetPasssword()", "empty", dbresult::General);
            }
            if (!m_initialised && startupLock < 0)
                startupLock = TakeStartupLock(m_folder);
            access->Connect(m_file, m_server, m_password);
            // Registered after the client library was loaded, so it runs before the library's
            // own clean-up at exit.
            static const bool closesAtExit = std::atexit(CloseConnectionsAtExit) == 0;
            (void)closesAtExit;
            CheckForInit(*access);
            return access;
        } catch (const IBPP::Exception& e) {
            if (e.SqlCode() != DB_SELF_GENERATED_SQL_ERR && access->HandleException(e, state)) {
                if (state.Tried(CDBRetryState::SwitchToTcp))
                    m_server = "localhost";
                if (!state.CountRetry())
                    throw CIBPPExtensionException("Unhandled on Construction", state.text, state.result);
                continue;
            }
            if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR)
                access->HandleException(e, state);
            access->DropDatabase();
            access->SetLastErrorText(state);
            throw CIBPPExtensionException("Unhandled on Construction", state.text, state.result);
        }
    }
}

void CDBAccessMap::GetPasssword() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    uint8_t stored[32] = {};
    DWORD size = sizeof stored;
    const int32_t userRead = CDBAccess::RegQueryValueDB("Password", stored, &size, nullptr, HKEY_LOCAL_MACHINE);
    if (userRead == 0 && size == 32) {
        std::string password;
        if (woxdba::DecipherPassword(stored, password))
            m_password = password;
        return;
    }
    std::string admin;
    size = sizeof stored;
    if (CDBAccess::RegQueryValueDB("Returnvalue", stored, &size, nullptr, HKEY_LOCAL_MACHINE) == 0 && size == 32)
        woxdba::DecipherPassword(stored, admin);
    else
        admin = woxdba::InitialAdministratorPassword();
    IBPP::Service service = IBPP::ServiceFactory(m_server, "SYSDBA", admin);
    if (!service)
        throw WOXDB_OUT_OF_MEMORY();
    service->Connect();
    const std::string user = woxdba::MakePassword();
    const std::string newAdmin = woxdba::MakePassword();
    uint8_t userStored[32], adminStored[32];
    std::string userBack, adminBack;
    if (user.empty() || newAdmin.empty() || !woxdba::EncipherPassword(user, userStored) ||
        !woxdba::EncipherPassword(newAdmin, adminStored) || !woxdba::DecipherPassword(userStored, userBack) ||
        !woxdba::DecipherPassword(adminStored, adminBack) || userBack != user || adminBack != newAdmin)
        throw CIBPPExtensionException("GetDBAccessPtr", "The one who returned was not the one who had been gone",
                                      userRead);
    if (CDBAccess::RegSetValueDB("Returnvalue", REG_BINARY, adminStored, 32, HKEY_LOCAL_MACHINE) == 0) {
        try {
            service->ModifyUser("SYSDBA", newAdmin);
        } catch (const IBPP::Exception&) {
            CDBAccess::RegDeleteValueDB("Returnvalue", HKEY_LOCAL_MACHINE);
            throw;
        }
        service->Disconnect();
        service = IBPP::ServiceFactory(m_server, "SYSDBA", newAdmin);
        if (!service)
            throw WOXDB_OUT_OF_MEMORY();
        service->Connect();
        if (CDBAccess::RegSetValueDB("Password", REG_BINARY, userStored, 32, HKEY_LOCAL_MACHINE) == 0) {
            try {
                service->AddUser(woxdba::kDatabaseUser, user);
            } catch (const IBPP::Exception&) {
                CDBAccess::RegDeleteValueDB("Password", HKEY_LOCAL_MACHINE);
                throw;
            }
            m_password = user;
        }
    }
    service->Disconnect();
}

void CDBAccessMap::VerifyDBFolder() {
    dbtrace::Line(4, "CDBAccessMap::VerifyDBFolder");
    if (!m_file.empty())
        return;
    DWORD value = 0, size = sizeof value;
    m_userDependent = CDBAccess::RegQueryValueDB("UserDependantDB", &value, &size, nullptr, HKEY_CURRENT_USER) == 0
                          ? value
                          : 0;
    std::string user;
    if (m_userDependent) {
        char name[257] = {};
        DWORD n = 256;
        if (!GetUserNameA(name, &n) || !name[0])
            throw CIBPPExtensionException("CDBAccessMap::VerifyDBFolder", "Could not get user name!", dbresult::General);
        user = m_user = name;
    }
    std::string folder;
    VerifyDBFolder(folder, user);
    if (m_userDependent) {
        std::string common;
        VerifyDBFolder(common, "");
        if (strncasecmp(common.c_str(), folder.c_str(), 260) == 0)
            throw CIBPPExtensionException("CDBAccessMap::VerifyDBFolder", "Could not create user dependant DB-File!",
                                          dbresult::General);
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    m_folder = folder;
    m_file = folder + "orvel.fdb";
}

void CDBAccessMap::VerifyDBFolder(std::string& folder, const std::string& user) {
    const HKEY root = user.empty() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    char text[261] = {};
    DWORD size = 260;
    bool usable = false;
    if (CDBAccess::RegQueryValueDB("DBLocation", text, &size, nullptr, root) == 0 && text[0]) {
        char expanded[4096] = {};
        ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
        folder = expanded;
        dbtrace::Line(4, "CDBAccessMap::VerifyDBFolder got file: " + folder + " from registry");
        struct stat st{};
        usable = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    DWORD localhost = 0;
    size = sizeof localhost;
    if (CDBAccess::RegQueryValueDB("UseLocalhost", &localhost, &size, nullptr, HKEY_LOCAL_MACHINE) == 0 && localhost)
        m_server = "localhost";
    if (usable)
        return;
    dbtrace::Line(4, "CDBAccessMap::VerifyDBFolder going to create new DB-file");
    char base[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base) != S_OK)
        base[0] = 0;
    if (!base[0])
        throw CIBPPExtensionException("VerifyDBFolder", "could not create directory path", dbresult::CreateFolder);
    std::string path = base;
    int32_t rc = CheckDirectory(path);
    if (rc < 0)
        throw CIBPPExtensionException("VerifyDBFolder", "could not create directory " + path, rc);
    if (path.back() != '/')
        path += '/';
    path += user.empty() ? "ORVEL/Common/Database/" : "ORVEL/Common/Database." + user + "/";
    rc = CheckDirectory(path);
    if (rc < 0)
        throw CIBPPExtensionException("VerifyDBFolder", "could not create directory " + path, rc);
    // The database folder is its owner's alone, whatever was there before.
    if (chmod(path.c_str(), 0700) != 0)
        dbtrace::Line(2, "SetFileSecurity for DB-dir" + path + " failed, last error: " + std::to_string(errno));
    folder = path;
    CDBAccess::RegSetValueDB("DBLocation", REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1), root);
}

int32_t CDBAccessMap::CheckDirectory(const std::string& given) {
    std::string path = given;
    while (!path.empty() && (path.back() == '/' || path.back() == ' '))
        path.pop_back();
    if (path.empty())
        return dbresult::General;
    dbtrace::Line(4, "CDBAccessMap::CheckDirectory going to find directory: " + path);
    struct stat st{};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : dbresult::General;
    int32_t result = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
            break;
        const int error = errno;
        if (attempt == 0 && error == ENOENT) {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos && slash > 0) {
                const int32_t parent = CheckDirectory(path.substr(0, slash));
                if (parent < 0)
                    return parent;
                continue;
            }
        }
        dbtrace::Line(2, "CreateDirectory " + path + " failed (second try), last error: " + std::to_string(error));
        result = error == EACCES || error == EPERM || error == EROFS ? dbresult::AccessDenied : dbresult::CreateFolder;
        break;
    }
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        dbtrace::Line(4, "CDBAccessMap::CheckDirectory could not create or find: " + path);
        return result < 0 ? result : dbresult::General;
    }
    return 0;
}

namespace {

// Whether no other process of the program uses the database in the folder: a lock on the first
// byte of the start-up lock file (a lock of the file's open description, apart from the start-up
// lock's whole-file lock) is taken, or kept, for writing for the answer, then held for reading.
// Called under the start-up lock, so no other process starts between the two.
bool TakeLiveLock(int& fd, std::string& lockFolder, const std::string& folder) {
    if (fd >= 0 && lockFolder != folder) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        fd = open((folder + ".startup.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        lockFolder = folder;
    }
    if (fd < 0)
        return true; // as without the lock: the clean-up runs
    struct flock byte{};
    byte.l_whence = SEEK_SET;
    byte.l_start = 0;
    byte.l_len = 1;
    byte.l_type = F_WRLCK;
    const bool alone = fcntl(fd, F_OFD_SETLK, &byte) == 0;
    byte.l_type = F_RDLCK;
    fcntl(fd, F_OFD_SETLK, &byte);
    return alone;
}

} // namespace

void CDBAccessMap::CheckForInit(CDBAccess& access) {
    if (m_initialised)
        return;
    // The run-time objects of a process that ended without dropping them go when the program
    // starts first; a process that finds others running leaves them (they may be theirs).
    woxdba::CheckAtStart(access, TakeLiveLock(m_liveLock, m_liveLockFolder, m_folder));
    m_initialised = true;
}

const std::string& CDBAccessMap::GetCollation_intern(int index) {
    static const std::string none;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index != 1)
        return none;
    if (!m_collation[1].empty())
        return m_collation[1];
    char value[257] = {};
    DWORD size = 256;
    const std::string valueName = "Collation " + std::to_string(index);
    const bool fromRegistry =
        CDBAccess::RegQueryValueDB(valueName.c_str(), value, &size, nullptr, HKEY_LOCAL_MACHINE) == 0 && value[0];
    if (fromRegistry) {
        // Kept only once it matches: a refused value must be refused on every later call too, and
        // never reaches a statement.
        if (strcasecmp(value, kAcpCollation) != 0)
            throw CIBPPExtensionException(
                "CDBAccessMap::GetCollation_intern",
                std::string("Datatbase cannot hold information in different codepages!\n\nCollation from registry  "
                            "COLLATE ") +
                    value + "  does not match current codepage 1252 leading to collation " + kAcpCollation,
                dbresult::CollationMismatch);
        m_collation[1] = std::string(" COLLATE ") + value + " ";
        return m_collation[1];
    }
    dbtrace::Line(4, "CDBAccessMap::GetCollation_intern could not find collation" + valueName + " in registry!");
    CDBAccess* access = FindOrCreateAccess();
    if (!access || !access->HasDatabase())
        throw CIBPPExtensionException("CDBAccessMap::GetCollation_intern", "unexpected! nodatabase handle!",
                                      dbresult::General);
    IBPP::Database db = access->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead, IBPP::ilConcurrency, IBPP::lrNoWait);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    // The engine numbers collations itself: the stored column's collation is known by its name.
    st->Execute("SELECT TRIM(C.RDB$COLLATION_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE LEFT JOIN RDB$COLLATIONS C ON C.RDB$COLLATION_ID = "
                "RF.RDB$COLLATION_ID AND C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID WHERE RF.RDB$RELATION_NAME "
                "= 'T_FILENAME' AND RF.RDB$FIELD_NAME = 'C_FILENAME'");
    std::string name = kAcpCollation;
    if (st->Fetch()) {
        if (!st->Get(1, name))
            throw CIBPPExtensionException("CDBAccessMap::GetCollation_intern",
                                          "Unxpected: T_Filename.C_Filename without collation!", dbresult::General);
    }
    st.reset();
    tr->Rollback();
    m_collation[1] = " COLLATE " + name + " ";
    if (strcasecmp(name.c_str(), kWoxCollation) == 0)
        return m_collation[1];
    const int32_t rc = CDBAccess::RegSetValueDB(valueName.c_str(), REG_SZ, name.c_str(),
                                                static_cast<DWORD>(name.size() + 1), HKEY_LOCAL_MACHINE);
    if (rc != 0)
        throw CIBPPExtensionException("CDBAccessMap::GetCollation_intern",
                                      "Could not write collation from T_Filename to registry", rc);
    return m_collation[1];
}

int32_t CDBAccessMap::GetUserID(int32_t* id) {
    CDBRetryState state;
    for (;;) {
        try {
            CDBAccess* access = Instance().GetDBAccessPtr();
            const int16_t user = access->GetUserID();
            if (id)
                *id = user;
            return 0;
        } catch (const IBPP::Exception& e) {
            if (e.SqlCode() != DB_SELF_GENERATED_SQL_ERR && HandleDBException(e, state) && state.CountRetry())
                continue;
            dbtrace::Line(2, std::string("CDBAccessMap::GetUserID : ") + e.ErrorMessage());
            return dbresult::General;
        }
    }
}

int32_t CDBAccessMap::Logout() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = m_map.find(GetCurrentThreadId());
    if (it == m_map.end())
        return 6;
    delete it->second;
    m_map.erase(it);
    return 0;
}

int32_t WOXDBLogout() {
    return CDBAccessMap::Instance().Logout();
}
