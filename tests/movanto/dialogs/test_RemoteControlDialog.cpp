// The requesters under a remote control with a definition loaded: its keys (keyboard, application
// commands, raw HID reports) reach the remote before the window, Exit is the Cancel command, the
// cursor commands move the focus and Enter presses the focused button; a digit the requester does
// not take goes on to the window as the key it is.
#include "RequesterTestSupport.h"

#include "dialogs/RemoteControlDialog.h"
#include "dialogs/Req.h"
#include "dialogs/SkinnedRequesters.h"
#include "shell/RequesterShellServices.h"

#include "audio/RemoteControl.h"

#include "win32/rawinput.h"
#include "win32/userinject.h"

#include <utility>

namespace {

using Calls = std::vector<std::pair<int32_t, int32_t>>;
struct Recorder : CRemoteControlConsumer {
    Calls calls;
    void OnRemoteControlCommand(int32_t command, int32_t phase) override {
        calls.emplace_back(command, phase);
    }
};

// Exit on F9, CursorRight on F6, CursorLeft on the application command 1, Enter on the raw HID
// key 0x45 (byte 3 of the report), and Nr_5 on Return.
const char* const kDefinition = "[Main]\nType=REMOTE_TYPE_INFRARED\nLowWordValue=3\n"
                                "[Exit]\nMessage=WM_KEYDOWN\nMessageParam=78\n"
                                "[CursorRight]\nMessage=WM_KEYDOWN\nMessageParam=75\n"
                                "[CursorLeft]\nMessage=WM_APPCOMMAND\nMessageParam=1\n"
                                "[Enter]\nMessage=WM_INPUT\nMessageParam=45\n"
                                "[Nr_5]\nMessage=wm_keydown\nMessageParam=0d\n";

HANDLE g_device = nullptr;
HWND g_dialog = nullptr;

// One input a step: the modal loop handles each (and the focus it gives) before the next comes.
std::vector<std::function<void()>> g_steps;
size_t g_step = 0;
void CALLBACK NextStep(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (g_step >= g_steps.size()) {
        KillTimer(hwnd, id);
        return;
    }
    g_steps[g_step++]();
}

void Key(UINT vk) {
    win32::InjectKey(vk, true);
    win32::InjectKey(vk, false);
}
void AppCommand(short command) {
    win32::InjectAppCommand(command);
}
void RawKey(BYTE code) {
    const BYTE report[8] = {1, 0, 0, code, 0, 0, 0, 0};
    win32::InjectRawInputReport(g_device, report, sizeof(report));
}

class RemoteControlDialogTest : public RequesterTest {
protected:
    void SetUp() override {
        RequesterTest::SetUp();
        StopRemoteControl();
        ASSERT_NE(GetRemoteControlConsumers(), nullptr);
        const std::string path = dir.file("remote.ini");
        testsupport::WriteFileText(path, kDefinition);
        ASSERT_EQ(GetRemoteControlConsumers()->Definition().Load(path.c_str()), 1);
        ASSERT_TRUE(AddRemoteControlConsumer(&recorder));
        SetRemoteControlRegistry(RequesterRemoteControlRegistry());
        g_device = win32::AddRawInputTestDevice(0x0C, 0x01);
    }
    void TearDown() override {
        SetRemoteControlRegistry(nullptr);
        win32::RemoveRawInputTestDevices();
        StopRemoteControl();
        RequesterTest::TearDown();
    }
    Recorder recorder;
};

TEST_F(RemoteControlDialogTest, TheRemotesCommandsAnswerTheRequesters) {
    auto twoWay = [] { return ShowRequesterShort(0x2400, "m", "a", "b", "", "", 0, nullptr); };
    auto threeWay = [] { return ShowRequesterShort(0x2800, "m", "a", "b", "c", "", 0, nullptr); };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
        std::function<int()> run;
        int result;
        Calls dispatched; // what the remote handed to its consumers
    } cases[] = {
        {"Exit cancels", {[] { Key(VK_F9); }}, twoWay, 2, {{16, 0}, {16, -1}}},
        {"Exit cancels the three-way requester", {[] { Key(VK_F9); }}, threeWay, 3, {{16, 0}, {16, -1}}},
        {"Exit cancels the OK/Cancel box",
         {[] { Key(VK_F9); }},
         [] { return SkinnedMessageBox("m", MB_OKCANCEL, 0); },
         IDCANCEL,
         {{16, 0}, {16, -1}}},
        {"the Yes/No box ignores Exit as it ignores Escape",
         {[] { Key(VK_F9); }, [] { Key(VK_RETURN); }},
         [] { return SkinnedMessageBox("m", MB_YESNO, 0); },
         IDYES,
         {{16, 0}, {16, -1}}},
        {"Right and Enter press button 2",
         {[] { Key(VK_F6); }, [] { RawKey(0x45); }},
         threeWay,
         2,
         {{18, 0}, {18, -1}, {29, 0}, {29, -1}}},
        {"Right, Right and Enter press button 3",
         {[] { Key(VK_F6); }, [] { Key(VK_F6); }, [] { RawKey(0x45); }},
         threeWay,
         3,
         {{18, 0}, {18, -1}, {18, 0}, {18, -1}, {29, 0}, {29, -1}}},
        {"Right, Left and Enter press button 1",
         {[] { Key(VK_F6); }, [] { AppCommand(1); }, [] { RawKey(0x45); }},
         threeWay,
         1,
         {{18, 0}, {18, -1}, {17, 0}, {17, -1}, {29, 0}, {29, -1}}},
        {"a released or reported state moves nothing",
         {[] { DispatchRemoteCommand(18, -1); }, [] { DispatchRemoteCommand(18, 1); }, [] { RawKey(0x45); }},
         threeWay,
         1,
         {{18, -1}, {18, 1}, {29, 0}, {29, -1}}},
        {"a digit is not taken: its key is the window's Return",
         {[] { Key(VK_RETURN); }, [] { Key(VK_F9); }},
         twoWay,
         1,
         {}},
        {"a key of no command is the window's", {[] { Key(VK_ESCAPE); }}, twoWay, 2, {}},
    };
    for (Case& c : cases) {
        ScopedAnswers answers([](const win32::Question& q) -> int {
            if (q.kind.rfind("Dialog:", 0) == 0) {
                // The window exists: it takes the raw reports, and the steps begin.
                g_dialog = GetActiveWindow();
                RegisterRemoteInputDevices(g_dialog);
                g_step = 0;
                SetTimer(nullptr, 0, 20, &NextStep);
                return 0;
            }
            return q.kind == "CReqWOXGUI" || q.kind == "CReq" ? 0 : q.defaultAnswer;
        });
        recorder.calls.clear();
        g_steps = c.steps;
        EXPECT_EQ(c.run(), c.result) << c.name;
        EXPECT_EQ(recorder.calls, c.dispatched) << c.name;
        g_steps.clear();
        win32::ResetInputState();
    }
}

