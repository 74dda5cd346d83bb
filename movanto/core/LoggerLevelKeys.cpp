// The logger's level in the registry (the unnamed DWORD of its key below HKEY_CURRENT_USER) and
// its default file name beside the user's other files.
#include "core/LoggerImpl.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"

#include <cstring>

void CLoggerImpl::DeleteLevelKey(const char* keyPath) {
    if (keyPath && *keyPath)
        RegDeleteKeyA(HKEY_CURRENT_USER, keyPath);
}

void CLoggerImpl::LoadLevel(const char* keyPath) {
    if (!keyPath || !*keyPath)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        value = 0;
    RegCloseKey(key);
    // A stored value with the top bit set reads as negative and is clamped to 0.
    SetLevel(static_cast<int32_t>(value));
}

void CLoggerImpl::SaveLevel(const char* keyPath) {
    if (!keyPath || !*keyPath)
        return;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return;
    int32_t level = GetLevel();
    DWORD value = level < 0 ? 0 : static_cast<DWORD>(level);
    RegSetValueExA(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// The program file's name with the extension "log" in the user directories folder; the caller
// holds the settings lock. An empty mapping leaves the name empty and fails.
int CLoggerImpl::ComputeDefaultFileName() {
    try {
        char module[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameA(nullptr, module, sizeof(module));
        if (n == 0 || n >= sizeof(module))
            return LOGGER_ERR_FAILED;
        char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(module, drive, dir, name, ext);
        CString mapped;
        ResolveUserDirectoriesPath(mapped, name, 0);
        if (mapped.IsEmpty())
            return LOGGER_ERR_FAILED;
        _splitpath(mapped, drive, dir, name, ext);
        char full[_MAX_PATH * 2] = {};
        _makepath(full, drive, dir, name, "log");
        size_t length = std::strlen(full);
        if (length == 0 || length > MAX_PATH)
            return LOGGER_ERR_FAILED;
        std::memcpy(m_szFileName, full, length + 1);
        return 0;
    } catch (...) {
        return LOGGER_ERR_FAILED;
    }
}
