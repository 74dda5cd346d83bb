// Tick counts and the performance counter, all from the monotonic clock.
#include "win32/coarse_time.h"
#include "win32/errors.h"
#include "win32/tickwait.h"
#include "win32/timeapi.h"
#include "win32/wallclock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// Serves tick counts, wall time and performance counts from either the system clocks or a manual
// count that tests set and advance. g_manualTicks picks between the two, and the manual wall clock
// is worked out from the manual count as a base FILETIME plus the ticks passed since. Setting or
// advancing the count also bumps a move counter under a lock and notifies, which releases threads
// waiting in SleepUntilTickCount. The performance counter stays on the real clock in both modes,
// while an installed time source takes precedence over both for timeGetTime and CoarseTimeGetTime.
uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// SetManualTickCount stores this flag last, with release order, so a reader that loads true with
// acquire order also sees the count and wall clock base stored before it.
std::atomic<bool> g_manualTicks{false};
std::atomic<ULONGLONG> g_manualNow{0};
// The test wall clock: the FILETIME it showed when the tick count read g_wallTicks.
std::atomic<uint64_t> g_wallBase{0};   // ordered by g_manualTicks
std::atomic<ULONGLONG> g_wallTicks{0}; // ordered by g_manualTicks
// Wakes the sleepers of SleepUntilTickCount when a test moves the manual clock.
std::mutex g_tickMoveLock;
std::condition_variable g_tickMoved;
// A counter rather than a flag: each sleeper compares it with its own snapshot, so one move
// releases them all and nobody has to reset anything.
uint64_t g_tickMoves = 0; // under g_tickMoveLock

void NoteTickMoved() {
    {
        std::lock_guard<std::mutex> hold(g_tickMoveLock);
        // Changed under the lock so that a sleeper cannot miss the move between testing its
        // condition and starting to wait.
        ++g_tickMoves;
    }
    g_tickMoved.notify_all();
}

uint64_t HostFileTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return win32::FileTimeToUInt64(win32::TimespecToFileTime(ts));
}

} // namespace

ULONGLONG GetTickCount64() {
    if (g_manualTicks.load(std::memory_order_acquire))
        return g_manualNow.load(std::memory_order_acquire);
    return MonotonicNanoseconds() / 1000000ull;
}

void win32::SetManualTickCount(bool on, ULONGLONG start) {
    // The count goes in before the flag; the other way round, a reader could see manual mode with
    // a stale count.
    g_manualNow.store(start, std::memory_order_release);
    if (on) {
        g_wallBase.store(HostFileTime(), std::memory_order_release);
        g_wallTicks.store(start, std::memory_order_release);
    }
    g_manualTicks.store(on, std::memory_order_release);
    NoteTickMoved();
}

// Pins utc to the present manual count, so later advances carry on from it. With the manual clock
// off nothing is stored and the answer is false.
bool win32::SetManualWallClock(const FILETIME& utc) {
    if (!g_manualTicks.load(std::memory_order_acquire))
        return false;
    g_wallTicks.store(g_manualNow.load(std::memory_order_acquire), std::memory_order_release);
    g_wallBase.store(FileTimeToUInt64(utc), std::memory_order_release);
    return true;
}

bool win32::SetManualWallClockUnix(int64_t seconds) {
    return SetManualWallClock(UnixToFileTime(seconds));
}

FILETIME win32::WallClockFileTime() {
    if (!g_manualTicks.load(std::memory_order_acquire))
        return UInt64ToFileTime(HostFileTime());
    const ULONGLONG ticks = g_manualNow.load(std::memory_order_acquire);
    const ULONGLONG since = g_wallTicks.load(std::memory_order_acquire);
    // A tick is 1 ms and a FILETIME unit 100 ns, hence the factor 10000 below: ticks 1500 against
    // since 1000 adds 5,000,000 units, half a second.
    const uint64_t base = g_wallBase.load(std::memory_order_acquire);
    // A tick count set back behind the wall clock's start holds the clock at its start.
    const uint64_t elapsed = ticks > since ? (ticks - since) * 10000ull : 0;
    return UInt64ToFileTime(base + elapsed);
}

int64_t win32::WallClockUnix() {
    return FileTimeToUnix(WallClockFileTime());
}

void win32::AdvanceTickCount(ULONGLONG milliseconds) {
    g_manualNow.fetch_add(milliseconds, std::memory_order_acq_rel);
    NoteTickMoved();
}

// Can return before due, when longest runs out or the manual clock moves by a smaller step, so a
// caller that needs due reached must compare the result and call again.
ULONGLONG win32::SleepUntilTickCount(ULONGLONG due, DWORD longest) {
    if (!g_manualTicks.load(std::memory_order_acquire)) {
        const ULONGLONG now = GetTickCount64();
        // With due 1050, now 1000 and longest 20 this sleeps 20 ms; a due time already past still
        // sleeps 1 ms. Raising longest to at least 1 keeps the upper bound from falling below the
        // lower, which std::clamp requires.
        const ULONGLONG wait =
            std::clamp<ULONGLONG>(due > now ? due - now : 0, 1, std::max<DWORD>(longest, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        return GetTickCount64();
    }
    std::unique_lock<std::mutex> hold(g_tickMoveLock);
    const uint64_t moves = g_tickMoves;
    // The clock is read under the lock: a move after this reading counts as a wake-up.
    if (GetTickCount64() < due && g_manualTicks.load(std::memory_order_acquire))
        g_tickMoved.wait_for(hold, std::chrono::milliseconds(longest), [&] { return g_tickMoves != moves; });
    hold.unlock();
    return GetTickCount64();
}

bool win32::IsManualTickCount() {
    return g_manualTicks.load(std::memory_order_acquire);
}

// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

namespace {
std::atomic<win32::TimeSource> g_timeSource{nullptr};
}

// Hands back the previous source so that the caller can restore it; null returns to the tick
// clock.
win32::TimeSource win32::SetTimeGetTimeSource(TimeSource source) {
    return g_timeSource.exchange(source);
}

DWORD timeGetTime() {
    if (win32::TimeSource source = g_timeSource.load(std::memory_order_acquire))
        return source();
    return static_cast<DWORD>(GetTickCount64());
}

DWORD win32::CoarseTimeGetTime() {
    if (TimeSource source = g_timeSource.load(std::memory_order_acquire))
        return source();
    if (g_manualTicks.load(std::memory_order_acquire))
        return static_cast<DWORD>(g_manualNow.load(std::memory_order_acquire));
    // The same clock as the monotonic one, as of its last tick: no counter is read.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000ull +
                              static_cast<uint64_t>(ts.tv_nsec) / 1000000ull);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // One second in the nanoseconds that QueryPerformanceCounter reports; the two must change
    // together.
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}
