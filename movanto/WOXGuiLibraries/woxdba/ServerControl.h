// The database server's start, stop and service upkeep, the repairs the error dispatch runs when
// the server is unavailable. The service goes through the platform's service control manager;
// as a process the server is "<installation folder>/bin/firebird", started with the program's
// engine root, and only that process is ever terminated.
#pragma once

#include "DBErrors.h"

#include <windows.h>
#include <win32/services.h>

#include <string>

namespace woxdba {

constexpr const char* kServiceName = "FirebirdServerORVELInstance";
constexpr const char* kServiceDisplayName = "Firebird Server - ORVEL Instance";

// "RunAsService", 0 when missing (written back).
DWORD RunAsService();
// The installation folder ("DefaultInstance", else the installed engine's root), no trailing '/'.
std::string InstallationFolder(CDBRetryState* state);
// The expected executable; 0 or a negative result code (0x80000024: it cannot be accessed).
int32_t GetServerExecutable(std::string& path, CDBRetryState& state);
int32_t CheckServicePath(SC_HANDLE service, CDBRetryState& state);
bool ReEnableService(CDBRetryState& state);
SC_HANDLE CreateServerService(CDBRetryState& state);
// Starts the server as a service or a process. 1 when it is known started, 0 otherwise; the
// state's result code and text tell why.
int StartServer(CDBRetryState& state, bool& started);
// 0 or 0x80000000.
int32_t ShutdownServer();
// Terminates the server process this program started, if it runs; true when none is left.
bool TerminateStartedServer();
void ReportSecurityDatabase(CDBRetryState& state);

} // namespace woxdba
