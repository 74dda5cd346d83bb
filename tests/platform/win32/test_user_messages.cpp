// Message queues: posting and retrieval order, filters, WM_QUIT, sending across threads,
// time-outs, thread messages, registered messages, waits, broadcasts and message hooks.
#include "test_user_support.h"

#include "win32/handles.h"
#include "win32/synch.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace usertest;

namespace {

using UserMessages = UserTest;

// A thread with one window and a message loop; its procedure answers through `answer`.
class WindowThread {
public:
    // Returns once the thread has made its window, so hwnd() and threadId() can be used right
    // after construction. Whatever the answer captures by reference must be declared before the
    // WindowThread, because the thread runs until Stop().
    explicit WindowThread(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> answer)
        : answer_(std::move(answer)) {
        std::promise<HWND> made;
        auto ready = made.get_future();
        thread_ = std::thread([this, &made] {
            // A function-local static runs its initialiser once per process, so the class is
            // registered a single time however many WindowThreads are made.
            static const char* cls = [] {
                WNDCLASSA wc{};
                wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                    auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrA(h, GWLP_USERDATA));
                    // While CreateWindowExA runs, GWLP_USERDATA is still empty and the default
                    // procedure has to answer. Messages below WM_USER also stay with it, which is
                    // what makes setting and reading the window's text work.
                    if (self && m >= WM_USER)
                        return self->answer_(h, m, w, l);
                    return DefWindowProcA(h, m, w, l);
                };
                wc.lpszClassName = "UserMessagesThread";
                RegisterClassA(&wc);
                return "UserMessagesThread";
            }();
            HWND h = CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            // Stored before set_value(): the constructor waits on that promise, so the caller
            // finds the id already written.
            threadId_ = GetCurrentThreadId();
            made.set_value(h);
            MSG msg;
            // GetMessageA gives 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop
            // for both.
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            // Done here because a window can be destroyed only by the thread that made it.
            DestroyWindow(h);
        });
        hwnd_ = ready.get();
    }
    ~WindowThread() { Stop(); }
    // Ends the loop with WM_QUIT and waits for the thread, so after it the window is gone and
    // nothing runs the answer any more. A joined thread is no longer joinable, so a second call,
    // such as the destructor's after an explicit Stop(), does nothing.
    void Stop() {
        if (thread_.joinable()) {
            PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
            thread_.join();
        }
    }
    HWND hwnd() const { return hwnd_; }
    DWORD threadId() const { return threadId_; }

private:
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> answer_;
    std::thread thread_;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
};

