// Processes over posix_spawn, the execution state, and the refused shutdown (win32/process.h).
#include <windows.h>
#include "win32/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

// Starts child processes with posix_spawn behind the Windows process calls, and keeps the
// execution state and the shutdown switch. A command line is split into arguments, spawned, and
// represented to the caller by an event handle. A detached thread waits for each child made by
// CreateProcessA, records its exit code under that handle and then signals the event. The exit
// code table is shared between those threads and the callers, so it is touched under one lock. The
// execution state is a separate atomic value.
extern char** environ;

namespace {

// Guards the table returned by ExitCodes(); hold it for the lookup and for the use of the entry
// found.
std::mutex g_lock;
// The exit code of each child handle, STILL_ACTIVE while it runs. Handles are kept until the
// process ends (a closed handle's entry only stays as long as its waiter). The table is never
// destroyed: a child's waiter thread may still record its code while the process ends.
std::map<HANDLE, DWORD>& ExitCodes() {
    static auto* codes = new std::map<HANDLE, DWORD>;
    return *codes;
}
std::atomic<EXECUTION_STATE> g_executionState{0};

// Spawns argv with only the standard descriptors: every other one is closed in the child.
bool Spawn(const std::vector<std::string>& args, const char* folder, pid_t* pid, bool ownGroup = false) {
    if (args.empty())
        return false;
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the spawn call
    // returns.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The change of folder happens in the child before the program is loaded, so the parent's own
    // folder stays as it is.
    if (folder && *folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child the leader of a new group. Without the flag the attribute would be
    // ignored.
    if (ownGroup) {
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    }
    // A bare name such as systemctl is searched for in PATH; a name with a slash is taken as a
    // path.
    const int rc = args[0].find('/') == std::string::npos
                       ? posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ)
                       : posix_spawn(pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno. WinExec tells its
    // failures apart by the last error set here.
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

} // namespace

namespace win32 {

std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> out;
    if (!line)
        return out;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            size_t slashes = 0;
            while (*p == '\\') {
                ++slashes;
                ++p;
            }
            // Backslashes count as escapes only before a quote. Two and a quote give one backslash
            // and switch quoting; three and a quote give one backslash and a literal quote.
            if (*p == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else if (quoted && p[1] == '"') {
                    arg += '"'; // "" inside quotes is a quote
                    ++p;
                } else {
                    quoted = !quoted;
                }
                ++p;
            } else {
                arg.append(slashes, '\\');
                // The run of backslashes may have ended at a blank or at the end of the line,
                // which must not be added to the argument.
                if (*p && (quoted || (*p != ' ' && *p != '\t')))
                    arg += *p++;
            }
        }
        out.push_back(arg);
    }
    return out;
}

std::string QuoteCommandLineArgument(const std::string& arg) {
    std::string out = "\"";
    size_t slashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            // Doubles the held backslashes and adds one for the quote, so that SplitCommandLine
            // restores both: 1 becomes 3, read back as 3 / 2 = 1 and a literal quote.
            out.append(2 * slashes + 1, '\\');
            out += '"';
        } else {
            out.append(slashes, '\\');
            out += c;
        }
        slashes = 0;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled or they would
    // escape it.
    out.append(2 * slashes, '\\');
    return out + "\"";
}

bool DisplayRequired() {
    const EXECUTION_STATE s = g_executionState.load(std::memory_order_acquire);
    return (s & ES_CONTINUOUS) && (s & ES_DISPLAY_REQUIRED);
}

} // namespace win32

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID, LPCSTR currentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION info) {
    std::vector<std::string> args;
    const char* closing = commandLine && commandLine[0] == '"' ? std::strchr(commandLine + 1, '"') : nullptr;
    if (!(applicationName && *applicationName) && closing) {
        // As on Windows, a leading quoted text is the program even when no blank follows it.
        args.emplace_back(static_cast<const char*>(commandLine) + 1, closing);
        for (std::string& a : win32::SplitCommandLine(closing + 1))
            args.push_back(std::move(a));
    } else {
        args = win32::SplitCommandLine(commandLine);
    }
    if (applicationName && *applicationName) {
        if (args.empty())
            args.push_back(applicationName);
        else
            args[0] = applicationName;
    }
    if (args.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pid_t pid = 0;
    if (!Spawn(args, currentDirectory, &pid, (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0))
        return FALSE;
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The waiter signals through its own duplicate, so the event outlives a caller that closes its
    // handle while the child runs.
    HANDLE waiterCopy = nullptr;
    if (done)
        DuplicateHandle(GetCurrentProcess(), done, GetCurrentProcess(), &waiterCopy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    {
        // The entry is made before the waiter starts, because the waiter only updates an entry it
        // finds.
        std::lock_guard<std::mutex> l(g_lock);
        ExitCodes()[done] = STILL_ACTIVE;
    }
    std::thread([pid, done, waiterCopy] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal reports 128 plus its number, so signal 9 gives 137.
        const DWORD code = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
        {
            // The code is stored before the event is set, so a caller woken by the event reads the
            // final code.
            std::lock_guard<std::mutex> l(g_lock);
            auto it = ExitCodes().find(done);
            if (it != ExitCodes().end())
                it->second = code;
        }
        if (waiterCopy) {
            SetEvent(waiterCopy);
            CloseHandle(waiterCopy);
        }
    }).detach();
    if (info) {
        info->hProcess = done;
        info->hThread = nullptr;
        info->dwProcessId = DWORD(pid);
        info->dwThreadId = 0;
    } else if (done) {
        CloseHandle(done);
    }
    return TRUE;
}

UINT WinExec(LPCSTR commandLine, UINT) {
    std::string line = commandLine ? commandLine : "";
    PROCESS_INFORMATION pi{};
    // WinExec reports success by a value above 31, so the errors map to small numbers and a
    // started program to 33.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
        return GetLastError() == ERROR_FILE_NOT_FOUND      ? 2u
               : GetLastError() == ERROR_INVALID_PARAMETER ? 0u
                                                           : 5u;
    CloseHandle(pi.hProcess);
    return 33;
}

// A running child gives TRUE with STILL_ACTIVE (259), which no recorded code equals, as an exit
// status ends at 255.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = ExitCodes().find(process);
    if (it == ExitCodes().end() || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = it->second;
    return TRUE;
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    const EXECUTION_STATE previous = g_executionState.load(std::memory_order_acquire);
    // Without ES_CONTINUOUS the request is a one-time reset of the idle timers: the kept state stays.
    if (flags & ES_CONTINUOUS)
        g_executionState.store(flags, std::memory_order_release);
    // Zero would mean failure to the caller, so the initial state is reported as ES_CONTINUOUS.
    return previous ? previous : ES_CONTINUOUS;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
    const char* allow = std::getenv("MOVANTO_ALLOW_SHUTDOWN");
    if (!allow || std::strcmp(allow, "1") != 0) {
        // Said where the program's other platform answers go, so that the refusal is seen.
        std::fprintf(stderr, "ExitWindowsEx(0x%x): refused, the shutdown is not allowed (MOVANTO_ALLOW_SHUTDOWN)\n",
                     flags);
        std::fflush(stderr);
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    const char* verb = (flags & EWX_REBOOT) ? "reboot" : "poweroff";
    pid_t pid = 0;
    // TRUE means that systemctl was started, not that it succeeded.
    return Spawn({"systemctl", verb}, nullptr, &pid) ? TRUE : FALSE;
}
