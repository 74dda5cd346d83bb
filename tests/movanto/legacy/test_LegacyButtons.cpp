// The TN button (toggling, checks, presses outside, the repeat's ticks, help texts with their
// "%s" places), the latching and the flat owner-drawn buttons, and the hyperlink static's click
// with a recording xdg-open first in PATH: only web and mail addresses are opened.
#include "legacy/BitButton.h"
#include "legacy/OwnerDrawnButton.h"
#include "legacy/StaticUrl.h"
#include "legacy/TN_UniButton.h"

#include "core/AppServices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

HWND MakeParent() {
    return CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
}

// The WM_COMMAND words posted to the window.
std::vector<WPARAM> Commands(HWND window) {
    std::vector<WPARAM> out;
    MSG m{};
    // PM_REMOVE empties the queue of commands, so each call returns just those posted since the
    // previous one.
    while (PeekMessageA(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        out.push_back(m.wParam);
    return out;
}

TEST(TN_UniButton, HelpTextsTakeTheirArgumentsInOrder) {
    // Argument lists end with a null pointer. With one argument for two places the second becomes
    // empty, giving "x A y  z" with two spaces and tooFew set; surplus arguments are ignored, and
    // a null list counts as empty.
    const char* one[] = {"A", nullptr};
    const char* three[] = {"A", "B", "C", nullptr};
    const struct {
        const char* help;
        const char* const* args;
        const char* text;
        bool tooFew;
    } cases[] = {
        {"x %s y %s z", one, "x A y  z", true},
        {"x %s y %s z", three, "x A y B z", false},
        {"sans", three, "sans", false},
        {"%s", nullptr, "", true},
    };
    for (const auto& c : cases) {
        bool tooFew = false;
        EXPECT_EQ(FormatHelpText(c.help, c.args, 7, &tooFew), c.text) << c.help;
        EXPECT_EQ(tooFew, c.tooFew) << c.help;
    }
}

class UniButtonTest : public ::testing::Test {
protected:
    // Each test calls this itself because the flags differ. The id 77 is given both to the window
    // and to Init, and comes back in the commands and as the repeat timer's id.
    void Make(int flags) {
        parent = MakeParent();
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 60, 30),
                                  CWnd::FromHandle(parent), 77));
        TN_UniButtonParams p;
        p.controlId = 77;
        p.flags = flags;
        button.Init(p);
        // Drops anything posted during creation, so that later counts start from zero.
        Commands(parent);
    }
    void TearDown() override {
        button.DestroyWindow();
        DestroyWindow(parent);
    }
    // The default point (5, 5) lies inside the 50 by 20 button; the tests use x = 200 for a point
    // outside it.
    void Send(UINT m, int x = 5, int y = 5, WPARAM w = 0) { button.SendMessage(m, w, MAKELPARAM(x, y)); }
    HWND parent = nullptr;
    TN_UniButton button;
};

TEST_F(UniButtonTest, AToggleButtonFlipsOnClicksInsideAndTakesChecksWhileReleased) {
    Make(TNB_TOGGLE);
    EXPECT_EQ(button.GetToggleState(), 0);
    for (int expected : {1, 0}) {
        Send(WM_LBUTTONDOWN);
        Send(WM_LBUTTONUP);
        EXPECT_EQ(button.GetToggleState(), expected);
        EXPECT_EQ(Commands(parent), std::vector<WPARAM>{77});
    }
    // Pressed inside, released outside: nothing.
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONUP, 200, 5);
    EXPECT_EQ(button.GetToggleState(), 0);
    EXPECT_TRUE(Commands(parent).empty());
    // BM_SETCHECK shows the pressed look without a command, not while the button is held.
    button.SendMessage(BM_SETCHECK, 1, 0);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK, 0, 0), 1);
    EXPECT_TRUE(button.DownLook());
    Send(WM_LBUTTONDOWN);
    // The button is held here, so the request to clear the check is ignored and the state read
    // next is still 1.
    button.SendMessage(BM_SETCHECK, 0, 0);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK, 0, 0), 1);
    button.SendMessage(BM_SETCHECK, 7, 0);
    Send(WM_LBUTTONUP, 200, 5);
    EXPECT_TRUE(Commands(parent).empty());
}

