/*
 * Runs the crash handling with its process end, backup writing and report sending replaced by
 * recorders, so that a test outlives the crash and can look at what it left. CrashFixture installs
 * the recorders and clears the shared counters. The tests then enter through HandleCrash, through
 * a timer callback that throws or through a raised signal. What happened is read back from
 * g_exits, g_backups, the scripted requester and Crash.log. The hooks belong to the process and
 * not to a test, so whatever a test installs has to be taken out again before the next one.
 */
#include "shell/CrashHandler.h"

#include "ShellTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <stdexcept>

#include "win32/timeapi.h"

namespace {

std::vector<int> g_exits;
int g_backups = 0;

// The settings member is constructed before the constructor's body and destroyed after the
// destructor's, so the test's settings file is in place for as long as the recorders are.
struct CrashFixture {
    shelltest::SettingsFile settings;
    CrashFixture() {
        g_exits.clear();
        g_backups = 0;
        ResetCrashCount();
        // The recorder returns where the real end of the process would not, so HandleCrash comes
        // back to the test and can be called again.
        SetCrashTerminator([](int code) { g_exits.push_back(code); });
        SetCrashBackupWriter([](const char* folder) {
            // The file name is appended to the folder as it comes, so the folder has to end in a
            // separator for the backup to land inside it.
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
    // The folder ends in a separator: for ".../Crash/" parent_path() is ".../Crash" and its
    // filename "Crash". Without the separator the parent would be one level higher and the check
    // would fail.
    EXPECT_EQ(std::filesystem::path(folder).parent_path().filename(), "Crash");
    HandleCrash(0xC0000005u, nullptr);
    ASSERT_EQ(g_exits, std::vector<int>{-1});
    // The program's requester with its one button.
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, "CReqWOXGUI");
    EXPECT_EQ(answers.asked[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_NE(answers.asked[0].text.find(folder + "Crash.log"), std::string::npos) << answers.asked[0].text;
    const std::string log = testsupport::ReadFileText(folder + "Crash.log");
    EXPECT_NE(log.find("exception 0xc0000005"), std::string::npos) << log;
    EXPECT_EQ(g_backups, 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "Film.ovq.crash"));
}

// A multimedia timer callback that throws reaches the crash handling once, on the timer's thread,
// and the timer is not called again.
TEST(CrashHandler, ThrowingTimerCallbackIsHandledAsACrash) {
    CrashFixture f;
    shelltest::ScriptedAnswers answers(IDOK);
    InstallTimerCrashHook();
    // Static because the callback captures nothing, and set to 0 again because a static keeps its
    // value when the test is repeated in one process.
    static std::atomic<int> calls{0};
    calls = 0;
    const UINT id = timeSetEvent(
        1, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            ++calls;
            throw std::runtime_error("feeder");
        },
        0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    // Waits at most 2000 times 5 ms, about ten seconds, for the timer's thread to reach the crash
    // handling.
    for (int i = 0; i < 2000 && GetCrashCount() == 0; ++i)
        Sleep(5);
    // With TIME_KILL_SYNCHRONOUS the kill returns after a running callback has ended, so the
    // counts below can no longer change.
    timeKillEvent(id);
    win32::SetTimerCrashHook(nullptr);
    EXPECT_EQ(GetCrashCount(), 1);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(g_exits, std::vector<int>{-1});
    const std::string log = testsupport::ReadFileText(GetCrashFolder() + "Crash.log");
    // 0xe06d7363 is the code under which Windows reports a C++ exception, so the throw itself was
    // logged.
    EXPECT_NE(log.find("exception 0xe06d7363"), std::string::npos) << log;
}

TEST(CrashHandler, MoreThanAHundredExceptionsEndAtOnce) {
    CrashFixture f;
    shelltest::ScriptedAnswers answers(IDOK);
    for (int i = 0; i < 101; ++i)
        HandleCrash(0xC0000094u, nullptr);
    // Crashes 1 to 100 each ask and write a backup. Number 101 is counted and ends the process
    // without either, hence 100 questions and backups but 101 exits.
    EXPECT_EQ(answers.asked.size(), 100u);
    EXPECT_EQ(g_backups, 100);
    EXPECT_EQ(g_exits.size(), 101u);
    EXPECT_EQ(GetCrashCount(), 101);
}

TEST(CrashHandler, RecoveryOfferedForFilesNewerThanTheLastCheck) {
    CrashFixture f;
    const std::string folder = GetCrashFolder();
    std::filesystem::remove_all(folder);
    // Called for its effect on the folder just removed; the returned path is already known.
    GetCrashFolder();
    MarkCrashFilesChecked();
    EXPECT_FALSE(IsCrashRecoveryDue());
    testsupport::WriteFileText(folder + "Crash.log", "old");
    // An hour to either side of the check keeps the comparison clear of coarse file times.
    std::filesystem::last_write_time(folder + "Crash.log",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_FALSE(IsCrashRecoveryDue());
    std::filesystem::last_write_time(folder + "Crash.log",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(IsCrashRecoveryDue());
}

// With a sender the crash dialog offers the report's sending: "Oui" (the requester's first
// button) sends the written report, "Non" (its second, the default) sends nothing; the process
// ends in both.
TEST(CrashHandler, TheDialogOffersTheSendingAndSendsOnlyOnYes) {
    static std::vector<std::string> sent;
    for (const int answer : {1, 2}) {
        // A new fixture for each answer clears g_exits, so both passes expect exactly one exit.
        CrashFixture f;
        sent.clear();
        SetCrashReportSender([](const char* report) {
            sent.push_back(report);
            return true;
        });
        shelltest::ScriptedAnswers answers(answer);
        HandleCrash(0xC0000005u, nullptr);
        SetCrashReportSender(nullptr);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].kind, "CReqWOXGUI");
        EXPECT_EQ(answers.asked[0].buttons, (std::vector<std::string>{"Oui", "Non"}));
        EXPECT_EQ(answers.asked[0].defaultAnswer, 2);
        EXPECT_NE(answers.asked[0].text.find("envoyer le rapport"), std::string::npos);
        EXPECT_EQ(g_exits, std::vector<int>{-1});
        if (answer == 1) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(std::filesystem::path(sent[0]).filename(), "Crash.log");
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

// A fatal signal sent to the program interrupts code that may hold a lock the handling needs. It is
// not handled inside the interrupted code: the GUI thread takes it from its message loop, once the
// lock is let go, and handles it once.
TEST(CrashHandler, ASentSignalIsHandledOnTheGuiThreadOutsideTheCodeItInterrupted) {
    CrashFixture f;
    shelltest::ScriptedAnswers answers(IDOK);
    static std::mutex held;
    // -1 until the backup writer has run, then 0 if it found the lock free and 1 if the
    // interrupted code still held it.
    static std::atomic<int> writtenUnderTheLock{-1};
    SetCrashBackupWriter([](const char*) {
        const bool free = held.try_lock();
        if (free)
            held.unlock();
        writtenUnderTheLock = free ? 0 : 1;
        return ++g_backups;
    });
    const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    // Signal handlers belong to the whole process, so the earlier ones are kept here and put back
    // after the loop.
    struct sigaction before[4];
    for (int i = 0; i < 4; ++i)
        sigaction(kSignals[i], nullptr, &before[i]);
    InstallCrashSignalHandlers();
    {
        std::lock_guard<std::mutex> lock(held);
        // A signal to the own thread arrives before pthread_kill returns.
        ASSERT_EQ(pthread_kill(pthread_self(), SIGSEGV), 0);
        EXPECT_TRUE(g_exits.empty()) << "the crash was handled inside the interrupted code";
    }
    // The unsigned difference stays right when the tick count wraps, so the wait ends after five
    // seconds at the latest.
    const DWORD start = GetTickCount();
    while (g_exits.empty() && GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    for (int i = 0; i < 4; ++i)
        sigaction(kSignals[i], &before[i], nullptr);
    win32::SetTimerCrashHook(nullptr);
    EXPECT_EQ(g_exits, std::vector<int>{-1});
    EXPECT_EQ(writtenUnderTheLock.load(), 0);
    EXPECT_EQ(g_backups, 1);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, "CReqWOXGUI");
    const std::string log = testsupport::ReadFileText(GetCrashFolder() + "Crash.log");
    EXPECT_NE(log.find("exception 0xc0000005"), std::string::npos) << log;
}
