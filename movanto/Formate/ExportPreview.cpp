/*
 * Opens a file in an installed companion player or, failing that, through the shell's "open" verb.
 * The player's path comes from the registry, can be replaced by an installation setting, and is
 * kept in g_program until a reset. g_lock guards that path and g_built; the private helpers take
 * no lock themselves, so whoever calls Program() must hold it.
 */
#include "Formate/ExportPreview.h"

#include "Formate/ExportFiles.h"
#include "Formate/ExportServices.h"
#include "core/Logger.h"

#include <shellapi.h>
#include <win32/process.h>

#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

std::mutex g_lock;
bool g_built = false;
std::string g_program;

// The companion programs' keys, photos first, then the media program's editions from the highest.
const char* const kCompanionKeys[] = {
    "Software\\ORVEL\\Fenmar_2005",  "Software\\ORVEL\\Trovix_Deluxe", "Software\\ORVEL\\Trovix_Plus",
    "Software\\ORVEL\\Trovix_Basic", "Software\\ORVEL\\Trovix_SE",
};

bool ReadString(HKEY key, const char* name, std::string* out) {
    char value[MAX_PATH] = {};
    // One byte is held back, so the zeroed buffer stays terminated even when the stored string has
    // no terminator.
    DWORD type = 0, size = sizeof value - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    *out = value;
    return true;
}

std::string ProgramFromRegistry() {
    for (const char* keyName : kCompanionKeys) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        std::string path, exe;
        // 258 characters plus a separator and the terminator make 260, which is MAX_PATH.
        const bool ok = ReadString(key, "ProgramPath", &path) && ReadString(key, "ProgramEXE", &exe) &&
                        path.size() + exe.size() <= 258 && !(path.empty() && exe.empty());
        RegCloseKey(key);
        // The first key that opens decides: if its values are incomplete or too long, the search
        // ends and later keys are not tried.
        if (!ok)
            break;
        if (!path.empty() && path.back() != '\\' && path.back() != '/')
            path += '/';
        return path + exe;
    }
    GlobalLogPrintf(1, "ExternalPreview: Error during initializing path from Trovix (%s, line %d)!", __FILE__,
                    __LINE__);
    return std::string();
}

const std::string& Program() {
    if (!g_built) {
        g_program = ProgramFromRegistry();
        if (const auto setting = GetExportServices().installationSetting) {
            char value[MAX_PATH] = {};
            if (setting("Fenmar_Path", value, sizeof value) && value[0])
                g_program = value;
            else if (setting("jukebox_Path", value, sizeof value) && value[0])
                g_program = value;
        }
        // The program itself must exist: its path is tested, not the command text.
        if (!FileExists(g_program.c_str()) || IsFolder(g_program.c_str()))
            g_program.clear();
        // Set for an empty result too, so a failed search is not repeated until
        // ResetExternalPreviewProgram.
        g_built = true;
    }
    return g_program;
}

bool EndsWith(const char* text, const char* ext) {
    const size_t n = std::strlen(text), e = std::strlen(ext);
    return n >= e && strcasecmp(text + n - e, ext) == 0;
}

} // namespace

// The pointer leads into g_program and holds only until the next reset.
const char* ExternalPreviewProgram() {
    std::lock_guard<std::mutex> l(g_lock);
    return Program().c_str();
}

void ResetExternalPreviewProgram() {
    std::lock_guard<std::mutex> l(g_lock);
    g_built = false;
    g_program.clear();
}

HRESULT ExternalPreviewEx(const char* file, bool skipPlayer, bool allowShell) {
    if (!file)
        return E_INVALIDARG;
    std::string program;
    {
        // Copied under the lock, so that starting the process does not hold it.
        std::lock_guard<std::mutex> l(g_lock);
        program = Program();
    }
    // .mov and .rm files go straight to the shell, as does a file whose player fails to start;
    // both need allowShell.
    if (!skipPlayer && !program.empty() && *file && !EndsWith(file, ".mov") && !EndsWith(file, ".rm")) {
        // The file is one argument of its own, never pasted into a shell's command; the player
        // inherits no descriptor of ours.
        std::string line =
            win32::QuoteCommandLineArgument(program) + " " + win32::QuoteCommandLineArgument(file);
        PROCESS_INFORMATION pi{};
        if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                           nullptr, nullptr, nullptr, &pi)) {
            if (pi.hProcess)
                CloseHandle(pi.hProcess);
            return S_OK;
        }
    }
    if (!allowShell)
        return E_FAIL;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    info.lpFile = file;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) ? S_OK : E_FAIL;
}
