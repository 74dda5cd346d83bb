// Under ThreadSanitizer, a process that hosts the embedded engine has its locks followed by the
// deadlock detector as every other process has: the engine's own lock calls are left to it, ours
// are not. The engine nests one of its locks deeper than the detector can follow, and it orders its
// own locks in ways the detector would report; neither may stop the process or hide our orders.
#include "DBAccessMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

#if defined(__SANITIZE_THREAD__)
std::atomic<int> g_reports{0};
#endif

} // namespace

#if defined(__SANITIZE_THREAD__)
// The sanitizer calls it for every report it prints (suppressed ones are not printed).
extern "C" void __tsan_on_report(const void*) {
    g_reports.fetch_add(1);
}
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// Logs in on the engine (which creates the database: the engine's deepest nesting) and finds no
// report, then takes two locks of ours in both orders on one thread: nothing waits, but the
// detector reports the cycle, once. The exit code says which step failed.
[[noreturn]] void TakeTwoLocksInBothOrdersAfterTheEngineWorked() {
    const std::string trace = std::string(std::getenv("XDG_DATA_HOME")) + "/trace.txt";
    if (CDBAccess::Login(4, trace.c_str(), 0) != 0)
        std::_Exit(1);
    if (g_reports.load() != 0)
        std::_Exit(2); // the engine's own locks were reported
    std::mutex first, second;
    {
        std::lock_guard a(first);
        std::lock_guard b(second);
    }
    {
        std::lock_guard b(second);
        std::lock_guard a(first);
    }
    std::_Exit(g_reports.load() == 1 ? 0 : 3); // 3: our cycle was not seen
}
#endif

TEST(LockOrderBesideTheEngine, TheDeadlockDetectorFollowsOurLocksInAProcessHostingTheEngine) {
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a check of the ThreadSanitizer build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TakeTwoLocksInBothOrdersAfterTheEngineWorked(), testing::ExitedWithCode(0),
                "lock-order-inversion");
#endif
}

} // namespace
