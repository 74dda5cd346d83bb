// Version, system and memory figures, names, environment, command line, modules.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Checks what the Win32 layer tells a program about its surroundings: a fixed Windows version,
// figures compared with sysconf, names, environment, command line, debug output and loaded
// modules. Much of it is about the buffer rules, where each call has its own way of counting the
// terminator and of reporting the size needed. Environment and command line belong to the whole
// process, so what a test sets there can be seen by later ones.
TEST(SysinfoVersion, ReportsWindows7ServicePack1) {
    OSVERSIONINFOEXA ex{};
    // The size field tells the call which structure it was given; the extended and the plain form
    // are both accepted, and 12, which fits neither, is refused below.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.dwBuildNumber, 7601u);
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_STREQ(ex.szCSDVersion, "Service Pack 1");
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
    ASSERT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwBuildNumber, 7601u);
    OSVERSIONINFOA wrong{};
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The low word holds the major version in its low byte and the minor in its high byte, so 6.1
    // reads as 0x0106.
    EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 6);
    EXPECT_EQ(HIBYTE(LOWORD(GetVersion())), 1);
}

TEST(SysinfoSystem, ProcessorsPagesAndWow64) {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_NE(si.dwActiveProcessorMask, 0u);
    // Allocation granularity is 64 KiB and is not tied to the page size compared above.
    EXPECT_EQ(si.dwAllocationGranularity, 65536u);
    EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);
    // Starts as TRUE so that the FALSE expected below must have been written by the call.
    BOOL wow = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
    EXPECT_FALSE(wow);
}

