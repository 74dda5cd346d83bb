#include "ConfigurationFixture.h"
#include "TestSupport.h"
#include "audio/RemoteControl.h"
#include "audio/X10RemoteControl.h"
#include "win32/rawinput.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::pair<int32_t, int32_t>>;

struct Recorder : CRemoteControlConsumer {
    Calls calls;
    bool removeSelf = false;
    void OnRemoteControlCommand(int32_t command, int32_t phase) override {
        calls.emplace_back(command, phase);
        if (removeSelf)
            RemoveRemoteControlConsumer(this);
    }
};

DWORD g_now = 0;
DWORD Now() {
    return g_now;
}

std::string Folder() {
    char folder[MAX_PATH];
    GetRemoteControlFolder(folder);
    return folder;
}

void WriteDefinition(const std::string& name, const std::string& text) {
    testsupport::WriteFileText(Folder() + name, text);
}

class RemoteControlTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        StopRemoteControl();
        previousClock = win32::SetTimeGetTimeSource(&Now);
        g_now = 100000;
        ASSERT_NE(GetRemoteControlConsumers(), nullptr);
        ASSERT_TRUE(AddRemoteControlConsumer(&recorder));
    }
    void TearDown() override {
        StopRemoteControl();
        win32::SetTimeGetTimeSource(previousClock);
        ConfigurationTest::TearDown();
    }
    RemoteControlManager* Manager() { return GetRemoteControlConsumers(); }
    // The hold timer's tick at the current time.
    void Tick() {
        if (UINT_PTR id = Manager()->HoldTimer())
            Manager()->OnHoldTimer(id);
    }
    bool Key(UINT vk, bool digits = true) { return HandleRemoteInput(WM_KEYDOWN, static_cast<LPARAM>(vk), digits); }

    win32::TimeSource previousClock = nullptr;
    Recorder recorder;
};

// The shipped default file, read beside crudini: every section's key maps to its command.
TEST_F(RemoteControlTest, ShippedDefaultDefinitionMatchesCrudini) {
    ASSERT_EQ(LoadRemoteControlFile(""), 1);
    const std::string path = Folder() + RC_DEFAULT_FILE;
    char name[256];
    ASSERT_EQ(CheckRemoteControlFile(path.c_str(), name), 1);
    EXPECT_STREQ(name, "Télécommande infrarouge (clavier et touches multimédia)");
    ASSERT_TRUE(testsupport::HaveTool("crudini"));
    std::string lines;
    ASSERT_EQ(testsupport::RunCommand("crudini --get --format=lines '" + path + "'", &lines), 0);
    // "[ section ] key = value" per line; a section's Message line comes before its MessageParam.
    std::map<std::string, std::pair<std::string, std::string>> keys;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(at, end - at);
        at = end + 1;
        const size_t close = line.find(" ] ");
        if (line.size() < 4 || line[0] != '[' || close == std::string::npos)
            continue;
        const std::string section = line.substr(2, close - 2);
        const std::string rest = line.substr(close + 3);
        const size_t eq = rest.find(" = ");
        const std::string key = rest.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : rest.substr(eq + 3);
        if (section == "Main")
            continue;
        if (key == "Message")
            keys[section].first = value;
        else if (key == "MessageParam")
            keys[section].second = value;
        else
            keys[section];
    }
    int checked = 0;
    for (const auto& [section, kv] : keys) {
        const long value = std::strtol(kv.second.c_str(), nullptr, 16);
        const UINT kind = kv.first == "WM_KEYDOWN" ? WM_KEYDOWN : kv.first == "WM_APPCOMMAND" ? WM_APPCOMMAND : 0;
        if (kind) {
            const int32_t command = LookupRemoteCommand(kind, value);
            ASSERT_NE(command, 0) << section;
            EXPECT_STREQ(RemoteCommandName(command), section.c_str());
        }
        ++checked;
    }
    EXPECT_EQ(checked, 49);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, '5'), RC_NR_5);
    EXPECT_EQ(LookupRemoteCommand(WM_APPCOMMAND, APPCOMMAND_MEDIA_REWIND), RC_REWIND);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 'Q'), 0);
}

