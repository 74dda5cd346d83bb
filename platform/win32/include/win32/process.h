// Processes, keeping the computer awake, and shutting it down.
//   CreateProcessA starts a program with posix_spawn: the command line is split into arguments by
//   the Windows rules (blanks separate, quotes group, 2n backslashes before a quote are n
//   backslashes), never handed to a shell; the first argument (or the application name) is the
//   program, looked up on PATH when it holds no '/'; without an application name a leading
//   quoted text is the program even when the next argument follows the closing quote directly. The child
//   inherits only the standard input, output and error, whatever bInheritHandles says. hProcess becomes
//   signalled when the child ends (GetExitCodeProcess gives its code); hThread is null. CloseHandle releases
//   hProcess. CREATE_NEW_PROCESS_GROUP puts the child in a process group of its own. WinExec starts a command
//   line the same way without a handle and answers 33, or 2 (file not found) / 5. SetThreadExecutionState
//   keeps the display on (ES_DISPLAY_REQUIRED with ES_CONTINUOUS): the presenter inhibits the desktop's
//   screen saver while it is asked for, or while SPI_SETSCREENSAVEACTIVE has switched the screen saver off.
//   ExitWindowsEx fails with ERROR_PRIVILEGE_NOT_HELD (and says so on standard error) unless the
//   environment has MOVANTO_ALLOW_SHUTDOWN=1; then it asks the system's "systemctl" to power off or reboot.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define NORMAL_PRIORITY_CLASS 0x00000020u
#define CREATE_NO_WINDOW 0x08000000u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define STILL_ACTIVE 259u
#define STARTF_USESHOWWINDOW 0x00000001u

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
#define CreateProcess CreateProcessA
UINT WinExec(LPCSTR commandLine, UINT show);
typedef STARTUPINFOA STARTUPINFO;

// The arguments a command line holds, by the Windows rules above.
namespace win32 {
std::vector<std::string> SplitCommandLine(const char* commandLine);
// One argument written for a command line so that SplitCommandLine reads it back unchanged
// (quoted, with the backslashes before quotes doubled).
std::string QuoteCommandLineArgument(const std::string& argument);
// True while the display is to stay on (SetThreadExecutionState).
bool DisplayRequired();
} // namespace win32

typedef DWORD EXECUTION_STATE;
#define ES_SYSTEM_REQUIRED 0x00000001u
#define ES_DISPLAY_REQUIRED 0x00000002u
#define ES_AWAYMODE_REQUIRED 0x00000040u
#define ES_CONTINUOUS 0x80000000u
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

#define EWX_LOGOFF 0x0u
#define EWX_SHUTDOWN 0x1u
#define EWX_REBOOT 0x2u
#define EWX_FORCE 0x4u
#define EWX_POWEROFF 0x8u
BOOL ExitWindowsEx(UINT flags, DWORD reason);