TEST(SysinfoMemory, StatusComesFromTheMachine) {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    const double total = static_cast<double>(pages) * static_cast<double>(page);
    // One percent of tolerance, so the two sources need not agree to the byte.
    EXPECT_NEAR(static_cast<double>(ms.ullTotalPhys), total, total * 0.01);
    EXPECT_GT(ms.ullAvailPhys, 0u);
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_GE(ms.ullTotalPageFile, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_GT(ms.ullAvailVirtual, 0u);
    // The running process already occupies part of its address space, so available must be below
    // total.
    EXPECT_LT(ms.ullAvailVirtual, ms.ullTotalVirtual);
    MEMORYSTATUSEX bad{};
    bad.dwLength = 8;
    EXPECT_FALSE(GlobalMemoryStatusEx(&bad));
    // Unlike the Ex form, the older call needs no length beforehand and fills it in itself.
    MEMORYSTATUS old{};
    GlobalMemoryStatus(&old);
    EXPECT_EQ(old.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(old.dwTotalPhys, ms.ullTotalPhys);
}

TEST(SysinfoNames, ComputerAndUserWithTheirBufferRules) {
    char buf[256];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_EQ(size, std::strlen(buf));
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    // Room for the terminator alone. The failed call answers the size needed including the
    // terminator, while success counts without it: a name of 4 characters gives size 4 and tiny 5.
    DWORD tiny = 1;
    EXPECT_FALSE(GetComputerNameA(buf, &tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(tiny, size + 1);

    // The call above replaced size with the length of the computer name, so the full capacity is
    // set again.
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_EQ(size, std::strlen(buf) + 1) << "the user name count includes the terminator";
    tiny = 1;
    EXPECT_FALSE(GetUserNameA(buf, &tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Success and failure both count the terminator here, so the two numbers are equal.
    EXPECT_EQ(tiny, size);
}

TEST(SysinfoEnvironment, GetSetAndCaseInsensitiveNames) {
    ASSERT_TRUE(SetEnvironmentVariableA("Movanto_Test_Var", "value 1"));
    char buf[64];
    EXPECT_EQ(GetEnvironmentVariableA("Movanto_Test_Var", buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "value 1");
    EXPECT_EQ(GetEnvironmentVariableA("MOVANTO_TEST_VAR", buf, sizeof buf), 7u) << "any case";
    // Seven characters and a terminator need 8 bytes. A result not below the buffer size means
    // nothing usable was copied; on success the count leaves the terminator out.
    EXPECT_EQ(GetEnvironmentVariableA("Movanto_Test_Var", buf, 7), 8u) << "too small: size needed";
    ASSERT_TRUE(SetEnvironmentVariableA("MOVANTO_TEST_VAR", "v2"));
    // getenv distinguishes case, so finding the new value under the first spelling shows that no
    // second variable was made.
    EXPECT_STREQ(std::getenv("Movanto_Test_Var"), "v2") << "the existing name is updated";
    ASSERT_TRUE(SetEnvironmentVariableA("Movanto_Test_Var", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("Movanto_Test_Var", buf, sizeof buf), 0u);
    // A result of 0 alone could also mean an empty value; the error code tells that the variable
    // is missing.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    // An equals sign separates name from value, so it cannot be part of a name.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
}

TEST(SysinfoEnvironment, ExpandReplacesKnownNamesOnly) {
    SetEnvironmentVariableA("MovantoDir", "/opt/movanto");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%MovantoDir%/bin", "/opt/movanto/bin"},
        {"%movantodir%", "/opt/movanto"},
        {"%NoSuchMovantoVar%/x", "%NoSuchMovantoVar%/x"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"a%MovantoDir%b%MovantoDir%", "a/opt/movantob/opt/movanto"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[128];
        DWORD n = ExpandEnvironmentStringsA(c.in, buf, sizeof buf);
        // The count includes the terminator, so the empty string gives 1. Unknown names and stray
        // percent signs come through unchanged.
        EXPECT_EQ(n, std::strlen(c.out) + 1) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char small[4] = "xyz";
    // The directory has 12 characters, so 13 bytes are needed and 4 are offered.
    EXPECT_EQ(ExpandEnvironmentStringsA("%MovantoDir%", small, sizeof small), 13u);
    EXPECT_STREQ(small, "xyz") << "a short buffer is left alone";
    SetEnvironmentVariableA("MovantoDir", nullptr);
}

TEST(SysinfoCommandLine, JoinsAndQuotesArguments) {
    // Kept as a copy, because the arguments set below replace the process's command line.
    std::string initial = GetCommandLineA();
    EXPECT_FALSE(initial.empty()) << "read from the process by default";
    char a0[] = "/usr/bin/movanto", a1[] = "my file.mvp", a2[] = "say \"hi\"", a3[] = "-x";
    char* argv[] = {a0, a1, a2, a3};
    win32::SetCommandLineArguments(4, argv);
    // Only arguments that need it are quoted: the one with a space, and the one with quotes, which
    // also get a backslash each.
    EXPECT_STREQ(GetCommandLineA(), "/usr/bin/movanto \"my file.mvp\" \"say \\\"hi\\\"\" -x");
}

TEST(SysinfoDebugOutput, WritesOnlyWhenAskedFor) {
    testing::internal::CaptureStderr();
    unsetenv("MOVANTO_DEBUG_OUTPUT");
    OutputDebugStringA("hidden\n");
    // The variable is set between two calls in one process, so it must be looked up on each call
    // and not remembered from the first.
    setenv("MOVANTO_DEBUG_OUTPUT", "1", 1);
    OutputDebugStringA("shown\n");
    unsetenv("MOVANTO_DEBUG_OUTPUT");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
}

TEST(SysinfoModules, LoadsSharedObjectsAndRefusesWindowsOnes) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("advapi32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA("C:\\Windows\\System32\\dwmapi.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);

    HMODULE libm = LoadLibraryA("libm.so.6");
    ASSERT_NE(libm, nullptr);
    // Goes through void* because the type GetProcAddress returns has a different signature from
    // cos.
    auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddress(libm, "cos")));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(libm, "NoSuchMovantoFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("libm.so.6"), libm);
    EXPECT_TRUE(FreeLibrary(libm));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // The address of a local variable is not null but was not returned by any load, so it must be
    // recognised as no module.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&libm), "cos"), nullptr) << "not a module";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&libm)));

    testsupport::ScopedTempDir dir;
    // The file exists, so the failure comes from its contents. Which error is reported is left
    // open, as long as one is.
    testsupport::WriteFileText(dir.file("fake.dll"), "MZ not a shared object");
    EXPECT_EQ(LoadLibraryA(dir.file("fake.dll").c_str()), nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}
