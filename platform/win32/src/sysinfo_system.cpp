// Version, processors and memory status.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

constexpr DWORD kMajor = 6, kMinor = 1, kBuild = 7601;
constexpr uintptr_t kMinAddress = 0x10000;
constexpr uintptr_t kMaxAddress = 0x7FFFFFFEFFFFull;

struct MemInfo {
    uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
};

// /proc/meminfo, or sysinfo() when it cannot be read.
bool ReadMemInfo(MemInfo* m) {
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        bool haveAvailable = false;
        uint64_t freeKb = 0, buffersKb = 0, cachedKb = 0;
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            char key[64];
            if (std::sscanf(line, "%63[^:]: %llu", key, &kb) != 2)
                continue;
            std::string k = key;
            if (k == "MemTotal")
                m->total = kb * 1024;
            else if (k == "MemAvailable") {
                m->available = kb * 1024;
                haveAvailable = true;
            } else if (k == "MemFree")
                freeKb = kb;
            else if (k == "Buffers")
                buffersKb = kb;
            else if (k == "Cached")
                cachedKb = kb;
            else if (k == "SwapTotal")
                m->swapTotal = kb * 1024;
            else if (k == "SwapFree")
                m->swapFree = kb * 1024;
        }
        std::fclose(f);
        if (!haveAvailable)
            m->available = (freeKb + buffersKb + cachedKb) * 1024;
        if (m->total > 0)
            return true;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0)
        return false;
    m->total = uint64_t(si.totalram) * si.mem_unit;
    m->available = uint64_t(si.freeram + si.bufferram) * si.mem_unit;
    m->swapTotal = uint64_t(si.totalswap) * si.mem_unit;
    m->swapFree = uint64_t(si.freeswap) * si.mem_unit;
    return true;
}

// The address space the process has mapped (VmSize), for the free-virtual figure.
uint64_t MappedBytes() {
    uint64_t kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long v = 0;
            if (std::sscanf(line, "VmSize: %llu", &v) == 1) {
                kb = v;
                break;
            }
        }
        std::fclose(f);
    }
    return kb * 1024;
}

} // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 1");
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

DWORD GetVersion() {
    return (kBuild << 16) | (kMinor << 8) | kMajor;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kMinAddress);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kMaxAddress);
    // The processors this process may run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    DWORD count = 0;
    DWORD_PTR mask = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (CPU_ISSET(i, &set)) {
                ++count;
                if (i < 64)
                    mask |= DWORD_PTR(1) << i;
            }
        }
    }
    if (count == 0) {
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<DWORD>(online) : 1;
        mask = count >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << count) - 1;
    }
    info->dwNumberOfProcessors = count;
    info->dwActiveProcessorMask = mask;
    info->dwAllocationGranularity = 65536;
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __asm__("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(1), "c"(0));
    unsigned family = (eax >> 8) & 0xF, model = (eax >> 4) & 0xF, stepping = eax & 0xF;
    if (family == 0xF)
        family += (eax >> 20) & 0xFF;
    if (family == 0x6 || family >= 0xF)
        model |= ((eax >> 16) & 0xF) << 4;
    info->wProcessorLevel = static_cast<WORD>(family);
    info->wProcessorRevision = static_cast<WORD>((model << 8) | stepping);
#endif
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
    GetSystemInfo(info);
}

BOOL IsWow64Process(HANDLE, PBOOL wow64) {
    if (!wow64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64 = FALSE; // a native 64-bit process
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MemInfo m;
    if (!ReadMemInfo(&m)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (m.available > m.total)
        m.available = m.total;
    status->ullTotalPhys = m.total;
    status->ullAvailPhys = m.available;
    // The commit limit: physical memory plus swap.
    status->ullTotalPageFile = m.total + m.swapTotal;
    status->ullAvailPageFile = m.available + m.swapFree;
    status->ullTotalVirtual = kMaxAddress + 1 - kMinAddress;
    uint64_t mapped = MappedBytes();
    status->ullAvailVirtual = mapped < status->ullTotalVirtual ? status->ullTotalVirtual - mapped : 0;
    status->ullAvailExtendedVirtual = 0;
    status->dwMemoryLoad =
        m.total ? static_cast<DWORD>(((m.total - m.available) * 100 + m.total / 2) / m.total) : 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status)
        return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    std::memset(static_cast<void*>(status), 0, sizeof(*status));
    status->dwLength = sizeof(MEMORYSTATUS);
    if (!GlobalMemoryStatusEx(&ex))
        return;
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = ex.ullTotalPhys;
    status->dwAvailPhys = ex.ullAvailPhys;
    status->dwTotalPageFile = ex.ullTotalPageFile;
    status->dwAvailPageFile = ex.ullAvailPageFile;
    status->dwTotalVirtual = ex.ullTotalVirtual;
    status->dwAvailVirtual = ex.ullAvailVirtual;
}
