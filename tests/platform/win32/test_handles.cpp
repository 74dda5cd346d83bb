// The kernel handle table: closed handles stay invalid, values keep Windows' shape, and
// DuplicateHandle racing CloseHandle never reaches a freed object.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using testsupport::ScopedTempDir;

namespace {

// Tries the value in a wait and in a close, so two separate paths into the handle table must both
// refuse it. The last error is zeroed before each call, so the code read afterwards was set by
// that call and not left over from an earlier one. The zero timeout makes the wait return at once.
// Pass only values that should be dead: the CloseHandle here would really close a live one.
void ExpectInvalidHandle(HANDLE h) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A real handle is neither null nor all ones, is a multiple of 4, and fits in 32 bits even where
// HANDLE is a 64-bit pointer. For example 0x1234 has this shape and 0x1235 does not.
void ExpectWindowsShape(HANDLE h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(v % 4, 0u);
    EXPECT_LE(v, 0xFFFFFFFFu);
}

} // namespace

TEST(Handles, ClosedHandlesStayInvalidOverAThousandCycles) {
    // Each cycle closes a signalled event and makes a new signalled one: with a reused value the
    // wait on the closed handle would succeed on the new object.
    std::set<uintptr_t> closed;
    for (int i = 0; i < 1000; ++i) {
        HANDLE h = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        ASSERT_NE(h, nullptr);
        ExpectWindowsShape(h);
        // insert() reports false in .second when the value is already in the set, which is how a
        // value handed out twice shows up.
        EXPECT_TRUE(closed.insert(reinterpret_cast<uintptr_t>(h)).second) << "value reused in cycle " << i;
        ASSERT_TRUE(CloseHandle(h));
    }
    // The event is manual-reset, so the first wait does not use up its signal and the same wait
    // can be repeated after the stale closes.
    HANDLE live = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_EQ(WaitForSingleObject(live, 0), WAIT_OBJECT_0);
    // Runs while `live` is open: if one of the old values now named it, the wait in
    // ExpectInvalidHandle would succeed and the close would destroy it.
    for (uintptr_t v : closed)
        ExpectInvalidHandle(reinterpret_cast<HANDLE>(v));
    EXPECT_EQ(WaitForSingleObject(live, 0), WAIT_OBJECT_0); // the stale closes did not touch it
    CloseHandle(live);
}

TEST(Handles, ClosedFileHandlesDoNotReachANewerFile) {
    ScopedTempDir dir;
    std::string path = dir.file("f.bin");
    testsupport::WriteFileText(path, "x");
    std::set<uintptr_t> seen;
    HANDLE previous = nullptr;
    for (int i = 0; i < 1000; ++i) {
        HANDLE h =
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ExpectWindowsShape(h);
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(h)).second) << "value reused in cycle " << i;
        // The newer file is already open when the closed handle is read. Had the value been
        // reused, `previous` would equal `h` and the read would return the byte 'x'. The first
        // cycle has no earlier handle, so 1000 cycles make 999 stale reads.
        if (previous) {
            char c;
            DWORD got = 0;
            SetLastError(0);
            EXPECT_FALSE(ReadFile(previous, &c, 1, &got, nullptr));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
        ASSERT_TRUE(CloseHandle(h));
        previous = h;
    }
}

TEST(Handles, NullInvalidAndForgedValuesAreRefused) {
    // Besides null and the pseudo handles, the list has a well-shaped value that nobody opened
    // (0x1234), one that is not a multiple of 4 (0x1235), the highest multiple of 4 in 32 bits
    // (0xFFFFFFFC) and one beyond 32 bits (1 << 40).
    const HANDLE values[] = {nullptr,
                             INVALID_HANDLE_VALUE,
                             GetCurrentProcess(),
                             GetCurrentThread(),
                             reinterpret_cast<HANDLE>(0x1234),
                             reinterpret_cast<HANDLE>(0x1235),
                             reinterpret_cast<HANDLE>(uintptr_t(0xFFFFFFFC)),
                             reinterpret_cast<HANDLE>(uintptr_t(1) << 40)};
    for (HANDLE h : values) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(h)) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        HANDLE dup = nullptr;
        SetLastError(0);
        EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS))
            << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
    }
}

