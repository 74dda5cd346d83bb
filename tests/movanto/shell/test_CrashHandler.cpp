#include "shell/CrashHandler.h"

#include "ShellTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<int> g_exits;
int g_backups = 0;

struct CrashFixture {
    shelltest::SettingsFile settings;
    CrashFixture() {
        g_exits.clear();
        g_backups = 0;
        ResetCrashCount();
        SetCrashTerminator([](int code) { g_exits.push_back(code); });
        SetCrashBackupWriter([](const char* folder) {
            testsupport::WriteFileText(std::string(folder) + "Film.ovq.crash", "backup");
            return ++g_backups;
        });
    }
    ~CrashFixture() {
        SetCrashTerminator(nullptr);
        SetCrashBackupWriter(nullptr);
        ResetCrashCount();
    }
};

} // namespace

TEST(CrashHandler, ReportBackupsDialogAndExitCode) {
    CrashFixture f;
    shelltest::ScriptedAnswers answers(IDOK);
    const std::string folder = GetCrashFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(std::filesystem::path(folder).parent_path().filename(), "Crash");
    HandleCrash(0xC0000005u, nullptr);
    ASSERT_EQ(g_exits, std::vector<int>{-1});
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, "CrashDialog");
    const std::string log = testsupport::ReadFileText(folder + "Crash.log");
    EXPECT_NE(log.find("exception 0xc0000005"), std::string::npos) << log;
    EXPECT_EQ(g_backups, 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "Film.ovq.crash"));
}

TEST(CrashHandler, MoreThanAHundredExceptionsEndAtOnce) {
    CrashFixture f;
    shelltest::ScriptedAnswers answers(IDOK);
    for (int i = 0; i < 101; ++i)
        HandleCrash(0xC0000094u, nullptr);
    EXPECT_EQ(answers.asked.size(), 100u);
    EXPECT_EQ(g_backups, 100);
    EXPECT_EQ(g_exits.size(), 101u);
    EXPECT_EQ(GetCrashCount(), 101);
}

TEST(CrashHandler, RecoveryOfferedForFilesNewerThanTheLastCheck) {
    CrashFixture f;
    const std::string folder = GetCrashFolder();
    std::filesystem::remove_all(folder);
    GetCrashFolder();
    MarkCrashFilesChecked();
    EXPECT_FALSE(IsCrashRecoveryDue());
    testsupport::WriteFileText(folder + "Crash.log", "old");
    std::filesystem::last_write_time(folder + "Crash.log",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_FALSE(IsCrashRecoveryDue());
    std::filesystem::last_write_time(folder + "Crash.log",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(IsCrashRecoveryDue());
}
