// The companion-program channel: announcing and withdrawing windows, the peer table, positions,
// texts as global atoms and job queries, with companions on threads of their own.
#include "FakeCompanion.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "disc/CompanionChannel.h"
#include "disc/RestartHelper.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/records/ProjektInfo.h"
#include "shell/ProgramSettings.h"
#include "../model/ArrangementFixture.h"

#include "TestSupport.h"
#include "win32/desktopmsg.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <vector>

namespace {

std::vector<HWND> Peers() {
    HWND out[companion::kMaxPeers] = {};
    const int n = companion::CopyPeers(out, companion::kMaxPeers);
    return std::vector<HWND>(out, out + n);
}

class CompanionChannel : public ::testing::Test {
protected:
    void SetUp() override {
        companion::ResetCompanionChannel();
        main = MakeChannelMainWindow();
        ASSERT_TRUE(main);
        SetMainFrameHwnd(main);
    }
    void TearDown() override {
        SetSettingsDialogRecord(nullptr);
        companion::ResetCompanionChannel();
        SetMainFrameHwnd(nullptr);
        DestroyWindow(main);
    }
    HWND main = nullptr;
};

TEST_F(CompanionChannel, TwoProgramsLearnEachOtherOnceAndTheOwnBroadcastIsNoPeer) {
    FakeCompanion before;           // running when the program starts
    companion::RegisterHelperMessages();
    ServeMessagesFor(300);
    // The start-up broadcast reached the program's own window too: it is no peer.
    EXPECT_EQ(Peers(), std::vector<HWND>{before.Window()});
    // The companion learnt the program from the broadcast and announced itself once; the
    // program's answer found it known and was not answered again.
    EXPECT_EQ(before.OpensSent(), 1);
    EXPECT_EQ(before.OpensReceived(), 2);

    // A companion that starts later announces itself to the program, which answers it.
    FakeCompanion later;
    companion::OnHelperOpen(0, reinterpret_cast<LPARAM>(later.Window()));
    ServeMessagesFor(100);
    EXPECT_EQ(Peers(), (std::vector<HWND>{before.Window(), later.Window()}));
    EXPECT_EQ(later.OpensReceived(), 1);
    EXPECT_EQ(later.OpensSent(), 1) << "it learnt the program from the answer";
    // Known windows, the program's own and none are not entered again.
    for (HWND w : {before.Window(), later.Window(), main, HWND(nullptr)})
        EXPECT_EQ(companion::OnHelperOpen(0, reinterpret_cast<LPARAM>(w)), 1);
    EXPECT_EQ(companion::GetPeerCount(), 2);
}

TEST_F(CompanionChannel, AWithdrawnWindowLeavesTheOthersInTheirOrderAndTheTableStaysBounded) {
    const std::vector<HWND> fake = {HWND(0x1010), HWND(0x1020), HWND(0x1030)};
    for (HWND w : fake)
        companion::OnHelperOpen(0, reinterpret_cast<LPARAM>(w)); // stale handles: the answers fail quietly
    companion::OnHelperClose(0, reinterpret_cast<LPARAM>(fake[1]));
    EXPECT_EQ(Peers(), (std::vector<HWND>{fake[0], fake[2]}));
    companion::OnHelperClose(0, 0x9990); // unknown: nothing
    EXPECT_EQ(Peers(), (std::vector<HWND>{fake[0], fake[2]}));
    for (int i = 0; i < 20; ++i)
        companion::OnHelperOpen(0, 0x2000 + 0x10 * i);
    EXPECT_EQ(companion::GetPeerCount(), companion::kMaxPeers);
}

TEST_F(CompanionChannel, APositionAfterACommandIsSwallowedAndTheDivisorApplies) {
    TSaveSampleBase settings{};
    settings.ssb_SyncFX = 2;
    SetSettingsDialogRecord(&settings);
    FakeCompanion peer;
    companion::RegisterHelperMessages();
    ServeMessagesFor(200);
    ASSERT_EQ(companion::GetPeerCount(), 1);

    companion::SendPeerPosition(1000);
    companion::OnHelperSync(7, 0); // any incoming command, also one not handled
    EXPECT_TRUE(companion::SyncReceived());
    companion::SendPeerPosition(2000); // swallowed
    EXPECT_FALSE(companion::SyncReceived());
    companion::SendPeerPosition(3001);
    EXPECT_EQ(peer.Positions(), (std::vector<long>{500, 1500}));

    settings.ssb_SyncFX = 0; // 0 becomes 1 at registration
    companion::RegisterHelperMessages();
    ServeMessagesFor(100);
    companion::SendPeerPosition(-7.9);
    EXPECT_EQ(peer.Positions().back(), -7);
}

TEST_F(CompanionChannel, TextsTravelAsGlobalAtomsAndEachReplacesTheLast) {
    // No peer: nothing is sent, but the text still replaces the held atom.
    const ATOM first = companion::SendPeerText("/media/a.iso");
    ASSERT_NE(first, 0);
    const ATOM second = companion::SendPeerText("second");
    char name[256];
    EXPECT_EQ(GlobalFindAtomA("/media/a.iso"), 0) << "the first atom was deleted";
    EXPECT_EQ(companion::HeldTextAtom(), second);
    EXPECT_EQ(companion::SendPeerText(std::string(256, 'x').c_str()), 0) << "too long for an atom";
    EXPECT_EQ(companion::HeldTextAtom(), 0);

    FakeCompanion peer;
    companion::RegisterHelperMessages();
    ServeMessagesFor(200);
    companion::SendPeerFileText("/home/u/film été.ovq");
    companion::SendPeerText("\"/tmp/b.wav\"");
    EXPECT_EQ(peer.Texts(), (std::vector<std::string>{"/home/u/film été.ovq", "\"/tmp/b.wav\""}));
    // The last text stays readable after the send, until the next one.
    ASSERT_GT(GlobalGetAtomNameA(companion::HeldTextAtom(), name, sizeof name), 0u);
    EXPECT_STREQ(name, "\"/tmp/b.wav\"");
}

TEST_F(CompanionChannel, AWithdrawalIsBroadcastWithTheAnnouncedWindow) {
    FakeCompanion peer;
    companion::RegisterHelperMessages();
    ServeMessagesFor(200);
    ASSERT_EQ(companion::GetPeerCount(), 1);
    // The companion withdrawing itself leaves the table empty; the program's own withdrawal is a
    // broadcast its own window takes as an unknown window.
    companion::OnHelperClose(0, reinterpret_cast<LPARAM>(peer.Window()));
    EXPECT_EQ(companion::GetPeerCount(), 0);
    companion::BroadcastHelperClose();
    ServeMessagesFor(100);
    EXPECT_EQ(companion::GetPeerCount(), 0);
}

// The restart helper: before it started a restart program, and after that program ended, a
// joining companion hears nothing and a hand-over request does nothing. While it runs a joining
// companion hears 613 with the program's announced window, and the restart program's request
// (616) gets the program's own path, the list (615; 619 for a flagged file; 619 "Delete\t…" after a
// file to delete) and 617 with the process id, and the main window closes; without a main window
// the person who keeps the program open sends 618. Each ends the wait.
TEST_F(CompanionChannel, TheRestartHelperHandsOverOnlyWhileItsRestartProgramRuns) {
    restart::ConnectRestartHelper(true);
    struct Off {
        ~Off() {
            restart::StopWaitingForRestart();
            restart::ConnectRestartHelper(false);
        }
    } off;
    companion::RegisterHelperMessages();
    auto codes = [](FakeCompanion& c) {
        std::vector<WPARAM> out;
        for (const auto& [code, text] : c.Received())
            out.push_back(code);
        return out;
    };
    {
        FakeCompanion early;
        early.Announce();
        ServeMessagesFor(200);
        companion::OnHelperSync(companion::kSyncRestartWanted, reinterpret_cast<LPARAM>(early.Window()));
        ASSERT_TRUE(restart::StartRestartProgram({"true"}, {}));
        for (int i = 0; i < 100 && restart::IsWaitingForRestart(); ++i)
            ServeMessagesFor(20);
        EXPECT_FALSE(restart::IsWaitingForRestart());
        early.Announce();
        ServeMessagesFor(200);
        companion::OnHelperSync(companion::kSyncRestartWanted, reinterpret_cast<LPARAM>(early.Window()));
        ServeMessagesFor(100);
        EXPECT_TRUE(codes(early).empty());
    }
    {
        ASSERT_TRUE(restart::StartRestartProgram({"sleep", "30"}, {}));
        SetMainFrameHwnd(nullptr);
        std::vector<std::string> asked;
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return IDNO;
        });
        FakeCompanion updater;
        companion::OnHelperSync(companion::kSyncRestartWanted, reinterpret_cast<LPARAM>(updater.Window()));
        ServeMessagesFor(100);
        win32::SetAnswerHook({});
        SetMainFrameHwnd(main);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(codes(updater), std::vector<WPARAM>{618});
        EXPECT_FALSE(restart::IsWaitingForRestart());
    }
    ASSERT_TRUE(restart::StartRestartProgram(
        {"sleep", "30"},
        {{"/opt/movanto/a.dll"}, {"/opt/movanto/b.ini", true}, {"/opt/movanto/old.txt", false, true}}));
    FakeCompanion updater;
    updater.Announce();
    ServeMessagesFor(200);
    ASSERT_EQ(updater.Received().size(), 1u);
    EXPECT_EQ(updater.Received()[0].first, companion::kSyncRestartPending);
    EXPECT_EQ(updater.Received()[0].second,
              std::to_string(reinterpret_cast<long>(companion::AnnouncedWindow())));
    companion::OnHelperSync(companion::kSyncRestartWanted, reinterpret_cast<LPARAM>(updater.Window()));
    ServeMessagesFor(200);
    const std::vector<std::pair<WPARAM, std::string>> want = {
        {613, std::to_string(reinterpret_cast<long>(companion::AnnouncedWindow()))},
        {614, std::filesystem::canonical("/proc/self/exe").string()},
        {615, "/opt/movanto/a.dll"},
        {619, "/opt/movanto/b.ini"},
        {615, "/opt/movanto/old.txt"},
        {619, "Delete\t/opt/movanto/old.txt"},
        {617, std::to_string(static_cast<long>(getpid()))},
    };
    EXPECT_EQ(updater.Received(), want);
    EXPECT_FALSE(IsWindow(main)) << "the main window was not closed";
    EXPECT_FALSE(restart::IsWaitingForRestart());
}

