#include "core/MessageDrain.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr UINT kDrained = WM_USER + 7;

// Runs the body on a thread of its own, whose queue holds only what the test posts.
template <class Body>
void OnFreshThread(Body body) {
    std::thread t([&] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        body();
    });
    t.join();
}

// The code of the quit the message loop would get next; -1 when there is none (the loop would
// wait for ever), -1000 - the message when another one comes first.
int CodeOfTheNextGet() {
    MSG m{};
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        return -1;
    if (m.message != WM_QUIT)
        return -1000 - static_cast<int>(m.message);
    return static_cast<int>(m.wParam);
}

} // namespace

TEST(MessageDrain, AFilteredDrainTakesWhatCameBeforeTheQuitAndLeavesTheQuitForTheMessageLoop) {
    OnFreshThread([] {
        const DWORD self = GetCurrentThreadId();
        PostThreadMessageA(self, kDrained, 1, 0);
        PostThreadMessageA(self, kDrained, 2, 0);
        PostQuitMessage(7);

        std::vector<WPARAM> taken;
        MSG m;
        while (PeekMessageKeepingQuit(&m, nullptr, kDrained, kDrained))
            taken.push_back(m.wParam);
        EXPECT_EQ(taken, (std::vector<WPARAM>{1, 2}));
        EXPECT_EQ(CodeOfTheNextGet(), 7);
    });
}

TEST(MessageDrain, TheSystemsOwnPeekHandsOutTheQuitWhateverTheFilterWhichIsWhyTheDrainExists) {
    OnFreshThread([] {
        PostQuitMessage(3);
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // gone: a plain drain loses it

        PostQuitMessage(4);
        EXPECT_FALSE(PeekMessageKeepingQuit(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        EXPECT_FALSE(PeekMessageKeepingQuit(&m, nullptr, WM_PAINT, WM_PAINT));
        EXPECT_EQ(CodeOfTheNextGet(), 4);
    });
}

TEST(MessageDrain, ALoopOfItsOwnEndsOnTheQuitAndLeavesItForTheMessageLoop) {
    OnFreshThread([] {
        const DWORD self = GetCurrentThreadId();
        PostThreadMessageA(self, kDrained, 1, 0);
        PostQuitMessage(9);
        PostThreadMessageA(self, kDrained, 2, 0);

        // A capture loop on GetMessage, and a pump on the drain that asks afterwards why it ended.
        std::vector<WPARAM> taken;
        MSG m{};
        while (GetMessageKeepingQuit(&m, nullptr, 0, 0))
            taken.push_back(m.wParam);
        EXPECT_EQ(taken, (std::vector<WPARAM>{1, 2}));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(CodeOfTheNextGet(), 9);

        PostQuitMessage(5);
        MSG pumped{};
        while (PeekMessageKeepingQuit(&pumped, nullptr, 0, 0))
            ADD_FAILURE() << "only the quit was queued";
        EXPECT_EQ(pumped.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(pumped.wParam, 5u);
        EXPECT_EQ(CodeOfTheNextGet(), 5);
    });
}
