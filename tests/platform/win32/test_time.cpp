// Tick counts, the performance counter, FILETIME/SYSTEMTIME conversions, local time and zone.
#include <windows.h>

#include "win32/coarse_time.h"
#include "win32/tickwait.h"
#include "win32/wallclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

uint64_t Ticks(const FILETIME& ft) {
    return win32::FileTimeToUInt64(ft);
}

// Sets TZ for the scope (and back).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST(TimeTicks, CountersAreMonotonicAndAgree) {
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 1000000000LL);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ULONGLONG t0 = GetTickCount64();
    DWORD m0 = timeGetTime();
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    ULONGLONG t1 = GetTickCount64();
    double seconds = static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
    EXPECT_GE(seconds, 0.029);
    EXPECT_LT(seconds, 5.0);
    EXPECT_GE(t1 - t0, 29u);
    EXPECT_GE(timeGetTime() - m0, 29u);
    // The 32-bit count is the low half of the 64-bit one (read between two of them: a tick may pass).
    const ULONGLONG before = GetTickCount64();
    const DWORD low = GetTickCount();
    const ULONGLONG after = GetTickCount64();
    EXPECT_LE(static_cast<DWORD>(low - static_cast<DWORD>(before)), static_cast<DWORD>(after - before));
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(TimeConvert, KnownDatesRoundTrip) {
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
        WORD dayOfWeek;
    } cases[] = {
        {Make(1601, 1, 1), 0, 1},                                         // the epoch, a Monday
        {Make(1970, 1, 1), 116444736000000000ull, 4},                     // Unix epoch, Thursday
        {Make(2009, 5, 28, 14, 3, 7), 128879929870000000ull, 4},          // a Thursday
        {Make(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},   // leap day
        {Make(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5}, // the last day
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
    }
}

TEST(TimeConvert, InvalidFieldsAreRefused) {
    SYSTEMTIME bad[] = {Make(1600, 12, 31),      Make(2009, 13, 1),          Make(2009, 2, 29),
                        Make(2009, 4, 31),       Make(2009, 1, 0),           Make(2009, 1, 1, 24),
                        Make(2009, 1, 1, 0, 60), Make(2009, 1, 1, 0, 0, 60), Make(2009, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{123, 456};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ft.dwLowDateTime, 123u) << "output untouched";
    }
    FILETIME tooLarge = win32::UInt64ToFileTime(0x8000000000000000ull);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(TimeConvert, UnixHelpersAndCompare) {
    FILETIME ft = win32::UnixToFileTime(1243519387, 500); // 2009-05-28 14:03:07 UTC
    EXPECT_EQ(Ticks(ft), 128879929870000005ull);
    EXPECT_EQ(win32::FileTimeToUnix(ft), 1243519387);
    timespec ts = win32::FileTimeToTimespec(ft);
    EXPECT_EQ(ts.tv_sec, 1243519387);
    EXPECT_EQ(ts.tv_nsec, 500);
    EXPECT_EQ(win32::FileTimeToUnix(win32::UnixToFileTime(-1)), -1) << "before 1970";
    EXPECT_EQ(Ticks(win32::UnixToFileTime(-20000000000LL)), 0u) << "before 1601 clamps";
    FILETIME a = win32::UInt64ToFileTime(5), b = win32::UInt64ToFileTime(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(TimeLocal, SystemTimeMatchesTheClock) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    int64_t diff = win32::FileTimeToUnix(ft) - static_cast<int64_t>(::time(nullptr));
    EXPECT_LE(std::llabs(diff), 2);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2020);
}

// Setting the clock is refused as without the privilege, and the clock stays where it was even
// for a time years away.
TEST(TimeLocal, SettingTheSystemTimeIsRefusedAndLeavesTheClock) {
    SYSTEMTIME far{};
    far.wYear = 1982;
    far.wMonth = 9;
    far.wDay = 6;
    SetLastError(0);
    EXPECT_FALSE(SetSystemTime(&far));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2020);
}

TEST(TimeLocal, LocalTimeFollowsTheZone) {
    ScopedTimeZone tz("UTC-2"); // POSIX sign: two hours east, no daylight saving
    FILETIME utc = win32::UnixToFileTime(1243519387), local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local) - Ticks(utc), 2ull * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc));
    SYSTEMTIME sys, loc;
    GetSystemTime(&sys);
    GetLocalTime(&loc);
    EXPECT_EQ((loc.wHour + 24 - sys.wHour) % 24, 2);
    TIME_ZONE_INFORMATION zi;
    EXPECT_EQ(GetTimeZoneInformation(&zi), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(zi.Bias, -120);
}

TEST(TimeLocal, ZoneWithDaylightSavingGivesItsRules) {
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    TIME_ZONE_INFORMATION zi;
    DWORD id = GetTimeZoneInformation(&zi);
    EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(zi.Bias, -60);
    EXPECT_EQ(zi.StandardBias, 0);
    EXPECT_EQ(zi.DaylightBias, -60);
    // Last Sunday of March at 02:00 standard time; last Sunday of October at 03:00 daylight time.
    EXPECT_EQ(zi.DaylightDate.wMonth, 3);
    EXPECT_EQ(zi.DaylightDate.wDayOfWeek, 0);
    EXPECT_EQ(zi.DaylightDate.wDay, 5);
    EXPECT_EQ(zi.DaylightDate.wHour, 2);
    EXPECT_EQ(zi.StandardDate.wMonth, 10);
    EXPECT_EQ(zi.StandardDate.wDay, 5);
    EXPECT_EQ(zi.StandardDate.wHour, 3);
    EXPECT_EQ(zi.StandardName[0], u'C');
}