TEST_F(UniButtonTest, APushButtonReportsRightAndDoubleClicks) {
    Make(0);
    // A button without TNB_TOGGLE has no toggle state and answers -1.
    EXPECT_EQ(button.GetToggleState(), -1);
    Send(WM_RBUTTONDOWN);
    Send(WM_RBUTTONUP);
    Send(WM_LBUTTONDBLCLK);
    Send(WM_LBUTTONUP);
    // The high word carries the notification code: 2 for the right click and 5 for the double
    // click. The release after the double click adds an ordinary click with code 0, hence the
    // plain 77.
    EXPECT_EQ(Commands(parent), (std::vector<WPARAM>{77 + 0x20000, 77 + 0x50000, 77}));
}

TEST_F(UniButtonTest, HeldWithAutoRepeatItClicksFromTheFifthTickOnAndOnRelease) {
    Make(TNB_AUTOREPEAT);
    Send(WM_LBUTTONDOWN);
    // One second of 180 ms ticks: the fifth comes at 900 ms.
    std::vector<size_t> posted;
    for (int tick = 1; tick <= 6; ++tick) {
        // The ticks are sent by hand, so the test does not wait for real time. Draining the
        // commands after each tick makes every entry the count for that tick alone.
        button.SendMessage(WM_TIMER, 77, 0);
        posted.push_back(Commands(parent).size());
    }
    EXPECT_EQ(posted, (std::vector<size_t>{0, 0, 0, 0, 1, 1}));
    button.SendMessage(WM_TIMER, 78, 0); // another timer is not the repeat
    EXPECT_TRUE(Commands(parent).empty());
    // The release posts a click of its own, in addition to the repeated ones.
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Commands(parent).size(), 1u);
}

TEST(CBitButton, EachClickFlipsTheLatchUnlessItIsLocked) {
    HWND parent = MakeParent();
    CBitButton button;
    ASSERT_TRUE(button.Create("Boucle", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW,
                              CRect(0, 0, 60, 24), CWnd::FromHandle(parent), 5));
    // The loop ends latched, so the space key that follows must flip the latch back to false.
    for (bool expected : {true, false, true}) {
        button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(button.IsLatched(), expected);
    }
    button.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    button.SendMessage(WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(button.IsLatched());
    // With the lock on, a full click leaves the latch as it was; SetLatched below still changes
    // it.
    button.LockLatch(true);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(button.IsLatched());
    // The latched face is checkered: white on every other pixel.
    button.SetLatched(true);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one made from it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 24);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT d{ODT_BUTTON, 5, 0, ODA_DRAWENTIRE, 0, button.m_hWnd, dc, {0, 0, 60, 24}, 0};
    button.DrawItem(&d);
    const int x = 40, y = 20; // below the caption
    const bool first = GetPixel(dc, x, y) == RGB(255, 255, 255),
               second = GetPixel(dc, x + 1, y) == RGB(255, 255, 255);
    // On a checkered face exactly one of two neighbouring pixels is white; a plain face would make
    // both answers equal.
    EXPECT_NE(first, second);
    // The old bitmap goes back first, since a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    button.DestroyWindow();
    DestroyWindow(parent);
}