TEST_F(RemoteControlDialogTest, OnlyTheKeysOfTheRemotesMessagesAreOffered) {
    struct Case {
        const char* name;
        MSG msg;
        bool taken;
    } cases[] = {
        {"its key", {nullptr, WM_KEYDOWN, VK_F9, 0, 0, {}}, true},
        {"another key", {nullptr, WM_KEYDOWN, VK_F8, 0, 0, {}}, false},
        {"its key going up", {nullptr, WM_KEYUP, VK_F9, 0, 0, {}}, false},
        {"its application command",
         {nullptr, WM_APPCOMMAND, 0, MAKELPARAM(0, 1 | FAPPCOMMAND_KEY), 0, {}},
         true},
        {"another application command",
         {nullptr, WM_APPCOMMAND, 0, MAKELPARAM(0, 2 | FAPPCOMMAND_KEY), 0, {}},
         false},
        {"raw input in the background", {nullptr, WM_INPUT, 1 /* RIM_INPUTSINK */, 0, 0, {}}, false},
        {"a digit", {nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {}}, false},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        EXPECT_EQ(OfferRemoteControlInput(c.msg, false), c.taken) << c.name;
        EXPECT_EQ(recorder.calls.empty(), !c.taken) << c.name;
    }
    // Digits allowed, the digit is a command; without a registry nothing is taken.
    EXPECT_TRUE(OfferRemoteControlInput({nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {}}, true));
    EXPECT_EQ(recorder.calls, (Calls{{11, 0}, {11, -1}}));
    SetRemoteControlRegistry(nullptr);
    EXPECT_FALSE(OfferRemoteControlInput({nullptr, WM_KEYDOWN, VK_F9, 0, 0, {}}, false));
}

} // namespace
