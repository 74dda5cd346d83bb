// ShellExecuteExA "open" over xdg-open (shellapi.h).
#include <windows.h>
#include <shellapi.h>

#include "win32/process.h"

#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_lock;
std::string g_program = "xdg-open";

} // namespace

void SetShellOpenProgramForTesting(const char* program) {
    std::lock_guard<std::mutex> l(g_lock);
    g_program = program && *program ? program : "xdg-open";
}

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info) {
    if (!info || info->cbSize != sizeof *info || !info->lpFile || !*info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((info->lpVerb && *info->lpVerb && strcasecmp(info->lpVerb, "open") != 0) ||
        (info->lpParameters && *info->lpParameters) || (info->fMask & ~SEE_MASK_NOCLOSEPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string program;
    {
        std::lock_guard<std::mutex> l(g_lock);
        program = g_program;
    }
    std::string line =
        win32::QuoteCommandLineArgument(program) + " " + win32::QuoteCommandLineArgument(info->lpFile);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, info->lpDirectory, nullptr,
                        &pi)) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2)); // SE_ERR_FNF
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(33));
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = pi.hProcess;
    else
        CloseHandle(pi.hProcess);
    return TRUE;
}

namespace {

HINSTANCE ShellResult(uintptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
    if (!file || !*file)
        return ShellResult(2);
    if (verb && *verb && strcasecmp(verb, "open") != 0)
        return ShellResult(31);
    struct stat st {};
    if (::stat(file, &st) == 0 && S_ISREG(st.st_mode) && ::access(file, X_OK) == 0) {
        std::string line = win32::QuoteCommandLineArgument(file);
        if (parameters && *parameters)
            line += std::string(" ") + parameters;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(file, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, nullptr, &pi))
            return ShellResult(GetLastError() == ERROR_FILE_NOT_FOUND ? 2 : 5);
        CloseHandle(pi.hProcess);
        return ShellResult(33);
    }
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    if (!ShellExecuteExA(&info))
        return GetLastError() == ERROR_NOT_SUPPORTED ? ShellResult(31)
               : info.hInstApp                       ? info.hInstApp
                                                     : ShellResult(2);
    return info.hInstApp;
}
