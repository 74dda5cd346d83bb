#include "core/AppServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct ScriptedAnswers {
    std::vector<win32::Question> asked;
    int answer;
    explicit ScriptedAnswers(int a) : answer(a) {
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q);
            return answer;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(nullptr); }
};

struct SettingsFile {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("movanto.ini");
    SettingsFile() { CNelk4App::SetSettingsFile(path.c_str()); }
    ~SettingsFile() { CNelk4App::SetSettingsFile(nullptr); }
};

} // namespace

TEST(AppSettings, ValuesRoundTripWithLineBreaksStoredAsBackslashN) {
    SettingsFile f;
    EXPECT_EQ(CNelk4App::ReadSettingInt("Special", "GridFlags", 42), 42);
    EXPECT_STREQ(CNelk4App::ReadSettingString("Paths", "VipDirectory", "dflt"), "dflt");

    ASSERT_TRUE(CNelk4App::WriteSettingInt("Special", "GridFlags", -7));
    ASSERT_TRUE(CNelk4App::WriteSettingString("COMMON", "Note", "line one\nline two"));
    EXPECT_EQ(CNelk4App::ReadSettingInt("special", "gridflags", 0), -7);
    EXPECT_STREQ(CNelk4App::ReadSettingString("COMMON", "Note", ""), "line one\nline two");

    std::string text = testsupport::ReadFileText(f.path);
    EXPECT_NE(text.find("Note=line one\\nline two"), std::string::npos) << text;
}

TEST(AppSettings, UnchangedWriteLeavesTheFileUntouched) {
    SettingsFile f;
    ASSERT_TRUE(CNelk4App::WriteSettingString("Paths", "ExportDirectory", "/srv/films"));
    // Make the file read-only: a write that is skipped still succeeds, a real one fails.
    std::filesystem::permissions(f.path, std::filesystem::perms::owner_read);
    EXPECT_TRUE(CNelk4App::WriteSettingString("Paths", "ExportDirectory", "/srv/films"));
    EXPECT_TRUE(CNelk4App::WriteSettingString("Paths", "ExportDirectory", "/srv/other", "/srv/other"));
    std::filesystem::permissions(f.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_STREQ(CNelk4App::ReadSettingString("Paths", "ExportDirectory", ""), "/srv/films");
}

TEST(AppSettings, WithoutSettingsFileReadsGiveDefaultsAndWritesFail) {
    CNelk4App::SetSettingsFile(nullptr);
    EXPECT_EQ(CNelk4App::ReadSettingInt("Special", "x", 3), 3);
    EXPECT_FALSE(CNelk4App::WriteSettingInt("Special", "x", 4));
}

TEST(MessageServices, MissingResourceShowsErrorNumber) {
    ScriptedAnswers s(IDOK);
    EXPECT_EQ(ShowMessageByID(987654u, MB_OK), IDOK);
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0].text, "Error #987654");
    EXPECT_EQ(s.asked[0].kind, "MessageBox");
}

TEST(MessageServices, AskQuestionAnswersOneOnlyForTheFirstButton) {
    for (auto [answer, want] : {std::pair{1, 1}, {2, 0}, {0, 0}}) {
        ScriptedAnswers s(answer);
        EXPECT_EQ(AskQuestion("Écraser le fichier ?", 1643, 1583, MB_ICONEXCLAMATION), want);
        ASSERT_EQ(s.asked.size(), 1u);
        EXPECT_EQ(s.asked[0].kind, "Requester");
        EXPECT_EQ(s.asked[0].buttons.size(), 2u);
    }
}

TEST(MessageServices, BoxesAreNotShownFromWorkerThreads) {
    ScriptedAnswers s(IDNO);
    SetGuiThreadId(GetCurrentThreadId());
    int result = -1;
    std::thread worker([&] { result = SkinnedMessageBox("from a worker", MB_YESNO | MB_DEFBUTTON2, 0); });
    worker.join();
    SetGuiThreadId(0);
    EXPECT_TRUE(s.asked.empty());
    EXPECT_EQ(result, IDNO); // the default button
}

TEST(AutoCriticalSection, LeavesOnlyWhenHeld) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    {
        CAutoCriticalSection lock(&cs);
        EXPECT_TRUE(lock.IsHeld());
        lock.Leave();
        EXPECT_FALSE(lock.IsHeld());
    }
    {
        CAutoCriticalSection later(&cs, 0);
        EXPECT_FALSE(later.IsHeld());
        later.Enter();
        EXPECT_TRUE(later.IsHeld());
    }
    // Every enter was matched by a leave: another thread can take it now.
    bool took = false;
    std::thread t([&] {
        took = TryEnterCriticalSection(&cs) != FALSE;
        if (took)
            LeaveCriticalSection(&cs);
    });
    t.join();
    EXPECT_TRUE(took);
    DeleteCriticalSection(&cs);
}
