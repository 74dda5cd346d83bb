/*
 * Checks what the interlocked calls return and store, first step by step on one thread and then as
 * totals under contention. In the first test each expectation starts from the value the previous
 * call left, so the order of the lines matters.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(SyncInterlocked, ResultsFollowTheDocumentedValues) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    // Increment and decrement return the new value, whereas the exchange, add, and bitwise calls
    // return the old one: 9 comes back and 12 is stored.
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 11), 12) << "no swap, old value";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    // 1 | 6 stores 7, which the next call returns before 7 & 3 leaves 3.
    EXPECT_EQ(InterlockedOr(&v, 6), 1);
    EXPECT_EQ(InterlockedAnd(&v, 3), 7);
    EXPECT_EQ(v, 3);
    LONG max = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&max), static_cast<LONG>(0x80000000u)) << "wraps like a 32-bit LONG";

    // Starts above 32 bits, so a truncated operation would show.
    LONGLONG w = 0x100000000LL;
    EXPECT_EQ(InterlockedIncrement64(&w), 0x100000001LL);
    EXPECT_EQ(InterlockedExchangeAdd64(&w, -1), 0x100000001LL);
    EXPECT_EQ(InterlockedCompareExchange64(&w, 7, 0x100000000LL), 0x100000000LL);
    EXPECT_EQ(w, 7);

    int a = 0, b = 0;
    PVOID p = &a;
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b) << "no swap";
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
    EXPECT_EQ(p, &a);
}

TEST(SyncInterlocked, CountsStayExactUnderContention) {
    // Plain variables, so only the interlocked calls keep the eight threads from losing updates.
    LONG counter = 0;
    LONGLONG counter64 = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedExchangeAdd64(&counter64, 2);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 50000);
    EXPECT_EQ(counter64, 2LL * 8 * 50000);
}
