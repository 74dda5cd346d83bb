// Windows version tests and small system queries.
#include "core/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Null stands for GetVersionExA.
std::atomic<VersionQueryFunc> g_versionQuery{nullptr};

// The shared version record (the audio engine's globals keep it on Windows). The tests write it
// on the GUI thread; the lock only keeps a stray caller from reading half a record.
std::mutex g_versionLock;
// Guarded by g_versionLock.
OSVERSIONINFOA g_version{};
// Set by the first successful refresh and not cleared afterwards; IsWindowsNT reads it to decide
// whether the record can answer.
bool g_haveVersion = false;

BOOL QueryVersion(OSVERSIONINFOA* info) {
    // Loaded once, so the null test and the call see the same function even when another thread
    // swaps it in between.
    VersionQueryFunc query = g_versionQuery.load();
    return query ? query(info) : GetVersionExA(info);
}

// Refreshes the shared record; false (and the record left as it was) when the query fails.
bool RefreshVersion(OSVERSIONINFOA& out) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!QueryVersion(&info))
        return false;
    // The strstr and strlen calls on this text need a terminator, whatever the query filled in.
    info.szCSDVersion[sizeof(info.szCSDVersion) - 1] = '\0';
    // Taken only after the query has returned, so a replacement query never runs under the lock.
    std::lock_guard<std::mutex> guard(g_versionLock);
    g_version = info;
    g_haveVersion = true;
    out = info;
    return true;
}

// The service pack from the last character of a "Service Pack n" text; 0 without one.
int ServicePackOf(const OSVERSIONINFOA& v) {
    if (std::strstr(v.szCSDVersion, "Service") == nullptr)
        return 0;
    // The text contains "Service" here, so n is at least 7 and n - 1 is a valid index. "Service
    // Pack 3" gives 3; a text ending in a letter gives 0.
    const size_t n = std::strlen(v.szCSDVersion);
    const char last = v.szCSDVersion[n - 1];
    return (last >= '0' && last <= '9') ? last - '0' : 0;
}

bool Is(const OSVERSIONINFOA& v, DWORD major, DWORD minor) {
    return v.dwMajorVersion == major && v.dwMinorVersion == minor;
}

// The NT tests with a service-pack out argument.
template <typename Test> bool TestWithServicePack(int* servicePack, Test test) {
    OSVERSIONINFOA v;
    // When the query or the test fails, the caller's service pack variable is not written.
    if (!RefreshVersion(v) || !test(v))
        return false;
    if (servicePack != nullptr)
        *servicePack = ServicePackOf(v);
    return true;
}

} // namespace

// Returns the previous query so that a caller can put it back. The stored record stays, so
// IsWindowsNT answers from the old one until a refreshing test has run.
VersionQueryFunc SetVersionQueryForTesting(VersionQueryFunc query) {
    return g_versionQuery.exchange(query);
}

bool IsWindowsNT6(short* reserved, DWORD* productType) {
    OSVERSIONINFOA v;
    // Major version 6 runs from Windows Vista to 8.1; a reported 10 gives false.
    if (!RefreshVersion(v) || v.dwMajorVersion != 6)
        return false;
    if (reserved != nullptr)
        *reserved = 0;
    if (productType != nullptr)
        *productType = GetWindowsProductType();
    return true;
}

bool IsWindowsXPOtherBuild(int* servicePack) {
    return TestWithServicePack(
        servicePack, [](const OSVERSIONINFOA& v) { return Is(v, 5, 1) && v.dwBuildNumber != 2600; });
}

bool IsWindowsXP(int* servicePack) {
    return TestWithServicePack(
        servicePack, [](const OSVERSIONINFOA& v) { return Is(v, 5, 1) && v.dwBuildNumber == 2600; });
}

bool IsWindows2000(int* servicePack) {
    return TestWithServicePack(servicePack, [](const OSVERSIONINFOA& v) { return Is(v, 5, 0); });
}

bool IsWindowsNT4(int* servicePack) {
    return TestWithServicePack(servicePack, [](const OSVERSIONINFOA& v) {
        return Is(v, 4, 0) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    });
}

bool IsWindowsNT351(int* servicePack) {
    return TestWithServicePack(servicePack, [](const OSVERSIONINFOA& v) { return Is(v, 3, 51); });
}

