// Named logger items: their levels in the registry, the process-wide set, and the keys.
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string LoggingKey() {
    char path[512];
    EXPECT_TRUE(GetLoggingKeyPath(path, sizeof(path)));
    return path;
}

bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void StoreValue(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, LoggingKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

bool ReadValue(const char* name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, LoggingKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof(*value);
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD;
}

class LoggerRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, LoggingKey().c_str()); }
    void TearDown() override { SetUp(); }
};

TEST_F(LoggerRegistryTest, KeyPathComesFromTheVersionResource) {
    EXPECT_EQ(LoggingKey(), "Software\\Orvel\\movanto\\Logging");
    char small[8];
    EXPECT_FALSE(GetLoggingKeyPath(small, sizeof(small)));
    char exact[30]; // the path has 30 characters: no room for its terminator
    EXPECT_FALSE(GetLoggingKeyPath(exact, sizeof(exact)));
}

TEST_F(LoggerRegistryTest, LevelsFromTheRegistry) {
    // Without the logging key an item keeps its default.
    CLoggerRegistryItem first("Export: Engine", 1);
    EXPECT_EQ(first.GetLevel(), 1);

    // Once the key exists, an item without a value of its own reads 0.
    StoreValue("Export: Modules", 7);
    StoreValue("AVsync", 0x80000002u);
    StoreValue("AudioEngine", 3);
    CLoggerRegistryItem seven("Export: Modules", 1), negative("AVsync", 1), three("AudioEngine", 1),
        none("VideoEngine", 1);
    EXPECT_EQ(seven.GetLevel(), 5);
    EXPECT_EQ(negative.GetLevel(), 0);
    EXPECT_EQ(three.GetLevel(), 3);
    EXPECT_EQ(none.GetLevel(), 0);
}

TEST_F(LoggerRegistryTest, SetLevelClampsAndSaveLevelWritesTheNamedValue) {
    CLoggerRegistryItem item("Dll pool", 1);
    item.SetLevel(9);
    EXPECT_EQ(item.GetLevel(), 5);
    item.SetLevel(-4);
    EXPECT_EQ(item.GetLevel(), 0);
    item.SetLevel(4);
    item.SaveLevel();
    DWORD v = 0;
    ASSERT_TRUE(ReadValue("Dll pool", &v));
    EXPECT_EQ(v, 4u);
    item.SetLevel(2);
    item.LoadLevel();
    EXPECT_EQ(item.GetLevel(), 4);
}

TEST_F(LoggerRegistryTest, NamesAreCutAndEmptyNamesTouchNoValue) {
    std::string longName(300, 'n');
    CLoggerRegistryItem item(longName.c_str(), 2);
    char name[400];
    item.GetName(name, sizeof(name));
    EXPECT_EQ(std::string(name), longName.substr(0, 255));
    item.GetName(name, 4);
    EXPECT_STREQ(name, "nnn");

    CLoggerRegistryItem unnamed(nullptr, 3);
    unnamed.GetName(name, sizeof(name));
    EXPECT_STREQ(name, "");
    unnamed.SaveLevel();
    EXPECT_FALSE(KeyExists(LoggingKey()));
}

TEST_F(LoggerRegistryTest, ItemsRegisterForTheirLifetime) {
    CLoggerRegistryItem* item = new CLoggerRegistryItem("DeInterlacer", 1);
    EXPECT_TRUE(IsLoggerItemRegistered(item));
    EXPECT_FALSE(RegisterLoggerItem(item)); // present already
    EXPECT_FALSE(RegisterLoggerItem(nullptr));
    EXPECT_TRUE(UnregisterLoggerItem(item));
    EXPECT_FALSE(UnregisterLoggerItem(item));
    EXPECT_TRUE(RegisterLoggerItem(item));
    delete item;
    EXPECT_FALSE(IsLoggerItemRegistered(item));
}

TEST_F(LoggerRegistryTest, TraceItemIsRegisteredAndNamed) {
    CLoggerRegistryItem* trace = GetTraceLoggingItem();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace, GetTraceLoggingItem());
    EXPECT_TRUE(IsLoggerItemRegistered(trace));
    char name[64];
    trace->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "Trace logging");
}

TEST_F(LoggerRegistryTest, ItemLevelAgainstTheGlobalLevel) {
    CLogger* g = GetGlobalLogger();
    ASSERT_NE(g, nullptr);
    const int32_t old = g->GetLevel();
    CLoggerRegistryItem chatty("WOX3D-World", 5), normal("HW MPEG Reader", 1), off("PlayoutEngine", 0);
    chatty.SetLevel(5);
    normal.SetLevel(1);
    off.SetLevel(0);
    g->SetLevel(5);
    EXPECT_TRUE(GlobalLogIsEnabledFor(chatty.GetLevel()));
    EXPECT_FALSE(GlobalLogIsEnabledFor(normal.GetLevel()));
    g->SetLevel(1);
    EXPECT_TRUE(GlobalLogIsEnabledFor(chatty.GetLevel()));
    EXPECT_TRUE(GlobalLogIsEnabledFor(normal.GetLevel()));
    EXPECT_FALSE(GlobalLogIsEnabledFor(off.GetLevel()));
    g->SetLevel(old);
}

TEST_F(LoggerRegistryTest, DeleteAllLoggingKeysRemovesItemValuesAndTheGlobalKey) {
    StoreValue("AudioEngine", 3);
    GlobalLogSaveLevel();
    ASSERT_TRUE(KeyExists(LoggingKey() + "\\GlobalLogger"));
    DeleteAllLoggingKeys();
    EXPECT_FALSE(KeyExists(LoggingKey() + "\\GlobalLogger"));
    EXPECT_FALSE(KeyExists(LoggingKey()));
}

} // namespace
