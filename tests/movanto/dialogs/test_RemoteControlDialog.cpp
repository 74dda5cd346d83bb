// The requesters under a remote control with a definition loaded: its keys (keyboard, application
// commands, raw HID reports) reach the remote before the window, Exit is the Cancel command, the
// cursor commands move the focus and Enter presses the focused button; a digit the requester does
// not take goes on to the window as the key it is.
#include "RequesterTestSupport.h"

#include "dialogs/RemoteControlDialog.h"
#include "win32/dialog.h"
#include <afxwin.h>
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
                                "[Nr_5]\nMessage=wm_keydown\nMessageParam=0d\n"
                                "[Return]\nMessage=WM_KEYDOWN\nMessageParam=8\n";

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
    // Backspace is the remote's Return, but in an edit it deletes what the user typed.
    HWND parent =
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
    for (const char* cls : {"Edit", "Button"}) {
        HWND control = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, nullptr,
                                       nullptr, nullptr);
        recorder.calls.clear();
        const bool edit = std::string(cls) == "Edit";
        EXPECT_EQ(!edit, OfferRemoteControlInput({control, WM_KEYDOWN, VK_BACK, 0, 0, {}}, false)) << cls;
        EXPECT_EQ(edit, recorder.calls.empty()) << cls;
        DestroyWindow(control);
    }
    DestroyWindow(parent);
    // Digits allowed, the digit is a command; without a registry nothing is taken.
    recorder.calls.clear();
    EXPECT_TRUE(OfferRemoteControlInput({nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {}}, true));
    EXPECT_EQ(recorder.calls, (Calls{{11, 0}, {11, -1}}));
    SetRemoteControlRegistry(nullptr);
    EXPECT_FALSE(OfferRemoteControlInput({nullptr, WM_KEYDOWN, VK_F9, 0, 0, {}}, false));
}

// Enter in a text is the dialog's default button, as Return is there; on a button it presses it.
std::vector<WPARAM> g_commands; // the test's thread only
LRESULT CALLBACK RecordCommands(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        g_commands.push_back(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(RemoteEnter, InATextItIsTheDefaultButton) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordCommands;
    wc.lpszClassName = "RemoteEnterOwner";
    RegisterClassA(&wc);
    HWND dialog = CreateWindowExA(0, "RemoteEnterOwner", "d", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 20, dialog,
                                reinterpret_cast<HMENU>(intptr_t(185)), nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 60, 20, dialog,
                                 reinterpret_cast<HMENU>(intptr_t(401)), nullptr, nullptr);
    const struct {
        HWND focus;
        WPARAM command;
    } cases[] = {{edit, MAKEWPARAM(IDOK, BN_CLICKED)}, {other, MAKEWPARAM(401, BN_CLICKED)}};
    for (const auto& c : cases) {
        SetFocus(c.focus);
        if (GetFocus() != c.focus)
            GTEST_SKIP() << "the window system gives the window no focus here";
        g_commands.clear();
        ActOnRemoteControlCommand(dialog, kRemoteEnter, 0);
        ASSERT_EQ(1u, g_commands.size());
        EXPECT_EQ(c.command, g_commands[0]);
    }
    DestroyWindow(dialog);
}

} // namespace

