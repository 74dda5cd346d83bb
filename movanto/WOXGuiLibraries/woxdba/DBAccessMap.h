// The process's connections to the media database, one per thread, and what they share: the
// database file, the server name, the database user's password, the collation clause and the
// start-up state.
#pragma once

#include "DBAccess.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class CDBAccessMap {
public:
    static CDBAccessMap& Instance();
    ~CDBAccessMap();
    // Closes every thread's connection, naming the threads that did not log out (at exit).
    void CloseAll();

    CDBAccess* GetDBAccessPtr();
    CDBAccess* FindOrCreateAccess();
    static int32_t GetUserID(int32_t* id);
    const std::string& GetCollation_intern(int index);
    void ClearPassword() { m_password.clear(); }
    void SetServerName(const std::string& name) { m_server = name; }
    const std::string& ServerName() const { return m_server; }
    // The database file once known.
    std::string DatabaseFile();
    std::string DatabaseFolder();
    int32_t CheckDirectory(const std::string& path);
    // Drops every thread's connection and what was learned (tests start again with a new folder).
    void ResetForTesting();
    int32_t Logout();
    // Makes sure the database user's password is known (a server checks it; the embedded engine
    // needs none).
    void GetPasssword();
    const std::string& Password() const { return m_password; }

private:
    CDBAccessMap() = default;
    void VerifyDBFolder();
    void VerifyDBFolder(std::string& folder, const std::string& user);
    void CheckForInit(CDBAccess& access);

    std::recursive_mutex m_lock;
    std::unordered_map<DWORD, CDBAccess*> m_map;
    std::string m_user;
    DWORD m_userDependent = 0;
    bool m_initialised = false;
    std::string m_folder;
    std::string m_file;
    std::string m_server;
    std::string m_password;
    std::string m_collation[2];
    bool m_engineReady = false;
    // A shared lock on the start-up lock file for as long as the process runs: while any other
    // process of the program holds it, this one is not the first and leaves the run-time objects
    // alone (they may be that process's own). -1 until taken.
    int m_liveLock = -1;
    std::string m_liveLockFolder;
};

// The public log-out of the calling thread: 0 when it had a connection, 6 when not.
int32_t WOXDBLogout();