// The sources are made ready in roughly the reverse of the expected order, so the result comes
// from the queue's priorities and not from the time of arrival.
TEST_F(UserMessages, RetrievalOrderIsSentPostedInputPaintTimer) {
    HWND h = MakeTop(100, 100, 50, 50, WS_POPUP | WS_VISIBLE);
    Pump();
    SetTimer(h, 7, 10, nullptr);
    // Twice the timer's 10 ms, so WM_TIMER is already due when retrieval starts and still has to
    // come last.
    Sleep(20);
    InvalidateRect(h, nullptr, FALSE);
    win32::InjectKey('A', true);
    PostMessageA(h, WM_USER + 1, 0, 0);
    PostMessageA(h, WM_USER + 2, 0, 0);
    std::vector<UINT> got;
    MSG msg;
    // Stops at five messages, since the timer would go on producing more. Dispatching matters too:
    // WM_PAINT is reported again for as long as the window has an invalid area.
    while (got.size() < 5 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        got.push_back(msg.message);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
    KillTimer(h, 7);
    // Releases the injected key so that it does not stay down after the test.
    win32::InjectKey('A', false);
}

TEST_F(UserMessages, FiltersAndNoRemove) {
    HWND a = MakeTop();
    HWND b = MakeTop();
    HWND child = MakeChild(a, 0, 0, 10, 10);
    Pump();
    // The queue now holds b's, the child's, a's and the thread's message in that order. The
    // filters below take them out of order, so each step depends on what the earlier ones removed.
    PostMessageA(b, WM_USER + 1, 0, 0);
    PostMessageA(child, WM_USER + 2, 0, 0);
    PostMessageA(a, WM_USER + 3, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 0, 0);
    MSG msg;
    // A window filter takes the window's and its children's messages.
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // The same message comes again, because PM_NOREMOVE left it in the queue.
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // Equal lower and upper limits select exactly one message number.
    ASSERT_TRUE(PeekMessageA(&msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    // The messages of b and of the thread are still queued, but a filter on a window does not
    // match them.
    EXPECT_FALSE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    // (HWND)-1 takes thread messages only.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 4));
    EXPECT_EQ(msg.hwnd, nullptr);
    // A null window matches all windows of the thread. The oldest message, b's, has been passed
    // over until now and is the one left.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    // A bad filter window: GetMessage answers -1.
    SetLastError(0);
    // The -1 is not zero, so a loop written as while (GetMessage(...)) would go on after such an
    // error; the loops here compare with > 0.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x7770), 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserMessages, QuitComesAfterThePostedMessages) {
    HWND h = MakeTop();
    Pump();
    // Asked for before the post, yet reported after it: the quit request is a state of the queue
    // which shows once no posted message is left.
    PostQuitMessage(3);
    PostMessageA(h, WM_USER, 0, 0);
    MSG msg;
    EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // Zero is how GetMessageA announces WM_QUIT; the exit code 3 travels in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // Retrieving WM_QUIT used the request up, so it is not reported a second time.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(UserMessages, SendAcrossThreadsIsAnsweredByTheReceiver) {
    // Atomic, because the other thread writes it while answering and this one reads it.
    std::atomic<DWORD> answeredOn{0};
    WindowThread other([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        answeredOn = GetCurrentThreadId();
        if (m == WM_USER)
            return static_cast<LRESULT>(w + l);
        return 0;
    });
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_USER, 40, 2), 42);
    EXPECT_EQ(answeredOn.load(), other.threadId());
    DWORD_PTR r = 0;
    // The return value tells only whether an answer came in time; the answer itself, 1 + 1 = 2,
    // goes to r.
    EXPECT_TRUE(SendMessageTimeoutA(other.hwnd(), WM_USER, 1, 1, SMTO_NORMAL, 1000, &r));
    EXPECT_EQ(r, 2u);
    // Text messages work across threads too.
    SetWindowTextA(other.hwnd(), "autre");
    char buf[16];
    // Five is the length of "autre" without the terminator. The text messages are below WM_USER,
    // so the other window's default procedure answers them.
    EXPECT_EQ(GetWindowTextA(other.hwnd(), buf, sizeof buf), 5);
}

TEST_F(UserMessages, NestedSendsBetweenTwoThreadsDoNotBlock) {
    HWND mine = MakeTop();
    // Takes WM_USER + 9 alone and answers ten times wParam through r; returning true marks the
    // message as answered.
    Rec().handlers[mine] = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m != WM_USER + 9)
            return false;
        *r = static_cast<LRESULT>(w * 10);
        return true;
    };
    // The receiver asks back while we are waiting for its answer.
    WindowThread other([mine](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_USER)
            return SendMessageA(mine, WM_USER + 9, w, 0) + 1;
        return 0;
    });
    // This thread has to run its own window procedure while it waits here, otherwise both threads
    // would wait for each other for ever. The 4 goes out, comes back as WM_USER + 9, is answered
    // with 40, and the other thread adds 1.
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_USER, 4, 0), 41);
    EXPECT_EQ(Rec().Count(mine, WM_USER + 9), 1);
}

// Many sends in a row, each handed over while the other side may still be watching for the
// previous one: every one gets its own answer, also when the receiver asks back.
TEST_F(UserMessages, BackToBackSendsAcrossThreadsGetTheirOwnAnswers) {
    HWND mine = MakeTop();
    Rec().handlers[mine] = [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m != WM_USER + 9)
            return false;
        *r = static_cast<LRESULT>(w * 10);
        return true;
    };
    // WM_USER is answered at once with 2 * w + l; WM_USER + 1 needs a second send in the opposite
    // direction before it can be answered.
    WindowThread other([mine](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            return static_cast<LRESULT>(2 * w + l);
        if (m == WM_USER + 1)
            return SendMessageA(mine, WM_USER + 9, w, 0) + 1; // asks back while we wait
        return 0;
    });
    enum class Way { Send, SendTimeout, AskedBack };
    for (Way way : {Way::Send, Way::SendTimeout, Way::AskedBack}) {
        for (WPARAM i = 0; i < 300; ++i) {
            // No expected value is negative, so -1 cannot pass for an answer.
            LRESULT got = -1;
            // Differs for each i, so an answer left over from the previous send is noticed: i = 3
            // wants 7 where i = 2 wanted 5. Asking back wants 10 * i + 1 instead, 31 for i = 3.
            LRESULT want = static_cast<LRESULT>(2 * i + 1);
            if (way == Way::Send) {
                got = SendMessageA(other.hwnd(), WM_USER, i, 1);
            } else if (way == Way::SendTimeout) {
                DWORD_PTR r = 0;
                EXPECT_TRUE(SendMessageTimeoutA(other.hwnd(), WM_USER, i, 1, SMTO_NORMAL, 5000, &r));
                got = static_cast<LRESULT>(r);
            } else {
                got = SendMessageA(other.hwnd(), WM_USER + 1, i, 0);
                want = static_cast<LRESULT>(10 * i + 1);
            }
            // An ASSERT, so the first wrong answer ends the test and names the way and the send.
            ASSERT_EQ(got, want) << "way " << static_cast<int>(way) << ", send " << i;
        }
    }
    // Only the AskedBack round sends WM_USER + 9, once for each of its 300 passes.
    EXPECT_EQ(Rec().Count(mine, WM_USER + 9), 300);
}