TEST_F(RemoteControlTest, DefinitionFilesAndTheirFaults) {
    const std::string longCode(200, 'k');
    WriteDefinition("x10.ini", "[Main]\nType=remote_type_x10\n[Play]\nx10code=" + longCode +
                                   "\n[Stop]\nx10code=STOP\nMessage=wm_keydown\nMessageParam=zz\n"
                                   "[Pause]\nMessage=WM_KEYDOWN\nMessageParam=13\n");
    WriteDefinition("odd.ini", "[Main]\nType=REMOTE_TYPE_BLUETOOTH\n[Play]\nMessage=WM_KEYDOWN\nMessageParam=50\n");
    WriteDefinition("untyped.ini", "[Play]\nMessage=WM_KEYDOWN\nMessageParam=50\n");
    WriteDefinition("order.ini", "[Main]\nType=REMOTE_TYPE_INFRARED\n[VolumeUp]\nMessage=WM_KEYDOWN\nMessageParam=41\n"
                                 "[Power]\nMessage=WM_KEYDOWN\nMessageParam=41\n[Play]\nMessage=WM_KEYDOWN\n"
                                 "MessageParam=42\n[Exit]\nMessage=WM_KEYDOWN\nMessageParam=42\n");
    struct Case {
        const char* file;
        int load, check;
    } cases[] = {{"x10.ini", 1, 1}, {"odd.ini", 0, 0}, {"untyped.ini", 0, 0}, {"missing.ini", 0, 0}};
    for (const Case& c : cases) {
        StopRemoteControl();
        EXPECT_EQ(LoadRemoteControlFile(c.file), c.load) << c.file;
        EXPECT_EQ(CheckRemoteControlFile((Folder() + c.file).c_str(), nullptr), c.check) << c.file;
    }
    EXPECT_EQ(LoadRemoteControlFile(nullptr), 0);

    ASSERT_EQ(LoadRemoteControlFile("x10.ini"), 1);
    // The code is cut to 127 characters; the hexadecimal parameter "zz" is none.
    EXPECT_EQ(FindRemoteCommandByX10Code(longCode.substr(0, 127).c_str()), RC_PLAY);
    EXPECT_EQ(FindRemoteCommandByX10Code(longCode.c_str()), 0);
    EXPECT_EQ(FindRemoteCommandByX10Code("stop"), RC_STOP);
    EXPECT_EQ(FindRemoteCommandByX10Code(nullptr), 0);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, -1), 0);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x13), RC_PAUSE);
    EXPECT_EQ(LookupRemoteCommand(WM_APPCOMMAND, 0x13), 0);

    // Earlier commands of the fixed order win: Power before VolumeUp, Exit before Play.
    ASSERT_EQ(LoadRemoteControlFile("order.ini"), 1);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x41), RC_POWER);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x42), RC_EXIT);
}

// The remote answers from its start: the manager reads the chosen definition when it is made,
// the shipped default file when none is chosen.
TEST_F(RemoteControlTest, TheChosenDefinitionAnswersFromTheStart) {
    WriteDefinition("chosen.ini",
                    "[Main]\nType=REMOTE_TYPE_INFRARED\n[CursorDown]\nMessage=WM_KEYDOWN\nMessageParam=53\n");
    const struct {
        const char* preset;
        LPARAM key;
        int32_t command;
    } cases[] = {
        {"", VK_DOWN, RC_CURSOR_DOWN}, {"chosen.ini", 0x53, RC_CURSOR_DOWN}, {"chosen.ini", VK_DOWN, 0}};
    for (const auto& c : cases) {
        StopRemoteControl();
        SetRemoteControlPreset(c.preset);
        ASSERT_NE(GetRemoteControlConsumers(), nullptr);
        EXPECT_EQ(c.command, LookupRemoteCommand(WM_KEYDOWN, c.key)) << c.preset;
    }
    SetRemoteControlPreset("");
}

