// The drop-down opener: who hears which event, no nested delivery, and the window queries.
#include "WOXDropDownContainerOpener.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Writes each event as one line of text into a log that several listeners can share, so a single
// comparison checks who was called and in which order. The log is not owned and must outlive the
// container.
struct Container : IWOX_DropDownContainerOpenerListener {
    explicit Container(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void OnOpenerPressed(CWOX_Sender* sender, int32_t parameter) override {
        log->push_back(name + ":pressed:" + std::to_string(sender->GetId()) + ":" +
                       std::to_string(parameter));
        // An empty std::function throws when called, and most tests set no callback.
        if (onPressed)
            onPressed();
    }
    void OnOpenerMouseMove(CWOX_Sender* sender, int32_t) override {
        log->push_back(name + ":move:" + std::to_string(sender->GetId()));
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onPressed;
};

// An opener that is part of a window, as the skinned button is.
class OpenerWindow : public CWnd, public CWOX_DropDownContainerOpener {
public:
    // Only the test's own message is recorded. Everything still goes on to CWnd, which window
    // creation and destruction depend on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER + 7)
            received.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> received;
};

// Mask 0 asks for every event, as the listener "all" shows by hearing both. Listeners are called
// in the order they were added, so "all" comes before "presses" for 42 and before "moves" for 43.
TEST(DropDownContainerOpener, MasksChooseTheEvents) {
    std::vector<std::string> log;
    CWOX_DropDownContainerOpener opener;
    opener.NotifyOpenerPressed(5); // nobody listens: nothing happens
    Container all("all", &log), moves("moves", &log), presses("presses", &log);
    struct Other : CWOX_Listener {
    } other;
    opener.AddListenerWithMask(&all, 0);
    opener.AddListenerWithMask(&moves, WOX_OPENER_MOUSEMOVE);
    opener.AddListenerWithMask(&presses, WOX_OPENER_PRESSED);
    opener.AddListenerWithMask(&other, 0); // not an opener listener: skipped
    opener.NotifyOpenerPressed(42);
    opener.NotifyOpenerMouseMove(43);
    EXPECT_EQ(log, (std::vector<std::string>{"all:pressed:42:0", "presses:pressed:42:0", "all:move:43",
                                             "moves:move:43"}));
}

// The outer press logs itself before it runs the callback. Inside, press 2 is dropped because a
// press is being delivered, while move 3 has its own flag and is logged at once, which leaves
// exactly two entries.
TEST(DropDownContainerOpener, APressFromInsideAPressIsNotDeliveredAgain) {
    std::vector<std::string> log;
    CWOX_DropDownContainerOpener opener;
    Container container("c", &log);
    container.onPressed = [&] {
        EXPECT_EQ(opener.GetFiringFlags(), WOX_OPENER_PRESSED);
        opener.NotifyOpenerPressed(2);   // the simulated press
        opener.NotifyOpenerMouseMove(3); // another event still arrives
    };
    opener.AddListenerWithMask(&container, 0);
    opener.NotifyOpenerPressed(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c:pressed:1:0", "c:move:3"}));
    EXPECT_EQ(opener.GetFiringFlags(), 0u);
    // With the callback still set, press 4 would send move 3 again and the last entry would be the
    // move.
    container.onPressed = nullptr;
    opener.NotifyOpenerPressed(4); // the flag is clear again
    EXPECT_EQ(log.back(), "c:pressed:4:0");
}

TEST(DropDownContainerOpener, WindowQueriesReachTheOpenersWindow) {
    OpenerWindow opener;
    RECT rect{1, 2, 3, 4};
    opener.GetOpenerWindowRect(&rect); // no window yet: unchanged
    EXPECT_EQ(rect.left, 1);
    // Sent without a window, this 9 is lost and not kept for later: after creation only the 11 is
    // received.
    opener.SendToOpenerWindow(WM_USER + 7, 9);
    ASSERT_TRUE(
        opener.CreateEx(0, nullptr, "opener", WS_POPUP | WS_VISIBLE, 30, 40, 50, 20, nullptr, nullptr));
    // A null rectangle is accepted and ignored.
    opener.GetOpenerWindowRect(nullptr);
    opener.GetOpenerWindowRect(&rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    // The rectangle is in screen coordinates: left 30 plus width 50 gives 80, top 40 plus height
    // 20 gives 60.
    EXPECT_EQ(rect.right, 80);
    EXPECT_EQ(rect.bottom, 60);
    opener.SendToOpenerWindow(WM_USER + 7, 11);
    EXPECT_EQ(opener.received, (std::vector<WPARAM>{11}));
    // Destroyed here while the derived object is still whole, so the closing messages pass through
    // its WindowProc.
    opener.DestroyWindow();

    CWOX_DropDownContainerOpener windowless;
    RECT untouched{7, 7, 7, 7};
    windowless.GetOpenerWindowRect(&untouched);
    EXPECT_EQ(untouched.left, 7);
}

} // namespace