// The coarse multimedia clock is the monotonic one as of its last tick: never ahead of
// timeGetTime, behind it by less than a tick, and it follows the same test sources.
TEST(TimeTicks, CoarseClockTrailsTheMultimediaClockAndFollowsItsSources) {
    timespec res{};
    ASSERT_EQ(clock_getres(CLOCK_MONOTONIC_COARSE, &res), 0);
    const DWORD tick = static_cast<DWORD>(res.tv_sec * 1000 + res.tv_nsec / 1000000) + 1;
    // The coarse clock moves with the timer interrupt, which a busy (virtual) machine may take a
    // tick or two late: it trails by a few ticks at most, and is never ahead.
    const DWORD lag = 4 * tick;
    for (int i = 0; i < 1000; ++i) {
        const DWORD before = timeGetTime();
        const DWORD coarse = win32::CoarseTimeGetTime();
        const DWORD after = timeGetTime();
        EXPECT_LE(static_cast<DWORD>(coarse - (before - lag)), static_cast<DWORD>(after - (before - lag)))
            << before << " " << coarse << " " << after;
    }
    win32::SetManualTickCount(true, 0x1234567890ull);
    EXPECT_EQ(win32::CoarseTimeGetTime(), 0x34567890u);
    win32::AdvanceTickCount(7);
    EXPECT_EQ(win32::CoarseTimeGetTime(), timeGetTime());
    win32::SetManualTickCount(false);
    const win32::TimeSource previous = win32::SetTimeGetTimeSource([]() -> DWORD { return 4242; });
    EXPECT_EQ(win32::CoarseTimeGetTime(), 4242u);
    win32::SetTimeGetTimeSource(previous);
}

// A thread paced by the tick count: on the manual clock it wakes when a test moves the clock,
// not after its longest sleep; a sleep whose tick is already due returns at once.
TEST(TimeTicks, SleepUntilTickCountWakesWhenTheManualClockMoves) {
    win32::SetManualTickCount(true, 1000);
    EXPECT_EQ(win32::SleepUntilTickCount(1000, 60000), 1000u); // due already
    std::atomic<bool> woke{false};
    std::atomic<ULONGLONG> answer{0};
    const auto start = std::chrono::steady_clock::now();
    std::thread sleeper([&] {
        answer = win32::SleepUntilTickCount(1040, 60000);
        woke = true;
    });
    // Asleep by now (almost always); the move lets it go.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(woke);
    win32::AdvanceTickCount(40);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_GE(answer.load(), 1040u);
    // Well short of the minute a sleeper that missed the move would have waited.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    win32::SetManualTickCount(false);
    // The monotonic clock: at least one millisecond, at most the longest sleep asked for.
    const ULONGLONG before = GetTickCount64();
    const ULONGLONG after = win32::SleepUntilTickCount(before + 100000, 20);
    EXPECT_GE(after, before + 1);
    EXPECT_LT(after, before + 100000);
}

// While the manual tick count runs, every wall-clock reader shows the instant the test named
// plus the ticks it advanced; off again, they follow the host's clock.
TEST(TimeLocal, TestWallClockFollowsTheManualTickCount) {
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_FALSE(win32::SetManualWallClockUnix(0)); // refused while the tick count is the host's
    win32::SetManualTickCount(true, 5000);
    // Just after the start of the tick count, the wall clock is the host's of that moment.
    EXPECT_LE(std::llabs(win32::WallClockUnix() - static_cast<int64_t>(::time(nullptr))), 2);
    // 31 March 2024, 01:59:30 in Paris (00:59:30 UTC), half a minute before summer time.
    ASSERT_TRUE(win32::SetManualWallClockUnix(1711846770));
    struct Step {
        ULONGLONG advance;
        int64_t unix;
        WORD localHour, localMinute, localSecond;
    } steps[] = {
        {0, 1711846770, 1, 59, 30},
        {29999, 1711846799, 1, 59, 59},
        {1, 1711846800, 3, 0, 0}, // the clocks of Paris jump over 02:00
        {86400000, 1711933200, 3, 0, 0},
    };
    for (const Step& step : steps) {
        win32::AdvanceTickCount(step.advance);
        EXPECT_EQ(win32::WallClockUnix(), step.unix);
        FILETIME ft{};
        GetSystemTimeAsFileTime(&ft);
        EXPECT_EQ(win32::FileTimeToUnix(ft), step.unix);
        SYSTEMTIME utc{}, local{};
        GetSystemTime(&utc);
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &back));
        EXPECT_EQ(win32::FileTimeToUnix(back), step.unix);
        GetLocalTime(&local);
        EXPECT_EQ(local.wHour, step.localHour) << step.unix;
        EXPECT_EQ(local.wMinute, step.localMinute) << step.unix;
        EXPECT_EQ(local.wSecond, step.localSecond) << step.unix;
    }
    // Milliseconds carry into the clock too.
    win32::AdvanceTickCount(250);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wMilliseconds, 250);
    // Far beyond 2038: 64-bit all the way.
    ASSERT_TRUE(win32::SetManualWallClockUnix(4102444800)); // 1 January 2100 UTC
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2100);
    win32::SetManualTickCount(false);
    EXPECT_LE(std::llabs(win32::WallClockUnix() - static_cast<int64_t>(::time(nullptr))), 2);
}