TEST_F(UserMessages, SendToABusyOrGoneThreadFailsCleanly) {
    std::atomic<bool> release{false};
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WindowThread other([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER + 1) {
            SetEvent(started);
            // Keeps the thread inside its window procedure, where it takes no further messages
            // until release is set.
            while (!release)
                Sleep(1);
        }
        return 5;
    });
    // Posted and not sent, since a send would keep this thread waiting for the stalled procedure.
    PostMessageA(other.hwnd(), WM_USER + 1, 0, 0);
    // Without this wait the timed send could arrive while the other thread is still idle, and be
    // answered with 5 instead of timing out.
    ASSERT_EQ(WaitForSingleObject(started, 2000), WAIT_OBJECT_0);
    DWORD_PTR r = 0;
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutA(other.hwnd(), WM_USER + 2, 0, 0, SMTO_NORMAL, 50, &r));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    // Has to come before Stop(), which joins the thread and would otherwise wait for a procedure
    // that never returns.
    release = true;
    // Kept because the handle is tried again after its thread has ended; the send must then come
    // back with 0 and not wait.
    HWND gone = other.hwnd();
    other.Stop();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessageA(gone, WM_USER, 0, 0), 0);
    CloseHandle(started);
}

TEST_F(UserMessages, WindowsBelongToTheirThread) {
    HWND orphan = nullptr;
    std::thread t([&] {
        // Made and deliberately not destroyed by the thread, which ends right after.
        orphan = CreateWindowExA(0, RecorderClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    });
    t.join();
    // The thread ended without destroying it: the window went with the thread.
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(SendMessageA(orphan, WM_USER, 0, 0), 0);

    WindowThread other([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(other.hwnd())); // only its own thread may
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refused call must leave the window in place.
    EXPECT_TRUE(IsWindow(other.hwnd()));
}

TEST_F(UserMessages, OtherThreadsChangeAWindowThroughItsOwnThread) {
    HWND h = MakeTop(0, 0, 50, 50);
    DWORD me = GetCurrentThreadId();
    std::atomic<DWORD> movedOn{0};
    // Notes which thread handles the position change, then returns false because it gives no
    // answer of its own.
    Rec().handlers[h] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_WINDOWPOSCHANGED)
            movedOn = GetCurrentThreadId();
        return false;
    };
    std::atomic<bool> done{false};
    // Both calls need the window's own thread to act, so the worker waits until this one takes
    // messages. Joining it straight away would leave the two waiting for each other.
    std::thread worker([&] {
        MoveWindow(h, 10, 20, 60, 70, TRUE);
        ShowWindow(h, SW_HIDE);
        done = true;
    });
    // The 50 ms limit makes the loop look at done again even if the worker finishes without
    // another message waking it.
    while (!done)
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
            Pump();
    worker.join();
    EXPECT_EQ(movedOn.load(), me);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    // Top 20 plus height 70.
    EXPECT_EQ(r.bottom, 90);
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(UserMessages, ReplyMessageReleasesTheSenderEarly) {
    std::atomic<bool> senderBack{false};
    std::atomic<bool> sawSenderBack{false};
    WindowThread other([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m != WM_USER)
            return 0;
        // True while the procedure handles a message that another thread sent and is waiting on.
        EXPECT_TRUE(InSendMessage());
        ReplyMessage(17);
        // Waits up to 200 * 5 ms, one second, for the sender to go on. It sets senderBack only
        // after its SendMessageA returned, so if ReplyMessage did not release it, the loop would
        // run out and sawSenderBack stay false.
        for (int i = 0; i < 200 && !senderBack; ++i)
            Sleep(5);
        sawSenderBack = senderBack.load();
        return 99; // ignored: the reply was given
    });
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_USER, 0, 0), 17);
    senderBack = true;
    // Joins the thread first, so sawSenderBack has its final value when it is checked.
    other.Stop();
    EXPECT_TRUE(sawSenderBack);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(UserMessages, ThreadMessagesAndRegisteredMessages) {
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, WM_USER, 0, 0)); // no such thread (or no queue)
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

    std::promise<DWORD> id;
    std::atomic<WPARAM> got{0};
    std::thread t([&] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        // Handed over after the peek, because posting to a thread that has no queue yet fails.
        id.set_value(GetCurrentThreadId());
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            if (m.message == WM_APP && !m.hwnd)
                got = m.wParam;
    });
    DWORD tid = id.get_future().get();
    EXPECT_TRUE(PostThreadMessageA(tid, WM_APP, 12, 0));
    // Queued behind WM_APP, so the loop sees the 12 before it ends.
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    t.join();
    EXPECT_EQ(got.load(), 12u);

    UINT a = RegisterWindowMessageA("WM_DISPLAYCHANGE_NO_TOPMOST");
    // Registered messages get their numbers from the range 0xC000 to 0xFFFF.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case, so this is the same message.
    EXPECT_EQ(RegisterWindowMessageA("wm_displaychange_no_topmost"), a);
    EXPECT_NE(RegisterWindowMessageA("Autre message"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST_F(UserMessages, MsgWaitWakesForObjectsAndForMessages) {
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Neither the event nor a message is there, so the 20 ms run out.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([ev] {
        Sleep(20);
        SetEvent(ev);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    // The event is manual-reset and would stay set, ending the next wait at once for the wrong
    // reason.
    ResetEvent(ev);
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] {
        Sleep(20);
        PostThreadMessageA(me, WM_USER, 0, 0);
    });
    // Messages are reported with the index after the last handle: with one handle, WAIT_OBJECT_0 +
    // 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    MSG m;
    // The wait only reports the message; it stays queued until it is taken out here.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));

    // A message sent to us while we wait only for an object is still answered.
    HWND mine = MakeTop();
    // The event is set after the send has returned. The wait below can therefore end through the
    // object only if the message was answered during the wait.
    std::thread sender([mine, ev] {
        SendMessageA(mine, WM_USER + 3, 0, 0);
        SetEvent(ev);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_POSTMESSAGE), WAIT_OBJECT_0);
    sender.join();
    EXPECT_EQ(Rec().Count(mine, WM_USER + 3), 1);
    CloseHandle(ev);
}

TEST_F(UserMessages, BroadcastReachesEveryTopLevelWindow) {
    HWND a = MakeTop();
    HWND b = MakeTop();
    HWND child = MakeChild(a, 0, 0, 5, 5);
    UINT msg = RegisterWindowMessageA("UserMessagesBroadcast");
    // Goes to top-level windows, so the child is left out.
    SendMessageA(HWND_BROADCAST, msg, 1, 2);
    EXPECT_EQ(Rec().Count(a, msg), 1);
    EXPECT_EQ(Rec().Count(b, msg), 1);
    EXPECT_EQ(Rec().Count(child, msg), 0);
    // The posted copies are delivered only by Pump(); wParam 3 then tells them from the sent ones,
    // which carried 1.
    PostMessageA(HWND_BROADCAST, msg, 3, 4);
    Pump();
    EXPECT_EQ(Rec().Count(a, msg), 2);
    EXPECT_EQ(Rec().Last(b, msg)->wParam, 3u);
}

TEST_F(UserMessages, MessageHooksSeeSentAndRetrievedMessages) {
    // Static because a hook is a plain function pointer and its lambda cannot capture. They
    // outlive the test, so they are cleared for a repeated run.
    static std::vector<UINT> sent, retrieved;
    sent.clear();
    retrieved.clear();
    HWND h = MakeTop();
    // Empties the queue before the hooks go in, so that messages from making the window are not
    // recorded.
    Pump();
    HHOOK cwp = SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            sent.push_back(reinterpret_cast<CWPSTRUCT*>(l)->message);
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    HHOOK gm = SetWindowsHookExA(
        WH_GETMESSAGE,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            auto* m = reinterpret_cast<MSG*>(l);
            retrieved.push_back(m->message);
            if (m->message == WM_USER + 1)
                m->message = WM_USER + 2; // a GetMessage hook may change the message
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, 0);
    // The sent message passes only the WH_CALLWNDPROC hook and the posted one only the
    // WH_GETMESSAGE hook, so each list ends up with one entry.
    SendMessageA(h, WM_USER + 5, 0, 0);
    PostMessageA(h, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    UnhookWindowsHookEx(cwp);
    UnhookWindowsHookEx(gm);
    // Sent after unhooking: it must not appear in the list checked next.
    SendMessageA(h, WM_USER + 6, 0, 0);
    EXPECT_EQ(sent, (std::vector<UINT>{WM_USER + 5}));
    EXPECT_EQ(retrieved, (std::vector<UINT>{WM_USER + 1}));
    EXPECT_EQ(SetWindowsHookExA(99, nullptr, nullptr, 0), nullptr);
}

// Sends to a window of the calling thread follow every change of what answers them: a new
// procedure, send hooks installed after the window was made, the window or its thread gone.
TEST_F(UserMessages, SameThreadSendsFollowTheWindowsState) {
    // Static for the same reason as any state of a capture-less callback, and reset below for a
    // repeated run.
    static int subclassCalls = 0;
    static int hookCalls = 0;
    subclassCalls = 0;
    hookCalls = 0;
    HWND h = MakeTop();
    const HOOKPROC countHook = [](int code, WPARAM w, LPARAM l) -> LRESULT {
        // Counts one message number only, since making windows sends others through the same hook.
        if (reinterpret_cast<CWPSTRUCT*>(l)->message == WM_USER + 3)
            hookCalls++;
        return CallNextHookEx(nullptr, code, w, l);
    };

    // A subclass answers from the next send on, and the class's procedure again once restored.
    const WNDPROC subclass = [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        subclassCalls++;
        return m == WM_USER + 3 ? static_cast<LRESULT>(w) * 2 : 0;
    };
    // Returns the procedure that was in place, which is needed to restore it below.
    auto old =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
    EXPECT_EQ(SendMessageA(h, WM_USER + 3, 21, 0), 42);
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    // Back with the recorder, whose answer is 0 where the subclass would give 42.
    EXPECT_EQ(SendMessageA(h, WM_USER + 3, 21, 0), 0);
    EXPECT_EQ(subclassCalls, 1);
    EXPECT_EQ(Rec().Count(h, WM_USER + 3), 1);

    // A window made while a send hook is installed, and one made before it.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countHook, nullptr, GetCurrentThreadId());
    HWND during = MakeTop();
    SendMessageA(h, WM_USER + 3, 0, 0);
    SendMessageA(during, WM_USER + 3, 0, 0);
    // One call for each window; the count must stay at 2 after unhooking.
    EXPECT_EQ(hookCalls, 2);
    UnhookWindowsHookEx(hook);
    SendMessageA(h, WM_USER + 3, 0, 0);
    SendMessageA(during, WM_USER + 3, 0, 0);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(Rec().Count(during, WM_USER + 3), 2);

    // A window destroyed by its own procedure during a send, and one whose thread ended: a thread
    // made next often gets the ended one's thread block again. Neither is answered any more.
    Rec().handlers[during] = [](HWND self, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER + 4)
            return false;
        // Destroys the window while its own message is still being handled; the 7 must
        // nevertheless reach the sender.
        DestroyWindow(self);
        *r = 7;
        return true;
    };
    EXPECT_EQ(SendMessageA(during, WM_USER + 4, 0, 0), 7);
    HWND orphan = nullptr;
    // Hidden: a shown one would activate itself through this (waiting) thread's windows.
    std::thread([&] { orphan = MakeTop(0, 0, 10, 10, WS_POPUP); }).join();
    ASSERT_NE(orphan, nullptr);
    // Cleared so that an empty log at the end proves that no window procedure ran for the gone
    // windows.
    Rec().log.clear();
    for (HWND gone : {during, orphan}) {
        SetLastError(0);
        EXPECT_EQ(SendMessageA(gone, WM_USER + 3, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        LRESULT fromThread = -1;
        DWORD errorThere = 0;
        // Sends from a fresh thread as well. The last error belongs to each thread, so it is read
        // there and carried out.
        std::thread([&] {
            fromThread = SendMessageA(gone, WM_USER + 3, 0, 0);
            errorThere = GetLastError();
        }).join();
        EXPECT_EQ(fromThread, 0);
        EXPECT_EQ(errorThere, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    EXPECT_TRUE(Rec().log.empty());
}

TEST_F(UserMessages, PostedQueueHasAQuota) {
    HWND h = MakeTop();
    Pump();
    int posted = 0;
    // Stops at the first refused post; the limit of 20000 ends the loop even if no quota applied.
    while (posted < 20000 && PostMessageA(h, WM_USER, 0, 0))
        ++posted;
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    // Taking the messages out makes room, so posting works again.
    Pump();
    EXPECT_TRUE(PostMessageA(h, WM_USER, 0, 0));
}

} // namespace