namespace {

RemoteButtonListEntry At(int32_t id, LONG left, LONG top, LONG right, LONG bottom) {
    RemoteButtonListEntry e;
    e.id = id;
    e.rect = RECT{left, top, right, bottom};
    return e;
}

// The neighbours of a small dialog, as the three passes find them:
//   1 [0..100)x[0..20)      2 [120..220)x[0..20)
//   3 [0..60)x[40..60)      4 [150..250)x[45..65)     (4 overlaps 2's columns, not 3's rows)
//   5 [300..340)x[100..120)                            (overlaps nobody: passes 2 and 3 find it)
TEST(RemoteNavigationMap, ThreePassesFindTheNearestNeighbourOnEachSide) {
    std::vector<RemoteButtonListEntry> map{At(1, 0, 0, 100, 20), At(2, 120, 0, 220, 20), At(3, 0, 40, 60, 60),
                                           At(4, 150, 45, 250, 65), At(5, 300, 100, 340, 120)};
    ComputeRemoteNeighbours(map);
    struct Case {
        int32_t id, up, down, left, right;
    } cases[] = {
        {1, -1, 3, 3, 2},  // strict: 3 overlaps 1's columns, 2 its rows; left: pass 3 (3's centre)
        {2, -1, 4, 1, 5},  // right: nothing overlaps; pass 2 finds 5 mostly along the axis
        {3, 1, 4, -1, 4},  // down: pass 3 only, the nearer of 4 and 5 (both lie more to the right)
        {4, 2, 5, 3, 5},   // down: 5 is mostly to the right; pass 3 takes it
        {5, 4, -1, 4, -1}, // up: pass 2 has none mostly above, pass 3 the nearest above
    };
    for (const Case& c : cases) {
        const RemoteButtonListEntry* e = FindRemoteEntry(map, c.id, nullptr);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(c.up, e->neighbours[kRemoteNeighbourUp].id) << c.id << " up";
        EXPECT_EQ(c.down, e->neighbours[kRemoteNeighbourDown].id) << c.id << " down";
        EXPECT_EQ(c.left, e->neighbours[kRemoteNeighbourLeft].id) << c.id << " left";
        EXPECT_EQ(c.right, e->neighbours[kRemoteNeighbourRight].id) << c.id << " right";
    }
}

TEST(RemoteNavigationMap, FixedEntriesKeepTheirNeighboursAndFindEntryTellsOwnersApart) {
    std::vector<RemoteButtonListEntry> map{At(1, 0, 0, 10, 10), At(2, 20, 0, 30, 10), At(2, 0, 20, 10, 30)};
    map[0].kind = kRemoteEntryFixed;
    map[0].neighbours[kRemoteNeighbourRight] = {7, 0, nullptr};
    const HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20);
    map[1].owner = a;
    map[2].owner = b;
    ComputeRemoteNeighbours(map);
    EXPECT_EQ(7, map[0].neighbours[kRemoteNeighbourRight].id) << "left alone";
    EXPECT_EQ(-1, map[0].neighbours[kRemoteNeighbourDown].id);
    EXPECT_EQ(&map[1], FindRemoteEntry(map, 2, a));
    EXPECT_EQ(&map[2], FindRemoteEntry(map, 2, b));
    EXPECT_EQ(nullptr, FindRemoteEntry(map, 2, nullptr)) << "two of that id and no owner";
    EXPECT_EQ(&map[0], FindRemoteEntry(map, 1, b)) << "the only one of its id";
    EXPECT_EQ(nullptr, FindRemoteEntry(map, -1, a));
    std::vector<RemoteButtonListEntry> none;
    ComputeRemoteNeighbours(none);
    EXPECT_EQ(nullptr, FindRemoteEntry(none, 1, a));
}

} // namespace

namespace {

// A dialog of four buttons in two rows and an edit below them, over the remote-control template.
class GridDialog : public CRemoteControlDialog<CDialog> {
public:
    GridDialog() : CRemoteControlDialog<CDialog>(kTemplate, nullptr) {}
    static constexpr UINT kTemplate = 29871;
    static void Register() {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.cx = 200;
        t.cy = 120;
        const DWORD b = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
        t.AddItem("Button", "a", b, 11, 10, 10, 60, 14);
        t.AddItem("Button", "b", b, 12, 100, 10, 60, 14);
        t.AddItem("Button", "c", b, 13, 10, 40, 60, 14);
        t.AddItem("Button", "d", b | WS_DISABLED, 14, 100, 40, 60, 14);
        t.AddItem("Edit", "xyz", ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE | WS_BORDER, 15, 10, 70, 150, 14);
        win32::RegisterDialogTemplate(kTemplate, t);
    }
};

// The cursor commands move the focus to the nearest control on their side: a disabled one is
// passed over towards the next in that direction, an edit moves its caret before the focus leaves.
TEST(RemoteNavigationMap, TheCursorCommandsMoveTheFocusSpatially) {
    GridDialog::Register();
    GridDialog dialog;
    ASSERT_TRUE(dialog.Create(GridDialog::kTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    ::SetActiveWindow(dialog.GetSafeHwnd());
    ::SetFocus(::GetDlgItem(dialog.GetSafeHwnd(), 11));
    if (::GetActiveWindow() != dialog.GetSafeHwnd())
        GTEST_SKIP() << "the window system gives the dialog no activation here";
    struct Step {
        int32_t command;
        int focused;
    } steps[] = {
        {kRemoteCursorRight, 12}, {kRemoteCursorDown, 15}, // 14 below 12 is disabled: on to the edit
        {kRemoteCursorUp, 13},   // the edit's nearest above (its caret is at 0, up cannot move it)
        {kRemoteCursorLeft, 13}, // nothing to the left of 13
        {kRemoteCursorUp, 11},
    };
    for (const Step& s : steps) {
        dialog.OnRemoteControlCommand(s.command, 0);
        dialog.OnRemoteControlCommand(s.command, -1);
        EXPECT_EQ(s.focused, ::GetDlgCtrlID(::GetFocus())) << s.command;
    }
    dialog.DestroyWindow();
}

} // namespace
