// The real-time checker every test program links: inside a real-time section each call the
// real-time path must not make ends the program with a report naming the call and the section;
// outside one, and for the calls that cannot wait, nothing happens.
#include "windows.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One row of the table: the call to try and the regular expression its report must match. An
// alternative such as "(malloc|an allocation)" needs its parentheses, because the text is joined
// into a longer pattern.
struct ForbiddenCall {
    const char* name;
    const char* report; // what the report names
    std::function<void()> call;
};

// The empty asm takes the pointer as input and declares memory changed, so the optimiser must
// assume the block is used and cannot drop an allocation and its release as a pair without effect.
void* Keep(void* p) {
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

// The locks are static because the lambdas run after this function has returned, and because
// lambdas without captures can name static locals.
std::vector<ForbiddenCall> ForbiddenCalls() {
    static std::mutex plainMutex;
    static std::recursive_mutex recursive;
    static CRITICAL_SECTION section = [] {
        CRITICAL_SECTION cs;
        InitializeCriticalSection(&cs);
        return cs;
    }();
    return {
        {"malloc", "(malloc|an allocation)",
         [] {
             void* p = std::malloc(64);
             Keep(p);
             std::free(p);
         }},
        {"operator new", "(malloc|an allocation)",
         [] {
             int* p = new int(1);
             Keep(p);
             delete p;
         }},
        {"vector growth", "(malloc|an allocation)",
         [] {
             std::vector<int> v;
             v.push_back(1);
             Keep(v.data());
         }},
        {"std::mutex", "pthread_mutex_lock", [] { std::lock_guard<std::mutex> g(plainMutex); }},
        {"std::recursive_mutex", "pthread_mutex_lock",
         [] { std::lock_guard<std::recursive_mutex> g(recursive); }},
        {"critical section", "EnterCriticalSection", [] { EnterCriticalSection(&section); }},
        {"event wait", "WaitForSingleObject", [] { WaitForSingleObject(GetCurrentThread(), 1); }},
        {"Sleep", "Sleep", [] { Sleep(0); }},
        {"nanosleep", "nanosleep",
         [] {
             timespec t{0, 1};
             nanosleep(&t, nullptr);
         }},
        {"open", "open", [] { close(open("/dev/null", O_RDONLY)); }},
        {"write", "write", [] { (void)!write(-1, "x", 1); }},
        {"read", "read",
         [] {
             char c;
             (void)!read(-1, &c, 1);
         }},
        {"fwrite", "fwrite", [] { std::fwrite("x", 1, 0, stdout); }},
        {"PostMessage", "PostMessageA", [] { PostMessageA(nullptr, WM_USER, 0, 0); }},
        {"GetDC", "GetDC", [] { ReleaseDC(nullptr, GetDC(nullptr)); }},
        {"debug log", "OutputDebugStringA", [] { OutputDebugStringA("x"); }},
    };
}

class RealTimeChecker : public ::testing::Test {
protected:
    // The threadsafe style runs the test binary anew for the child process instead of going on
    // from a plain fork, which matters in a program that also starts threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RealTimeChecker, EachForbiddenCallInsideASectionFailsWithItsNameAndTheSection) {
    for (const ForbiddenCall& c : ForbiddenCalls()) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the checker ends only that child and the loop
        // goes on. For the Sleep row the pattern reads: real-time checker: Sleep.*inside the
        // real-time section "probe section".
        EXPECT_DEATH(
            {
                win32::RealTimeSection rt("probe section");
                c.call();
            },
            std::string("real-time checker: ") + c.report +
                ".*inside the real-time section \"probe section\"");
    }
}

TEST_F(RealTimeChecker, ACallOnAnotherThreadOfTheSectionFails) {
    // The section is the thread's own: the checker catches the callback thread, not the caller.
    EXPECT_DEATH(
        {
            std::thread t([] {
                // Opened within the thread's own function: a section opened by the thread that
                // starts it would not cover the calls made here.
                win32::RealTimeSection rt("callback thread");
                std::free(Keep(std::malloc(8)));
            });
            t.join();
        },
        "inside the real-time section \"callback thread\"");
}

TEST_F(RealTimeChecker, TheSameCallsPassOutsideASectionAndAfterItEnds) {
    { win32::RealTimeSection rt("ended"); }
    // These run in the test process itself, without a death test, so a wrong report would end the
    // whole program.
    for (const ForbiddenCall& c : ForbiddenCalls())
        c.call();
    LeaveCriticalSection(nullptr);
    SUCCEED();
}

TEST_F(RealTimeChecker, CallsThatCannotWaitPassInsideASection) {
    std::mutex m;
    std::recursive_mutex r;
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    std::atomic<int> counter{0};
    std::vector<int> prepared(16);
    // Both locks are taken before the section starts, so the entries inside it are nested ones of
    // the owning thread and find the lock already held.
    r.lock();
    EnterCriticalSection(&cs);
    {
        win32::RealTimeSection rt("allowed");
        ASSERT_TRUE(m.try_lock()); // never waits
        m.unlock();
        r.lock(); // held already: a count, no wait
        r.unlock();
        EnterCriticalSection(&cs); // the owner's nested entry
        LeaveCriticalSection(&cs);
        counter.fetch_add(1);
        prepared[3] = 7; // memory prepared before the section
        { win32::RealTimeSection inner("nested"); }
        // The nested section has ended by now; its end must bring back the outer name, not clear
        // it.
        EXPECT_STREQ(win32::tRealTimeSection, "allowed");
    }
    LeaveCriticalSection(&cs);
    r.unlock();
    DeleteCriticalSection(&cs);
    // Outside the outermost section the depth is zero and the name null, so a section that failed
    // to undo its entry would show here.
    EXPECT_EQ(win32::tRealTimeDepth, 0u);
    EXPECT_EQ(win32::tRealTimeSection, nullptr);
}

} // namespace
