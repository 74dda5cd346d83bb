// The service control manager. This system has no service manager of its own: the manager
// answers ERROR_CALL_NOT_IMPLEMENTED unless a test has scripted one, with its services, their
// start types, the states a start and a stop pass through and the errors they end with.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

#include <string>
#include <vector>

typedef HANDLE SC_HANDLE;

#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ALL_ACCESS 0xF003Fu
#define SERVICE_QUERY_CONFIG 0x0001u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_ALL_ACCESS 0xF01FFu

#define SERVICE_WIN32_OWN_PROCESS 0x10u
#define SERVICE_INTERACTIVE_PROCESS 0x100u
#define SERVICE_NO_CHANGE 0xFFFFFFFFu
#define SERVICE_AUTO_START 2u
#define SERVICE_DEMAND_START 3u
#define SERVICE_DISABLED 4u
#define SERVICE_ERROR_NORMAL 1u

#define SERVICE_STOPPED 1u
#define SERVICE_START_PENDING 2u
#define SERVICE_STOP_PENDING 3u
#define SERVICE_RUNNING 4u
#define SERVICE_CONTROL_STOP 1u

#define ERROR_SERVICE_ALREADY_RUNNING 1056L
#define ERROR_SERVICE_DISABLED 1058L
#define ERROR_SERVICE_NOT_ACTIVE 1062L
#define ERROR_SERVICE_EXISTS 1073L

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                         DWORD startType, DWORD errorControl, LPCSTR path, LPCSTR group, LPDWORD tag,
                         LPCSTR dependencies, LPCSTR account, LPCSTR password);
BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD type, DWORD startType, DWORD errorControl, LPCSTR path,
                          LPCSTR group, LPDWORD tag, LPCSTR dependencies, LPCSTR account, LPCSTR password,
                          LPCSTR displayName);
BOOL DeleteService(SC_HANDLE service);
BOOL CloseServiceHandle(SC_HANDLE handle);

namespace win32 {

// A service as a test scripts it. Each query of the status after a start (or a stop) takes the
// next state of the list; the last one stays.
struct ScriptedService {
    std::string name;
    std::string path;
    std::string displayName;
    DWORD startType = SERVICE_DEMAND_START;
    DWORD startError = 0;              // StartService fails with it (0: accepted)
    std::vector<DWORD> statesAfterStart{SERVICE_START_PENDING, SERVICE_RUNNING};
    DWORD stopError = 0;               // ControlService fails with it
    std::vector<DWORD> statesAfterStop{SERVICE_STOP_PENDING, SERVICE_STOPPED};
    bool deleted = false;
    int starts = 0;
};

// A manager that answers; openError non-zero makes OpenSCManager fail with it (access denied...).
void ScriptServiceManager(bool available, DWORD openError = 0);
void ScriptService(const ScriptedService& service);
// The service as the manager holds it now (after starts, changes, deletion); false when unknown.
bool ScriptedServiceState(const char* name, ScriptedService& out);
void ClearScriptedServices();

} // namespace win32
