#include "core/SystemInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- Windows versions played through the version query ----

struct FakeVersion {
    DWORD major, minor, build, platform;
    const char* csd;
};

FakeVersion g_fake{};
bool g_fakeFails = false;

BOOL FakeQuery(OSVERSIONINFOA* info) {
    if (g_fakeFails)
        return FALSE;
    info->dwMajorVersion = g_fake.major;
    info->dwMinorVersion = g_fake.minor;
    info->dwBuildNumber = g_fake.build;
    info->dwPlatformId = g_fake.platform;
    std::strncpy(info->szCSDVersion, g_fake.csd, sizeof(info->szCSDVersion) - 1);
    return TRUE;
}

class SystemVersionTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetVersionQueryForTesting(&FakeQuery); }
    void TearDown() override {
        SetVersionQueryForTesting(m_previous);
        g_fakeFails = false;
    }
    void Play(FakeVersion v) { g_fake = v; }
    VersionQueryFunc m_previous = nullptr;
};

constexpr DWORD kNT = VER_PLATFORM_WIN32_NT;
constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;

TEST_F(SystemVersionTest, WindowsXPAndItsServicePack) {
    Play({5, 1, 2600, kNT, "Service Pack 3"});
    int sp = -1;
    EXPECT_TRUE(IsWindowsXP(&sp));
    EXPECT_EQ(sp, 3);
    EXPECT_FALSE(IsWindowsXPOtherBuild(&sp));
    EXPECT_FALSE(IsWindowsNT6());
    EXPECT_FALSE(IsWindows2000());
    EXPECT_TRUE(IsWindows2000OrLater());

    Play({5, 1, 2700, kNT, "Service Pack 2"});
    EXPECT_TRUE(IsWindowsXPOtherBuild(&sp));
    EXPECT_EQ(sp, 2);
    EXPECT_FALSE(IsWindowsXP(nullptr));

    Play({5, 1, 2600, kNT, ""});
    EXPECT_TRUE(IsWindowsXP(&sp));
    EXPECT_EQ(sp, 0);
}

TEST_F(SystemVersionTest, OlderNTVersions) {
    int sp = -1;
    Play({5, 0, 2195, kNT, "Service Pack 4"});
    EXPECT_TRUE(IsWindows2000(&sp));
    EXPECT_EQ(sp, 4);
    EXPECT_FALSE(IsWindows2000OrLater());
    Play({5, 0, 2196, kNT, ""});
    EXPECT_TRUE(IsWindows2000OrLater());
    Play({4, 0, 1381, kNT, "Service Pack 6"});
    EXPECT_TRUE(IsWindowsNT4(&sp));
    EXPECT_EQ(sp, 6);
    EXPECT_FALSE(IsWindows95());
    EXPECT_FALSE(IsWindows2000OrLater());
    Play({3, 51, 1057, kNT, "Service Pack 5"});
    EXPECT_TRUE(IsWindowsNT351(&sp));
    EXPECT_EQ(sp, 5);
    Play({6, 0, 6002, kNT, "Service Pack 2"});
    EXPECT_TRUE(IsWindowsNT6());
    EXPECT_TRUE(IsWindows2000OrLater());
}

TEST_F(SystemVersionTest, Windows9xFamily) {
    char service = 'x';
    Play({4, 0, 950, k9x, " C"});
    EXPECT_TRUE(IsWindows95(&service));
    EXPECT_EQ(service, 'C');
    EXPECT_FALSE(IsWindowsNT4());
    EXPECT_FALSE(IsWindows2000OrLater());

    Play({4, 10, 0x040A07CE, k9x, " A"}); // 1998 in the low word
    EXPECT_TRUE(IsWindows98());
    EXPECT_FALSE(IsWindows98SE());
    Play({4, 10, 0x040A08AE, k9x, " A"}); // 2222
    EXPECT_TRUE(IsWindows98SE());
    EXPECT_FALSE(IsWindows98());
    Play({4, 90, 3000, k9x, " "});
    EXPECT_TRUE(IsWindowsMe());
    Play({4, 90, 3000, kNT, ""});
    EXPECT_FALSE(IsWindowsMe());
}

TEST_F(SystemVersionTest, IsWindowsNTReadsTheStoredRecord) {
    Play({4, 0, 950, k9x, ""});
    EXPECT_TRUE(IsWindows95());
    Play({6, 1, 7601, kNT, "Service Pack 1"});
    EXPECT_FALSE(IsWindowsNT()); // not refreshed
    EXPECT_TRUE(IsWindowsNT6());
    EXPECT_TRUE(IsWindowsNT());
}

