// The restart hand-over's states against the real companion "OrvelRestart": what reaches it (its
// log: 614, the entries, 617 in order, long paths whole), what it does once the program ended
// (deletions, the program started again), and the hand-overs that never reach it.
#include "online/catalogue/RestartHandover.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace restart_handover;

// Drives RestartHandover through a host whose answers come from the global g_program, with a real
// or scripted companion process at the other end. SetUp starts a sleeping process that plays the
// running program and names a temporary log for the companion. A test calls AddFiles, then Poll
// until the state changes, ends the sleeping process where the companion must go on, and reads the
// log. The log is written by another process, so its lines are awaited, not expected at once.
extern char** environ;

namespace {

// What the host's lambdas answer. They capture nothing and read this global at each call, so a
// test can change a member between two calls to the same RestartHandover.
struct Program {
    bool mayClose = true;
    bool mainWindow = true;
    bool closeLater = false;
    int closeRequests = 0;
    std::string program;
    std::string companion = ORVELRESTART_PATH;
    pid_t process = 0;
} g_program;

TRestartHost TestHost() {
    TRestartHost host;
    host.shuttingDown = [] { return false; };
    host.mayClose = [] { return g_program.mayClose; };
    host.hasMainWindow = [] { return g_program.mainWindow; };
    host.closeMainWindow = [] { ++g_program.closeRequests; };
    host.askCloseLater = [] { return g_program.closeLater; };
    host.programPath = [] { return g_program.program; };
    host.companionPath = [] { return g_program.companion; };
    host.processId = [] { return g_program.process; };
    return host;
}

// Waits for the condition, at most the time given.
template <class Condition> bool WaitFor(Condition condition, int seconds = 20) {
    // The steady clock ignores changes of the system time. The condition is tried before the
    // deadline is looked at, so one already met returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A file that does not exist yet gives no lines, so callers can poll before the companion has
// created its log.
std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class RestartHandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Undoes what the test before changed, such as mayClose or companion, and sets process
        // back to 0.
        g_program = Program();
        log = dir.file("restart.log");
        setenv("MOVANTO_RESTART_LOG", log.c_str(), 1);
        // The program started again only leaves a mark.
        g_program.program = dir.file("movanto");
        testsupport::WriteFileText(g_program.program,
                                   "#!/bin/sh\necho back > '" + dir.file("came-back") + "'\n");
        // A freshly written file has no execute permission, and the companion has to start this
        // script as a program.
        fs::permissions(g_program.program, fs::perms::owner_all);
        // The process whose end the companion waits for, ended by the test.
        char sleep[] = "/bin/sleep", forever[] = "300";
        // posix_spawn takes pointers to writable characters with a null at the end, hence the
        // local arrays instead of string literals.
        char* argv[] = {sleep, forever, nullptr};
        ASSERT_EQ(posix_spawn(&g_program.process, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    }
    void TearDown() override {
        EndProgram();
        unsetenv("MOVANTO_RESTART_LOG");
    }
    // waitpid collects the ended child; until then its process id would still exist for the
    // companion that waits for it. Setting the id to 0 lets TearDown call this again after a test
    // has done so.
    void EndProgram() {
        if (g_program.process > 0) {
            kill(g_program.process, SIGTERM);
            waitpid(g_program.process, nullptr, 0);
            g_program.process = 0;
        }
    }
    bool LogHas(const std::string& line) {
        for (const std::string& l : Lines(log))
            if (l == line)
                return true;
        return false;
    }
    testsupport::ScopedTempDir dir;
    std::string log;
};

TEST_F(RestartHandoverTest, TheCompanionGetsTheListInOrderAndBringsTheProgramBack) {
    // This file is never created: 404 characters are more than the 255 that Linux file systems
    // usually allow in a name. Only the path's way through the list is tested.
    const std::string longPath = dir.file(std::string(400, 'p') + ".bin");
    const std::string doomed = dir.file("old-settings.ini");
    testsupport::WriteFileText(doomed, "[x]\n");
    RestartHandover handover(TestHost());
    ASSERT_TRUE(handover.AddFiles({longPath}, 0, 0));
    EXPECT_EQ(handover.State(), kWaitingForCompanion);
    // A second hand-over before the answer joins the list and brings its flags.
    EXPECT_FALSE(handover.AddFiles({doomed}, kFlagDeleteAfter, 0));
    ASSERT_TRUE(WaitFor([&] {
        handover.Poll(100);
        return handover.State() == kHandedOver;
    }));
    EXPECT_EQ(g_program.closeRequests, 1);
    EXPECT_TRUE(fs::exists(doomed)); // nothing is deleted while the program runs
    EndProgram();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.file("came-back")); })) << testsupport::ReadFileText(log);
    // The script's mark can appear before the companion has written its last line, so the log is
    // awaited on its own.
    ASSERT_TRUE(WaitFor([&] { return !Lines(log).empty() && Lines(log).back().rfind("started\t", 0) == 0; }));
    const std::vector<std::string> lines = Lines(log);
    // An ASSERT, because the comparisons below read up to lines[8] and would run past a shorter
    // log.
    ASSERT_GE(lines.size(), 10u) << testsupport::ReadFileText(log);
    // The second call's flag covers the whole list: longPath was added with 0, yet it gets a
    // Delete line just as doomed does.
    const std::vector<std::string> expected = {"start",
                                               "616",
                                               "614\t" + g_program.program,
                                               "615\t" + longPath,
                                               "619\tDelete\t" + longPath,
                                               "615\t" + doomed,
                                               "619\tDelete\t" + doomed};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected);
    EXPECT_EQ(lines[7].rfind("617\t", 0), 0u) << lines[7];
    EXPECT_EQ(lines[8].rfind("ended\t", 0), 0u) << lines[8];
    EXPECT_TRUE(LogHas("deleted\t" + doomed));
    EXPECT_FALSE(fs::exists(doomed));
}

