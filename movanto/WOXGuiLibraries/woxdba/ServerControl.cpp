#include "ServerControl.h"

#include "DBAccess.h"
#include "EngineRoot.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace woxdba {

namespace {

pid_t g_serverPid = 0; // the server process this program started

void Note(CDBRetryState& state, int level, const std::string& text) {
    state.text += text;
    dbtrace::Line(level, text);
}

std::string WithError(const char* text, DWORD error) {
    return std::string(text) + std::to_string(error) + "\n";
}

// The service manager with the given rights; null with the failure noted.
SC_HANDLE OpenManager(DWORD access, CDBRetryState& state) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, access);
    if (!manager)
        Note(state, 2, WithError("OpenSCManager failed. LastError: ", GetLastError()));
    return manager;
}

bool StartedServerRuns() {
    if (g_serverPid <= 0)
        return false;
    if (waitpid(g_serverPid, nullptr, WNOHANG) == g_serverPid) {
        g_serverPid = 0;
        return false;
    }
    return kill(g_serverPid, 0) == 0;
}

void StartAsProcess(CDBRetryState& state) {
    if (StartedServerRuns())
        return;
    dbtrace::Line(4, "Prepeare to start fbserver as process");
    const std::string executable = InstallationFolder(&state) + "/bin/firebird";
    dbtrace::Line(4, "Going to start fbserver from: " + executable);
    const char* argv[] = {executable.c_str(), "-a", nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Note(state, 2, WithError("Could not create DB proc LastError: ", DWORD(rc)));
        state.result = rc == EACCES || rc == EPERM ? dbresult::AccessDenied : dbresult::ServerStart;
        return;
    }
    g_serverPid = pid;
    // No window tells when the server is up: the connection attempts decide.
    state.result = dbresult::ServerTimeout;
}

void StartAsService(CDBRetryState& state, bool& started, bool& useProcess) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        Note(state, 2, WithError("Could not OpenSCManager. LastError: ", GetLastError()));
        useProcess = true;
        return;
    }
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS | SERVICE_START |
                                                                SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG);
    if (!service)
        service = CreateServerService(state);
    if (!service) {
        state.result = static_cast<int32_t>(0x80000020u);
        Note(state, 2, WithError("Could not create or open service. LastError: ", GetLastError()));
        CloseServiceHandle(manager);
        return;
    }
    DBClock& clock = CurrentDBClock();
    if (StartServiceA(service, 0, nullptr)) {
        SERVICE_STATUS status{};
        int polls = 0;
        for (;;) {
            if (!QueryServiceStatus(service, &status))
                break;
            if (status.dwCurrentState != SERVICE_START_PENDING || ++polls > 900)
                break;
            clock.Sleep(100);
        }
        if (status.dwCurrentState == SERVICE_RUNNING) {
            started = true;
            state.result = 0;
        } else if (status.dwCurrentState == SERVICE_START_PENDING) {
            state.result = dbresult::ServerTimeout;
        } else {
            clock.Sleep(100);
            state.result = dbresult::ServerStart;
        }
    } else {
        const DWORD error = GetLastError();
        state.text += WithError("Could not start service. LastError: ", error);
        dbtrace::Line(3, "Could not start service. LastError: " + std::to_string(error));
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            CheckServicePath(service, state);
            break;
        case ERROR_SERVICE_ALREADY_RUNNING:
            state.result = dbresult::ServerUnavailable;
            Note(state, 3, "No server window! Try switch to TCP/IP.");
            break;
        case ERROR_SERVICE_DISABLED:
            state.result = ReEnableService(state) ? dbresult::ServerStart : static_cast<int32_t>(0x80000019u);
            break;
        default:
            dbtrace::Line(2, "Could not handle service start error");
            state.result = dbresult::General;
            break;
        }
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

} // namespace

DWORD RunAsService() {
    DWORD value = 0, size = sizeof value;
    if (CDBAccess::RegQueryValueDB("RunAsService", &value, &size, nullptr, HKEY_LOCAL_MACHINE) == 0)
        return value;
    value = 0;
    CDBAccess::RegSetValueDB("RunAsService", REG_DWORD, &value, sizeof value, HKEY_LOCAL_MACHINE);
    return value;
}