TEST_F(SystemVersionTest, FailingQueryAnswersNo) {
    g_fakeFails = true;
    int sp = 77;
    EXPECT_FALSE(IsWindowsNT6());
    EXPECT_FALSE(IsWindowsXP(&sp));
    EXPECT_FALSE(IsWindows2000OrLater());
    EXPECT_FALSE(IsWindowsMe());
    EXPECT_EQ(sp, 77);
}

TEST(SystemInfoTest, ThisSystemIsWindows7) {
    short reserved = 5;
    DWORD productType = 99;
    EXPECT_TRUE(IsWindowsNT6(&reserved, &productType));
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(productType, 0u); // GetProductInfo does not exist here
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_TRUE(IsWindows2000OrLater());
    EXPECT_FALSE(IsWindowsXP());
    EXPECT_EQ(GetWindowsProductType(), 0u);
    EXPECT_FALSE(IsWow64());
    EXPECT_FALSE(IsDwmCompositionEnabled());
    EXPECT_FALSE(IsOwnProcessInForeground());
}

// ---- Version resource ----

TEST(SystemInfoTest, ProgramVersionResource) {
    EXPECT_STREQ(GetVersionInfoString("CompanyName"), "Orvel");
    EXPECT_STREQ(GetVersionInfoString("InternalName"), "movanto");
    EXPECT_STREQ(GetProductNameString(), "movanto");
    CString out("junk");
    GetVersionInfoString(out, "CompanyName");
    EXPECT_STREQ(out, "Orvel");
    EXPECT_STREQ(GetVersionInfoString("NoSuchKey"), "");
    EXPECT_STREQ(GetVersionInfoString(nullptr), "");
    EXPECT_STREQ(GetFileVersionString("/no/such/file.exe", "CompanyName"), "");
    EXPECT_STREQ(GetFileVersionString(nullptr, "CompanyName"), "");

    const CString version = GetProductVersionString();
    EXPECT_EQ(version.Find(' '), -1) << version.GetString();
    EXPECT_EQ(version.Find(','), -1) << version.GetString();
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_TRUE(ParseVersionNumbers(&a, &b, &c, &d, version)) << version.GetString();
    EXPECT_GE(a, 1);

    EXPECT_EQ(GetVersionLanguageId(), 0x40C);
    EXPECT_STREQ(GetVersionLanguageCode(), "F");
}

TEST(SystemInfoTest, LanguageCodes) {
    const struct {
        WORD id;
        const char* code;
    } cases[] = {{0x407, "D"},  {0x409, "US"}, {0x809, "UK"}, {0x40C, "F"},    {0x413, "NL"}, {0x410, "I"},
                 {0x411, "JP"}, {0x415, "PL"}, {0xC0A, "ES"}, {0x41D, "SKAN"}, {0x40A, ""},   {0, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetVersionLanguageCodeFor(c.id), c.code) << std::hex << c.id;
}

TEST(SystemInfoTest, ParseVersionNumbers) {
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_TRUE(ParseVersionNumbers(&a, &b, &c, &d, "4.1.22.3001"));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 22);
    EXPECT_EQ(d, 3001);
    a = b = c = d = -1;
    EXPECT_FALSE(ParseVersionNumbers(&a, &b, &c, &d, "4.1.22"));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(c, -1);
    EXPECT_TRUE(ParseVersionNumbers(nullptr, &b, nullptr, nullptr, "1.2.3.4"));
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(ParseVersionNumbers(&a, &b, &c, &d, nullptr));
    EXPECT_FALSE(ParseVersionNumbers(&a, &b, &c, &d, "v4.1.2.3"));
}

// ---- Registry and shell ----

class SystemRegistryTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\Orvel\\movanto\\CtextTest";
    void SetUp() override {
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
            ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(m_key);
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    void SetString(HKEY key, const char* name, const char* value, DWORD type = REG_SZ) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1)),
                  ERROR_SUCCESS);
    }
    void SetDword(HKEY key, const char* name, DWORD value) {
        ASSERT_EQ(
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            ERROR_SUCCESS);
    }
    // A file class under HKEY_CLASSES_ROOT with its open command.
    void RegisterClass(const char* extension, const char* className, const char* command) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, extension, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        SetString(key, nullptr, className);
        RegCloseKey(key);
        const std::string commandKey = std::string(className) + "\\shell\\open\\command";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, commandKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetString(key, nullptr, command);
        RegCloseKey(key);
    }
    HKEY m_key = nullptr;
};

