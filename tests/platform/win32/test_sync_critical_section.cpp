#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

HANDLE SelfId() {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

struct Section {
    CRITICAL_SECTION cs;
    Section() { InitializeCriticalSection(&cs); }
    ~Section() { DeleteCriticalSection(&cs); }
};

} // namespace

TEST(SyncCriticalSection, RecursiveEntryKeepsOwnerAndCount) {
    Section s;
    EXPECT_EQ(s.cs.OwningThread, nullptr);
    EXPECT_EQ(s.cs.LockCount, -1);
    EnterCriticalSection(&s.cs);
    EnterCriticalSection(&s.cs);
    EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
    EXPECT_EQ(s.cs.OwningThread, SelfId());
    EXPECT_EQ(s.cs.RecursionCount, 3);
    LeaveCriticalSection(&s.cs);
    LeaveCriticalSection(&s.cs);
    EXPECT_EQ(s.cs.RecursionCount, 1);
    LeaveCriticalSection(&s.cs);
    EXPECT_EQ(s.cs.OwningThread, nullptr);
    EXPECT_EQ(s.cs.RecursionCount, 0);
    EXPECT_EQ(s.cs.LockCount, -1);
}

TEST(SyncCriticalSection, OtherThreadsWaitUntilTheLastLeave) {
    Section s;
    EnterCriticalSection(&s.cs);
    EnterCriticalSection(&s.cs);
    std::atomic<int> state{0};
    std::thread other([&] {
        EXPECT_FALSE(TryEnterCriticalSection(&s.cs));
        state = 1;
        EnterCriticalSection(&s.cs);
        state = 2;
        EXPECT_EQ(s.cs.RecursionCount, 1);
        LeaveCriticalSection(&s.cs);
    });
    while (state == 0)
        Sleep(1);
    LeaveCriticalSection(&s.cs);
    Sleep(30);
    EXPECT_EQ(state, 1) << "one Leave of two must not release the section";
    LeaveCriticalSection(&s.cs);
    other.join();
    EXPECT_EQ(state, 2);
}

TEST(SyncCriticalSection, LeaveByANonOwnerDoesNotReleaseIt) {
    Section s;
    EnterCriticalSection(&s.cs);
    std::thread([&] {
        LeaveCriticalSection(&s.cs);
        EXPECT_FALSE(TryEnterCriticalSection(&s.cs));
    }).join();
    EXPECT_EQ(s.cs.OwningThread, SelfId());
    LeaveCriticalSection(&s.cs);
}

TEST(SyncCriticalSection, ProtectsACounterAcrossThreadsWithNesting) {
    Section s;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&s.cs, 4000));
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&s.cs);
                EnterCriticalSection(&s.cs); // nested, as list code inside a guard does
                ++counter;
                LeaveCriticalSection(&s.cs);
                LeaveCriticalSection(&s.cs);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(s.cs.LockCount, -1);
}
