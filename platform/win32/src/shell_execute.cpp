// ShellExecuteExA "open" over xdg-open (shellapi.h).
#include <windows.h>
#include <shellapi.h>

#include "win32/process.h"

#include <mutex>
#include <string>
#include <strings.h>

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