TEST(Handles, DuplicatesShareTheObjectAndClosingTheSourceMovesIt) {
    // The event starts unsignalled and is duplicated before SetEvent. The signal set through `e`
    // can therefore be seen through `dup` only if both name one object.
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE dup = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    ExpectWindowsShape(dup);
    EXPECT_NE(dup, e);
    ASSERT_TRUE(SetEvent(e));
    ASSERT_TRUE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0); // the object outlives the first handle

    HANDLE moved = nullptr;
    // DUPLICATE_CLOSE_SOURCE closes `dup` as part of the same call, so `moved` is the only handle
    // left and has to keep the signalled event alive by itself.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), dup, GetCurrentProcess(), &moved, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    ExpectInvalidHandle(dup);
    EXPECT_EQ(WaitForSingleObject(moved, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(moved));
    ExpectInvalidHandle(moved);
}

TEST(Handles, DuplicateRacingCloseEitherFailsOrGivesAWorkingHandle) {
    // One thread closes the handle while another duplicates it: every duplicate that succeeds
    // must hold the object (under the address sanitizer a freed object would be reported).
    for (int round = 0; round < 300; ++round) {
        HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        ASSERT_NE(e, nullptr);
        // `go` holds the duplicator back until the closer runs, and `closed` is set only after
        // CloseHandle has returned.
        std::atomic<bool> go{false}, closed{false};
        std::vector<HANDLE> dups;
        std::thread duplicator([&] {
            while (!go.load())
                std::this_thread::yield();
            for (;;) {
                // Must be read before DuplicateHandle. If it is already true, the close was
                // complete and the duplicate has to fail. Read afterwards, it could also be true
                // for a duplicate that fairly won the race.
                const bool closedBefore = closed.load();
                HANDLE d = nullptr;
                // The first refusal ends the loop, and the one accepted reason is that the handle
                // is gone.
                if (!DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &d, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS)) {
                    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
                    break;
                }
                dups.push_back(d);
                if (closedBefore) {
                    ADD_FAILURE() << "a closed handle was duplicated";
                    break;
                }
                // A closer kept off the processor lets the duplicates pile up: they are checked
                // and let go before the handle table fills.
                if (dups.size() >= 4096) {
                    for (HANDLE kept : dups) {
                        EXPECT_EQ(WaitForSingleObject(kept, 0), WAIT_OBJECT_0);
                        EXPECT_TRUE(CloseHandle(kept));
                    }
                    dups.clear();
                }
            }
        });
        std::thread closer([&] {
            go.store(true);
            std::this_thread::yield();
            EXPECT_TRUE(CloseHandle(e));
            closed.store(true);
        });
        // Both threads use this round's locals by reference, and `dups` has no lock. Only after
        // the joins may this thread read it and let the locals go.
        closer.join();
        duplicator.join();
        for (HANDLE d : dups) {
            EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
            EXPECT_TRUE(CloseHandle(d));
        }
        ExpectInvalidHandle(e);
    }
}

TEST(Handles, ClosingFromTwoThreadsClosesOnce) {
    for (int round = 0; round < 300; ++round) {
        HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> closed{0};
        std::atomic<bool> go{false};
        // Both threads wait here for `go`, which is set once both exist. Otherwise the first could
        // finish its close before the second was created and there would be no race.
        auto closeIt = [&] {
            while (!go.load())
                std::this_thread::yield();
            if (CloseHandle(e))
                ++closed;
        };
        std::thread a(closeIt), b(closeIt);
        go.store(true);
        a.join();
        b.join();
        // Just one of the two CloseHandle calls may report success; a count of 2 would mean the
        // same handle was closed twice.
        EXPECT_EQ(closed.load(), 1);
    }
}
