/*
 * Checks two kinds of helper windows: one created either on the calling thread or on a thread of
 * its own, and a message window that passes its messages to a sink. For the threaded window,
 * Destroy asks the thread to end and waits a limited time; a thread that does not end in time
 * stays joinable and blocks a new one until a later Destroy joins it. To force that case a test
 * replaces the window procedure with HangingProc, which blocks for as long as g_hang is set.
 */
#include "preview/VideoModeWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

const RECT kRect{10, 20, 330, 260};

TEST(VideoModeWindows, HelperWindowOnTheCallingThread) {
    CWoxVideoModeHelperWindow helper;
    const std::string longTitle(2000, 't');
    ASSERT_TRUE(helper.Create(0, longTitle.c_str(), WS_POPUP, kRect, nullptr, false));
    // A title longer than 1023 characters is cut, not refused.
    EXPECT_EQ(std::string(helper.Title()), std::string(1023, 't'));
    const HWND first = helper.Window();
    ASSERT_NE(first, nullptr);
    char cls[64] = {};
    GetClassNameA(first, cls, sizeof cls);
    EXPECT_STREQ(cls, VIDEO_MODE_WINDOW_CLASS);
    RECT r{};
    GetWindowRect(first, &r);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    // A second window while one exists is refused; the first stays.
    EXPECT_FALSE(helper.Create(0, "again", WS_POPUP, kRect, nullptr, false));
    EXPECT_EQ(helper.Window(), first);
    EXPECT_TRUE(helper.Destroy());
    EXPECT_EQ(helper.Window(), nullptr);
    EXPECT_FALSE(IsWindow(first));
}

// Atomic because the test thread and the window's thread both use them.
std::atomic<bool> g_hang{false}, g_inHandler{false};
WNDPROC g_classProc = nullptr;

LRESULT CALLBACK HangingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) {
        g_inHandler = true;
        while (g_hang)
            Sleep(5);
        return 0;
    }
    // Other messages go on to the procedure that was replaced, so the window can still be closed
    // normally.
    return CallWindowProcA(g_classProc, w, m, wp, lp);
}

TEST(VideoModeWindows, WindowThreadEndsOnRequestAndAHungOneIsNeverKilled) {
    CWoxVideoModeHelperWindow helper;
    ASSERT_TRUE(helper.Create(0, "thread", WS_POPUP, kRect, nullptr, true));
    const HWND window = helper.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    // Stopped from another thread than the one that started it.
    std::thread([&] { EXPECT_TRUE(helper.Destroy()); }).join();
    EXPECT_FALSE(helper.HasUnjoinedThread());
    EXPECT_EQ(helper.Window(), nullptr);

    // A thread stuck in a message handler: Destroy gives up after its wait and keeps the thread
    // joinable; once the handler returns, the next Destroy joins it.
    ASSERT_TRUE(helper.Create(0, "hang", WS_POPUP, kRect, nullptr, true));
    ASSERT_NE(helper.Window(), nullptr);
    g_classProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(helper.Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HangingProc)));
    // Set before the message is posted; otherwise the handler could find it false and return at
    // once.
    g_hang = true;
    g_inHandler = false;
    PostMessageA(helper.Window(), WM_USER + 7, 0, 0);
    // Waits up to about a second (200 x 5 ms) until the thread is really inside the handler, so
    // that Destroy meets a busy thread.
    for (int i = 0; i < 200 && !g_inHandler; ++i)
        Sleep(5);
    ASSERT_TRUE(g_inHandler);
    const DWORD start = GetTickCount();
    // Destroy answers true even though the thread still runs; HasUnjoinedThread tells the two
    // outcomes apart.
    EXPECT_TRUE(helper.Destroy());
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 300u);
    EXPECT_TRUE(helper.HasUnjoinedThread());
    // A second window thread cannot start while the first still runs.
    EXPECT_FALSE(helper.Create(0, "busy", WS_POPUP, kRect, nullptr, true));
    g_hang = false;
    EXPECT_TRUE(helper.Destroy());
    EXPECT_FALSE(helper.HasUnjoinedThread());
}

struct Sink final : IVideoModeMessageSink {
    // A result other than 0 means handled and goes back to the sender, as the 1 for WM_TIMER does
    // below. With 0 the message goes on to the default procedure.
    LRESULT OnHelperWindowMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_TIMER) {
            ++timers;
            last = wParam;
            return 1;
        }
        return 0;
    }
    int timers = 0;
    WPARAM last = 0;
};

TEST(VideoModeWindows, MessageWindowHandsMessagesToItsOwner) {
    Sink sink;
    VideoModeMessageWindow window(&sink);
    ASSERT_NE(window.Window(), nullptr);
    char title[64] = {};
    GetWindowTextA(window.Window(), title, sizeof title);
    EXPECT_STREQ(title, "WoxVMMsgWindow");
    EXPECT_EQ(SendMessageA(window.Window(), WM_TIMER, 42, 0), 1);
    EXPECT_EQ(sink.timers, 1);
    EXPECT_EQ(sink.last, 42u);
    SendMessageA(window.Window(), WM_USER + 1, 0, 0); // not handled: the default procedure
    EXPECT_EQ(sink.timers, 1);
    // Kept because Window() answers null after the destruction, while IsWindow needs the old
    // handle.
    const HWND handle = window.Window();
    window.DestroyMessageWindow();
    EXPECT_EQ(window.Window(), nullptr);
    EXPECT_FALSE(IsWindow(handle));
}

} // namespace
