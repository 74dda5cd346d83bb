// The main frame's own commands and keys: the cleaning assistant's command, its key and its text.
#include "shell/MainFrameCommands.h"
#include "shell/MainFrameServices.h"

#include "ShellTestFixture.h"
#include "core/AppServices.h"
#include "dialogs/RequesterSetup.h"
#include "video/VideoAllocatorDebugDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LRESULT CALLBACK RecordCommands(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        auto* seen = reinterpret_cast<std::vector<UINT>*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        seen->push_back(LOWORD(wParam));
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A stand-in main frame whose window procedure records the commands it gets in `seen`.
HWND MakeRecordingFrame(const char* className, std::vector<UINT>* seen) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordCommands;
    wc.lpszClassName = className;
    ::RegisterClassA(&wc);
    HWND frame =
        ::CreateWindowExA(0, className, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (frame)
        ::SetWindowLongPtrA(frame, GWLP_USERDATA, LONG_PTR(seen));
    return frame;
}

// One key message with the modifier keys held, and whether it runs the command under test.
struct Chord {
    const char* what;
    UINT message;
    WPARAM key;
    bool control, shift, alt;
    bool runs;
};

// Each chord through the accelerator table reaches `frame` as `command` exactly when it runs.
void ExpectOnlyTheirChordsRun(HWND frame, HACCEL keys, std::vector<UINT>& seen, const std::vector<Chord>& chords,
                              UINT command) {
    for (const Chord& c : chords) {
        SCOPED_TRACE(c.what);
        BYTE state[256] = {};
        state[VK_CONTROL] = c.control ? 0x80 : 0;
        state[VK_SHIFT] = c.shift ? 0x80 : 0;
        state[VK_MENU] = c.alt ? 0x80 : 0;
        ::SetKeyboardState(state);
        seen.clear();
        MSG msg{frame, c.message, c.key, 1, 0, {}};
        EXPECT_EQ(::TranslateAcceleratorA(frame, keys, &msg), c.runs ? 1 : 0);
        EXPECT_EQ(seen, c.runs ? std::vector<UINT>{command} : std::vector<UINT>{});
    }
    BYTE none[256] = {};
    ::SetKeyboardState(none);
}

TEST(MainFrameCommands, OnlyCtrlShiftDeleteReachesTheCleaningAssistant) {
    std::vector<UINT> seen;
    HWND frame = MakeRecordingFrame("MainFrameCommandsTest", &seen);
    ASSERT_NE(frame, nullptr);
    HACCEL keys = GetMainFrameAccelerators();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(GetMainFrameAccelerators(), keys) << "one table for the program";
    const std::vector<Chord> cases = {
        {"Ctrl+Shift+Delete", WM_KEYDOWN, VK_DELETE, true, true, false, true},
        {"Delete", WM_KEYDOWN, VK_DELETE, false, false, false, false},
        {"Ctrl+Delete", WM_KEYDOWN, VK_DELETE, true, false, false, false},
        {"Shift+Delete", WM_KEYDOWN, VK_DELETE, false, true, false, false},
        {"Ctrl+Shift+Alt+Delete", WM_SYSKEYDOWN, VK_DELETE, true, true, true, false},
        {"Ctrl+Shift+Insert", WM_KEYDOWN, VK_INSERT, true, true, false, false},
        {"Ctrl+Shift+Delete released", WM_KEYUP, VK_DELETE, true, true, false, false},
    };
    ExpectOnlyTheirChordsRun(frame, keys, seen, cases, ID_TOOLS_HARDDISK_CLEANING);
    ::DestroyWindow(frame);
}

TEST(MainFrameCommands, TheCommandsTextNamesItsKey) {
    EXPECT_STREQ(static_cast<const char*>(AcceleratorKeyText(FVIRTKEY | FCONTROL | FSHIFT, VK_DELETE)),
                 "Ctrl+Maj+Suppr");
    // Without a frame giving its own table, the program's keys name the command's key.
    ASSERT_EQ(GetMainFrameDuties(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(GetShortcutText(ID_TOOLS_HARDDISK_CLEANING)),
                 "Assistant de suppression... (Ctrl+Maj+Suppr)");
}

TEST(MainFrameCommands, TheCommandRunsTheAssistantModallyAndOthersAreNotTheFrames) {
    shelltest::SettingsFile settings;
    SetGuiThreadId(::GetCurrentThreadId());
    ASSERT_TRUE(InitRequesters());
    std::vector<std::string> shown;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) == 0)
            shown.push_back(q.kind);
        return IDCANCEL;
    });
    EXPECT_TRUE(RunMainFrameCommand(ID_TOOLS_HARDDISK_CLEANING));
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialog:Assistant de suppression"}));
    shown.clear();
    for (UINT other : {0u, 33498u, 33500u, 4242u})
        EXPECT_FALSE(RunMainFrameCommand(other)) << other;
    EXPECT_TRUE(shown.empty());
    win32::SetAnswerHook(nullptr);
    ExitRequesters();
    SetGuiThreadId(0);
}

