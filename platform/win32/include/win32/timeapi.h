// Tick counts, the multimedia timer, the performance counter, system and local time.
#pragma once

#include "win32/types.h"

#include <ctime>

// ---------------------------------------------------------------------------------------------
// Tick counts (milliseconds of a monotonic clock).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// ---------------------------------------------------------------------------------------------
// Multimedia timer. Callbacks run on the timer thread, a periodic timer of 2 ms or less on a
// thread of its own; timeKillEvent may be called from inside a callback (the callback is not
// waited for then).
typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_BASE 96
#define TIMERR_NOCANDO (TIMERR_BASE + 1)
#define TIMERR_STRUCT (TIMERR_BASE + 33)

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define TIME_CALLBACK_EVENT_SET 0x0010u
#define TIME_CALLBACK_EVENT_PULSE 0x0020u
#define TIME_KILL_SYNCHRONOUS 0x0100u

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                       DWORD_PTR reserved2);
typedef LPTIMECALLBACK TIMECALLBACK;

typedef struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// With TIME_CALLBACK_EVENT_SET/PULSE, callback is an event HANDLE cast to LPTIMECALLBACK.
// Answers the timer id, or 0 on failure. timeKillEvent answers TIMERR_NOERROR, or 11 (the
// multimedia "invalid parameter") for an unknown id; with TIME_KILL_SYNCHRONOUS it also waits
// for a callback in progress on another thread, so none runs after it returns.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT timeKillEvent(UINT timerId);

namespace win32 {
// What a timer callback that throws is handed to (the program's crash handling); the timer is
// not called again. Without a hook the exception ends the process as an unhandled one.
typedef void (*TimerCrashHook)(UINT timerId);
TimerCrashHook SetTimerCrashHook(TimerCrashHook hook);
} // namespace win32

// ---------------------------------------------------------------------------------------------
// Performance counter: a steady nanosecond clock (frequency 1e9).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---------------------------------------------------------------------------------------------
// System and local time. FILETIME counts 100 ns since 1601-01-01 UTC.
typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias; // minutes, UTC = local + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
// FALSE with ERROR_PRIVILEGE_NOT_HELD: the host's clock is left as it is.
BOOL SetSystemTime(const SYSTEMTIME* time);
void GetSystemTimeAsFileTime(LPFILETIME time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);

namespace win32 {

// timeGetTime follows this clock instead of the monotonic one while it is set (the audio
// library's virtual clock, which tests advance); null restores the monotonic clock. Answers the
// previous source.
typedef DWORD (*TimeSource)();
TimeSource SetTimeGetTimeSource(TimeSource source);

// A millisecond clock that tests set and advance: while it is on, GetTickCount and
// GetTickCount64 (and so message times and double clicks) read it instead of the monotonic
// clock. Turning it on starts it at `start`; off returns to the monotonic clock.
void SetManualTickCount(bool on, ULONGLONG start = 0);
void AdvanceTickCount(ULONGLONG milliseconds);
bool IsManualTickCount();

// 100 ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

uint64_t FileTimeToUInt64(const FILETIME& ft);
FILETIME UInt64ToFileTime(uint64_t value);
// Seconds (and nanoseconds) since 1970 to FILETIME and back; times before 1601 clamp to 0.
FILETIME UnixToFileTime(int64_t seconds, int64_t nanoseconds = 0);
FILETIME TimespecToFileTime(const timespec& ts);
int64_t FileTimeToUnix(const FILETIME& ft);
timespec FileTimeToTimespec(const FILETIME& ft);

} // namespace win32
