// The program itself, started as a person starts it: after a normal exit the next start offers
// no crash recovery; after a run that was killed it does, once.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program with its per-user and machine-wide folders in the test's folder.
class ProgramRun {
public:
    explicit ProgramRun(const testsupport::ScopedTempDir& dir) : m_root(dir.str()) {
        for (const char* sub : {"home", "config", "data", "cache", "shared"})
            fs::create_directories(m_root / sub);
    }
    pid_t Spawn() const {
        // The test's own folders and folder overrides go; the program's are set below.
        static const char* const kReplaced[] = {"HOME=",
                                                "XDG_CONFIG_HOME=",
                                                "XDG_DATA_HOME=",
                                                "XDG_CACHE_HOME=",
                                                "MOVANTO_SHARED_DIR=",
                                                "MOVANTO_HEADLESS=",
                                                "MOVANTO_PROGRAM_DIR=",
                                                "MOVANTO_COMPONENT_DIR="};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const char* key : kReplaced)
                replaced = replaced || entry.rfind(key, 0) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        env.push_back("HOME=" + (m_root / "home").string());
        env.push_back("XDG_CONFIG_HOME=" + (m_root / "config").string());
        env.push_back("XDG_DATA_HOME=" + (m_root / "data").string());
        env.push_back("XDG_CACHE_HOME=" + (m_root / "cache").string());
        env.push_back("MOVANTO_SHARED_DIR=" + (m_root / "shared").string());
        env.push_back("MOVANTO_HEADLESS=1");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = MOVANTO_PROGRAM, check = "-nocheck";
        char* argv[] = {program.data(), check.data(), nullptr};
        pid_t pid = -1;
        return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
    }
    // Runs the program to its end; its exit code.
    int Run() const {
        const pid_t pid = Spawn();
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    // Starts the program and kills it once its start has marked the run as running.
    bool RunKilled() const {
        const pid_t pid = Spawn();
        if (pid < 0)
            return false;
        bool marked = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!marked && std::chrono::steady_clock::now() < until) {
            marked = Contains("movanto.ini", "NormalExit=0");
            if (!marked)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return marked && WIFSIGNALED(status);
    }
    // The result of the last start's crash recovery step in the program's log.
    std::string LastRecovery() const {
        const std::string log = Text("movanto.log");
        const std::string step = "start-up 9: Crash recovery: ";
        const size_t at = log.rfind(step);
        if (at == std::string::npos)
            return "(no step)";
        const size_t end = log.find(" (", at);
        return log.substr(at + step.size(), end - at - step.size());
    }

    // The program's log of every run so far.
    std::string Log() const { return Text("movanto.log"); }

private:
    // Every file of the name below the machine-wide folder, one after the other.
    std::string Text(const std::string& name) const {
        std::string all;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(m_root / "shared", ec))
            if (e.path().filename() == name)
                all += testsupport::ReadFileText(e.path());
        return all;
    }
    bool Contains(const std::string& name, const std::string& text) const {
        return Text(name).find(text) != std::string::npos;
    }
    fs::path m_root;
};

} // namespace

TEST(CrashRecovery, OnlyARunThatDidNotEndIsRecovered) {
    testsupport::ScopedTempDir dir;
    ProgramRun program(dir);
    // How many starts so far found the run before them not ended.
    const auto recoveries = [&program] {
        const std::string log = program.Log(), due = "start-up: the last run did not end normally";
        size_t count = 0;
        for (size_t at = log.find(due); at != std::string::npos; at = log.find(due, at + 1))
            ++count;
        return count;
    };
    ASSERT_EQ(program.Run(), 0);
    EXPECT_EQ(program.LastRecovery(), "done") << "the first start ever";
    EXPECT_EQ(recoveries(), 0u) << "the first start ever";
    ASSERT_EQ(program.Run(), 0);
    EXPECT_EQ(recoveries(), 0u) << "a start after a normal exit";
    ASSERT_TRUE(program.RunKilled());
    ASSERT_EQ(program.Run(), 0);
    EXPECT_EQ(program.LastRecovery(), "done");
    EXPECT_EQ(recoveries(), 1u) << "a start after a killed run offers the recovery";
    ASSERT_EQ(program.Run(), 0);
    EXPECT_EQ(recoveries(), 1u) << "that start ended normally";
}

// The video effects join the program's start and end: the 3D effect manager of RegModule is opened
// at start (a missing module would be logged) and closed with the plug-in host at the end.
TEST(ProgramStartUp, OpensTheThreeDEffectManagerAndClosesThePluginHost) {
    testsupport::ScopedTempDir dir;
    ProgramRun run(dir);
    ASSERT_EQ(run.Run(), 0);
    const std::string log = run.Log();
    EXPECT_NE(log.find("start-up 7: 3D video-effect manager: done"), std::string::npos) << log;
    EXPECT_NE(log.find("shut-down 0: Video-effect plug-in host: done"), std::string::npos) << log;
    EXPECT_EQ(log.find("WOX3dVfx_Manager.dll> not found"), std::string::npos) << log;
}
