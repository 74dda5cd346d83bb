// The test wall clock: the calendar time tests set and advance together with the manual tick
// count (win32::SetManualTickCount / AdvanceTickCount in win32/timeapi.h).
//
// While the manual tick count is on, GetSystemTime, GetLocalTime, GetSystemTimeAsFileTime,
// CTime::GetCurrentTime and win32::WallClockUnix read this clock: the instant it was set to
// plus the milliseconds the tick count advanced since. Turning the manual tick count on sets it
// to the host's time of that moment; SetManualWallClock then names another instant. With the
// manual tick count off, every reader follows the host's clock again.
#pragma once

#include "win32/types.h"

#include <cstdint>

namespace win32 {

// The wall clock shows `utc` now (counted in 100 ns since 1601, as FILETIME). Without the
// manual tick count on, nothing changes and false is answered.
bool SetManualWallClock(const FILETIME& utc);
// The same with seconds since 1970 (UTC).
bool SetManualWallClockUnix(int64_t seconds);

// The current calendar time as the program reads it: the test wall clock while it runs, else
// the host's. Seconds since 1970 (UTC), 64 bits wide.
int64_t WallClockUnix();
// The same as FILETIME (what GetSystemTimeAsFileTime answers).
FILETIME WallClockFileTime();

} // namespace win32