TEST_F(SystemRegistryTest, ReadStringValues) {
    SetString(m_key, "Plain", "Mes vid\xc3\xa9os");
    SetString(m_key, "Expand", "%HOME%/x", REG_EXPAND_SZ);
    SetString(m_key, "Empty", "");
    SetDword(m_key, "Number", 7);
    char buffer[64] = "junk";
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Plain", buffer, sizeof(buffer)), 11u);
    EXPECT_STREQ(buffer, "Mes vid\xc3\xa9os");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Expand", buffer, sizeof(buffer)), 8u);
    EXPECT_STREQ(buffer, "%HOME%/x");
    for (const char* name : {"Empty", "Number", "Missing"}) {
        std::strcpy(buffer, "junk");
        EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, name, buffer, sizeof(buffer)), 0u) << name;
        EXPECT_STREQ(buffer, "") << name;
    }
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\NoSuchKey", "Plain", buffer, sizeof(buffer)), 0u);
    char small[4] = "abc";
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Plain", small, sizeof(small)), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Plain", nullptr, 64), 0u);
}

TEST_F(SystemRegistryTest, ReadDwordValues) {
    SetDword(m_key, "Number", 0x12345678u);
    SetString(m_key, "Text", "long enough text");
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Number"), 0x12345678u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Missing"), 0u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\NoSuchKey", "Number"), 0u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Text"), 0u); // more than 4 bytes
}

TEST_F(SystemRegistryTest, AssociatedProgramFromQuotedCommand) {
    RegisterClass(".mvtq", "Movanto.TestQuoted", "\"/opt/Mon Lecteur/player\" \"%1\" --plein-ecran");
    char command[MAX_PATH] = "", program[MAX_PATH] = "";
    ASSERT_TRUE(GetAssociatedProgram(command, program, ".mvtq"));
    EXPECT_STREQ(command, "\"/opt/Mon Lecteur/player\" \"%1\" --plein-ecran");
    EXPECT_STREQ(program, "/opt/Mon Lecteur/player");

    char tiny[8];
    EXPECT_FALSE(GetAssociatedProgram(tiny, program, ".mvtq", sizeof(tiny)));
    EXPECT_FALSE(GetAssociatedProgram(command, program, ".nosuchext"));
    EXPECT_FALSE(GetAssociatedProgram(command, program, nullptr));
}

TEST_F(SystemRegistryTest, AssociatedProgramAlongPathAndEnvironment) {
    RegisterClass(".mvtb", "Movanto.TestBare", "sh %1");
    char command[MAX_PATH], program[MAX_PATH] = "";
    ASSERT_TRUE(GetAssociatedProgram(command, program, ".mvtb"));
    const std::string found = program;
    ASSERT_GT(found.size(), 3u);
    EXPECT_EQ(found.substr(found.size() - 3), "/sh");
    EXPECT_EQ(access(program, X_OK), 0);

    ASSERT_TRUE(SetEnvironmentVariableA("MOVANTO_CTEXT_PLAYERS", "/opt/players"));
    RegisterClass(".mvte", "Movanto.TestEnv", "%MOVANTO_CTEXT_PLAYERS%/lecteur %1");
    ASSERT_TRUE(GetAssociatedProgram(command, nullptr, ".mvte"));
    ASSERT_TRUE(GetAssociatedProgram(command, program, ".mvte"));
    EXPECT_STREQ(program, "/opt/players/lecteur");
    SetEnvironmentVariableA("MOVANTO_CTEXT_PLAYERS", nullptr);
}

TEST_F(SystemRegistryTest, ExplorerHiddenSettings) {
    const char* advanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, advanced, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_FALSE(GetExplorerHiddenSetting(1));
    EXPECT_FALSE(GetExplorerHiddenSetting(2));
    SetDword(key, "ShowSuperHidden", 5);
    SetDword(key, "Hidden", 2);
    EXPECT_TRUE(GetExplorerHiddenSetting(1));
    EXPECT_FALSE(GetExplorerHiddenSetting(2)); // only 1 means shown
    SetDword(key, "Hidden", 1);
    EXPECT_TRUE(GetExplorerHiddenSetting(2));
    EXPECT_FALSE(GetExplorerHiddenSetting(3));
    RegCloseKey(key);
    RegDeleteTreeA(HKEY_CURRENT_USER, advanced);
}

