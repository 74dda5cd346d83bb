// Server start and stop over a scripted service manager, and the server process: only the one
// this program started is ever terminated.
#include "DBAccess.h"
#include "ServerControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sleep returns at once and moves the clock on by the time asked for, so code that polls for a
// minute or more runs here without real waiting, and a test can read from slept how long it would
// have waited.
class InstantClock : public DBClock {
public:
    // Total of the sleeps in milliseconds, kept in 64 bits apart from now, so that a wrap of the
    // 32-bit tick does not disturb it.
    uint64_t slept = 0;
    uint32_t now = 1;
    uint32_t Ticks() override { return now; }
    void Sleep(uint32_t ms) override {
        slept += ms;
        now += ms;
    }
};

// Gives each test its own clock, an emptied list of scripted services and an instance folder
// registered as the default. The folder's bin directory is made here; a program is put into it by
// MakeExecutable.
class ServerControl : public ::testing::Test {
protected:
    InstantClock clock;
    std::string instance;
    void SetUp() override {
        SetDBClock(&clock);
        win32::ClearScriptedServices();
        instance = std::string(std::getenv("XDG_DATA_HOME")) + "/instance";
        fs::create_directories(instance + "/bin");
        chmod(instance.c_str(), 0755);
        SetInstance(instance);
    }
    // The clock is a member of the fixture, so it is unregistered here, before it is destroyed;
    // otherwise the registered pointer would dangle. A server process that the test started is
    // ended as well.
    void TearDown() override {
        win32::ClearScriptedServices();
        SetDBClock(nullptr);
        woxdba::TerminateStartedServer();
    }
    static void SetInstance(const std::string& folder) {
        HKEY key = nullptr;
        RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Common\\Database", &key);
        // The size counts the terminating zero, as REG_SZ data requires.
        RegSetValueExA(key, "DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD(folder.size() + 1));
        RegCloseKey(key);
    }
    // The tests write 1 to go through the service manager and 0 to start the server as a plain
    // process.
    static void RunAsService(DWORD value) {
        CDBAccess::RegSetValueDB("RunAsService", REG_DWORD, &value, sizeof value, HKEY_LOCAL_MACHINE);
    }
    void MakeExecutable(const char* script) {
        const std::string path = instance + "/bin/firebird";
        // The temporary stream closes at the end of this statement. That matters because Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream(path) << script;
        chmod(path.c_str(), 0755);
    }
    // The path differs from the instance's executable, so a test can tell a corrected path from
    // the scripted one.
    static win32::ScriptedService Service() {
        win32::ScriptedService s;
        s.name = woxdba::kServiceName;
        s.path = "/somewhere/else/firebird";
        return s;
    }
};

TEST_F(ServerControl, RunAsServiceDefaultsToTheProcessAndIsWrittenBack) {
    CDBAccess::RegDeleteValueDB("RunAsService", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(woxdba::RunAsService(), 0u);
    // Starts at 7 so that the 0 read below must come from the registry, where RunAsService wrote
    // its default.
    DWORD value = 7, size = sizeof value;
    EXPECT_EQ(CDBAccess::RegQueryValueDB("RunAsService", &value, &size, nullptr, HKEY_LOCAL_MACHINE), 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(ServerControl, ServiceStartAnswersByWhatTheManagerSays) {
    RunAsService(1);
    win32::ScriptServiceManager(true);
    MakeExecutable("#!/bin/sh\nexit 0\n");
    struct Case {
        const char* what;
        DWORD startType;
        DWORD startError;
        std::vector<DWORD> states;
        // Compared with the return value of StartServer, not with its bool output. An already
        // running service therefore counts as 0 here and is told apart by its result code.
        int started;
        int32_t result;
    } cases[] = {
        {"runs", SERVICE_DEMAND_START, 0, {SERVICE_START_PENDING, SERVICE_RUNNING}, 1, 0},
        {"stays pending", SERVICE_DEMAND_START, 0, {SERVICE_START_PENDING}, 0, int32_t(0x8000000e)},
        {"stops at once", SERVICE_DEMAND_START, 0, {SERVICE_STOPPED}, 0, int32_t(0x80000003)},
        {"disabled", SERVICE_DISABLED, 0, {}, 0, int32_t(0x80000003)},
        {"already running", SERVICE_DEMAND_START, ERROR_SERVICE_ALREADY_RUNNING, {}, 0, int32_t(0x80000017)},
        {"denied", SERVICE_DEMAND_START, ERROR_ACCESS_DENIED, {}, 0, int32_t(0x80000000)},
    };
    for (const Case& c : cases) {
        win32::ClearScriptedServices();
        // Needed again after each clear: with no manager scripted, opening it fails and the start
        // falls back to a process.
        win32::ScriptServiceManager(true);
        win32::ScriptedService s = Service();
        s.startType = c.startType;
        s.startError = c.startError;
        s.statesAfterStart = c.states;
        win32::ScriptService(s);
        // A fresh state for each case keeps the result of one start out of the next.
        CDBRetryState state;
        bool started = false;
        EXPECT_EQ(woxdba::StartServer(state, started), c.started) << c.what;
        EXPECT_EQ(state.result, c.result) << c.what;
    }
    // The disabled service was set back to manual start.
    win32::ScriptedService now;
    // The loop ended with the denied case, so the disabled service is scripted and started once
    // more to look at the start type it is left with.
    win32::ClearScriptedServices();
    win32::ScriptServiceManager(true);
    win32::ScriptedService disabled = Service();
    disabled.startType = SERVICE_DISABLED;
    win32::ScriptService(disabled);
    CDBRetryState state;
    bool started = false;
    woxdba::StartServer(state, started);
    ASSERT_TRUE(win32::ScriptedServiceState(woxdba::kServiceName, now));
    EXPECT_EQ(now.startType, static_cast<DWORD>(SERVICE_DEMAND_START));
    // A pending start was polled for about 90 s of the clock, no more.
    EXPECT_LT(clock.slept, 200000u);
}

TEST_F(ServerControl, AMissingServiceIsMadeAndAWrongPathCorrected) {
    RunAsService(1);
    MakeExecutable("#!/bin/sh\nexit 0\n");
    win32::ScriptServiceManager(true);
    CDBRetryState state;
    bool started = false;
    // No service is scripted at this point, so the start has to create one before it can answer 1.
    EXPECT_EQ(woxdba::StartServer(state, started), 1);
    win32::ScriptedService made;
    ASSERT_TRUE(win32::ScriptedServiceState(woxdba::kServiceName, made));
    EXPECT_EQ(made.path, instance + "/bin/firebird");
    EXPECT_EQ(made.starts, 1);

    win32::ClearScriptedServices();
    win32::ScriptServiceManager(true);
    win32::ScriptedService wrong = Service();
    wrong.startError = ERROR_FILE_NOT_FOUND;
    win32::ScriptService(wrong);
    CDBRetryState again;
    // The answer is 0, yet the call has still rewritten the service's configuration, which is what
    // the checks below look at.
    EXPECT_EQ(woxdba::StartServer(again, started), 0);
    win32::ScriptedService fixed;
    ASSERT_TRUE(win32::ScriptedServiceState(woxdba::kServiceName, fixed));
    EXPECT_EQ(fixed.path, instance + "/bin/firebird");
    // Service() sets no display name, so this one can only come from the correction.
    EXPECT_EQ(fixed.displayName, woxdba::kServiceDisplayName);
}

TEST_F(ServerControl, WithoutAManagerTheServerStartsAsAProcess) {
    RunAsService(1);
    CDBRetryState state;
    bool started = false;
    EXPECT_EQ(woxdba::StartServer(state, started), 0);
    // Both messages stand in the same text: the failed manager does not end the attempt, and the
    // process start that follows adds its own line.
    EXPECT_NE(state.text.find("Could not OpenSCManager"), std::string::npos);
    EXPECT_NE(state.text.find("Could not create DB proc"), std::string::npos); // no executable yet
    EXPECT_EQ(state.result, int32_t(0x80000003));
}

TEST_F(ServerControl, AStuckServiceIsDeletedAfterTenSeconds) {
    RunAsService(1);
    win32::ScriptServiceManager(true);
    win32::ScriptedService stuck = Service();
    // The service goes to stop pending and never reports stopped, so the shutdown has to give up
    // by the clock.
    stuck.statesAfterStop = {SERVICE_STOP_PENDING};
    win32::ScriptService(stuck);
    EXPECT_EQ(woxdba::ShutdownServer(), int32_t(0x80000000));
    win32::ScriptedService now;
    ASSERT_TRUE(win32::ScriptedServiceState(woxdba::kServiceName, now));
    EXPECT_TRUE(now.deleted);
    // Ten seconds are 10000 ms; the window from 9000 to 10100 allows for the size of the polling
    // steps.
    EXPECT_GE(clock.slept, 9000u);
    EXPECT_LE(clock.slept, 10100u);

    win32::ClearScriptedServices();
    win32::ScriptServiceManager(true);
    // With no states scripted after the stop, the same shutdown succeeds and answers 0.
    win32::ScriptService(Service());
    EXPECT_EQ(woxdba::ShutdownServer(), 0);
}

TEST_F(ServerControl, OnlyTheStartedServerProcessIsTerminated) {
    RunAsService(0);
    // exec lets sleep take over the shell's process, so the process id stays the one that was
    // started. The 30 seconds bound the life of a process left behind.
    MakeExecutable("#!/bin/sh\nexec sleep 30\n");
    // A process of the same program that this program did not start.
    const pid_t other = fork();
    if (other == 0) {
        execl((instance + "/bin/firebird").c_str(), "firebird", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the forked copy without running the test
        // program's exit handlers or flushing its copied buffers.
        _exit(1);
    }
    CDBRetryState state;
    bool started = false;
    woxdba::StartServer(state, started);
    EXPECT_EQ(state.result, int32_t(0x8000000e)); // the connection attempts decide
    EXPECT_EQ(woxdba::ShutdownServer(), 0);
    EXPECT_EQ(kill(other, 0), 0) << "a foreign server process was terminated";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

TEST_F(ServerControl, FourRestartsPerOperationAndTheSecondSwitchesToTcp) {
    RunAsService(0);
    // The same access and state pass through all five calls, because the limit and the switch to
    // TCP depend on what earlier calls left in them.
    CDBAccess access;
    CDBRetryState state;
    EXPECT_FALSE(access.RestartServer(state));
    EXPECT_EQ(access.ServerName(), "");
    EXPECT_FALSE(access.RestartServer(state));
    EXPECT_EQ(access.ServerName(), "localhost");
    EXPECT_TRUE(state.Tried(CDBRetryState::SwitchToTcp));
    access.RestartServer(state);
    access.RestartServer(state);
    // The text length after the fourth call is the mark: an unchanged length shows that the fifth
    // added no message.
    const size_t tries = state.text.size();
    EXPECT_FALSE(access.RestartServer(state));
    EXPECT_EQ(state.text.size(), tries); // the fifth does nothing
}

TEST_F(ServerControl, AnExecutableThatCannotBeRunIsNamed) {
    CDBRetryState state;
    std::string path;
    EXPECT_EQ(woxdba::GetServerExecutable(path, state), int32_t(0x80000024));
    // The search text follows the spelling of the message as the library writes it, with the full
    // path of the executable after it.
    EXPECT_NE(state.text.find("Cannot access sever-executable " + instance + "/bin/firebird"), std::string::npos);
}

} // namespace
