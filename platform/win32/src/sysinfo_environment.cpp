// Machine and user names, environment variables, the command line, debug output.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Guards our own use of the environment (getenv/setenv are not safe against each other).
std::mutex& EnvLock() {
    static auto* m = new std::mutex;
    return *m;
}

// Names are case-insensitive as on Windows: an exact match first, then any case.
bool FindVariable(const char* name, std::string* foundName, std::string* value) {
    if (const char* v = std::getenv(name)) {
        *foundName = name;
        *value = v;
        return true;
    }
    const size_t n = std::strlen(name);
    for (char** e = environ; e && *e; ++e) {
        if (strncasecmp(*e, name, n) == 0 && (*e)[n] == '=') {
            foundName->assign(*e, n);
            *value = *e + n + 1;
            return true;
        }
    }
    return false;
}

// Copies text into a caller buffer of size characters, the GetComputerName/GetUserName way.
bool CopyOut(const std::string& text, LPSTR buffer, LPDWORD size, DWORD shortError, bool countTerminator) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!buffer || *size < text.size() + 1) {
        *size = static_cast<DWORD>(text.size() + 1);
        SetLastError(shortError);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = static_cast<DWORD>(text.size() + (countTerminator ? 1 : 0));
    return true;
}

std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    // Backslashes are literal except before a quote, where they are doubled.
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

struct CommandLine {
    std::mutex lock;
    std::vector<std::unique_ptr<std::string>> texts; // earlier texts stay valid for old callers
};

CommandLine& Command() {
    static auto* c = new CommandLine;
    return *c;
}

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) {
        if (!out.empty())
            out += ' ';
        out += QuoteArgument(a);
    }
    return out;
}

} // namespace

namespace win32 {

void SetCommandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    CommandLine& c = Command();
    std::lock_guard<std::mutex> g(c.lock);
    c.texts.push_back(std::make_unique<std::string>(JoinArguments(args)));
}

} // namespace win32

LPSTR GetCommandLineA() {
    CommandLine& c = Command();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.texts.empty()) {
        std::vector<std::string> args;
        if (FILE* f = std::fopen("/proc/self/cmdline", "re")) {
            std::string all;
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                all.append(buf, n);
            std::fclose(f);
            for (size_t pos = 0; pos < all.size();) {
                size_t end = all.find('\0', pos);
                if (end == std::string::npos)
                    end = all.size();
                args.push_back(all.substr(pos, end - pos));
                pos = end + 1;
            }
        }
        c.texts.push_back(std::make_unique<std::string>(JoinArguments(args)));
    }
    return c.texts.back()->data();
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // The NetBIOS form: the first label, upper-case, at most 15 characters.
    std::string name = host;
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return CopyOut(name, buffer, size, ERROR_BUFFER_OVERFLOW, false) ? TRUE : FALSE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    std::string name;
    struct passwd pw {};
    struct passwd* result = nullptr;
    std::vector<char> work(16384);
    if (getpwuid_r(getuid(), &pw, work.data(), work.size(), &result) == 0 && result && result->pw_name)
        name = result->pw_name;
    else if (const char* user = std::getenv("USER"))
        name = user;
    if (name.empty()) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    return CopyOut(name, buffer, size, ERROR_INSUFFICIENT_BUFFER, true) ? TRUE : FALSE;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name || !*name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::string found, value;
    {
        std::lock_guard<std::mutex> g(EnvLock());
        if (!FindVariable(name, &found, &value)) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return 0;
        }
    }
    if (!buffer || size < value.size() + 1)
        return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    if (value.empty())
        SetLastError(ERROR_SUCCESS); // 0 then means "empty", not "missing"
    return static_cast<DWORD>(value.size());
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(EnvLock());
    std::string found, old;
    const std::string key = FindVariable(name, &found, &old) ? found : std::string(name);
    if (!value) {
        unsetenv(key.c_str()); // removing an absent variable leaves what was asked for
        return TRUE;
    }
    if (setenv(key.c_str(), value, 1) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    {
        std::lock_guard<std::mutex> g(EnvLock());
        for (const char* p = source; *p;) {
            const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
            if (!close) {
                out += *p++;
                continue;
            }
            std::string name(p + 1, close);
            std::string found, value;
            // Unknown names and "%%" stay as they are.
            if (!name.empty() && FindVariable(name.c_str(), &found, &value))
                out += value;
            else
                out.append(p, close + 1);
            p = close + 1;
        }
    }
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (destination && size >= needed)
        std::memcpy(destination, out.c_str(), needed);
    return needed;
}

void OutputDebugStringA(LPCSTR text) {
    if (!text || !std::getenv("MOVANTO_DEBUG_OUTPUT"))
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