TEST_F(RestartHandoverTest, HandOversThatCannotStartOrAreRefusedSendNothing) {
    const std::string tooLong = dir.file(std::string(4090, 'x'));
    {
        RestartHandover handover(TestHost());
        EXPECT_FALSE(handover.AddFiles({tooLong}, 0, 0)); // would not fit one record
        g_program.mayClose = false;                       // a document was not saved
        EXPECT_FALSE(handover.AddFiles({"a"}, 0, 0));
        // Neither refusal leaves a trace: the state is still idle and no entry was kept.
        EXPECT_EQ(handover.State(), kIdle);
        EXPECT_TRUE(handover.Entries().empty());
    }
    g_program.mayClose = true;
    g_program.companion = dir.file("missing/OrvelRestart");
    RestartHandover failed(TestHost());
    EXPECT_FALSE(failed.AddFiles({"a"}, 0, 0));
    EXPECT_EQ(failed.State(), kStartFailed);
    g_program.companion = ORVELRESTART_PATH;
    EXPECT_FALSE(failed.AddFiles({"b"}, 0, 0)); // refused until the program ends
    // The companion's log opens with "start", so a missing log shows that no companion ran.
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(RestartHandoverTest, ACompanionThatNeverAnswersLeavesTheProgramRunning) {
    const std::string silent = dir.file("silent");
    // exec replaces the shell with sleep, so the process id held by the hand-over is that of sleep
    // itself, and ending it leaves no child behind.
    testsupport::WriteFileText(silent, "#!/bin/sh\nexec sleep 300\n");
    fs::permissions(silent, fs::perms::owner_all);
    g_program.companion = silent;
    RestartHandover handover(TestHost());
    ASSERT_TRUE(handover.AddFiles({}, 0, 200));
    EXPECT_EQ(handover.State(), kWaitingForCompanion);
    // The false result does not mean the file is lost: Entries shows it below, held until the
    // companion answers.
    EXPECT_FALSE(handover.AddFiles({"later"}, 0, 0));
    handover.Poll(100);
    EXPECT_EQ(handover.State(), kWaitingForCompanion);
    EXPECT_EQ(handover.Entries(), std::vector<std::string>{"later"});
    EXPECT_EQ(g_program.closeRequests, 0);
    // TearDown ends only g_program.process, so the silent companion has to be ended and collected
    // here.
    kill(handover.Companion(), SIGTERM);
    waitpid(handover.Companion(), nullptr, 0);
}

TEST_F(RestartHandoverTest, WithoutAMainWindowStayingOpenCancelsTheHandOver) {
    // Without a main window the host is asked whether to close later. The answer false takes Poll
    // back to idle, and the companion logs 618.
    g_program.mainWindow = false;
    g_program.closeLater = false;
    RestartHandover handover(TestHost());
    ASSERT_TRUE(handover.AddFiles({}, 0, 0));
    ASSERT_TRUE(WaitFor([&] {
        handover.Poll(100);
        return handover.State() == kIdle;
    }));
    ASSERT_TRUE(WaitFor([&] { return LogHas("618"); })) << testsupport::ReadFileText(log);
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "614\t" + g_program.program);
    EXPECT_EQ(lines[3].rfind("617\t", 0), 0u); // an empty list: 614 and 617 only
    EXPECT_EQ(lines[4], "618");
    // Waits until the companion has ended by itself, so the mark looked for next can no longer
    // appear late.
    waitpid(handover.Companion(), nullptr, 0);
    EXPECT_FALSE(fs::exists(dir.file("came-back")));
}

} // namespace