// A file loaded again is not read again; after a failed load it is, as its entries went.
TEST_F(RemoteControlTest, ReloadingAfterAFailedLoadReadsTheFileAgain) {
    WriteDefinition("a.ini", "[Main]\nType=REMOTE_TYPE_INFRARED\n[Play]\nMessage=WM_KEYDOWN\nMessageParam=50\n");
    WriteDefinition("bad.ini", "[Main]\nType=NONE\n");
    ASSERT_EQ(LoadRemoteControlFile("a.ini"), 1);
    WriteDefinition("a.ini", "[Main]\nType=REMOTE_TYPE_INFRARED\n[Stop]\nMessage=WM_KEYDOWN\nMessageParam=50\n");
    ASSERT_EQ(LoadRemoteControlFile("a.ini"), 1);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x50), RC_PLAY); // the loaded entries stay
    EXPECT_EQ(LoadRemoteControlFile("bad.ini"), 0);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x50), 0);
    ASSERT_EQ(LoadRemoteControlFile("a.ini"), 1);
    EXPECT_EQ(LookupRemoteCommand(WM_KEYDOWN, 0x50), RC_STOP);
    EXPECT_TRUE(Manager()->Definition().IsLoaded());
}

TEST_F(RemoteControlTest, HoldRepeatAndDigits) {
    ASSERT_EQ(LoadRemoteControlFile(""), 1);
    // VolumeUp repeated every 100 ms for a second: one press at the first tick, one release at
    // the first tick 520 ms after the last repeat.
    const DWORD start = g_now;
    for (int i = 0; i <= 10; ++i) {
        g_now = start + 100 * i;
        EXPECT_TRUE(HandleRemoteInput(WM_APPCOMMAND, APPCOMMAND_VOLUME_UP, true));
        if (g_now - start >= 520 && recorder.calls.empty())
            Tick();
    }
    EXPECT_EQ(recorder.calls, (Calls{{RC_VOLUME_UP, 0}}));
    g_now = start + 1040;
    Tick();
    EXPECT_EQ(recorder.calls, (Calls{{RC_VOLUME_UP, 0}}));
    g_now = start + 1520;
    Tick();
    EXPECT_EQ(recorder.calls, (Calls{{RC_VOLUME_UP, 0}, {RC_VOLUME_UP, -1}}));
    EXPECT_EQ(Manager()->HoldTimer(), 0u);

    // Rewind held and Play pressed before the first tick: no press of Rewind at all.
    recorder.calls.clear();
    EXPECT_TRUE(HandleRemoteInput(WM_APPCOMMAND, APPCOMMAND_MEDIA_REWIND, true));
    EXPECT_TRUE(HandleRemoteInput(WM_APPCOMMAND, APPCOMMAND_MEDIA_PLAY_PAUSE, true));
    EXPECT_EQ(recorder.calls, (Calls{{RC_REWIND, -1}, {RC_PLAY, 0}, {RC_PLAY, -1}}));
    // A key released before the first tick still gives a press and a release.
    recorder.calls.clear();
    EXPECT_TRUE(HandleRemoteInput(WM_APPCOMMAND, APPCOMMAND_VOLUME_DOWN, true));
    g_now += 600;
    Tick();
    EXPECT_EQ(recorder.calls, (Calls{{RC_VOLUME_DOWN, 0}, {RC_VOLUME_DOWN, -1}}));

    // Digits only where the consumer takes them; unknown keys are not taken.
    recorder.calls.clear();
    EXPECT_FALSE(Key('5', false));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(Key('5'));
    EXPECT_FALSE(Key('Q'));
    EXPECT_EQ(recorder.calls, (Calls{{RC_NR_5, 0}, {RC_NR_5, -1}}));
}