bool IsWindowsMe() {
    OSVERSIONINFOA v;
    return RefreshVersion(v) && Is(v, 4, 90) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWindows98SE() {
    OSVERSIONINFOA v;
    // On 9x the high word of the build number repeats the major and minor version, so only the low
    // word is compared: 0x040A08AE gives 0x08AE = 2222.
    return RefreshVersion(v) && Is(v, 4, 10) && (v.dwBuildNumber & 0xFFFF) == 2222 &&
           v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWindows98() {
    OSVERSIONINFOA v;
    return RefreshVersion(v) && Is(v, 4, 10) && (v.dwBuildNumber & 0xFFFF) == 1998 &&
           v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWindows95(char* serviceChar) {
    OSVERSIONINFOA v;
    // Windows 95 and NT 4 both report 4.0; the platform id tells them apart.
    if (!RefreshVersion(v) || !Is(v, 4, 0) || v.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS)
        return false;
    if (serviceChar != nullptr) {
        const size_t n = std::strlen(v.szCSDVersion);
        *serviceChar = n > 0 ? v.szCSDVersion[n - 1] : '\0';
    }
    return true;
}

bool IsWindowsNT() {
    {
        // The inner block releases the lock before RefreshVersion takes it again; std::mutex is
        // not recursive, so holding it on would deadlock.
        std::lock_guard<std::mutex> guard(g_versionLock);
        if (g_haveVersion)
            return g_version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }
    // Nothing stored yet: the record is read once.
    OSVERSIONINFOA v;
    return RefreshVersion(v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWindows2000OrLater() {
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    OSVERSIONINFOA* info = reinterpret_cast<OSVERSIONINFOA*>(&ex);
    // Asks with the extended size first, then with the basic one for systems that refuse it. Both
    // structures begin with the same fields, so the basic answer can be copied over the front. The
    // shared record is not touched.
    if (!QueryVersion(info)) {
        OSVERSIONINFOA basic{};
        basic.dwOSVersionInfoSize = sizeof(basic);
        if (!QueryVersion(&basic))
            return false;
        std::memcpy(info, &basic, sizeof(basic));
    }
    if (ex.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // 5.0.2195 gives false, 5.0.2196, 5.1 and 6.0 give true.
    return ex.dwMajorVersion > 5 ||
           (ex.dwMajorVersion == 5 && (ex.dwMinorVersion > 0 || ex.dwBuildNumber > 2195));
}

DWORD GetWindowsProductType() {
    typedef BOOL (*GetProductInfoFunc)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (kernel == nullptr)
        return 0;
    // Looked up at run time because systems before version 6 don't export it; linking to it
    // directly would keep the program from starting there. GetModuleHandleA adds no reference, so
    // nothing is freed.
    FARPROC proc = GetProcAddress(kernel, "GetProductInfo");
    if (proc == nullptr)
        return 0;
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    if (!QueryVersion(reinterpret_cast<OSVERSIONINFOA*>(&ex)))
        return 0;
    DWORD type = 0;
    auto getProductInfo = reinterpret_cast<GetProductInfoFunc>(reinterpret_cast<void*>(proc));
    if (!getProductInfo(ex.dwMajorVersion, ex.dwMinorVersion, ex.wServicePackMajor, ex.wServicePackMinor,
                        &type))
        return 0;
    return type;
}

bool IsWow64() {
    BOOL wow64 = FALSE;
    // A failed call counts as not running under WOW64.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool IsDwmCompositionEnabled() {
    // This call also refreshes the shared version record. Any major version other than 6 ends here
    // with false.
    if (!IsWindowsNT6())
        return false;
    typedef HRESULT (*DwmIsCompositionEnabledFunc)(BOOL*);
    HMODULE dwm = LoadLibraryA("dwmapi.dll");
    if (dwm == nullptr)
        return false; // no desktop window manager here
    bool enabled = false;
    if (FARPROC proc = GetProcAddress(dwm, "DwmIsCompositionEnabled")) {
        BOOL on = FALSE;
        auto query = reinterpret_cast<DwmIsCompositionEnabledFunc>(reinterpret_cast<void*>(proc));
        // The flag counts only when the call itself succeeded.
        enabled = SUCCEEDED(query(&on)) && on;
    }
    // Balances LoadLibraryA; the function pointer must not be used after this.
    FreeLibrary(dwm);
    return enabled;
}

bool IsOwnProcessInForeground() {
    HWND foreground = GetForegroundWindow();
    // There may be no foreground window for a moment, for example while activation changes.
    if (!foreground)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    // The id stays 0 when the window has gone in the meantime, which gives false.
    return process != 0 && process == GetCurrentProcessId();
}
