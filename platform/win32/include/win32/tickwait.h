// Waiting on the tick count: for threads paced by GetTickCount64, which tests drive with the
// manual clock of win32/timeapi.h.
#pragma once

#include "win32/types.h"

namespace win32 {

// Sleeps until the tick count reaches `due`, at most `longest` milliseconds of the host's clock
// (at least one while the monotonic clock runs). On the manual clock the sleep ends as soon as a
// test's AdvanceTickCount or SetManualTickCount moves it, so that a thread paced by the tick
// count follows the test's clock without lagging behind it. Answers the tick count on waking.
ULONGLONG SleepUntilTickCount(ULONGLONG due, DWORD longest);

} // namespace win32