// The main frame's message 2255 (a companion's code 620) has the restart helper run the updater:
// the program folder's "WoxUpdater.exe" is started as the restart program and waited for;
// without it nothing starts and the person is told that a part of the program is missing.
TEST_F(CompanionChannel, TheUpdaterOfTheProgramFolderRunsAsTheRestartProgramOrIsSaidToBeMissing) {
    testsupport::ScopedTempDir root;
    // A folder name that a command line written with bare quotes would turn into more words.
    const std::filesystem::path program = root.path() / "a\" /deletetextfile \"b";
    std::filesystem::create_directories(program);
    const char* before = std::getenv("MOVANTO_PROGRAM_DIR");
    const std::string kept = before ? before : "";
    setenv("MOVANTO_PROGRAM_DIR", program.c_str(), 1);
    ReleaseConfigurationManager(); // it keeps the program folder it found first
    std::vector<std::string> told;
    win32::SetAnswerHook([&](const win32::Question& q) {
        told.push_back(q.text);
        return q.defaultAnswer;
    });
    struct Back {
        std::string kept;
        bool had;
        ~Back() {
            restart::StopWaitingForRestart();
            win32::SetAnswerHook({});
            if (had)
                setenv("MOVANTO_PROGRAM_DIR", kept.c_str(), 1);
            else
                unsetenv("MOVANTO_PROGRAM_DIR");
            ReleaseConfigurationManager();
        }
    } back{kept, before != nullptr};
    EXPECT_FALSE(restart::RunUpdaterProgram());
    EXPECT_FALSE(restart::IsWaitingForRestart());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("introuvable"), std::string::npos) << told[0];

    const std::string ran = root.file("ran.txt");
    const std::string updater = (program / "WoxUpdater.exe").string();
    std::ofstream(updater) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$0\" > '" << ran << "'\nsleep 3\n";
    ASSERT_EQ(::chmod(updater.c_str(), 0755), 0);
    told.clear();
    ASSERT_TRUE(restart::RunUpdaterProgram());
    EXPECT_TRUE(restart::IsWaitingForRestart());
    for (int i = 0; i < 250 && testsupport::ReadFileText(ran).empty(); ++i)
        Sleep(20);
    EXPECT_EQ(testsupport::ReadFileText(ran), "0\n" + updater + "\n")
        << "started by its path, without arguments";
    EXPECT_TRUE(told.empty());
}

