// Window and thread timers: WM_TIMER delivery, TIMERPROC calls, coalescing, KillTimer, and
// timers of windows that go away.
#include "test_user_support.h"

#include "win32/synch.h"
#include "win32/timeapi.h"

#include <thread>

using namespace usertest;

namespace {

using UserTimer = UserTest;

// Runs the message loop for about `ms` milliseconds.
void RunFor(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG m;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT) == WAIT_TIMEOUT)
            break;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
}

TEST_F(UserTimer, WindowTimerFiresUntilKilled) {
    HWND h = MakeTop();
    EXPECT_EQ(SetTimer(h, 5, 20, nullptr), 5u);
    RunFor(130);
    int fired = Rec().Count(h, WM_TIMER);
    EXPECT_GE(fired, 3);
    EXPECT_LE(fired, 7);
    EXPECT_EQ(Rec().Last(h, WM_TIMER)->wParam, 5u);
    EXPECT_TRUE(KillTimer(h, 5));
    Rec().log.clear();
    RunFor(60);
    EXPECT_EQ(Rec().Count(h, WM_TIMER), 0);
    SetLastError(0);
    EXPECT_FALSE(KillTimer(h, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserTimer, MissedTicksGiveOneMessage) {
    HWND h = MakeTop();
    SetTimer(h, 1, 10, nullptr);
    Sleep(120); // about ten periods without a message loop
    // What is waiting now, taken without waiting (a loop that waits may see the next period).
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(Rec().Count(h, WM_TIMER), 1);
    KillTimer(h, 1);
}

TEST_F(UserTimer, TimerProcsRunFromDispatchOnly) {
    static int calls;
    static HWND seenHwnd;
    calls = 0;
    TIMERPROC proc = [](HWND h, UINT msg, UINT_PTR, DWORD) {
        EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
        seenHwnd = h;
        ++calls;
    };
    UINT_PTR id = SetTimer(nullptr, 0, 10, proc); // a thread timer gets a fresh id
    ASSERT_NE(id, 0u);
    RunFor(60);
    EXPECT_GE(calls, 2);
    EXPECT_EQ(seenHwnd, nullptr);
    EXPECT_TRUE(KillTimer(nullptr, id));

    // A WM_TIMER made up by someone else does not get an arbitrary address called.
    calls = 0;
    MSG fake{};
    fake.message = WM_TIMER;
    fake.wParam = 12345;
    fake.lParam = reinterpret_cast<LPARAM>(proc);
    DispatchMessageA(&fake);
    EXPECT_EQ(calls, 0);

    // A window timer with a procedure calls it instead of the window procedure.
    HWND h = MakeTop();
    SetTimer(h, 9, 10, proc);
    RunFor(40);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(seenHwnd, h);
    EXPECT_EQ(Rec().Count(h, WM_TIMER), 0);
}

TEST_F(UserTimer, ResettingATimerKeepsOneAndDestroyingTheWindowEndsIt) {
    HWND h = MakeTop();
    SetTimer(h, 3, 1000, nullptr);
    SetTimer(h, 3, 10, nullptr); // same id: replaces the first
    RunFor(50);
    EXPECT_GE(Rec().Count(h, WM_TIMER), 2);
    // Destroyed from inside its own WM_TIMER: no more ticks, no crash.
    Rec().handlers[h] = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_TIMER)
            DestroyWindow(w);
        return false;
    };
    RunFor(40);
    EXPECT_FALSE(IsWindow(h));
    int after = Rec().Count(h, WM_TIMER);
    RunFor(40);
    EXPECT_EQ(Rec().Count(h, WM_TIMER), after);
}

TEST_F(UserTimer, TimersBelongToTheWindowsThread) {
    HWND h = MakeTop();
    UINT_PTR r = 1;
    DWORD err = 0;
    std::thread other([&] {
        SetLastError(0);
        r = SetTimer(h, 1, 10, nullptr);
        err = GetLastError();
    });
    other.join();
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x55550), 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

} // namespace