std::string InstallationFolder(CDBRetryState* state) {
    char buffer[261] = {};
    DWORD size = 260;
    std::string folder;
    if (CDBAccess::RegQueryValueDB("DefaultInstance", buffer, &size, "Software\\Orvel\\Common\\Database",
                                   HKEY_LOCAL_MACHINE) == 0 && buffer[0]) {
        folder = buffer;
    } else {
        const std::string text = "Qeury value DefaultInstance failed! Cannot find DB-Directory!. LastError: 2\n";
        if (state)
            Note(*state, 2, text);
        folder = InstalledEngineRoot();
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int32_t GetServerExecutable(std::string& path, CDBRetryState& state) {
    path = InstallationFolder(&state) + "/bin/firebird";
    if (access(path.c_str(), X_OK) != 0) {
        state.result = static_cast<int32_t>(0x80000024u);
        Note(state, 2, "Cannot access sever-executable " + path + ". _access returns -1\n");
        return state.result;
    }
    return 0;
}

int32_t CheckServicePath(SC_HANDLE service, CDBRetryState& state) {
    dbtrace::Line(3, "CDBAccess::CheckServicePath");
    std::string expected;
    const int32_t rc = GetServerExecutable(expected, state);
    if (rc < 0)
        return rc;
    if (!ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, expected.c_str(),
                              nullptr, nullptr, nullptr, nullptr, nullptr, kServiceDisplayName)) {
        Note(state, 2, WithError("ChangeServiceConfig failed. Last Error: ", GetLastError()));
        return dbresult::General;
    }
    return 0;
}

bool ReEnableService(CDBRetryState& state) {
    dbtrace::Line(4, "Prepearing to re-enable service");
    SC_HANDLE manager = OpenManager(SC_MANAGER_CONNECT, state);
    if (!manager)
        return false;
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_CHANGE_CONFIG);
    bool done = false;
    if (!service) {
        Note(state, 2, WithError("CDBAccess::ReEnableService : Could not create or open service. LastError ",
                                 GetLastError()));
    } else {
        done = ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, "", kServiceDisplayName) != FALSE;
        if (!done)
            Note(state, 2, WithError("CDBAccess::ReEnableService : Could not change ServiceConfig. LastError ",
                                     GetLastError()));
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return done;
}

SC_HANDLE CreateServerService(CDBRetryState& state) {
    dbtrace::Line(4, "Prepearing to create service");
    SC_HANDLE manager = OpenManager(SC_MANAGER_CREATE_SERVICE, state);
    if (!manager)
        return nullptr;
    std::string path;
    if (GetServerExecutable(path, state) < 0) {
        Note(state, 2, "CreateService failed. could not get path!\n");
        CloseServiceHandle(manager);
        return nullptr;
    }
    dbtrace::Line(4, "Going to create service for path: " + path);
    // The server runs as the user's own program: no system account, nothing made beyond the entry.
    SC_HANDLE service = CreateServiceA(manager, kServiceName, kServiceDisplayName, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service)
        Note(state, 2, WithError("CreateService failed. LastError: ", GetLastError()));
    CloseServiceHandle(manager);
    return service;
}

int StartServer(CDBRetryState& state, bool& started) {
    dbtrace::Line(4, "Going to restart server");
    started = false;
    bool useProcess = RunAsService() == 0;
    if (!useProcess)
        StartAsService(state, started, useProcess);
    if (useProcess)
        StartAsProcess(state);
    return started ? 1 : 0;
}

int32_t ShutdownServer() {
    dbtrace::Line(4, "Going to shutdown server");
    if (RunAsService() != 0) {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) {
            dbtrace::Line(2, "CDBAccess::ShutdownServer : Could not connect to service Mgr. LastError " +
                                 std::to_string(GetLastError()));
            TerminateStartedServer();
            return dbresult::General;
        }
        int32_t result = dbresult::General;
        SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS);
        if (!service) {
            dbtrace::Line(2, "CDBAccess::ShutdownServer : Could not create or open service. LastError " +
                                 std::to_string(GetLastError()));
            CloseServiceHandle(manager);
            return result;
        }
        DBClock& clock = CurrentDBClock();
        SERVICE_STATUS status{};
        int steps = 0;
        while (!ControlService(service, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE &&
               ++steps < 100)
            clock.Sleep(100);
        bool stopped = false;
        while (steps++ < 100) {
            if (!QueryServiceStatus(service, &status))
                break;
            if (status.dwCurrentState == SERVICE_STOPPED) {
                stopped = true;
                break;
            }
            clock.Sleep(100);
        }
        if (stopped) {
            result = 0;
        } else {
            dbtrace::Line(2, "CDBAccess::ShutdownServer: could not stop Service!. LastError " +
                                 std::to_string(GetLastError()));
            SC_HANDLE all = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
            if (!all || !DeleteService(all))
                dbtrace::Line(2, "CDBAccess::ShutdownServer: could not delete Service!. LastError " +
                                     std::to_string(GetLastError()));
            if (all)
                CloseServiceHandle(all);
        }
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return result;
    }
    TerminateStartedServer();
    return 0;
}

bool TerminateStartedServer() {
    if (!StartedServerRuns())
        return true;
    dbtrace::Line(4, "CDBAccess::TerminateProc : " + std::to_string(g_serverPid));
    if (kill(g_serverPid, SIGTERM) != 0) {
        dbtrace::Line(2, "Terminate process " + std::to_string(g_serverPid) + " FAILED!");
        return false;
    }
    waitpid(g_serverPid, nullptr, 0);
    dbtrace::Line(4, "Terminated Process " + std::to_string(g_serverPid));
    g_serverPid = 0;
    return true;
}

void ReportSecurityDatabase(CDBRetryState& state) {
    const std::string path = InstallationFolder(&state) + "/security3.fdb";
    state.text += "Security database: \"" + path + "\" ";
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        state.text += "CANNOT be accessed. Last error: " + std::to_string(errno) + "\n";
    } else {
        char when[32];
        std::tm t{};
        gmtime_r(&st.st_mtime, &t);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
        state.text += "can be accessed.\nsize: " + std::to_string(st.st_size) + "\nlast write: " + when + "\n\n";
    }
    state.text += "\n";
}

} // namespace woxdba