// The companion of OtherProgramsOfTheDesktopJoinTheChannel, a process of its own: it announces
// itself, writes the texts it was sent to its file and withdraws when the stop file appears.
TEST(CompanionPeerProcess, DISABLED_AnswersUntilStopped) {
    const char* out = std::getenv("MOVANTO_PEER_OUT");
    if (!out)
        GTEST_SKIP() << "started by OtherProgramsOfTheDesktopJoinTheChannel only";
    // The test program's start makes every run headless with a runtime folder of its own.
    unsetenv("MOVANTO_HEADLESS");
    if (const char* runtime = std::getenv("MOVANTO_PEER_RUNTIME"))
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    FakeCompanion peer(true);
    peer.Announce();
    std::ofstream(std::string(out) + ".ready") << "ready\n";
    const std::string stop = std::string(out) + ".stop";
    for (int i = 0; i < 400 && access(stop.c_str(), F_OK) != 0; ++i) {
        Sleep(50);
        std::ofstream texts(out);
        for (const std::string& t : peer.Texts())
            texts << t << "\n";
    }
    peer.Withdraw();
    Sleep(200);
}

// Two programs on one X display: the other one's window joins the table by the broadcasts, a job
// query is answered from the other process while it is sent, texts arrive through the desktop's
// atoms, and its withdrawal takes it out again.
TEST_F(CompanionChannel, OtherProgramsOfTheDesktopJoinTheChannel) {
    if (!testsupport::HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "320x240x24");
    ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
    const char* headless = std::getenv("MOVANTO_HEADLESS");
    const std::string savedHeadless = headless ? headless : "";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    unsetenv("MOVANTO_HEADLESS");
    const std::string out = dir.file("peer.txt");
    setenv("MOVANTO_PEER_OUT", out.c_str(), 1);
    setenv("MOVANTO_PEER_RUNTIME", dir.path().c_str(), 1);
    std::string filter = "--gtest_filter=CompanionPeerProcess.DISABLED_AnswersUntilStopped";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string name = "test_disc";
    char* argv[] = {name.data(), filter.data(), disabled.data(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    unsetenv("MOVANTO_PEER_OUT");
    unsetenv("MOVANTO_PEER_RUNTIME");
    for (int i = 0; i < 200 && !std::filesystem::exists(out + ".ready"); ++i)
        Sleep(25);

    companion::RegisterHelperMessages();
    ServeMessagesFor(500);
    const std::vector<HWND> peers = Peers();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_TRUE(win32::IsOtherProcessWindow(peers[0]));

    companion::SendPeerJobQuery();
    EXPECT_TRUE(companion::SyncReceived()) << "the answer 504 came during the query";
    companion::SendPeerText("/backup /apptitle=\"Movanto\"");
    companion::SendPeerFileText("\"/tmp/clip été.avi\"");
    std::string seen;
    for (int i = 0; i < 100 && seen.find("avi") == std::string::npos; ++i) {
        Sleep(50);
        seen = testsupport::ReadFileText(out);
    }
    EXPECT_EQ(seen, "/backup /apptitle=\"Movanto\"\n\"/tmp/clip été.avi\"\n");

    std::ofstream(out + ".stop") << "stop\n";
    for (int i = 0; i < 100 && companion::GetPeerCount(); ++i)
        ServeMessagesFor(50);
    EXPECT_EQ(companion::GetPeerCount(), 0) << "the withdrawal came";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    unsetenv("DISPLAY");
    if (!savedHeadless.empty())
        setenv("MOVANTO_HEADLESS", savedHeadless.c_str(), 1);
    if (!savedRuntime.empty())
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The range moved by a command reaches the peers as the START marker's time in milliseconds.
class CompanionRange : public arrangementtest::ArrangementTest {};

TEST_F(CompanionRange, MovingTheRangeSendsItsStartToThePeers) {
    companion::ResetCompanionChannel();
    HWND main = MakeChannelMainWindow();
    SetMainFrameHwnd(main);
    companion::ConnectCompanionChannel(true);
    {
        FakeCompanion peer;
        companion::RegisterHelperMessages();
        ServeMessagesFor(200);
        ProjektInfo* movie = NewArrangement(2, 480000);
        ASSERT_NE(movie, nullptr);
        movie->pi_Periods = 48000;
        MarkerDescriptor start{0, 0, 0x7FFF, -0x8000, nullptr};
        ASSERT_NE(NewCursorEntry(movie, MT_START, &start, nullptr), nullptr);
        ASSERT_EQ(MoveRangeStartMarker(movie, 72000, -1, 0), 1);
        ASSERT_EQ(MoveStartMarkerBySteps(movie, 2, 24000, -1, 0), 1);
        EXPECT_EQ(peer.Positions(), (std::vector<long>{1500, 2500}));
    }
    companion::ConnectCompanionChannel(false);
    companion::ResetCompanionChannel();
    SetMainFrameHwnd(nullptr);
    DestroyWindow(main);
}

} // namespace