// Ctrl+Alt+Shift+A, and only that, reaches the allocator debug window's command, which opens the
// window once and shows it again when asked again.
TEST(MainFrameCommands, CtrlAltShiftAOpensTheAllocatorDebugWindowOnce) {
    std::vector<UINT> seen;
    HWND frame = MakeRecordingFrame("MainFrameCommandsAllocatorTest", &seen);
    ASSERT_NE(frame, nullptr);
    const std::vector<Chord> cases = {
        {"Ctrl+Alt+Shift+A", WM_SYSKEYDOWN, 'A', true, true, true, true},
        {"Ctrl+Shift+A", WM_KEYDOWN, 'A', true, true, false, false},
        {"Ctrl+Alt+A", WM_SYSKEYDOWN, 'A', true, false, true, false},
        {"Alt+Shift+A", WM_SYSKEYDOWN, 'A', false, true, true, false},
        {"Ctrl+Alt+Shift+B", WM_SYSKEYDOWN, 'B', true, true, true, false},
    };
    ExpectOnlyTheirChordsRun(frame, GetMainFrameAccelerators(), seen, cases, ID_VIDEO_ALLOCATOR_DEBUG);
    ::DestroyWindow(frame);

    EXPECT_EQ(ID_VIDEO_ALLOCATOR_DEBUG, 35304);
    ASSERT_EQ(GetVideoAllocatorDebugDialog(), nullptr);
    EXPECT_TRUE(RunMainFrameCommand(ID_VIDEO_ALLOCATOR_DEBUG));
    CVideoAllocatorDebugDlg* dialog = GetVideoAllocatorDebugDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    dialog->ShowWindow(SW_HIDE);
    EXPECT_TRUE(RunMainFrameCommand(ID_VIDEO_ALLOCATOR_DEBUG));
    EXPECT_EQ(GetVideoAllocatorDebugDialog(), dialog) << "one window at most";
    EXPECT_TRUE(dialog->IsWindowVisible());
    dialog->DestroyWindow();
    EXPECT_EQ(GetVideoAllocatorDebugDialog(), nullptr);
}

} // namespace

TEST(MainFrameCommands, AppendShortcutTextCutsAtTheTabAndNamesEveryKeyOfTheCommandOnce) {
    // Ctrl+K twice, as two owners may bind it.
    const ACCEL rows[] = {
        {FVIRTKEY | FCONTROL, 'K', 33400}, {FVIRTKEY, VK_F5, 33400}, {FVIRTKEY | FCONTROL, 'K', 33400}};
    AddMainFrameKeys(rows, 3);
    struct Case {
        const char* text;
        UINT command;
        const char* expected;
    };
    const Case cases[] = {
        {"Lire\tancien", 33400, "Lire\tCtrl+K, F5"},
        {"Assistant", ID_TOOLS_HARDDISK_CLEANING, "Assistant\tCtrl+Maj+Suppr"},
        {"Sans touche\tx", 33114, "Sans touche"},
        {nullptr, 33114, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(static_cast<const char*>(AppendShortcutText(c.text, c.command)), c.expected) << c.expected;
}

// Owners' command ranges: the first range holding an id answers its state and runs it when
// enabled; a range added twice is kept once, and a removed range answers no more.
namespace {
std::vector<std::string> g_ownerRuns;
bool g_ownerEnabled = true;
const TMainFrameOwnerCommands kWide{41000, 41009,
                                    [](UINT id) { g_ownerRuns.push_back("wide " + std::to_string(id)); },
                                    [](UINT) { return g_ownerEnabled; }, [](UINT id) { return id == 41002; }};
const TMainFrameOwnerCommands kNarrow{
    41002, 41003, [](UINT id) { g_ownerRuns.push_back("narrow " + std::to_string(id)); }, nullptr, nullptr};

struct OwnerProbe : CCmdUI {
    int enabled = -1, checked = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
};
} // namespace

TEST(MainFrameOwnerCommands, TheFirstRangeOfAnIdAnswersAndARemovedRangeNoMore) {
    AddMainFrameOwnerCommands(&kWide);
    AddMainFrameOwnerCommands(&kNarrow);
    AddMainFrameOwnerCommands(&kWide);
    struct Case {
        UINT id;
        bool enabled;
        BOOL routed;
        int stateEnabled, stateChecked;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {41002, true, TRUE, 1, 1, {"wide 41002"}},
        {41005, true, TRUE, 1, 0, {"wide 41005"}},
        {41005, false, TRUE, 0, 0, {}}, // disabled: not run
        {41010, true, FALSE, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_ownerEnabled = c.enabled;
        OwnerProbe probe;
        probe.m_nID = c.id;
        EXPECT_EQ(RouteMainFrameCommand(c.id, CN_UPDATE_COMMAND_UI, &probe), c.routed);
        EXPECT_EQ(probe.enabled, c.stateEnabled);
        EXPECT_EQ(probe.checked, c.stateChecked);
        g_ownerRuns.clear();
        EXPECT_EQ(RouteMainFrameCommand(c.id, CN_COMMAND, nullptr), c.routed);
        EXPECT_EQ(g_ownerRuns, c.runs);
    }
    g_ownerEnabled = true;
    // The wide range gone (once, though added twice), the narrow one answers its ids.
    RemoveMainFrameOwnerCommands(&kWide);
    g_ownerRuns.clear();
    EXPECT_TRUE(RouteMainFrameCommand(41003, CN_COMMAND, nullptr));
    EXPECT_FALSE(RouteMainFrameCommand(41005, CN_COMMAND, nullptr));
    EXPECT_EQ(g_ownerRuns, std::vector<std::string>{"narrow 41003"});
    RemoveMainFrameOwnerCommands(&kNarrow);
    RemoveMainFrameOwnerCommands(&kNarrow);
    EXPECT_FALSE(RouteMainFrameCommand(41003, CN_COMMAND, nullptr));
    g_ownerRuns.clear();
}