TEST_F(RemoteControlTest, ConsumersInRegistrationOrder) {
    Recorder second, leaving;
    leaving.removeSelf = true;
    EXPECT_FALSE(AddRemoteControlConsumer(&recorder));
    ASSERT_TRUE(AddRemoteControlConsumer(&leaving));
    ASSERT_TRUE(AddRemoteControlConsumer(&second));
    DispatchRemoteCommand(RC_MENU, 0);
    DispatchRemoteCommand(RC_MENU, -1);
    EXPECT_EQ(recorder.calls, (Calls{{RC_MENU, 0}, {RC_MENU, -1}}));
    EXPECT_EQ(leaving.calls, (Calls{{RC_MENU, 0}}));
    EXPECT_EQ(second.calls, (Calls{{RC_MENU, 0}, {RC_MENU, -1}}));
    EXPECT_FALSE(RemoveRemoteControlConsumer(&leaving));
    EXPECT_TRUE(RemoveRemoteControlConsumer(&second));
}

// HID reports of a test device reach a registered window as WM_INPUT; the key code comes from the
// byte positions of the definition, among the report's first 16 bytes only.
TEST_F(RemoteControlTest, RawInputReports) {
    HWND window = CreateWindowExA(0, "STATIC", "receiver", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HANDLE device = win32::AddRawInputTestDevice(0x0C, 0x01);
    RegisterRemoteInputDevices(window);
    RegisterRemoteInputDevices(nullptr);
    struct Case {
        const char* low;
        const char* high;
        std::vector<BYTE> report;
        int32_t command;
    } cases[] = {
        {"3", "-1", {1, 2, 3, 0x45, 5}, RC_PLAY},
        {"3", "20", std::vector<BYTE>{1, 2, 3, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0}, RC_PLAY},
        {"0", "1", {0x45, 0x01}, RC_STOP},
        {"0", "9", {0x45, 0x01}, RC_PLAY}, // the high byte lies past the report
        {"16", "-1", std::vector<BYTE>(32, 0x45), 0},
        {"-1", "2", {0x45, 0x45, 0x45}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "raw" + std::to_string(index++) + ".ini";
        WriteDefinition(name, std::string("[Main]\nType=REMOTE_TYPE_INFRARED\nLowWordValue=") + c.low +
                                  "\nHighWordValue=" + c.high +
                                  "\n[Play]\nMessage=WM_INPUT\nMessageParam=45\n[Stop]\nMessage=WM_INPUT\n"
                                  "MessageParam=145\n");
        ASSERT_EQ(LoadRemoteControlFile(name.c_str()), 1);
        ASSERT_EQ(win32::InjectRawInputReport(device, c.report.data(), static_cast<UINT>(c.report.size())), 1);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, window, WM_INPUT, WM_INPUT, PM_REMOVE)) << name;
        recorder.calls.clear();
        EXPECT_EQ(HandleRemoteInput(WM_INPUT, msg.lParam, true), c.command != 0) << name;
        if (c.command) {
            EXPECT_EQ(recorder.calls, (Calls{{c.command, 0}, {c.command, -1}})) << name;
        }
    }
    // A handle that names no report.
    EXPECT_FALSE(HandleRemoteInput(WM_INPUT, 0x7FFFFFFF, true));
    win32::RemoveRawInputTestDevices();
    DestroyWindow(window);
}