TEST(COwnerDrawnButton, TheIconIsKeptOnlyWithItsFlagAndTheEdgeFollowsItsMode) {
    COwnerDrawnButton button;
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    button.SetIcon(icon);
    // No flags have been set yet, so the icon just given is not kept.
    EXPECT_EQ(button.Icon(), nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Mode 0 follows the state: light over shadow when up, shadow over face colour when selected.
    // Mode 1 looks sunken even when not selected, and mode 2 raised even when selected.
    const struct {
        int mode;
        UINT state;
        COLORREF top, bottom;
    } cases[] = {{0, 0, light, shadow},
                 {0, ODS_SELECTED, shadow, GetSysColor(COLOR_BTNFACE)},
                 {1, 0, shadow, GetSysColor(COLOR_BTNFACE)},
                 {2, ODS_SELECTED, light, shadow}};
    button.SetFlags(ODB_EDGE);
    for (const auto& c : cases) {
        button.SetEdgeMode(c.mode);
        // The button has no window here; DrawItem works from the DC, rectangle and state in this
        // structure.
        DRAWITEMSTRUCT d{ODT_BUTTON, 1, 0, ODA_DRAWENTIRE, c.state, nullptr, dc, {0, 0, 20, 20}, 0};
        button.DrawItem(&d);
        // Row 0 and row 19 are the first and last of the 20 pixel rows, sampled mid-width to stay
        // clear of the corners.
        EXPECT_EQ(GetPixel(dc, 10, 0), c.top) << c.mode << " " << c.state;
        EXPECT_EQ(GetPixel(dc, 10, 19), c.bottom) << c.mode << " " << c.state;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// A recording xdg-open first in PATH: each run appends its arguments as a line.
class StaticUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("staticurl-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        log = folder / "opened.txt";
        std::ofstream script(folder / "xdg-open");
        // "$*" joins all arguments with spaces, so each run of the script adds one line to the
        // log.
        script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log.string() << "'\n";
        script.close();
        // The script needs its execute bit, or the search through PATH would pass over it.
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        // The folder goes in front of the old PATH instead of replacing it, so other commands are
        // still found. The old value was copied first because setenv may invalidate the pointer
        // from getenv.
        setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);
        parent = MakeParent();
        // The counter is static so that captureless callbacks can reach it, and therefore has to
        // be reset for each test.
        failures = 0;
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        DestroyWindow(parent);
        std::filesystem::remove_all(folder);
    }
    // Rereads the whole log every 20 ms until it has the wanted number of lines or 10 seconds have
    // passed, then returns what is there. A short result therefore shows up as a failed comparison
    // in the caller.
    std::vector<std::string> Opened(size_t atLeast) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> lines;
        do {
            lines.clear();
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= atLeast)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return lines;
    }
    std::filesystem::path folder, log;
    std::string savedPath;
    HWND parent = nullptr;
    static inline int failures = 0;
};

TEST_F(StaticUrlTest, OnlyWebAndMailAddressesAreOpened) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"/bin/sh", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/x", false},
        {"", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://example.org/a?b=1", true},
        {"mailto:equipe@example.org", true},
    };
    int expectedFailures = 0;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        CStaticUrl link;
        ASSERT_TRUE(link.Create("Cliquez ici", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 100, 20),
                                CWnd::FromHandle(parent), 9));
        link.SetFailureCallback([] { ++failures; });
        link.SetUrl(c.address);
        link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        if (c.opened)
            expected.push_back(c.address);
        else
            ++expectedFailures;
        // The count is cumulative: a refused address raises it by one, and an opened one must
        // leave it unchanged.
        EXPECT_EQ(failures, expectedFailures) << c.address;
        link.DestroyWindow();
    }
    // Each good address was run once, as one argument, and nothing else was.
    EXPECT_EQ(Opened(expected.size()), expected);
    // The first check returns as soon as two lines exist. This pause gives an unwanted extra run
    // time to reach the log before the second check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Opened(expected.size()), expected);
}

TEST_F(StaticUrlTest, CommandsAndHelpFailOnlyWhenTheyCannotBeDelivered) {
    CStaticUrl link;
    ASSERT_TRUE(
        link.Create("Aide", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), CWnd::FromHandle(parent), 9));
    link.SetFailureCallback([] { ++failures; });
    link.SetAction(1, 33115);
    // The main frame handle is shared by the whole program, so it is saved here and restored
    // below.
    HWND saved = GetMainFrameHwnd();
    SetMainFrameHwnd(nullptr);
    // Action 1 sends its command to the main frame, so it fails and reports once while there is
    // none, and succeeds when the parent takes that role.
    EXPECT_FALSE(link.Activate());
    EXPECT_EQ(failures, 1);
    SetMainFrameHwnd(parent);
    EXPECT_TRUE(link.Activate());
    EXPECT_EQ(failures, 1);
    link.SetAction(2, 5);
    EXPECT_FALSE(link.Activate()); // no help to open it
    EXPECT_EQ(failures, 2);
    // An unknown action kind also fails and calls the failure callback.
    link.SetAction(9, 0);
    EXPECT_FALSE(link.Activate());
    EXPECT_EQ(failures, 3);
    SetMainFrameHwnd(saved);
    // With a display text the window text (the address) stays.
    link.SetUrl("https://example.org");
    link.SetDisplayText("Le site");
    char text[64] = "";
    link.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "https://example.org");
    link.DestroyWindow();
}

} // namespace
