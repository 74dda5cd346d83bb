// Registry values, the program that opens a file type, the explorer's hidden-file settings and
// restart registration.
#include "core/SystemInfo.h"

#include "core/TextHelpers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A string value (REG_SZ or REG_EXPAND_SZ) of any length; false when missing or not a string.
bool ReadStringValue(HKEY root, const char* subKey, const char* value, std::string& out) {
    // Two calls share one handle: the first asks for the type and size, the second fetches the
    // bytes. RegCloseKey runs on success and failure alike once the key is open.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // The registry doesn't promise a terminator in stored strings, so the buffer has one spare
        // zero byte. A value that grows between the two calls makes the second one fail, and the
        // result is false.
        std::vector<char> data(size + 1, '\0');
        ok = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
             ERROR_SUCCESS;
        // Stops at the first NUL, so the stored terminator isn't counted in the string's length.
        if (ok)
            out.assign(data.data(), strnlen(data.data(), size));
    }
    RegCloseKey(key);
    return ok;
}

// The executable file a bare program name stands for along PATH; empty when there is none.
// (SearchPathA is not in win32/fileapi.h yet; this is the part of it the lookup needs.)
std::string SearchAlongPath(const std::string& name) {
    // A name with a '/' is already a path and is left to the caller as it is.
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // With "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop. Empty
    // entries are skipped, not taken as the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

} // namespace

// Returns the length without the terminator. 0 stands for a missing, empty or too long value
// alike, and the buffer then holds "" unless it is null or has size 0.
DWORD RegReadString(HKEY root, const char* subKey, const char* value, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    std::string text;
    // Nothing is cut short: with size 4, "abc" fits with its terminator and "abcd" is refused.
    if (!ReadStringValue(root, subKey, value, text) || text.empty() || text.size() >= size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// 0 means a missing value as well as a stored 0, so callers can't tell them apart.
DWORD RegReadDword(HKEY root, const char* subKey, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    // The type isn't checked. A value longer than four bytes makes the query fail, and a shorter
    // one leaves the upper bytes zero.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD type = 0, size = sizeof(data);
    const bool ok = RegQueryValueExA(key, value, nullptr, &type, data, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!ok)
        return 0;
    // Lowest byte first: 01 02 00 00 gives 0x0201 = 513.
    return static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
           (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24);
}

// Goes from the extension to its class name, then to that class's open command. `command` gets the
// command as stored and is required; `program` may be null, otherwise it must hold MAX_PATH
// characters.
bool GetAssociatedProgram(char* command, char* program, const char* extension, DWORD commandSize) {
    if (extension == nullptr || *extension == '\0')
        return false;
    std::string className;
    if (!ReadStringValue(HKEY_CLASSES_ROOT, extension, nullptr, className) || className.empty() ||
        className.size() > MAX_PATH)
        return false;
    const std::string commandKey = className + "\\shell\\open\\command";
    std::string text;
    if (!ReadStringValue(HKEY_CLASSES_ROOT, commandKey.c_str(), nullptr, text) || text.empty())
        return false;
    if (command == nullptr || text.size() >= commandSize)
        return false;
    std::memcpy(command, text.c_str(), text.size() + 1);

    // "\"prog\" \"%1\"" and "prog %1": the program without quotes and arguments from %1 on.
    if (text.front() == '"') {
        // `"prog" "%1"` becomes `prog" "%1"`, then `prog "%1"`; the cut below leaves `prog`.
        text.erase(0, 1);
        const size_t close = text.find('"');
        if (close != std::string::npos)
            text.erase(close, 1);
    }
    // The quoted form is tried first so that its opening quote goes too. cut - 1 also takes the
    // space before the placeholder.
    size_t cut = text.find("\"%1\"");
    if (cut == std::string::npos)
        cut = text.find("%1");
    if (cut != std::string::npos)
        text.erase(cut > 0 ? cut - 1 : 0);

    // The first call gives only the length needed. If expansion fails, the text stays as it was.
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed > 0) {
        std::vector<char> expanded(needed + 1, '\0');
        if (ExpandEnvironmentStringsA(text.c_str(), expanded.data(), needed + 1) > 0)
            text = expanded.data();
    }
    // Gives a full path for a bare name found along PATH; otherwise the text is kept.
    const std::string found = SearchAlongPath(text);
    if (!found.empty())
        text = found;

    if (program != nullptr)
        SafeStrCopy(program, text.c_str(), MAX_PATH);
    return true;
}

// RegReadDword gives 0 for a missing value, so both kinds are false when nothing is stored, as is
// any other kind.
bool GetExplorerHiddenSetting(int kind) {
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    if (kind == 1)
        return RegReadDword(HKEY_CURRENT_USER, key, "ShowSuperHidden") != 0;
    if (kind == 2)
        return RegReadDword(HKEY_CURRENT_USER, key, "Hidden") == 1;
    return false;
}

HRESULT RegisterRestartCommand(const char* commandLine, DWORD flags) {
    // Exactly 2048 characters still pass; a null command line skips the check.
    if (commandLine != nullptr && std::strlen(commandLine) > 2048)
        return E_INVALIDARG;
    WideTextHolder wide;
    wide.Set(commandLine);
    typedef HRESULT (*RegisterApplicationRestartFunc)(const WCHAR*, DWORD);
    // Restart registration belongs to the Windows error reporting; the system here has none,
    // so the lookup finds nothing and the call is left out.
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
        if (FARPROC proc = GetProcAddress(kernel, "RegisterApplicationRestart")) {
            auto registerRestart =
                reinterpret_cast<RegisterApplicationRestartFunc>(reinterpret_cast<void*>(proc));
            registerRestart(wide.Get(), flags);
        }
    }
    return E_FAIL;
}