// The X10 receiver over the bridge in its test mode: scripted events arrive in the message loop.
TEST_F(RemoteControlTest, X10EventsThroughTheBridge) {
    StopRemoteControl();
    // Without a script the bridge is not ready and the manager keeps no receiver.
    ASSERT_NE(GetRemoteControlConsumers(), nullptr);
    EXPECT_EQ(Manager()->X10(), nullptr);
    StopRemoteControl();

    testsupport::ScopedTempDir dir;
    const std::string script = dir.file("events.txt");
    const char* lines[] = {
        "recvrf\tA\tplay\t0\t01.02.2026 10:00:00",   // delivered
        "recvrf\tA\tplay\t0\t01.02.2026 10:00:00",   // same event: dropped
        "recvrf\tA\tplay\t0\t01.02.2026 10:00:01",   // one second later: a repeat
        "recvrf\tA\tplay\t-1\t01.02.2026 10:00:01",  // another state: delivered
        "recvrf\tA\tplay\t-1\t01.02.2026 10:01:01",  // a minute later: delivered
        "RECVRF\tA\tplay\t-1\t01.02.2026 10:00:30",  // earlier: delivered
        "recvrf\tA\tstop\ti:0\tsoon",                // no time stamp: delivered, not kept
        "recvrf\tA\tstop\ti:0\tsoon",                // delivered again
        "recvrf\tA\tstop\t0\tnull",                  // a value of no text counts as missing: delivered
        "sendrf\tA\tplay\t0\t01.02.2026 11:00:00",   // wrong kind
        "recvrf\tA\tplay",                           // no state
        "recvrf\tA\tplay\tloud\t01.02.2026 11:00:00", // a state that is no number
        "recvrf\tA\t-\t0\t01.02.2026 11:00:00",      // no code
        "recvrf\tA\tlbuttonup\t0\t01.02.2026 11:00:02",
        "recvrf\tA\tlbuttonup\t-1\t01.02.2026 11:00:04",
        "recvrf\tA\tRButtonUp\t-1\t01.02.2026 11:00:06",
        "recvrf\tA\tnothing\t-1\t01.02.2026 11:00:08",
    };
    std::string text;
    for (const char* l : lines)
        text += std::string(l) + "\n";
    testsupport::WriteFileText(script, text);
    WriteDefinition("x10keys.ini", "[Main]\nType=REMOTE_TYPE_X10\n[Play]\nx10code=PLAY\n[Stop]\nx10code=stop\n");
    setenv("MOVANTO_X10_EVENTS", script.c_str(), 1);
    ResetX10EventCount();
    ASSERT_NE(GetRemoteControlConsumers(), nullptr);
    unsetenv("MOVANTO_X10_EVENTS");
    ASSERT_NE(Manager()->X10(), nullptr);
    ASSERT_TRUE(Manager()->X10()->IsAvailable());
    ASSERT_EQ(LoadRemoteControlFile("x10keys.ini"), 1);
    ASSERT_TRUE(AddRemoteControlConsumer(&recorder));
    const int32_t total = static_cast<int32_t>(sizeof lines / sizeof lines[0]);
    for (int i = 0; i < 20000 && GetX10EventCount() < total; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(1);
    }
    EXPECT_EQ(GetX10EventCount(), total);
    EXPECT_EQ(recorder.calls, (Calls{{RC_PLAY, 0},
                                     {RC_PLAY, -1},
                                     {RC_PLAY, -1},
                                     {RC_PLAY, -1},
                                     {RC_STOP, 0},
                                     {RC_STOP, 0},
                                     {RC_STOP, 0},
                                     {RC_LBUTTON, -1},
                                     {RC_RBUTTON, -1}}));
}

// A bridge that is not there leaves the receiver unavailable, and nothing is registered for it.
TEST(X10RemoteControl, MissingBridge) {
    testsupport::ScopedTempDir empty;
    const char* previous = std::getenv("MOVANTO_COMPONENT_DIR");
    const std::string kept = previous ? previous : "";
    setenv("MOVANTO_COMPONENT_DIR", empty.str().c_str(), 1);
    {
        CX10RemoteControl x10(nullptr);
        EXPECT_FALSE(x10.IsAvailable());
    }
    if (previous)
        setenv("MOVANTO_COMPONENT_DIR", kept.c_str(), 1);
    else
        unsetenv("MOVANTO_COMPONENT_DIR");
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

} // namespace