TEST(SystemInfoTest, RestartRegistration) {
    EXPECT_EQ(RegisterRestartCommand(std::string(2049, 'x').c_str(), 0), E_INVALIDARG);
    EXPECT_EQ(RegisterRestartCommand(std::string(2048, 'x').c_str(), 0), E_FAIL);
    EXPECT_EQ(RegisterRestartCommand("/restart", 0), E_FAIL);
    EXPECT_EQ(RegisterRestartCommand(nullptr, 0), E_FAIL);
}

// ---- Locks and holders ----

TEST(SystemInfoTest, CountedLockHoldsTheSection) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    LONG enteredBefore = 0, leftBefore = 0;
    GetCountedLockStatistics(&enteredBefore, &leftBefore);
    {
        CCountedLock lock(&section, __FILE__, __LINE__, 0);
        std::atomic<bool> otherGotIt{true};
        std::thread other([&] {
            otherGotIt = TryEnterCriticalSection(&section) != FALSE;
            if (otherGotIt)
                LeaveCriticalSection(&section);
        });
        other.join();
        EXPECT_FALSE(otherGotIt);
        CCountedLock nested(&section, __FILE__, __LINE__, 1); // recursive
    }
    LONG entered = 0, left = 0;
    GetCountedLockStatistics(&entered, &left);
    EXPECT_GE(entered - enteredBefore, 2);
    EXPECT_GE(left - leftBefore, 2);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);

    {
        CCountedLock owner(&section, __FILE__, __LINE__, 0);
        owner.m_deleteSection = true; // the section goes with the lock
    }
}

// Threads count where they run; what an ended thread counted stays in the statistics, and
// the counted section still keeps the shared counter exact.
TEST(SystemInfoTest, CountedLockStatisticsKeepWhatEndedThreadsCounted) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    LONG enteredBefore = 0, leftBefore = 0;
    GetCountedLockStatistics(&enteredBefore, &leftBefore);
    constexpr int kThreads = 4, kRounds = 500;
    int64_t shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSectionCounted(&section, __FILE__, __LINE__);
                EnterCriticalSectionCounted(&section, __FILE__, __LINE__); // nested
                ++shared;
                LeaveCriticalSectionCounted(&section);
                LeaveCriticalSectionCounted(&section);
            }
        });
    for (std::thread& t : threads)
        t.join();
    LONG entered = 0, left = 0;
    GetCountedLockStatistics(&entered, &left);
    EXPECT_EQ(shared, int64_t(kThreads) * kRounds);
    EXPECT_GE(entered - enteredBefore, 2 * kThreads * kRounds);
    EXPECT_GE(left - leftBefore, 2 * kThreads * kRounds);
    DeleteCriticalSection(&section);
}

TEST(SystemInfoTest, GlobalRenderMutex) {
    HANDLE mutex = GetGlobalRenderMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetGlobalRenderMutex(), mutex);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> otherWait{0};
    std::thread other([&] { otherWait = WaitForSingleObject(mutex, 0); });
    other.join();
    EXPECT_EQ(otherWait.load(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseGlobalRenderMutex();
    EXPECT_NE(GetGlobalRenderMutex(), nullptr);
    CloseGlobalRenderMutex();
}

TEST(SystemInfoTest, LibraryHolder) {
    CWOXDLL missing("nosuchlibrary.dll");
    EXPECT_EQ(missing.GetModule(), nullptr);
    EXPECT_EQ(missing.GetProcAddress("Anything"), nullptr);
    CWOXDLL none(nullptr);
    EXPECT_EQ(none.GetModule(), nullptr);

    CWOXDLL math("libm.so.6");
    ASSERT_NE(math.GetModule(), nullptr);
    EXPECT_NE(math.GetProcAddress("cos"), nullptr);
    EXPECT_EQ(math.GetProcAddress("no_such_function_here"), nullptr);
    EXPECT_STREQ(math.GetLibraryName(), "libm.so.6");
}

TEST(SystemInfoTest, WideTextHolder) {
    WideTextHolder holder;
    EXPECT_EQ(holder.Get(), nullptr);
    holder.Set("Caf\xc3\xa9");
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(std::u16string(holder.Get()), u"Caf\u00e9");
    holder.Set(nullptr);
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()[0], 0);
    holder.Free();
    EXPECT_EQ(holder.Get(), nullptr);
}

} // namespace
