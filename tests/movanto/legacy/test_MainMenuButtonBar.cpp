// The main menu button bar's state machine, on a window of four buttons (the third hidden) with
// a fake clock and fake arrow keys: keyboard mode, Down, the arrows' switching with its repeat
// wait, the sub-menu exceptions, wrapping, the mouse and deactivation.
#include "legacy/MainMenuButtonBar.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct World {
    static inline HWND main = nullptr;
    static inline std::map<int, bool> held;
    static inline DWORD now = 1000;
    static inline std::vector<UINT> opened;
    static inline int cancels = 0;
    static inline CMainMenuButtonBar* bar = nullptr;
};

LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CANCELMODE)
        ++World::cancels;
    return DefWindowProcA(h, m, w, l);
}

const TMainMenuBarHooks kHooks{
    [](UINT id) {
        // The main window's order: the button becomes current, its pull-down would show, then the
        // closing call opens a pending one.
        World::opened.push_back(id);
        World::bar->OpenButtonMenu(id);
        return TRUE;
    },
    [](int key) -> SHORT { return World::held[key] ? SHORT(0x8000) : SHORT(0); },
    [] { return World::now; },
    [] { return World::main; },
};

class BarTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "BarTestMain";
        RegisterClassA(&wc);
        World::main = CreateWindowExA(0, "BarTestMain", "main", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100,
                                      nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 4; ++i)
            buttons[i] =
                CreateWindowExA(0, "Button", "b", WS_CHILD | (i == 2 ? 0 : WS_VISIBLE), 80 * i, 0, 80, 20,
                                World::main, reinterpret_cast<HMENU>(INT_PTR(100 + i)), nullptr, nullptr);
        World::held.clear();
        World::opened.clear();
        World::cancels = 0;
        World::now = 1000;
        World::bar = &bar;
        CMainMenuButtonBar::ResetAltFlags();
        SetCursorPos(300, 90); // away from the buttons
        bar.SetHooks(kHooks);
        bar.AddButton(100, 0, TRUE);
        bar.AddButton(101, 10, TRUE);
        bar.AddButton(102, 11, TRUE);  // hidden
        bar.AddButton(103, 13, FALSE); // performs its command
    }
    void TearDown() override {
        DestroyWindow(World::main);
        World::bar = nullptr;
    }
    BOOL Key(UINT message, WPARAM key) {
        MSG m{World::main, message, key, 0, 0, {}};
        return bar.PreTranslateMessage(&m);
    }
    bool Pressed(int i) { return (SendMessageA(buttons[i], BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
    CMainMenuButtonBar bar;
    HWND buttons[4]{};
};

TEST_F(BarTest, VisibleButtonsAreFoundForwardAndBackwardWithWrapping) {
    const struct {
        int from;
        bool forward;
        int next;
    } cases[] = {{0, true, 1}, {1, true, 3}, {3, true, 0}, {0, false, 3}, {3, false, 1}, {-1, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(bar.NextVisibleButton(c.from, c.forward), c.next) << c.from << " " << c.forward;
    EXPECT_EQ(bar.FindButton(103), 3);
    EXPECT_EQ(bar.FindButton(999), -1);
    EXPECT_EQ(bar.GetVisibleButtonWindow(2), nullptr);
    CMainMenuButtonBar empty;
    EXPECT_EQ(empty.NextVisibleButton(0, true), -1);
}

TEST_F(BarTest, AltAloneTogglesKeyboardModeAndDownOpensTheHighlightedPullDown) {
    // Alt with another key enters nothing.
    EXPECT_FALSE(Key(WM_SYSKEYDOWN, VK_MENU));
    EXPECT_FALSE(Key(WM_SYSKEYDOWN, 'F'));
    EXPECT_FALSE(Key(WM_SYSKEYUP, VK_MENU));
    EXPECT_EQ(bar.HighlightedIndex(), -1);
    // Alt alone highlights the first button (consumed), again leaves.
    Key(WM_SYSKEYDOWN, VK_MENU);
    EXPECT_TRUE(Key(WM_SYSKEYUP, VK_MENU));
    EXPECT_EQ(bar.HighlightedIndex(), 0);
    EXPECT_TRUE(Pressed(0));
    Key(WM_SYSKEYDOWN, VK_MENU);
    EXPECT_TRUE(Key(WM_SYSKEYUP, VK_MENU));
    EXPECT_EQ(bar.HighlightedIndex(), -1);
    EXPECT_FALSE(Pressed(0));
    // In keyboard mode the arrows move the highlight; Down opens the pull-down.
    Key(WM_SYSKEYDOWN, VK_MENU);
    Key(WM_SYSKEYUP, VK_MENU);
    World::held[VK_RIGHT] = true;
    bar.Poll();
    World::held[VK_RIGHT] = false;
    bar.Poll();
    EXPECT_EQ(bar.HighlightedIndex(), 1);
    World::held[VK_DOWN] = true;
    bar.Poll();
    World::held[VK_DOWN] = false;
    EXPECT_EQ(World::opened, std::vector<UINT>{101});
    EXPECT_EQ(bar.HighlightedIndex(), -1);
    // Escape leaves; a key other than Escape ends the Alt-alone wait.
    Key(WM_SYSKEYDOWN, VK_MENU);
    Key(WM_SYSKEYUP, VK_MENU);
    Key(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(bar.HighlightedIndex(), -1);
    EXPECT_EQ(bar.Current(), -1);
}

TEST_F(BarTest, ArrowsSwitchPullDownsAtOnceThenEveryHalfSecond) {
    bar.OpenButtonMenu(100); // the file pull-down is open
    World::held[VK_RIGHT] = true;
    bar.Poll();
    EXPECT_EQ(bar.Pending(), 1);
    EXPECT_EQ(World::cancels, 1);
    // The main window closes the pull-down and opens the pending one.
    bar.OpenButtonMenu(0);
    EXPECT_EQ(World::opened, std::vector<UINT>{101});
    EXPECT_EQ(bar.Current(), 1);
    // Held on: the new pull-down's selection restarts the wait.
    bar.OnMenuSelect(0, MF_HILITE, nullptr);
    const struct {
        DWORD at;
        int cancels;
    } steps[] = {{1100, 1}, {1499, 1}, {1500, 2}};
    for (const auto& s : steps) {
        World::now = s.at;
        bar.Poll();
        EXPECT_EQ(World::cancels, s.cancels) << s.at;
    }
    // The hidden button is skipped: the next one is the command button 103.
    EXPECT_EQ(bar.Pending(), 3);
    World::held[VK_RIGHT] = false;
    bar.Poll();
    EXPECT_EQ(bar.RepeatState(), 0);
}

TEST_F(BarTest, SubMenusTakeTheArrowsAndTheCommandButtonIsOnlyPressed) {
    bar.OpenButtonMenu(101);
    // A highlighted entry that opens a sub-menu takes Right.
    bar.OnMenuSelect(0, MF_POPUP | MF_HILITE, nullptr);
    World::now += 600;
    World::held[VK_RIGHT] = true;
    bar.Poll();
    EXPECT_EQ(bar.Pending(), -1);
    World::held[VK_RIGHT] = false;
    bar.Poll();
    // A selection in a sub-menu (not the open pull-down) takes Left.
    bar.SetOpenPullDown(reinterpret_cast<HMENU>(0x1234));
    bar.OnMenuSelect(0, MF_HILITE, reinterpret_cast<HMENU>(0x5678));
    World::now += 600;
    World::held[VK_LEFT] = true;
    bar.Poll();
    EXPECT_EQ(bar.Pending(), -1);
    // From the top pull-down Left moves back, wrapping from the first to the command button.
    bar.OnMenuSelect(0, MF_HILITE, reinterpret_cast<HMENU>(0x1234));
    World::now += 600;
    bar.Poll();
    EXPECT_EQ(bar.Pending(), 0);
    World::held[VK_LEFT] = false;
    bar.OpenButtonMenu(0); // opens 100
    EXPECT_EQ(bar.Current(), 0);
    World::now += 600;
    World::held[VK_LEFT] = true;
    bar.Poll();
    bar.OpenButtonMenu(0);
    World::held[VK_LEFT] = false;
    // The command button shows its pressed look and opens nothing; deactivation lets it go.
    EXPECT_EQ(bar.Current(), 3);
    EXPECT_TRUE(Pressed(3));
    EXPECT_EQ(World::opened, (std::vector<UINT>{100}));
    bar.OnActivateApp(FALSE);
    EXPECT_FALSE(Pressed(3));
    EXPECT_EQ(bar.Current(), -1);
}

TEST_F(BarTest, TheMouseOverAnotherButtonSwitchesAndHighlightsInKeyboardMode) {
    bar.OpenButtonMenu(100);
    RECT r{};
    GetWindowRect(buttons[1], &r);
    SetCursorPos(r.left + 5, r.top + 5);
    bar.Poll();
    EXPECT_EQ(bar.Pending(), 1);
    EXPECT_EQ(World::cancels, 1);
    bar.Poll(); // the cursor did not move: nothing more
    EXPECT_EQ(World::cancels, 1);
    bar.OpenButtonMenu(0);
    EXPECT_EQ(bar.Current(), 1);
    // Keyboard mode follows the mouse with its highlight.
    bar.SetHighlight(0);
    GetWindowRect(buttons[3], &r);
    bar.HighlightAtPoint(r.left + 5, r.top + 5);
    EXPECT_EQ(bar.HighlightedIndex(), 3);
    bar.SetHighlight(7); // out of range: ignored
    EXPECT_EQ(bar.HighlightedIndex(), 3);
    bar.OnActivateApp(FALSE);
    EXPECT_EQ(bar.HighlightedIndex(), -1);
}

} // namespace
